// The command-line option scan: only the first argument is searched; a name
// that ends it takes the second argument as its value.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "shell/boot.h"

namespace {

// One call of ParseOption and its expected outcome. label names the test instance; length is the
// expected return, with -1 for a refused value and 0 for an absent option or an empty value; value
// is the text expected in the buffer.
struct TOptionCase {
  const char* label;
  const char* arg1;
  const char* arg2;
  const char* name;
  int length;
  const char* value;
};

// Lets gtest print a failing case by its label instead of dumping the struct's bytes.
void PrintTo(const TOptionCase& c, std::ostream* os) { *os << c.label; }

const std::string k255(255, 'v');
// 255 'v' then 45 'w', 300 characters in all: a value cut at 255 would show as a wrong value, not
// only a wrong length.
const std::string k300 = std::string(255, 'v') + std::string(45, 'w');
const std::string kFile255 = "-file " + k255;
// The trailing option checks that even a 300-character value stops at the blank before "-ip_bin".
const std::string kFile300 = "-file " + k300 + " -ip_bin 1";
const std::string kQuoted300 = "-file \"" + k300 + "\"";
// The longest value taken, and one character more.
const std::string kLongest(kOptionValueSize - 1, 'p');
// kOptionValueSize characters: one more than the buffer can hold next to its terminator, while
// kLongest plus its terminator fills the buffer exactly.
const std::string kTooLong = kLongest + "q";
const std::string kFileLongest = "-file " + kLongest + " -ip_bin 1";
const std::string kFileTooLong = "-file " + kTooLong + " -ip_bin 1";
const std::string kQuotedTooLong = "-file \"" + kTooLong + "\"";

// Each row is one scan of arg1, with arg2 used only when the name ends arg1. For example,
// "two_blanks_empty" has a blank after "-file" and then another, so the value is empty and the
// length 0. "other_option_after_too_long" shows that refusing -file still lets -ip_bin be found.
const TOptionCase kOptionCases[] = {
    {"two_arguments", "-file", "x.iso", "file", 5, "x.iso"},
    {"colon", "-file:x.iso", nullptr, "file", 5, "x.iso"},
    {"minus_separator", "-file-x.bin", nullptr, "file", 5, "x.bin"},
    {"after_other_option", "-ip_bin 1 -file x.iso", nullptr, "file", 5, "x.iso"},
    {"before_other_option", "-ip_bin 1 -file x.iso", nullptr, "ip_bin", 1, "1"},
    {"name_is_whole_word", "-filex a", nullptr, "file", 0, ""},
    {"prefix_of_name", "-fil a", nullptr, "file", 0, ""},
    {"case_sensitive", "-FILE a", nullptr, "file", 0, ""},
    {"two_blanks_empty", "-file  x", nullptr, "file", 0, ""},
    {"double_minus", "--file x", nullptr, "file", 1, "x"},
    {"quoted_value", "-file \"a b:c\" -ip_bin 1", nullptr, "file", 5, "a b:c"},
    {"unterminated_quote", "-file \"a b", nullptr, "file", 3, "a b"},
    {"value_ends_at_blank", "-file a b", nullptr, "file", 1, "a"},
    {"minus_inside_value", "-file my-game.bin", nullptr, "file", 11, "my-game.bin"},
    {"quotes_not_part_of_name", "-\"fi\"le x", nullptr, "file", 1, "x"},
    {"quoted_colon_in_name", "-\"a:b\" v", nullptr, "a:b", 1, "v"},
    {"colon_ends_name", "-a:b v", nullptr, "a:b", 0, ""},
    {"name_ends_arg1_no_arg2", "-file", nullptr, "file", 0, ""},
    {"name_ends_arg1_arg2_whole", "x -file", "my game.bin", "file", 11,
     "my game.bin"},
    {"ip_bin_takes_any_arg2", "-file x -ip_bin", "yes", "ip_bin", 3, "yes"},
    {"arg2_unused_mid_arg1", "-file x.bin", "y.bin", "file", 5, "x.bin"},
    {"arg2_never_scanned", "x.bin", "-file y.bin", "file", 0, ""},
    {"empty_arg1", "", "x", "file", 0, ""},
    {"minus_alone", "-", nullptr, "file", 0, ""},
    {"other_option_absent", "-file x.bin", nullptr, "ip_bin", 0, ""},
    {"drive_found_by_scan", "-drive e -file x", nullptr, "drive", 1, "e"},
    {"value_255", kFile255.c_str(), nullptr, "file", 255, k255.c_str()},
    // Values are taken whole up to the path limit, and refused beyond it.
    {"value_300_whole", kFile300.c_str(), nullptr, "file", 300, k300.c_str()},
    {"quoted_300_whole", kQuoted300.c_str(), nullptr, "file", 300, k300.c_str()},
    {"arg2_300_whole", "-file", k300.c_str(), "file", 300, k300.c_str()},
    {"value_longest_whole", kFileLongest.c_str(), nullptr, "file",
     static_cast<int>(kOptionValueSize - 1), kLongest.c_str()},
    {"arg2_longest_whole", "-file", kLongest.c_str(), "file",
     static_cast<int>(kOptionValueSize - 1), kLongest.c_str()},
    {"value_too_long_refused", kFileTooLong.c_str(), nullptr, "file", -1, ""},
    {"quoted_too_long_refused", kQuotedTooLong.c_str(), nullptr, "file", -1, ""},
    {"arg2_too_long_refused", "-file", kTooLong.c_str(), "file", -1, ""},
    {"other_option_after_too_long", kFileTooLong.c_str(), nullptr, "ip_bin", 1, "1"},
};

class ParseOptionTable : public ::testing::TestWithParam<TOptionCase> {};

TEST_P(ParseOptionTable, ValueAndLength) {
  const TOptionCase& c = GetParam();
  // The buffer plus a guard that must stay untouched.
  char buffer[kOptionValueSize + 64];
  // 0x5A in every byte makes both a missing terminator and a write past kOptionValueSize visible;
  // EXPECT_STREQ below relies on ParseOption writing the terminator.
  memset(buffer, 0x5A, sizeof buffer);
  int n = ParseOption(c.arg1, c.arg2, c.name, buffer);
  EXPECT_EQ(n, c.length);
  EXPECT_STREQ(buffer, c.value);
  // Only the guard bytes from kOptionValueSize onward are checked, and ASSERT stops the test at
  // the first changed byte.
  for (size_t i = kOptionValueSize; i < sizeof buffer; ++i)
    ASSERT_EQ(buffer[i], 0x5A) << "written past the value buffer at " << i;
  // Without a buffer the length is the same.
  EXPECT_EQ(ParseOption(c.arg1, c.arg2, c.name, nullptr), c.length);
}

// The lambda names each instance by its label, so labels must be unique and hold only letters,
// digits and underscores, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(
    Options, ParseOptionTable, ::testing::ValuesIn(kOptionCases),
    [](const ::testing::TestParamInfo<TOptionCase>& info) {
      return std::string(info.param.label);
    });

// A null arg1 returns 0 and leaves the buffer untouched, even though arg2 holds a value.
TEST(ParseOption, AbsentTextLeavesBufferUntouched) {
  char buffer[kOptionValueSize] = "keep";
  EXPECT_EQ(ParseOption(nullptr, "x.bin", "file", buffer), 0);
  EXPECT_STREQ(buffer, "keep");
}

// Unlike the null case, text without the option empties the buffer, so stale contents never look
// like a found value.
TEST(ParseOption, AbsentOptionEmptiesBuffer) {
  char buffer[kOptionValueSize] = "stale";
  EXPECT_EQ(ParseOption("-drive e", nullptr, "file", buffer), 0);
  EXPECT_STREQ(buffer, "");
}

}  // namespace
