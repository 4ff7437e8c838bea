// One guest program run to its end on the interpreter and then on the
// recompiler, for tests that compare the two engines' reports.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler/recompiler_machine.h"

// How long each engine may run, and on which machine.
struct TBothEnginesLimits {
  uint32_t interpreterSlices = 2000;
  uint32_t recompilerFrames = 50;
  // The machine both engines run on (the engine is set for each).
  TMachineConfig machine = GuestMachineConfig();
};

// Loads <name>.bin on a fresh interpreter machine (the configuration of
// `limits`), calls `prepare`, runs to
// the final trapa of guest/start.S and keeps the report; calls
// `afterInterpreter` while that machine still lives.  Then the same on the
// recompiler, which does nothing for TRAPA: the halfword after it (the final
// loop) becomes a SLEEP, and frames run until the CPU sleeps.
inline void RunGuestOnBothEngines(const char* name, const std::function<void()>& prepare,
                                  std::vector<uint32_t>* interpreted,
                                  std::vector<uint32_t>* recompiled,
                                  const std::function<void()>& afterInterpreter = nullptr,
                                  const TBothEnginesLimits& limits = TBothEnginesLimits()) {
  constexpr uint16_t kFinalTrapa = 0xC300;
  constexpr uint16_t kSleep = 0x001B;
  uint32_t endPc;
  {
    CGuestMachine machine(limits.machine);
    machine.LoadProgram(name);
    prepare();
    ASSERT_EQ(machine.RunUntilStop(limits.interpreterSlices), E_STOP_TRAP);
    endPc = machine.cpu->pc;
    uint16_t before;
    memcpy(&before, RamPointer(endPc - 2), 2);
    ASSERT_EQ(before, kFinalTrapa) << std::hex << "stopped at " << endPc;
    *interpreted = machine.ReadReport();
    if (afterInterpreter) afterInterpreter();
  }
  {
    CRecompilerMachine machine(limits.machine);
    machine.LoadProgram(name);
    prepare();
    memcpy(RamPointer(endPc), &kSleep, 2);
    CSh4* cpu = machine.cpu;
    machine.RunFramesUntil([cpu] { return cpu->sleeping != 0; }, limits.recompilerFrames);
    ASSERT_EQ(cpu->sleeping, 1) << std::hex << "pc " << cpu->pc;
    *recompiled = machine.ReadReport();
  }
}
