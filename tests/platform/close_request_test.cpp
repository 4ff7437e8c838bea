// The close request: SIGINT and SIGTERM sent to the process, once caught,
// set it and leave the process running, so that the program ends in order.
// Each case runs in a child process: catching the signals changes the
// signal mask of the process for good.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/close_request.h"

namespace {

// In the child: 0 when the signal set the request and the process lives on.
[[noreturn]] void CatchAndSend(int sig) {
  if (!CatchCloseSignals() || CloseRequested()) _exit(2);
  // A thread made afterwards does not take the signal either.
  std::thread([] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }).detach();
  kill(getpid(), sig);
  for (int i = 0; i < 1000 && !CloseRequested(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  _exit(CloseRequested() ? 0 : 1);
}

TEST(CloseRequestDeathTest, CaughtSignalsSetTheRequest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(CatchAndSend(sig), ::testing::ExitedWithCode(0), "");
  }
}

// In the child: 0 when a process it forks after catching the signals has
// them unblocked, as a new process (a browser started from the About box)
// must.
[[noreturn]] void CatchAndFork() {
  if (!CatchCloseSignals()) _exit(2);
  const pid_t child = fork();
  if (child == 0) {
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    _exit(sigismember(&blocked, SIGINT) || sigismember(&blocked, SIGTERM) ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) _exit(3);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
}

TEST(CloseRequestDeathTest, ForkedChildTakesTheSignals) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CatchAndFork(), ::testing::ExitedWithCode(0), "");
}

TEST(CloseRequest, RequestStaysSet) {
  ClearCloseRequestForTests();
  EXPECT_FALSE(CloseRequested());
  RequestClose();
  EXPECT_TRUE(CloseRequested());
  EXPECT_TRUE(CloseRequested());
  ClearCloseRequestForTests();
}

}  // namespace
