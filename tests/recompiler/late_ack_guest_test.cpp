// A sleeping guest program takes vertical-blank and timer interrupts for
// hundreds of frames; its vertical-blank handler works for several time
// slices before it clears its status bit, so ticks inside the handler offer
// the level again.  On both engines no vertical-blank entry finds its bit
// clear, and every frame holds the timer interrupts that the timer's
// setting gives, give or take one.  The program leaves its counters in
// flash and in its report.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../guest/irq/late_ack_layout.h"
#include "memory/memory_map.h"
#include "recompiler_machine.h"
#include "support/timer_guest.h"

namespace {

// Ten underflows per frame (timer_guest.h).
constexpr uint32_t kTimersPerFrame = 10;

std::vector<uint32_t> FlashWords() {
  std::vector<uint32_t> words(LATE_ACK_WORDS);
  memcpy(words.data(), g_flashRom, 4 * words.size());
  return words;
}

void ExpectSteadyFrames(const std::vector<uint32_t>& c, const char* engine) {
  ASSERT_EQ(c.size(), static_cast<size_t>(LATE_ACK_WORDS)) << engine;
  EXPECT_EQ(c[LATE_ACK_VBLANKS], uint32_t(LATE_ACK_FRAMES)) << engine;
  EXPECT_EQ(c[LATE_ACK_STALE], 0u) << engine;
  EXPECT_EQ(c[LATE_ACK_OTHER], 0u) << engine;
  EXPECT_EQ(c[LATE_ACK_FRAMES_SEEN], uint32_t(LATE_ACK_FRAMES - 1)) << engine;
  EXPECT_GE(c[LATE_ACK_MIN], kTimersPerFrame - 1) << engine;
  EXPECT_LE(c[LATE_ACK_MAX], kTimersPerFrame + 1) << engine;
  // The timer's count over the whole run: one period per tenth of a frame.
  EXPECT_GE(c[LATE_ACK_TIMERS], kTimersPerFrame * (LATE_ACK_FRAMES - 1)) << engine;
  EXPECT_LE(c[LATE_ACK_TIMERS], kTimersPerFrame * (LATE_ACK_FRAMES + 1)) << engine;
}

TEST(LateAcknowledgeGuest, NoStaleVerticalBlankAndSteadyTimerOnBothEngines) {
  // Frames of 900 slices, with room for the start and the end.
  constexpr uint32_t kMaxSlices = (LATE_ACK_FRAMES + 5) * 900;
  constexpr uint32_t kMaxFrames = LATE_ACK_FRAMES + 5;
  {
    CGuestMachine machine;
    machine.LoadProgram("late_ack_irq");
    machine.cpu->r[kTimerGuestReloadRegister] = kTimerGuestReload;
    ASSERT_EQ(machine.RunUntilStop(kMaxSlices), E_STOP_TRAP) << std::hex << machine.cpu->pc;
    // Every vertical blank entered was one frame: the run took as many (the
    // last one ends it at its line 20).
    EXPECT_GE(machine.cpu->frameCount, uint32_t(LATE_ACK_FRAMES - 1));
    EXPECT_LE(machine.cpu->frameCount, uint32_t(LATE_ACK_FRAMES));
    const std::vector<uint32_t> flash = FlashWords();
    ExpectSteadyFrames(flash, "interpreter");
    EXPECT_EQ(machine.ReadReport(), flash);
  }
  {
    CRecompilerMachine machine(600);
    machine.LoadProgram("late_ack_irq");
    machine.cpu->r[kTimerGuestReloadRegister] = kTimerGuestReload;
    // The recompiler does nothing for the final TRAPA: the run ends with the
    // report's word count written.
    uint32_t count = 0;
    const uint32_t frames = machine.RunFramesUntil(
        [&count] {
          memcpy(&count, RamPointer(kGuestReportAddress), 4);
          return count != 0;
        },
        kMaxFrames);
    ASSERT_EQ(count, uint32_t(LATE_ACK_WORDS));
    EXPECT_GE(frames, uint32_t(LATE_ACK_FRAMES - 1));
    EXPECT_LE(frames, uint32_t(LATE_ACK_FRAMES + 1));
    const std::vector<uint32_t> flash = FlashWords();
    ExpectSteadyFrames(flash, "recompiler");
    EXPECT_EQ(machine.ReadReport(), flash);
  }
}

}  // namespace
