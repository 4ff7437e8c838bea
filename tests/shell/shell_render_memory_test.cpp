// The real program's resident memory under guests that feed the renderer
// without end (guest/pvr/): textured headers with ever new texture words
// and never a render (large textures, tiny ones, whole DMAs of them), and
// list sets that never complete.  Each then quits in order: status 0, the
// flash saved.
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
constexpr uint32_t kTextureDmaMarker = 0x7E47D3A0;
constexpr uint32_t kSmallTextureFloodMarker = 0x7E47F108;
// What a guest's store to the sort-DMA start register prints, once, in a
// headless run: how the guests below tell that their warm-up is over.
constexpr const char* kGuestSignal = "sort dma: brevoss";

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

// The guest sends one channel-2 DMA after another, each of 196,608 headers
// with an 8 x 8 texture of their own and all in one store.  The texture
// cache makes at most its cap of textures for one list set, so each store
// ends soon and the close request, looked at between time slices, is seen:
// SIGTERM sent as the second DMA starts ends the program in order, its
// flash saved, within seconds (about 8 through qemu-i386, most of it the
// rest of that store; before, one DMA made textures until the budget was
// full, for minutes, and the exit waited for it).  The limit is a hang
// guard.
TEST_F(RenderMemoryTest, SigtermEndsAChannel2DmaOfTexturedHeadersInOrder) {
  CRun run({"-file", GuestPath("texture_dma")}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForError(kGuestSignal)) << run.err().substr(0, 300);
  const steady_clock::time_point sent = steady_clock::now();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(60), 0) << run.err().substr(0, 300);
  const double seconds = std::chrono::duration<double>(steady_clock::now() - sent).count();
  RecordProperty("exit_seconds", std::to_string(seconds));
  EXPECT_EQ(FlashWord(0), kTextureDmaMarker);
  EXPECT_GE(FlashWord(1), 2u) << "DMAs started";
  EXPECT_GE(FlashWord(2), 1u) << "DMAs ended";
}

// 8 x 8 textures, ever new, 8,192 a frame through the store queues, four
// list sets a frame: each costs the host about 2 kB whatever its 128 bytes
// of texels, which the budget counts, and the cache holds a capped number.
// From the start to some readings past the guest's warm-up of 16 frames
// (131,072 textures; counting texels alone, the process passed the limit
// well before) the process stays within the budget plus its own memory,
// and SIGTERM then ends it in order.  The limits are hang guards.
TEST_F(RenderMemoryTest, SmallTextureFloodStaysWithinTheBudgetAndQuits) {
  constexpr long kOwnKb = 384 * 1024;
  constexpr long kLimitKb = static_cast<long>(CTextureCache::kHostBudgetBytes >> 10) + kOwnKb;
  constexpr int kReadingsAfterWarmUp = 30;
  CRun run({"-file", GuestPath("small_texture_flood")}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  // The hang guard counts the program's CPU time: a busy machine only
  // stretches the warm-up.
  const double cpuLimit = run.CpuSeconds() + kCpuLimitSeconds;
  long most = -1;
  int after = 0;
  for (long kb = ResidentKb(run.pid()); kb > 0 && after < kReadingsAfterWarmUp &&
                                        run.CpuSeconds() < cpuLimit;
       kb = ResidentKb(run.pid())) {
    most = std::max(most, kb);
    if (after > 0 || run.err().find(kGuestSignal) != std::string::npos) ++after;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(after, kReadingsAfterWarmUp) << "the warm-up did not end: " << run.err().substr(0, 300);
  RecordProperty("most_resident_kb", std::to_string(most));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(60), 0) << run.err().substr(0, 300);
  EXPECT_LT(most, kLimitKb) << "kB";
  EXPECT_EQ(FlashWord(0), kSmallTextureFloodMarker);
  EXPECT_GE(FlashWord(1), 16u) << "frames";
  EXPECT_GE(FlashWord(2), 16u * 8192) << "headers";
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
