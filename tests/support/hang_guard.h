// Hang guards of the tests, counted in CPU time.
//
// A limit on wall-clock time fails a test on a slow or busy machine (32-bit
// code through qemu-i386, other builds and tests beside it), which only
// stretches the run; a limit on the CPU time the work uses fails only a run
// that loops.  So a guard counts the CPU time of the process that does the
// work: the test program's own (CCpuWatchdog, and every test's default guard
// that this file installs) or that of a child it waits for
// (ProcessTreeCpuSeconds).  A hang that uses no CPU time (a deadlock, a wait
// for an event that never comes) is left to ctest's limit, the outer guard,
// which therefore sits far above any run's wall-clock time.
//
// A limit is what the slowest machine (qemu-i386) needs, several times over:
// busy or not, the same work costs about the same CPU time.
#pragma once
#include <sys/types.h>

// CPU seconds (user and system, every thread) this process has used.
double OwnCpuSeconds();

// CPU seconds that process `pid` and its descendants have used, the ones
// they waited for included; -1 when `pid` is gone.
double ProcessTreeCpuSeconds(pid_t pid);

// The CPU seconds every test may use before its default guard ends the test
// program as hung (each test of a whole-program run again).
constexpr unsigned kTestCpuSeconds = 900;

// Ends the test program with a message naming `what` (status 124) once this
// process has used `cpuSeconds` more CPU time: ITIMER_PROF, which counts
// the time every thread spends on a CPU.  Guards nest: a guard's end puts
// back the one before it, less the time used meanwhile.
class CCpuWatchdog {
 public:
  CCpuWatchdog(unsigned cpuSeconds, const char* what);
  ~CCpuWatchdog();
  CCpuWatchdog(const CCpuWatchdog&) = delete;
  CCpuWatchdog& operator=(const CCpuWatchdog&) = delete;

 private:
  double armedAt_;
  double outerLeft_;  // seconds the guard before had left, 0: none
  const char* outerWhat_;
};
