// The optical-drive probe answers no for everything that is not a CD-ROM
// block device.  (No test machine is sure to have a drive.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/optical_drive.h"
#include "support/scratch_dir.h"

namespace {

bool IsBlockDevice(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISBLK(st.st_mode);
}

TEST(OpticalDrive, OnlyCdromBlockDevicesCount) {
  CScratchDir dir("optical_drive_test");
  ASSERT_TRUE(dir.ok());
  const std::string file = dir.path() + "/sr0";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);

  EXPECT_FALSE(IsCdromDevice(""));
  EXPECT_FALSE(IsCdromDevice("/dev/sr999"));   // missing
  EXPECT_FALSE(IsCdromDevice(file.c_str()));   // a regular file
  EXPECT_FALSE(IsCdromDevice(dir.path().c_str()));  // a directory
  EXPECT_FALSE(IsCdromDevice("/dev/null"));    // a character device
  // A block device that is not a CD-ROM drive, where the machine has one.
  if (IsBlockDevice("/dev/loop0")) {
    EXPECT_FALSE(IsCdromDevice("/dev/loop0"));
  }
}

}  // namespace
