// Host pages: zero-filled, writable, and executable when asked for.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host_pages.h"

namespace {

TEST(HostPages, ZeroFilledAndWritable) {
  for (THostPageAccess access : {E_PAGES_READ_WRITE, E_PAGES_READ_WRITE_EXECUTE}) {
    const size_t size = 3 * 4096 + 1;  // a part page is mapped whole
    uint8_t* p = MapHostPages(size, access);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << i;
    memset(p, 0x5A, size);
    EXPECT_EQ(p[size - 1], 0x5A);
    UnmapHostPages(p, size);
  }
  UnmapHostPages(nullptr, 4096);  // ignored
}

// Code written into executable pages runs at once.
TEST(HostPages, ExecutablePagesRunCodeWrittenThere) {
  uint8_t* p = MapHostPages(4096, E_PAGES_READ_WRITE_EXECUTE);
  ASSERT_NE(p, nullptr);
  const uint8_t code[] = {0xB8, 0x78, 0x56, 0x34, 0x12,  // mov eax, 0x12345678
                          0xC3};                         // ret
  memcpy(p + 100, code, sizeof code);
  uint32_t (*f)() = reinterpret_cast<uint32_t (*)()>(p + 100);
  EXPECT_EQ(f(), 0x12345678u);
  p[101] = 0x21;  // rewritten in place, called again
  EXPECT_EQ(f(), 0x12345621u);
  UnmapHostPages(p, 4096);
}

// A size no 32-bit process can map is refused, not faked.
TEST(HostPages, RefusalGivesNull) {
  EXPECT_EQ(MapHostPages(0xFFFFF000u, E_PAGES_READ_WRITE), nullptr);
}

}  // namespace
