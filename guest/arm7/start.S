/* Start-up of an ARM7 guest program, the same code for both runners.
 *
 * qemu-arm (user mode) enters with a stack; the emulator's runner enters in
 * System mode with sp set, and serves the two system calls at the SWI vector
 * (r7 = 4 write, r7 = 1 exit).  Clears .bss, calls main, exits with its
 * result. */
        .section .text.start, "ax"
        .arm
        .global _start
_start:
        ldr     r1, =__bss_start
        ldr     r2, =__bss_end
        mov     r0, #0
1:      cmp     r1, r2
        strlo   r0, [r1], #4
        blo     1b
        bl      main
        mov     r7, #1          /* exit(main's result) */
        svc     0
2:      b       2b
        .ltorg
