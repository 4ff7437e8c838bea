/* A system ROM for the CPU reset's tests: at the reset vector it records
 * the registers as the reset left them in flash words 16-67 (r0-r15, SR,
 * GBR, VBR, SSR, SPC, SGR, DBR, MACH, MACL, PR, FPSCR, FPUL, R0_BANK-R7_BANK,
 * FR0-FR15), through the stack below R15, then jumps back to the program
 * at 0x8C010000, which the boot loaded there and which RAM still holds.
 * Emulator only. */
        .text
        .global _start
_start:
        /* Pushed in the reverse of the record's order, so that the words
         * lie in its order from the final R15 up.  FPSCR.SZ is 0 after the
         * reset: single moves. */
        fmov.s  fr15, @-r15
        fmov.s  fr14, @-r15
        fmov.s  fr13, @-r15
        fmov.s  fr12, @-r15
        fmov.s  fr11, @-r15
        fmov.s  fr10, @-r15
        fmov.s  fr9, @-r15
        fmov.s  fr8, @-r15
        fmov.s  fr7, @-r15
        fmov.s  fr6, @-r15
        fmov.s  fr5, @-r15
        fmov.s  fr4, @-r15
        fmov.s  fr3, @-r15
        fmov.s  fr2, @-r15
        fmov.s  fr1, @-r15
        fmov.s  fr0, @-r15
        stc.l   r7_bank, @-r15
        stc.l   r6_bank, @-r15
        stc.l   r5_bank, @-r15
        stc.l   r4_bank, @-r15
        stc.l   r3_bank, @-r15
        stc.l   r2_bank, @-r15
        stc.l   r1_bank, @-r15
        stc.l   r0_bank, @-r15
        sts.l   fpul, @-r15
        sts.l   fpscr, @-r15
        sts.l   pr, @-r15
        sts.l   macl, @-r15
        sts.l   mach, @-r15
        stc.l   dbr, @-r15
        stc.l   sgr, @-r15
        stc.l   spc, @-r15
        stc.l   ssr, @-r15
        stc.l   vbr, @-r15
        stc.l   gbr, @-r15
        stc.l   sr, @-r15
        add     #-4, r15                /* R15's own word, filled below */
        mov.l   r14, @-r15
        mov.l   r13, @-r15
        mov.l   r12, @-r15
        mov.l   r11, @-r15
        mov.l   r10, @-r15
        mov.l   r9, @-r15
        mov.l   r8, @-r15
        mov.l   r7, @-r15
        mov.l   r6, @-r15
        mov.l   r5, @-r15
        mov.l   r4, @-r15
        mov.l   r3, @-r15
        mov.l   r2, @-r15
        mov.l   r1, @-r15
        mov.l   r0, @-r15
        /* R15 as the reset left it: 52 words above. */
        mov     r15, r1
        add     #104, r1
        add     #104, r1
        mov.l   r1, @(60,r15)
        mov.l   .Lrecord, r2
        mov     #52, r3
1:      mov.l   @r15+, r0
        mov.l   r0, @r2
        dt      r3
        bf/s    1b
        add     #4, r2
        mov.l   .Lprogram, r0
        jmp     @r0
        nop

        .align  2
.Lrecord:       .long 0xA0200040
.Lprogram:      .long 0x8C010000
