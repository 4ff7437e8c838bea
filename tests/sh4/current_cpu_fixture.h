// A test fixture with a CPU of its own: a new CSh4 in its reset state is
// g_sh4 (the interrupt queue and the timer unit act on it) and the interrupt
// controller is reset; afterwards the controller is reset again and the
// previous g_sh4 is put back.
#pragma once
#include <gtest/gtest.h>

#include "sh4/sh4.h"
#include "sh4/sh4_intc.h"

class CCurrentCpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCpu_ = g_sh4;
    cpu_ = new CSh4;
    cpu_->Reset();
    g_sh4 = cpu_;
    g_sh4Intc.Reset();
  }
  void TearDown() override {
    g_sh4Intc.Reset();
    g_sh4 = oldCpu_;
    delete cpu_;
  }
  CSh4* cpu_ = nullptr;
  CSh4* oldCpu_ = nullptr;
};
