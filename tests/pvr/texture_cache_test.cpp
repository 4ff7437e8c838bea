// The texture cache on the recording device, over the real texture memory
// arena with its write watches (read-only pages, SIGSEGV).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/fault_signal.h"
#include "pvr/texture_cache.h"
#include "support/log_capture.h"
#include "support/recording_device.h"

namespace {

constexpr uint32_t kTextured = 1u << 3;  // PCW
constexpr uint32_t kNonTwiddled = 1u << 26;
constexpr uint32_t kStrided = 1u << 25;
constexpr uint32_t kMipmapped = 1u << 31;
uint32_t Format(uint32_t f) { return f << 27; }
uint32_t At(uint32_t offset) { return offset / 8; }  // TCW address field

uint32_t SizeBits(uint32_t w, uint32_t h) {
  uint32_t u = 0, v = 0;
  while ((8u << u) < w) ++u;
  while ((8u << v) < h) ++v;
  return u << 3 | v;
}

int g_faults = 0;
bool CountingFilter(int code, const void* address) {
  ++g_faults;
  return HandleAccessViolation(code, address);
}

inline void Barrier() { __asm__ __volatile__("" ::: "memory"); }

class TextureCacheTest : public ::testing::Test {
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

  // 16-bit texels whose value is their index, at `offset`.
  void FillIndexed16(uint32_t offset, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
      const uint16_t v = static_cast<uint16_t>(k);
      memcpy(g_textureMemory64 + offset + 2 * k, &v, 2);
    }
  }
  TTextureRef Get(uint32_t tsp, uint32_t tcw, uint32_t textControl = 0) {
    return cache_.GetTexture(DecodeTextureDescriptor(tsp, tcw, textControl), palette_);
  }
  static uint16_t Texel16(const TTextureRef& t, uint32_t i, uint32_t j) {
    uint16_t v;
    memcpy(&v, t->Texture()->Texels() + i * t->Texture()->Pitch() + 2 * j, 2);
    return v;
  }
  static uint32_t Texel32(const TTextureRef& t, uint32_t i, uint32_t j) {
    uint32_t v;
    memcpy(&v, t->Texture()->Texels() + i * t->Texture()->Pitch() + 4 * j, 4);
    return v;
  }

  CWriteWatchRegistry registry_;
  CWriteWatchRegistry* saved_ = nullptr;
  std::unique_ptr<CRecordingDevice> device_;
  CTextureCache cache_;
  uint32_t palette_[256] = {};
};

TEST_F(TextureCacheTest, OneTexturePerKeyInTheDeviceFormat) {
  struct TCase {
    uint32_t tcw;
    bool made;
    TTextureFormat format;
    uint32_t counted;
  };
  const TCase cases[] = {
      {Format(0), true, E_FMT_A1R5G5B5, 128}, {Format(1), true, E_FMT_R5G6B5, 128},
      {Format(2), true, E_FMT_A4R4G4B4, 128}, {Format(3), true, E_FMT_A8R8G8B8, 128},
      {Format(5), true, E_FMT_A8R8G8B8, 32},  {Format(6), true, E_FMT_A8R8G8B8, 64},
      {Format(4), false, E_FMT_A8R8G8B8, 0},  {Format(7), false, E_FMT_A8R8G8B8, 0},
  };
  uint32_t total = 0, lastSerial = 0;
  for (const TCase& c : cases) {
    const TTextureRef t = Get(SizeBits(8, 8), c.tcw | At(0x1000));
    ASSERT_EQ(t != nullptr, c.made) << std::hex << c.tcw;
    total += c.counted;
    EXPECT_EQ(cache_.SourceBytes(), total);
    if (!t) continue;
    EXPECT_EQ(t->Texture()->Format(), c.format);
    EXPECT_GT(t->Serial(), lastSerial);
    lastSerial = t->Serial();
    EXPECT_EQ(Get(SizeBits(8, 8), c.tcw | At(0x1000)), t);  // the same handle
  }
  EXPECT_EQ(cache_.EntryCount(), 6u);
  EXPECT_EQ(device_->unlocks.size(), 6u);
  // Mipmapped textures ask the device for its own smaller levels.
  EXPECT_EQ(Get(SizeBits(8, 8), Format(1) | kMipmapped)->Texture()->Usage(), kUsageAutoGenMipmap);
  EXPECT_EQ(Get(SizeBits(8, 8), Format(1))->Texture()->Usage(), 0u);
}

TEST_F(TextureCacheTest, GuestWriteThroughTheHandlerRefreshesAtNextUse) {
  FillIndexed16(0x2000, 64);
  const TTextureRef t = Get(SizeBits(8, 8), Format(2) | At(0x2000));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Texel16(t, 1, 0), 1);
  EXPECT_EQ(Texel16(t, 0, 1), 2);
  const uint32_t bytes = cache_.SourceBytes();
  const size_t unlocks = device_->unlocks.size();

  // Texel 2 (row 0, column 1) through the 64-bit path's word handler.
  TextureMemory64::WriteWord(0xA4002004, 0xBEEF);
  Barrier();
  TextureMemory64::WriteWord(0xA4002006, 0xCAFE);  // no second fault
  Barrier();
  EXPECT_EQ(g_faults, 1);
  EXPECT_EQ(device_->unlocks.size(), unlocks);  // nothing until the next use

  const TTextureRef again = Get(SizeBits(8, 8), Format(2) | At(0x2000));
  EXPECT_EQ(again, t);
  EXPECT_EQ(again->Serial(), t->Serial());
  EXPECT_EQ(Texel16(t, 0, 1), 0xBEEF);
  EXPECT_EQ(device_->unlocks.size(), unlocks + 1);
  EXPECT_EQ(cache_.SourceBytes(), bytes);
  // Watched again: the next write is seen too.
  TextureMemory64::WriteWord(0xA4002000, 0x1234);
  Barrier();
  EXPECT_EQ(g_faults, 2);
  Get(SizeBits(8, 8), Format(2) | At(0x2000));
  EXPECT_EQ(Texel16(t, 0, 0), 0x1234);
  // Unchanged texels: used as they are.
  Get(SizeBits(8, 8), Format(2) | At(0x2000));
  EXPECT_EQ(device_->unlocks.size(), unlocks + 2);
}

TEST_F(TextureCacheTest, PurgeAboveSixteenMegabytesOnly) {
  // Eight 1024 x 1024 16-bit textures: exactly 0x1000000 source bytes.
  std::vector<TTextureRef> held;
  for (uint32_t k = 0; k < 8; ++k)
    held.push_back(Get(SizeBits(1024, 1024), Format(k < 7 ? 1 : 0) | At((k % 7) << 20)));
  EXPECT_EQ(cache_.SourceBytes(), 0x1000000u);
  cache_.EndFrame();
  EXPECT_EQ(cache_.EntryCount(), 8u);
  EXPECT_EQ(Get(SizeBits(1024, 1024), Format(1)), held[0]);

  ASSERT_NE(Get(SizeBits(8, 8), Format(5) | At(0x7FF000)), nullptr);  // 32 bytes more
  cache_.EndFrame();
  EXPECT_EQ(cache_.EntryCount(), 0u);
  EXPECT_EQ(cache_.SourceBytes(), 0u);
  // A held handle keeps its texture; the next use makes a new one.
  EXPECT_EQ(held[3]->Texture()->Width(), 1024u);
  const TTextureRef fresh = Get(SizeBits(1024, 1024), Format(1));
  EXPECT_NE(fresh, held[0]);
  EXPECT_GT(fresh->Serial(), held[7]->Serial());
}

TEST_F(TextureCacheTest, DroppedEntriesLeaveNoWatchBehind) {
  FillIndexed16(0x3000, 64);
  const TTextureRef a = Get(SizeBits(8, 8), Format(1) | At(0x3000));
  const TTextureRef b = Get(SizeBits(8, 8), Format(1) | At(0x5000));
  // b is written (its watch fires) before the purge; a's watch never fired.
  g_textureMemory64[0x5000] = 1;
  Barrier();
  EXPECT_EQ(g_faults, 1);
  cache_.Clear();
  EXPECT_EQ(g_textureMemoryArena.WatchCount(), 0u);

  // A new entry takes a freed slot; writes to the old texels disturb
  // nothing.
  const TTextureRef c = Get(SizeBits(8, 8), Format(1) | At(0x6000));
  const size_t unlocks = device_->unlocks.size();
  g_textureMemory64[0x3000] = 5;
  g_textureMemory64[0x5000] = 5;
  Barrier();
  EXPECT_EQ(g_faults, 1);
  EXPECT_EQ(Get(SizeBits(8, 8), Format(1) | At(0x6000)), c);
  EXPECT_EQ(device_->unlocks.size(), unlocks);
  // An old watch that fires finds another generation in the slot.
  for (uint32_t slot = 0; slot < 4096; ++slot)
    OnTextureSourceWritten(reinterpret_cast<void*>(uintptr_t(slot)), 0);
  EXPECT_EQ(Get(SizeBits(8, 8), Format(1) | At(0x6000)), c);
  EXPECT_EQ(device_->unlocks.size(), unlocks);
}

TEST_F(TextureCacheTest, SourcesPastTextureMemoryDrawUntextured) {
  const uint32_t watches = g_textureMemoryArena.WatchCount();
  EXPECT_EQ(Get(SizeBits(8, 8), Format(1) | 0xFFFFF), nullptr);  // 0x7FFFF8 + 128 bytes
  EXPECT_EQ(Get(SizeBits(8, 8), Format(1) | kMipmapped | At(0x800000 - 128)), nullptr);
  EXPECT_EQ(g_textureMemoryArena.WatchCount(), watches);
  EXPECT_EQ(cache_.SourceBytes(), 0u);
  EXPECT_NE(Get(SizeBits(8, 8), Format(1) | At(0x800000 - 128)), nullptr);  // just fits
  EXPECT_EQ(g_textureMemoryArena.WatchCount(), watches + 1);
}

TEST_F(TextureCacheTest, FailedCreationIsNotCounted) {
  device_->caps.maxTextureWidth = 8;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Get(SizeBits(16, 8), Format(1)), nullptr);
  EXPECT_EQ(cache_.SourceBytes(), 0u);
  EXPECT_EQ(cache_.EntryCount(), 0u);
  EXPECT_EQ(g_textureMemoryArena.WatchCount(), 0u);
  EXPECT_NE(Get(SizeBits(8, 8), Format(1)), nullptr);
}

TEST_F(TextureCacheTest, StridedUploadLocksOnlyTheColumnsRead) {
  FillIndexed16(0x10000, 8 * 640);
  const TTextureRef t = Get(SizeBits(1024, 8), Format(1) | kNonTwiddled | kStrided | At(0x10000),
                            0xFFFFFF14);  // stride 20 * 32 = 640
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(device_->unlocks.empty());
  const TRect r = device_->unlocks.back().rect;
  EXPECT_EQ(r.right, 640);
  EXPECT_EQ(r.bottom, 8);
  EXPECT_EQ(Texel16(t, 1, 0), 640);
  EXPECT_EQ(Texel16(t, 7, 639), 7 * 640 + 639);
  // The watch reaches the last texel read.
  g_textureMemory64[0x10000 + 2 * 8 * 640 - 1] = 0;
  Barrier();
  EXPECT_EQ(g_faults, 1);
}

TEST_F(TextureCacheTest, HeadersTakeThePaletteOfTheirBank) {
  uint8_t* ram = HWRegisters::PaletteRamPointer();
  const uint32_t red = 0xF800, green = 0x07E0;  // RGB565
  memcpy(ram + 4 * (256 * 2 + 7), &red, 4);
  HWRegisters::RawWriteLong(0x005F8108, 1);  // palette mode RGB565
  g_textureMemory64[0x4000] = 7;             // texel (0, 0)
  uint32_t header[4] = {kTextured, 0, SizeBits(8, 8), Format(6) | 2u << 25 | At(0x4000)};
  TTextureRef t = cache_.TaPolygonTexture(header);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Texel32(t, 0, 0), 0xFFFF0000u);

  // A new palette alone changes nothing; with a write to the texels it does.
  memcpy(ram + 4 * (256 * 2 + 7), &green, 4);
  EXPECT_EQ(Texel32(cache_.TaPolygonTexture(header), 0, 0), 0xFFFF0000u);
  g_textureMemory64[0x4001] = 0;
  Barrier();
  EXPECT_EQ(Texel32(cache_.TaPolygonTexture(header), 0, 0), 0xFF00FF00u);

  header[0] = 0;  // untextured
  EXPECT_EQ(cache_.TaPolygonTexture(header), nullptr);
  HWRegisters::RawWriteLong(0x005F8108, 0);
  memset(ram, 0, 4 * 1024);
}

// The host-memory budget holds when a texture is made.  Over it, entries
// not used since the list set opened go first, least recently used first;
// entries the set uses are kept, and the new texture is then not made (one
// warning).  Textures the renderer still holds count until it lets go.
TEST_F(TextureCacheTest, HostBudgetHoldsWhenATextureIsMade) {
  CLogCapture log("texture_cache_test");
  ASSERT_TRUE(log.ok());
  // 8 x 8 RGB565: 128 bytes on the recording device and the entry's own
  // cost; room for four.
  ASSERT_EQ(device_->TextureHostBytes(8, 8, 0, E_FMT_R5G6B5), 128u);
  const uint64_t each = cache_.TextureHostBytes(8, 8, 0, E_FMT_R5G6B5);
  ASSERT_EQ(each, 128u + CTextureCache::kEntryHostBytes);
  cache_.SetHostBudget(4 * each);
  auto tex = [&](uint32_t k) { return Get(SizeBits(8, 8), Format(1) | At(0x1000 * k)); };
  auto cached = [&](uint32_t k) {
    // Whether texture k is still an entry: a lookup that makes nothing.
    const size_t before = device_->unlocks.size();
    const size_t entries = cache_.EntryCount();
    const TTextureRef t = tex(k);
    return t && device_->unlocks.size() == before && cache_.EntryCount() == entries;
  };

  cache_.BeginListSet();
  for (uint32_t k = 0; k < 4; ++k) ASSERT_NE(tex(k), nullptr) << k;
  EXPECT_EQ(cache_.HostBytes(), 4 * each);
  // The same set: every entry is needed, so a fifth is refused, more than
  // once, with one warning.
  EXPECT_EQ(tex(4), nullptr);
  EXPECT_EQ(tex(5), nullptr);
  EXPECT_EQ(cache_.EntryCount(), 4u);
  EXPECT_EQ(cache_.HostBytes(), 4 * each);

  // A new set uses 2 then 0: 1 and then 3 are the least recent unused.
  cache_.BeginListSet();
  EXPECT_TRUE(cached(2));
  EXPECT_TRUE(cached(0));
  ASSERT_NE(tex(4), nullptr);
  EXPECT_EQ(cache_.EntryCount(), 4u);
  EXPECT_TRUE(cached(3));  // 1 went; 3 is used now
  // 0, 2, 3 and 4 are all used in this set.
  EXPECT_EQ(tex(1), nullptr);

  // A texture the renderer holds stays alive and counted after its entry
  // goes: it makes no room.
  cache_.BeginListSet();
  TTextureRef held = tex(0);
  cache_.BeginListSet();
  for (uint32_t k : {5u, 6u, 7u}) ASSERT_NE(tex(k), nullptr) << k;  // 2, 4, 3 go
  EXPECT_EQ(tex(8), nullptr);  // 0's entry goes, its texture stays
  EXPECT_EQ(cache_.EntryCount(), 3u);
  EXPECT_EQ(cache_.HostBytes(), 4 * each);
  held.reset();
  EXPECT_EQ(cache_.HostBytes(), 3 * each);
  cache_.BeginListSet();
  EXPECT_NE(tex(8), nullptr);
  // Larger than the whole budget: never made, and nothing dropped for it.
  EXPECT_EQ(Get(SizeBits(32, 32), Format(1) | At(0x20000)), nullptr);
  EXPECT_EQ(cache_.EntryCount(), 4u);

  EXPECT_EQ(log.Count("WARNING_L1::TextureCache: the textures in use fill the"), 1);
  cache_.Clear();
  EXPECT_EQ(cache_.HostBytes(), 0u);
}

// The number of entries is capped as the bytes are, however small the
// textures: a list set makes at most that many (past it polygons go
// untextured, one warning for both limits), a new set drops the least
// recently used, and a texture written since its upload is decoded again
// without a new entry.  With the real cap, a list set of ever new texture
// words makes exactly kMaxTextures textures and then nothing, with no
// purge and no growth of the watches.
TEST_F(TextureCacheTest, EntriesAreCappedHoweverSmallTheTextures) {
  CLogCapture log("texture_cache_test");
  ASSERT_TRUE(log.ok());
  auto tex = [&](uint32_t k) { return Get(SizeBits(8, 8), Format(1) | At(0x1000 + 0x80 * k)); };
  cache_.SetMaxTextures(3);
  cache_.BeginListSet();
  for (uint32_t k = 0; k < 3; ++k) ASSERT_NE(tex(k), nullptr) << k;
  EXPECT_EQ(tex(3), nullptr);
  EXPECT_EQ(tex(4), nullptr);
  EXPECT_EQ(cache_.EntryCount(), 3u);

  cache_.BeginListSet();
  TTextureRef kept = tex(1);
  const size_t unlocks = device_->unlocks.size();
  g_textureMemory64[0x1000 + 0x80] = 7;  // texture 1's texels
  Barrier();
  EXPECT_EQ(tex(1), kept);  // decoded again into its texture
  EXPECT_EQ(device_->unlocks.size(), unlocks + 1);
  ASSERT_NE(tex(3), nullptr);  // 0 goes
  ASSERT_NE(tex(4), nullptr);  // 2 goes
  EXPECT_EQ(tex(0), nullptr);  // 1, 3, 4 are used in this set
  EXPECT_EQ(cache_.EntryCount(), 3u);
  EXPECT_EQ(log.Count("WARNING_L1::TextureCache: the textures in use fill the"), 1);

  cache_.SetMaxTextures(CTextureCache::kMaxTextures);
  kept.reset();
  cache_.Clear();
  EXPECT_EQ(cache_.HostBytes(), 0u);
  cache_.BeginListSet();
  const size_t uploads = device_->unlocks.size();
  constexpr uint32_t kHeaders = CTextureCache::kMaxTextures + 1000;
  uint32_t textured = 0;
  for (uint32_t k = 0; k < kHeaders; ++k)
    if (Get(SizeBits(8, 8), Format(1) | k)) ++textured;
  EXPECT_EQ(textured, CTextureCache::kMaxTextures);
  EXPECT_EQ(device_->unlocks.size() - uploads, CTextureCache::kMaxTextures);
  EXPECT_EQ(cache_.EntryCount(), CTextureCache::kMaxTextures);
  EXPECT_EQ(g_textureMemoryArena.WatchCount(), CTextureCache::kMaxTextures);
  EXPECT_EQ(cache_.HostBytes(),
            CTextureCache::kMaxTextures * cache_.TextureHostBytes(8, 8, 0, E_FMT_R5G6B5));
}

TEST_F(TextureCacheTest, ForgettingTheDeviceDropsItsTextures) {
  const TTextureRef t = Get(SizeBits(8, 8), Format(1));
  cache_.ForgetDevice(device_.get());
  EXPECT_EQ(cache_.EntryCount(), 0u);
  EXPECT_EQ(Get(SizeBits(8, 8), Format(1)), nullptr);
  EXPECT_EQ(t->Texture()->Width(), 8u);
}

constexpr uint32_t kPage = CWatchedArena::kPageSize;
constexpr uint32_t kPageOffset = 0x10000;  // the page of texture memory they share
constexpr uint32_t kPalette4 = 5u << 27;   // TCW format
constexpr uint32_t kSize8x8 = 0;           // TSP size fields

// Tearing down a cache full of small textures, as the program does when it
// closes (the render device goes, and the cache forgets it): every texture
// and every write watch goes, and the arena's work is linear in the
// textures however many share a page.  Counted, not timed.
class TextureTeardownTest : public TextureCacheTest {
 protected:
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
  g_textureMemory64[kPageOffset + 100] = 1;
  Barrier();
  EXPECT_EQ(g_faults, 0);
}

// One guest store into the page fires all of its watches in one fault, as
// linearly, and the next use of each texture decodes it again.
TEST_F(TextureTeardownTest, OneStoreFiresThePagesWatchesOnce) {
  FillOnePage();
  const uint64_t visited = g_textureMemoryArena.EntriesVisited();
  g_textureMemory64[kPageOffset + 8] = 0x11;
  Barrier();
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
