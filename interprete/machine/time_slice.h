// One time slice of the machine, for both engines: the CPU's part (the
// interpreter's steps, or the recompiler's blocks between the dispatcher's
// ticks), then the machine's tick.  The tick ends the frame when the slice
// completes one (the CPU's frame count, then the devices' frame ticks), runs
// the devices' slice ticks (the timer unit, the system bus's raster and
// interrupts with the drive's countdown, the sound chip's clock), offers
// interrupts, and gives the sound processor (ARM7) its share while the
// sound chip lets it run.
#pragma once
#include <cstdint>

#include "sound/arm7.h"

// The machine's tick after a slice whose CPU part is done and counted in the
// CPU's frameCycles.  The ARM7's share ends early when it is about to run
// `arm7StopAt` (a debugger's breakpoint); *arm7Reached (when given) says
// whether it did.  True when the slice ended a frame.
bool TickMachineSlice(uint32_t arm7StopAt = kArm7NoStop, bool* arm7Reached = nullptr);

// One slice on the interpreter (g_sh4): its steps, then the machine's tick.
// A stop code other than E_STOP_NONE ends the slice before the tick.  A
// slice that starts a frame first makes the CPU reset the guest asked for
// (as the recompiler's Run does at its start); the reset never falls inside
// a slice, nor between the slices of a frame.
uint32_t RunMachineSlice(uint32_t arm7StopAt = kArm7NoStop, bool* arm7Reached = nullptr);

// The machine stands at the start of a frame (a new build): the next
// slice starts one.  After that the ticks say where frames start.
void MarkMachineFrameStart();

// The tick as the recompiler calls it (its dispatcher calls TimeSliceTick,
// which calls this through g_machineSliceTick); true when a frame ended.
bool TickMachineSliceForRecompiler();
