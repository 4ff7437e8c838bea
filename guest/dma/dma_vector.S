/* The interrupt side of dma_paths: set_vbr_and_unmask(vbr) points VBR at
 * the table and opens SR (MD = 1, RB = 0, BL = 0, IMASK 0); the handler at
 * VBR + 0x600 counts its entries and keeps INTEVT, in the two words at
 * 0x8CE00000.  r0-r7 change bank on the way: they are the caller's
 * scratch registers anyway. */
        .text
        .global set_vbr_and_unmask
        .align  2
set_vbr_and_unmask:
        ldc     r4, vbr
        mov.l   .Lsr, r0
        ldc     r0, sr
        rts
        nop
        .align  2
.Lsr:   .long   0x40000000

        .global dma_vbr
        .align  5
dma_vbr = dma_handler - 0x600
dma_handler:
        mov.l   .Lh_intevt, r1
        mov.l   @r1, r2
        mov.l   .Lh_flags, r1
        mov.l   @r1, r0
        add     #1, r0
        mov.l   r0, @r1
        mov.l   r2, @(4,r1)
        rte
        nop
        .align  2
.Lh_intevt:     .long 0xFF000028
.Lh_flags:      .long 0x8CE00000
