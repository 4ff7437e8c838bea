/* Waiting for the vertical blank while the CPU sleeps.
 *
 * vblank_start(): VBR at the handler below, the system bus's pending
 * interrupts cleared, vertical blank in (status word 0, bit 3) unmasked at
 * level 6, then SR with MD = 1, RB = 0, BL = 0 and IMASK 0.
 * vblank_wait(): sleeps until the handler has counted one more vertical
 * blank in; returns the count.
 * The handler (VBR + 0x600, register bank 1) acknowledges the status bit
 * and counts in vblank_count, which a program that does not sleep may read.
 */
        .text
        .global vblank_start
        .global vblank_wait
        .global vblank_count
        .align  2
vblank_start:
        mov.l   .Lvbr, r0
        ldc     r0, vbr
        mov.l   .Lstatus0, r1
        mov     #-1, r0
        mov.l   r0, @r1                 /* clear every pending bit */
        mov     #8, r0
        mov.l   r0, @(0x30,r1)          /* level-6 mask of word 0: bit 3 */
        mov.l   .Lsr, r0
        ldc     r0, sr
        rts
        nop

vblank_wait:
        mov.l   .Lcount, r1
        mov.l   @r1, r2
1:      sleep
        mov.l   @r1, r0
        cmp/eq  r0, r2
        bt      1b                      /* woken by something else */
        rts
        nop

        .align  2
.Lvbr:          .long vbr_base
.Lstatus0:      .long 0xA05F6900
.Lsr:           .long 0x40000000
.Lcount:        .long vblank_count

/* The interrupt vector: VBR + 0x600. */
        .align  5
vbr_base = handler - 0x600
handler:
        mov.l   .Lh_status0, r1
        mov     #8, r0
        mov.l   r0, @r1                 /* acknowledge vertical blank in */
        mov.l   .Lh_count, r1
        mov.l   @r1, r0
        add     #1, r0
        mov.l   r0, @r1
        rte
        nop

        .align  2
.Lh_status0:    .long 0xA05F6900
.Lh_count:      .long vblank_count

        .data
        .align  2
vblank_count:   .long 0
