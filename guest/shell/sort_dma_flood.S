/* Starts the sort-DMA engine over and over.
 *
 * main leaves the marker 0x50F7D3A0 in the first flash word (so that a test
 * sees whether the flash was saved), then writes 1 to the sort-DMA start
 * register (0xA05F6820) in an endless loop.  main never returns.
 */
        .text
        .global main
        .align  2
main:
        mov.l   .Lflash, r1
        mov.l   .Lmarker, r0
        mov.l   r0, @r1
        mov.l   .Lstart, r1
        mov     #1, r0
1:      mov.l   r0, @r1
        bra     1b
        nop

        .align  2
.Lflash:        .long 0xA0200000
.Lmarker:       .long 0x50F7D3A0
.Lstart:        .long 0xA05F6820
