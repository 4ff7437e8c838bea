// Sizes of 4 GB for truncate.
#define _FILE_OFFSET_BITS 64

// The image-file source over images genisoimage builds; the oracle is the
// image file's own bytes.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "disc_fixtures.h"
#include "gdrom/drive_file.h"
#include "support/scratch_dir.h"

using namespace disc_test;

namespace {

int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

class DriveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(WriteBytes("tree/1ST_READ.BIN", FirstReadBytes()));
    ASSERT_TRUE(BuildIsoImage("tree", "small.iso"));
    image_ = ReadBytes("small.iso");
    ASSERT_GT(image_.size(), 17u * kSector);
  }
  // The image padded (or cut) to `size` bytes.
  std::string Sized(uint32_t size) {
    TIsoBytes b = image_;
    b.resize(size, 0);
    const std::string name = "sized" + std::to_string(size) + ".iso";
    EXPECT_TRUE(WriteBytes(name, b));
    return name;
  }
  CScratchDir dir_;
  TIsoBytes image_;
  CDriveFile drive_;
};

// The lead-out is the sector count (no 150 added), rounded down.
TEST_F(DriveFileTest, OneTrackTableInBothForms) {
  for (uint32_t size : {2048000u, 2048000u + 100u}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(drive_.Open(Sized(size).c_str()), 0);
    uint32_t toc[CDrive::kTocWords];
    memset(toc, 0xCC, sizeof toc);
    ASSERT_EQ(drive_.ReadTOC(toc), 0);
    EXPECT_EQ(toc[0], 0x40000096u);
    for (int i = 1; i <= 98; ++i) EXPECT_EQ(toc[i], 0u) << i;
    EXPECT_EQ(toc[99], 0x00010000u);
    EXPECT_EQ(toc[100], 0x00010000u);
    EXPECT_EQ(toc[101], 0x000003E8u);

    CDrive::TDriveTOC hw;
    memset(&hw, 0xCC, sizeof hw);
    ASSERT_EQ(drive_.ReadTOCHW(&hw), 0);
    const uint8_t track1[4] = {0x41, 0x00, 0x00, 0x96};
    const uint8_t first[4] = {0x41, 0x01, 0x00, 0x00};
    const uint8_t leadOut[4] = {0x41, 0x00, 0x03, 0xE8};
    const uint8_t none[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(memcmp(hw.entry[0], track1, 4), 0);
    for (int i = 1; i <= 98; ++i) EXPECT_EQ(memcmp(hw.entry[i], none, 4), 0) << i;
    EXPECT_EQ(memcmp(hw.entry[99], first, 4), 0);
    EXPECT_EQ(memcmp(hw.entry[100], first, 4), 0);
    EXPECT_EQ(memcmp(hw.entry[101], leadOut, 4), 0);
  }
}

TEST_F(DriveFileTest, SectorsAreTheImageBytesFromFad150) {
  const std::string name = Sized(2048000 + 100);
  const TIsoBytes bytes = ReadBytes(name);
  ASSERT_EQ(drive_.Open(name.c_str()), 0);
  struct {
    int fad, count;
  } cases[] = {{150, 1}, {166, 1}, {160, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fad);
    TIsoBytes buffer(c.count * kSector, 0xCC);
    ASSERT_EQ(drive_.ReadSectors(buffer.data(), c.fad, c.count, false, true), 0);
    const size_t at = (c.fad - 150) * kSector;
    EXPECT_EQ(buffer, TIsoBytes(bytes.begin() + at, bytes.begin() + at + buffer.size()));
  }
  // The primary volume descriptor, as the ISO reader expects it.
  TIsoBytes pvd(kSector);
  ASSERT_EQ(drive_.ReadSectors(pvd.data(), 166, 1, false, true), 0);
  EXPECT_EQ(memcmp(pvd.data(), "\x01" "CD001", 6), 0);

  // The last, partial sector: its 100 bytes, then zeros; past it, the rest
  // of a longer read is zeros too.
  TIsoBytes tail(3 * kSector, 0xCC);
  ASSERT_EQ(drive_.ReadSectors(tail.data(), 150 + 1000, 3, false, true), 0);
  EXPECT_EQ(TIsoBytes(tail.begin(), tail.begin() + 100),
            TIsoBytes(bytes.begin() + 1000 * kSector, bytes.end()));
  EXPECT_EQ(TIsoBytes(tail.begin() + 100, tail.end()), TIsoBytes(3 * kSector - 100, 0));
}

// Reads the source refuses answer -1 and write nothing.
TEST_F(DriveFileTest, RefusedReadsWriteNothing) {
  const std::string name = Sized(2048000);
  ASSERT_EQ(drive_.Open(name.c_str()), 0);
  struct {
    const char* label;
    int fad, count;
  } cases[] = {{"fad 149", 149, 1},         {"fad 0", 0, 1},
               {"negative fad", -5, 1},      {"count 0", 150, 0},
               {"negative count", 150, -1},  {"first sector past the end", 150 + 1000, 1},
               {"far past the end", 0x7FFFFFFF, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TIsoBytes buffer(kSector, 0xCC);
    EXPECT_EQ(drive_.ReadSectors(buffer.data(), c.fad, c.count, false, true), -1);
    EXPECT_EQ(buffer, TIsoBytes(kSector, 0xCC));
  }
}

TEST_F(DriveFileTest, ClosedSourceHasNoDisc) {
  TIsoBytes buffer(kSector, 0xCC);
  uint32_t toc[CDrive::kTocWords];
  memset(toc, 0xCC, sizeof toc);
  CDrive::TDriveTOC hw;
  memset(&hw, 0xCC, sizeof hw);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(drive_.ReadSectors(buffer.data(), 150, 1, false, true), -1);
    EXPECT_EQ(drive_.ReadTOC(toc), -1);
    EXPECT_EQ(drive_.ReadTOCHW(&hw), -1);
    EXPECT_EQ(toc[0], 0xCCCCCCCCu);
    EXPECT_EQ(hw.entry[0][0], 0xCC);
    EXPECT_EQ(buffer, TIsoBytes(kSector, 0xCC));
    // Then an image that cannot be mounted leaves it closed as well.
    ASSERT_TRUE(WriteBytes("zeros.iso", TIsoBytes(40 * kSector, 0)));
    EXPECT_EQ(drive_.Open("zeros.iso"), 1);
    EXPECT_FALSE(drive_.open);
  }
}

TEST_F(DriveFileTest, ImageHasNoSessionTable) {
  ASSERT_EQ(drive_.Open("small.iso"), 0);
  CDrive::TInfoSession session;
  memset(&session, 0x5A, sizeof session);
  EXPECT_EQ(drive_.ReadInfoSession(&session), -1);
  for (const auto& e : session.entry)
    for (uint8_t b : e) ASSERT_EQ(b, 0x5A);
}

TEST_F(DriveFileTest, SecondOpenClosesTheFirstImage) {
  const int before = OpenDescriptors();
  ASSERT_EQ(drive_.Open("small.iso"), 0);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  ASSERT_EQ(drive_.Open(Sized(2048000).c_str()), 0);
  EXPECT_EQ(OpenDescriptors(), before + 1);
  EXPECT_EQ(drive_.imageSize, 2048000u);
  EXPECT_TRUE(drive_.Close());
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_FALSE(drive_.Close());
}

// Only regular files under 4 GB open; a FIFO must not block the open.
TEST_F(DriveFileTest, OnlyRegularFilesUnder4GBOpen) {
  const int before = OpenDescriptors();
  ASSERT_EQ(mkdir("dir.iso", 0755), 0);
  ASSERT_EQ(mkfifo("fifo.iso", 0644), 0);
  EXPECT_EQ(drive_.Open("dir.iso"), 1);
  EXPECT_EQ(drive_.Open("fifo.iso"), 1);
  EXPECT_EQ(drive_.Open("missing.iso"), 1);
  // A sparse 4 GB file: the PVD of the small image at its start.
  TIsoBytes head = image_;
  ASSERT_TRUE(WriteBytes("huge.iso", head));
  ASSERT_EQ(truncate("huge.iso", 0x100000000LL), 0);
  EXPECT_EQ(drive_.Open("huge.iso"), 1);
  ASSERT_EQ(truncate("huge.iso", 0xFFFFF800LL), 0);  // the largest size that opens
  EXPECT_EQ(drive_.Open("huge.iso"), 0);
  EXPECT_EQ(drive_.imageSize, 0xFFFFF800u);
  // The last sector of a 4 GB image is read at a 64-bit offset.
  TIsoBytes last(kSector, 0xCC);
  EXPECT_EQ(drive_.ReadSectors(last.data(), 150 + 0x1FFFFE, 1, false, true), 0);
  EXPECT_EQ(last, TIsoBytes(kSector, 0));
  EXPECT_EQ(drive_.ReadSectors(last.data(), 150 + 0x1FFFFF, 1, false, true), -1);
  drive_.Close();
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
