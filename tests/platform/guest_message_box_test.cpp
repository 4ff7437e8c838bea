// Message boxes raised by guest activity: shown once per run for the same
// caption and text, the second occurrence logged once, later ones dropped.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/message_box.h"
#include "platform/debug_log.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(GuestMessageBox, EachTextShownOnceThenLoggedOnce) {
  CScratchDir dir("guest_box_test");
  ASSERT_TRUE(dir.ok());
  // No display: the box is its line on stderr.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const uint8_t oldSwitch = g_logEnabled;
  g_logEnabled = 1;
  LogRestart((dir.path() + "/log.txt").c_str());

  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 1000; ++i) ShowGuestMessageBox("guest box A", "text one", E_MESSAGE_INFO);
  ShowGuestMessageBox("guest box A", "text two", E_MESSAGE_INFO);  // another text
  ShowGuestMessageBox("guest box B", "text one", E_MESSAGE_INFO);  // another caption
  ShowGuestMessageBox("guest box B", "text one", E_MESSAGE_INFO);
  const std::string err = ::testing::internal::GetCapturedStderr();

  LogRestart();
  g_logEnabled = oldSwitch;
  const std::string log = ReadFileText(dir.path() + "/log.txt");

  EXPECT_EQ(err, "guest box A: text one\nguest box A: text two\nguest box B: text one\n");
  EXPECT_EQ(Count(log, "\n"), 2u) << log;
  EXPECT_EQ(Count(log, "guest box A"), 1u) << log;
  EXPECT_EQ(Count(log, "text one"), 2u) << log;
  EXPECT_EQ(Count(log, "guest box B"), 1u) << log;
}

}  // namespace
