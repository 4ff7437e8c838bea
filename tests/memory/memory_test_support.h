// Shared set-up of the memory tests: one CPU object for the stop code, a
// fresh memory map, and a temporary working directory for the image files.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "memory/memory_map.h"
#include "sh4/sh4.h"

// Builds the machine's memory map, with a CPU object to receive stop codes.
inline void InitMemoryMap() {
  if (!g_sh4) g_sh4 = new CSh4;
  ASSERT_EQ(MemoryMap::Init(), 0);
  g_sh4->stopCode = 0;
}

// Runs a test inside a new, empty working directory and removes it after.
class TempWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/memory_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    char* old = getcwd(nullptr, 0);
    ASSERT_NE(old, nullptr);
    oldDir_ = old;
    free(old);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(oldDir_.c_str()), 0);
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
  std::string oldDir_;
};
