// The real program booted from a disc image whose "1ST_READ.BIN" reads the
// disc through the GD-ROM drive's registers (PIO, direct and staged DMA):
// the checksums it leaves in "dc_flash.bin" are those of the image file's
// own bytes, and the drive was ready from the first instruction.
#include <gtest/gtest.h>

#include <cstring>

#include "boot_fixtures.h"
#include "program_run.h"
#include "support/gdrom_read_report.h"
#include "support/guest_runner.h"
#include "support/iso_tools.h"

using namespace boot_test;

namespace {

TEST(GdromProgramTest, ImageProgramReadsItsDiscThroughTheDrive) {
  CScratchDir dir("tolvena_gdromrun");
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteBytes("tree/1st_read.bin", ReadBytes(GuestProgramPath("gdrom_read", ".bin"))));
  ASSERT_TRUE(WriteBytes("tree/DATA/A.BIN", PatternBytes(150001, 31)));
  ASSERT_TRUE(WriteBytes("tree/C.BIN", PatternBytes(777, 32)));
  ASSERT_TRUE(BuildIsoImage("tree", "disc.iso"));
  const TIsoBytes image = ReadBytes("disc.iso");
  const uint32_t sectors = static_cast<uint32_t>(image.size() / 2048);
  ASSERT_GT(sectors, 100u);

  CRun run({"-file", "disc.iso"}, {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "300"}});
  ASSERT_TRUE(run.started());
  ASSERT_EQ(run.Wait(), 0) << run.err();

  const TBytes flash = ReadFile("dc_flash.bin");
  ASSERT_EQ(flash.size(), 0x20000u);
  uint32_t words[12];
  memcpy(words, flash.data(), sizeof words);
  const uint32_t sum = GdromReadSum(image.data(), sectors * 2048);
  const uint32_t leadOut = 0x41 | (sectors >> 16 & 0xFF) << 8 | (sectors >> 8 & 0xFF) << 16 |
                           (sectors & 0xFF) << 24;
  const std::vector<uint32_t> expected = {
      0x11, 408, 0x96000041, leadOut, sectors, sum, 1, sum, (sectors * 2048 + 0x17FF) / 0x1800,
      sum,  0,   0x50};
  EXPECT_EQ(std::vector<uint32_t>(words, words + 12), expected);
}

}  // namespace
