// Message boxes without a display: the text goes to stderr in UTF-8 and
// nothing waits for an answer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/message_box.h"

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("SDL_VIDEODRIVER");
    hadDriver_ = old != nullptr;
    if (old) oldDriver_ = old;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  void TearDown() override {
    if (hadDriver_)
      setenv("SDL_VIDEODRIVER", oldDriver_.c_str(), 1);
    else
      unsetenv("SDL_VIDEODRIVER");
  }
  bool hadDriver_ = false;
  std::string oldDriver_;
};

TEST_F(MessageBoxTest, BothKindsWriteCaptionAndTextInUtf8) {
  // Code page 1252: 0x80 is the euro sign, 0xBF the inverted question mark.
  ::testing::internal::CaptureStderr();
  ShowMessageBox("Caption \x80", "text \xBF", E_MESSAGE_INFO);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Caption \xE2\x82\xAC: text \xC2\xBF\n");

  ::testing::internal::CaptureStderr();
  const bool yes = AskYesNo("Question", "go on\r\n\xBFsi?");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Question: go on\r\n\xC2\xBFsi?\n");
  EXPECT_FALSE(yes);  // no display: the answer is No
}

}  // namespace
