// Shared set-up of the memory tests: one CPU object for the stop code, a
// fresh memory map, and a temporary working directory for the image files.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "memory/memory_map.h"
#include "sh4/sh4.h"
#include "sh4/sh4_cpu_port.h"
#include "sound/aica.h"
#include "support/scratch_dir.h"

// Builds the machine's memory map, with a CPU object behind the CPU port to
// receive stop codes and the sound chip's register page.
inline void InitMemoryMap() {
  if (!g_sh4) g_sh4 = new CSh4;
  g_cpuPort = &kSh4CpuPort;
  AICA::RegisterRegisters();
  ASSERT_EQ(MemoryMap::Init(), 0);
  g_sh4->stopCode = 0;
}

// Runs a test inside a new, empty working directory and removes it after.
class TempWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.reset(new CScratchDir("memory_test"));
    ASSERT_TRUE(scratch_->ok());
    dir_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }
  std::unique_ptr<CScratchDir> scratch_;
  std::string dir_;
};
