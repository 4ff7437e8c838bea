// Tearing down a texture cache full of small textures, as the program does
// when it closes (the render device goes, and the cache forgets it), on the
// recording device over the real texture memory arena: every texture and
// every write watch goes, and the arena's work is linear in the textures
// however many share a page.  Counted, not timed.
#include <gtest/gtest.h>

#include <vector>

#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/fault_signal.h"
#include "pvr/texture_cache.h"
#include "support/recording_device.h"

namespace {

int g_faults = 0;
bool CountingFilter(int code, const void* address) {
  ++g_faults;
  return HandleAccessViolation(code, address);
}

inline void Barrier() { __asm__ __volatile__("" ::: "memory"); }

void Store(uint8_t* p, uint8_t v) {
  *static_cast<volatile uint8_t*>(p) = v;
  Barrier();
}

constexpr uint32_t kPage = CWatchedArena::kPageSize;
constexpr uint32_t kPageOffset = 0x10000;  // the page of texture memory they share
constexpr uint32_t kPalette4 = 5u << 27;   // TCW format
constexpr uint32_t kSize8x8 = 0;           // TSP size fields

class TextureTeardownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_writeWatchRegistry;
    registry_.Open();
    g_writeWatchRegistry = &registry_;
    ASSERT_TRUE(InstallFaultSignalHandler(CountingFilter));
    TextureMemory64::Allocate();
    device_.reset(new CRecordingDevice);
    cache_.Reset(device_.get(), &g_textureMemoryArena);
    g_faults = 0;
  }
  void TearDown() override {
    cache_.ForgetDevice(device_.get());
    device_.reset();
    g_textureMemoryArena.FireAll();
    g_writeWatchRegistry = saved_;
    InstallFaultSignalHandler(HandleAccessViolation);
  }

  // 8 x 8 textures of 4-bit texels (32 bytes each) filling one page, each
  // with 16 palette banks, a texture word of its own for each: 2,048
  // textures, each watching 32 bytes of the same page (a guest may name the
  // same texels with as many texture words as it likes).  The count only
  // has to show how the work grows; each bank is a list set of its own.
  void FillOnePage() {
    const uint32_t before = g_textureMemoryArena.WatchCount();
    for (uint32_t bank = 0; bank < kBanks; ++bank) {
      cache_.BeginListSet();
      for (uint32_t at = 0; at < kPage; at += 32) {
        const uint32_t tcw = kPalette4 | bank << 21 | (kPageOffset + at) / 8;
        ASSERT_NE(cache_.GetTexture(DecodeTextureDescriptor(kSize8x8, tcw, 0), palette_),
                  nullptr)
            << bank << " " << at;
      }
    }
    ASSERT_EQ(cache_.EntryCount(), kTextures);
    ASSERT_EQ(g_textureMemoryArena.WatchCount() - before, kTextures);
    ASSERT_EQ(g_textureMemoryArena.Page(kPageOffset).count, kTextures);
  }

  static constexpr uint32_t kBanks = 16;
  static constexpr size_t kTextures = kBanks * kPage / 32;
  CWriteWatchRegistry registry_;
  CWriteWatchRegistry* saved_ = nullptr;
  std::unique_ptr<CRecordingDevice> device_;
  CTextureCache cache_;
  uint32_t palette_[256] = {};
};

// The program's exit: the cache forgets its device.  Each texture's watch
// goes with a look at its own page entry only, and the page is writable.
TEST_F(TextureTeardownTest, ForgettingTheDeviceTakesEachWatchAwayOnce) {
  FillOnePage();
  const uint64_t visited = g_textureMemoryArena.EntriesVisited();
  cache_.ForgetDevice(device_.get());
  EXPECT_EQ(cache_.EntryCount(), 0u);
  EXPECT_EQ(cache_.HostBytes(), 0u);
  EXPECT_EQ(g_textureMemoryArena.EntriesVisited() - visited, kTextures);
  EXPECT_EQ(g_textureMemoryArena.Page(kPageOffset).count, 0u);
  Store(g_textureMemoryArena.Block() + kPageOffset + 100, 1);
  EXPECT_EQ(g_faults, 0);
}

// One guest store into the page fires all of its watches in one fault, as
// linearly, and the next use of each texture decodes it again.
TEST_F(TextureTeardownTest, OneStoreFiresThePagesWatchesOnce) {
  FillOnePage();
  const uint64_t visited = g_textureMemoryArena.EntriesVisited();
  Store(g_textureMemoryArena.Block() + kPageOffset + 8, 0x11);
  EXPECT_EQ(g_faults, 1);
  EXPECT_EQ(g_textureMemoryArena.EntriesVisited() - visited, kTextures);
  EXPECT_EQ(g_textureMemoryArena.Page(kPageOffset).count, 0u);
  const size_t unlocks = device_->unlocks.size();
  const uint32_t tcw = kPalette4 | 3u << 21 | (kPageOffset + 8) / 8;
  EXPECT_NE(cache_.GetTexture(DecodeTextureDescriptor(kSize8x8, tcw, 0), palette_), nullptr);
  EXPECT_EQ(device_->unlocks.size(), unlocks + 1);
  EXPECT_EQ(g_textureMemoryArena.Page(kPageOffset).count, 1u);
  cache_.Clear();
  EXPECT_EQ(g_textureMemoryArena.Page(kPageOffset).count, 0u);
}

}  // namespace
