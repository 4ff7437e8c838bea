// The SH-4's DMA controller: four channels' registers, kept as the guest
// writes them.  No channel moves data by itself.
#pragma once
#include <cstdint>

constexpr uint32_t kDmacChannels = 4;

class CSh4Dmac {
 public:
  uint32_t sar[kDmacChannels];     // source address
  uint32_t dar[kDmacChannels];     // destination address
  uint32_t dmatcr[kDmacChannels];  // transfer count, in units
  uint32_t chcr[kDmacChannels];    // channel control
  uint32_t dmaor;                  // operation register

  void Reset();
};

extern CSh4Dmac g_sh4Dmac;
