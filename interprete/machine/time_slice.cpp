#include "machine/time_slice.h"

#include "memory/machine_ticks.h"
#include "sh4/sh4.h"

bool TickMachineSlice(uint32_t arm7StopAt, bool* arm7Reached) {
  CSh4* const cpu = g_sh4;
  bool frameEnded = false;
  if (cpu->frameCycles >= kSh4FrameCycles) {
    cpu->frameCycles -= kSh4FrameCycles;
    cpu->EndOfFrame();
    frameEnded = true;
  }
  RunSliceTicks();
  // Interrupts the ticks raised are offered before the next slice runs.
  cpu->CheckInterrupts();
  const bool reached = g_arm7 && g_arm7->running && g_arm7->RunUntil(kArm7CyclesPerTick, arm7StopAt);
  if (arm7Reached) *arm7Reached = reached;
  return frameEnded;
}

uint32_t RunMachineSlice(uint32_t arm7StopAt, bool* arm7Reached) {
  if (arm7Reached) *arm7Reached = false;
  const uint32_t code = g_sh4->RunSliceSteps();
  if (code != E_STOP_NONE) return code;
  TickMachineSlice(arm7StopAt, arm7Reached);
  return E_STOP_NONE;
}

bool TickMachineSliceForRecompiler() { return TickMachineSlice(); }
