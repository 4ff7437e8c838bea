/* A system ROM for the drive boot's tests: the CPU starts at address 0,
 * copies the program that follows this stub in the ROM (at 0x1000) to
 * 0x8C010000 and jumps there.  An exception (the program's final TRAPA,
 * with VBR 0) lands at 0x100 and sleeps for good.  Emulator only. */
        .text
        .global _start
_start:
        mov.l   .Lsource, r1
        mov.l   .Ltarget, r2
        mov.l   .Lwords, r3
1:      mov.l   @r1+, r0
        mov.l   r0, @r2
        dt      r3
        bf/s    1b
        add     #4, r2
        mov.l   .Ltarget, r0
        jmp     @r0
        nop

        .align 2
.Lsource:       .long 0x00001000
.Ltarget:       .long 0x8C010000
.Lwords:        .long 0x4000        /* 64 KB */

        .org 0x100
2:      sleep
        bra     2b
        nop

        .org 0x1000
