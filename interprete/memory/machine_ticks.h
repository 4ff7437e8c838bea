// The devices' shares of time: a tick run once per time slice and a tick run
// at the end of every emulated frame.  The machine's build adds them in the
// order they must run (the order of adding is the order of running); its
// reset empties both lists.  The CPU and the engines run the lists without
// knowing which devices are in them.
#pragma once
#include <cstdint>

typedef void (*TMachineTick)();

// Adds `tick` to the slice's or the frame's list (the same tick once).
void AddSliceTick(TMachineTick tick);
void AddFrameTick(TMachineTick tick);
// Empties both lists.
void ClearMachineTicks();
// True when `tick` is in the slice's or the frame's list.
bool InSliceTicks(TMachineTick tick);
bool InFrameTicks(TMachineTick tick);
// Runs each list in the order its ticks were added.  RunFrameTicks first
// counts the frame in the two counters below.
void RunSliceTicks();
void RunFrameTicks();

// Frames since the renderer last drew; read and cleared by the renderer.
extern uint32_t g_guestFramesSinceRender;
// Frame ends counted; the frame ticks space their work out by it (the
// drive's status on 64 frames of every 128, input on 4 of every 8).
extern uint32_t g_frameTicks;
