/* Sends the GD-ROM drive packets whose command codes it does not support,
 * 0x41 to 0xFF over and over, each after a soft reset of the drive (an
 * unsupported command leaves it busy).  main first leaves 0xBADC0DE5 in the
 * first word of flash, so that a test sees whether the flash was saved.
 * main never returns.  Emulator only. */
#pragma GCC optimize("O0")
#include "guest.h"

#define GD_DATA 0xA05F7080u
#define GD_COMMAND 0xA05F709Cu

int main(void) {
  u32 code = 0x41, i;
  *(volatile u32*)0xA0200000u = 0xBADC0DE5u;
  for (;;) {
    REG8(GD_COMMAND) = 0x00;
    REG8(GD_COMMAND) = 0xA0;
    REG16(GD_DATA) = (u16)code;
    for (i = 1; i < 6; ++i) REG16(GD_DATA) = 0;
    code = code == 0xFF ? 0x41 : code + 1;
  }
  return 0;
}
