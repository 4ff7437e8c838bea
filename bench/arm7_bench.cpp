// The ARM7 interpreter on a sound-driver-like workload (guest/arm7
// bench_driver: Thumb voice stepping and clamping around an ARM mixing
// loop): one emulated second in the time slice's 125-cycle runs, as a
// multiple of real time, and guest instructions per second beside qemu-arm
// on the same image.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "memory/memory_map.h"
#include "sound/arm7.h"
#include "support/arm7_guest_runner.h"
#include "support/guest_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// 60 frames of 900 time slices, 125 ARM7 cycles each.
constexpr uint32_t kRunsPerSecond = 60 * 900;

}  // namespace

int main() {
  static std::vector<uint8_t> ram(kWaveRamSize + 16);
  g_waveRam = ram.data();
  const char* name = "arm7_bench_driver";

  // One emulated second, as the time slice runs it.
  CArm7 cpu;
  g_arm7 = &cpu;
  LoadArm7Guest(name, &cpu);
  Clock::time_point start = Clock::now();
  for (uint32_t k = 0; k < kRunsPerSecond; ++k) cpu.Run(kArm7CyclesPerTick);
  const double second = Since(start);
  printf("one emulated second (%u runs of %u cycles): %.3f s host, %.1fx real time\n",
         kRunsPerSecond, kArm7CyclesPerTick, second, 1.0 / second);

  // The whole program, instruction by instruction.
  start = Clock::now();
  const TArm7GuestRun run = RunArm7Guest(name, 2000000000);
  const double ours = Since(start);
  printf("whole program: %llu instructions, %llu cycles in %.3f s: %.1f M instructions/s\n",
         static_cast<unsigned long long>(run.instructions),
         static_cast<unsigned long long>(run.cycles), ours, run.instructions / ours / 1e6);

  // qemu-arm on the same image.
  start = Clock::now();
  const std::vector<uint32_t> qemu = RunArm7GuestOnQemu(name);
  const double theirs = Since(start);
  printf("qemu-arm -cpu ti925t: %.3f s: %.1f M instructions/s (same count)\n", theirs,
         run.instructions / theirs / 1e6);
  if (qemu != run.words) {
    printf("the results differ from qemu-arm's\n");
    return 1;
  }
  return 0;
}
