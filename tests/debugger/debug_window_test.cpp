// The debugger window base without a window system: cells recorded by a
// painting subclass, scrolling by lines and pages, repainting only when
// invalidated; the command box's contract; the SH-4 command parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debugger/debug_window.h"
#include "debugger/sh4_debug_command.h"

namespace {

// Paints one line per visible row, numbered by its scroll position, and
// records what reaches the subclass.
class CLinesWindow : public CDebugWindow {
 public:
  // Each paint counts itself and records one cell per visible row, text = top + row. Row 1 asks
  // for cyan text, row 2 for a green bar, and every other colour or bar passed is 0, which the
  // colour tests use.
  void Paint() override {
    ++paints;
    for (int row = 0; row < VisibleLines(); ++row) {
      const std::string text = std::to_string(top + row);
      DrawCell(0, row, text.c_str(), row == 1 ? kDebugCyan : 0, row == 2 ? kDebugGreen : 0);
    }
  }
  // Only the scroll amounts and the moved top are recorded, so a test can check the page and line
  // keys by their amounts, and the next paint numbers its cells from the new top.
  void Scroll(int lines) override {
    scrolls.push_back(lines);
    top += lines;
  }
  void OnKey(int key) override { keys.push_back(key); }
  void OnShow() override { ++shows; }
  void OnRefresh() override { ++refreshes; }

  // Counters read by the tests: Cells() should raise paints only after an invalidation, and Show()
  // and Refresh() should reach the subclass hooks once per call.
  int paints = 0, shows = 0, refreshes = 0, top = 0;
  std::vector<int> scrolls, keys;
};

TEST(DebugWindow, ColumnWidthFollowsThePitchBit) {
  struct {
    int average;
    bool pitchBit;
    int width;
  } const cases[] = {{7, true, 10}, {7, false, 7}, {8, true, 12}, {8, false, 8}, {1, true, 1}, {0, true, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(DebugColumnWidth(c.average, c.pitchBit), c.width) << c.average << " " << c.pitchBit;
}

TEST(DebugWindow, HasASizeAndAFontBeforeTheHostMeasuresThem) {
  CLinesWindow w;
  w.Create("registers", 600, 200, 310, 300);
  EXPECT_GT(w.lineHeight(), 0);
  EXPECT_GT(w.columnWidth(), 0);
  EXPECT_EQ(w.clientHeight(), 300);
  // A client height of 300 is divided by whatever line height the default font has, so
  // VisibleLines holds before any SetFont call.
  EXPECT_EQ(w.VisibleLines(), 300 / w.lineHeight());
  // A font without size is not taken: the listing divides by the line height.
  w.SetFont(0, 0, false);
  EXPECT_GT(w.lineHeight(), 0);
  w.SetFont(7, 16, true);
  EXPECT_EQ(w.columnWidth(), 10);
  EXPECT_EQ(w.lineHeight(), 16);
}

TEST(DebugWindow, PageAndLineKeysScrollAndTheOthersGoToTheSubclass) {
  CLinesWindow w;
  w.Create("list", 0, 0, 200, 100);
  w.SetFont(7, 16, false);
  // At height 100 with 16-pixel lines, 100 / 16 = 6 rows, so page keys scroll by ±6 and arrows by
  // ±1. F10, Enter and B are not scroll keys and reach OnKey in order.
  for (int key : {E_DEBUG_KEY_PAGE_UP, E_DEBUG_KEY_PAGE_DOWN, E_DEBUG_KEY_UP, E_DEBUG_KEY_DOWN,
                  E_DEBUG_KEY_F10, E_DEBUG_KEY_ENTER, E_DEBUG_KEY_B})
    w.KeyDown(key);
  EXPECT_EQ(w.scrolls, (std::vector<int>{-6, 6, -1, 1}));
  EXPECT_EQ(w.keys, (std::vector<int>{E_DEBUG_KEY_F10, E_DEBUG_KEY_ENTER, E_DEBUG_KEY_B}));

  // Lower than one line: no page to scroll and nothing to list.
  w.Resize(200, 10);
  // 10 / 16 = 0 visible rows, so a page is 0 lines. The scroll is still passed to the subclass, as
  // an amount of 0.
  w.KeyDown(E_DEBUG_KEY_PAGE_DOWN);
  EXPECT_EQ(w.scrolls.back(), 0);
  EXPECT_TRUE(w.Cells().empty());
}

TEST(DebugWindow, PaintsOnlyWhenInvalidated) {
  CLinesWindow w;
  w.Create("list", 0, 0, 200, 64);
  w.SetFont(7, 16, false);
  w.Cells();
  w.Cells();
  EXPECT_EQ(w.paints, 1);
  // Height 64 with 16-pixel lines gives 4 rows. From here paints rises: Refresh → 2, ScrollBy → 3,
  // the 32-pixel resize (2 rows) → 4, the 20-pixel font (32 / 20 = 1 row) → 5.
  w.Resize(200, 64);  // the same size: nothing changed
  w.Cells();
  EXPECT_EQ(w.paints, 1);
  w.Refresh();
  EXPECT_EQ(w.refreshes, 1);
  EXPECT_EQ(w.Cells().size(), 4u);
  EXPECT_EQ(w.paints, 2);
  w.ScrollBy(3);
  EXPECT_EQ(w.Cells()[0].text, "3");
  w.Resize(200, 32);
  EXPECT_EQ(w.Cells().size(), 2u);
  w.SetFont(8, 20, false);
  EXPECT_EQ(w.Cells().size(), 1u);
  EXPECT_EQ(w.paints, 5);
  // Drawing outside Paint records nothing.
  w.DrawCell(0, 0, "stray", kDebugRed, 0);
  EXPECT_EQ(w.Cells().size(), 1u);
}

TEST(DebugWindow, AColourOfZeroKeepsTheLastOneAndABarIsRecorded) {
  CLinesWindow w;
  w.Create("list", 0, 0, 200, 64);
  w.SetFont(7, 16, false);
  // Row 2 passes colour 0 and keeps row 1's cyan. Row 3 passes a bar of 0 and its bar stays 0, so
  // the bar is not carried over the way the text colour is.
  const std::vector<TDebugCell>& cells = w.Cells();
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].colour, kDebugYellow);  // the default text colour
  EXPECT_EQ(cells[1].colour, kDebugCyan);
  EXPECT_EQ(cells[2].colour, kDebugCyan);  // kept
  EXPECT_EQ(cells[2].bar, kDebugGreen);
  EXPECT_EQ(cells[3].bar, 0u);
  // Each paint starts from the default colour again.
  w.Refresh();
  EXPECT_EQ(w.Cells()[0].colour, kDebugYellow);
}

TEST(DebugWindow, CreatedWindowsAreListedUntilDestroyed) {
  const size_t before = CDebugWindow::All().size();
  {
    CLinesWindow a, b;
    a.Create("a", 0, 0, 10, 10);
    b.Create("b", 0, 0, 10, 10);
    // Calling Create again on a live window replaces its caption without adding a second entry to
    // All(). The size check at the end of this scope relies on the destructor removing a.
    a.Create("a again", 0, 0, 10, 10);  // made anew, listed once
    EXPECT_EQ(CDebugWindow::All().size(), before + 2);
    EXPECT_EQ(a.caption(), "a again");
    b.Destroy();
    EXPECT_FALSE(b.created());
    EXPECT_EQ(CDebugWindow::All().size(), before + 1);
    a.Show();
    EXPECT_TRUE(a.visible());
    EXPECT_EQ(a.shows, 1);
    a.Hide();
    EXPECT_FALSE(a.visible());
  }
  EXPECT_EQ(CDebugWindow::All().size(), before);
}

// --- the command box --------------------------------------------------------

struct TScriptedBox {
  static bool answer;
  static std::string text;
  static bool Run(std::string* out, const char*, int, int, int, int) {
    if (answer) *out = text;
    return answer;
  }
};
bool TScriptedBox::answer = false;
std::string TScriptedBox::text;

TEST(DebugCommandBox, EnterGivesTheTextCutToTheBufferAndCancelLeavesIt) {
  char buffer[kSh4CommandSize] = "old";
  // With g_editTextHost unset, EditTextBox fails and the buffer keeps "old".
  EXPECT_FALSE(EditTextBox(buffer, sizeof buffer, "edit text", 0, 0, 150, 80));  // no host
  EXPECT_STREQ(buffer, "old");

  g_editTextHost = &TScriptedBox::Run;
  TScriptedBox::answer = false;
  EXPECT_FALSE(EditTextBox(buffer, sizeof buffer, "edit text", 0, 0, 150, 80));
  EXPECT_STREQ(buffer, "old");

  TScriptedBox::answer = true;
  TScriptedBox::text = "";
  EXPECT_TRUE(EditTextBox(buffer, sizeof buffer, "edit text", 0, 0, 150, 80));
  EXPECT_STREQ(buffer, "");

  TScriptedBox::text = std::string(600, 'G');
  // 600 characters do not fit the buffer and are cut to 511.
  EXPECT_TRUE(EditTextBox(buffer, sizeof buffer, "edit text", 0, 0, 150, 80));
  EXPECT_EQ(std::string(buffer), std::string(511, 'G'));
  // g_editTextHost is global, so it is reset here to leave later tests without a host.
  g_editTextHost = nullptr;
}

// --- the SH-4 commands --------------------------------------------------------

TEST(Sh4DebugCommand, ParsesEachSpellingOrIgnoresIt) {
  struct {
    const char* text;
    TSh4DebugCommandKind kind;
    int reg;
    uint32_t value;
  } const cases[] = {
      {"R 4 8C010000", E_SH4_COMMAND_SET_REGISTER, 4, 0x8C010000},
      {"r 4 ff", E_SH4_COMMAND_SET_REGISTER, 4, 0xFF},
      {"R 15 1", E_SH4_COMMAND_SET_REGISTER, 15, 1},
      {"R 0 0", E_SH4_COMMAND_SET_REGISTER, 0, 0},
      {"R 16 0", E_SH4_COMMAND_NONE, 0, 0},  // no such register
      {"R -1 0", E_SH4_COMMAND_NONE, 0, 0},
      {"R 4", E_SH4_COMMAND_NONE, 0, 0},           // no value
      {"R 4 8C010000 junk", E_SH4_COMMAND_SET_REGISTER, 4, 0x8C010000},
      {"R 8C010000", E_SH4_COMMAND_NONE, 0, 0},    // one number only
      {"RX4 5", E_SH4_COMMAND_NONE, 0, 0},
      {"D 8CFFFFCC", E_SH4_COMMAND_SHOW_MEMORY, 0, 0x8CFFFFCC},
      {"d 8cffffcc", E_SH4_COMMAND_SHOW_MEMORY, 0, 0x8CFFFFCC},
      {"G 8C0000", E_SH4_COMMAND_BREAKPOINT, 0, 0x8C0000},  // eight characters: enough
      {"G 8C010020", E_SH4_COMMAND_BREAKPOINT, 0, 0x8C010020},
      {"g 8c010020", E_SH4_COMMAND_BREAKPOINT, 0, 0x8C010020},
      {"G 1000", E_SH4_COMMAND_NONE, 0, 0},  // too short to be an address
      {"G XYZXYZ", E_SH4_COMMAND_NONE, 0, 0},  // no digits
      {"F 8C010010", E_SH4_COMMAND_FAST_BREAKPOINT, 0, 0x8C010010},
      {"f 0c010010", E_SH4_COMMAND_FAST_BREAKPOINT, 0, 0x0C010010},
      {"X 8C010000", E_SH4_COMMAND_NONE, 0, 0},
      {"C", E_SH4_COMMAND_TRACE, 0, 0},
      {"c", E_SH4_COMMAND_TRACE, 0, 0},
      {"P", E_SH4_COMMAND_PATCH, 0, 0},
      {"D", E_SH4_COMMAND_DRAW_LISTS, 0, 0},
      {"X", E_SH4_COMMAND_NONE, 0, 0},
      {"CC", E_SH4_COMMAND_NONE, 0, 0},
      {"", E_SH4_COMMAND_NONE, 0, 0},
  };
  // reg is compared only for set-register results, and value only when a command was recognised.
  // The zeros in the E_SH4_COMMAND_NONE rows are therefore never checked.
  for (const auto& c : cases) {
    const TSh4DebugCommand command = ParseSh4DebugCommand(c.text);
    EXPECT_EQ(command.kind, c.kind) << '"' << c.text << '"';
    if (command.kind == E_SH4_COMMAND_SET_REGISTER) {
      EXPECT_EQ(command.reg, c.reg) << c.text;
    }
    if (command.kind != E_SH4_COMMAND_NONE) {
      EXPECT_EQ(command.value, c.value) << c.text;
    }
  }
}

TEST(Sh4DebugCommand, ALongLineIsCutAt511Characters) {
  // The address's digits past character 511 are not read.
  std::string text = "G " + std::string(509 - 8, '0') + "8C010000" + "FF";
  const TSh4DebugCommand command = ParseSh4DebugCommand(text.c_str());
  EXPECT_EQ(command.kind, E_SH4_COMMAND_BREAKPOINT);
  EXPECT_EQ(command.value, 0x8C010000u);
}

}  // namespace
