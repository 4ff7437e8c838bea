// The debug log: silent when off, one flushed line per call when on, the
// file emptied by the first line of a run.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "platform/debug_log.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Each test runs in a fresh working directory, with the log closed and the
// switch restored afterwards.
class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.reset(new CScratchDir("debug_log_test"));
    ASSERT_TRUE(scratch_->ok());
    dir_ = scratch_->path();
    oldSwitch_ = g_logEnabled;
    LogRestart();
  }
  void TearDown() override {
    LogRestart();
    g_logEnabled = oldSwitch_;
    scratch_.reset();
  }
  std::unique_ptr<CScratchDir> scratch_;
  std::string dir_;
  uint8_t oldSwitch_ = 0;
};

TEST_F(DebugLog, SwitchIsOffInNormalBuilds) {
#ifdef TOLVENA_DEBUG_LOG
  EXPECT_EQ(oldSwitch_, 1);
#else
  EXPECT_EQ(oldSwitch_, 0);
#endif
}

TEST_F(DebugLog, OffCreatesNoFileHoweverManyLines) {
  g_logEnabled = 0;
  for (int i = 0; i < 10000; ++i)
    LogPrintf("WARNING_L1::HWRegisters::ReadDword (%x)at %08X at %08x", i,
              0x005F6900u, 0x8C010000u);
  AssertLog("x.cpp", 1, "false");
  EXPECT_FALSE(Exists("kk2.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(DebugLog, OnEmptiesTheFileOnceAndFlushesEveryLine) {
  { std::ofstream("kk2.txt") << "left over from an earlier run\n"; }
  g_logEnabled = 1;
  LogPrintf("INFO::first %d", 1);
  // Read back while the log still holds the file open.
  EXPECT_EQ(ReadFileText("kk2.txt"), "INFO::first 1\n");
  LogPrintf("WARNING_L1::second %08X", 0xABCDu);
  EXPECT_EQ(ReadFileText("kk2.txt"), "INFO::first 1\nWARNING_L1::second 0000ABCD\n");
  // Only the first line of a run empties the file.
  LogPrintf("third");
  EXPECT_EQ(ReadFileText("kk2.txt"),
            "INFO::first 1\nWARNING_L1::second 0000ABCD\nthird\n");
}

TEST_F(DebugLog, LongLineIsCut) {
  g_logEnabled = 1;
  std::string longText(5000, 'x');
  LogPrintf("INFO::%s", longText.c_str());
  LogPrintf("next");
  std::string text = ReadFileText("kk2.txt");
  std::string expected = "INFO::" + std::string(kLogLineLength - 6, 'x') + "\nnext\n";
  EXPECT_EQ(text, expected);
}

TEST_F(DebugLog, FailedOpenIsRetriedByTheNextLine) {
  g_logEnabled = 1;
  std::string path = dir_ + "/later/kk2.txt";
  LogRestart(path.c_str());
  LogPrintf("dropped");
  EXPECT_FALSE(Exists(path));
  ASSERT_EQ(mkdir((dir_ + "/later").c_str(), 0700), 0);
  LogPrintf("kept");
  EXPECT_EQ(ReadFileText(path), "kept\n");
}

TEST_F(DebugLog, AssertLogWritesTheAssertionText) {
  g_logEnabled = 1;
  AssertLog("pvr.cpp", 123, "count < 8");
  EXPECT_EQ(ReadFileText("kk2.txt"),
            "ASSERTION\r\nFile pvr.cpp\r\nLine 123\r\nExpresion count < 8\n");
}

TEST_F(DebugLog, AssertBoxWithoutDisplayAnswersNo) {
  // The tests run with SDL's offscreen driver: no box, the text on stderr.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::testing::internal::CaptureStderr();
  bool keepShowing = AssertBox("sh4.cpp", 77, "pc & 1");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(keepShowing);
  EXPECT_NE(err.find("ASSERTION\r\nFile sh4.cpp\r\nLine 77\r\nExpresion pc & 1\r\n"
                     "\r\n\xC2\xBF"
                     "Desea seguir viendo asserts?"),
            std::string::npos)
      << err;
  EXPECT_FALSE(Exists("kk2.txt"));
}

}  // namespace
