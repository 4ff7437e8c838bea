// Pieces shared by the ARM and the Thumb instruction handlers: the
// condition test, the barrel shifter, the adder with its flags, the
// multiplier's cycle rule, branches and the return from an exception.
#pragma once
#include <array>
#include <cstdint>
#include <utility>

#include "sound/arm7.h"
#include "sound/arm7_bus.h"

namespace Arm7Exec {

inline bool ConditionPasses(const TArm7Flags& f, uint32_t cond) {
  switch (cond) {
    case 0x0: return f.Z;
    case 0x1: return !f.Z;
    case 0x2: return f.C;
    case 0x3: return !f.C;
    case 0x4: return f.N;
    case 0x5: return !f.N;
    case 0x6: return f.V;
    case 0x7: return !f.V;
    case 0x8: return f.C && !f.Z;
    case 0x9: return !f.C || f.Z;
    case 0xA: return f.N == f.V;
    case 0xB: return f.N != f.V;
    case 0xC: return !f.Z && f.N == f.V;
    case 0xD: return f.Z || f.N != f.V;
    case 0xE: return true;
    default: return false;  // 0xF never executes
  }
}

enum TShift { E_LSL = 0, E_LSR = 1, E_ASR = 2, E_ROR = 3 };

struct TShifted {
  uint32_t value;
  uint32_t carry;
};

// Shift by an immediate amount (0-31): LSR #0 and ASR #0 mean 32, ROR #0
// is RRX.
inline TShifted ShiftByImmediate(const CArm7* cpu, uint32_t kind, uint32_t v, uint32_t amount) {
  const uint32_t c = cpu->flags.C;
  switch (kind) {
    case E_LSL:
      if (amount == 0) return {v, c};
      return {v << amount, (v >> (32 - amount)) & 1};
    case E_LSR:
      if (amount == 0) return {0, v >> 31};
      return {v >> amount, (v >> (amount - 1)) & 1};
    case E_ASR:
      if (amount == 0) return {uint32_t(int32_t(v) >> 31), v >> 31};
      return {uint32_t(int32_t(v) >> amount), (v >> (amount - 1)) & 1};
    default:
      if (amount == 0) return {(c << 31) | (v >> 1), v & 1};
      return {(v >> amount) | (v << (32 - amount)), (v >> (amount - 1)) & 1};
  }
}

// Shift by a register: only its bits 0-7 count; amount 0 passes the value
// and C for every kind.
inline TShifted ShiftByRegister(const CArm7* cpu, uint32_t kind, uint32_t v, uint32_t rs) {
  const uint32_t amount = rs & 0xFF;
  if (amount == 0) return {v, cpu->flags.C};
  switch (kind) {
    case E_LSL:
      if (amount < 32) return {v << amount, (v >> (32 - amount)) & 1};
      return {0, amount == 32 ? (v & 1) : 0u};
    case E_LSR:
      if (amount < 32) return {v >> amount, (v >> (amount - 1)) & 1};
      return {0, amount == 32 ? (v >> 31) : 0u};
    case E_ASR:
      if (amount < 32) return {uint32_t(int32_t(v) >> amount), (v >> (amount - 1)) & 1};
      return {uint32_t(int32_t(v) >> 31), v >> 31};
    default: {
      const uint32_t r = amount & 31;
      if (r == 0) return {v, v >> 31};
      return {(v >> r) | (v << (32 - r)), (v >> (r - 1)) & 1};
    }
  }
}

// a + b + carryIn, with the carry out and the signed overflow.  A
// subtraction a - b is a + NOT b + 1 (carry 1 when no borrow occurs).
struct TSum {
  uint32_t value;
  uint8_t carry;
  uint8_t overflow;
};
inline TSum AddWithCarry(uint32_t a, uint32_t b, uint32_t carryIn) {
  const uint64_t wide = uint64_t(a) + b + carryIn;
  const uint32_t r = uint32_t(wide);
  return {r, uint8_t(wide >> 32), uint8_t(((a ^ r) & (b ^ r)) >> 31)};
}

inline void SetNZ(CArm7* cpu, uint32_t r) {
  cpu->flags.N = uint8_t(r >> 31);
  cpu->flags.Z = r == 0;
}
inline void SetNZCV(CArm7* cpu, const TSum& s) {
  SetNZ(cpu, s.value);
  cpu->flags.C = s.carry;
  cpu->flags.V = s.overflow;
}

// The multiplier's early termination: significant bytes of the operand.
// With signed counting, upper bytes of all ones end it as zeros do.
inline uint32_t MultiplyBytes(uint32_t rs, bool signedCount) {
  uint32_t m = 4;
  for (uint32_t bytes = 3; bytes >= 1; --bytes) {
    const uint32_t top = rs >> (8 * bytes);  // bits 8 x bytes to 31
    if (top == 0 || (signedCount && top == (0xFFFFFFFFu >> (8 * bytes)))) m = bytes;
  }
  return m;
}

// The branch step: the r15 slot and nextPC to the target, then the slot
// one instruction on, in the state the branch leaves.
inline void BranchTo(CArm7* cpu, uint32_t target) {
  cpu->nextPC = target;
  cpu->R(15) = target + (cpu->flags.armState ? 4 : 2);
}
inline void ArmBranch(CArm7* cpu, uint32_t target) {
  cpu->flags.armState = 1;
  BranchTo(cpu, target & ~3u);
}
inline void ThumbBranch(CArm7* cpu, uint32_t target) {
  cpu->flags.armState = 0;
  BranchTo(cpu, target & ~1u);
}
// A branch in whatever state the processor is in now.
inline void StateBranch(CArm7* cpu, uint32_t target) {
  if (cpu->flags.armState)
    ArmBranch(cpu, target);
  else
    ThumbBranch(cpu, target);
}

inline bool IsUserOrSystem(uint32_t mode) {
  return mode == E_ARM7_USER || mode == E_ARM7_SYSTEM;
}

// The CPSR back from the SPSR slot (in User and System mode only its mode
// bits), with the mode switch.
inline void ReturnFromException(CArm7* cpu) {
  cpu->PackCPSR();
  const uint32_t spsr = cpu->R(E_ARM7_SPSR);
  const uint32_t value = IsUserOrSystem(cpu->mode)
                             ? (cpu->R(E_ARM7_CPSR) & ~0x1Fu) | (spsr & 0x1F)
                             : spsr;
  cpu->SwitchMode(value & 0x1F, false);
  cpu->R(E_ARM7_CPSR) = value;
  cpu->UnpackCPSR();
  cpu->PackCPSR();
}

// The register as User mode sees it.
inline uint32_t& UserRegister(CArm7* cpu, uint32_t n) {
  if (n >= 8 && n <= 12 && cpu->mode == E_ARM7_FIQ)
    return cpu->R(E_ARM7_INACTIVE_R8 + n - 8);
  if ((n == 13 || n == 14) && !IsUserOrSystem(cpu->mode))
    return cpu->R(E_ARM7_USER_BANK + n - 13);
  return cpu->R(n);
}

}  // namespace Arm7Exec

// The instruction tables: one handler per index.
typedef void (*TArm7Handler)(CArm7* cpu, uint32_t opcode);
extern const std::array<TArm7Handler, 4096> g_armHandlers;
extern const std::array<TArm7Handler, 256> g_thumbHandlers;

// A handler table built at compile time from Picker::Pick<index>().
template <class Picker, unsigned... I>
constexpr std::array<TArm7Handler, sizeof...(I)> MakeHandlerTable(
    std::integer_sequence<unsigned, I...>) {
  return {Picker::template Pick<I>()...};
}
