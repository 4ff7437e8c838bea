/*
 * Runs a raw ARM7 image out of sound RAM and serves its system calls from the host. LoadArm7Guest
 * clears sound RAM, copies the image, plants a return-at-once SWI handler and readies the CPU.
 * RunArm7Guest then swaps its own CArm7 into g_arm7, steps it, and handles a call each time
 * execution reaches the SWI vector in supervisor mode. Written bytes are gathered and returned as
 * words. g_arm7 is restored before every Fail, since Fail throws.
 */
#include "support/arm7_guest_runner.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "memory/memory_map.h"
#include "sound/arm7.h"
#include "support/guest_runner.h"

namespace {

[[noreturn]] void Fail(const std::string& text) {
  fprintf(stderr, "ARM7 guest runner: %s\n", text.c_str());
  throw std::runtime_error(text);
}

// Stored at the SWI vector 0x08 so that each call returns to the guest right after the runner has
// served it.
constexpr uint32_t kMovsPcLr = 0xE1B0F00E;

}  // namespace

void LoadArm7Guest(const char* name, CArm7* cpu) {
  const std::string path = GuestProgramPath(name, ".arm7.bin");
  const std::vector<uint8_t> image = ReadGuestFile(path);
  // Written as a subtraction so that a large image cannot overflow the sum.
  if (image.size() > kWaveRamSize - kArm7GuestLoadAddress) Fail(path + " does not fit");
  memset(g_waveRam, 0, kWaveRamSize);
  memcpy(g_waveRam + kArm7GuestLoadAddress, image.data(), image.size());
  // The SWI handler returns at once; the runner serves the call before it.
  memcpy(g_waveRam + 0x08, &kMovsPcLr, 4);
  cpu->Init();
  cpu->running = 1;
  cpu->regs[13] = kArm7GuestStack;
  cpu->nextPC = kArm7GuestLoadAddress;
  // r15 is kept one word ahead of nextPC.
  cpu->regs[15] = kArm7GuestLoadAddress + 4;
}

TArm7GuestRun RunArm7Guest(const char* name, uint64_t maxInstructions) {
  const std::string path = GuestProgramPath(name, ".arm7.bin");
  CArm7 cpu;
  CArm7* const saved = g_arm7;
  g_arm7 = &cpu;
  LoadArm7Guest(name, &cpu);

  TArm7GuestRun run;
  std::vector<uint8_t> bytes;
  bool exited = false;
  while (!exited) {
    // The count is checked before each Step, so at most maxInstructions steps run.
    if (run.instructions++ >= maxInstructions) {
      g_arm7 = saved;
      Fail(path + ": still running after the bound");
    }
    cpu.Step();
    run.cycles += cpu.cycles;
    // The undefined-instruction vector was taken; r14 points just past the faulting instruction.
    if (cpu.nextPC == 0x04 && cpu.mode == E_ARM7_UNDEFINED) {
      g_arm7 = saved;
      char text[64];
      snprintf(text, sizeof text, ": undefined instruction before 0x%08X", cpu.regs[14]);
      Fail(path + text);
    }
    // Only a step that lands on the SWI vector in supervisor mode is a system call; r7 holds its
    // number.
    if (cpu.nextPC != 0x08 || cpu.mode != E_ARM7_SUPERVISOR) continue;
    switch (cpu.regs[7]) {
      case 4: {  // write(fd, buffer, length)
        const uint32_t from = cpu.regs[1], length = cpu.regs[2];
        // Checking from first keeps kWaveRamSize - from from wrapping.
        if (from >= kWaveRamSize || length > kWaveRamSize - from) {
          g_arm7 = saved;
          Fail(path + ": write outside sound RAM");
        }
        bytes.insert(bytes.end(), g_waveRam + from, g_waveRam + from + length);
        cpu.regs[0] = length;
        break;
      }
      case 1:
        run.exitStatus = int(cpu.regs[0]);
        exited = true;
        break;
      default:
        g_arm7 = saved;
        Fail(path + ": unknown system call " + std::to_string(cpu.regs[7]));
    }
  }
  g_arm7 = saved;
  // Trailing bytes that do not fill a whole word are dropped.
  run.words.resize(bytes.size() / 4);
  if (!run.words.empty()) memcpy(run.words.data(), bytes.data(), run.words.size() * 4);
  return run;
}
