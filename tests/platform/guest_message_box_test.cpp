// Message boxes raised by guest activity: one box per source and run, the
// source's other texts on stderr and in the debug log once each, repeats
// logged once; and no box at all once the program is asked to close.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/close_request.h"
#include "platform/debug_log.h"
#include "platform/message_box.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::vector<std::string> g_shown;

bool RecordBox(const char* caption, const char* text, TMessageIcon) {
  g_shown.push_back(std::string(caption) + ": " + text);
  return true;
}

// An environment that looks like a display to the message box, with the
// boxes recorded instead of shown; put back after.
class FakeDisplay {
 public:
  FakeDisplay() {
    Keep("SDL_VIDEODRIVER", &driver_);
    Keep("DISPLAY", &display_);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":9999", 1);
    oldPresenter_ = g_messageBoxPresenter;
    g_messageBoxPresenter = RecordBox;
    g_shown.clear();
  }
  ~FakeDisplay() {
    g_messageBoxPresenter = oldPresenter_;
    Restore("SDL_VIDEODRIVER", driver_);
    Restore("DISPLAY", display_);
    ClearCloseRequestForTests();
  }

 private:
  static void Keep(const char* name, std::string* value) {
    const char* v = getenv(name);
    *value = v ? v : std::string(1, '\0');
  }
  static void Restore(const char* name, const std::string& value) {
    if (value == std::string(1, '\0'))
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }
  std::string driver_, display_;
  TMessageBoxPresenter oldPresenter_;
};

TEST(GuestMessageBox, OneBoxPerSourceOtherTextsOnStderrAndInTheLog) {
  CScratchDir dir("guest_box_test");
  ASSERT_TRUE(dir.ok());
  // No display: the box is its line on stderr.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const uint8_t oldSwitch = g_logEnabled;
  g_logEnabled = 1;
  LogRestart((dir.path() + "/log.txt").c_str());

  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 1000; ++i) ShowGuestMessageBox("source a", "box A", "text one", E_MESSAGE_INFO);
  for (int i = 0; i < 1000; ++i) ShowGuestMessageBox("source a", "box A", "text two", E_MESSAGE_INFO);
  ShowGuestMessageBox("source b", "box A", "text one", E_MESSAGE_INFO);  // another source
  ShowGuestMessageBox("source b", "box A", "text one", E_MESSAGE_INFO);
  const std::string err = ::testing::internal::GetCapturedStderr();

  LogRestart();
  g_logEnabled = oldSwitch;
  const std::string log = ReadFileText(dir.path() + "/log.txt");

  EXPECT_EQ(err, "box A: text one\nbox A: text two\nbox A: text one\n");
  // Each box, each other text, and one repetition of each text.
  EXPECT_EQ(Count(log, "\n"), 6u) << log;
  EXPECT_EQ(Count(log, "text one"), 4u) << log;
  EXPECT_EQ(Count(log, "text two"), 2u) << log;
}

// A guest that raises a box with another command code each time: one box,
// and the other codes on stderr, once each.
TEST(GuestMessageBox, ManyTextsOfOneSourceOpenOneBox) {
  FakeDisplay display;
  ::testing::internal::CaptureStderr();
  for (int round = 0; round < 3; ++round) {
    for (int code = 0x41; code <= 0xFF; ++code) {
      char text[64];
      snprintf(text, sizeof text, "gd-rom command %x not supported", code);
      ShowGuestMessageBox("bad packet", "ERROR", text, E_MESSAGE_ERROR);
    }
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_shown, std::vector<std::string>{"ERROR: gd-rom command 41 not supported"});
  EXPECT_EQ(Count(err, "\n"), 0xFFu - 0x41 + 1) << err.substr(0, 200);
  EXPECT_EQ(Count(err, "ERROR: gd-rom command ff not supported\n"), 1u);
}

// Once the program is asked to close no box opens, guest-raised or not;
// the text still goes to stderr.
TEST(GuestMessageBox, CloseRequestOpensNoFurtherBox) {
  FakeDisplay display;
  ShowMessageBox("caption", "before", E_MESSAGE_INFO);
  RequestClose();
  ::testing::internal::CaptureStderr();
  ShowMessageBox("caption", "after", E_MESSAGE_ERROR);
  ShowGuestMessageBox("closing source", "guest", "after", E_MESSAGE_ERROR);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_shown, std::vector<std::string>{"caption: before"});
  EXPECT_EQ(err, "caption: after\nguest: after\n");
}

}  // namespace
