/* Draws a 640 x 480 RGB565 pattern with the CPU straight into video RAM,
 * points the display at it (FB_R_SOF1 0x200000, FB_R_SIZE 320 words by 480
 * lines, FB_R_CTRL display on, depth 565) and spins: the emulator shows it
 * stretched over its picture.  Pixel (x, y) is red x & 31, green y & 63,
 * blue (x >> 5) & 31.  Emulator only. */
#include "guest.h"

#define VRAM16 ((volatile u16*)0xA5200000)
#define FB_R_CTRL 0xA05F8044
#define FB_R_SOF1 0xA05F8050
#define FB_R_SIZE 0xA05F805C

int main(void) {
  u32 x, y;
  for (y = 0; y < 480; ++y)
    for (x = 0; x < 640; ++x)
      VRAM16[y * 640 + x] = (u16)((x & 31) << 11 | (y & 63) << 5 | ((x >> 5) & 31));
#ifndef GUEST_QEMU
  REG32(FB_R_SOF1) = 0x200000;
  REG32(FB_R_SIZE) = (320 - 1) | (480 - 1) << 10 | 1u << 20;
  REG32(FB_R_CTRL) = 1 | 1 << 2;
  for (;;) {
  }
#endif
  return 0;
}
