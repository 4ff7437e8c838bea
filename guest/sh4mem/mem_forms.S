/* Every user-mode load and store form of the SH-4, one after the other.
 *
 *   u32 mem_forms(u32 *out, const u8 *lbuf, u8 *sbuf);
 *
 * lbuf (r5) is a pattern of at least 1088 bytes that is only read; sbuf (r6)
 * is a zeroed area of 1088 bytes that the stores fill.  Each result goes to
 * out (r4) as one word; the return value is the number of words written.
 * Addresses never go out as they are: the emulator's build runs at
 * 0x8C010000 and qemu's at 0x0C010000, so a pointer is reported as its offset
 * from a buffer or a label, and a stored pointer is turned into an offset (or
 * cleared) in place after it was checked.  Every access is aligned (qemu-sh4 raises SIGBUS otherwise).
 */
        .text
        .align  2

        .macro  OUT reg
        mov.l   \reg,@r4
        add     #4,r4
        .endm

        /* out: reg - base (reg and r7 are clobbered) */
        .macro  OUTOFF reg, base
        mov     \reg,r7
        sub     \base,r7
        OUT     r7
        .endm

        /* reg = 0x100, the offset of the edge values in lbuf */
        .macro  EDGE reg
        mov     #1,\reg
        shll8   \reg
        .endm

        .global mem_forms
mem_forms:
        mov.l   r8,@-r15
        mov.l   r9,@-r15
        mov.l   r10,@-r15
        mov.l   r11,@-r15
        sts.l   pr,@-r15
        stc.l   gbr,@-r15
        sts.l   mach,@-r15
        sts.l   macl,@-r15
        mov     r4,r8                   /* start of out */

/* ---- @Rm loads: bytes and words at every offset, sign extension ---- */
        .irp    off, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15
        mov     r5,r1
        add     #\off,r1
        mov.b   @r1,r2
        OUT     r2
        .endr
        .irp    off, 0,2,4,6,8,10,12,14
        mov     r5,r1
        add     #\off,r1
        mov.w   @r1,r3
        OUT     r3
        .endr
        .irp    off, 0,4,8,12
        mov     r5,r1
        add     #\off,r1
        mov.l   @r1,r9
        OUT     r9
        .endr
        /* the edge values at lbuf + 0x100: bytes 7F 80 FF 00, words 7FFF
         * 8000 FFFF 0001, longs 80000000 7FFFFFFF */
        EDGE    r0
        mov     r5,r1
        add     r0,r1
        .irp    off, 0,1,2,3
        mov     r1,r10
        add     #\off,r10
        mov.b   @r10,r0
        OUT     r0
        .endr
        .irp    off, 4,6,8,10
        mov     r1,r10
        add     #\off,r10
        mov.w   @r10,r11
        OUT     r11
        .endr
        .irp    off, 12,16
        mov     r1,r10
        add     #\off,r10
        mov.l   @r10,r11
        OUT     r11
        .endr

/* ---- @Rm+ loads, including m = n (the loaded value wins) ---- */
        mov     r5,r1
        add     #3,r1
        mov.b   @r1+,r2
        OUT     r2
        OUTOFF  r1,r5                   /* 4 */
        mov.w   @r1+,r2
        OUT     r2
        OUTOFF  r1,r5                   /* 6 */
        mov.w   @r1+,r2
        OUT     r2
        mov.l   @r1+,r2
        OUT     r2
        OUTOFF  r1,r5                   /* 12 */
        mov.l   @r1+,r0
        OUT     r0
        OUTOFF  r1,r5                   /* 16 */
        EDGE    r0
        mov     r5,r1
        add     r0,r1
        mov.b   @r1+,r1                 /* 0x7F */
        OUT     r1
        EDGE    r0
        mov     r5,r1
        add     r0,r1
        add     #1,r1
        mov.b   @r1+,r1                 /* 0x80, sign-extended */
        OUT     r1
        EDGE    r0
        mov     r5,r1
        add     r0,r1
        add     #6,r1
        mov.w   @r1+,r1                 /* 0x8000 */
        OUT     r1
        EDGE    r0
        mov     r5,r1
        add     r0,r1
        add     #16,r1
        mov.l   @r1+,r1                 /* 0x7FFFFFFF */
        OUT     r1
        EDGE    r0
        add     r5,r0
        add     #12,r0
        mov.l   @r0+,r0                 /* 0x80000000, R0 as both */
        OUT     r0

/* ---- @(disp,Rm),R0 and mov.l @(disp,Rm),Rn ---- */
        mov     r5,r1
        add     #16,r1
        mov.b   @(0,r1),r0
        OUT     r0
        mov.b   @(1,r1),r0
        OUT     r0
        mov.b   @(7,r1),r0
        OUT     r0
        mov.b   @(15,r1),r0
        OUT     r0
        mov.w   @(0,r1),r0
        OUT     r0
        mov.w   @(2,r1),r0
        OUT     r0
        mov.w   @(14,r1),r0
        OUT     r0
        mov.w   @(30,r1),r0
        OUT     r0
        mov.l   @(0,r1),r2
        OUT     r2
        mov.l   @(4,r1),r3
        OUT     r3
        mov.l   @(32,r1),r9
        OUT     r9
        mov.l   @(60,r1),r10
        OUT     r10
        mov.l   @(60,r1),r1             /* n = m */
        OUT     r1
        mov     r5,r0                   /* R0 as the base */
        mov.b   @(5,r0),r0
        OUT     r0
        mov     r5,r0
        mov.w   @(6,r0),r0
        OUT     r0
        mov     r5,r0
        mov.l   @(8,r0),r0
        OUT     r0

/* ---- @(R0,Rm),Rn ---- */
        mov     r5,r1
        add     #64,r1
        mov     #0,r0
        mov.b   @(r0,r1),r2
        OUT     r2
        mov     #9,r0
        mov.b   @(r0,r1),r2
        OUT     r2
        mov     #-3,r0
        mov.b   @(r0,r1),r2
        OUT     r2
        mov     #-2,r0
        mov.w   @(r0,r1),r2
        OUT     r2
        mov     #30,r0
        mov.w   @(r0,r1),r2
        OUT     r2
        mov     #-64,r0
        mov.l   @(r0,r1),r2
        OUT     r2
        mov     #60,r0
        mov.l   @(r0,r1),r2
        OUT     r2
        mov     #20,r0
        mov.l   @(r0,r1),r0             /* n = 0 */
        OUT     r0
        mov     #24,r0
        mov.w   @(r0,r1),r1             /* n = m */
        OUT     r1
        mov     r5,r0                   /* R0 as the base, Rm as the index */
        mov     #33,r1
        mov.b   @(r0,r1),r3
        OUT     r3

/* ---- GBR loads, displacements 0 and 255 ---- */
        ldc     r5,gbr
        mov.b   @(0,gbr),r0
        OUT     r0
        mov.b   @(255,gbr),r0
        OUT     r0
        mov.w   @(0,gbr),r0
        OUT     r0
        mov.w   @(510,gbr),r0
        OUT     r0
        mov.l   @(0,gbr),r0
        OUT     r0
        mov.l   @(1020,gbr),r0
        OUT     r0
        mov.b   @(129,gbr),r0
        OUT     r0
        stc     gbr,r1
        OUTOFF  r1,r5                   /* 0 */
        mov     r5,r1
        add     #8,r1
        ldc.l   @r1+,gbr
        OUTOFF  r1,r5                   /* 12 */
        stc     gbr,r2
        OUT     r2

/* ---- PC-relative loads, both pc alignments ---- */
        .align  2
        mov.w   .Lpw1,r1                /* pc = 0 mod 4 */
        OUT     r1
        mov.w   .Lpw2,r1                /* pc = 2 mod 4 */
        OUT     r1
        mov.l   .Lpl1,r1                /* pc = 0 mod 4 */
        OUT     r1
        mov.l   .Lpl2,r1                /* pc = 2 mod 4 */
        OUT     r1
        mova    .Lpl1,r0                /* pc = 0 mod 4 */
        mov.l   .Lpl1addr,r1
        OUTOFF  r0,r1
        nop
        mova    .Lpl2,r0                /* pc = 2 mod 4 */
        mov.l   .Lpl1addr,r1
        OUTOFF  r0,r1                   /* 4 */
        bra     .Lpcfar
        nop
        .align  2
.Lpl1:  .long   0x89ABCDEF
.Lpl2:  .long   0x00FF7F80
.Lpl1addr: .long .Lpl1
.Lpw1:  .short  0x8001
.Lpw2:  .short  0x7FFE

        /* the largest displacements (255): the literals sit 514 and 1022
         * bytes on */
        .align  2
.Lpcfar:
        nop
.Lmw:   mov.w   .Lfarw,r1
.Lml:   mov.l   .Lfarl,r2
        mova    .Lfarl,r0
        bra     .Lpcfar_done
        nop
        .org    .Lmw + 514
.Lfarw: .short  0x8765
        .org    .Lml + 1024
.Lfarl: .long   0xFEDCBA98
.Lpcfar_done:
        OUT     r1
        OUT     r2
        mov.l   .Lfarladdr,r1
        OUTOFF  r0,r1                   /* 0 */
        bra     .Lpcfar_end
        nop
        .align  2
.Lfarladdr: .long .Lfarl
.Lpcfar_end:

/* ---- PC-relative loads in delay slots: the slot's own address counts ----
 * qemu-sh4 refuses a PC-relative load in a delay slot (slot-illegal
 * exception), so its build puts a nop of the same size in place of each
 * branch: the load then runs from the very address it has as a slot, and
 * qemu gives the value that the slot's own address selects.  Every branch
 * here lands just after its slot (skipping at most a nop), so both builds
 * take the same path otherwise. */
#ifdef GUEST_QEMU
#define SLOT_BRANCH(insn) nop
#else
#define SLOT_BRANCH(insn) insn
#endif
        .align  2
        SLOT_BRANCH(bra 1f)
        mov.l   .Lds1,r1                /* slot at 2 mod 4 */
        nop
1:      OUT     r1
        SLOT_BRANCH(bra 2f)
        mov.l   .Lds2,r1                /* slot at 0 mod 4 */
        nop
2:      OUT     r1
        SLOT_BRANCH(bra 3f)
        mova    .Lds1,r0                /* slot at 2 mod 4 */
        nop
3:      mov.l   .Lds1addr,r1
        OUTOFF  r0,r1
        nop
        SLOT_BRANCH(bra 4f)
        mova    .Lds2,r0                /* slot at 0 mod 4 */
4:      mov.l   .Lds1addr,r1
        OUTOFF  r0,r1                   /* 4 */
        SLOT_BRANCH(bra 5f)
        mov.w   .Ldsw,r1
5:      OUT     r1
        sett
        SLOT_BRANCH(bt/s 6f)
        mov.w   .Ldsw2,r2
        nop
6:      OUT     r2
        mov.l   .Ljmp7,r3
        SLOT_BRANCH(jmp @r3)
        mov.l   .Lds2,r9
7:      OUT     r9
        SLOT_BRANCH(bsr 8f)
        mova    .Lds2,r0
8:      mov.l   .Lds1addr,r1
        OUTOFF  r0,r1                   /* 4 */
        bra     .Lds_done
        nop
        .align  2
.Lds1:  .long   0x13579BDF
.Lds2:  .long   0x2468ACE0
.Lds1addr: .long .Lds1
.Ljmp7: .long   7b
.Ldsw:  .short  0x9ABC
.Ldsw2: .short  0x0F0F
        .align  2
.Lds_done:

/* ---- lds / sts MACH, MACL, PR and their memory forms; ldc/stc GBR ---- */
        mov.l   .Lc1,r1
        lds     r1,mach
        mov.l   .Lc2,r2
        lds     r2,macl
        sts     mach,r3
        OUT     r3
        sts     macl,r3
        OUT     r3
        mov.l   .Lc3,r1
        lds     r1,pr
        sts     pr,r3
        OUT     r3
        mov     r5,r1
        add     #20,r1
        lds.l   @r1+,mach
        lds.l   @r1+,macl
        lds.l   @r1+,pr
        OUTOFF  r1,r5                   /* 32 */
        sts     mach,r3
        OUT     r3
        sts     macl,r3
        OUT     r3
        sts     pr,r3
        OUT     r3
        ldc     r2,gbr
        stc     gbr,r3
        OUT     r3
        bra     .Lc_done
        nop
        .align  2
.Lc1:   .long   0x80000001
.Lc2:   .long   0x7FFFFFFE
.Lc3:   .long   0xC0DEC0DE
.Lc_done:

/* ---- stores into sbuf (r6) ---- */
        mov.l   .Lv1,r1                 /* 0x89ABCDEF */
        mov     r6,r2
        mov.b   r1,@r2
        add     #5,r2
        mov.b   r1,@r2
        add     #1,r2
        mov.w   r1,@r2
        add     #2,r2
        mov.l   r1,@r2
        /* pre-decrement, each size */
        mov     r6,r2
        add     #32,r2
        mov.l   r1,@-r2
        OUTOFF  r2,r6                   /* 28 */
        mov.w   r1,@-r2
        OUTOFF  r2,r6                   /* 26 */
        mov.b   r1,@-r2
        OUTOFF  r2,r6                   /* 25 */
        mov.b   r1,@-r2
        OUTOFF  r2,r6                   /* 24 */
        /* m = n: the old register is stored */
        mov     r6,r2
        add     #48,r2
        mov.l   r2,@-r2
        OUTOFF  r2,r6                   /* 44 */
        mov.l   @r2,r3
        sub     r6,r3
        mov.l   r3,@r2                  /* leaves 48 in place of the pointer */
        OUT     r3
        mov     r6,r2
        add     #56,r2
        mov.w   r2,@-r2                 /* the low word of sbuf + 56 */
        OUTOFF  r2,r6                   /* 54 */
        mov.w   @r2,r3
        extu.w  r3,r3
        mov     r6,r0
        extu.w  r0,r0
        sub     r0,r3
        extu.w  r3,r3
        OUT     r3                      /* 56 */
        mov     #0,r0
        mov.w   r0,@r2
        mov     r6,r2
        add     #60,r2
        mov.b   r2,@-r2
        OUTOFF  r2,r6                   /* 59 */
        mov.b   @r2,r3
        extu.b  r3,r3
        mov     r6,r0
        extu.b  r0,r0
        sub     r0,r3
        extu.b  r3,r3
        OUT     r3                      /* 60 */
        mov     #0,r0
        mov.b   r0,@r2
        /* R0 as the stored register */
        mov     r6,r0
        add     #64,r0
        mov.l   r0,@-r0
        mov.l   @r0,r3
        sub     r6,r3
        OUT     r3                      /* 64 */
        mov     #0,r3
        mov.l   r3,@r0
        /* R0,@(disp,Rn) and Rm,@(disp,Rn) */
        mov.l   .Lv2,r0                 /* 0xA5C3E1F7 */
        mov     r6,r2
        add     #64,r2
        mov.b   r0,@(0,r2)
        mov.b   r0,@(15,r2)
        mov.w   r0,@(16,r2)
        mov.w   r0,@(30,r2)
        mov.l   r1,@(32,r2)
        mov.l   r1,@(60,r2)
        mov.l   r0,@(4,r2)
        /* Rm,@(R0,Rn) */
        mov     r6,r2
        add     #127,r2
        add     #1,r2                   /* sbuf + 128 */
        mov     #1,r0
        mov.b   r1,@(r0,r2)
        mov     #-2,r0
        mov.w   r1,@(r0,r2)
        mov     #12,r0
        mov.l   r1,@(r0,r2)
        mov     #-8,r0
        mov.l   r0,@(r0,r2)             /* stores R0 itself: 0xFFFFFFF8 */
        mov     #20,r0
        mov.w   r0,@(r0,r2)
        /* R0,@(disp,GBR) */
        ldc     r6,gbr
        mov.l   .Lv2,r0
        mov.b   r0,@(255,gbr)
        mov.w   r0,@(510,gbr)
        mov.l   r0,@(1020,gbr)
        mov.b   r0,@(160,gbr)
        mov.w   r0,@(162,gbr)
        mov.l   r0,@(164,gbr)
        /* control and system registers to memory */
        mov.l   .Lv3,r0
        lds     r0,mach
        mov.l   .Lv4,r0
        lds     r0,macl
        mov.l   .Lv5,r0
        lds     r0,pr
        mov.l   .Lv1,r0
        ldc     r0,gbr
        mov     r6,r2
        add     #127,r2
        add     #65,r2                  /* sbuf + 192 */
        sts.l   mach,@-r2
        sts.l   macl,@-r2
        sts.l   pr,@-r2
        stc.l   gbr,@-r2
        OUTOFF  r2,r6                   /* 176 */
        /* movca.l on its own is a plain store; the cache hints change
         * nothing on ordinary memory */
        mov.l   .Lv2,r0
        mov     r6,r2
        add     #127,r2
        add     #73,r2                  /* sbuf + 200 */
        movca.l r0,@r2
        pref    @r2
        ocbwb   @r2
        ocbp    @r2
        OUTOFF  r2,r6                   /* 200 */

        mov     r4,r0
        sub     r8,r0
        shlr2   r0                      /* words written */
        lds.l   @r15+,macl
        lds.l   @r15+,mach
        ldc.l   @r15+,gbr
        lds.l   @r15+,pr
        mov.l   @r15+,r11
        mov.l   @r15+,r10
        mov.l   @r15+,r9
        rts
        mov.l   @r15+,r8

        .align  2
.Lv1:   .long   0x89ABCDEF
.Lv2:   .long   0xA5C3E1F7
.Lv3:   .long   0x80000001
.Lv4:   .long   0x7FFFFFFE
.Lv5:   .long   0xC0DEC0DE
