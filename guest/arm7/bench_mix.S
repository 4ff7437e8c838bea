/* mix_voice(mix, wave, position, step, volume): adds BLOCK samples of the
 * wave, read at position >> 8 (wrapping in 1,024 samples) and scaled by the
 * volume, into mix. */
        .text
        .arm
        .global mix_voice
        .type   mix_voice, %function
mix_voice:
        stmfd   sp!, {r4-r8, lr}
        ldr     r4, [sp, #24]           /* volume */
        mov     r5, #32
        ldr     r8, =0x3FF
1:      and     r6, r8, r2, lsr #8
        mov     r6, r6, lsl #1
        ldrsh   r6, [r1, r6]
        ldr     r7, [r0]
        mla     r7, r6, r4, r7
        str     r7, [r0], #4
        add     r2, r2, r3
        subs    r5, r5, #1
        bne     1b
        ldmfd   sp!, {r4-r8, lr}
        bx      lr
        .ltorg
