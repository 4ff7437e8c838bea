// Loading and saving the system ROM, flash and memory-card images in the
// working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "memory_test_support.h"

namespace {

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = static_cast<uint8_t>((i * 7 + (i >> 9) + seed) | 1);  // never 0
  return v;
}

void WriteFile(const char* name, const std::vector<uint8_t>& data) {
  FILE* f = fopen(name, "wb");
  ASSERT_NE(f, nullptr) << name;
  ASSERT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
  ASSERT_EQ(fclose(f), 0);
}

std::vector<uint8_t> ReadFile(const char* name) {
  std::vector<uint8_t> v;
  FILE* f = fopen(name, "rb");
  if (!f) return v;
  int c;
  while ((c = fgetc(f)) != EOF) v.push_back(static_cast<uint8_t>(c));
  fclose(f);
  return v;
}

bool Exists(const char* name) { return access(name, F_OK) == 0; }

// The image must fill `mem` from the start; the rest of `size` is zero.
void ExpectFilled(const uint8_t* mem, uint32_t size,
                  const std::vector<uint8_t>& image, const char* what) {
  size_t n = image.size() < size ? image.size() : size;
  // An empty image's data() may be null, which memcmp must not get.
  if (n) {
    EXPECT_EQ(memcmp(mem, image.data(), n), 0) << what;
  }
  size_t firstNonZero = size;
  for (size_t i = n; i < size; ++i)
    if (mem[i]) { firstNonZero = i; break; }
  EXPECT_EQ(firstNonZero, size) << what << ": stale byte after the image";
}

// Leaves junk in every loadable memory, so a reload must clear it.
void Dirty() {
  memset(g_systemRom, 0xEE, kSystemRomSize);
  memset(g_flashRom, 0xEE, kFlashSize);
  memset(g_memoryCardImage, 0xEE, kMemoryCardSize);
}

using ImageFiles = TempWorkingDirectory;

TEST_F(ImageFiles, ShortAndMissingImages) {
  struct TCase {
    size_t biosSize, flashSize, cardSize;  // 0: no such file
  };
  const TCase cases[] = {
      {kSystemRomSize, 100, 0},
      {1000, 0, kMemoryCardSize},
      {0, kFlashSize + 50, 17},
      {0, 0, 0},
  };
  InitMemoryMap();
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bios " << c.biosSize << " flash "
                                    << c.flashSize << " card " << c.cardSize);
    remove("dc_bios.bin");
    remove("dc_flash.bin");
    remove("vms.bin");
    std::vector<uint8_t> bios, flash, card;
    if (c.biosSize) WriteFile("dc_bios.bin", bios = Pattern(c.biosSize, 1));
    if (c.flashSize) {
      flash = std::vector<uint8_t>(c.flashSize, 0xA5);
      WriteFile("dc_flash.bin", flash);
    }
    if (c.cardSize) WriteFile("vms.bin", card = Pattern(c.cardSize, 3));
    Dirty();
    InitMemoryMap();
    EXPECT_EQ(g_biosLoaded, c.biosSize ? 1 : 0);  // a short image counts
    ExpectFilled(g_systemRom, kSystemRomSize, bios, "system ROM");
    ExpectFilled(g_flashRom, kFlashSize, flash, "flash");
    ExpectFilled(g_memoryCardImage, kMemoryCardSize, card, "memory card");
    if (c.biosSize == kSystemRomSize) {
      uint32_t w;
      memcpy(&w, &bios[0x1FFFFC], 4);
      EXPECT_EQ(Read32(0xA01FFFFC), w);
      EXPECT_EQ(Read16(0x80000002), bios[2] | bios[3] << 8);
    }
    if (c.flashSize) {
      EXPECT_EQ(Read8(0xA0200063), 0xA5u);
    }
  }
}

TEST_F(ImageFiles, FlashWriteLandsInFileAfterSave) {
  std::vector<uint8_t> flash(100, 0xA5);
  WriteFile("dc_flash.bin", flash);
  InitMemoryMap();
  Write32(0xA0200010, 0xDEADBEEF);
  MemoryMap::SaveFlash();
  std::vector<uint8_t> saved = ReadFile("dc_flash.bin");
  ASSERT_EQ(saved.size(), kFlashSize);
  std::vector<uint8_t> want(kFlashSize, 0);
  std::fill(want.begin(), want.begin() + 100, 0xA5);
  want[0x10] = 0xEF;
  want[0x11] = 0xBE;
  want[0x12] = 0xAD;
  want[0x13] = 0xDE;
  EXPECT_EQ(saved, want);
  EXPECT_FALSE(Exists("dc_flash.bin.tmp"));

  // The next machine start reads it back.
  InitMemoryMap();
  EXPECT_EQ(Read32(0x00200010), 0xDEADBEEFu);
}

TEST_F(ImageFiles, MemoryCardRoundTrip) {
  InitMemoryMap();
  ASSERT_FALSE(Exists("vms.bin"));
  for (uint32_t i = 0; i < 512; ++i) g_memoryCardImage[i] = static_cast<uint8_t>(i);
  MemoryMap::SaveMemoryCard();  // creates the file
  std::vector<uint8_t> saved = ReadFile("vms.bin");
  ASSERT_EQ(saved.size(), kMemoryCardSize);
  EXPECT_EQ(memcmp(saved.data(), g_memoryCardImage, kMemoryCardSize), 0);
  EXPECT_FALSE(Exists("vms.bin.tmp"));
  memset(g_memoryCardImage, 0, kMemoryCardSize);
  InitMemoryMap();
  EXPECT_EQ(g_memoryCardImage[511], 0xFF);
}

TEST_F(ImageFiles, FailedSaveLeavesOldFile) {
  const std::vector<uint8_t> oldFlash = Pattern(kFlashSize, 5);
  const std::vector<uint8_t> oldCard = Pattern(kMemoryCardSize, 9);
  WriteFile("dc_flash.bin", oldFlash);
  WriteFile("vms.bin", oldCard);
  InitMemoryMap();
  memset(g_flashRom, 0x42, kFlashSize);
  memset(g_memoryCardImage, 0x42, kMemoryCardSize);

  // The temporary file cannot be created: a directory holds its name.  This
  // fails for every user, root included.
  ASSERT_EQ(mkdir("dc_flash.bin.tmp", 0755), 0);
  ASSERT_EQ(mkdir("vms.bin.tmp", 0755), 0);
  EXPECT_FALSE(MemoryMap::SaveImageFile("dc_flash.bin", g_flashRom, kFlashSize));
  MemoryMap::SaveFlash();
  MemoryMap::SaveMemoryCard();
  EXPECT_EQ(ReadFile("dc_flash.bin"), oldFlash);
  EXPECT_EQ(ReadFile("vms.bin"), oldCard);
  ASSERT_EQ(rmdir("dc_flash.bin.tmp"), 0);
  ASSERT_EQ(rmdir("vms.bin.tmp"), 0);

  // A read-only directory; root writes there anyway, so only for other users.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(".", 0555), 0);
    EXPECT_FALSE(MemoryMap::SaveImageFile("dc_flash.bin", g_flashRom, kFlashSize));
    MemoryMap::SaveMemoryCard();
    ASSERT_EQ(chmod(".", 0755), 0);
    EXPECT_EQ(ReadFile("dc_flash.bin"), oldFlash);
    EXPECT_EQ(ReadFile("vms.bin"), oldCard);
  }
  EXPECT_FALSE(Exists("dc_flash.bin.tmp"));

  // And a save that can succeed replaces it whole.
  EXPECT_TRUE(MemoryMap::SaveImageFile("dc_flash.bin", g_flashRom, kFlashSize));
  EXPECT_EQ(ReadFile("dc_flash.bin"), std::vector<uint8_t>(kFlashSize, 0x42));
}

}  // namespace
