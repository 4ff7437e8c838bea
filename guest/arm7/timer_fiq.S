/* The vectors and the FIQ handler of the sound program "arm7_timer_fiq",
 * entered at 0 when the SH-4 releases the ARM7.
 *
 * Reset: a stack, timer A restarted from 0 with its pending bit cleared and
 * its FIQ enabled (SCIEB 0x40), the F bit cleared, then the Thumb main
 * (timer_fiq.c).  The FIQ handler works in the FIQ mode's own r8-r11,
 * counts the FIQ in the results, acknowledges timer A in SCIRE and returns
 * to the interrupted instruction, ARM or Thumb. */
#include "../sound/arm7_fiq_layout.h"

#define AICA 0x802800           /* the sound chip's common registers */
#define TIMER_A 0x90
#define SCIEB 0x9C
#define SCIRE 0xA4

        .section .text.start, "ax"
        .arm
        .global _start
_start:
        b       reset           /* 0x00 reset */
        b       .               /* 0x04 undefined instruction */
        b       .               /* 0x08 SWI */
        b       .               /* 0x0C prefetch abort */
        b       .               /* 0x10 data abort */
        b       .               /* 0x14 */
        b       .               /* 0x18 IRQ */
fiq:                            /* 0x1C FIQ */
        ldr     r8, =FIQ_TEST_RESULTS
        ldr     r9, [r8, #4 * FIQ_RESULT_FIQS]
        add     r9, r9, #1
        str     r9, [r8, #4 * FIQ_RESULT_FIQS]
        ldr     r10, =AICA
        mov     r11, #0x40
        str     r11, [r10, #SCIRE]
        subs    pc, lr, #4

reset:
        ldr     sp, =FIQ_TEST_STACK
        ldr     r0, =AICA
        mov     r1, #0
        str     r1, [r0, #SCIEB]        /* no FIQ while timer A restarts */
        str     r1, [r0, #TIMER_A]
        mov     r1, #0x40
        str     r1, [r0, #SCIRE]
        str     r1, [r0, #SCIEB]
        mrs     r0, cpsr
        bic     r0, r0, #0x40           /* F clear: FIQs are taken */
        msr     cpsr_c, r0
        ldr     r0, =main               /* Thumb: bit 0 set by the linker */
        bx      r0
        .ltorg
