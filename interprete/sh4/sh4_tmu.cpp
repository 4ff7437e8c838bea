#include "sh4/sh4_tmu.h"

#include "memory/frame_timing.h"
#include "sh4/sh4.h"

const TTmuPrescaler kTmuAccuratePrescaler = {2, {2, 4, 6, 8, 10, 0, 0, 0}};
const TTmuPrescaler kTmuFastPrescaler = {0, {0, 1, 2, 3, 4, 0, 0, 0}};
#ifdef TOLVENA_FAST_TMU
const TTmuPrescaler& g_tmuPrescalerShift = kTmuFastPrescaler;
#else
const TTmuPrescaler& g_tmuPrescalerShift = kTmuAccuratePrescaler;
#endif

CSh4Tmu g_sh4Tmu;
uint32_t g_tmuLastCycles = 0;

void CSh4Tmu::Reset() {
  tocr = 0;
  tstr = 0;
  for (uint32_t n = 0; n < kTmuChannels; ++n) {
    tcnt[n] = 0xFFFFFFFF;
    tcr[n] = 0;
    tcor[n] = 0xFFFFFFFF;
    acc[n] = 0;
  }
}

void CSh4Tmu::Update(const TTmuPrescaler& prescaler) {
  const uint32_t now = g_sh4 ? g_sh4->frameCycles : 0;
  uint32_t elapsed = now - g_tmuLastCycles;
  // The frame count wrapped at the end of a frame since the last update.
  if (now < g_tmuLastCycles) elapsed += kFrameCycles;
  g_tmuLastCycles = now;
  for (uint32_t n = 0; n < kTmuChannels; ++n)
    if (tstr & (1u << n)) Tick(n, elapsed, prescaler);
}

uint32_t CSh4Tmu::Tick(uint32_t n, uint32_t cycles, const TTmuPrescaler& prescaler) {
  const uint32_t shift = prescaler.clockShift + prescaler.shift[tcr[n] & kTcrTpscMask];
  acc[n] += cycles;
  const uint32_t counts = acc[n] >> shift;
  if (counts == 0) return tcnt[n];
  acc[n] -= counts << shift;  // the remainder waits for the next call

  if (counts <= tcnt[n]) {
    tcnt[n] -= counts;
    return tcnt[n];
  }
  // The counter passes 0 and reloads: TCOR counts from one reload to the
  // next.  Counts covering several periods land where counting one at a
  // time would leave the counter; a constant of 0 keeps it at 0.
  const uint64_t pastFirstReload = uint64_t(counts) - tcnt[n] - 1;
  const uint64_t period = tcor[n];
  tcnt[n] = period ? uint32_t(period - 1 - pastFirstReload % period) : 0;
  tcr[n] |= kTcrUnf;
  if ((tcr[n] & kTcrUnie) && g_sh4) g_sh4->RaiseInterrupt(kTmuInterruptBase + 0x20 * n);
  return tcnt[n];
}

void Sh4TmuTick() { g_sh4Tmu.Update(); }
