// The system-bus register block's store as the tests set and read it: the
// dword at a register's address, past every read answer and write effect.
#pragma once
#include <cstdint>
#include <cstring>

#include "memory/hw_registers.h"

inline uint32_t Stored(uint32_t address) {
  uint32_t v;
  memcpy(&v, HWRegisters::ShadowPointer(address), 4);
  return v;
}

inline void Store(uint32_t address, uint32_t value) {
  memcpy(HWRegisters::ShadowPointer(address), &value, 4);
}
