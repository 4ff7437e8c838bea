// The slice's and the frame's tick lists: run in the order of adding, each
// tick once, emptied by the clear.
#include <gtest/gtest.h>

#include <string>

#include "memory/machine_ticks.h"

namespace {

std::string g_ran;
void TickA() { g_ran += 'a'; }
void TickB() { g_ran += 'b'; }
void TickC() { g_ran += 'c'; }

class MachineTicks : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearMachineTicks();
    g_ran.clear();
  }
  void TearDown() override { ClearMachineTicks(); }
};

TEST_F(MachineTicks, RunInTheOrderAddedEachOnceAndApart) {
  AddSliceTick(TickB);
  AddSliceTick(TickA);
  AddSliceTick(TickB);  // already in: no second run, no new place
  AddFrameTick(TickC);
  AddFrameTick(TickA);
  RunSliceTicks();
  EXPECT_EQ(g_ran, "ba");
  g_ran.clear();
  RunFrameTicks();
  EXPECT_EQ(g_ran, "ca");
  EXPECT_TRUE(InSliceTicks(TickB));
  EXPECT_FALSE(InSliceTicks(TickC));
  EXPECT_TRUE(InFrameTicks(TickC));
  EXPECT_FALSE(InFrameTicks(TickB));
  EXPECT_FALSE(InSliceTicks(nullptr));  // an empty place is no tick
}

TEST_F(MachineTicks, ClearEmptiesBothLists) {
  AddSliceTick(TickA);
  AddFrameTick(TickB);
  ClearMachineTicks();
  RunSliceTicks();
  RunFrameTicks();
  EXPECT_EQ(g_ran, "");
  EXPECT_FALSE(InSliceTicks(TickA));
  EXPECT_FALSE(InFrameTicks(TickB));
  // The lists fill again from their start.
  AddSliceTick(TickC);
  RunSliceTicks();
  EXPECT_EQ(g_ran, "c");
}

TEST_F(MachineTicks, AFullListEndsTheProgram) {
  // Eight places, filled by eight distinct ticks.
  static void (*const kTicks[])() = {
      [] { g_ran += '1'; }, [] { g_ran += '2'; }, [] { g_ran += '3'; }, [] { g_ran += '4'; },
      [] { g_ran += '5'; }, [] { g_ran += '6'; }, [] { g_ran += '7'; }, [] { g_ran += '8'; },
  };
  for (auto tick : kTicks) AddSliceTick(tick);
  EXPECT_DEATH(AddSliceTick(TickA), "too many slice ticks");
}

}  // namespace
