// The physical-drive source over the CD drive library and a fake drive:
// the host-word table of contents, a drive without a disc, a drive that
// does not open, and a second Open.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cd_rom/lla_cdrom.h"
#include "gdrom/drive_hw.h"
#include "support/fake_drive.h"
#include "support/iso_tools.h"

namespace {

class DriveHwTest : public ::testing::Test {
 protected:
  void SetUp() override { CdRomSetRequests(&fake_); }
  void TearDown() override {
    g_driveHW.Close();
    CdRomSetRequests(nullptr);
  }
  CFakeDriveRequests fake_;
};

// Entry 0 = 41 00 00 96 becomes the word 0x41000096; entry 99 (first track
// 1, control/adr 0x41) 0x41010000.
TEST_F(DriveHwTest, TableOfContentsInHostWords) {
  fake_.Insert(DataDisc(PatternBytes(1000 * 2048, 3), 1));
  ASSERT_EQ(g_driveHW.Open("e:"), 0);
  EXPECT_TRUE(g_driveHW.open);
  uint32_t toc[CDrive::kTocWords];
  ASSERT_EQ(g_driveHW.ReadTOC(toc), 0);
  EXPECT_EQ(toc[0], 0x41000096u);
  EXPECT_EQ(toc[1], 0xFFFFFFFFu);
  EXPECT_EQ(toc[98], 0xFFFFFFFFu);
  EXPECT_EQ(toc[99], 0x41010000u);
  EXPECT_EQ(toc[100], 0x41010000u);
  EXPECT_EQ(toc[101], 0x41000000u | (1000 + 150));
  EXPECT_EQ(CDrive::FindLastDataTrack(toc), 150u);

  CDrive::TDriveTOC packet;
  ASSERT_EQ(g_driveHW.ReadTOCHW(&packet), 0);
  EXPECT_EQ(packet.entry[0][0], 0x41);
  EXPECT_EQ(packet.entry[0][3], 0x96);

  std::vector<uint8_t> got(2 * 2048);
  EXPECT_EQ(g_driveHW.ReadSectorsHostFp(got.data(), 151, 2, false, false), 4096);
  const std::vector<uint8_t> image = PatternBytes(1000 * 2048, 3);
  EXPECT_EQ(got, std::vector<uint8_t>(image.begin() + 2048, image.begin() + 3 * 2048));
  EXPECT_FALSE(g_driveHW.IsLastLoadCompleted());
}

// Without a disc (and with a drive that does not open) slots 2 and 3
// answer -1 and leave the buffer alone.
TEST_F(DriveHwTest, NoDiscLeavesTheBufferAlone) {
  for (const char* name : {"e:", "f:"}) {
    SCOPED_TRACE(name);
    const int r = g_driveHW.Open(name);
    EXPECT_EQ(r == 0, name[0] == 'e');
    EXPECT_EQ(g_driveHW.open, r == 0);
    uint32_t toc[CDrive::kTocWords];
    memset(toc, 0x5A, sizeof toc);
    EXPECT_EQ(g_driveHW.ReadTOC(toc), -1);
    CDrive::TDriveTOC packet;
    memset(&packet, 0x5A, sizeof packet);
    EXPECT_EQ(g_driveHW.ReadTOCHW(&packet), -1);
    for (int i = 0; i < CDrive::kTocWords; ++i) {
      ASSERT_EQ(toc[i], 0x5A5A5A5Au);
      ASSERT_EQ(packet.entry[i][0], 0x5A);
    }
    g_driveHW.Refresh();
  }
}

// A second Open makes a new library object; the disc inserted since shows.
TEST_F(DriveHwTest, SecondOpenMakesANewLibraryObject) {
  ASSERT_EQ(g_driveHW.Open("e:"), 0);
  Clla_cdrom* first = g_driveHW.Library();
  fake_.Insert(DataDisc(PatternBytes(10 * 2048, 3), 2));
  ASSERT_EQ(g_driveHW.Open("e:"), 0);
  EXPECT_NE(g_driveHW.Library(), first);
  uint32_t toc[CDrive::kTocWords];
  EXPECT_EQ(g_driveHW.ReadTOC(toc), 0);
}

}  // namespace
