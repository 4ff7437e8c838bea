/* cpu_reset_request(flash): moves registers of every kind away from their
 * power-on values (the general registers and the other bank, SR, GBR,
 * VBR, SSR, SPC, DBR, MACH, MACL, FPUL, FPSCR, FR0 and FR3), writes the
 * key 0x7611 to the CPU reset register, notes 0x7611AF7E in flash word 2
 * when the write has returned, then counts the turns of its loop in word
 * 3 until the reset takes the CPU away.  Never returns.  Emulator only. */
        .text
        .global cpu_reset_request
        .align  2
cpu_reset_request:
        mov     r4, r9                  /* the flash words */
        mov.l   .Lpattern, r0
        ldc     r0, gbr
        add     #1, r0
        ldc     r0, ssr
        add     #1, r0
        ldc     r0, spc
        add     #1, r0
        ldc     r0, dbr
        add     #1, r0
        lds     r0, mach
        add     #1, r0
        lds     r0, macl
        add     #1, r0
        lds     r0, fpul
        fsts    fpul, fr3
        add     #1, r0
        ldc     r0, r2_bank
        fldi1   fr0
        mov.l   .Lvbr, r0
        ldc     r0, vbr
        mov     #0, r0
        lds     r0, fpscr               /* round to nearest, DN clear */
        mov.l   .Lsr, r0
        ldc     r0, sr                  /* S, Q and M set, IMASK 14 */
        mov     #1, r3
        mov     #2, r4
        mov     #3, r5
        mov     #4, r6
        mov     #5, r7
        mov     #6, r8
        mov     #10, r10
        mov     #11, r11
        mov     #12, r12
        mov     #13, r13
        mov     #14, r14
        mov.l   .Lreset, r1
        mov.l   .Lkey, r0
        mov.l   r0, @r1
        mov.l   .Lafter, r0
        mov.l   r0, @(8,r9)
        mov     #0, r2
1:      add     #1, r2
        bra     1b
        mov.l   r2, @(12,r9)

        .align  2
.Lpattern:      .long 0x5A5A0000
.Lvbr:          .long 0x8C0F0000
.Lsr:           .long 0x700003E2
.Lreset:        .long 0xA05F6890
.Lkey:          .long 0x00007611
.Lafter:        .long 0x7611AF7E
