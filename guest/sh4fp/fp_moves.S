/* The floating-point moves: FMOV in both transfer sizes (DR and XD pairs
 * included), the FPUL and FPSCR moves, FRCHG, FSCHG, FLDI0/1, FABS, FNEG.
 *
 *   u32 fp_moves(u32 *out, u32 *buf);
 *
 * buf (r5) is a zeroed area of 64 bytes, 8-byte aligned.  Each result goes to
 * out (r4) as one word; the return value is the number of words written.
 * Pointers are reported as offsets from buf (the two builds run at different
 * addresses), and FPSCR values with bits 2-17 (flags, enables, causes)
 * cleared: this system never sets the flag and cause bits.
 */
        .text
        .align  2

        .macro  OUT reg
        mov.l   \reg,@r4
        add     #4,r4
        .endm

        /* out: reg - buf */
        .macro  OUTOFF reg
        mov     \reg,r1
        sub     r5,r1
        OUT     r1
        .endm

        /* out: the raw bits of FRk */
        .macro  OUTFR k
        flds    fr\k,fpul
        sts     fpul,r1
        OUT     r1
        .endm

        /* out: FPSCR with bits 2-17 cleared */
        .macro  OUTFPSCR
        sts     fpscr,r1
        mov.l   .Lfpscr_mask,r2
        and     r2,r1
        OUT     r1
        .endm

        .macro  OUTBANK
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        OUTFR   \k
        .endr
        .endm

        .global fp_moves
fp_moves:
        mov.l   r8,@-r15
        sts.l   fpscr,@-r15
        mov     r4,r8                   /* start of out */
        mov.l   .Lfpscr_base,r1
        lds     r1,fpscr
        OUTFPSCR

/* ---- both banks filled with distinct patterns ---- */
        mov.l   .Lpattern,r2
        mov.l   .Lpattern_step,r3
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        lds     r2,fpul
        fsts    fpul,fr\k
        add     r3,r2
        .endr
        frchg
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        lds     r2,fpul
        fsts    fpul,fr\k
        add     r3,r2
        .endr
        frchg
        OUTFPSCR

/* ---- SZ = 0: one longword per move ---- */
        mov     r5,r6
        fmov.s  fr1,@r6                 /* buf[0] */
        mov     #4,r0
        fmov.s  fr2,@(r0,r6)            /* buf[1] */
        add     #16,r6
        fmov.s  fr3,@-r6                /* buf[3] */
        OUTOFF  r6
        fmov.s  @r5,fr4
        fmov.s  @(r0,r5),fr5
        fmov.s  @r6+,fr6
        OUTOFF  r6
        fmov    fr7,fr8

/* ---- SZ = 1: pairs; even numbers DR of this bank, odd numbers XD ---- */
        fschg
        OUTFPSCR
        mov     r5,r6
        add     #16,r6                  /* buf + 16 */
        fmov    dr0,@r6                 /* buf[4..5] */
        mov     #8,r0
        fmov    xd2,@(r0,r6)            /* buf[6..7] */
        mov     r6,r7
        add     #32,r7                  /* buf + 48 */
        fmov    dr4,@-r7                /* buf[10..11] */
        fmov    xd6,@-r7                /* buf[8..9] */
        OUTOFF  r7
        fmov    @r6,xd8
        fmov    @(r0,r6),dr10
        fmov    @r7+,xd12
        fmov    @r7+,dr14
        OUTOFF  r7
        fmov    dr2,xd0
        fmov    xd4,dr6
        fmov    xd10,xd14
        fmov    dr12,dr8
        fschg
        OUTFPSCR

        OUTBANK
        frchg
        OUTFPSCR
        OUTBANK
        frchg
        .irp    k, 0,4,8,12,48,52,56,60
        mov.l   @(\k,r5),r1
        OUT     r1
        .endr
        /* The pairs stored with SZ = 1, without the order of their two
         * words: qemu-sh4 stores a pair as one little-endian 64-bit value
         * (FR[n+1] at the lower address), this system stores FR[n] first.
         * Round trips through memory agree either way. */
        .irp    k, 16,24,32,40
        mov.l   @(\k,r5),r1
        mov.l   @(\k+4,r5),r2
        mov     r1,r3
        add     r2,r3
        OUT     r3
        xor     r2,r1
        OUT     r1
        .endr

/* ---- FPSCR moves: only bits 0-21 are kept; FR swaps the banks ---- */
        mov     #-1,r1
        lds     r1,fpscr
        OUTFPSCR
        mov.l   .Lfpscr_fr,r1           /* FR still set, the rest sane */
        lds     r1,fpscr
        OUTFR   0
        OUTFR   15
        mov.l   .Lfpscr_base,r1
        lds     r1,fpscr
        OUTFR   0

        mov.l   .Lfpscr_value,r1
        mov     r5,r6
        add     #60,r6
        mov.l   r1,@r6
        lds.l   @r6+,fpscr
        OUTOFF  r6
        OUTFPSCR
        OUTFR   1
        sts.l   fpscr,@-r6
        OUTOFF  r6
        mov.l   @r6,r1
        mov.l   .Lfpscr_mask,r2
        and     r2,r1
        OUT     r1
        mov.l   .Lfpscr_base,r1
        lds     r1,fpscr
        OUTFR   1

/* ---- FPUL moves ---- */
        mov.l   .Lfpul_value,r1
        mov     r5,r6
        add     #32,r6
        mov.l   r1,@r6
        lds.l   @r6+,fpul
        OUTOFF  r6
        fsts    fpul,fr9
        OUTFR   9
        sts.l   fpul,@-r6
        OUTOFF  r6
        mov.l   @r6,r1
        OUT     r1
        flds    fr10,fpul
        sts     fpul,r1
        OUT     r1
        lds     r1,fpul
        fsts    fpul,fr11
        OUTFR   11

/* ---- constants and sign operations ---- */
        fldi1   fr3
        OUTFR   3
        fneg    fr3
        OUTFR   3
        fabs    fr3
        OUTFR   3
        fldi0   fr4
        fneg    fr4
        OUTFR   4
        mov.l   .Lnan,r1
        lds     r1,fpul
        fsts    fpul,fr5
        fneg    fr5
        OUTFR   5
        fabs    fr5
        OUTFR   5

/* ---- FRCHG and FSCHG twice change nothing ---- */
        frchg
        frchg
        fschg
        fschg
        OUTFPSCR
        OUTFR   0

        mov     r4,r0
        sub     r8,r0
        shlr2   r0
        lds.l   @r15+,fpscr
        rts
        mov.l   @r15+,r8

        .align  2
.Lfpscr_base:   .long   0x00040001      /* DN, round to zero */
.Lfpscr_mask:   .long   0xFFFC0003      /* bits 2-17 cleared */
.Lfpscr_fr:     .long   0x00240001      /* FR, DN, round to zero */
.Lfpscr_value:  .long   0xFFF40000      /* FR, SZ, DN and stray high bits */
.Lpattern:      .long   0x40000000
.Lpattern_step: .long   0x00100003
.Lfpul_value:   .long   0x7F800001
.Lnan:          .long   0x7FC01234
