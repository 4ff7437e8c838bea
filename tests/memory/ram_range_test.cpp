// Whole guest ranges of main RAM as host ranges.
#include <gtest/gtest.h>

#include "memory/memory_map.h"
#include "memory/ram_range.h"
#include "support/guest_runner.h"

namespace {

TEST(RamRange, WholeRangeInOneCopyOfRam) {
  CGuestMachine machine;
  const struct {
    uint32_t address;
    uint64_t length;
    bool ok;
  } cases[] = {
      {0x8C000000, 0x1000000, true},     {0x8C000001, 0x1000000, false},
      {0x8CFFFFFC, 4, true},             {0x8CFFFFFC, 5, false},
      {0x8CFFFFFF, 0, true},             {0x0C000000, 16, true},
      {0xAD000000, 16, true},            {0x8FFFFFF0, 16, true},
      {0x0BFFFFFC, 8, false},            {0x90000000, 1, false},
      {0x8C100000, 0x100000000ull, false}, {0x8C100000, 0xFFFFFFFFull, false},
  };
  for (const auto& c : cases) {
    // A range must fit inside one 16 MB copy of RAM: 0x8C000001 plus 0x1000000 ends one byte past
    // 0x8CFFFFFF, so it gives null, while 0x8CFFFFFF with length 0 still passes.
    uint8_t* p = RamRange(c.address, c.length);
    EXPECT_EQ(p != nullptr, c.ok) << std::hex << c.address << " + " << c.length;
    if (p) {
      // A granted range starts at the same host byte that RamPointer gives for its first address,
      // mirrors included.
      EXPECT_EQ(p, RamPointer(c.address));
    }
  }
}

}  // namespace
