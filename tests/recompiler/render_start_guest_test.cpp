// STARTRENDER written by generated code: lists fed by the host, then a
// guest program writes the register and counts the end-of-render
// interrupts in its handler.  The picture equals the one the same lists
// give when the host writes the register.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "memory/hw_registers.h"
#include "pvr/renderer.h"
#include "pvr/render_device.h"
#include "pvr/ta_scene.h"
#include "recompiler_machine.h"
#include "support/gl_test_support.h"

using namespace gl_test;
using namespace ta_scene;

namespace {

class RenderStartGuestTest : public CGlDeviceTest {
 protected:
  void TearDown() override {
    DestroyRenderDevice();  // the device with it
    device_ = nullptr;
    ResetRenderer();
    CGlDeviceTest::TearDown();
  }
  void UseDevice() {
    ASSERT_EQ(BuildRenderer(device_), 0);
  }
};

// Opaque (expected by TA_ALLOC_CTRL) and, when `withTranslucent`, the
// translucent list over it.
void FeedScene(bool opaque, bool translucent) {
  if (opaque) {
    Feed(Header(0, 6u << 29));
    Feed(Rect(10, 10, 50, 40, 1.0f, 0xFF3060C0));
    Feed(EndOfList());
  }
  if (translucent) {
    Feed(Header(2, 6u << 29, 4u << 29 | 5u << 26));
    Feed(Rect(30, 20, 70, 60, 1.0f, 0x80FFFF00));
    Feed(EndOfList());
  }
}

uint32_t InterruptCount(CRecompilerMachine& m) {
  const std::vector<uint32_t> r = m.ReadReport();
  return r.size() == 1 ? r[0] : 0;
}

TEST_F(RenderStartGuestTest, GuestStartRenderDrawsAndInterruptsOnce) {
  CRecompilerMachine m;
  UseDevice();
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x101);
  WriteRegister(kTaListInit, 0x80000000);
  FeedScene(true, true);
  m.LoadProgram("start_render");
  m.RunFramesUntil([&] { return InterruptCount(m) >= 1; }, 20);
  for (int k = 0; k < 3; ++k) g_recompiler.Run();
  EXPECT_EQ(InterruptCount(m), 1u);
  EXPECT_EQ(g_taListSetOpen, 0);
  const TPixels guest = BackBuffer();
  EXPECT_NE(guest.At(40, 30)[0], 0) << "nothing drawn";

  // The same lists with the host's write.
  WriteRegister(kTaListInit, 0x80000000);
  FeedScene(true, true);
  WriteRegister(kStartRender, 1);
  const TPixels host = BackBuffer();
  // The frame-rate line (rows 396-419 of the left third) counts other
  // pictures in the two runs; everything else is the same.
  int differ = 0;
  for (int y = 0; y < host.height; ++y)
    for (int x = 0; x < host.width; ++x)
      if (!(y >= 396 && y < 420 && x < 220) && memcmp(guest.At(x, y), host.At(x, y), 4) != 0)
        ++differ;
  EXPECT_EQ(differ, 0);
}

// STARTRENDER before the last list: the interrupt at once, and again when
// the host ends the last list.
TEST_F(RenderStartGuestTest, EarlyStartRenderInterruptsTwice) {
  CRecompilerMachine m;
  UseDevice();
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x101);
  WriteRegister(kTaListInit, 0x80000000);
  FeedScene(true, false);
  m.LoadProgram("start_render");
  m.RunFramesUntil([&] { return InterruptCount(m) >= 1; }, 20);
  for (int k = 0; k < 3; ++k) g_recompiler.Run();
  EXPECT_EQ(InterruptCount(m), 1u);
  EXPECT_EQ(g_taListSetOpen, 1) << "not rendered yet";
  FeedScene(false, true);
  for (int k = 0; k < 3; ++k) g_recompiler.Run();
  EXPECT_EQ(InterruptCount(m), 2u);
  EXPECT_EQ(g_taListSetOpen, 0);
}

}  // namespace
