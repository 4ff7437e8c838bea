// "tolvena.cfg": the drive letter read at start and written at exit, and its
// effect on the boot.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "boot_fixtures.h"
#include "platform/fp_control.h"
#include "shell/boot.h"
#include "shell/config_file.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"

using namespace boot_test;
using ::testing::ElementsAre;
using ::testing::ExitedWithCode;

namespace {

// One reading of the configuration file: whether the file exists, the bytes it holds, and the
// drive name expected afterwards when the name starts as "g:".
struct TReadCase {
  const char* label;
  bool present;
  std::string content;
  const char* expected;  // the drive name after reading, from "g:"
};

void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.label; }

class ConfigReadTest : public ::testing::TestWithParam<TReadCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

// ReadConfigFile returns whether the file exists, so an empty file still returns true while the
// name stays "g:". Only a first byte from 'a' to 'z' replaces the name, as that letter plus a
// colon: "qx" gives "q:", so later bytes are ignored.
TEST_P(ConfigReadTest, OnlyALowerCaseLetterChangesTheDrive) {
  const TReadCase& c = GetParam();
  if (c.present) {
    ASSERT_TRUE(WriteFile(kConfigFileName, TBytes(c.content.begin(), c.content.end())));
  }
  // The name starts as "g:", so any case that is rejected shows that the name was left unchanged.
  char name[kOptionValueSize] = "g:";
  EXPECT_EQ(ReadConfigFile(kConfigFileName, name), c.present);
  EXPECT_STREQ(name, c.expected);
}

// The rejected bytes sit next to the accepted range: '`' comes just before 'a' and '{' just after
// 'z', alongside upper case, a digit, NUL and a high byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigReadTest,
    ::testing::Values(
        TReadCase{"letter_e", true, "e", "e:"},
        TReadCase{"letter_a", true, "a", "a:"},
        TReadCase{"letter_z", true, "z", "z:"},
        TReadCase{"only_the_first_byte", true, "qx", "q:"},
        TReadCase{"first_run_no_file", false, "", "g:"},
        TReadCase{"empty_file", true, "", "g:"},
        TReadCase{"upper_case", true, "E", "g:"},
        TReadCase{"digit", true, "5", "g:"},
        TReadCase{"newline", true, "\n", "g:"},
        TReadCase{"slash", true, "/", "g:"},
        TReadCase{"nul", true, std::string(1, '\0'), "g:"},
        TReadCase{"high_byte", true, "\xE9", "g:"},
        TReadCase{"after_z", true, "{", "g:"},
        TReadCase{"before_a", true, "`", "g:"}),
    [](const ::testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.label); });

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

TEST_F(ConfigFileTest, WriteIsOneByteAndReadsBack) {
  // A 40-byte file comes first so the test shows that the write replaces it with the single
  // letter, without the colon.
  ASSERT_TRUE(WriteFile(kConfigFileName, Pattern(40, 3)));  // truncated
  EXPECT_TRUE(WriteConfigFile(kConfigFileName, "q:"));
  EXPECT_EQ(ReadFile(kConfigFileName), TBytes{'q'});
  char name[kOptionValueSize] = "g:";
  EXPECT_TRUE(ReadConfigFile(kConfigFileName, name));
  EXPECT_STREQ(name, "q:");
}

// Both a directory at the path and a missing parent directory make WriteConfigFile report failure.
TEST_F(ConfigFileTest, UnwritableFileIsReported) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  EXPECT_FALSE(WriteConfigFile("sub", "e:"));
  EXPECT_FALSE(WriteConfigFile("missing/tolvena.cfg", "e:"));
}

// The drive the boot opens comes from the configuration file; a choice made
// in "Select Drive" after "Init" changes only the byte written at exit.
std::vector<std::string> g_openedDrives;
// Stands in for g_openPhysicalDrive, so the boot's drive openings are recorded instead of reaching
// a real drive.
int RecordDrive(const char* name) {
  g_openedDrives.push_back(name);
  return 0;
}
// The drive list offered to the dialog: only d, e and f.
bool DrivesDEF(char letter) { return letter >= 'd' && letter <= 'f'; }

class ConfigBootTest : public ::testing::Test {
 protected:
  // Each test starts from a reset boot, with the recording opener, the default "g:", no command
  // line and a 64-byte system ROM file.
  void SetUp() override {
    ResetBootForTests();
    ASSERT_TRUE(dir_.ok());
    savedOpener_ = g_openPhysicalDrive;
    g_openPhysicalDrive = RecordDrive;
    g_openedDrives.clear();
    strcpy(g_driveName, "g:");
    SetCommandLine(nullptr, nullptr);
    ASSERT_TRUE(WriteFile("dc_bios.bin", Pattern(64, 41)));
  }
  void TearDown() override {
    ResetBootForTests();
    g_openPhysicalDrive = savedOpener_;
    strcpy(g_driveName, "g:");
    // The rounding mode is restored to round-to-nearest, since the boot leaves the guest's mode
    // set.
    SetMxcsr(kMxcsrRoundNearest);  // the CPU's reset set the guest's mode
  }
  CScratchDir dir_;
  TOpenPhysicalDrive savedOpener_ = nullptr;
};

TEST_F(ConfigBootTest, ConfiguredLetterIsTheBootDriveAndALaterChoiceOnlyTheSavedByte) {
  ASSERT_TRUE(WriteFile(kConfigFileName, TBytes{'e'}));
  ASSERT_TRUE(ReadConfigFile(kConfigFileName, g_driveName));
  EXPECT_STREQ(g_driveName, "e:");

  FrontEndInit();
  ASSERT_EQ(g_started, 1);
  EXPECT_THAT(g_openedDrives, ElementsAre("e:"));

  // Among d, e and f, index 1 is the configured 'e'. Setting index 2 and confirming with OK gives
  // "f:".
  TSelectDriveState state = SelectDriveInit(DrivesDEF, g_driveName);
  EXPECT_EQ(state.selection, 1);
  state.selection = 2;
  SelectDriveEnd(state, E_ID_OK, g_driveName);
  EXPECT_STREQ(g_driveName, "f:");

  // g_started is already 1, so the new name opens no drive.
  FrontEndInit();  // a second "Init" does nothing
  EXPECT_THAT(g_openedDrives, ElementsAre("e:"));

  EXPECT_TRUE(WriteConfigFile(kConfigFileName, g_driveName));
  EXPECT_EQ(ReadFile(kConfigFileName), TBytes{'f'});
}

TEST(CpuCheck, WithoutSseTheProgramEndsWithItsMessage) {
  // RequireSse exits with 255 and the message whenever the SSE bit is clear, even if every other
  // feature bit is set; with that bit set it returns.
  EXPECT_EXIT(RequireSse(0), ExitedWithCode(255),
              "ERROR: your cpu doesn't support SSE");
  EXPECT_EXIT(RequireSse(~kCpuFeatureSse), ExitedWithCode(255), "SSE");
  RequireSse(kCpuFeatureSse);  // returns
  // This machine runs the program, so it has SSE.
  EXPECT_NE(GetCpuFeatures() & kCpuFeatureSse, 0u);
}

}  // namespace
