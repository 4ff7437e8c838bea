#include "sh4/sh4_dmac.h"

#include "sh4/sh4.h"

CSh4Dmac g_sh4Dmac;

namespace {

constexpr uint32_t kChcrDe = 1;
constexpr uint32_t kChcrTe = 2;
constexpr uint32_t kChcrIe = 4;
constexpr uint32_t kDmaEndInterrupt = 0x640;  // channel 0; 0x20 apart

}  // namespace

void CSh4Dmac::Reset() { *this = CSh4Dmac(); }

uint32_t CSh4Dmac::UnitSize(uint32_t n) const {
  static const uint32_t kUnit[8] = {8, 1, 2, 4, 32, 0, 0, 0};
  return kUnit[(chcr[n & 3] >> 4) & 7];
}

int CSh4Dmac::FirstEnabledChannel() const {
  for (uint32_t n = 0; n < kDmacChannels; ++n)
    if (chcr[n] & kChcrDe) return static_cast<int>(n);
  return -1;
}

uint32_t CSh4Dmac::SourceMode(uint32_t n) const { return (chcr[n & 3] >> 12) & 3; }

void CSh4Dmac::EndTransfer(uint32_t n) {
  n &= 3;
  const uint32_t c = chcr[n];
  // A decrementing source (SM = 2) stays where it is as well: only the
  // incrementing mode is followed.
  if (SourceMode(n) == 1) sar[n] += UnitSize(n) * dmatcr[n];
  dmatcr[n] = 0;
  chcr[n] = (c & ~kChcrDe) | kChcrTe;
  // The request is dropped when IPRC gives the controller priority 0.
  if ((c & kChcrIe) && g_sh4) g_sh4->RaiseInterrupt(kDmaEndInterrupt + 0x20 * n);
}
