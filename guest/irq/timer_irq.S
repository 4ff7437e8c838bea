/* Counts timer channel 0's underflow interrupts while the CPU sleeps.
 *
 * main(tcor) takes the reload value in r4 (the caller sets it before the
 * start; the start-up code leaves r4 alone).  It sets VBR, stops the
 * timers, gives channel 0 the reload value as its constant and its counter,
 * TPSC 0 with the underflow interrupt enabled (TCR0 = 0x0020), priority 5
 * in IPRA, lowers IMASK to 0 and clears BL, starts channel 0 and sleeps in
 * a loop.  Each interrupt enters the handler at VBR + 0x600 in register
 * bank 1; it reads INTEVT and TCR0, writes TCR0 back without the underflow
 * flag, counts the entry and returns to the sleep.
 *
 * The report (guest.h): word 0 at 0x8CF00000 is the word count (2), word 1
 * the number of handler entries, word 2 the number of entries that found
 * INTEVT = 0x400 and TCR0's underflow flag (bit 8) set.  main never
 * returns.
 */
        .text
        .global main
        .align  2
main:
        mov.l   .Lreport, r8
        mov     #2, r0
        mov.l   r0, @r8                 /* two report words */
        mov     #0, r0
        mov.l   r0, @(4,r8)             /* no entries yet */
        mov.l   r0, @(8,r8)
        mov.l   .Lvbr, r0
        ldc     r0, vbr
        mov.l   .Ltmu, r9               /* 0xFFD80000 */
        mov     #0, r0
        mov.b   r0, @(4,r9)             /* TSTR: all stopped */
        mov.l   r4, @(8,r9)             /* TCOR0 */
        mov.l   r4, @(12,r9)            /* TCNT0 */
        mov     #0x20, r0
        mov.w   r0, @(16,r9)            /* TCR0: UNIE, TPSC 0 */
        mov.l   .Lipra, r1
        mov.w   .Lipra_value, r0
        mov.w   r0, @r1                 /* channel 0 at level 5 */
        mov.l   .Lsr, r0
        ldc     r0, sr                  /* MD = 1, RB = 0, BL = 0, IMASK 0 */
        mov     #1, r0
        mov.b   r0, @(4,r9)             /* TSTR: channel 0 counts */
1:      sleep
        bra     1b
        nop

        .align  2
.Lreport:       .long 0x8CF00000
.Lvbr:          .long vbr_base
.Ltmu:          .long 0xFFD80000
.Lipra:         .long 0xFFD00004
.Lsr:           .long 0x40000000
.Lipra_value:   .word 0x5000

/* The interrupt vector: VBR + 0x600. */
        .align  5
vbr_base = handler - 0x600
handler:
        mov.l   .Lh_intevt, r1
        mov.l   @r1, r2                 /* INTEVT */
        mov.l   .Lh_tmu, r1
        mov.w   @(16,r1), r0            /* TCR0 */
        mov     r0, r3
        mov     #0x20, r0
        mov.w   r0, @(16,r1)            /* clear UNF, keep UNIE */
        mov.l   .Lh_report, r1
        mov.l   @(4,r1), r0
        add     #1, r0
        mov.l   r0, @(4,r1)             /* one more entry */
        mov.w   .Lh_code, r0
        cmp/eq  r0, r2
        bf      2f                      /* INTEVT is not 0x400 */
        shlr8   r3
        mov     r3, r0
        tst     #1, r0
        bt      2f                      /* UNF clear */
        mov.l   @(8,r1), r0
        add     #1, r0
        mov.l   r0, @(8,r1)             /* a timer underflow, as expected */
2:      rte
        nop

        .align  2
.Lh_intevt:     .long 0xFF000028
.Lh_tmu:        .long 0xFFD80000
.Lh_report:     .long 0x8CF00000
.Lh_code:       .word 0x400
