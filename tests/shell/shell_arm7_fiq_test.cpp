// The sound processor end to end in the real program: the SH-4 program
// "arm7_fiq" uploads the sound program, releases the ARM7 for 30 frames and
// leaves its report in the first words of flash, which the orderly exit
// writes to "dc_flash.bin".
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "boot_fixtures.h"
#include "program_run.h"
#include "support/arm7_fiq_block.h"

using namespace boot_test;

namespace {

TEST(ProgramArm7, FiqProgramLeavesItsChecksumInTheSavedFlash) {
  CScratchDir dir("program_arm7_fiq");
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteFile("arm7_fiq.bin", ReadFile(std::string(TOLVENA_GUEST_DIR) + "/arm7_fiq.bin")));
  // A flash of 0xFF bytes: every word the report needs is written by the run.
  ASSERT_TRUE(WriteFile("dc_flash.bin", TBytes(0x20000, 0xFF)));
  // One emulated frame per turn of the main loop: the boot, the frame the
  // program waits for, its FIQ_TEST_FRAMES and a wide margin.
  CRun run({"-file", "arm7_fiq.bin"},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", std::to_string(FIQ_TEST_FRAMES + 50)}});
  ASSERT_TRUE(run.started());
  ASSERT_EQ(run.Wait(), 0) << run.err();

  const TBytes flash = ReadFile("dc_flash.bin");
  ASSERT_EQ(flash.size(), 0x20000u);
  std::vector<uint32_t> report(2 + FIQ_RESULT_WORDS);
  for (size_t i = 0; i < report.size(); ++i)
    report[i] = uint32_t(flash[4 * i]) | uint32_t(flash[4 * i + 1]) << 8 |
                uint32_t(flash[4 * i + 2]) << 16 | uint32_t(flash[4 * i + 3]) << 24;
  const uint32_t* results = &report[2];
  EXPECT_EQ(report[0], uint32_t(FIQ_TEST_FRAMES));
  EXPECT_LT(report[1], 256u);  // timer A's 8-bit count
  EXPECT_EQ(results[FIQ_RESULT_CHECKSUM], Arm7FiqHostChecksum(Arm7FiqExpectedBlock()));
  EXPECT_EQ(results[FIQ_RESULT_MISMATCHES], 0u);
  // The ARM7's time follows the SH-4's cycles as in the harness test: over
  // a frame's cycles a pass, so at least as many passes as there.
  EXPECT_GE(results[FIQ_RESULT_PASSES], 10u);
  // Here the sound clock follows the audio device (SDL's dummy driver asks
  // for buffers on the host's clock, not the emulation's), scaled by a
  // factor from 64 (no buffer waiting) down to a small fraction (the queue
  // full), so the FIQs of 30 frames are not the harness's 46 at rate 1.0:
  // some were taken, and no more than the fastest clock gives (timer A
  // overflows every 256 samples, 396.9 samples a frame at rate 1.0).
  const uint32_t fiqs = results[FIQ_RESULT_FIQS];
  EXPECT_GT(fiqs, 0u);
  EXPECT_LE(fiqs, uint32_t((FIQ_TEST_FRAMES + 1) * 396.9 * 64 / 256 + 1)) << fiqs;
}

}  // namespace
