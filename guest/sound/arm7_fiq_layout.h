/* Where the SH-4 program "arm7_fiq" and the sound program it uploads
 * ("arm7_timer_fiq") meet in sound RAM; both include this header (C and
 * assembly). */
#ifndef ARM7_FIQ_LAYOUT_H
#define ARM7_FIQ_LAYOUT_H

/* Frames the SH-4 lets the ARM7 run before it reads the results. */
#define FIQ_TEST_FRAMES 30

/* The block the ARM7 checksums: words of a linear congruential sequence
 * (x = x * 1664525 + 1013904223 from FIQ_TEST_SEED) that the SH-4 writes. */
#define FIQ_TEST_BLOCK 0x10000
#define FIQ_TEST_BLOCK_WORDS 0x1000
#define FIQ_TEST_SEED 0x2468ACE1

/* The results, words at FIQ_TEST_RESULTS + 4 * index. */
#define FIQ_TEST_RESULTS 0x1F000
#define FIQ_RESULT_FIQS 0       /* FIQs taken (the handler counts them) */
#define FIQ_RESULT_CHECKSUM 1   /* the checksum of the first pass */
#define FIQ_RESULT_PASSES 2     /* checksum passes completed */
#define FIQ_RESULT_MISMATCHES 3 /* passes whose checksum differed from the first */
#define FIQ_RESULT_WORDS 4

/* The sound program's stack (System mode), below the results. */
#define FIQ_TEST_STACK 0x1E000

#endif
