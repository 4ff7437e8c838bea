/* The raw image of the sound program arm7_timer_fiq, taken in whole:
 * arm7_image to arm7_image_end, padded to whole words. */
        .section .rodata
        .global arm7_image
        .global arm7_image_end
        .align  2
arm7_image:
        .incbin "arm7_timer_fiq.arm7.bin"
arm7_image_end:
        .align  2
