/* Vertical-blank and timer interrupts with a late acknowledgement.
 *
 * main(tcor) takes the timer's reload value in r4 (the caller sets it
 * before the start).  It sets VBR, clears the system bus's pending bits,
 * unmasks vertical blank in (status word 0, bit 3) at level 6, runs timer
 * channel 0 from the reload value with its underflow interrupt at level 5,
 * lowers IMASK to 0 and clears BL, then sleeps in a loop until the handler
 * has counted LATE_ACK_FRAMES vertical blanks.
 *
 * The vertical-blank handler first looks at its status bit (an entry that
 * finds it clear was not asked for), closes the frame's count of timer
 * interrupts (fewest and most per frame, from the second entry on), then
 * works for LATE_ACK_DELAY_TURNS loop turns, longer than a time slice,
 * before it clears the bit and returns.  The timer handler clears the
 * underflow flag and counts.
 *
 * At the end interrupts are masked, the timer stopped, and the
 * LATE_ACK_WORDS counters (late_ack_layout.h) go to the first words of
 * flash and to the report (guest.h); main returns 0.
 */
#include "late_ack_layout.h"

#define OFF(i) (4 * (i))

        .text
        .global main
        .align  2
main:
        mov.l   .Lcounters, r8
        mov     #-1, r0
        mov.l   r0, @(OFF(LATE_ACK_MIN),r8)
        mov.l   .Lvbr, r0
        ldc     r0, vbr
        mov.l   .Lstatus0, r9
        mov     #-1, r0
        mov.l   r0, @r9                 /* clear every pending bit */
        mov     #8, r0
        mov.l   r0, @(0x30,r9)          /* level-6 mask of word 0: bit 3 */
        mov.l   .Ltmu, r10              /* 0xFFD80000 */
        mov     #0, r0
        mov.b   r0, @(4,r10)            /* TSTR: all stopped */
        mov.l   r4, @(8,r10)            /* TCOR0 */
        mov.l   r4, @(12,r10)           /* TCNT0 */
        mov     #0x20, r0
        mov.w   r0, @(16,r10)           /* TCR0: UNIE, TPSC 0 */
        mov.l   .Lipra, r1
        mov.w   .Lipra_value, r0
        mov.w   r0, @r1                 /* channel 0 at level 5 */
        mov.l   .Lsr, r0
        ldc     r0, sr                  /* MD = 1, RB = 0, BL = 0, IMASK 0 */
        mov     #1, r0
        mov.b   r0, @(4,r10)            /* TSTR: channel 0 counts */
        mov.w   .Lframes, r11
1:      sleep
        mov.l   @(OFF(LATE_ACK_VBLANKS),r8), r0
        cmp/hs  r11, r0
        bf      1b                      /* fewer vertical blanks than wanted */

        mov.l   .Lsr_masked, r0
        ldc     r0, sr                  /* IMASK 15: no more interrupts */
        mov     #0, r0
        mov.b   r0, @(4,r10)            /* TSTR: stopped */
        mov.l   .Lflash, r1
        mov.l   .Lreport, r2
        mov     #LATE_ACK_WORDS, r3
        mov.l   r3, @r2                 /* the report's word count */
        add     #4, r2
2:      mov.l   @r8+, r0
        mov.l   r0, @r1
        mov.l   r0, @r2
        add     #4, r1
        dt      r3
        bf/s    2b
        add     #4, r2
        rts
        mov     #0, r0

        .align  2
.Lcounters:     .long counters
.Lvbr:          .long vbr_base
.Lstatus0:      .long 0xA05F6900
.Ltmu:          .long 0xFFD80000
.Lipra:         .long 0xFFD00004
.Lsr:           .long 0x40000000
.Lsr_masked:    .long 0x400000F0
.Lflash:        .long 0xA0200000
.Lreport:       .long 0x8CF00000
.Lipra_value:   .word 0x5000
.Lframes:       .word LATE_ACK_FRAMES

/* The interrupt vector: VBR + 0x600, in register bank 1 (r0-r7 are the
 * handler's own; main's r8-r11 are left alone). */
        .align  5
vbr_base = handler - 0x600
handler:
        mov.l   .Lh_counters, r7
        mov.l   .Lh_intevt, r1
        mov.l   @r1, r2                 /* INTEVT */
        mov.w   .Lh_vblank_code, r0
        cmp/eq  r0, r2
        bt      vblank
        mov.w   .Lh_timer_code, r0
        cmp/eq  r0, r2
        bt      timer
        mov.l   @(OFF(LATE_ACK_OTHER),r7), r0
        add     #1, r0
        mov.l   r0, @(OFF(LATE_ACK_OTHER),r7)
        rte
        nop

vblank:
        mov.l   .Lh_status0, r1
        mov.l   @r1, r0
        tst     #8, r0
        bf      1f                      /* bit 3 set: a real vertical blank */
        mov.l   @(OFF(LATE_ACK_STALE),r7), r3
        add     #1, r3
        mov.l   r3, @(OFF(LATE_ACK_STALE),r7)
1:      mov.l   @(OFF(LATE_ACK_VBLANKS),r7), r3
        add     #1, r3
        mov.l   r3, @(OFF(LATE_ACK_VBLANKS),r7)
        mov     #2, r0
        cmp/hs  r0, r3
        bf      4f                      /* the first entry: no whole frame yet */
        mov.l   @(OFF(LATE_ACK_IN_FRAME),r7), r4
        mov.l   @(OFF(LATE_ACK_MIN),r7), r5
        cmp/hs  r5, r4
        bt      2f                      /* not fewer than the fewest */
        mov.l   r4, @(OFF(LATE_ACK_MIN),r7)
2:      mov.l   @(OFF(LATE_ACK_MAX),r7), r5
        cmp/hs  r4, r5
        bt      3f                      /* not more than the most */
        mov.l   r4, @(OFF(LATE_ACK_MAX),r7)
3:      mov.l   @(OFF(LATE_ACK_FRAMES_SEEN),r7), r5
        add     #1, r5
        mov.l   r5, @(OFF(LATE_ACK_FRAMES_SEEN),r7)
4:      mov     #0, r0
        mov.l   r0, @(OFF(LATE_ACK_IN_FRAME),r7)
        /* Work with the bit still set: ticks fall inside the handler. */
        mov.w   .Lh_delay, r3
5:      dt      r3
        bf      5b
        mov     #8, r0
        mov.l   r0, @r1                 /* clear vertical blank in, late */
        rte
        nop

timer:
        mov.l   .Lh_tmu, r1
        mov     #0x20, r0
        mov.w   r0, @(16,r1)            /* TCR0: clear UNF, keep UNIE */
        mov.l   @(OFF(LATE_ACK_TIMERS),r7), r0
        add     #1, r0
        mov.l   r0, @(OFF(LATE_ACK_TIMERS),r7)
        mov.l   @(OFF(LATE_ACK_IN_FRAME),r7), r0
        add     #1, r0
        mov.l   r0, @(OFF(LATE_ACK_IN_FRAME),r7)
        rte
        nop

        .align  2
.Lh_counters:   .long counters
.Lh_intevt:     .long 0xFF000028
.Lh_status0:    .long 0xA05F6900
.Lh_tmu:        .long 0xFFD80000
.Lh_vblank_code: .word 0x320
.Lh_timer_code: .word 0x400
.Lh_delay:      .word LATE_ACK_DELAY_TURNS

        .bss
        .align  2
counters:       .space 4 * LATE_ACK_WORDS
