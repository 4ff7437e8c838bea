/* Start-up of a freestanding guest program.
 *
 * Emulator build: entered at the load address 0x8C010000 with the CPU in its
 * reset state.  Sets a stack below the program, clears .bss, calls main and
 * stores its result in guest_result; then TRAPA, which stops a stepping
 * debugger, and an endless loop.
 *
 * qemu build (GUEST_QEMU): a Linux user process; main's result becomes the
 * exit status through the exit system call (trapa #0x13, number in r3).
 */
        .section .text.start, "ax"
        .global _start
        .align 2
_start:
#ifndef GUEST_QEMU
        mov.l   .Lstack, r15
#endif
        mov.l   .Lbss_start, r1
        mov.l   .Lbss_end, r2
        mov     #0, r0
1:      cmp/hs  r2, r1
        bt      2f
        mov.l   r0, @r1
        bra     1b
        add     #4, r1
2:      mov.l   .Lmain, r1
        jsr     @r1
        nop
#ifdef GUEST_QEMU
        mov     r0, r4
        mov     #1, r3          /* exit */
        trapa   #0x13
#else
        mov.l   .Lresult, r1
        mov.l   r0, @r1
        trapa   #0
#endif
3:      bra     3b
        nop

        .align 2
#ifndef GUEST_QEMU
.Lstack:        .long 0x8C00F400
.Lresult:       .long guest_result
#endif
.Lbss_start:    .long __bss_start
.Lbss_end:      .long __bss_end
.Lmain:         .long main

#ifndef GUEST_QEMU
        .section .data
        .global guest_result
        .align 2
guest_result:   .long 0xFFFFFFFF
#endif
