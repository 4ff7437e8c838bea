/* Counts its own starts in the first word of flash, and asks for a CPU
 * reset on its first start.  The flash words (seen through the uncached P2
 * area):
 *   0  the number of starts
 *   1  0x7610600D once a dword write of 0x7610 to the reset register
 *      (0x5F6890), which only stores, has been followed by two vertical
 *      blanks, a frame's start between them: the program ran on
 *   2  0x7611AF7E when the write of the key 0x7611 has returned: the reset
 *      waits for the next frame
 *   3  the turns of the loop that runs after it until the reset comes
 *   4  0x600DF00D on the second start and later, which end main
 *   16-67  what the system ROM of the tests (guest/bios/reset_rom.S) found
 *      at the reset vector: r0-r15, SR, GBR, VBR, SSR, SPC, SGR, DBR, MACH,
 *      MACL, PR, FPSCR, FPUL, R0_BANK-R7_BANK, FR0-FR15
 * Before the key, cpu_reset_request (cpu_reset_request.S) moves registers
 * of every kind away from their power-on values.  Emulator only. */
#pragma GCC optimize("O0")
#include "guest.h"

#define FLASH ((volatile u32*)0xA0200000u)
#define CPU_RESET 0xA05F6890u
#define ASIC_STATUS0 0xA05F6900u
#define VBLANK_IN 0x08u

/* The key's write, then the loop; never returns. */
void cpu_reset_request(volatile u32* flash);

/* The next vertical blank in (status word 0, bit 3; the interrupt stays
 * masked): its bit is cleared, then awaited. */
static void wait_vblank(void) {
  REG32(ASIC_STATUS0) = VBLANK_IN;
  while ((REG32(ASIC_STATUS0) & VBLANK_IN) == 0) {
  }
}

int main(void) {
#ifndef GUEST_QEMU
  const u32 starts = FLASH[0] + 1;
  FLASH[0] = starts;
  if (starts == 1) {
    REG32(CPU_RESET) = 0x7610;
    wait_vblank();
    wait_vblank();
    FLASH[1] = 0x7610600Du;
    cpu_reset_request(FLASH);
  }
  FLASH[4] = 0x600DF00Du;
#endif
  return 0;
}
