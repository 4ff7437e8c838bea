// The SH-4 interpreter: one instruction at a time, the completion of delayed
// branches, the debugger's single step, the CPU's part of a time slice and
// the CPU's count of a frame's end.  The machine's tick of the slice (both
// engines share it) runs the devices; the instruction handlers live in the
// handler families.
//
// A delayed branch is done in two steps: its handler leaves the destination in
// delayTarget, sets delayPending and moves pc to the delay slot; the next step
// of the loop runs the slot and then jumps.  Interrupts are never taken in
// between.
#include <string>

#include "memory/machine_ticks.h"
#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "platform/paths.h"
#include "sh4/sh4.h"
#include "sh4/sh4_op_text.h"
#include "sh4/sh4_x87.h"

uint8_t g_sh4TraceOn = 0;
FILE* g_sh4TraceFile = nullptr;

namespace {

// One trace record: pc and the instruction's text, then R0-R15 as they are
// before the instruction runs.  The file is opened on first use and emptied then, once
// per run; while it cannot be opened nothing is written (and the open is
// tried again on the next instruction).
void TraceInstruction(const CSh4* cpu, uint32_t opcode) {
  if (!g_sh4TraceFile) {
    static const std::string kTraceName = LocalFileName("c:\\debug.txt");
    g_sh4TraceFile = fopen(kTraceName.c_str(), "w");
    if (!g_sh4TraceFile) return;
  }
  char text[kSh4TextSize];
  Sh4InstructionText(*cpu, opcode, cpu->pc, text);
  fprintf(g_sh4TraceFile, "%8X %s\n", cpu->pc, text);
  for (int i = 0; i < 16; ++i) fprintf(g_sh4TraceFile, "R%d:%x ", i, cpu->r[i]);
  fprintf(g_sh4TraceFile, "\n");
  fflush(g_sh4TraceFile);
}

// Runs the instruction at pc.  False for an opcode that no instruction
// matches: stop code 3, pc unchanged, nothing executed.
inline bool ExecuteInstruction(CSh4* cpu) {
  uint32_t opcode = Read16(cpu->pc);
  uint32_t slot = cpu->decodeTable[opcode];
  Sh4Handler handler = slot == kSh4Undecodable ? nullptr : cpu->handlers[slot];
  if (!handler) {
    cpu->stopCode = E_STOP_UNDECODABLE;
    return false;
  }
  if (g_sh4TraceOn) TraceInstruction(cpu, opcode);
  handler(cpu, opcode, &g_sh4OpDescs[slot]);
  return true;
}

// The second half of a delayed branch: the slot at pc runs (its handler moves
// pc, which is then replaced), and execution continues at delayTarget.  A
// branch in the slot has set a new target, which is the one taken.  An
// undecodable slot stops with pc on the slot and the branch still pending, so
// that the debugger shows the bad opcode where it is and a later step can
// finish the branch.
uint32_t CompleteDelayedBranch(CSh4* cpu) {
  if (!ExecuteInstruction(cpu)) return cpu->stopCode;
  cpu->pc = cpu->delayTarget;
  // A branch into the call range: the system call runs in place of the code
  // there (which it normally leaves for PR).
  if (cpu->delayPending) CheckSystemCall(cpu->pc);
  cpu->delayPending = 0;
  return cpu->stopCode;
}

}  // namespace

uint32_t CSh4::ExecuteOne() {
  ExecuteInstruction(this);
  return stopCode;
}

uint32_t CSh4::DebugStep() {
  // The cycles are those of the instruction at pc when the step starts (the
  // delay slot, when a branch is being completed).
  const TSh4OpDesc* desc = GetDescriptor(Read16(pc));
  if (!sleeping) {
    if (delayPending)
      CompleteDelayedBranch(this);
    else
      ExecuteInstruction(this);
  }
  if (desc) sliceCycles += desc->cycles;
  return stopCode;
}

uint32_t CSh4::RunSliceSteps() {
  // The floating-point handlers compute on the x87 unit.
  Sh4X87::BeginSliceRounding();

  if (busWaitCycles) {
    // The CPU waits for a transfer's bus: the slice runs nothing.
    PassBusWaitSlice();
  } else {
    // While the slice runs, sliceCycles counts its steps, so that a bus
    // wait begun by one of them fills the rest of the slice as it does the
    // recompiler's (WaitForBus); the count the caller had is kept.
    const uint32_t kept = sliceCycles;
    uint32_t code = E_STOP_NONE;
    for (sliceCycles = 0; sliceCycles < kSh4SliceSteps && !sleeping; ++sliceCycles) {
      code = delayPending ? CompleteDelayedBranch(this) : ExecuteOne();
      if (code != E_STOP_NONE) break;
    }
    // A slice never ends between a branch and its slot.
    if (code == E_STOP_NONE && delayPending) code = CompleteDelayedBranch(this);
    sliceCycles = kept;
    if (code != E_STOP_NONE) return code;
  }

  // Each interpreted instruction counts one cycle, and a slice counts as a
  // full one whatever it ran: a sleeping or waiting CPU still lets time
  // pass.
  frameCycles += kSh4SliceCycles;
  return E_STOP_NONE;
}

void CSh4::WaitForBus(uint32_t cycles) {
  const uint32_t room = sliceCycles < kSh4SliceCycles ? kSh4SliceCycles - sliceCycles : 0;
  const uint32_t now = cycles < room ? cycles : room;
  sliceCycles += now;
  const uint32_t rest = cycles - now;
  busWaitCycles = rest > ~0u - busWaitCycles ? ~0u : busWaitCycles + rest;
}

void CSh4::PassBusWaitSlice() {
  busWaitCycles -= busWaitCycles < kSh4SliceCycles ? busWaitCycles : kSh4SliceCycles;
}

void CSh4::EndOfFrame() {
  ++frameCount;
  RunFrameTicks();
}
