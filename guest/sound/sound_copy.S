/* Copies into sound RAM through the destination pointer itself (@Rn, then
 * Rn steps), one 16-bit or 32-bit store per element:
 *   copy_words(u16* dst r4, const u16* src r5, int count r6)
 *   copy_dwords(u32* dst r4, const u32* src r5, int count r6)
 * count > 0. */
        .text
        .global copy_words
        .global copy_dwords
        .align  2
copy_words:
1:      mov.w   @r5+,r1
        mov.w   r1,@r4
        dt      r6
        bf/s    1b
        add     #2,r4
        rts
        nop

        .align  2
copy_dwords:
1:      mov.l   @r5+,r1
        mov.l   r1,@r4
        dt      r6
        bf/s    1b
        add     #4,r4
        rts
        nop
