// The real program's resident memory under guests that feed the renderer
// without end (guest/pvr/): textured headers with ever new texture words
// and never a render, and list sets that never complete.  Each then quits in
// order: status 0, the flash saved.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "boot_fixtures.h"
#include "program_run.h"
#include "pvr/texture_cache.h"

using namespace boot_test;
using std::chrono::steady_clock;

namespace {

constexpr uint32_t kTextureFloodMarker = 0x7E47F100;
constexpr uint32_t kRenderSoundMarker = 0x4E5D0A11;

// The highest reading of a process's resident memory, every `periodMs`,
// until it ends or `until` passes.
long MostResidentKb(pid_t pid, int periodMs, steady_clock::time_point until) {
  long most = -1;
  for (long kb = ResidentKb(pid); kb > 0 && steady_clock::now() < until; kb = ResidentKb(pid)) {
    most = std::max(most, kb);
    std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
  }
  return most;
}

class RenderMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

// Every header names a new 1,024 by 1,024 texture (4 MB of texels, as much
// again in the GL driver).  The texture cache makes them until its budget
// is full and then draws the polygons untextured, so for a minute the
// process stays under the budget plus its own memory (about 300 MB under
// qemu-i386: the guest memories, the code buffers, the GL driver); without
// the budget it passes that within seconds and reaches gigabytes.  SIGTERM
// then ends it in order.
TEST_F(RenderMemoryTest, TextureFloodStaysWithinTheBudgetAndQuits) {
  constexpr long kOwnKb = 384 * 1024;
  constexpr long kLimitKb = static_cast<long>(CTextureCache::kHostBudgetBytes >> 10) + kOwnKb;
  CRun run({"-file", GuestPath("texture_flood")}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  const long most = MostResidentKb(run.pid(), 100, steady_clock::now() + std::chrono::minutes(1));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(60), 0) << run.err();
  EXPECT_GT(most, 0) << "no reading";
  EXPECT_LT(most, kLimitKb) << "kB";
  EXPECT_EQ(FlashWord(0), kTextureFloodMarker);
}

// Each turn the guest sends a list set of 2,048 quads (8,192 vertices) that
// TA_ALLOC_CTRL never completes, with a tone playing.  A new list set drops
// what the last one collected, so once the first sets are in the resident
// memory stays flat; were they kept, it would grow by some 300 kB a set.
// The first reading comes after a warm-up counted in turns (a busy machine
// turns fewer in the same time).
TEST_F(RenderMemoryTest, ListSetsThatNeverCompleteKeepMemoryFlat) {
  constexpr int kTurns = 40;
  constexpr int kWarmUpTurns = 10;
  CRun run({"-file", GuestPath("render_sound_no_alloc")},
           {{"TOLVENA_AUTOINIT", "1"},
            {"TOLVENA_QUIT_AFTER", std::to_string(kTurns)},
            {"TOLVENA_MARK_TURN", std::to_string(kWarmUpTurns)}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("turn " + std::to_string(kWarmUpTurns) + "\n")) << run.err();
  const long first = ResidentKb(run.pid());
  const long most = MostResidentKb(run.pid(), 200, steady_clock::time_point::max());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  ASSERT_GT(first, 0) << "the program ended before the first reading";
  EXPECT_LT(most - first, 4 * 1024) << "kB, from " << first << " kB";
  EXPECT_EQ(FlashWord(0), kRenderSoundMarker);
  // Most turns sent a set (the first turns boot and build the quads).
  EXPECT_GE(FlashWord(1), static_cast<uint32_t>(kTurns / 2));
}

}  // namespace
