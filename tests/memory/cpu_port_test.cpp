// The memory layer against a CPU of its own making: what reaches the CPU
// port, and how memory behaves with no port at all.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/hw_registers.h"
#include "memory_test_support.h"
#include "support/hw_register_store.h"

namespace {

// A stand-in CPU that records what memory asks of it.
struct TRecordingCpu {
  unsigned unmapped = 0;
  std::vector<uint32_t> interrupts;
  uint32_t frameCycles = 0;
  uint32_t pc = 0;
};
TRecordingCpu g_recorded;

const TCpuPort kRecordingPort = {
    [] { ++g_recorded.unmapped; },
    [](uint32_t code) { g_recorded.interrupts.push_back(code); },
    [] { return g_recorded.frameCycles; },
    [] { return g_recorded.pc; },
    nullptr,  // no on-chip registers
    nullptr,
    nullptr,  // no on-chip memories
    0,
    nullptr,  // no DMA controller
    nullptr,
    nullptr,  // no waits for a bus
};

class CpuPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMemoryMap();
    oldPort_ = g_cpuPort;
    g_cpuPort = &kRecordingPort;
    g_recorded = TRecordingCpu();
    HWRegisters::Reset();
    ResetRasterFlags();
  }
  void TearDown() override {
    g_cpuPort = oldPort_;
    HWRegisters::Reset();
    ResetRasterFlags();
  }
  const TCpuPort* oldPort_ = nullptr;
};

// Every kind of access to a page nothing claims is signalled once; the
// unused areas and the mapped regions signal nothing.
TEST_F(CpuPortTest, OnlyUnclaimedPagesAreSignalled) {
  struct TRow {
    uint32_t address;
    unsigned signals;  // per access
  } rows[] = {
      {0x10000000, 1},  // nothing there
      {0xA0700000, 0},  // sound-chip registers
      {0x05800000, 0},  // area 1, unused
      {0x14000000, 0},  // area 5, unused
      {0x0C000000, 0},  // main RAM
      {0x00200000, 0},  // flash
  };
  for (const TRow& r : rows) {
    g_recorded.unmapped = 0;
    Read8(r.address);
    Read16(r.address);
    Read32(r.address);
    Write8(r.address, 0);
    Write16(r.address, 0);
    Write32(r.address, 0);
    EXPECT_EQ(g_recorded.unmapped, 6 * r.signals) << std::hex << r.address;
  }
}

// The raster line comes from the port's frame count, and the interrupt of
// the line it reaches goes to the port.
TEST_F(CpuPortTest, RasterFollowsThePortsFrameCount) {
  Store(kAsicMaskLevel4, 1u << (E_ASIC_VBLANK_IN & 0xFF));
  g_recorded.frameCycles = 0;
  UpdateRaster();
  EXPECT_EQ(Stored(kRasterStatus) & 0x3FF, 0u);
  EXPECT_TRUE(g_recorded.interrupts.empty());
  // Line 20: blank in (the reset value of 0x5F80CC), 20 * 1,800,000 / 524
  // cycles rounded up.
  g_recorded.frameCycles = (20 * 1800000 + 523) / 524;
  UpdateRaster();
  EXPECT_EQ(Stored(kRasterStatus) & 0x3FF, 20u);
  EXPECT_EQ(g_recorded.interrupts, std::vector<uint32_t>{kIrlLevel4Code});
}

// No port: unclaimed pages read 0 and take stores, the raster stays on line
// 0, and pending interrupts go nowhere.
TEST_F(CpuPortTest, WithoutAPortMemoryRunsAlone) {
  g_cpuPort = nullptr;
  EXPECT_EQ(Read32(0x10000000), 0u);
  Write32(0x10000000, 1);
  Store(kLineIntLine, 0);
  Store(kAsicMaskLevel6, ~0u);
  UpdateRaster();
  EXPECT_EQ(Stored(kRasterStatus) & 0x3FF, 0u);
  EXPECT_NE(Stored(kAsicStatus0) & (1u << (E_ASIC_LINE & 0xFF)), 0u);
  EXPECT_EQ(g_recorded.unmapped, 0u);
  EXPECT_TRUE(g_recorded.interrupts.empty());
}

}  // namespace
