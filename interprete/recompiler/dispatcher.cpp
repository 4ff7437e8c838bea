// The dispatcher: the generated loop that runs one emulated frame, the run
// entry that enters it, and the compile entry that generated code calls.
//
// The loop looks the SH-4's pc up in the block map, has a missing block
// compiled, calls the block (EAX = the block's code address, which the
// prologues rely on) and, between blocks, charges the counted cycles, offers
// pending interrupts and ticks the machine every 2,000 cycles -- or on every
// turn while the CPU sleeps or waits for a bulk transfer's bus.  Blocks never
// chain: each returns here.
//
// Everything lives in one buffer of its own, generated once per Init and
// never flushed: the loop (its first byte is g_dispatcherCode), the stub
// through which block prologues have themselves recompiled, and the run
// entry.  The run entry is generated code rather than inline assembly in
// Run, since generated code may change every register but ESP: it saves EBP,
// EBX, EDI and ESI itself.
//
// Every host function called from here realigns the stack on entry (the
// macros of platform/call_conv.h): the entry pushes four registers and the
// loop calls from there, so the depth at each call is not what the Linux
// i386 ABI promises.
#include "platform/fp_control.h"
#include "platform/message_box.h"
#include "recompiler/code_buffer.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4_x87.h"

uint8_t* g_dispatcherCode = nullptr;
uint8_t* g_recompileStub = nullptr;
uint8_t g_frameDone = 0;

namespace {

constexpr uint32_t kDispatcherBufferSize = 0x10000;

// The run entry: cdecl, no arguments.
typedef void (*TRunEntry)();
TRunEntry g_runEntry = nullptr;

// The dispatcher's local labels.
enum : uint32_t {
  E_LABEL_AWAKE = 1,       // the CPU does not sleep
  E_LABEL_NO_TICK = 2,     // the slice is not over
  E_LABEL_LOOKUP = 3,      // the block-map lookup
  E_LABEL_RAM_SLOT = 4,    // an index outside the ROM area
  E_LABEL_LOOKED_UP = 5,   // EAX = the entry
  E_LABEL_CALL_BLOCK = 6,  // EAX = the block's code
  E_LABEL_FRAME_TEST = 7,  // the frame's end is tested
  E_LABEL_COMPILE = 8,     // the block is compiled
  E_LABEL_IDLE = 9,        // the CPU sleeps or waits for a bus
};

// The dispatcher's buffer is 64 KB for a few hundred bytes: an overrun there
// is a mistake in this file.
class CDispatcherEmitter : public CX86Emitter {
 protected:
  void ReportBufferOverrun() override {}
};

uint32_t AlignTo16(CX86Emitter& e) {
  e.AlignWithInt3(16);
  return e.codeSize;
}

}  // namespace

uint32_t HANDLER_FASTCALL CompileBlockThunk(uint32_t kind, CRecompiler* recompiler) noexcept {
  return reinterpret_cast<uint32_t>(recompiler->CompileBlock(static_cast<TBlockKind>(kind)));
}

void CRecompiler::BuildDispatcher() {
  TDispatcherTargets targets;
  targets.timeSliceTick = reinterpret_cast<uint32_t>(&TimeSliceTick);
  targets.checkInterrupts = reinterpret_cast<uint32_t>(&Sh4CheckInterrupts);
  targets.compileBlockThunk = reinterpret_cast<uint32_t>(&CompileBlockThunk);
  BuildDispatcher(targets);
}

void CRecompiler::BuildDispatcher(const TDispatcherTargets& targets) {
  uint8_t* buffer = AllocateCodeMemory(kDispatcherBufferSize);
  CDispatcherEmitter e;
  e.AttachBuffer(buffer, kDispatcherBufferSize);
  CSh4* const c = sh4;

  // Sleeping, or waiting for a bulk transfer's bus: the CPU runs no block;
  // each turn counts a slice and ticks, so time passes and interrupts are
  // offered until one wakes it or the wait has passed.
  e.MovRegMem(0, E_X86_AL, kModeAbsolute, Address(&c->sleeping));
  e.TestRegReg(0, E_X86_AL, E_X86_AL);
  e.JccToLabel(E_CC_NE, E_LABEL_IDLE);
  e.CmpAbsImmW(1, Address(&c->busWaitCycles), 0);
  e.JccToLabel(E_CC_E, E_LABEL_AWAKE);
  e.DefineLabel(E_LABEL_IDLE);
  e.AddMemImm(Address(&c->frameCycles), kSh4SliceCycles);
  e.CallAbs(targets.timeSliceTick);
  e.JmpToLabel(E_LABEL_FRAME_TEST);

  // Awake: the slice is charged by the blocks; at 2,000 cycles or more all of
  // it goes to the frame and the machine ticks.
  e.DefineLabel(E_LABEL_AWAKE);
  e.MovRegMem(1, E_X86_EAX, kModeAbsolute, Address(&c->sliceCycles));
  e.CmpRegImm(1, E_X86_EAX, kSh4SliceCycles);
  e.JccToLabel(E_CC_B, E_LABEL_NO_TICK);
  e.AddAbsReg(1, E_X86_EAX, Address(&c->frameCycles));
  e.MovMemImm(1, kModeAbsolute, Address(&c->sliceCycles), 0);
  e.CallAbs(targets.timeSliceTick);
  e.JmpToLabel(E_LABEL_LOOKUP);

  // No tick: between ticks, a request queued meanwhile is offered once.
  e.DefineLabel(E_LABEL_NO_TICK);
  e.CmpAbsImmW(0, Address(&c->irqPending), 1);
  e.JccToLabel(E_CC_NE, E_LABEL_LOOKUP);
  e.CallAbs(targets.checkInterrupts);
  e.MovMemImm(0, kModeAbsolute, Address(&c->irqPending), 0);

  // Lookup: the block-map index of pc (see CRecompiler::BlockMapIndex).  An
  // odd pc shares its slot with the even address before it, whose block is
  // not its code: the bit the SHR shifts out (CF) sends it to the compile,
  // which runs a block of its own without entering it.
  e.DefineLabel(E_LABEL_LOOKUP);
  e.MovRegMem(1, E_X86_EAX, kModeAbsolute, Address(&c->pc));
  e.AndRegImm(1, E_X86_EAX, 0x1CFFFFFF);
  e.CmpRegImm(1, E_X86_EAX, 0x200000);
  e.JccToLabel(E_CC_AE, E_LABEL_RAM_SLOT);
  e.ShrRegImm(1, E_X86_EAX, 1);
  e.JccToLabel(E_CC_B, E_LABEL_COMPILE);
  e.MovRegScaledIndex(E_X86_EAX, E_X86_EAX, Address(blockMap));
  e.JmpToLabel(E_LABEL_LOOKED_UP);
  e.DefineLabel(E_LABEL_RAM_SLOT);
  e.AndRegImm(1, E_X86_EAX, 0x03FFFFFF);
  e.ShrRegImm(1, E_X86_EAX, 1);
  e.JccToLabel(E_CC_B, E_LABEL_COMPILE);
  e.AddRegImm(1, E_X86_EAX, 0x100000);
  e.MovRegScaledIndex(E_X86_EAX, E_X86_EAX, Address(blockMap));

  // Looked up: a miss compiles (always asking for a profiler block).
  e.DefineLabel(E_LABEL_LOOKED_UP);
  e.TestRegReg(1, E_X86_EAX, E_X86_EAX);
  e.JccToLabel(E_CC_NE, E_LABEL_CALL_BLOCK);
  e.DefineLabel(E_LABEL_COMPILE);
  e.MovRegImm(1, E_X86_EDX, Address(this));
  e.MovRegImm(1, E_X86_ECX, E_BLOCK_PROFILER);
  e.CallAbs(targets.compileBlockThunk);

  // Call: the block runs with EAX = its own address.
  e.DefineLabel(E_LABEL_CALL_BLOCK);
  e.CallReg(E_X86_EAX);

  // Frame test: back to the sleeping test until the frame is done (JE rel32 to the buffer's start).
  e.DefineLabel(E_LABEL_FRAME_TEST);
  e.CmpAbsImmW(0, Address(&g_frameDone), 0);
  e.JccToOffset(E_CC_E, 0);
  e.Ret();

  // The prologue recompile stub: entered by a JMP from a block's prologue
  // with ECX = the kind and EDX = the recompiler.  It lives here because the
  // compile may flush the code cache and write the new block over the
  // prologue that asked for it.
  const uint32_t stub = AlignTo16(e);
  e.CallAbs(targets.compileBlockThunk);
  e.JmpReg(E_X86_EAX);

  // The run entry.
  const uint32_t entry = AlignTo16(e);
  e.PushReg(E_X86_EBP);
  e.PushReg(E_X86_EBX);
  e.PushReg(E_X86_EDI);
  e.PushReg(E_X86_ESI);
  e.CallAbs(Address(buffer));
  e.PopReg(E_X86_ESI);
  e.PopReg(E_X86_EDI);
  e.PopReg(E_X86_EBX);
  e.PopReg(E_X86_EBP);
  e.Ret();

  if (e.bufferOverrun || !e.labelMap.empty()) FatalError("recompiler: the dispatcher does not fit");
  g_dispatcherCode = buffer;
  g_recompileStub = buffer + stub;
  g_runEntry = reinterpret_cast<TRunEntry>(buffer + entry);
}

void CRecompiler::Run() {
  // The tick drives g_sh4 while the generated code counts in sh4: they must
  // be one CPU, or the frame would never end.
  if (!initialised || !g_runEntry || g_sh4 != sh4)
    FatalError("recompiler: Run without a recompiler built for the CPU");
  ResetCpuIfRequested(sh4);
  g_frameDone = 0;
  // A delayed branch that single steps of the interpreter left between the
  // branch and its slot: blocks only start on whole instructions, and no
  // interrupt is accepted while a branch is pending.  The interpreter
  // finishes it; an undecodable slot is passed over, as in a block.
  if (sh4->delayPending) {
    sh4->DebugStep();
    if (sh4->delayPending) {
      sh4->pc = sh4->delayTarget;
      sh4->delayPending = 0;
    }
  }
  // The guest's control words: its FPSCR rounding in MXCSR, and the x87
  // word of a slice for the interpreter handlers (the tick sets it again for
  // every slice).
  SetMxcsr(sh4->mxcsrImage);
  Sh4X87::BeginSliceRounding();
  hostFpActive = 0;
  g_runEntry();
  // Host code never runs in the guest's rounding modes; the next Run loads
  // them again, so the guest sees no difference.
  RestoreHostFpControl();
}

void CRecompiler::RequestCpuReset() { resetRequested = 1; }

void CRecompiler::ResetCpuIfRequested(CSh4* cpu) {
  if (!resetRequested) return;
  cpu->Reset();
  resetRequested = 0;
}
