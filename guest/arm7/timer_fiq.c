/* The Thumb main of the sound program "arm7_timer_fiq": checksums the block
 * the SH-4 wrote, over and over, while timer A's FIQs interrupt it; stores
 * the first pass's checksum, counts the passes and the passes whose
 * checksum came out different (an FIQ that disturbed the Thumb code). */
#include "arm7_guest.h"
#include "../sound/arm7_fiq_layout.h"

#define RESULT(i) (*(volatile u32*)(FIQ_TEST_RESULTS + 4 * (i)))

/* Word, halfword and byte loads: a rotated word sum with a halfword and a
 * byte picked across the block. */
static u32 checksum(const u32* words, u32 n) {
  const u16* halves = (const u16*)words;
  const u8* bytes = (const u8*)words;
  u32 s = 0x12345678u, i;
  for (i = 0; i < n; ++i) {
    s = ((s << 5) | (s >> 27)) ^ words[i];
    s += halves[(i * 7) & (2 * n - 1)];
    s += (u32)bytes[(i * 13) & (4 * n - 1)] << (i & 15);
  }
  return s;
}

int main(void) {
  const u32* block = (const u32*)FIQ_TEST_BLOCK;
  const u32 first = checksum(block, FIQ_TEST_BLOCK_WORDS);
  RESULT(FIQ_RESULT_CHECKSUM) = first;
  for (;;) {
    if (checksum(block, FIQ_TEST_BLOCK_WORDS) != first) RESULT(FIQ_RESULT_MISMATCHES) += 1;
    RESULT(FIQ_RESULT_PASSES) += 1;
  }
  return 0;
}
