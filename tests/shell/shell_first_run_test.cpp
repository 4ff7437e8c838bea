// A first start (no "tolvena.cfg") opens the controller dialog before
// anything else; a close request while it is open ends the program in
// order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "boot_fixtures.h"
#include "program_run.h"

using namespace boot_test;
using ::testing::ElementsAre;

namespace {

class FirstRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

// The program would leave after one turn of its main loop; it stays in the
// dialog until SIGTERM, then ends with status 0 and writes the
// configuration byte (the dialog's Cancel saves no bindings).
TEST_F(FirstRunTest, SigtermDuringTheDialogEndsInOrder) {
  CRun run({}, {{"TOLVENA_NO_CONTROLS_DIALOG", "0"}, {"TOLVENA_QUIT_AFTER", "1"}});
  ASSERT_TRUE(run.started());
  // Counted from the moment the program catches SIGTERM: on a slow machine
  // the start alone takes longer than the wait.
  ASSERT_TRUE(run.WaitForHandler(SIGTERM)) << run.err();
  bool ended = false;
  for (int i = 0; i < 40 && !ended; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ended = run.Ended();
  }
  ASSERT_FALSE(ended) << "no dialog held the program";
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_THAT(Files(), ElementsAre("tolvena.cfg"));
  EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{'g'});
}

// With "tolvena.cfg" there, even an empty one, no dialog opens.
TEST_F(FirstRunTest, NoDialogWithAConfigurationFile) {
  ASSERT_TRUE(WriteFile("tolvena.cfg", TBytes{}));
  CRun run({}, {{"TOLVENA_NO_CONTROLS_DIALOG", "0"}, {"TOLVENA_QUIT_AFTER", "1"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{'g'});
}

}  // namespace
