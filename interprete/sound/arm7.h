// The ARM7 sound processor (ARMv4T, ARM and Thumb states): an interpreter
// that executes one instruction per call, driven by the time-slice tick in
// runs of 125 cycles, reset and released by the sound chip, which also
// raises its only interrupt, the FIQ.
#pragma once
#include <array>
#include <cstdint>

// Slots of CArm7::regs.  The first sixteen words always hold the current
// mode's r0-r15; the banks hold the registers of the modes not current.
enum TArm7Slot {
  E_ARM7_CPSR = 16,
  E_ARM7_SPSR = 17,         // the SPSR of the current mode
  E_ARM7_IRQ_BANK = 18,     // r13, r14, SPSR
  E_ARM7_USER_BANK = 21,    // r13, r14 of User and System
  E_ARM7_SVC_BANK = 23,     // r13, r14, SPSR
  E_ARM7_ABORT_BANK = 26,   // r13, r14, SPSR
  E_ARM7_UNDEF_BANK = 29,   // r13, r14, SPSR
  E_ARM7_INACTIVE_R8 = 32,  // r8-r12 of FIQ mode, or of the others in FIQ mode
  E_ARM7_FIQ_BANK = 37,     // r13, r14, SPSR
  E_ARM7_SLOT_COUNT = 40,
};

enum TArm7Mode : uint32_t {
  E_ARM7_USER = 0x10,
  E_ARM7_FIQ = 0x11,
  E_ARM7_IRQ = 0x12,
  E_ARM7_SUPERVISOR = 0x13,
  E_ARM7_ABORT = 0x17,
  E_ARM7_UNDEFINED = 0x1B,
  E_ARM7_SYSTEM = 0x1F,
};

// The authoritative flags, one byte each (0 or 1); the CPSR word is rebuilt
// from them by PackCPSR whenever something reads it.
struct TArm7Flags {
  uint8_t fiqEnabled;
  uint8_t irqEnabled;
  uint8_t V;
  uint8_t C;
  uint8_t Z;
  uint8_t N;
  uint8_t armState;  // 1 ARM, 0 Thumb
};

// Fetch wait by bits 24-27 of the fetch address.
extern const uint8_t g_armFetchWait[16];
extern const uint8_t g_thumbFetchWait[16];
// Thumb base cost by the opcode's high byte.
extern const std::array<uint8_t, 256> g_thumbCycles;
// Set bits of each byte value (built by Init).
extern uint8_t g_bitCount[256];

// The ARM7's share of every time slice.
constexpr uint32_t kArm7CyclesPerTick = 125;

// No instruction starts at an odd address.
constexpr uint32_t kArm7NoStop = 0xFFFFFFFF;

class CArm7 {
 public:
  // The register file, first in the object so that the handlers reach
  // r0-r15 at short offsets from the object pointer.
  uint32_t regs[E_ARM7_SLOT_COUNT] = {};
  TArm7Flags flags = {};
  uint32_t mode = E_ARM7_SYSTEM;  // the current mode's number (CPSR bits 0-4)
  uint8_t initialised = 0;
  uint8_t running = 0;      // 1 while the sound chip lets the processor run
  uint32_t nextPC = 0;      // address of the next instruction to fetch
  uint32_t cycles = 0;      // cost of the instruction executed last
  uint32_t breakpoint = 0;  // the debugger's; the processor ignores it
  uint32_t status = 0;
  uint8_t fiqPending = 0;

  // A run never executes more instructions than this: in sound RAM a
  // data-processing instruction costs nothing, so a loop of them (a branch
  // to itself through MOV pc, rX) would never reach the cycle budget.
  static constexpr uint32_t kMaxInstructionsPerRun = 4096;

  int Init();
  // Puts the processor in its reset state and stops it.  Asked for while an
  // instruction executes (the processor writing its own control register),
  // the reset takes effect when that instruction ends.
  void Reset();
  // Executes instructions until their cycles reach the budget (or the
  // processor stops itself), then takes a pending FIQ when FIQs are enabled.
  int Run(uint32_t budget);
  // Run for a debugger: also ends after the instruction that leaves nextPC
  // at `stopAt` and returns true then, without taking the pending FIQ (it
  // stays pending, so the stop shows the instruction at `stopAt`).  An odd
  // `stopAt` (kArm7NoStop) is never reached.
  bool RunUntil(uint32_t budget, uint32_t stopAt);
  int Step();
  int Execute();
  void RaiseFIQ() { fiqPending = 1; }

  uint32_t& R(uint32_t n) { return regs[n]; }
  void PackCPSR();
  void UnpackCPSR();
  void SwitchMode(uint32_t newMode, bool saveCpsr);
  void EnterUndefined();
  void EnterSWI(uint32_t comment);
  void EnterFIQ();

 private:
  void ResetState();
  uint8_t executing_ = 0;
  uint8_t resetPending_ = 0;
};

extern CArm7* g_arm7;
