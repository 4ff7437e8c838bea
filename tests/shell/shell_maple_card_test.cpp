// A guest writes memory-card blocks over the Maple bus; after an orderly
// quit they are in "vms.bin".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "boot_fixtures.h"
#include "program_run.h"

using namespace boot_test;

namespace {

TEST(MapleCardRun, WrittenBlocksReachVmsBin) {
  CScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteFile("card.bin", ReadFile(std::string(TOLVENA_GUEST_DIR) + "/maple_card.bin")));
  ASSERT_TRUE(WriteFile("tolvena.cfg", TBytes{'g'}));
  CRun run({"-file card.bin"}, {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "30"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  const TBytes flash = ReadFile("dc_flash.bin");
  ASSERT_EQ(flash.size(), 0x20000u);
  EXPECT_EQ(flash[0], 1) << "the guest's transfer did not end with its replies";
  const TBytes card = ReadFile("vms.bin");
  ASSERT_EQ(card.size(), 0x20000u);
  // The two 512-byte blocks the guest writes, 128 words each: block one holds 0xC0DE0000+i and
  // block two 0xBEEF0000+i, copied in host byte order (e.g. word 5 of block two is 0xBEEF0005).
  TBytes expected(1024);
  for (uint32_t i = 0; i < 128; ++i) {
    const uint32_t a = 0xC0DE0000u + i, b = 0xBEEF0000u + i;
    memcpy(&expected[4 * i], &a, 4);
    memcpy(&expected[512 + 4 * i], &b, 4);
  }
  // Those blocks must sit at blocks 100 and 101 of the card image, bytes 51,200 to 52,223.
  EXPECT_TRUE(TBytes(card.begin() + 100 * 512, card.begin() + 102 * 512) == expected);
  // Every byte before block 100 stays zero, so the writes landed nowhere else below it.
  EXPECT_EQ(std::count(card.begin(), card.begin() + 100 * 512, 0), 100 * 512);
}

}  // namespace
