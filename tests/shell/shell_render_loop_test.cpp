// The real program under a guest that renders in a loop without waiting for
// anything (guest/pvr/render_loop.c): list init, one strip, end of list and
// STARTRENDER, the vertical blanks counted by their interrupt meanwhile.
// Each render keeps the CPU waiting for the render's time, so the frames
// keep passing: the guest sees a vertical blank after every few renders,
// and TOLVENA_QUIT_AFTER's turns and SIGTERM end the program in order.
// Without the wait the loop fits as many renders into one time slice as it
// can run, and a turn takes minutes of host work.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "boot_fixtures.h"
#include "program_run.h"
#include "pvr/renderer.h"

using namespace boot_test;

namespace {

constexpr uint32_t kMarker = 0x4E1D0100;
// The flash words the guest leaves (render_loop.c).
enum { E_RENDERS = 1, E_VBLANKS = 2, E_MOST_RENDERS_PER_FRAME = 3 };

// An emulated frame is 1,800,000 CPU cycles; every render keeps the CPU
// waiting at least 331,776 cycles (the screen's 307,200 pixels at 100
// Mpixels a second, in cycles of 108,000,000 a second), so at most 6
// renders start between two vertical blanks.  One more for where the guest
// sees the count change.
constexpr uint32_t kFrameCycles = 1800000;
constexpr uint32_t kRenderCycles = 331776;
constexpr uint32_t kMostRendersPerFrame = (kFrameCycles + kRenderCycles - 1) / kRenderCycles + 1;
static_assert(kMostRendersPerFrame == 7, "hand-computed bound");

// Each turn of the main loop is one emulated frame.
constexpr int kTurns = 12;
// How long the program may take to end once asked: a hang guard for
// qemu-i386 on a busy machine, where a render of this guest takes a tenth
// of a second or so; a native host needs well under a second.
constexpr int kQuitSeconds = 30;

class RenderLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

TEST_F(RenderLoopTest, RendersCostTimeSoFramesKeepPassing) {
  ASSERT_EQ(RenderCycles(0), kRenderCycles) << "the bound below assumes this wait";
  CRun run({"-file", GuestPath("render_loop")},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", std::to_string(kTurns)}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err().substr(0, 300);
  ASSERT_EQ(FlashWord(0), kMarker) << "the guest's flash was not saved";
  const uint32_t renders = FlashWord(E_RENDERS), vblanks = FlashWord(E_VBLANKS),
                 most = FlashWord(E_MOST_RENDERS_PER_FRAME);
  RecordProperty("renders", std::to_string(renders));
  RecordProperty("vblanks", std::to_string(vblanks));
  RecordProperty("most_renders_per_frame", std::to_string(most));
  // The boot takes a turn or two; the others each see a vertical blank.
  EXPECT_GE(vblanks, static_cast<uint32_t>(kTurns / 2));
  EXPECT_GE(renders, vblanks) << "the loop stalled";
  EXPECT_GE(most, 1u);
  EXPECT_LE(most, kMostRendersPerFrame) << "renders between two vertical blanks";
  EXPECT_LE(renders, kMostRendersPerFrame * (vblanks + 1));
}

TEST_F(RenderLoopTest, SigtermEndsTheProgramInOrder) {
  CRun run({"-file", GuestPath("render_loop")}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("booted program file")) << run.err();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto start = std::chrono::steady_clock::now();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(kQuitSeconds), 0) << run.err().substr(0, 300);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("quit_seconds", std::to_string(seconds));
  EXPECT_EQ(FlashWord(0), kMarker);
  EXPECT_GE(FlashWord(E_RENDERS), 1u);
}

}  // namespace
