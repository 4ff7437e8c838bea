// The close request: SIGINT and SIGTERM sent to the process, once caught,
// set it and leave the process running, so that the program ends in order.
// Each case runs in a child process: catching the signals changes the
// signal mask of the process for good.
#include <gtest/gtest.h>
#include <signal.h>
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

TEST(CloseRequest, RequestStaysSet) {
  ClearCloseRequestForTests();
  EXPECT_FALSE(CloseRequested());
  RequestClose();
  EXPECT_TRUE(CloseRequested());
  EXPECT_TRUE(CloseRequested());
  ClearCloseRequestForTests();
}

}  // namespace
