// The ARM7's state, mode banking, exception entries and run loop.
//
// Between instructions the r15 slot holds nextPC + 4 (ARM) or + 2 (Thumb);
// the fetch moves nextPC to the slot and the slot one instruction on, so an
// executing instruction reads r15 as its address + 8 (+ 4 in Thumb state).
#include "sound/arm7.h"

#include <cstring>

#include "sound/arm7_bus.h"
#include "sound/arm7_exec.h"

using namespace Arm7Exec;

CArm7* g_arm7 = nullptr;
uint8_t g_bitCount[256];

// Code in sound RAM (bits 24-27 = 0) waits nothing.
const uint8_t g_armFetchWait[16] = {0, 0, 6, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 0};
const uint8_t g_thumbFetchWait[16] = {0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0};

int CArm7::Init() {
  initialised = 0;
  breakpoint = 0xFFFFFFFF;
  Reset();
  for (int v = 0; v < 256; ++v) {
    int n = 0;
    for (int b = v; b; b >>= 1) n += b & 1;
    g_bitCount[v] = uint8_t(n);
  }
  initialised = 1;
  return 0;
}

void CArm7::Reset() {
  running = 0;
  if (executing_) {
    // The processor stopped itself through its own bus: the instruction
    // finishes on the old register file and Execute resets after it.
    resetPending_ = 1;
    return;
  }
  ResetState();
}

void CArm7::ResetState() {
  running = 0;
  memset(regs, 0, sizeof regs);
  mode = E_ARM7_SYSTEM;
  R(13) = 0x03007F00;
  R(15) = 0;
  R(E_ARM7_IRQ_BANK) = 0x03007FA0;
  R(E_ARM7_SVC_BANK) = 0x03007FE0;
  flags = TArm7Flags{};
  flags.irqEnabled = 1;
  flags.fiqEnabled = 0;
  flags.armState = 1;
  PackCPSR();
  nextPC = R(15);
  R(15) = nextPC + 4;
  status = 0;
  fiqPending = 0;
}

int CArm7::Execute() {
  executing_ = 1;
  const uint32_t pc = nextPC;
  if (flags.armState) {
    const uint32_t op = Arm7FetchWord(pc);
    cycles = g_armFetchWait[(pc >> 24) & 15];
    nextPC = R(15);
    R(15) += 4;
    const uint32_t cond = op >> 28;
    if (cond == 0xE || ConditionPasses(flags, cond))
      g_armHandlers[((op >> 16) & 0xFF0) | ((op >> 4) & 0xF)](this, op);
  } else {
    const uint32_t op = Arm7FetchHalf(pc);
    cycles = g_thumbFetchWait[(pc >> 24) & 15] + g_thumbCycles[op >> 8];
    nextPC = R(15);
    R(15) += 2;
    g_thumbHandlers[op >> 8](this, op);
  }
  executing_ = 0;
  if (resetPending_) {
    resetPending_ = 0;
    ResetState();
  }
  return 0;
}

int CArm7::Step() { return Execute(); }

int CArm7::Run(uint32_t budget) {
  RunUntil(budget, kArm7NoStop);
  return 0;
}

bool CArm7::RunUntil(uint32_t budget, uint32_t stopAt) {
  uint32_t total = 0;
  if (budget != 0) {
    uint32_t count = 0;
    do {
      Execute();
      total += cycles;
      if (!running) return false;  // stopped by its own write to the sound chip
      if (nextPC == stopAt) return true;
    } while (total < budget && ++count < kMaxInstructionsPerRun);
  }
  if (flags.fiqEnabled && fiqPending) {
    fiqPending = 0;
    EnterFIQ();
  }
  return false;
}

void CArm7::PackCPSR() {
  const TArm7Flags& f = flags;
  R(E_ARM7_CPSR) = (uint32_t(f.N) << 31) | (uint32_t(f.Z) << 30) | (uint32_t(f.C) << 29) |
                   (uint32_t(f.V) << 28) | (f.irqEnabled ? 0 : 0x80) |
                   (f.fiqEnabled ? 0 : 0x40) | (f.armState ? 0 : 0x20) | (mode & 0x1F);
}

void CArm7::UnpackCPSR() {
  const uint32_t v = R(E_ARM7_CPSR);
  TArm7Flags& f = flags;
  f.N = (v >> 31) & 1;
  f.Z = (v >> 30) & 1;
  f.C = (v >> 29) & 1;
  f.V = (v >> 28) & 1;
  f.armState = !((v >> 5) & 1);
  f.fiqEnabled = !((v >> 6) & 1);
  f.irqEnabled = !((v >> 7) & 1);
}

namespace {

// The bank of r13, r14 and the SPSR of an exception mode; -1 for User and
// System (r13 and r14 only) and for values that name no mode.
int BankOf(uint32_t mode) {
  switch (mode) {
    case E_ARM7_FIQ: return E_ARM7_FIQ_BANK;
    case E_ARM7_IRQ: return E_ARM7_IRQ_BANK;
    case E_ARM7_SUPERVISOR: return E_ARM7_SVC_BANK;
    case E_ARM7_ABORT: return E_ARM7_ABORT_BANK;
    case E_ARM7_UNDEFINED: return E_ARM7_UNDEF_BANK;
    default: return -1;
  }
}

void ExchangeFiqRegisters(CArm7* cpu) {
  for (int k = 0; k < 5; ++k) {
    const uint32_t t = cpu->R(8 + k);
    cpu->R(8 + k) = cpu->R(E_ARM7_INACTIVE_R8 + k);
    cpu->R(E_ARM7_INACTIVE_R8 + k) = t;
  }
}

}  // namespace

void CArm7::SwitchMode(uint32_t newMode, bool saveCpsr) {
  PackCPSR();
  const uint32_t oldCpsr = R(E_ARM7_CPSR);
  const uint32_t oldMode = mode;
  if (IsUserOrSystem(oldMode)) {
    R(E_ARM7_USER_BANK) = R(13);
    R(E_ARM7_USER_BANK + 1) = R(14);
    R(E_ARM7_SPSR) = oldCpsr;
  } else if (const int bank = BankOf(oldMode); bank >= 0) {
    if (oldMode == E_ARM7_FIQ) ExchangeFiqRegisters(this);
    R(bank) = R(13);
    R(bank + 1) = R(14);
    R(bank + 2) = R(E_ARM7_SPSR);
  }
  if (IsUserOrSystem(newMode)) {
    R(13) = R(E_ARM7_USER_BANK);
    R(14) = R(E_ARM7_USER_BANK + 1);
  } else if (const int bank = BankOf(newMode); bank >= 0) {
    if (newMode == E_ARM7_FIQ) ExchangeFiqRegisters(this);
    R(13) = R(bank);
    R(14) = R(bank + 1);
    R(E_ARM7_SPSR) = saveCpsr ? oldCpsr : R(bank + 2);
  }
  mode = newMode;
  PackCPSR();
}

namespace {

// The common entry: mode with the old CPSR saved, ARM state, IRQ masked,
// r14 as given, then the vector.
void EnterException(CArm7* cpu, uint32_t mode, uint32_t vector, uint32_t r14,
                    bool maskFiq) {
  cpu->SwitchMode(mode, true);
  cpu->flags.armState = 1;
  cpu->flags.irqEnabled = 0;
  if (maskFiq) cpu->flags.fiqEnabled = 0;
  cpu->R(14) = r14;
  cpu->R(15) = vector;
  cpu->nextPC = vector;
  cpu->R(15) = vector + 4;
  cpu->PackCPSR();
}

}  // namespace

void CArm7::EnterUndefined() {
  const uint32_t slot = R(15);
  EnterException(this, E_ARM7_UNDEFINED, 0x04, slot - (flags.armState ? 4 : 2), false);
}

void CArm7::EnterSWI(uint32_t) {
  const uint32_t slot = R(15);
  EnterException(this, E_ARM7_SUPERVISOR, 0x08, slot - (flags.armState ? 4 : 2), false);
}

void CArm7::EnterFIQ() {
  const uint32_t slot = R(15);
  EnterException(this, E_ARM7_FIQ, 0x1C, slot + (flags.armState ? 0 : 2), true);
}
