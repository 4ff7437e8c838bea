// The timer unit: how cycles become counts under both prescalers, the
// underflow and its reload, the interrupt, and the update's elapsed time.
//
// Both prescaler tables are checked in every build: the hardware's ratios
// (CPU clock / 4 for the peripheral clock, then / 4, 16, 64, 256, 1,024 for
// TPSC 0-4) give the accurate one; the fast one counts at 1 / 2^TPSC of the
// CPU clock.
#include <gtest/gtest.h>

#include <vector>

#include "current_cpu_fixture.h"
#include "machine/time_slice.h"
#include "memory/frame_timing.h"
#include "sh4/sh4.h"
#include "sh4/sh4_intc.h"
#include "sh4/sh4_tmu.h"
#include "support/guest_runner.h"
#include "support/timer_guest.h"

namespace {

enum TScale { E_ACCURATE, E_FAST };

const TTmuPrescaler& Prescaler(TScale s) {
  return s == E_ACCURATE ? kTmuAccuratePrescaler : kTmuFastPrescaler;
}

// CPU cycles per count, from the hardware's division ratios.
uint32_t CyclesPerCount(TScale s, uint32_t tpsc) {
  static const uint32_t kAccurate[8] = {16, 64, 256, 1024, 4096, 4, 4, 4};
  static const uint32_t kFast[8] = {1, 2, 4, 8, 16, 1, 1, 1};
  return s == E_ACCURATE ? kAccurate[tpsc] : kFast[tpsc];
}

std::vector<uint32_t> QueuedCodes() {
  std::vector<uint32_t> codes;
  for (const TSh4IrqRequest& q : g_sh4->irqQueue) codes.push_back(q.code);
  return codes;
}

// A CPU of its own (for the frame count and the interrupt queue), and the
// timer unit reset.
class Sh4Tmu : public CCurrentCpuTest {
 protected:
  void SetUp() override {
    CCurrentCpuTest::SetUp();
    g_sh4Tmu.Reset();
    g_tmuLastCycles = 0;
  }
  void TearDown() override {
    g_sh4Tmu.Reset();
    g_tmuLastCycles = 0;
    CCurrentCpuTest::TearDown();
  }
};

TEST_F(Sh4Tmu, BuildPicksItsPrescaler) {
#ifdef TOLVENA_FAST_TMU
  EXPECT_EQ(&g_tmuPrescalerShift, &kTmuFastPrescaler);
#else
  EXPECT_EQ(&g_tmuPrescalerShift, &kTmuAccuratePrescaler);
#endif
}

TEST_F(Sh4Tmu, ResetValues) {
  g_sh4Tmu.tocr = g_sh4Tmu.tstr = 7;
  for (uint32_t n = 0; n < 3; ++n) {
    g_sh4Tmu.tcnt[n] = g_sh4Tmu.tcor[n] = g_sh4Tmu.tcr[n] = g_sh4Tmu.acc[n] = 5;
  }
  g_sh4Tmu.Reset();
  EXPECT_EQ(g_sh4Tmu.tocr, 0u);
  EXPECT_EQ(g_sh4Tmu.tstr, 0u);
  for (uint32_t n = 0; n < 3; ++n) {
    EXPECT_EQ(g_sh4Tmu.tcnt[n], 0xFFFFFFFFu);
    EXPECT_EQ(g_sh4Tmu.tcor[n], 0xFFFFFFFFu);
    EXPECT_EQ(g_sh4Tmu.tcr[n], 0u);
    EXPECT_EQ(g_sh4Tmu.acc[n], 0u);
  }
}

// One Tick of channel 0 from a given state, under either prescaler.
TEST_F(Sh4Tmu, TickTable) {
  struct TRow {
    const char* what;
    TScale scale;
    uint32_t tcr, tcnt, tcor, acc, cycles;
    uint32_t wantTcnt, wantAcc;
    bool wantUnf;
  } rows[] = {
      // 2,000 cycles at TPSC 0 are 125 counts: past 10 to 0, then 114 more
      // into the period of 100 counts: 100 - 1 - 14.
      {"the mended example", E_ACCURATE, 0, 10, 100, 0, 2000, 85, 0, true},
      // 2,000 counts: 11 to the first reload at 99, then 19 whole periods
      // and 89 counts.
      {"the same, fast", E_FAST, 0, 10, 100, 0, 2000, 10, 0, true},
      {"within one period", E_ACCURATE, 0, 10, 200, 0, 2000, 85, 0, true},
      {"TPSC 4: one short of a count", E_ACCURATE, 4, 50, 100, 0, 4095, 50, 4095, false},
      {"TPSC 4: the count", E_ACCURATE, 4, 50, 100, 4095, 1, 49, 0, false},
      {"fast TPSC 0: a count per cycle", E_FAST, 0, 5000, 100, 0, 2000, 3000, 0, false},
      {"fast TPSC 4: 16 cycles a count", E_FAST, 4, 5000, 100, 3, 2000, 5000 - 125, 3, false},
      {"TPSC 6 counts at shift 0", E_ACCURATE, 6, 5000, 100, 0, 2001, 5000 - 500, 1, false},
      {"TPSC 6, fast", E_FAST, 6, 5000, 100, 0, 2001, 5000 - 2001, 0, false},
      {"TPSC 5", E_ACCURATE, 5, 5000, 100, 0, 8, 4998, 0, false},
      {"TPSC 7", E_FAST, 7, 5000, 100, 0, 8, 4992, 0, false},
      {"counts equal to TCNT reach 0 silently", E_FAST, 0, 2000, 100, 0, 2000, 0, 0, false},
      {"one count more underflows", E_FAST, 0, 1999, 100, 0, 2000, 99, 0, true},
      {"from 0, one count reloads", E_FAST, 0, 0, 100, 0, 1, 99, 0, true},
      {"TCOR 0 holds the counter at 0", E_FAST, 0, 5, 0, 0, 2000, 0, 0, true},
      {"TCOR all ones", E_FAST, 0, 5, 0xFFFFFFFF, 0, 2000, 0xFFFFF834, 0, true},
      {"TCOR 1: every count reloads", E_FAST, 0, 3, 1, 0, 2000, 0, 0, true},
      {"no count: the remainder only", E_ACCURATE, 0, 0, 100, 0, 15, 0, 15, false},
      {"UNF already set stays set", E_FAST, 0x100, 100, 100, 0, 1, 99, 0, true},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.what);
    g_sh4Tmu.Reset();
    g_sh4Tmu.tcr[0] = r.tcr;
    g_sh4Tmu.tcnt[0] = r.tcnt;
    g_sh4Tmu.tcor[0] = r.tcor;
    g_sh4Tmu.acc[0] = r.acc;
    EXPECT_EQ(g_sh4Tmu.Tick(0, r.cycles, Prescaler(r.scale)), r.wantTcnt);
    EXPECT_EQ(g_sh4Tmu.tcnt[0], r.wantTcnt);
    EXPECT_EQ(g_sh4Tmu.acc[0], r.wantAcc);
    EXPECT_EQ((g_sh4Tmu.tcr[0] & kTcrUnf) != 0, r.wantUnf);
    EXPECT_EQ(g_sh4Tmu.tcr[0] & ~kTcrUnf, r.tcr & ~kTcrUnf);
    // The other channels are not touched.
    EXPECT_EQ(g_sh4Tmu.tcnt[1], 0xFFFFFFFFu);
    EXPECT_EQ(g_sh4Tmu.acc[2], 0u);
  }
}

// Many ticks, each covering up to many reload periods, against a counter
// that steps one count at a time: TCNT after each tick, and UNF exactly when
// the tick passed at least one reload.
TEST_F(Sh4Tmu, TicksAgreeWithCountingOneAtATime) {
  struct TCase {
    TScale scale;
    uint32_t tpsc, tcor, tcnt;
  } cases[] = {
      {E_ACCURATE, 0, 1, 0},   {E_ACCURATE, 0, 3, 2},   {E_ACCURATE, 0, 7, 100},
      {E_ACCURATE, 0, 124, 5}, {E_ACCURATE, 0, 125, 0}, {E_ACCURATE, 1, 10, 3},
      {E_ACCURATE, 5, 33, 0},  {E_FAST, 0, 2, 1},       {E_FAST, 0, 999, 999},
      {E_FAST, 0, 1999, 4000}, {E_FAST, 2, 97, 0},      {E_FAST, 4, 5, 5},
  };
  // Slices of varying length, as the recompiler's are.
  const uint32_t kCycles[] = {2000, 2013, 1, 0, 15, 16, 4095, 2050, 7777, 2000, 31};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.scale == E_ACCURATE ? "accurate" : "fast") << " TPSC "
                                    << c.tpsc << " TCOR " << c.tcor << " TCNT " << c.tcnt);
    g_sh4Tmu.Reset();
    g_sh4Tmu.tcr[1] = c.tpsc;
    g_sh4Tmu.tcor[1] = c.tcor;
    g_sh4Tmu.tcnt[1] = c.tcnt;
    uint32_t refTcnt = c.tcnt;
    uint64_t refCycles = 0, refCounts = 0;
    for (int round = 0; round < 3; ++round) {
      for (uint32_t cycles : kCycles) {
        refCycles += cycles;
        uint64_t due = refCycles / CyclesPerCount(c.scale, c.tpsc) - refCounts;
        refCounts += due;
        bool reloaded = false;
        for (uint64_t k = 0; k < due; ++k) {
          if (refTcnt > 0) {
            --refTcnt;
          } else {
            refTcnt = c.tcor - 1;  // the reload, then this count
            reloaded = true;
          }
        }
        g_sh4Tmu.tcr[1] &= ~kTcrUnf;
        ASSERT_EQ(g_sh4Tmu.Tick(1, cycles, Prescaler(c.scale)), refTcnt)
            << "round " << round << " cycles " << cycles;
        ASSERT_EQ((g_sh4Tmu.tcr[1] & kTcrUnf) != 0, reloaded) << "cycles " << cycles;
      }
    }
  }
}

// The interrupt of an underflow: queued once per tick when UNIE is set and
// the channel's IPRA field is not 0, at that level.
TEST_F(Sh4Tmu, UnderflowInterruptNeedsUnieAndPriority) {
  for (uint32_t n = 0; n < 3; ++n) {
    for (bool unie : {false, true}) {
      for (uint32_t level : {0u, 9u}) {
        SCOPED_TRACE(testing::Message() << "channel " << n << " UNIE " << unie << " level "
                                        << level);
        cpu_->irqQueue.clear();
        g_sh4Tmu.Reset();
        g_sh4Intc.ipra = level << (12 - 4 * n);
        g_sh4Tmu.tcr[n] = unie ? kTcrUnie : 0;
        g_sh4Tmu.tcnt[n] = 0;
        g_sh4Tmu.tcor[n] = 3;
        // Twenty counts: several reloads, one request.
        g_sh4Tmu.Tick(n, 20, kTmuFastPrescaler);
        EXPECT_NE(g_sh4Tmu.tcr[n] & kTcrUnf, 0u);
        std::vector<uint32_t> want;
        if (unie && level) want.push_back(0x400 + 0x20 * n);
        EXPECT_EQ(QueuedCodes(), want);
        if (!want.empty()) {
          EXPECT_EQ(cpu_->irqQueue.front().level, level);
        }
        // No underflow, no request.
        cpu_->irqQueue.clear();
        g_sh4Tmu.Tick(n, 1, kTmuFastPrescaler);
        EXPECT_TRUE(cpu_->irqQueue.empty());
      }
    }
  }
}

// Update hands each started channel the cycles since the previous update,
// across the end of a frame too; stopped channels keep their remainder.
TEST_F(Sh4Tmu, UpdateCountsTheElapsedCycles) {
  struct TRow {
    const char* what;
    uint32_t mark, now, elapsed;
  } rows[] = {
      {"within a frame", 1000, 3000, 2000},
      {"across the frame's end", 1799000, 1000, 2000},
      {"the recompiler's overshoot", 1799000, 2013, 3013},
      {"nothing elapsed", 5000, 5000, 0},
  };
  for (TScale scale : {E_ACCURATE, E_FAST}) {
    for (const TRow& r : rows) {
      SCOPED_TRACE(r.what);
      g_sh4Tmu.Reset();
      g_sh4Tmu.tstr = 1;
      g_tmuLastCycles = r.mark;
      cpu_->frameCycles = r.now;
      g_sh4Tmu.Update(Prescaler(scale));
      const uint32_t per = CyclesPerCount(scale, 0);
      EXPECT_EQ(g_sh4Tmu.tcnt[0], 0xFFFFFFFF - r.elapsed / per);
      EXPECT_EQ(g_sh4Tmu.acc[0], r.elapsed % per);
      EXPECT_EQ(g_tmuLastCycles, r.now);
    }
  }
  EXPECT_EQ(kFrameCycles, 1800000u);
}

TEST_F(Sh4Tmu, StoppedChannelKeepsItsRemainderAndStartsFromTheLastUpdate) {
  g_sh4Tmu.tstr = 1;  // channel 0 runs, 1 and 2 are stopped
  g_sh4Tmu.acc[1] = 7;
  g_sh4Tmu.tcnt[1] = 1000;
  cpu_->frameCycles = 50;
  g_sh4Tmu.Update(kTmuAccuratePrescaler);
  EXPECT_EQ(g_sh4Tmu.tcnt[0], 0xFFFFFFFF - 3);  // 50 cycles: 3 counts, 2 left
  EXPECT_EQ(g_sh4Tmu.acc[0], 2u);
  EXPECT_EQ(g_sh4Tmu.acc[1], 7u);
  EXPECT_EQ(g_sh4Tmu.tcnt[1], 1000u);
  EXPECT_EQ(g_sh4Tmu.tcnt[2], 0xFFFFFFFFu);

  // Started between two updates: it gets every cycle since the last one
  // (plus its remainder), not only those after the start.
  g_sh4Tmu.tstr = 2;
  cpu_->frameCycles = 50 + 2000;
  g_sh4Tmu.Update(kTmuAccuratePrescaler);
  EXPECT_EQ(g_sh4Tmu.tcnt[0], 0xFFFFFFFF - 3);
  EXPECT_EQ(g_sh4Tmu.tcnt[1], 1000u - 125);
  EXPECT_EQ(g_sh4Tmu.acc[1], 7u);

  // The mark moves even when no channel runs.
  g_sh4Tmu.tstr = 0;
  cpu_->frameCycles = 10000;
  g_sh4Tmu.Update(kTmuAccuratePrescaler);
  EXPECT_EQ(g_tmuLastCycles, 10000u);
  g_sh4Tmu.tstr = 2;
  cpu_->frameCycles = 10016;
  g_sh4Tmu.Update(kTmuAccuratePrescaler);
  EXPECT_EQ(g_sh4Tmu.tcnt[1], 1000u - 126);
}

// A reset of the CPU starts its frame count again at 0, and the timer's mark
// with it: the next update sees only the cycles since the reset.
TEST_F(Sh4Tmu, CpuResetMovesTheMark) {
  g_sh4Tmu.tstr = 1;
  cpu_->frameCycles = 1700000;
  g_sh4Tmu.Update(kTmuFastPrescaler);
  const uint32_t before = g_sh4Tmu.tcnt[0];
  cpu_->Reset();
  EXPECT_EQ(g_tmuLastCycles, 0u);
  cpu_->frameCycles = 2000;
  g_sh4Tmu.Update(kTmuFastPrescaler);
  EXPECT_EQ(g_sh4Tmu.tcnt[0], before - 2000);
}

}  // namespace

namespace {

// A guest program sleeps with timer channel 0 reloading ten times per frame
// and counts its handler's entries: ten per frame, each finding INTEVT =
// 0x400 and TCR0's UNF set.  The debugger-style loop sees no stop code.
TEST(Sh4TmuGuest, TenUnderflowInterruptsPerFrame) {
  constexpr uint32_t kFrames = 12;
  CGuestMachine machine;
  machine.LoadProgram("timer_irq");
  CSh4* cpu = machine.cpu;
  cpu->r[kTimerGuestReloadRegister] = kTimerGuestReload;
  uint32_t slices = 0;
  while (cpu->frameCount < kFrames) {
    ASSERT_LT(++slices, kFrames * 1000) << "frames do not advance";
    ASSERT_EQ(RunMachineSlice(), 0u) << std::hex << "pc " << cpu->pc;
  }
  std::vector<uint32_t> report = machine.ReadReport();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_GE(report[0], 10 * kFrames - 1);
  EXPECT_LE(report[0], 10 * kFrames + 1);
  EXPECT_EQ(report[1], report[0]);
  EXPECT_EQ(cpu->sleeping, 1);
  EXPECT_EQ(cpu->gprBank, 0u);
}

}  // namespace
