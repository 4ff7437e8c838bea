/* The bundled demo program.  It grows as the console's devices come to life;
 * for now it computes in RAM and copies its results to the flash memory,
 * which the emulator writes back to "dc_flash.bin" at exit. */
#include "guest.h"

/* The first words of flash, seen through the uncached P2 area. */
#define FLASH_WORDS ((volatile u32*)0xA0200000)

volatile u32 demo_results[2];

static u32 fib(u32 n) {
  u32 a = 0, b = 1;
  while (n--) {
    u32 t = a + b;
    a = b;
    b = t;
  }
  return a;
}

int main(void) {
  demo_results[0] = fib(24);
  demo_results[1] = 0x600DF00D;
#ifndef GUEST_QEMU
  FLASH_WORDS[0] = demo_results[0];
  FLASH_WORDS[1] = demo_results[1];
#endif
  guest_report((const u32*)demo_results, 2);
  return (int)demo_results[0];
}
