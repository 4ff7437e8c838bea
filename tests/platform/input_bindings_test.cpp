// The bindings file "tolvena_controls.cfg": the defaults, the text of each
// kind of control, round trips, and the files that give the defaults.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/input_bindings.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

namespace {

// Binary mode writes the text byte for byte, so the carriage returns of a test line reach the file
// unchanged.
void WriteText(const char* path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

class InputBindingsTest : public ::testing::Test {
 protected:
  // The keyboard's layout comes with the video subsystem.
  void SetUp() override {
    // Each test stops here if its scratch directory could not be made.
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
  // A binding counts as present when FormatInputBindingLine gives exactly that line, wherever it
  // sits in the vector.
  static bool Has(const std::vector<TInputBinding>& b, const std::string& line) {
    return std::any_of(b.begin(), b.end(),
                       [&](const TInputBinding& x) { return FormatInputBindingLine(x) == line; });
  }
  CScratchDir dir_{"tolvena_bindings"};
};

TEST_F(InputBindingsTest, Defaults) {
  const std::vector<TInputBinding> d = DefaultInputBindings();
  // The count is 15 keyboard bindings plus 13 for each of two controllers, 41 in all.
  EXPECT_EQ(d.size(), 15u + 2 * 13u);
  // All 15 keyboard lines are checked, the controllers only by sample; controller2's actions are
  // controller1's plus 17, as 2+17=19 for a, 11+17=28 for lefty and 13+17=30 for lefttrigger.
  for (const char* line :
       {"4 keyboard Up", "5 keyboard Down", "6 keyboard Left", "7 keyboard Right", "3 keyboard Return",
        "2 keyboard A", "1 keyboard S", "9 keyboard Z", "8 keyboard X", "17 keyboard K",
        "16 keyboard I", "14 keyboard J", "15 keyboard L", "13 keyboard W", "12 keyboard E",
        "2 controller1 a", "1 controller1 b", "9 controller1 x", "8 controller1 y",
        "3 controller1 start", "4 controller1 dpup", "7 controller1 dpright",
        "10 controller1 leftx", "11 controller1 lefty", "13 controller1 lefttrigger",
        "12 controller1 righttrigger", "19 controller2 a", "28 controller2 lefty",
        "30 controller2 lefttrigger"})
    EXPECT_TRUE(Has(d, line)) << line;
}

TEST_F(InputBindingsTest, RoundTripOfEveryKindOfControl) {
  std::vector<TInputBinding> b = DefaultInputBindings();
  // One line for each written form: a hat with its direction, a raw axis with or without a sign, a
  // raw button, a named axis half, and key names that contain a space.
  const char* extra[] = {"5 controller3 hat 0 down", "1 controller4 axis 2-", "10 controller4 axis 0",
                         "11 controller2 axis 13+", "20 controller3 button 12",
                         "21 controller1 lefty-", "22 controller1 rightx+", "34 keyboard Keypad 2",
                         "33 keyboard Left Shift"};
  for (const char* line : extra) {
    TInputBinding x;
    ASSERT_TRUE(ParseInputBindingLine(line, &x)) << line;
    // Each form must format back to the very text it was parsed from.
    EXPECT_EQ(FormatInputBindingLine(x), line);
    b.push_back(x);
  }
  ASSERT_EQ(SaveInputBindings(kInputBindingsFileName, b), 0);
  const std::string text = ReadFileText(kInputBindingsFileName);
  // The newlines on both sides make each match a whole line; "34 keyboard Keypad 2" is the last
  // binding pushed, so its match also shows that the file ends with a newline.
  EXPECT_NE(text.find("\n10 controller1 leftx\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n34 keyboard Keypad 2\n"), std::string::npos) << text;
  // Loading gives back every binding in its saved order.
  EXPECT_EQ(LoadInputBindings(kInputBindingsFileName), b);
  // Nothing bound is kept as nothing.
  ASSERT_EQ(SaveInputBindings(kInputBindingsFileName, {}), 0);
  EXPECT_TRUE(LoadInputBindings(kInputBindingsFileName).empty());
}

TEST_F(InputBindingsTest, CommentsBlankLinesAndCarriageReturns) {
  // Mixed line ends, a blank line, comments and a final line without a newline; "2 keyboard Q"
  // coming back shows the "\r" is not taken into the key name.
  WriteText(kInputBindingsFileName, "# mine\r\n\n2 keyboard Q\r\n19 controller1 b\n# end");
  const auto b = LoadInputBindings(kInputBindingsFileName);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(FormatInputBindingLine(b[0]), "2 keyboard Q");
  EXPECT_EQ(FormatInputBindingLine(b[1]), "19 controller1 b");
}

TEST_F(InputBindingsTest, AMissingFileOrABadLineGivesTheDefaults) {
  const auto defaults = DefaultInputBindings();
  EXPECT_EQ(LoadInputBindings(kInputBindingsFileName), defaults);
  // Actions outside 1 to 34, leading zeros, a lowercase key name, an unknown device, controllers
  // outside 1 to 4, doubled or trailing spaces, missing fields and signs or numbers where none are
  // allowed.
  const char* bad[] = {
      "0 keyboard A", "35 keyboard A", "-1 keyboard A", "x keyboard A", "00002 keyboard A",
      "2 keyboard NoSuchKey", "2 keyboard a", "2 mouse a", "2 controller0 a", "2 controller5 a",
      "2 keyboard", "2", "2  keyboard A", "2 keyboard A ", "2 controller1 nosuch",
      "2 controller1 a+", "2 controller1 axis", "2 controller1 axis x", "2 controller1 button -1",
      "2 controller1 button 99999", "2 controller1 hat 0 north", "2 controller1 hat up",
      "2 controller1 A", "2 controller1 leftx+-",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    TInputBinding x;
    EXPECT_FALSE(ParseInputBindingLine(line, &x));
    // One bad line between two good ones makes the whole file give the defaults, not the two good
    // bindings.
    WriteText(kInputBindingsFileName, std::string("3 keyboard Q\n") + line + "\n4 keyboard W\n");
    EXPECT_EQ(LoadInputBindings(kInputBindingsFileName), defaults);
  }
  // A line longer than any binding.
  WriteText(kInputBindingsFileName, "3 keyboard " + std::string(400, 'Q') + "\n");
  EXPECT_EQ(LoadInputBindings(kInputBindingsFileName), defaults);
  // A directory in the file's place.
  remove(kInputBindingsFileName);
  ASSERT_EQ(mkdir(kInputBindingsFileName, 0700), 0);
  EXPECT_EQ(LoadInputBindings(kInputBindingsFileName), defaults);
}

TEST_F(InputBindingsTest, AFailedSaveKeepsTheOldFile) {
  ASSERT_EQ(SaveInputBindings(kInputBindingsFileName, DefaultInputBindings()), 0);
  const std::string before = ReadFileText(kInputBindingsFileName);
  // The current directory loses write permission, so the save cannot create or replace entries in
  // it.
  ASSERT_EQ(chmod(".", 0500), 0);
  // Root ignores the permission bits; then the save may succeed and the checks below are skipped.
  const bool root = access(".", W_OK) == 0;
  TInputBinding x;
  ASSERT_TRUE(ParseInputBindingLine("2 keyboard Q", &x));
  const int error = SaveInputBindings(kInputBindingsFileName, {x});
  // Restored before any check, so the rest of the test can write again.
  chmod(".", 0700);
  if (!root) {
    EXPECT_NE(error, 0);
    EXPECT_EQ(ReadFileText(kInputBindingsFileName), before);
  }
  // A directory in the file's place: the save fails, nothing is removed.
  remove(kInputBindingsFileName);
  ASSERT_EQ(mkdir(kInputBindingsFileName, 0700), 0);
  // Saving over a directory fails, and the directory stays in place.
  EXPECT_NE(SaveInputBindings(kInputBindingsFileName, {x}), 0);
  struct stat st;
  ASSERT_EQ(stat(kInputBindingsFileName, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
