// The SH-4's timer unit: three 32-bit down-counters that reload from their
// constant registers on underflow and may then request an interrupt.
//
// The counters are advanced from the CPU's frame cycle count once per time
// slice (Sh4TmuTick, a slice tick), not per instruction; the guest reads and writes the
// registers through the on-chip register block.
#pragma once
#include <cstdint>

// How CPU cycles become counts: one count per 1 << (clockShift + shift[TPSC])
// cycles.
struct TTmuPrescaler {
  uint32_t clockShift;  // CPU cycles per peripheral clock, as a shift
  uint8_t shift[8];     // the prescaler by TPSC (TCR bits 0-2)
};

// As the hardware divides: the peripheral clock is a quarter of the CPU
// clock, and TPSC 0-4 divide it by 4, 16, 64, 256 or 1,024.  TPSC 5-7 (on the
// chip: the real-time clock's output, reserved, an external clock) count
// at the peripheral clock here.
extern const TTmuPrescaler kTmuAccuratePrescaler;
// Sixteen to 256 times faster: one count per 1, 2, 4, 8 or 16 cycles, and
// one per cycle for TPSC 5-7.
extern const TTmuPrescaler kTmuFastPrescaler;
// The build's choice: fast in the second configuration, else accurate.
extern const TTmuPrescaler& g_tmuPrescalerShift;

constexpr uint32_t kTmuChannels = 3;
constexpr uint32_t kTcrTpscMask = 7;
constexpr uint32_t kTcrUnie = 1u << 5;  // interrupt on underflow
constexpr uint32_t kTcrUnf = 1u << 8;   // underflow happened
// INTEVT code of channel n's underflow: kTmuInterruptBase + 0x20 * n.
constexpr uint32_t kTmuInterruptBase = 0x400;

class CSh4Tmu {
 public:
  uint32_t tocr;  // stored only
  uint32_t tstr;  // bit n set: channel n counts
  uint32_t tcnt[kTmuChannels];
  uint32_t tcr[kTmuChannels];
  uint32_t tcor[kTmuChannels];
  // Cycles a channel received and has not yet turned into counts.
  uint32_t acc[kTmuChannels];

  // Every field 0, except the counters and constants: all ones.
  void Reset();
  // Advances the running channels by the CPU cycles counted since the
  // previous update.  The mark moves on every call, also when no channel
  // runs, so a channel started by the guest counts from the previous update.
  void Update(const TTmuPrescaler& prescaler = g_tmuPrescalerShift);
  // Gives channel n `cycles` more cycles; returns its new TCNT.  At most one
  // underflow is seen per call, however many reload periods the counts cover.
  uint32_t Tick(uint32_t n, uint32_t cycles,
                const TTmuPrescaler& prescaler = g_tmuPrescalerShift);
};

extern CSh4Tmu g_sh4Tmu;
// g_sh4Tmu's update with the build's prescaler: the timer unit's share of
// every time slice (a slice tick).
void Sh4TmuTick();
// The CPU's frameCycles at the previous update.
extern uint32_t g_tmuLastCycles;
