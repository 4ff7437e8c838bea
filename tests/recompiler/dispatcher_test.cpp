// The dispatcher loop, the run entry and the time-slice tick: slices, frame
// ends, sleeping turns, interrupt offers, the reset request, the control
// words around guest code, and the stack alignment at every kind of call
// that generated code makes into host code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "memory/memory_map.h"
#include "platform/close_request.h"
#include "platform/fp_control.h"
#include "recompiler_machine.h"
#include "sh4/sh4_intc.h"
#include "sound/arm7.h"
#include "support/timer_guest.h"

namespace {

uint32_t Address(const void* p) { return reinterpret_cast<uint32_t>(p); }

// A hand-made block entered into the block map at pc: `emit` writes its
// body, a RET follows.  Blocks made so leave pc alone: the dispatcher calls
// the same block on every turn.
uint8_t* MakeProbeBlock(uint32_t pc, const std::function<void(CRecompiler&)>& emit) {
  CRecompiler& r = g_recompiler;
  TBlockNode* node = r.AllocateBlockNode();
  node->startPc = pc;
  node->kind = E_BLOCK_MULTI_ACCESS;
  emit(r);
  r.Ret();
  node->codeLength = r.codeSize - node->codeOffset;
  r.AlignCodeSize();
  uint8_t* code = r.codeBuffer + node->codeOffset;
  r.SetBlock(pc, code);
  return code;
}

// A block that charges `cycles` and counts its runs.
uint32_t g_blockRuns;
uint8_t* MakeCyclesBlock(CSh4* cpu, uint32_t pc, uint32_t cycles) {
  return MakeProbeBlock(pc, [cpu, cycles](CRecompiler& r) {
    r.AddMemImm(Address(&cpu->sliceCycles), cycles);
    r.AddMemImm(Address(&g_blockRuns), 1);
  });
}

// Probes in place of the dispatcher's host functions.
uint32_t g_ticks;
uint32_t g_tickLimit;  // the probe tick ends the frame at this many ticks
std::vector<uint32_t> g_tickFrameCycles;
uint32_t g_checks;
std::vector<uint32_t> g_checkSliceCycles;

void GENERATED_CALLABLE ProbeTick() {
  g_tickFrameCycles.push_back(g_sh4->frameCycles);
  g_sh4->irqPending = 0;
  if (++g_ticks >= g_tickLimit) g_frameDone = 1;
}

// The real tick, counted.
void GENERATED_CALLABLE CountingTick() {
  ++g_ticks;
  TimeSliceTick();
}

void GENERATED_CALLABLE ProbeCheckInterrupts() {
  ++g_checks;
  g_checkSliceCycles.push_back(g_sh4->sliceCycles);
}

void ResetProbes(uint32_t tickLimit) {
  g_blockRuns = 0;
  g_ticks = 0;
  g_tickLimit = tickLimit;
  g_tickFrameCycles.clear();
  g_checks = 0;
  g_checkSliceCycles.clear();
}

TDispatcherTargets Targets(void (*tick)(), void (*check)()) {
  TDispatcherTargets t;
  t.timeSliceTick = reinterpret_cast<uint32_t>(tick);
  t.checkInterrupts = reinterpret_cast<uint32_t>(check);
  t.compileBlockThunk = reinterpret_cast<uint32_t>(&CompileBlockThunk);
  return t;
}

constexpr uint32_t kPc = 0x8C020000;

// ---------------------------------------------------------------------------
// Slices

// Blocks charge their cycles; the dispatcher ticks once the slice holds
// 2,000 or more, adds all of it to the frame, and after the tick that ends
// the frame still runs one more block.
TEST(Dispatcher, SliceTicksAtTwoThousandCycles) {
  struct {
    uint32_t cycles;                   // per block
    std::vector<uint32_t> frameCycles;  // at each of the three ticks
    uint32_t blockRuns;
    uint32_t sliceAfter;
  } const table[] = {
      {2000, {2000, 4000, 6000}, 4, 2000},
      {1999, {3998, 7996, 11994}, 7, 1999},  // 1,999 is not a slice yet
      {1000, {2000, 4000, 6000}, 7, 1000},
      {2500, {2500, 5000, 7500}, 4, 2500},  // the excess is counted too
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.cycles);
    CRecompilerMachine m;
    g_recompiler.BuildDispatcher(Targets(ProbeTick, ProbeCheckInterrupts));
    MakeCyclesBlock(m.cpu, kPc, t.cycles);
    m.cpu->pc = kPc;
    ResetProbes(3);
    g_recompiler.Run();
    EXPECT_EQ(g_tickFrameCycles, t.frameCycles);
    EXPECT_EQ(g_blockRuns, t.blockRuns);
    EXPECT_EQ(m.cpu->sliceCycles, t.sliceAfter);
    EXPECT_EQ(g_checks, 0u);
    EXPECT_EQ(g_frameDone, 1);
  }
}

// The real tick: the frame ends when frameCycles reaches 1,800,000; the
// excess carries into the next frame.
TEST(Dispatcher, FrameEndsAt1800000Cycles) {
  struct {
    uint32_t start;   // frameCycles before the run
    uint32_t cycles;  // per block
    uint32_t after;   // frameCycles after the run
  } const table[] = {
      {1798000, 2000, 0},
      {1798500, 3000, 1500},
      {1797999, 2000, 1799999 + 2000 - 1800000},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.start);
    CRecompilerMachine m;
    MakeCyclesBlock(m.cpu, kPc, t.cycles);
    m.cpu->pc = kPc;
    m.cpu->frameCycles = t.start;
    ResetProbes(0);
    const uint32_t framesBefore = m.cpu->frameCount;
    g_recompiler.Run();
    EXPECT_EQ(m.cpu->frameCount, framesBefore + 1);
    EXPECT_EQ(m.cpu->frameCycles, t.after);
    EXPECT_EQ(g_frameDone, 1);
  }
}

// From the start of a frame, 2,000 cycles a slice: 900 ticks per frame.
TEST(Dispatcher, AFrameIs900Ticks) {
  CRecompilerMachine m;
  g_recompiler.BuildDispatcher(Targets(CountingTick, Sh4CheckInterrupts));
  MakeCyclesBlock(m.cpu, kPc, 2000);
  m.cpu->pc = kPc;
  ResetProbes(0);
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    g_recompiler.Run();
    EXPECT_EQ(g_ticks, 900 * frame);
    EXPECT_EQ(m.cpu->frameCount, frame);
    EXPECT_EQ(m.cpu->frameCycles, 0u);
  }
  // One block per slice, and the one more after the frame's last tick.
  EXPECT_EQ(g_blockRuns, 3 * 900 + 1);
}

// Every tick runs the ARM7 for 125 cycles while it is released, and not at
// all while it is stopped: 32 loads of 4 cycles per tick, 900 ticks a frame.
TEST(Dispatcher, TheArm7RunsItsShareOfEveryTickWhileReleased) {
  CRecompilerMachine m;
  g_recompiler.BuildDispatcher(Targets(CountingTick, Sh4CheckInterrupts));
  MakeCyclesBlock(m.cpu, kPc, 2000);
  m.cpu->pc = kPc;
  CArm7 arm;
  CArm7* const saved = g_arm7;
  g_arm7 = &arm;
  arm.Init();
  const uint32_t ldrR0R1 = 0xE5910000;
  for (uint32_t a = 0; a < 0x40000; a += 4) memcpy(g_waveRam + a, &ldrR0R1, 4);
  ResetProbes(0);
  g_recompiler.Run();
  EXPECT_EQ(arm.nextPC, 0u);
  arm.running = 1;
  g_recompiler.Run();
  EXPECT_EQ(arm.nextPC, 900u * 32 * 4);
  g_arm7 = saved;
}

// A sleeping CPU with interrupts blocked runs no block; each turn counts a
// slice and ticks, and the frame still ends, after exactly 900 turns.
TEST(Dispatcher, SleepingCpuEndsItsFrames) {
  CRecompilerMachine m;
  g_recompiler.BuildDispatcher(Targets(CountingTick, Sh4CheckInterrupts));
  MakeCyclesBlock(m.cpu, kPc, 2000);
  m.cpu->pc = kPc;
  m.cpu->sleeping = 1;
  m.cpu->RaiseInterrupt(0x400);  // queued, never taken: BL = 1
  ResetProbes(0);
  for (uint32_t frame = 1; frame <= 2; ++frame) {
    g_recompiler.Run();
    EXPECT_EQ(g_ticks, 900 * frame);
    EXPECT_EQ(m.cpu->frameCount, frame);
  }
  EXPECT_EQ(g_blockRuns, 0u);
  EXPECT_EQ(m.cpu->pc, kPc);
  EXPECT_EQ(m.cpu->sleeping, 1);
}

// A block whose first run starts a transfer that holds the bus for 7,000
// cycles, 1,000 into the slice: the slice is filled with 1,000 of them, the
// other 6,000 pass in three turns that run no block (each ticking 2,000
// cycles further), then the full slice ticks and blocks run again.
void GENERATED_CALLABLE WaitOnTheFirstRun() {
  if (g_blockRuns == 1) g_sh4->WaitForBus(7000);
}

TEST(Dispatcher, BusWaitPassesInTurnsThatRunNoBlock) {
  CRecompilerMachine m;
  g_recompiler.BuildDispatcher(Targets(CountingTick, Sh4CheckInterrupts));
  std::vector<uint32_t> runsAtTicks;
  MakeProbeBlock(kPc, [&m](CRecompiler& r) {
    r.AddMemImm(Address(&m.cpu->sliceCycles), 1000);
    r.AddMemImm(Address(&g_blockRuns), 1);
    r.CallAbs(reinterpret_cast<uint32_t>(&WaitOnTheFirstRun));
  });
  m.cpu->pc = kPc;
  m.cpu->frameCycles = kSh4FrameCycles - 10000;
  ResetProbes(0);
  g_recompiler.Run();
  // Before the frame's end: the first block (1,000 cycles and the 7,000 of
  // the wait: four ticks), then blocks of 1,000 until the slice ticks.
  EXPECT_EQ(m.cpu->busWaitCycles, 0u);
  EXPECT_EQ(g_ticks, 4u + 1u);
  // Block runs: the first, two to fill the second slice (2,000 after the
  // wait's 8,000 reached 1,800,000), and one after the frame's last tick.
  EXPECT_EQ(g_blockRuns, 1u + 2u + 1u);
  EXPECT_EQ(m.cpu->frameCycles, 0u);
}

// Waiting turns count as sleeping ones do: 900 of them end a frame.
TEST(Dispatcher, LongBusWaitEndsFramesAsSleepingDoes) {
  CRecompilerMachine m;
  g_recompiler.BuildDispatcher(Targets(CountingTick, Sh4CheckInterrupts));
  MakeCyclesBlock(m.cpu, kPc, 2000);
  m.cpu->pc = kPc;
  m.cpu->busWaitCycles = 2 * kSh4FrameCycles + 500;
  ResetProbes(0);
  g_recompiler.Run();
  EXPECT_EQ(g_ticks, 900u);
  EXPECT_EQ(g_blockRuns, 0u);
  EXPECT_EQ(m.cpu->busWaitCycles, kSh4FrameCycles + 500);
  g_recompiler.Run();
  EXPECT_EQ(g_blockRuns, 0u);
  EXPECT_EQ(m.cpu->busWaitCycles, 500u);
  g_recompiler.Run();
  EXPECT_EQ(m.cpu->busWaitCycles, 0u);
  EXPECT_EQ(g_ticks, 3 * 900u);
  EXPECT_EQ(m.cpu->frameCount, 3u);
  // The wait's last 500 cycles took a whole turn; then blocks ran.
  EXPECT_EQ(g_blockRuns, 899u + 1u);
}

// A request to end the program ends the frame at the next tick, whether
// blocks run or the CPU sleeps.
TEST(Dispatcher, CloseRequestEndsTheFrameAtTheNextTick) {
  for (const bool sleeping : {false, true}) {
    SCOPED_TRACE(sleeping);
    CRecompilerMachine m;
    g_recompiler.BuildDispatcher(Targets(CountingTick, Sh4CheckInterrupts));
    MakeCyclesBlock(m.cpu, kPc, 2000);
    m.cpu->pc = kPc;
    m.cpu->sleeping = sleeping;
    ResetProbes(0);
    RequestClose();
    g_recompiler.Run();
    ClearCloseRequestForTests();
    EXPECT_EQ(g_ticks, 1u);
    EXPECT_EQ(m.cpu->frameCycles, 2000u);
    EXPECT_EQ(m.cpu->frameCount, 0u);
    // Blocks run: the one before the tick and the one after it.
    EXPECT_EQ(g_blockRuns, sleeping ? 0u : 2u);
  }
}

// irqPending is offered between ticks only, once per request, and always
// with the slice below 2,000.
TEST(Dispatcher, PendingInterruptsAreOfferedBetweenTicks) {
  CRecompilerMachine m;
  g_recompiler.BuildDispatcher(Targets(ProbeTick, ProbeCheckInterrupts));
  MakeProbeBlock(kPc, [&m](CRecompiler& r) {
    r.AddMemImm(Address(&m.cpu->sliceCycles), 1000);
    r.MovMemImm(0, kModeAbsolute, Address(&m.cpu->irqPending), 1);
  });
  m.cpu->pc = kPc;
  ResetProbes(2);
  g_recompiler.Run();
  // Turns: block; offer, block; tick, block; offer, block; tick, block.
  EXPECT_EQ(g_ticks, 2u);
  EXPECT_EQ(g_checks, 2u);
  EXPECT_EQ(g_checkSliceCycles, (std::vector<uint32_t>{1000, 1000}));
  // The request the last block left waits for the next turn.
  EXPECT_EQ(m.cpu->irqPending, 1);
}

// Interrupts are taken between blocks: a sleeping guest program counts its
// vertical-blank interrupts, one per frame (the interrupt wakes it, RTE
// returns it to its SLEEP).
TEST(Dispatcher, VerticalBlankWakesTheSleepingGuestOncePerFrame) {
  constexpr uint32_t kFrames = 12;
  CRecompilerMachine m;
  m.LoadProgram("vblank_irq");
  for (uint32_t frame = 0; frame < kFrames; ++frame) g_recompiler.Run();
  EXPECT_EQ(m.cpu->frameCount, kFrames);
  std::vector<uint32_t> report = m.ReadReport();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_GE(report[0], kFrames - 1);
  EXPECT_LE(report[0], kFrames + 1);
  EXPECT_EQ(m.cpu->sleeping, 1);
  EXPECT_EQ(m.cpu->gprBank, 0u);
  EXPECT_EQ(m.cpu->sr & 0x700000F0, 0x40000000u);
}

// The timer unit ticks with every slice: a sleeping guest program with timer
// channel 0 reloading ten times per frame counts ten interrupts per frame,
// each finding INTEVT = 0x400 and TCR0's UNF set.
TEST(DispatcherTmu, TenUnderflowInterruptsPerFrame) {
  constexpr uint32_t kFrames = 12;
  CRecompilerMachine m;
  m.LoadProgram("timer_irq");
  m.cpu->r[kTimerGuestReloadRegister] = kTimerGuestReload;
  for (uint32_t frame = 0; frame < kFrames; ++frame) g_recompiler.Run();
  EXPECT_EQ(m.cpu->frameCount, kFrames);
  EXPECT_EQ(m.cpu->stopCode, 0u);
  std::vector<uint32_t> report = m.ReadReport();
  ASSERT_EQ(report.size(), 2u);
  EXPECT_GE(report[0], 10 * kFrames - 1);
  EXPECT_LE(report[0], 10 * kFrames + 1);
  EXPECT_EQ(report[1], report[0]);
  // Whether the frame ends with the program asleep depends on where the last
  // underflow of the frame falls: ten periods fill a frame exactly.
}

// ---------------------------------------------------------------------------
// Run, reset, compile

void GENERATED_CALLABLE TickThatRequestsAReset() {
  g_recompiler.RequestCpuReset();
  g_frameDone = 1;
}

// The reset asked for during a frame happens at the start of the next Run.
TEST(Dispatcher, CpuResetTakesEffectAtTheNextRun) {
  CRecompilerMachine m;
  g_recompiler.BuildDispatcher(Targets(TickThatRequestsAReset, Sh4CheckInterrupts));
  MakeCyclesBlock(m.cpu, kPc, 2000);
  m.cpu->pc = kPc;
  m.cpu->r[15] = 0x8C123456;
  g_recompiler.Run();
  EXPECT_EQ(g_recompiler.resetRequested, 1);
  EXPECT_EQ(m.cpu->pc, kPc);
  EXPECT_EQ(m.cpu->r[15], 0x8C123456u);
  // The next frame starts from the reset state: the reset vector, whose
  // memory (no system ROM image) holds nothing that decodes.
  g_recompiler.BuildDispatcher();
  g_recompiler.Run();
  EXPECT_EQ(g_recompiler.resetRequested, 0);
  EXPECT_EQ(m.cpu->r[15], 0x8C00F400u);
  EXPECT_EQ(m.cpu->pc, 0xA0000000u);
}

uint8_t* g_probeCompiledBlock;
uint32_t HANDLER_FASTCALL CompileThatMovesPc(uint32_t kind, CRecompiler* r) noexcept {
  (void)kind;
  r->sh4->pc = 0x8C0300A0;
  return reinterpret_cast<uint32_t>(g_probeCompiledBlock);
}

// The dispatcher calls the block the compile returns, even when the compile
// moved pc (as the system-call emulation does).
TEST(Dispatcher, CompiledBlockIsCalledEvenWhenTheCompileMovedPc) {
  CRecompilerMachine m;
  TDispatcherTargets t = Targets(ProbeTick, ProbeCheckInterrupts);
  t.compileBlockThunk = reinterpret_cast<uint32_t>(&CompileThatMovesPc);
  g_recompiler.BuildDispatcher(t);
  g_probeCompiledBlock = MakeCyclesBlock(m.cpu, 0x8C0300A0, 2000);
  g_recompiler.SetBlock(0x8C0300A0, nullptr);  // looked up by nobody
  m.cpu->pc = kPc;
  ResetProbes(1);
  g_recompiler.Run();
  EXPECT_EQ(m.cpu->pc, 0x8C0300A0u);
  EXPECT_EQ(g_blockRuns, 2u);  // the miss at kPc, then again at the new pc
}

// A delayed branch that single steps of the interpreter left pending (as the
// debugger may) is completed before the first block: its slot runs, then
// the jump.
TEST(Dispatcher, BranchLeftPendingBySingleStepsIsCompleted) {
  CRecompilerMachine m;
  const uint32_t target = kPc + 0x40;
  // bra target; add #1,r1 (slot) ... target: sleep
  m.LoadCode(kPc, {0xA01E, 0x7101});
  m.LoadCode(target, {0x001B});
  m.cpu->pc = kPc;
  m.cpu->DebugStep();
  ASSERT_EQ(m.cpu->delayPending, 1);
  g_recompiler.Run();
  EXPECT_EQ(m.cpu->delayPending, 0);
  EXPECT_EQ(m.cpu->r[1], 1u);
  EXPECT_EQ(m.cpu->sleeping, 1);
  EXPECT_EQ(m.cpu->pc, target + 2);
}

// ---------------------------------------------------------------------------
// Control words

struct TFpSample {
  uint32_t mxcsr;
  uint16_t x87;
};
std::vector<TFpSample> g_fpSamples;

void SampleFp() { g_fpSamples.push_back({GetMxcsr(), GetX87Control()}); }

void GENERATED_CALLABLE FpProbe() {
  SampleFp();
  // Host work on behalf of the hardware, bracketed.
  g_recompiler.EnterHostFpCode();
  SampleFp();
  g_recompiler.RestoreGuestFpControl();
  SampleFp();
}

// MXCSR holds the guest's image while generated code runs, the host's
// inside the bracket and after Run.
TEST(Dispatcher, ControlWordsInsideAndAfterGeneratedCode) {
  struct {
    uint32_t fpscr;
    uint32_t mxcsr;
  } const table[] = {{0x00040001, kMxcsrRoundToZero}, {0x00040000, kMxcsrRoundNearest}};
  for (const auto& t : table) {
    SCOPED_TRACE(t.fpscr);
    CRecompilerMachine m;
    g_recompiler.BuildDispatcher(Targets(ProbeTick, ProbeCheckInterrupts));
    m.cpu->fpscr = t.fpscr;
    m.cpu->UpdateGuestFpControl();
    CRecompiler::RestoreHostFpControl();
    MakeProbeBlock(kPc, [&m](CRecompiler& r) {
      r.AddMemImm(Address(&m.cpu->sliceCycles), 2000);
      r.CallAbs(reinterpret_cast<uint32_t>(&FpProbe));
    });
    m.cpu->pc = kPc;
    ResetProbes(1);
    g_fpSamples.clear();
    g_recompiler.Run();
    ASSERT_EQ(g_fpSamples.size(), 6u);  // two blocks ran
    const uint16_t guestX87 = static_cast<uint16_t>(kHostX87Control | kX87RoundToZero);
    for (size_t i = 0; i < g_fpSamples.size(); i += 3) {
      EXPECT_EQ(g_fpSamples[i].mxcsr, t.mxcsr);
      EXPECT_EQ(g_fpSamples[i].x87, guestX87);
      EXPECT_EQ(g_fpSamples[i + 1].mxcsr, kMxcsrRoundNearest);
      EXPECT_EQ(g_fpSamples[i + 1].x87, kHostX87Control);
      EXPECT_EQ(g_fpSamples[i + 2].mxcsr, t.mxcsr);
      EXPECT_EQ(g_fpSamples[i + 2].x87, guestX87);
    }
    EXPECT_EQ(g_recompiler.hostFpActive, 0);
    EXPECT_EQ(GetMxcsr(), kMxcsrRoundNearest);
    EXPECT_EQ(GetX87Control(), kHostX87Control);
  }
}

// ---------------------------------------------------------------------------
// Stack alignment at the calls generated code makes
//
// Each probe is entered through a few instructions of assembly that note
// ESP as the call left it and jump on to a function with the realigning
// macro of the real callee; that function stores an SSE register to an
// aligned local with MOVAPS, which faults on a misaligned stack.

struct TEspSample {
  std::string site;
  uint32_t entry;  // ESP % 16 at the call
  uint32_t local;  // address % 16 of the realigned function's local
};
std::vector<TEspSample> g_espSamples;
const char* g_espSite = "";
bool g_probeEndsFrame = false;

}  // namespace

extern "C" {
uint32_t g_probeEntryEsp;
void EspProbeCdecl();
uint32_t __attribute__((fastcall)) EspProbeThunk(uint32_t kind, CRecompiler* r);
void __attribute__((thiscall)) EspProbeHandler(CSh4* cpu, uint32_t op, const TSh4OpDesc* desc);
}

asm(".text\n"
    ".globl EspProbeCdecl\n"
    "EspProbeCdecl:\n"
    "  movl %esp, g_probeEntryEsp\n"
    "  jmp EspProbeCdeclBody\n"
    ".globl EspProbeThunk\n"
    "EspProbeThunk:\n"
    "  movl %esp, g_probeEntryEsp\n"
    "  jmp EspProbeThunkBody\n"
    ".globl EspProbeHandler\n"
    "EspProbeHandler:\n"
    "  movl %esp, g_probeEntryEsp\n"
    "  jmp EspProbeHandlerBody\n");

namespace {

void __attribute__((noinline)) SampleEsp() {
  alignas(16) float local[4];
  asm volatile("movaps %%xmm0, %0" : "=m"(local));
  g_espSamples.push_back(
      {g_espSite, g_probeEntryEsp % 16, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(local) % 16)});
}

}  // namespace

extern "C" void GENERATED_CALLABLE EspProbeCdeclBody() {
  SampleEsp();
  g_sh4->irqPending = 0;
  if (g_probeEndsFrame) g_frameDone = 1;
}

extern "C" uint32_t HANDLER_FASTCALL EspProbeThunkBody(uint32_t kind, CRecompiler* r) {
  SampleEsp();
  return CompileBlockThunk(kind, r);
}

extern "C" void HANDLER_THISCALL EspProbeHandlerBody(CSh4* cpu, uint32_t op, const TSh4OpDesc* desc) {
  (void)op;
  (void)desc;
  SampleEsp();
  cpu->pc += 2;
}

namespace {

// ADD #1,R1 at kPc, then nothing that decodes: a one-instruction region.
void LoadAddOne(CRecompilerMachine& m, uint32_t pc) { m.LoadCode(pc, {0x7101}); }

TEST(Dispatcher, EveryCallFromGeneratedCodeReachesAnAlignedStack) {
  g_espSamples.clear();
  CRecompilerMachine m;
  TDispatcherTargets probes;
  probes.timeSliceTick = reinterpret_cast<uint32_t>(&EspProbeCdecl);
  probes.checkInterrupts = reinterpret_cast<uint32_t>(&EspProbeCdecl);
  probes.compileBlockThunk = reinterpret_cast<uint32_t>(&EspProbeThunk);
  g_recompiler.BuildDispatcher(probes);
  // Every instruction handler is the probe (it moves pc on, no more).
  for (Sh4Handler& h : m.cpu->handlers) h = &EspProbeHandler;
  RunThroughHandlers(m.cpu, {0x7101});

  // The dispatcher: the compile of a miss (a profiler block: the handler is
  // called from inside the profiling prologue's call of the body), the
  // slice tick that ends the frame.
  LoadAddOne(m, kPc);
  m.cpu->pc = kPc;
  g_probeEndsFrame = true;
  g_espSite = "dispatcher compile / profiled handler / slice tick";
  m.cpu->sliceCycles = 1999;
  g_recompiler.Run();
  // The sleeping turn's tick.
  g_espSite = "sleeping tick";
  m.cpu->sleeping = 1;
  g_recompiler.Run();
  m.cpu->sleeping = 0;
  // The interrupt offer between ticks.
  g_espSite = "interrupt offer";
  m.cpu->sliceCycles = 0;
  m.cpu->irqPending = 1;
  m.cpu->pc = kPc;
  g_recompiler.Run();

  // A multi-access block (no profiling prologue): a handler called from the
  // top level of the block.
  g_espSite = "handler in a block";
  LoadAddOne(m, 0x8C000100);
  m.RunBlockAt(0x8C000100);
  // The recompile stub: from the self-check prologue, and from the
  // profiling prologue after its counted runs.
  g_espSite = "recompile stub (self-check)";
  m.LoadCode(0x8C000100, {0x7102});
  m.RunBlockAt(0x8C000100);
  g_espSite = "recompile stub (profiler)";
  for (int i = 0; i < 12; ++i) m.RunBlockAt(kPc);

  // A handler call in each push state: ECX and EDX pushed, one of them, or
  // neither (they receive registers the instruction writes).
  struct {
    const char* site;
    uint16_t opcode;
    int8_t rn, rm;  // host registers of Rn and Rm
  } const placements[] = {
      {"handler, ECX and EDX pushed", 0x6346, -1, -1},  // mov.l @r4+,r3
      {"handler, EDX pushed", 0x6346, E_X86_ECX, -1},
      {"handler, ECX pushed", 0x6346, E_X86_EDX, E_X86_EBX},
      {"handler, nothing pushed", 0x6346, E_X86_ECX, E_X86_EDX},
  };
  for (const auto& p : placements) {
    g_espSite = p.site;
    int8_t regMap[16];
    memset(regMap, -1, sizeof regMap);
    regMap[3] = p.rn;
    regMap[4] = p.rm;
    CRecompiler& r = g_recompiler;
    TBlockNode* node = r.AllocateBlockNode();
    r.translationPc = kPc;
    r.EmitHandlerCall(p.opcode, m.cpu->GetDescriptor(p.opcode), regMap);
    r.Ret();
    CallBlockWithEax(r.codeBuffer + node->codeOffset);
    r.AlignCodeSize();
  }

  const std::set<std::string> sites = {
      "dispatcher compile / profiled handler / slice tick", "sleeping tick", "interrupt offer",
      "handler in a block", "recompile stub (self-check)", "recompile stub (profiler)",
      "handler, ECX and EDX pushed", "handler, EDX pushed", "handler, ECX pushed",
      "handler, nothing pushed"};
  std::set<std::string> seen;
  std::set<uint32_t> entryResidues;
  std::string report;
  for (const TEspSample& s : g_espSamples) {
    seen.insert(s.site);
    entryResidues.insert(s.entry);
    EXPECT_EQ(s.local, 0u) << s.site;
    report += s.site + ": " + std::to_string(s.entry) + "; ";
  }
  EXPECT_EQ(seen, sites);
  // The calls leave ESP at more than one offset: the realignment is what
  // makes them safe.
  EXPECT_GT(entryResidues.size(), 1u) << report;
  RecordProperty("EntryEspModulo16", report);
  g_probeEndsFrame = false;
}

}  // namespace
