// ARM-state instructions: 4,096 handlers indexed by bits 20-27 and 4-7 of
// the opcode, each specialised at compile time on the fields of its index
// (operation, S bit, shift kind, addressing form), so that only register
// numbers and immediates are decoded at run time.
//
// Fields that ARMv4 fixes inside an encoding (the SBZ/SBO fields of MRS,
// MSR, BX and SWP) play no part in the decode.
#include <array>
#include <utility>

#include "sound/arm7.h"
#include "sound/arm7_bus.h"
#include "sound/arm7_exec.h"

using namespace Arm7Exec;

namespace {

// Register-number fields of the opcode, at bits 16-19, 12-15, 8-11 and 0-3; the multiplies use two
// of them in swapped roles.
inline uint32_t Rn(uint32_t op) { return (op >> 16) & 15; }
inline uint32_t Rd(uint32_t op) { return (op >> 12) & 15; }
inline uint32_t Rs(uint32_t op) { return (op >> 8) & 15; }
inline uint32_t Rm(uint32_t op) { return op & 15; }

// Encodings that the table gives no operation (coprocessor forms, unused multiply and shift slots)
// all enter the undefined-instruction exception.
void Undefined(CArm7* cpu, uint32_t) { cpu->EnterUndefined(); }

// --- data processing ----------------------------------------------------------

enum TOperand { E_IMMEDIATE = 0, E_SHIFT_IMM = 1, E_SHIFT_REG = 5 };  // + shift kind

// KIND is E_SHIFT_IMM or E_SHIFT_REG plus the shift kind from bits 5-6, so subtracting the base
// gives kind 0-3. An immediate is rotated right by twice its 4-bit field: 0xFF with field 4
// rotates by 8 to 0xFF000000, and the carry out is bit 31 (1). A zero rotation keeps the old C.
template <int KIND>
inline TShifted Operand2(CArm7* cpu, uint32_t op) {
  if constexpr (KIND == E_IMMEDIATE) {
    const uint32_t rot = ((op >> 8) & 15) * 2;
    const uint32_t imm = op & 0xFF;
    if (rot == 0) return {imm, cpu->flags.C};
    const uint32_t v = (imm >> rot) | (imm << (32 - rot));
    return {v, v >> 31};
  } else if constexpr (KIND < E_SHIFT_REG) {
    return ShiftByImmediate(cpu, KIND - E_SHIFT_IMM, cpu->R(Rm(op)), (op >> 7) & 31);
  } else {
    // r15 reads as the instruction's address + 8 here too.
    return ShiftByRegister(cpu, KIND - E_SHIFT_REG, cpu->R(Rm(op)), cpu->R(Rs(op)));
  }
}

// The order follows bits 21-24 of the opcode, which Pick passes as (H >> 1) & 15.
enum TDpOp {
  E_AND, E_EOR, E_SUB, E_RSB, E_ADD, E_ADC, E_SBC, E_RSC,
  E_TST, E_TEQ, E_CMP, E_CMN, E_ORR, E_MOV, E_BIC, E_MVN
};

// Subtractions are additions of the inverted operand, with carry in 1 (or C for SBC and RSC), so
// the carry out means no borrow. For example, 5 - 3 gives 5 + 0xFFFFFFFC + 1 = 0x1_00000002, so C
// = 1.
template <int OP, int S, int KIND>
void DataProcessing(CArm7* cpu, uint32_t op) {
  constexpr bool kTest = OP >= E_TST && OP <= E_CMN;
  constexpr bool kLogical = OP == E_AND || OP == E_EOR || OP == E_TST || OP == E_TEQ ||
                            OP == E_ORR || OP == E_MOV || OP == E_BIC || OP == E_MVN;
  // A shift by a register costs one more cycle than a shift by an immediate.
  if constexpr (KIND >= E_SHIFT_REG) cpu->cycles += 1;
  const TShifted b = Operand2<KIND>(cpu, op);
  const uint32_t a = cpu->R(Rn(op));
  uint32_t result;
  TSum sum{};
  if constexpr (OP == E_AND || OP == E_TST) result = a & b.value;
  else if constexpr (OP == E_EOR || OP == E_TEQ) result = a ^ b.value;
  else if constexpr (OP == E_ORR) result = a | b.value;
  else if constexpr (OP == E_MOV) result = b.value;
  else if constexpr (OP == E_BIC) result = a & ~b.value;
  else if constexpr (OP == E_MVN) result = ~b.value;
  else {
    if constexpr (OP == E_SUB || OP == E_CMP) sum = AddWithCarry(a, ~b.value, 1);
    else if constexpr (OP == E_RSB) sum = AddWithCarry(b.value, ~a, 1);
    else if constexpr (OP == E_ADD || OP == E_CMN) sum = AddWithCarry(a, b.value, 0);
    else if constexpr (OP == E_ADC) sum = AddWithCarry(a, b.value, cpu->flags.C);
    else if constexpr (OP == E_SBC) sum = AddWithCarry(a, ~b.value, cpu->flags.C);
    else sum = AddWithCarry(b.value, ~a, cpu->flags.C);  // RSC
    result = sum.value;
  }
  const uint32_t d = Rd(op);
  // Test operations never write Rd. Logical tests take C from the shifter and leave V alone;
  // arithmetic tests set all four flags.
  if constexpr (kTest) {
    if constexpr (kLogical) {
      SetNZ(cpu, result);
      cpu->flags.C = uint8_t(b.carry);
    } else {
      SetNZCV(cpu, sum);
    }
    if (d == 15) {
      // The old 26-bit forms: the CPSR back from the SPSR, then on at the
      // r15 slot, past the instruction that follows.
      cpu->cycles += 1;
      const uint32_t slot = cpu->R(15);
      ReturnFromException(cpu);
      StateBranch(cpu, slot);
    }
    return;
  } else {
    // With Rd = 15 no flags are set: the S bit then means the CPSR comes back from the SPSR before
    // the branch, and without S it is a plain ARM-state branch.
    if (d == 15) {
      if constexpr (S) {
        cpu->cycles += 1;
        ReturnFromException(cpu);
        StateBranch(cpu, result);
      } else {
        ArmBranch(cpu, result);
      }
      return;
    }
    cpu->R(d) = result;
    // Logical operations with S take C from the shifter and keep V; arithmetic ones set NZCV from
    // the sum.
    if constexpr (S) {
      if constexpr (kLogical) {
        SetNZ(cpu, result);
        cpu->flags.C = uint8_t(b.carry);
      } else {
        SetNZCV(cpu, sum);
      }
    }
  }
}

// --- status registers ---------------------------------------------------------

template <int SPSR>
void Mrs(CArm7* cpu, uint32_t op) {
  // The flag bytes are authoritative, so the CPSR word is rebuilt before it is copied to Rd.
  cpu->PackCPSR();
  cpu->R(Rd(op)) = cpu->R(SPSR ? E_ARM7_SPSR : E_ARM7_CPSR);
}

// Bits 16-19 each select one byte of the status word. With bits 16 and 19 set, the mask is
// 0xFF0000FF.
inline uint32_t FieldMask(uint32_t op) {
  uint32_t mask = 0;
  for (int k = 0; k < 4; ++k)
    if (op & (1u << (16 + k))) mask |= 0xFFu << (8 * k);
  return mask;
}

template <int SPSR, int IMMEDIATE>
void Msr(CArm7* cpu, uint32_t op) {
  uint32_t value;
  if constexpr (IMMEDIATE) {
    const uint32_t rot = ((op >> 8) & 15) * 2, imm = op & 0xFF;
    value = rot ? (imm >> rot) | (imm << (32 - rot)) : imm;
  } else {
    value = cpu->R(Rm(op));
  }
  uint32_t mask = FieldMask(op);
  if constexpr (SPSR) {
    // An SPSR write in User or System mode, or in a mode value below User, changes nothing.
    if (cpu->mode <= E_ARM7_USER || cpu->mode == E_ARM7_SYSTEM) return;
    cpu->R(E_ARM7_SPSR) = (cpu->R(E_ARM7_SPSR) & ~mask) | (value & mask);
  } else {
    // User mode (and the invalid values below it) writes the flags only.
    if (cpu->mode <= E_ARM7_USER) mask &= 0xFF000000;
    cpu->PackCPSR();
    // Bit 4 is forced on, so the mode field stays in 0x10-0x1F. The mode is switched before the
    // word is stored because SwitchMode rebuilds the CPSR from the old flags. UnpackCPSR then
    // loads the new flags, and PackCPSR keeps only the flag, mask, state and mode bits.
    const uint32_t v = ((cpu->R(E_ARM7_CPSR) & ~mask) | (value & mask)) | 0x10;
    cpu->SwitchMode(v & 0x1F, false);
    cpu->R(E_ARM7_CPSR) = v;
    cpu->UnpackCPSR();
    cpu->PackCPSR();
  }
}

// --- multiplies, swap, BX -----------------------------------------------------

template <int ACCUMULATE, int S>
void Multiply(CArm7* cpu, uint32_t op) {
  // The cost adds MultiplyBytes of Rs plus 1, or plus 2 when accumulating.
  const uint32_t rs = cpu->R(Rs(op));
  cpu->cycles += MultiplyBytes(rs, true) + (ACCUMULATE ? 2 : 1);
  uint32_t r = cpu->R(Rm(op)) * rs;
  if constexpr (ACCUMULATE) r += cpu->R(Rd(op));  // Rn sits in bits 12-15
  cpu->R(Rn(op)) = r;                             // Rd sits in bits 16-19
  if constexpr (S) SetNZ(cpu, r);
}

// RdLo sits at bits 12-15 and RdHi at bits 16-19. For the signed form, -1 * 2 gives hi 0xFFFFFFFF
// and lo 0xFFFFFFFE. Only N and Z change; C and V keep their values. When lo and hi name one
// register, the high word wins.
template <int SIGNED, int ACCUMULATE, int S>
void MultiplyLong(CArm7* cpu, uint32_t op) {
  const uint32_t rs = cpu->R(Rs(op));
  cpu->cycles += MultiplyBytes(rs, SIGNED) + (ACCUMULATE ? 2 : 1);
  uint64_t r;
  if constexpr (SIGNED)
    r = uint64_t(int64_t(int32_t(cpu->R(Rm(op)))) * int64_t(int32_t(rs)));
  else
    r = uint64_t(cpu->R(Rm(op))) * rs;
  const uint32_t lo = Rd(op), hi = Rn(op);
  if constexpr (ACCUMULATE) r += (uint64_t(cpu->R(hi)) << 32) | cpu->R(lo);
  cpu->R(lo) = uint32_t(r);
  cpu->R(hi) = uint32_t(r >> 32);
  if constexpr (S) {
    cpu->flags.N = uint8_t(r >> 63);
    cpu->flags.Z = r == 0;
  }
}

// The address is taken first and Rd is written after the store, so with Rd equal to Rm the old Rm
// is what gets stored.
template <int BYTE>
void Swap(CArm7* cpu, uint32_t op) {
  const uint32_t address = cpu->R(Rn(op));
  const uint32_t value = BYTE ? Arm7ReadByte(address) : Arm7ReadWord(address);
  if (BYTE)
    Arm7WriteByte(address, cpu->R(Rm(op)));
  else
    Arm7WriteWord(address, cpu->R(Rm(op)));
  cpu->R(Rd(op)) = value;
}

// Bit 0 of the target selects Thumb state; three extra cycles.
void BranchExchange(CArm7* cpu, uint32_t op) {
  cpu->cycles += 3;
  const uint32_t target = cpu->R(Rm(op));
  if (target & 1)
    ThumbBranch(cpu, target);
  else
    ArmBranch(cpu, target);
}

// --- halfword and signed transfers --------------------------------------------

enum THalfKind { E_H_STRH, E_H_LDRH, E_H_LDRSB, E_H_LDRSH };

// The immediate offset is split across bits 8-11 (high nibble) and bits 0-3, so 0x1A is encoded as
// 1 and A. Write-back happens when post-indexed or when W is set. A load into the base register
// keeps the loaded value.
template <int P, int U, int IMM, int W, int KIND>
void HalfwordTransfer(CArm7* cpu, uint32_t op) {
  const uint32_t n = Rn(op), d = Rd(op);
  const uint32_t offset = IMM ? (((op >> 4) & 0xF0) | (op & 0xF)) : cpu->R(Rm(op));
  const uint32_t base = cpu->R(n);
  const uint32_t moved = U ? base + offset : base - offset;
  const uint32_t address = P ? moved : base;
  constexpr bool kWriteBack = !P || W;
  if constexpr (KIND == E_H_STRH) {
    cpu->cycles += 5;
    Arm7WriteHalf(address, cpu->R(d));
    if (kWriteBack) cpu->R(n) = moved;
  } else {
    cpu->cycles += 4;
    uint32_t v;
    if constexpr (KIND == E_H_LDRH) v = Arm7ReadHalf(address);
    else if constexpr (KIND == E_H_LDRSB) v = uint32_t(int32_t(int8_t(Arm7ReadByte(address))));
    else v = uint32_t(int32_t(int16_t(Arm7ReadHalf(address))));
    cpu->R(d) = v;  // r15 as Rd: the slot alone
    if (kWriteBack && n != d) cpu->R(n) = moved;
  }
}

// --- single transfers ---------------------------------------------------------

template <int REG, int P, int U, int B, int W, int L, int SHIFT>
void SingleTransfer(CArm7* cpu, uint32_t op) {
  const uint32_t n = Rn(op), d = Rd(op);
  uint32_t offset;
  // The register offset is shifted by bits 7-11; only the value is used, and the shifter's carry
  // is discarded.
  if constexpr (REG)
    offset = ShiftByImmediate(cpu, SHIFT, cpu->R(Rm(op)), (op >> 7) & 31).value;
  else
    offset = op & 0xFFF;
  const uint32_t base = cpu->R(n);
  const uint32_t moved = U ? base + offset : base - offset;
  const uint32_t address = P ? moved : base;
  constexpr bool kWriteBack = !P || W;
  if constexpr (L) {
    cpu->cycles += 4;
    const uint32_t v = B ? Arm7ReadByte(address) : Arm7ReadWord(address);
    // LDRB and the immediate LDRT write the r15 slot alone; LDR branches.
    constexpr bool kBranches = !B && !(!REG && !P && W);
    if (d == 15 && kBranches) {
      cpu->cycles += 2;
      ArmBranch(cpu, v);
    } else {
      cpu->R(d) = v;
    }
    // When the base is also the destination, the loaded value wins over write-back.
    if (kWriteBack && n != d) cpu->R(n) = moved;
  } else {
    cpu->cycles += 3;
    // Pre-indexed with write-back: the base first, then Rd is read, so Rn
    // stored through itself gives the new address.
    if constexpr (P && W) cpu->R(n) = moved;
    const uint32_t v = cpu->R(d);
    if (B)
      Arm7WriteByte(address, v);
    else
      Arm7WriteWord(address, v);
    // Post-indexed stores always write back; W in that form marks the user-mode transfer.
    if constexpr (!P) cpu->R(n) = moved;
  }
}

// --- block transfers ----------------------------------------------------------

template <int P, int U, int S, int W, int L>
void BlockTransfer(CArm7* cpu, uint32_t op) {
  const uint32_t n = Rn(op), list = op & 0xFFFF;
  // The register count is looked up byte by byte; a list of 0x8003 counts 3.
  const uint32_t count = g_bitCount[list & 0xFF] + g_bitCount[list >> 8];
  cpu->cycles += 2 + 2 * count;
  // An empty list costs its cycles but transfers nothing and leaves the base unchanged.
  if (count == 0) return;
  const uint32_t base = cpu->R(n);
  uint32_t start;
  if constexpr (U) start = P ? base + 4 : base;
  else start = P ? base - 4 * count : base - 4 * count + 4;
  uint32_t address = start & ~3u;
  const uint32_t newBase = U ? base + 4 * count : base - 4 * count;
  if constexpr (!L) {
    bool first = true;
    for (uint32_t r = 0; r < 16; ++r) {
      if (!(list & (1u << r))) continue;
      uint32_t v = S ? UserRegister(cpu, r) : cpu->R(r);
      if (r == 15) v = cpu->R(15) + 4;  // STM stores the address + 12
      Arm7WriteWord(address, v);
      address += 4;
      // Write-back follows the first register stored, so a base stored first gives its old value
      // and a base stored later gives the new one.
      if (first && W) cpu->R(n) = newBase;
      first = false;
    }
  } else {
    const bool loadsPc = list & 0x8000;
    // S without r15 in the list loads the User bank; S with r15 instead restores the CPSR at the
    // end.
    const bool userView = S && !loadsPc;
    uint32_t pc = 0;
    for (uint32_t r = 0; r < 15; ++r) {
      if (!(list & (1u << r))) continue;
      const uint32_t v = Arm7ReadWord(address);
      address += 4;
      if (userView)
        UserRegister(cpu, r) = v;
      else
        cpu->R(r) = v;
    }
    // r15 is read last, from the word after the other registers.
    if (loadsPc) pc = Arm7ReadWord(address);
    // A base that appears in the list keeps the loaded value.
    if (W && !(list & (1u << n))) cpu->R(n) = newBase;
    if (loadsPc) {
      cpu->cycles += 1;
      if constexpr (S) {
        ReturnFromException(cpu);
        StateBranch(cpu, pc);
      } else {
        // Taken as it is: no bits cleared, no change of state.
        cpu->nextPC = pc;
        cpu->R(15) = pc + 4;
      }
    }
  }
}

// --- branches and SWI ---------------------------------------------------------

template <int LINK>
void Branch(CArm7* cpu, uint32_t op) {
  cpu->cycles += 3;
  // The 24-bit field is sign-extended and multiplied by 4. The field 0xFFFFFE gives -8, and with
  // r15 at the address + 8 the target is the branch itself.
  const uint32_t offset = uint32_t(int32_t(op << 8) >> 6);
  const uint32_t target = cpu->R(15) + offset;
  // After the fetch, nextPC holds the address + 4, the instruction after the branch.
  if constexpr (LINK) cpu->R(14) = cpu->nextPC;
  ArmBranch(cpu, target);
}

void SoftwareInterrupt(CArm7* cpu, uint32_t op) {
  cpu->cycles += 3;
  // Bits 0-23, the comment field, are passed on; r14 becomes the address + 4.
  cpu->EnterSWI(op & 0xFFFFFF);
}

// --- the table ----------------------------------------------------------------

struct TArmPicker {
template <unsigned I>
static constexpr TArm7Handler Pick() {
  constexpr unsigned H = I >> 4, L = I & 15;
  constexpr int P = (H >> 4) & 1, U = (H >> 3) & 1, B = (H >> 2) & 1, W = (H >> 1) & 1,
                LD = H & 1;
  if constexpr (H < 0x20) {
    // Test operations without S in this range are reused for MRS, MSR and BX.
    constexpr bool kMisc = H == 0x10 || H == 0x12 || H == 0x14 || H == 0x16;
    if constexpr (L == 0x9) {
      if constexpr (H < 0x04) return &Multiply<(H >> 1) & 1, H & 1>;
      else if constexpr (H >= 0x08 && H < 0x10)
        return &MultiplyLong<(H >> 2) & 1, (H >> 1) & 1, H & 1>;
      else if constexpr (H == 0x10 || H == 0x14) return &Swap<(H >> 2) & 1>;
      else return &Undefined;
    } else if constexpr (L == 0xB) {
      return &HalfwordTransfer<P, U, B, W, LD ? E_H_LDRH : E_H_STRH>;
    } else if constexpr (L == 0xD || L == 0xF) {
      if constexpr (LD) return &HalfwordTransfer<P, U, B, W, L == 0xD ? E_H_LDRSB : E_H_LDRSH>;
      else return &Undefined;
    } else if constexpr (kMisc) {
      if constexpr (L == 0 && (H == 0x10 || H == 0x14)) return &Mrs<(H >> 2) & 1>;
      else if constexpr (L == 0) return &Msr<(H >> 2) & 1, 0>;
      else if constexpr (L == 1 && H == 0x12) return &BranchExchange;
      else return &Undefined;
    } else {
      // Odd L values reaching here are 1, 3, 5 and 7, because 9, B, D and F are taken above; those
      // are the register shifts.
      constexpr int kKind = (L & 1) ? E_SHIFT_REG + ((L >> 1) & 3) : E_SHIFT_IMM + ((L >> 1) & 3);
      return &DataProcessing<(H >> 1) & 15, H & 1, kKind>;
    }
  } else if constexpr (H < 0x40) {
    if constexpr (H == 0x32 || H == 0x36) return &Msr<(H >> 2) & 1, 1>;
    else if constexpr (H == 0x30 || H == 0x34) return &Undefined;
    else return &DataProcessing<(H >> 1) & 15, H & 1, E_IMMEDIATE>;
  } else if constexpr (H < 0x60) {
    return &SingleTransfer<0, P, U, B, W, LD, 0>;
  } else if constexpr (H < 0x80) {
    // Bit 4 set in a register-offset transfer is not a transfer.
    if constexpr (L & 1) return &Undefined;
    else return &SingleTransfer<1, P, U, B, W, LD, (L >> 1) & 3>;
  } else if constexpr (H < 0xA0) {
    return &BlockTransfer<P, U, B, W, LD>;
  } else if constexpr (H < 0xC0) {
    return &Branch<(H >> 4) & 1>;
  } else if constexpr (H < 0xF0) {
    return &Undefined;  // coprocessor instructions
  } else {
    return &SoftwareInterrupt;
  }
}
};


}  // namespace

// 4,096 entries, indexed by bits 20-27 times 16 plus bits 4-7, the index Execute builds from each
// opcode.
const std::array<TArm7Handler, 4096> g_armHandlers =
    MakeHandlerTable<TArmPicker>(std::make_integer_sequence<unsigned, 4096>{});
