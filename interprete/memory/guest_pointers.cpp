// Host pointers into the guest memories for the devices that move data
// themselves (DMA engines, the GD-ROM drive, the system-call emulation, the
// Maple bus, the renderer).  They look at the memories directly, not through
// the page tables, and give null for an address outside the memory they
// serve, so a guest-programmed address can never reach other host memory.
#include "memory/memory_map.h"

// Main RAM is area 3: bits 26-28 select the area, bits 24-25 are not decoded
// (the 16 MB repeat four times).  The top three bits, the privilege-mode
// region, are ignored, so P3 addresses are accepted here as well.
bool IsRamAddress(uint32_t address) {
  uint32_t a = address & 0x1CFFFFFF;
  return a >= 0x0C000000 && a <= 0x0FFFFFFF;
}

bool IsVramAddress(uint32_t address) {
  uint32_t a = PhysicalAddress(address);
  return a >= 0x05000000 && a <= 0x057FFFFF;
}

uint8_t* RamPointer(uint32_t address) {
  if (!IsRamAddress(address)) return nullptr;
  return g_ram + (address & 0xFFFFFF);
}

uint8_t* RomPointer(uint32_t address) {
  uint32_t a = PhysicalAddress(address);
  if (a >= kSystemRomSize) return nullptr;
  return g_systemRom + a;
}

uint8_t* WaveRamPointer(uint32_t address) {
  uint32_t a = PhysicalAddress(address);
  if (a < 0x00800000 || a > 0x009FFFFF) return nullptr;
  return g_waveRam + (a - 0x800000);
}

uint8_t* VramPointer(uint32_t address) {
  if (!IsVramAddress(address)) return nullptr;
  return g_vram + (PhysicalAddress(address) - 0x5000000);
}

// The host copy of code the recompiler translates: system ROM or main RAM.
// Anything else has no code behind it and gives null.
uint8_t* CodePointer(uint32_t address) {
  uint32_t a = PhysicalAddress(address);
  if (a < kSystemRomSize) return g_systemRom + a;
  // The ROM's second image at 0xA1000000 runs code too (the page tables map
  // it to the ROM's handlers).
  if (a >= 0x01000000 && a < 0x01000000 + kSystemRomSize)
    return g_systemRom + (a & (kSystemRomSize - 1));
  return RamPointer(address);
}
