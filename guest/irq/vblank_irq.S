/* Counts vertical-blank-in interrupts while the CPU sleeps.
 *
 * main sets VBR, clears the system bus's pending interrupts, unmasks
 * vertical blank in (status word 0, bit 3) at level 6, lowers IMASK to 0 and
 * clears BL, then sleeps in a loop.  Each interrupt enters the handler at
 * VBR + 0x600 in register bank 1; it acknowledges the status bit, adds one
 * to the count when INTEVT holds the vertical blank's code (0x320, level 6)
 * and returns to the sleep.
 *
 * The report (guest.h): word 0 at 0x8CF00000 is the word count (1), word 1
 * the number of handler entries that found INTEVT = 0x320.  main never
 * returns.
 */
        .text
        .global main
        .align  2
main:
        mov.l   .Lreport, r8
        mov     #1, r0
        mov.l   r0, @r8                 /* one report word */
        mov     #0, r0
        mov.l   r0, @(4,r8)             /* no entries yet */
        mov.l   .Lvbr, r0
        ldc     r0, vbr
        mov.l   .Lstatus0, r9
        mov     #-1, r0
        mov.l   r0, @r9                 /* clear every pending bit */
        mov     #8, r0
        mov.l   r0, @(0x30,r9)          /* level-6 mask of word 0: bit 3 */
        mov.l   .Lsr, r0
        ldc     r0, sr                  /* MD = 1, RB = 0, BL = 0, IMASK 0 */
1:      sleep
        bra     1b
        nop

        .align  2
.Lreport:       .long 0x8CF00000
.Lstatus0:      .long 0xA05F6900
.Lvbr:          .long vbr_base
.Lsr:           .long 0x40000000

/* The interrupt vector: VBR + 0x600. */
        .align  5
vbr_base = handler - 0x600
handler:
        mov.l   .Lh_status0, r1
        mov     #8, r0
        mov.l   r0, @r1                 /* acknowledge vertical blank in */
        mov.l   .Lh_intevt, r1
        mov.l   @r1, r2
        mov.w   .Lh_code, r0
        cmp/eq  r0, r2
        bf      2f                      /* not the vertical blank's code */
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
