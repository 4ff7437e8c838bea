#include "machine/time_slice.h"

#include "memory/machine_ticks.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"

namespace {

// True when the next slice starts a frame: the machine was just built, or
// the last tick (of either engine) ended a frame.
bool g_atFrameStart = true;

}  // namespace

void MarkMachineFrameStart() { g_atFrameStart = true; }

bool TickMachineSlice(uint32_t arm7StopAt, bool* arm7Reached) {
  CSh4* const cpu = g_sh4;
  bool frameEnded = false;
  if (cpu->frameCycles >= kSh4FrameCycles) {
    cpu->frameCycles -= kSh4FrameCycles;
    cpu->EndOfFrame();
    frameEnded = true;
  }
  g_atFrameStart = frameEnded;
  RunSliceTicks();
  // Interrupts the ticks raised are offered before the next slice runs.
  cpu->CheckInterrupts();
  const bool reached = g_arm7 && g_arm7->running && g_arm7->RunUntil(kArm7CyclesPerTick, arm7StopAt);
  if (arm7Reached) *arm7Reached = reached;
  return frameEnded;
}

uint32_t RunMachineSlice(uint32_t arm7StopAt, bool* arm7Reached) {
  if (arm7Reached) *arm7Reached = false;
  // The frame's first slice: the guest's reset request of the frame before
  // takes effect now.  A slice that stops early leaves the frame begun.
  if (g_atFrameStart) g_recompiler.ResetCpuIfRequested(g_sh4);
  g_atFrameStart = false;
  const uint32_t code = g_sh4->RunSliceSteps();
  if (code != E_STOP_NONE) return code;
  TickMachineSlice(arm7StopAt, arm7Reached);
  return E_STOP_NONE;
}

bool TickMachineSliceForRecompiler() { return TickMachineSlice(); }
