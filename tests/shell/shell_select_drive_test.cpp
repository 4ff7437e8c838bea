// "Select Drive": which drives the dialog lists, which one it preselects, and
// what OK and Cancel do to the drive name, over fake drive lists.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "shell/dialogs.h"

namespace {

bool DrivesDEF(char letter) { return letter == 'd' || letter == 'e' || letter == 'f'; }
bool DrivesQG(char letter) { return letter == 'q' || letter == 'g'; }
bool NoDrives(char) { return false; }
bool EveryLetter(char) { return true; }

struct TInitCase {
  const char* label;
  TIsCdromDrive drives;
  const char* driveName;
  const char* listed;  // the letters in list order
  int selection;
};

void PrintTo(const TInitCase& c, std::ostream* os) { *os << c.label; }

class SelectDriveInitTest : public ::testing::TestWithParam<TInitCase> {};

TEST_P(SelectDriveInitTest, ListsDrivesAndPreselectsTheCurrentLetter) {
  const TInitCase& c = GetParam();
  TSelectDriveState state = SelectDriveInit(c.drives, c.driveName);
  EXPECT_EQ(std::string(state.letters.begin(), state.letters.end()), c.listed);
  EXPECT_EQ(state.selection, c.selection);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectDriveInitTest,
    ::testing::Values(
        TInitCase{"current_listed", DrivesDEF, "e:", "def", 1},
        TInitCase{"current_first", DrivesDEF, "d:", "def", 0},
        TInitCase{"current_not_a_drive", DrivesDEF, "g:", "def", -1},
        // The list runs from a to z whatever order the drives were found in.
        TInitCase{"listed_in_letter_order", DrivesQG, "q:", "gq", 1},
        TInitCase{"no_drives", NoDrives, "g:", "", -1},
        TInitCase{"all_letters", EveryLetter, "z:", "abcdefghijklmnopqrstuvwxyz", 25}),
    [](const ::testing::TestParamInfo<TInitCase>& info) { return std::string(info.param.label); });

struct TEndCase {
  const char* label;
  TIsCdromDrive drives;
  int selection;  // the user's selection when the dialog ends (-1: none)
  int command;
  const char* expected;  // g_driveName after the end, starting from "g:"
};

void PrintTo(const TEndCase& c, std::ostream* os) { *os << c.label; }

class SelectDriveEndTest : public ::testing::TestWithParam<TEndCase> {};

TEST_P(SelectDriveEndTest, OkTakesAValidSelectionCancelKeepsTheName) {
  const TEndCase& c = GetParam();
  char name[256] = "g:";
  memset(name + 3, 'x', sizeof name - 4);  // a tail that must stay past the NUL
  name[sizeof name - 1] = 0;
  TSelectDriveState state = SelectDriveInit(c.drives, name);
  state.selection = c.selection;
  SelectDriveEnd(state, c.command, name);
  EXPECT_STREQ(name, c.expected);
  EXPECT_EQ(name[3], 'x');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectDriveEndTest,
    ::testing::Values(
        TEndCase{"ok_sets_selected", DrivesDEF, 2, E_ID_OK, "f:"},
        TEndCase{"ok_first", DrivesDEF, 0, E_ID_OK, "d:"},
        TEndCase{"cancel_keeps_whatever_was_selected", DrivesDEF, 2, E_ID_CANCEL, "g:"},
        TEndCase{"ok_without_selection", DrivesDEF, -1, E_ID_OK, "g:"},
        TEndCase{"ok_past_the_list", DrivesDEF, 3, E_ID_OK, "g:"},
        TEndCase{"empty_list_ok", NoDrives, -1, E_ID_OK, "g:"},
        TEndCase{"empty_list_ok_with_stale_index", NoDrives, 0, E_ID_OK, "g:"},
        TEndCase{"homepage_button_is_no_end", DrivesDEF, 1, E_ID_HOMEPAGE, "g:"}),
    [](const ::testing::TestParamInfo<TEndCase>& info) { return std::string(info.param.label); });

TEST(SelectDrive, PreselectedCurrentDriveKeptByOk) {
  char name[256] = "e:";
  TSelectDriveState state = SelectDriveInit(DrivesDEF, name);
  SelectDriveEnd(state, E_ID_OK, name);
  EXPECT_STREQ(name, "e:");
}

// Letters before d have no optical drive behind them, and only letters name
// drives at all.
TEST(SelectDrive, OnlyLettersFromDOnCanBeOpticalDrives) {
  for (char c : {'a', 'b', 'c', 'A', 'D', '0', ':', '\0', '\xE9'})
    EXPECT_FALSE(IsCdromDrive(c)) << static_cast<int>(c);
}

}  // namespace
