// System-bus interrupts: status words, masks, the SH-4 levels, and the
// raster tick driven over whole frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "sh4/sh4.h"
#include "sh4/sh4_cpu_port.h"
#include "sh4/sh4_intc.h"
#include "support/hw_register_store.h"

namespace {

std::vector<uint32_t> QueuedCodes(const CSh4& cpu) {
  std::vector<uint32_t> codes;
  for (const TSh4IrqRequest& q : cpu.irqQueue) codes.push_back(q.code);
  return codes;
}

class AsicInterrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCpu_ = g_sh4;
    oldPort_ = g_cpuPort;
    cpu_ = new CSh4;
    cpu_->Reset();
    g_sh4 = cpu_;
    g_cpuPort = &kSh4CpuPort;
    g_sh4Intc.Reset();
    HWRegisters::Reset();
    RegisterAsicInterruptRegisters();
    ResetRasterFlags();
  }
  void TearDown() override {
    g_sh4 = oldCpu_;
    g_cpuPort = oldPort_;
    delete cpu_;
  }
  CSh4* cpu_ = nullptr;
  CSh4* oldCpu_ = nullptr;
  const TCpuPort* oldPort_ = nullptr;
};

TEST_F(AsicInterrupts, RaiseSetsOnlyItsStatusBit) {
  struct TRow {
    uint16_t id;
    uint32_t word0, word1, word2;
  } rows[] = {
      {E_ASIC_VBLANK_IN, 1u << 3, 0, 0},
      {E_ASIC_CH2_DMA_END, 1u << 19, 0, 0},
      {E_ASIC_PUNCH_THROUGH_LIST_END, 1u << 21, 0, 0},
      {E_ASIC_GDROM, 0, 1u << 0, 0},
      {E_ASIC_AICA, 0, 1u << 1, 0},
      {0x21F, 0, 0, 1u << 31},
      // Not a status bit: ignored.
      {0x300, 0, 0, 0},
      {0x020, 0, 0, 0},
  };
  for (const TRow& r : rows) {
    HWRegisters::Reset();
    RaiseAsicInterrupt(r.id);
    EXPECT_EQ(Stored(kAsicStatus0), r.word0) << std::hex << r.id;
    EXPECT_EQ(Stored(kAsicStatus1), r.word1) << std::hex << r.id;
    EXPECT_EQ(Stored(kAsicStatus2), r.word2) << std::hex << r.id;
    EXPECT_EQ(Stored(0x5F690C), 0u) << std::hex << r.id;
  }
}

TEST_F(AsicInterrupts, RaisedBitReachesTheCpuOnlyAtTheNextTick) {
  Store(kAsicMaskLevel4 + 4, 1u << 1);
  RaiseAsicInterrupt(E_ASIC_AICA);
  EXPECT_TRUE(cpu_->irqQueue.empty());
  EXPECT_EQ(cpu_->irqPending, 0);
  SystemBusTick();
  EXPECT_EQ(QueuedCodes(*cpu_), std::vector<uint32_t>{0x360});
  EXPECT_EQ(cpu_->irqPending, 1);
}

// (status words, masks at levels 2, 4, 6) -> the one code queued, or none.
TEST_F(AsicInterrupts, UpdateAsicIrlOffersTheHighestUnmaskedLevel) {
  struct TRow {
    uint32_t status[3];
    uint32_t mask2[3], mask4[3], mask6[3];
    uint32_t code;  // 0: nothing queued
  } rows[] = {
      // Nothing pending, or pending with no mask.
      {{0, 0, 0}, {~0u, ~0u, ~0u}, {~0u, ~0u, ~0u}, {~0u, ~0u, ~0u}, 0},
      {{~0u, ~0u, ~0u}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},
      // The mask must cover the pending bit.
      {{1u << 3, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1u << 4, 0, 0}, 0},
      {{1u << 3, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1u << 3, 0, 0}, 0x320},
      {{1u << 3, 0, 0}, {0, 0, 0}, {1u << 3, 0, 0}, {0, 0, 0}, 0x360},
      {{1u << 3, 0, 0}, {1u << 3, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0x3A0},
      // Word 1 at level 6 beats word 0 at level 2.
      {{1u << 3, 1, 0}, {1u << 3, 0, 0}, {0, 0, 0}, {0, 1, 0}, 0x320},
      // A mask of one word does not unmask another word's bit.
      {{0, 1u << 3, 0}, {0, 0, 0}, {0, 0, 0}, {1u << 3, 0, 0}, 0},
      {{0, 0, 1u << 31}, {0, 0, 1u << 31}, {0, 0, 0}, {0, 0, 0}, 0x3A0},
      {{0, 0, 1u << 31}, {0, 0, 0}, {0, 0, 1u << 31}, {0, 0, 0}, 0x360},
      // Every level unmasked: only level 6 is queued.
      {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, 0x320},
  };
  for (const TRow& r : rows) {
    cpu_->irqQueue.clear();
    for (uint32_t i = 0; i < 3; ++i) {
      Store(kAsicStatus0 + 4 * i, r.status[i]);
      Store(kAsicMaskLevel2 + 4 * i, r.mask2[i]);
      Store(kAsicMaskLevel4 + 4 * i, r.mask4[i]);
      Store(kAsicMaskLevel6 + 4 * i, r.mask6[i]);
    }
    UpdateAsicIrl();
    std::vector<uint32_t> want;
    if (r.code) want.push_back(r.code);
    EXPECT_EQ(QueuedCodes(*cpu_), want) << "row " << (&r - rows);
  }
}

TEST_F(AsicInterrupts, RasterLine) {
  // 524 lines of 1,800,000 / 524 (about 3,435) cycles.
  struct TRow {
    uint32_t cycles, line;
  } rows[] = {
      {0, 0},          {3435, 0},       {3436, 1},         {68000, 19},
      {70000, 20},     {926000, 269},   {928000, 270},     {1793129, 521},
      {1793130, 522},  {1799999, 523},  {1800000, 524},
      // Far past a frame (never between ticks, but no wrap of the product).
      {10000000, 2911},
  };
  for (const TRow& r : rows) EXPECT_EQ(RasterLine(r.cycles), r.line) << r.cycles;
}

// Drives the tick as the time base does: 2,000 cycles per slice, the frame
// end (with ResetRasterFlags) before the peripheral tick of the same slice.
// After every tick the observer reads 0x5F810C and status word 0 and clears
// the status bits it saw, as a guest's handler would.
struct TTickRecord {
  uint32_t frame;
  uint32_t cycles;
  uint32_t raster;   // 0x5F810C after the tick
  uint32_t status;   // status word 0 bits set by this tick
};

std::vector<TTickRecord> DriveFrames(CSh4* cpu, int frames) {
  std::vector<TTickRecord> out;
  cpu->frameCycles = 0;
  uint32_t frame = 0;
  // The tick at the start of the first frame.
  SystemBusTick();
  out.push_back({frame, 0, Stored(kRasterStatus), Stored(kAsicStatus0)});
  Store(kAsicStatus0, 0);
  for (;;) {
    cpu->frameCycles += 2000;
    if (cpu->frameCycles >= 1800000) {
      cpu->frameCycles -= 1800000;
      ResetRasterFlags();
      if (++frame == static_cast<uint32_t>(frames)) break;
    }
    SystemBusTick();
    out.push_back({frame, cpu->frameCycles, Stored(kRasterStatus), Stored(kAsicStatus0)});
    HWRegisters::WriteLong(0xA05F6900, 0xFFFFFFFF);
  }
  return out;
}

std::vector<std::pair<uint32_t, uint32_t>> Edges(const std::vector<TTickRecord>& ticks,
                                                 uint32_t bit) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const TTickRecord& t : ticks)
    if (t.status & (1u << bit)) out.push_back({t.frame, t.cycles});
  return out;
}

typedef std::vector<std::pair<uint32_t, uint32_t>> TEdgeList;

TEST_F(AsicInterrupts, TwoFramesWithTheResetBlankingLines) {
  Store(kAsicMaskLevel6, 1u << 3);  // vertical blank in at level 6
  std::vector<TTickRecord> ticks = DriveFrames(cpu_, 2);
  ASSERT_EQ(ticks.size(), 1800u);

  // Blank in at line 20 (first tick at 70,000; 68,000 is line 19), blank
  // out at line 270 (926,000 is line 269).
  EXPECT_EQ(Edges(ticks, 3), (TEdgeList{{0, 70000}, {1, 70000}}));
  EXPECT_EQ(Edges(ticks, 4), (TEdgeList{{0, 928000}, {1, 928000}}));
  // The line interrupt's line is 0 after reset: threshold 0 fires exactly
  // once per frame, at the frame's first tick.
  EXPECT_EQ(Edges(ticks, 5), (TEdgeList{{0, 0}, {1, 0}}));
  for (const TTickRecord& t : ticks) {
    EXPECT_EQ(t.status & ~((1u << 3) | (1u << 4) | (1u << 5)), 0u);
    EXPECT_EQ(t.raster & 0x3FF, t.cycles * 524ull / 1800000) << t.cycles;
    bool blank = t.cycles >= 70000 && t.cycles < 928000;
    EXPECT_EQ((t.raster >> 11) & 1, blank ? 1u : 0u) << t.cycles;
    EXPECT_EQ(t.raster & (1u << 12), 0u);
    // Threshold 0 with the pulse end at line 3 (10,306 cycles): on for the
    // ticks at 0 .. 10,000.
    EXPECT_EQ((t.raster >> 13) & 1, t.cycles < 10306 ? 1u : 0u) << t.cycles;
  }
  // The level-6 request, queued once however often it is offered.
  EXPECT_EQ(QueuedCodes(*cpu_), std::vector<uint32_t>{0x320});
}

TEST_F(AsicInterrupts, LinePulseLastsThreeLines) {
  Store(kLineIntLine, 100);
  std::vector<TTickRecord> ticks = DriveFrames(cpu_, 2);
  EXPECT_EQ(Edges(ticks, 5), (TEdgeList{{0, 344000}, {1, 344000}}));
  // Line 100 from 343,512 cycles, line 103 from 353,817.
  for (const TTickRecord& t : ticks)
    EXPECT_EQ((t.raster >> 13) & 1, t.cycles >= 344000 && t.cycles < 354000 ? 1u : 0u)
        << t.frame << " " << t.cycles;
}

TEST_F(AsicInterrupts, LineBeyondTheFrameNeverFires) {
  for (uint32_t line : {524u, 600u, 1023u}) {
    HWRegisters::Reset();
    ResetRasterFlags();
    Store(kLineIntLine, line);
    Store(kRasterStatus, 0);
    std::vector<TTickRecord> ticks = DriveFrames(cpu_, 2);
    EXPECT_TRUE(Edges(ticks, 5).empty()) << line;
    for (const TTickRecord& t : ticks) EXPECT_EQ(t.raster & (1u << 13), 0u) << line;
  }
}

TEST_F(AsicInterrupts, LinePulseNearTheFrameEndEndsWithTheFrame) {
  // The pulse's end (line + 3) lies past line 523: the bit still goes off
  // when the frame wraps, instead of staying on for good.
  struct TRow {
    uint32_t line, firstCycles;
  } rows[] = {{521, 1790000}, {522, 1794000}, {523, 1798000}};
  for (const TRow& r : rows) {
    HWRegisters::Reset();
    ResetRasterFlags();
    Store(kRasterStatus, 0);
    Store(kLineIntLine, r.line);
    std::vector<TTickRecord> ticks = DriveFrames(cpu_, 3);
    EXPECT_EQ(Edges(ticks, 5),
              (TEdgeList{{0, r.firstCycles}, {1, r.firstCycles}, {2, r.firstCycles}}))
        << r.line;
    for (const TTickRecord& t : ticks)
      EXPECT_EQ((t.raster >> 13) & 1, t.cycles >= r.firstCycles ? 1u : 0u)
          << r.line << " " << t.frame << " " << t.cycles;
  }
}

TEST_F(AsicInterrupts, BlankOutBeforeBlankInKeepsBit11AcrossTheFrameEnd) {
  // Blank out at line 10, blank in at line 500: bit 11 is on from line 500
  // through the frame end until line 10 of the next frame.
  Store(kVBlankIntLines, (10u << 16) | 500);
  std::vector<TTickRecord> ticks = DriveFrames(cpu_, 2);
  uint32_t in = (500 * 1800000 + 523) / 524;  // first cycle of line 500
  uint32_t out = (10 * 1800000 + 523) / 524;
  for (const TTickRecord& t : ticks) {
    bool on = t.cycles >= in || (t.frame > 0 && t.cycles < out);
    EXPECT_EQ((t.raster >> 11) & 1, on ? 1u : 0u) << t.frame << " " << t.cycles;
  }
  EXPECT_EQ(Edges(ticks, 3).size(), 2u);
  EXPECT_EQ(Edges(ticks, 4).size(), 2u);
}

TEST_F(AsicInterrupts, GuestBitsOf0x5F810CAreKept) {
  // Bits other than the line, 11, 12 and 13 keep what the guest wrote;
  // bit 12 is always cleared.
  Store(kLineIntLine, 600);
  Store(kVBlankIntLines, (600u << 16) | 600);
  Store(kRasterStatus, 0xFFFFFFFF & ~(1u << 11) & ~(1u << 13));
  cpu_->frameCycles = 70000;
  SystemBusTick();
  EXPECT_EQ(Stored(kRasterStatus), (0xFFFFFFFFu & ~0x3FFu & ~(7u << 11)) | 20u);
}

TEST_F(AsicInterrupts, ResetVBlankIntRestoresTheBlankingLines) {
  Store(kVBlankIntLines, 0);
  ResetVBlankInt();
  EXPECT_EQ(Stored(kVBlankIntLines), 0x010E0014u);
}

}  // namespace

namespace {
std::vector<uint32_t> g_checkCycles;
void RecordFramebufferCheck() { g_checkCycles.push_back(g_sh4->frameCycles); }
}  // namespace

// The framebuffer display is checked once a frame, at the first tick on
// line 522 (cycle 1,793,130 starts it; the ticks fall every 2,000).
TEST_F(AsicInterrupts, FramebufferCheckOncePerFrameAtLine522) {
  g_checkCycles.clear();
  g_framebufferDisplayCheck = RecordFramebufferCheck;
  DriveFrames(cpu_, 2);
  g_framebufferDisplayCheck = nullptr;
  EXPECT_EQ(g_checkCycles, (std::vector<uint32_t>{1794000, 1794000}));
}
