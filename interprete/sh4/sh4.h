// The SH-4 main processor: architectural state, banks, reset.
//
// Generated code addresses the fields of TSh4State by their absolute
// addresses, so the object never moves once built.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>
#include <type_traits>

#include "memory/frame_timing.h"
#include "platform/call_conv.h"
#include "sh4/sh4_opdesc.h"

class CSh4;

// An instruction handler: a thiscall function taking the CPU object (in ECX),
// the opcode and its descriptor.  Plain addresses, so that generated code can
// call them.
typedef void(__attribute__((thiscall)) * Sh4Handler)(CSh4* cpu, uint32_t opcode,
                                                     const TSh4OpDesc* desc);

// One pending interrupt request.
struct TSh4IrqRequest {
  uint32_t code;   // INTEVT code
  uint32_t level;  // 1-15
};

// Stop codes of an interpreter step.
enum : uint32_t {
  E_STOP_NONE = 0,
  E_STOP_TRAP = 2,         // TRAPA executed or unmapped memory touched
  E_STOP_UNDECODABLE = 3,  // no instruction matches the opcode
};

// The registers and the run-time flags: everything a reset sets, and all
// that generated code reads and writes.  A plain record, so that a reset is
// one assignment and its field offsets are well defined.
struct alignas(16) TSh4State {
  // The banks are exchanged 16 bytes at a time.
  alignas(16) uint32_t r[16];
  alignas(16) uint32_t rBank[8];
  alignas(16) uint32_t fr[16];
  alignas(16) uint32_t xf[16];
  uint32_t pc;
  uint32_t gbr;
  uint32_t sr;  // bit 0 (T) is stale except right after MergeTIntoSR
  uint32_t ssr;
  uint32_t spc;
  uint32_t sgr;
  uint32_t vbr;
  uint32_t pr;
  uint32_t dbr;
  uint32_t macl;
  uint32_t mach;
  uint32_t fpul;
  uint32_t fpscr;
  uint32_t gprBank;
  uint32_t fprBank;
  uint32_t t;
  uint32_t frameCycles;
  uint32_t jumpTarget;
  uint32_t sliceCycles;
  uint32_t scratch0;
  uint32_t scratch1;
  uint8_t sleeping;
  uint8_t handlerAccess;
  uint8_t irqPending;
  uint32_t delayTarget;
  uint8_t delayPending;
  uint32_t mxcsrImage;
  uint32_t stopCode;
  uint32_t frameCount;
  // Cycles the CPU still waits for a bulk transfer's bus (WaitForBus): a
  // slice runs no instruction while any remain.
  uint32_t busWaitCycles;
};

static_assert(std::is_standard_layout<TSh4State>::value, "offsets of the state are well defined");
static_assert(alignof(TSh4State) >= 16, "the state starts on 16 bytes wherever it is placed");
static_assert(offsetof(TSh4State, r) % 16 == 0, "register banks are moved 16 bytes at a time");
static_assert(offsetof(TSh4State, rBank) % 16 == 0, "register banks are moved 16 bytes at a time");
static_assert(offsetof(TSh4State, fr) % 16 == 0, "register banks are moved 16 bytes at a time");
static_assert(offsetof(TSh4State, xf) % 16 == 0, "register banks are moved 16 bytes at a time");

// The CPU object: the state, plus what a reset keeps (the handler and decode
// tables and the interrupt queue).
class alignas(16) CSh4 : public TSh4State {
 public:
  CSh4();
  ~CSh4();

  int Init();
  void Reset();
  void Shutdown();

  void SetPC(uint32_t address);
  uint32_t GetReg(int n) const { return r[n & 15]; }
  void SetReg(int n, uint32_t value) { r[n & 15] = value; }

  void MergeTIntoSR() { sr = (sr & ~1u) | t; }
  void UpdateSR();
  void UpdateFPSCR();
  // Recomputes the SSE control word that matches FPSCR.RM and loads it into
  // the host's MXCSR when it changed.
  void UpdateGuestFpControl();
  uint32_t GetFpscrSZ() const { return (fpscr >> 20) & 1; }
  uint32_t GetFpscrPR() const { return (fpscr >> 19) & 1; }
  uint32_t* FloatRegAddress(int i) { return &fr[i & 15]; }

  // Decoding.
  int BuildDecodeTable();
  const TSh4OpDesc* GetDescriptor(uint32_t opcode) const;

  // Step loops and the time base.
  uint32_t ExecuteOne();
  uint32_t DebugStep();
  // The CPU's part of a time slice: 2,000 interpreted steps (fewer when the
  // CPU sleeps, and none while it waits for a bus), then the slice counted in
  // frameCycles.  A stop code other than E_STOP_NONE ends it uncounted.  The
  // machine's tick then completes the slice (RunMachineSlice,
  // machine/time_slice.h).
  uint32_t RunSliceSteps();
  // The CPU's count of a frame's end (frameCount), then the devices' frame
  // ticks (RunFrameTicks, which counts the frame in the machine's frame
  // counters first).
  void EndOfFrame();
  // A bulk transfer made by the running instruction holds the bus for
  // `cycles`: the current slice is filled with them and ends, and the rest
  // pass in slices that run nothing (as a sleeping CPU's do).
  void WaitForBus(uint32_t cycles);
  // One slice of such a wait passed (both engines call it once per slice
  // spent waiting).
  void PassBusWaitSlice();

  // Interrupt requests and their acceptance (sh4_interrupts.cpp).
  int RaiseInterrupt(uint32_t code);
  void CheckInterrupts();

  // Kept by Reset.
  Sh4Handler handlers[256];
  uint8_t initialised;
  uint8_t decodeTable[65536];
  std::list<TSh4IrqRequest> irqQueue;
};

extern CSh4* g_sh4;
// CSh4::CheckInterrupts on g_sh4; the dispatcher of generated code calls it.
void GENERATED_CALLABLE Sh4CheckInterrupts();
// The descriptors in slot order; complete after CSh4::BuildDecodeTable.
extern TSh4OpDesc g_sh4OpDescs[kSh4OpCount];
// The 16-bit word at a guest address, read through the ReadWord page table.
uint32_t FetchOpcode(uint32_t address);
// System-call emulation on: the program was booted from a file.
extern uint8_t g_biosHle;
// The system-call emulation's entry and the range of its vectors, filled
// when the machine is built (empty before): a delayed branch that lands in
// [first, end) runs `call` there.  The range is tested here, inline, as
// every delayed branch passes through it.
struct TSystemCallHook {
  uint32_t first;
  uint32_t end;
  void (*call)(uint32_t pc);
};
extern TSystemCallHook g_systemCallHook;
// A delayed branch landed on `pc`: a system call when the emulation is on.
inline void CheckSystemCall(uint32_t pc) {
  if (pc - g_systemCallHook.first < g_systemCallHook.end - g_systemCallHook.first && g_biosHle)
    g_systemCallHook.call(pc);
}

// Interpreter time slices and frame accounting (sh4_interpreter.cpp).
constexpr uint32_t kSh4SliceSteps = 2000;       // instructions per interpreter slice
constexpr uint32_t kSh4SliceCycles = 2000;      // cycles a slice (or a sleeping turn) counts
constexpr uint32_t kSh4FrameCycles = kFrameCycles;  // SH-4 cycles per emulated frame
// While non-zero every interpreted instruction is written to the trace file
// "debug.txt" in the working directory (opened on first use).
extern uint8_t g_sh4TraceOn;
extern FILE* g_sh4TraceFile;
