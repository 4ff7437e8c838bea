/* Writes the word 0x1DB0F1A5 to the first flash word, then executes LDTLB,
 * which the emulator does not support: a fatal stop caused by the guest.
 * main never returns.
 */
        .text
        .global main
        .align  2
main:
        mov.l   .Lflash, r1
        mov.l   .Lmarker, r0
        mov.l   r0, @r1
        ldtlb
1:      bra     1b
        nop

        .align  2
.Lflash:        .long 0xA0200000
.Lmarker:       .long 0x1DB0F1A5
