/* Writes STARTRENDER once and counts end-of-render interrupts while the CPU
 * sleeps.
 *
 * main sets VBR, clears the system bus's pending interrupts, unmasks the
 * end of render (status word 0, bit 2) at level 6, lowers IMASK to 0 and
 * clears BL, writes 1 to STARTRENDER (0x5F8014), then sleeps in a loop.
 * The lists it renders are the test's.  Each interrupt enters the handler at
 * VBR + 0x600; it acknowledges the status bit and adds one to the count when
 * INTEVT holds level 6's code (0x320) and bit 2 was pending.
 *
 * The report (guest.h): word 0 at 0x8CF00000 is the word count (1), word 1
 * the number of end-of-render interrupts.  main never returns.
 */
        .text
        .global main
        .align  2
main:
        mov.l   .Lreport, r8
        mov     #1, r0
        mov.l   r0, @r8                 /* one report word */
        mov     #0, r0
        mov.l   r0, @(4,r8)             /* no interrupts yet */
        mov.l   .Lvbr, r0
        ldc     r0, vbr
        mov.l   .Lstatus0, r9
        mov     #-1, r0
        mov.l   r0, @r9                 /* clear every pending bit */
        mov     #4, r0
        mov.l   r0, @(0x30,r9)          /* level-6 mask of word 0: bit 2 */
        mov.l   .Lsr, r0
        ldc     r0, sr                  /* MD = 1, RB = 0, BL = 0, IMASK 0 */
        mov.l   .Lstart_render, r1
        mov     #1, r0
        mov.l   r0, @r1                 /* STARTRENDER */
1:      sleep
        bra     1b
        nop

        .align  2
.Lreport:       .long 0x8CF00000
.Lstatus0:      .long 0xA05F6900
.Lstart_render: .long 0xA05F8014
.Lvbr:          .long vbr_base
.Lsr:           .long 0x40000000

/* The interrupt vector: VBR + 0x600. */
        .align  5
vbr_base = handler - 0x600
handler:
        mov.l   .Lh_status0, r1
        mov.l   @r1, r3                 /* pending bits */
        mov     #4, r0
        mov.l   r0, @r1                 /* acknowledge the end of render */
        tst     r0, r3
        bt      2f                      /* bit 2 was not pending */
        mov.l   .Lh_intevt, r1
        mov.l   @r1, r2
        mov.w   .Lh_code, r0
        cmp/eq  r0, r2
        bf      2f                      /* not level 6's code */
        mov.l   .Lh_report, r1
        mov.l   @(4,r1), r0
        add     #1, r0
        mov.l   r0, @(4,r1)
2:      rte
        nop

        .align  2
.Lh_status0:    .long 0xA05F6900
.Lh_report:     .long 0x8CF00000
.Lh_intevt:     .long 0xFF000028
.Lh_code:       .word 0x320
