#include "support/hang_guard.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>

double OwnCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

double ProcessTreeCpuSeconds(pid_t pid) {
  // Each process's parent and its CPU ticks (utime, stime, cutime, cstime:
  // fields 14-17 of /proc/PID/stat, after the name in parentheses).
  std::map<pid_t, std::pair<pid_t, unsigned long long>> processes;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  while (dirent* entry = readdir(proc)) {
    const pid_t id = static_cast<pid_t>(atoi(entry->d_name));
    if (id <= 0) continue;
    // Read with stdio: a process that ends during the read makes it fail
    // (ESRCH), which a stream would throw.
    char text[1024];
    size_t got = 0;
    if (FILE* file = fopen((std::string("/proc/") + entry->d_name + "/stat").c_str(), "r")) {
      got = fread(text, 1, sizeof text - 1, file);
      fclose(file);
    }
    const std::string stat(text, got);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state;
    int parent;
    unsigned long long field[14];
    if (sscanf(stat.c_str() + close + 1,
               " %c %d %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu",
               &state, &parent, &field[0], &field[1], &field[2], &field[3], &field[4], &field[5],
               &field[6], &field[7], &field[8], &field[9], &field[10], &field[11], &field[12],
               &field[13]) != 16)
      continue;
    // field[0] is pgrp (field 5): utime is field[9].
    processes[id] = {parent, field[9] + field[10] + field[11] + field[12]};
  }
  closedir(proc);
  if (processes.find(pid) == processes.end()) return -1;
  unsigned long long ticks = 0;
  for (const auto& p : processes) {
    // Up the parents to `pid` (a chain is short; a loop cannot be longer
    // than the table).
    pid_t at = p.first;
    for (size_t steps = 0; steps <= processes.size() && at > 0 && at != pid; ++steps) {
      const auto up = processes.find(at);
      at = up == processes.end() ? 0 : up->second.first;
    }
    if (at == pid) ticks += p.second.second;
  }
  return static_cast<double>(ticks) / sysconf(_SC_CLK_TCK);
}

namespace {

// What the armed guard names, for the signal handler.
char g_hangMessage[512];

void OnCpuLimit(int) {
  const ssize_t n = write(2, g_hangMessage, strlen(g_hangMessage));
  (void)n;
  _exit(124);
}

void Arm(double seconds, const char* what) {
  snprintf(g_hangMessage, sizeof g_hangMessage,
           "\nhang guard: %s used more CPU time than its limit; ended as hung\n", what);
  if (seconds < 1e-6) seconds = 1e-6;
  struct sigaction action = {};
  action.sa_handler = OnCpuLimit;
  sigaction(SIGPROF, &action, nullptr);
  itimerval timer = {};
  timer.it_value.tv_sec = static_cast<time_t>(seconds);
  timer.it_value.tv_usec =
      std::max<suseconds_t>(1, static_cast<suseconds_t>((seconds - timer.it_value.tv_sec) * 1e6));
  setitimer(ITIMER_PROF, &timer, nullptr);
}

void Disarm() {
  itimerval timer = {};
  setitimer(ITIMER_PROF, &timer, nullptr);
}

// The guard the running (outermost) watchdog names, for nesting.
const char* g_armedWhat = nullptr;

// Every test under a CCpuWatchdog of kTestCpuSeconds.
class CTestWatchdogListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    name_ = std::string(test.test_suite_name()) + "." + test.name();
    watchdog_ = std::make_unique<CCpuWatchdog>(kTestCpuSeconds, name_.c_str());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { watchdog_.reset(); }

  std::string name_;
  std::unique_ptr<CCpuWatchdog> watchdog_;
};

struct TInstallTestWatchdog {
  TInstallTestWatchdog() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CTestWatchdogListener);
  }
} g_installTestWatchdog;

}  // namespace

CCpuWatchdog::CCpuWatchdog(unsigned cpuSeconds, const char* what)
    : armedAt_(OwnCpuSeconds()), outerLeft_(0), outerWhat_(g_armedWhat) {
  itimerval old;
  getitimer(ITIMER_PROF, &old);
  outerLeft_ = old.it_value.tv_sec + old.it_value.tv_usec * 1e-6;
  g_armedWhat = what;
  Arm(cpuSeconds, what);
}

CCpuWatchdog::~CCpuWatchdog() {
  g_armedWhat = outerWhat_;
  if (outerLeft_ <= 0) {
    Disarm();
    return;
  }
  // The outer guard's time ran on meanwhile.
  Arm(outerLeft_ - (OwnCpuSeconds() - armedAt_), outerWhat_ ? outerWhat_ : "a test");
}
