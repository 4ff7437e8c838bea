/* Draws a 640 x 480 RGB565 noise picture with the CPU into video RAM at
 * 0x200000 and shows it (FB_R_SIZE 320 words by 480 lines), then spins.
 * One loop over the pixels steps a xorshift generator from seed 1 and
 * stores pixel i = the generator's low 16 bits after its step; the first
 * row stays black: its path lets the generator settle (four steps a pixel)
 * and stores nothing, so that the loop runs many turns with no access to
 * memory before its first store to video RAM.  Emulator only. */
#include "guest.h"

#define VRAM16 ((volatile u16*)0xA5200000)
#define FB_R_CTRL 0xA05F8044
#define FB_R_SOF1 0xA05F8050
#define FB_R_SIZE 0xA05F805C
#define WIDTH 640
#define HEIGHT 480

static inline u32 xorshift(u32 s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

int main(void) {
#ifndef GUEST_QEMU
  u32 i, s = 1;
  for (i = 0; i < WIDTH * HEIGHT; ++i) {
    if (i < WIDTH) {
      s = xorshift(xorshift(xorshift(xorshift(s))));
    } else {
      s = xorshift(s);
      VRAM16[i] = (u16)s;
    }
  }
  REG32(FB_R_SOF1) = 0x200000;
  REG32(FB_R_SIZE) = (320 - 1) | (480 - 1) << 10 | 1u << 20;
  REG32(FB_R_CTRL) = 1 | 1 << 2;
  for (;;) {
  }
#endif
  return 0;
}
