// The time-slice tick: the machine's share of every 2,000 counted SH-4
// cycles, called by the dispatcher between blocks.
//
// Time is counted, not measured: a frame is 1,800,000 cycles of the
// descriptors' counts; a slice may end up to one block past 2,000 cycles and
// the dispatcher adds all of it to frameCycles, so the excess of a frame's
// last slice carries into the next frame.
#include "platform/close_request.h"
#include "platform/message_box.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4_x87.h"

bool (*g_machineSliceTick)() = nullptr;

void GENERATED_CALLABLE TimeSliceTick() {
  CSh4* const cpu = g_sh4;
  // The tick offers interrupts itself; the dispatcher's own offer between
  // ticks waits for a request queued after this one.
  cpu->irqPending = 0;
  // The dispatcher ticks a waiting CPU on its own turns only (nothing runs
  // then): this is one slice of the wait.  No frame or slice tick reads the
  // wait, so it passes before them.
  if (cpu->busWaitCycles) cpu->PassBusWaitSlice();
  if (!g_machineSliceTick) FatalError("recompiler: a time slice without a machine");
  // The frame's end, the devices' ticks, interrupts, then the sound
  // processor's share of the slice.
  if (g_machineSliceTick()) g_frameDone = 1;
  // A request to end the program ends the frame here, so the program
  // quits within a slice whatever the guest does.
  if (CloseRequested()) g_frameDone = 1;
  // A new slice for the interpreter handlers that generated code calls.
  Sh4X87::BeginSliceRounding();
}
