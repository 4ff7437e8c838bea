// The emulated time a render costs, in the build's back end: a render
// starts when the one before it has ended, and the CPU (through its port's
// bus wait) waits for the difference, with or without a device to draw on;
// a guest that renders once a frame never waits; STARTRENDER before the
// last list waits for nothing until the render; renders inside one store
// past a backlog of a few frames are not drawn and cost no time.
#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"
#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/frame_timing.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "pvr/render_device.h"
#include "pvr/renderer.h"
#include "pvr/ta_scene.h"
#include "support/recording_device.h"

using namespace ta_scene;

namespace {

// The waits the renderer asked of the CPU, and the CPU's clock: a store
// does not move it; the CPU serving its waits (PassWaits) does.
std::vector<uint32_t> g_waits;
uint32_t g_clock = 0;

void PassWaits() {
  for (uint32_t w : g_waits) g_clock += w;
  g_waits.clear();
}

const TCpuPort kWaitRecordingPort = {
    [] {},
    [](uint32_t) {},
    [] { return g_clock; },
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
    device_ = new CRecordingDevice;
    ASSERT_EQ(BuildRenderer(device_), 0);
    HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00000101);  // opaque and translucent
    g_waits.clear();
    g_clock = 0;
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
  // The wait of a render of `strips` strips (0: none), which the CPU then
  // serves.
  static uint32_t RenderWait(int strips) {
    g_waits.clear();
    FeedSet(strips);
    EXPECT_TRUE(g_waits.empty()) << "a wait before the render";
    WriteRegister(kStartRender, 1);
    EXPECT_LE(g_waits.size(), 1u);
    const uint32_t waited = g_waits.empty() ? 0 : g_waits[0];
    PassWaits();
    return waited;
  }

  CRecordingDevice* device_ = nullptr;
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

// Each render waits for the one before it: the first, on an idle
// renderer, not at all; then each the time of the render before, the
// screen's for an empty scene and more for larger ones (the back end may
// hold a few more vertices than it received, where it joins strips).
TEST_F(RenderWaitTest, EachRenderWaitsForTheRenderBeforeIt) {
  EXPECT_EQ(RenderWait(1), 0u);
  int before = 1;
  for (int strips : {50, 2000, 0}) {
    SCOPED_TRACE(strips);
    const uint32_t received = 4 * before;
    const uint32_t waited = RenderWait(strips);
    EXPECT_GE(waited, RenderCycles(received));
    EXPECT_LE(waited, RenderCycles(2 * received));
    before = strips;
  }
  EXPECT_EQ(RenderWait(0), kScreenCycles);
}

// A guest that renders once a frame finds the renderer done with the last
// render every time: it never waits, whatever its scene.
TEST_F(RenderWaitTest, OnceAFrameNeverWaits) {
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(RenderWait(2000), 0u);
    g_clock += kFrameCycles;
  }
}

// The wait is the emulated hardware's: the same without a device.
TEST_F(RenderWaitTest, WithoutADeviceTheSameWait) {
  RenderWait(50);
  const uint32_t drawn = RenderWait(50);
  EXPECT_GT(drawn, kScreenCycles);
  DestroyRenderDevice();
  ResetRenderer();
  EXPECT_EQ(RenderWait(50), 0u) << "the reset leaves the renderer idle";
  EXPECT_EQ(RenderWait(50), drawn);
}

// STARTRENDER before the last list raises the interrupt at once without a
// render or a wait; the render at the list's end waits for the one before.
TEST_F(RenderWaitTest, EarlyStartRenderWaitsWhenTheRenderComes) {
  RenderWait(1);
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

// Renders into texture memory take the renderer's time as well: a second
// render of the same set waits for the first.
TEST_F(RenderWaitTest, RendersToTextureMemoryWait) {
  HWRegisters::RawWriteLong(kFbWriteStart, 0x1000000);
  EXPECT_EQ(RenderWait(3), 0u);
  WriteRegister(kStartRender, 1);
  ASSERT_EQ(g_waits.size(), 1u);
  EXPECT_GE(g_waits[0], RenderCycles(12));
}

// Renders into texture memory stay waiting for the next list end, so one
// store (a DMA of list ends) can ask for thousands of renders while the CPU
// waits for none.  Each still writes its marker and raises its interrupt,
// but past a backlog of four frames of renders they are not drawn and cost
// no time; once the CPU has served its wait, renders are drawn again.
TEST_F(RenderWaitTest, RendersInsideOneStoreAreBounded) {
  HWRegisters::RawWriteLong(kFbWriteStart, 0x1000000);
  RenderWait(0);
  const size_t clearsBefore = device_->clears.size();
  int raised = 0;
  for (int k = 0; k < 2000; ++k) {
    HWRegisters::RawWriteLong(kAsicStatus0, 0);
    WriteRegister(kStartRender, 1);
    if (HWRegisters::RawReadDword(kAsicStatus0) & (1u << E_ASIC_RENDER_DONE)) ++raised;
  }
  EXPECT_EQ(raised, 2000);
  const size_t drawn = device_->clears.size() - clearsBefore;
  EXPECT_GE(drawn, 4u * kFrameCycles / kScreenCycles);
  EXPECT_LE(drawn, 4u * kFrameCycles / kScreenCycles + 2);
  uint64_t waited = 0;
  for (uint32_t w : g_waits) waited += w;
  EXPECT_LE(waited, 4ull * kFrameCycles + kScreenCycles);
  PassWaits();
  WriteRegister(kStartRender, 1);
  EXPECT_EQ(device_->clears.size() - clearsBefore, drawn + 1);
}

}  // namespace
