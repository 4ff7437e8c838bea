// The tests' hang guards (support/hang_guard.h): the CPU-time watchdog ends
// a loop, nested guards put back the outer one, every test runs under the
// default guard, and a child's CPU time counts its own children's.
#include "support/hang_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

[[noreturn]] void Spin() {
  for (volatile unsigned i = 0;; i = i + 1) {
  }
}

TEST(HangGuardDeathTest, CpuWatchdogEndsALoopAndNamesIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CCpuWatchdog watchdog(1, "a spinning loop");
        Spin();
      },
      ::testing::ExitedWithCode(124), "hang guard: a spinning loop used more CPU time");
  // The inner guard's end puts back the outer one, which then ends the loop.
  EXPECT_EXIT(
      {
        CCpuWatchdog outer(1, "the outer guard");
        { CCpuWatchdog inner(600, "the inner guard"); }
        Spin();
      },
      ::testing::ExitedWithCode(124), "hang guard: the outer guard used");
}

TEST(HangGuard, EveryTestRunsUnderTheDefaultGuard) {
  itimerval left;
  ASSERT_EQ(getitimer(ITIMER_PROF, &left), 0);
  EXPECT_GT(left.it_value.tv_sec + left.it_value.tv_usec, 0);
  EXPECT_LE(left.it_value.tv_sec, static_cast<time_t>(kTestCpuSeconds));
  {
    CCpuWatchdog inner(5, "a step");
    ASSERT_EQ(getitimer(ITIMER_PROF, &left), 0);
    EXPECT_LE(left.it_value.tv_sec, 5);
  }
  ASSERT_EQ(getitimer(ITIMER_PROF, &left), 0);
  EXPECT_GT(left.it_value.tv_sec, 5);
}

// A shell that only waits for a shell that spins: the first one's tree has
// the CPU time; once it is reaped, the tree is gone.
TEST(HangGuard, ChildCpuTimeCountsItsChildren) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  char sh[] = "sh", c[] = "-c", script[] = "sh -c 'while :; do :; done' & wait";
  char* argv[] = {sh, c, script, nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawnp(&pid, "sh", nullptr, &attributes, argv, environ), 0);
  posix_spawnattr_destroy(&attributes);
  EXPECT_GE(ProcessTreeCpuSeconds(pid), 0.0);
  // Half a second of CPU time comes in seconds however busy the machine;
  // the bound only keeps a broken count from waiting for ever.
  double seconds = 0;
  for (int i = 0; i < 6000 && seconds < 0.5; ++i) {
    usleep(100000);
    seconds = ProcessTreeCpuSeconds(pid);
  }
  EXPECT_GE(seconds, 0.5);
  kill(-pid, SIGKILL);
  ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  EXPECT_EQ(ProcessTreeCpuSeconds(pid), -1.0);
}

}  // namespace
