// The SH-4's on-chip interrupt controller: its priority registers.
//
// The guest reaches the registers through the on-chip register block; the
// CPU's interrupt queue asks here for the level of a request.
#pragma once
#include <cstdint>

class CSh4Intc {
 public:
  // Each field is 32 bits, of which the guest uses the low 16.
  uint32_t icr;   // stored, no effect
  uint32_t ipra;  // timer channels 0, 1, 2: bits 15-12, 11-8, 7-4
  uint32_t iprb;  // stored, no effect
  uint32_t iprc;  // DMA controller: bits 11-8
  uint32_t iprd;  // stored, no effect

  void Reset();
  // The level (1-15) of an INTEVT code, or 0 when requests with that code
  // are not taken.
  uint32_t GetPriority(uint32_t code) const;
};

extern CSh4Intc g_sh4Intc;
