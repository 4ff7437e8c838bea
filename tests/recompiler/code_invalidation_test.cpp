// Dropping the compiled blocks of a range of system RAM.
#include <gtest/gtest.h>

#include "recompiler_machine.h"

namespace {

uint8_t* const kFake = reinterpret_cast<uint8_t*>(0x1000);

TEST(CodeInvalidation, ClearsTheHalfwordSlotsOfTheRange) {
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  for (uint32_t a = 0x8C00FFF0; a < 0x8C010040; a += 2) r.SetBlock(a, kFake);
  r.SetBlock(0xA0000000, kFake);  // a ROM slot

  r.InvalidateCodeRange(0x8C010000, 1);
  EXPECT_EQ(r.LookupBlock(0x8C010000), kFake);
  r.InvalidateCodeRange(0x8C010000, 0x20);
  for (uint32_t a = 0x8C00FFF0; a < 0x8C010040; a += 2)
    EXPECT_EQ(r.LookupBlock(a), a >= 0x8C010000 && a < 0x8C010020 ? nullptr : kFake)
        << std::hex << a;
  // Any RAM mirror names the same slots; ROM slots are never touched.
  r.InvalidateCodeRange(0x0C010020, 4);
  EXPECT_EQ(r.LookupBlock(0x8C010020), nullptr);
  EXPECT_EQ(r.LookupBlock(0x8C010024), kFake);
  r.InvalidateCodeRange(0xA0000000, 0x100);
  EXPECT_EQ(r.LookupBlock(0xA0000000), kFake);
}

// A range past the end of RAM stops at the end of the block map.
TEST(CodeInvalidation, StopsAtTheEndOfTheMap) {
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  r.SetBlock(0x8CFFFFFE, kFake);
  r.SetBlock(0x8C000000, kFake);
  r.InvalidateCodeRange(0x8CFFFFF0, 0xFFFFFFFF);
  EXPECT_EQ(r.LookupBlock(0x8CFFFFFE), nullptr);
  EXPECT_EQ(r.LookupBlock(0x8C000000), kFake);  // no wrap to the start
}

}  // namespace
