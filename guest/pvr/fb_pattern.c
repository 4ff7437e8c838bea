/* Draws with the CPU straight into video RAM and points the display at it:
 * first a 640 x 480 RGB565 pattern at 0x200000 (FB_R_SIZE 320 words by 480
 * lines), pixel (x, y) red x & 31, green y & 63, blue (x >> 5) & 31; after
 * 20 vertical blanks a 320 x 240 32-bit pattern at 0x400000, pixel (x, y)
 * red x & 255, green y, blue (x ^ y) & 255.  Then it spins.  The emulator
 * shows each stretched over its picture.  Emulator only. */
#include "guest.h"

#define VRAM16 ((volatile u16*)0xA5200000)
#define VRAM32 ((volatile u32*)0xA5400000)
#define ASIC_STATUS0 0xA05F6900
#define FB_R_CTRL 0xA05F8044
#define FB_R_SOF1 0xA05F8050
#define FB_R_SIZE 0xA05F805C
#define VBLANK_IN (1u << 3)

int main(void) {
#ifndef GUEST_QEMU
  u32 x, y, blanks;
  for (y = 0; y < 480; ++y)
    for (x = 0; x < 640; ++x)
      VRAM16[y * 640 + x] = (u16)((x & 31) << 11 | (y & 63) << 5 | ((x >> 5) & 31));
  REG32(FB_R_SOF1) = 0x200000;
  REG32(FB_R_SIZE) = (320 - 1) | (480 - 1) << 10 | 1u << 20;
  REG32(FB_R_CTRL) = 1 | 1 << 2;

  REG32(ASIC_STATUS0) = VBLANK_IN;
  for (blanks = 0; blanks < 20;) {
    if (REG32(ASIC_STATUS0) & VBLANK_IN) {
      REG32(ASIC_STATUS0) = VBLANK_IN;
      ++blanks;
    }
  }

  for (y = 0; y < 240; ++y)
    for (x = 0; x < 320; ++x)
      VRAM32[y * 320 + x] = 0xFF000000u | (x & 255) << 16 | y << 8 | ((x ^ y) & 255);
  REG32(FB_R_SOF1) = 0x400000;
  REG32(FB_R_SIZE) = (320 - 1) | (240 - 1) << 10 | 1u << 20;
  REG32(FB_R_CTRL) = 1 | 3 << 2;
  for (;;) {
  }
#endif
  return 0;
}
