/* The sound processor end to end, from the SH-4's side.
 *
 * Writes the block that the sound program checksums and clears its results
 * (arm7_fiq_layout.h), copies the sound program (arm7_timer_fiq) to the
 * start of sound RAM, waits for a frame to begin (the real-time clock's
 * seconds step once a frame), disables the ARM7's timer interrupts (the
 * sound program enables them), writes 1 and then 0 to the ARM7 control
 * register, lets FIQ_TEST_FRAMES frames pass, holds the ARM7 again and
 * reports: the frames, timer A's count, then the sound program's results
 * (the FIQs counted, the checksum, the passes and the passes that
 * disagreed).  The same words go to the first words of flash, so that a
 * run by the real program leaves them in "dc_flash.bin".  Sound RAM takes
 * 32-bit accesses from here. */
#pragma GCC optimize("O0")
#include "arm7_fiq_layout.h"
#include "guest.h"

#define WAVE_RAM 0xA0800000u
#define ARM_CONTROL REG32(0xA0702C00u)
#define TIMER_A REG32(0xA0702890u)
#define SCIEB REG32(0xA070289Cu)
#define RTC_SECONDS_LOW REG32(0xA0710004u)

void copy_dwords(volatile u32* dst, const u32* src, int count);

extern const u32 arm7_image[];
extern const u8 arm7_image_end[];

static u32 g_block[FIQ_TEST_BLOCK_WORDS];
static u32 g_zeros[FIQ_RESULT_WORDS];

int main(void) {
  u32 out[2 + FIQ_RESULT_WORDS];
#ifndef GUEST_QEMU
  u32 x = FIQ_TEST_SEED, i, start;
  for (i = 0; i < FIQ_TEST_BLOCK_WORDS; ++i) {
    x = x * 1664525u + 1013904223u;
    g_block[i] = x;
  }
  copy_dwords((volatile u32*)(WAVE_RAM + FIQ_TEST_BLOCK), g_block, FIQ_TEST_BLOCK_WORDS);
  copy_dwords((volatile u32*)(WAVE_RAM + FIQ_TEST_RESULTS), g_zeros, FIQ_RESULT_WORDS);
  copy_dwords((volatile u32*)WAVE_RAM, arm7_image,
              (int)(((u32)arm7_image_end - (u32)arm7_image + 3) / 4));

  start = RTC_SECONDS_LOW;
  while (RTC_SECONDS_LOW == start) {
  }
  start = RTC_SECONDS_LOW;
  /* No timer may raise the FIQ before the sound program has restarted
   * timer A: one raised between the release and its first instruction
   * would wait and be taken as soon as it unmasks FIQs. */
  SCIEB = 0;
  ARM_CONTROL = 1;
  ARM_CONTROL = 0;
  while (((RTC_SECONDS_LOW - start) & 0xFFFF) < FIQ_TEST_FRAMES) {
  }
  ARM_CONTROL = 1;

  out[0] = FIQ_TEST_FRAMES;
  out[1] = TIMER_A & 0xFF;
  for (i = 0; i < FIQ_RESULT_WORDS; ++i)
    out[2 + i] = REG32(WAVE_RAM + FIQ_TEST_RESULTS + 4 * i);
#else
  u32 i;
  for (i = 0; i < 2 + FIQ_RESULT_WORDS; ++i) out[i] = 0;
#endif
  guest_flash_results(out, 2 + FIQ_RESULT_WORDS);
  guest_report(out, 2 + FIQ_RESULT_WORDS);
  return 0;
}
