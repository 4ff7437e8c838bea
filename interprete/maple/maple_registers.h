// The Maple bus's registers in the system-bus register block (physical
// addresses).
#pragma once
#include <cstdint>

enum : uint32_t {
  kMapleListAddress = 0x5F6C04,  // the transfer list's guest address
  kMapleDmaStart = 0x5F6C18,     // bit 0 runs the list; reads 0
};
