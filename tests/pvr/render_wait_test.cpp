// The emulated time a render costs, in the build's back end: after every
// render the CPU waits (through its port's bus wait) for the whole screen
// shaded once plus the scene's vertices, with or without a device to draw
// on; STARTRENDER before the last list waits for nothing until the render.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "pvr/render_device.h"
#include "pvr/renderer.h"
#include "pvr/ta_scene.h"
#include "support/recording_device.h"

using namespace ta_scene;

namespace {

// The waits the renderer asked of the CPU.
std::vector<uint32_t> g_waits;

const TCpuPort kWaitRecordingPort = {
    [] {},
    [](uint32_t) {},
    [] { return 0u; },
    [] { return 0u; },
    nullptr,  // no on-chip registers
    nullptr,
    nullptr,  // no on-chip memories
    0,
    nullptr,  // no DMA controller
    nullptr,
    [](uint32_t cycles) { g_waits.push_back(cycles); },
};

// Cycles at 1,800,000 a sixtieth of a second: the 307,200 pixels of the
// screen at 100 Mpixels a second, 331,776; a vertex at 7 M a second,
// 15.43 (rounded up over the scene's count).
constexpr uint32_t kScreenCycles = 331776;

class RenderWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPort_ = g_cpuPort;
    g_cpuPort = &kWaitRecordingPort;
    savedVram_ = g_vram;
    vram_.assign(kVramSize + 0x10000, 0);
    g_vram = vram_.data();
    HWRegisters::Reset();
    ASSERT_EQ(BuildRenderer(new CRecordingDevice), 0);
    HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00000101);  // opaque and translucent
    g_waits.clear();
  }
  void TearDown() override {
    DestroyRenderDevice();
    ResetRenderer();
    HWRegisters::Reset();
    g_vram = savedVram_;
    g_cpuPort = savedPort_;
  }
  // A new set: `strips` opaque strips of four vertices, an empty
  // translucent list.
  static void FeedSet(int strips) {
    WriteRegister(kTaListInit, 0x80000000);
    Feed(Header(0));
    for (int k = 0; k < strips; ++k) Feed(Rect(4.0f * k, 0, 4.0f * k + 3, 3, 1.0f, 0xFF808080));
    Feed(EndOfList());
    Feed(Header(2));
    Feed(EndOfList());
  }
  // The one wait of a render of `strips` strips.
  static uint32_t RenderWait(int strips) {
    g_waits.clear();
    FeedSet(strips);
    EXPECT_TRUE(g_waits.empty()) << "a wait before the render";
    WriteRegister(kStartRender, 1);
    EXPECT_EQ(g_waits.size(), 1u);
    return g_waits.empty() ? 0 : g_waits[0];
  }

  const TCpuPort* savedPort_ = nullptr;
  std::vector<uint8_t> vram_;
  uint8_t* savedVram_ = nullptr;
};

TEST(RenderCycles, ScreenPlusVerticesRoundedUpAndCapped) {
  const struct {
    uint32_t vertices, cycles;
  } rows[] = {
      {0, kScreenCycles},
      {4, kScreenCycles + 62},                // 4 x 108 / 7 = 61.7
      {7000, kScreenCycles + 108000},         // a thousandth of a second
      {90000, kScreenCycles + 1388572},       // 1,388,571.4
      {0xFFFFFFFFu, 0xFFFFFFFFu},             // capped
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.vertices);
    EXPECT_EQ(RenderCycles(r.vertices), r.cycles);
  }
}

// Each render waits once: an empty scene the screen's time, larger scenes
// more, by at least their vertices' time (the back end may hold a few more
// vertices than it received, where it joins strips).
TEST_F(RenderWaitTest, EveryRenderWaitsForTheScreenAndTheScene) {
  EXPECT_EQ(RenderWait(0), kScreenCycles);
  uint32_t before = kScreenCycles;
  for (int strips : {1, 50, 2000}) {
    SCOPED_TRACE(strips);
    const uint32_t received = 4 * strips;
    const uint32_t waited = RenderWait(strips);
    EXPECT_GE(waited, RenderCycles(received));
    EXPECT_LE(waited, RenderCycles(2 * received));
    EXPECT_GT(waited, before);
    before = waited;
  }
}

// The wait is the emulated hardware's: the same without a device.
TEST_F(RenderWaitTest, WithoutADeviceTheSameWait) {
  const uint32_t drawn = RenderWait(50);
  DestroyRenderDevice();
  ResetRenderer();
  EXPECT_EQ(RenderWait(50), drawn);
}

// STARTRENDER before the last list raises the interrupt at once without a
// render or a wait; the render at the list's end waits.
TEST_F(RenderWaitTest, EarlyStartRenderWaitsWhenTheRenderComes) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  Feed(Rect(0, 0, 8, 8, 1.0f, 0xFFFFFFFF));
  Feed(EndOfList());
  HWRegisters::RawWriteLong(kAsicStatus0, 0);
  WriteRegister(kStartRender, 1);
  EXPECT_TRUE(HWRegisters::RawReadDword(kAsicStatus0) & (1u << E_ASIC_RENDER_DONE));
  EXPECT_TRUE(g_waits.empty());
  Feed(Header(2));
  Feed(EndOfList());
  ASSERT_EQ(g_waits.size(), 1u);
  EXPECT_GE(g_waits[0], RenderCycles(4));
}

// Renders into texture memory wait as well, and so does a second render
// of the same set: at least the screen's time, at most the first's (the
// batched back end has emptied its collectors; the strip-array one draws
// the set again).
TEST_F(RenderWaitTest, RendersToTextureMemoryWait) {
  HWRegisters::RawWriteLong(kFbWriteStart, 0x1000000);
  const uint32_t first = RenderWait(3);
  EXPECT_GE(first, RenderCycles(12));
  g_waits.clear();
  WriteRegister(kStartRender, 1);
  ASSERT_EQ(g_waits.size(), 1u);
  EXPECT_GE(g_waits[0], kScreenCycles);
  EXPECT_LE(g_waits[0], first);
}

}  // namespace
