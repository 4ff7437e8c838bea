// Guest instructions per host second of the SH-4 interpreter (RunSlice), on
// compute-bound guest programs, beside qemu-sh4 running the same source.
//
//   sh4_interpreter_bench [--runs N] [program...]
//
// For each program: the instruction count comes from a stepping run
// (DebugStep, one call per instruction); the interpreter is then timed over
// RunSlice calls only, and qemu-sh4 over the whole process, less the time
// it takes to start and end a program that does nothing.  Both runs must
// report the same results, or the line is marked.  The time is the best of
// N runs (default 3).
//
// Where this program itself runs under an emulator of the host (a 32-bit
// x86 build on another machine), the interpreter's figure includes that
// emulator's cost; qemu-sh4 runs natively.  Compare runs made on one
// machine only.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/guest_runner.h"
#include "sh4/sh4.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Instructions from the load address to the final trapa.
uint64_t CountInstructions(const char* name) {
  CGuestMachine machine;
  machine.LoadProgram(name);
  uint64_t count = 0;
  const uint64_t limit = 2000000000ull;
  while (machine.cpu->stopCode == 0 && count < limit) {
    machine.cpu->DebugStep();
    ++count;
  }
  if (machine.cpu->stopCode != E_STOP_TRAP)
    throw std::runtime_error(std::string(name) + ": stepping stopped with code " +
                             std::to_string(machine.cpu->stopCode));
  return count;
}

struct TResult {
  uint64_t instructions = 0;
  double interpreterSeconds = 1e30;
  double qemuSeconds = 1e30;
  bool agree = true;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::vector<std::string> programs;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = atoi(argv[++i]);
      if (runs < 1) runs = 1;
    } else {
      programs.push_back(argv[i]);
    }
  }
  if (programs.empty()) programs = {"bench_checksum", "bench_sort"};

  try {
    // qemu-sh4's fixed cost: start, load, exit.
    double qemuStartup = 1e30;
    for (int r = 0; r < runs; ++r) {
      double t0 = Now();
      RunGuestOnQemu("bench_empty");
      qemuStartup = std::min(qemuStartup, Now() - t0);
    }

    printf("%-16s %12s %10s %10s %10s %10s %8s  %s\n", "program", "instructions", "interp s",
           "interp MIPS", "qemu s", "qemu MIPS", "ratio", "results");
    for (const std::string& name : programs) {
      TResult result;
      result.instructions = CountInstructions(name.c_str());
      std::vector<uint32_t> ours, theirs;
      for (int r = 0; r < runs; ++r) {
        TGuestRunStats stats;
        ours = RunGuestOnInterpreter(name.c_str(), &stats, 0xFFFFFFFFu);
        result.interpreterSeconds = std::min(result.interpreterSeconds, stats.seconds);
        double t0 = Now();
        theirs = RunGuestOnQemu(name.c_str());
        result.qemuSeconds = std::min(result.qemuSeconds, Now() - t0);
      }
      result.agree = ours == theirs;
      double qemuNet = result.qemuSeconds - qemuStartup;
      if (qemuNet < 1e-4) qemuNet = 1e-4;
      double interpMips = result.instructions / result.interpreterSeconds / 1e6;
      double qemuMips = result.instructions / qemuNet / 1e6;
      printf("%-16s %12llu %10.3f %10.2f %10.3f %10.2f %8.3f  %s\n", name.c_str(),
             static_cast<unsigned long long>(result.instructions), result.interpreterSeconds,
             interpMips, result.qemuSeconds, qemuMips, interpMips / qemuMips,
             result.agree ? "agree" : "DIFFER");
    }
    printf("qemu-sh4 start-up and exit: %.3f s (taken out of the qemu MIPS); ratio = "
           "interpreter / qemu; best of %d runs\n",
           qemuStartup, runs);
  } catch (const std::exception& e) {
    fprintf(stderr, "sh4_interpreter_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
