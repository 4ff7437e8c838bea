// The sound processor end to end: the SH-4 program "arm7_fiq" uploads the
// sound program "arm7_timer_fiq" into sound RAM and releases the ARM7, which
// counts timer A's FIQs while Thumb code checksums a block the SH-4 wrote;
// after 30 frames the SH-4 reports what it reads back, also in flash.  Run
// on the interpreter (the ARM7 given its 125 cycles after each slice) and on
// the recompiler (its time-slice tick), with the mixer on a capturing output
// at rate 1.0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../../guest/sound/arm7_fiq_layout.h"
#include "memory/memory_map.h"
#include "recompiler/both_engines.h"
#include "sound/aica.h"
#include "sound_test_support.h"
#include "support/arm7_fiq_block.h"

namespace {

CSoundOut* MakeCapture() { return new CCaptureOut(true); }

std::vector<uint32_t> WaveRamBlock() {
  std::vector<uint32_t> words(FIQ_TEST_BLOCK_WORDS);
  memcpy(words.data(), g_waveRam + FIQ_TEST_BLOCK, 4 * words.size());
  return words;
}

// The first words of flash, where the program also leaves its report.
std::vector<uint32_t> FlashReport() {
  std::vector<uint32_t> words(2 + FIQ_RESULT_WORDS);
  memcpy(words.data(), g_flashRom, 4 * words.size());
  return words;
}

TEST(Arm7EndToEnd, TimerFiqsAndThumbChecksum) {
  // The machine's sound part (the ARM7 and the sound chip) plays into a
  // capture.
  AICA::SetOutputFactory(MakeCapture, 0);
  auto prepare = [] {
    // Erased flash: the report found there is this run's.
    memset(g_flashRom, 0xFF, 4 * (2 + FIQ_RESULT_WORDS));
  };
  std::vector<uint32_t> interpretedBlock, interpretedFlash;
  std::vector<uint32_t> interpreted, recompiled;
  TBothEnginesLimits limits;
  limits.interpreterSlices = (FIQ_TEST_FRAMES + 3) * 900;
  limits.recompilerFrames = FIQ_TEST_FRAMES + 3;
  limits.machine.parts = E_PART_SOUND;
  RunGuestOnBothEngines(
      "arm7_fiq", prepare, &interpreted, &recompiled,
      [&] {
        interpretedBlock = WaveRamBlock();
        interpretedFlash = FlashReport();
      },
      limits);
  const std::vector<uint32_t> recompiledBlock = WaveRamBlock();
  const std::vector<uint32_t> recompiledFlash = FlashReport();
  AICA::SetOutputFactory(nullptr, 1);

  const std::vector<uint32_t> block = Arm7FiqExpectedBlock();
  EXPECT_EQ(interpretedBlock, block);
  EXPECT_EQ(recompiledBlock, block);
  EXPECT_EQ(interpretedFlash, interpreted);
  EXPECT_EQ(recompiledFlash, recompiled);
  const uint32_t checksum = Arm7FiqHostChecksum(block);
  // Timer A steps once a sample (no prescaler) and overflows every 256:
  // 396.9 samples a frame (44,100 per 200,000,000 cycles, 1,800,000 cycles
  // a frame).  The ARM7 restarts it at 0 in the slice after its release,
  // one or two slices into a frame, and the SH-4 reads it one or two slices
  // into the frame FIQ_TEST_FRAMES later: the overflows and the count make
  // those frames' samples within two (a slice is 0.44 samples, and each
  // accumulator holds less than one).
  const double samples = FIQ_TEST_FRAMES * 1800000.0 * 44100.0 / 200000000.0;
  struct {
    const char* engine;
    const std::vector<uint32_t>& report;
  } const runs[] = {{"interpreter", interpreted}, {"recompiler", recompiled}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.engine);
    ASSERT_EQ(run.report.size(), 2u + FIQ_RESULT_WORDS);
    const uint32_t* results = &run.report[2];
    EXPECT_EQ(run.report[0], uint32_t(FIQ_TEST_FRAMES));
    const uint32_t fiqs = results[FIQ_RESULT_FIQS];
    EXPECT_LE(std::fabs(fiqs - samples / 256), 1.0) << fiqs << " FIQs";
    EXPECT_LE(std::fabs(256.0 * fiqs + run.report[1] - samples), 2.0)
        << fiqs << " FIQs, count " << run.report[1];
    EXPECT_EQ(results[FIQ_RESULT_CHECKSUM], checksum);
    // A pass takes over a frame's 112,500 ARM7 cycles, so nearly every FIQ
    // lands in the checksum's Thumb code, which keeps sums in r8-r11; the
    // handler works in the FIQ mode's own r8-r11 and no sum came out wrong.
    EXPECT_GE(results[FIQ_RESULT_PASSES], 10u);
    EXPECT_EQ(results[FIQ_RESULT_MISMATCHES], 0u);
  }
}

}  // namespace
