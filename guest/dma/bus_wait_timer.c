/* Measures with timer channel 0 (TPSC 0) how long the CPU waits after
 * starting a transfer: the count before and after a G2 DMA of 0 bytes (no
 * wait), of 256 KB, and a channel-2 DMA of 1 MB to texture memory.  The
 * counts are taken in functions of their own, so that the code after the
 * start runs in a block of its own under the recompiler.  Reports the three
 * elapsed counts.  Emulator only. */
#pragma GCC optimize("O0")
#include "guest.h"

#define TSTR 0xFFD80004u
#define TCOR0 0xFFD80008u
#define TCNT0 0xFFD8000Cu
#define TCR0 0xFFD80010u
#define SAR2 0xFFA00020u
#define G2 0xA05F7800u
#define CH2 0xA05F6800u

static u32 __attribute__((noinline)) count(void) { return REG32(TCNT0); }

static void __attribute__((noinline)) g2(u32 bytes) {
  REG32(G2 + 0x00) = 0x00800000u;
  REG32(G2 + 0x04) = 0x0C200000u;
  REG32(G2 + 0x08) = bytes;
  REG32(G2 + 0x14) = 1;
  REG32(G2 + 0x18) = 1;
}

static void __attribute__((noinline)) ch2_to_texture(u32 bytes) {
  REG32(SAR2) = 0x0C200000u;
  REG32(CH2 + 0x00) = 0x11000000u;
  REG32(CH2 + 0x04) = bytes;
  REG32(CH2 + 0x08) = 1;
}

int main(void) {
  u32 out[3], before;
  REG8(TSTR) = 0;
  REG16(TCR0) = 0;
  REG32(TCOR0) = 0xFFFFFFFFu;
  REG32(TCNT0) = 0xFFFFFFFFu;
  REG8(TSTR) = 1;
  before = count();
  g2(0);
  out[0] = before - count();
  before = count();
  g2(0x40000);
  out[1] = before - count();
  before = count();
  ch2_to_texture(0x100000);
  out[2] = before - count();
  guest_report(out, 3);
  return 0;
}
