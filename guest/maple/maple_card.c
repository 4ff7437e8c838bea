/* Writes memory-card block 100 whole and block 101 in two halves, then
 * writes 1 to the first flash word and stays in its final loop: the test
 * quits the emulator and finds the blocks in "vms.bin".  Emulator only. */
#pragma GCC optimize("O0")
#include "maple_common.h"

#define FLASH_WORDS ((volatile u32*)0xA0200000)

static u32 list[512] __attribute__((aligned(32)));
static u32 reply[3][8] __attribute__((aligned(32)));

int main(void) {
  int n = 0, i, half;
  list[n++] = 130;
  list[n++] = (u32)reply[0] & 0x1FFFFFFF;
  list[n++] = maple_header(12, 0x01, 0, 130);
  list[n++] = 0x02000000;
  list[n++] = maple_location(100, 0);
  for (i = 0; i < 128; ++i) list[n++] = 0xC0DE0000u + i;
  for (half = 0; half < 2; ++half) {
    list[n++] = 66 | (half ? 0x80000000u : 0);
    list[n++] = (u32)reply[1 + half] & 0x1FFFFFFF;
    list[n++] = maple_header(12, 0x01, 0, 66);
    list[n++] = 0x02000000;
    list[n++] = maple_location(101, half);
    for (i = 0; i < 64; ++i) list[n++] = 0xBEEF0000u + half * 64 + i;
  }
  FLASH_WORDS[0] = maple_run(list) && reply[0][0] == 0x00010007 && reply[1][0] == 0x00010007 &&
                   reply[2][0] == 0x00010007;
  return 0;
}
