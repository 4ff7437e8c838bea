#include "memory/ram_range.h"

#include "memory/memory_map.h"

uint8_t* RamRange(uint32_t address, uint64_t length) {
  uint8_t* p = RamPointer(address);
  if (!p) return nullptr;
  const uint64_t offset = address & (kRamSize - 1);
  if (length > kRamSize - offset) return nullptr;
  return p;
}
