// The guest's CPU reset through the real program, headless: a program file
// (guest/shell/cpu_reset.c) that counts its starts in flash and asks for a
// reset on its first start, and a small system ROM (guest/bios/reset_rom.S)
// whose reset code records the registers it finds and jumps back to the
// program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot_fixtures.h"
#include "program_run.h"

using namespace boot_test;

namespace {

class ProgramCpuResetTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

// The program starts, writes 0x7610 (nothing happens) and then the key
// 0x7611; the next frame starts from the reset, in the system ROM, which
// goes back to the program: the saved flash counts two starts, the first
// start's steps, the second start's end, and the power-on registers as the
// ROM found them.  The program then ends in order.
TEST_F(ProgramCpuResetTest, TheProgramStartsAgainAfterItsReset) {
  const TBytes rom = ReadFile(std::string(TOLVENA_GUEST_DIR) + "/reset_rom.rom");
  ASSERT_FALSE(rom.empty());
  ASSERT_TRUE(WriteFile("dc_bios.bin", rom));
  ASSERT_TRUE(WriteFile("cpu_reset.bin", ReadFile(GuestPath("cpu_reset"))));
  CRun run({"-file", "cpu_reset.bin"},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "12"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  ASSERT_EQ(ReadFile("dc_flash.bin").size(), 0x20000u);

  EXPECT_EQ(FlashWord(0), 2u) << "starts";
  EXPECT_EQ(FlashWord(1), 0x7610600Du) << "0x7610 only stored";
  EXPECT_EQ(FlashWord(2), 0x7611AF7Eu) << "the key's write returned";
  EXPECT_GT(FlashWord(3), 0u) << "the frame ran on after the key";
  EXPECT_EQ(FlashWord(4), 0x600DF00Du) << "the second start ended";

  // r0-r15, SR, GBR, VBR, SSR, SPC, SGR, DBR, MACH, MACL, PR, FPSCR, FPUL,
  // the other bank's R0-R7, FR0-FR15 at the reset vector: the SH-4's
  // power-on values, and the boot's stack and return address.
  std::vector<uint32_t> record, expected(52, 0);
  for (size_t i = 0; i < 52; ++i) record.push_back(FlashWord(16 + i));
  expected[15] = 0x8C00F400;
  expected[16] = 0x700000F0;
  expected[25] = 0x8C000004;
  expected[26] = 0x00040001;
  EXPECT_EQ(record, expected);
  EXPECT_EQ(ReadFile("tolvena.cfg").size(), 1u);
}

}  // namespace
