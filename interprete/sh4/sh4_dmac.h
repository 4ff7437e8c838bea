// The SH-4's DMA controller: four channels' registers, kept as the guest
// writes them, and the bookkeeping of a finished transfer.  No channel moves
// data by itself: the system bus's channel-2 engine does the moving and
// closes the channel here.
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

  // Closes channel n as after a completed transfer: SAR advances by the
  // transferred bytes when the source increments (SM = 1), the count
  // becomes 0, DE is cleared and TE set, and with IE the channel's
  // interrupt (0x640 + 0x20 n) is requested.  DAR never advances.
  void EndTransfer(uint32_t n);
  // Bytes per unit of CHCRn's TS field: 8, 1, 2, 4, 32, and 0 for 5-7.
  uint32_t UnitSize(uint32_t n) const;
  // The lowest channel with DE set, or -1.
  int FirstEnabledChannel() const;
  // CHCRn's source mode (SM, bits 12-13): 0 fixed, 1 increment, 2 decrement.
  uint32_t SourceMode(uint32_t n) const;
};

extern CSh4Dmac g_sh4Dmac;
