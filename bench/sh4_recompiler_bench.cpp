// Guest instructions per host second of the SH-4 recompiler (frames through
// CRecompiler::Run), beside the interpreter (RunMachineSlice) and qemu-sh4 on the
// same guest programs, with the ratios.
//
//   sh4_recompiler_bench [--runs N] [program...]
//
// For each program: the instruction count comes from a stepping run
// (DebugStep, one call per instruction) to the final TRAPA of
// guest/start.S.  The interpreter is timed over its RunMachineSlice calls; the
// recompiler over its Run calls, compiles included, with the halfword after
// the final TRAPA made a SLEEP (the recompiler does not stop at TRAPA), so
// that the last frame ends a few sleeping turns after the program; qemu-sh4
// over the whole process, less the time it takes to start and end a program
// that does nothing.  All three must report the same results, or the line
// is marked.  The time is the best of N runs (default 3).
//
// The programs: a checksum loop, a sort, single-precision arithmetic and
// division by steps (the 65-instruction sequences that the recompiler
// compiles as a whole).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/guest_runner.h"
#include "memory/memory_map.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"

namespace {

constexpr uint16_t kSleep = 0x001B;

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

// The program under the recompiler, to its SLEEP at `endPc`; its report.
std::vector<uint32_t> RunOnRecompiler(const char* name, uint32_t endPc, double* seconds,
                                      uint32_t* frames) {
  CGuestMachine machine;
  machine.LoadProgram(name);
  memcpy(RamPointer(endPc), &kSleep, 2);
  g_recompiler.Init(machine.cpu);
  const uint32_t maxFrames = 100000;
  *frames = 0;
  const double t0 = Now();
  while (!machine.cpu->sleeping && *frames < maxFrames) {
    g_recompiler.Run();
    ++*frames;
  }
  *seconds = Now() - t0;
  if (!machine.cpu->sleeping)
    throw std::runtime_error(std::string(name) + ": the recompiler did not reach the end");
  std::vector<uint32_t> report = machine.ReadReport();
  g_recompiler.Teardown();
  return report;
}

struct TResult {
  uint64_t instructions = 0;
  double interpreterSeconds = 1e30;
  double recompilerSeconds = 1e30;
  double qemuSeconds = 1e30;
  uint32_t frames = 0;
  bool agree = true;
};

double Mips(uint64_t instructions, double seconds) {
  return instructions / std::max(seconds, 1e-6) / 1e6;
}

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
  if (programs.empty()) programs = {"bench_checksum", "bench_sort", "bench_float", "bench_divide"};

  try {
    double qemuStartup = 1e30;
    for (int r = 0; r < runs; ++r) {
      double t0 = Now();
      RunGuestOnQemu("bench_empty");
      qemuStartup = std::min(qemuStartup, Now() - t0);
    }

    printf("%-16s %12s %9s %9s %9s %7s %10s %10s  %s\n", "program", "instructions",
           "interp", "recomp", "qemu", "frames", "rec/int", "rec/qemu", "results");
    printf("%-16s %12s %9s %9s %9s %7s %10s %10s\n", "", "", "MIPS", "MIPS", "MIPS", "", "", "");
    for (const std::string& name : programs) {
      TResult result;
      result.instructions = CountInstructions(name.c_str());
      std::vector<uint32_t> interpreted, recompiled, qemu;
      for (int r = 0; r < runs; ++r) {
        TGuestRunStats stats;
        interpreted = RunGuestOnInterpreter(name.c_str(), &stats, 0xFFFFFFFFu);
        result.interpreterSeconds = std::min(result.interpreterSeconds, stats.seconds);
        double seconds;
        recompiled = RunOnRecompiler(name.c_str(), stats.stopPc, &seconds, &result.frames);
        result.recompilerSeconds = std::min(result.recompilerSeconds, seconds);
        double t0 = Now();
        qemu = RunGuestOnQemu(name.c_str());
        result.qemuSeconds = std::min(result.qemuSeconds, Now() - t0);
      }
      result.agree = interpreted == qemu && recompiled == qemu;
      const double interpMips = Mips(result.instructions, result.interpreterSeconds);
      const double recompMips = Mips(result.instructions, result.recompilerSeconds);
      const double qemuMips = Mips(result.instructions, result.qemuSeconds - qemuStartup);
      printf("%-16s %12llu %9.2f %9.2f %9.2f %7u %10.3f %10.3f  %s\n", name.c_str(),
             static_cast<unsigned long long>(result.instructions), interpMips, recompMips,
             qemuMips, result.frames, recompMips / interpMips, recompMips / qemuMips,
             result.agree ? "agree" : "DIFFER");
    }
    printf("MIPS: guest instructions (stepped count) per host second; recompiler time\n"
           "includes compiles and the sleeping turns of its last frame; qemu-sh4 start-up\n"
           "and exit (%.3f s) taken out; best of %d runs\n",
           qemuStartup, runs);
  } catch (const std::exception& e) {
    fprintf(stderr, "sh4_recompiler_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
