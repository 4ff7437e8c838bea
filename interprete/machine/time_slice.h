// One time slice of the machine, for both engines: the CPU's part (the
// interpreter's steps, or the recompiler's blocks between the dispatcher's
// ticks), then the machine's tick.  The tick ends the frame when the slice
// completes one (the CPU's frame count, then the devices' frame ticks), runs
// the devices' slice ticks (the timer unit, the system bus's raster and
// interrupts with the drive's countdown, the sound chip's clock), offers
// interrupts, and gives the sound processor its share.
#pragma once
#include <cstdint>

#include "sound/arm7.h"

// The sound processor's share of an interpreter slice.  The recompiler's tick
// always gives it; the interpreter's slice gives it when asked (the
// debugger's fast runs, tests of guest programs that use the ARM7): without
// it, a program that starts the ARM7 sees it stand still, as it always did
// on the interpreter.
struct TSliceArm7 {
  bool run = false;
  // The share ends early when the ARM7 is about to run this address (a
  // debugger's breakpoint).
  uint32_t stopAt = kArm7NoStop;
};

// The machine's tick after a slice whose CPU part is done and counted in the
// CPU's frameCycles.  True when the slice ended a frame; *arm7Reached (when
// given) says whether the ARM7 stopped at arm7.stopAt.
bool TickMachineSlice(const TSliceArm7& arm7, bool* arm7Reached = nullptr);

// One slice on the interpreter (g_sh4): its steps, then the machine's tick.
// A stop code other than E_STOP_NONE ends the slice before the tick.
uint32_t RunMachineSlice(const TSliceArm7& arm7 = TSliceArm7(), bool* arm7Reached = nullptr);

// The recompiler's share of the tick (its dispatcher calls TimeSliceTick,
// which calls this through g_machineSliceTick): the machine's tick with the
// ARM7's share; true when a frame ended.
bool TickMachineSliceForRecompiler();
