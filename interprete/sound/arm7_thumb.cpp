// Thumb-state instructions: 256 handlers on the opcode's high byte, and the
// base cost of each high byte, which the fetch charges.  r15 reads as the
// instruction's address + 4 everywhere.
#include <array>
#include <utility>

#include "sound/arm7.h"
#include "sound/arm7_bus.h"
#include "sound/arm7_exec.h"

using namespace Arm7Exec;

namespace {

// Base cost of each high byte, 1 unless a range below says otherwise; handlers add their own extra
// cycles on top, e.g. a PC-relative LDR costs 3 here plus 1 in LoadPcRelative. Bit 3 separates
// loads from stores in 0x60-0x8F, so 0x68 costs 3 and 0x60 costs 2.
constexpr std::array<uint8_t, 256> BuildThumbCycles() {
  std::array<uint8_t, 256> c{};
  for (unsigned h = 0; h < 256; ++h) {
    uint8_t v = 1;
    if (h == 0x47 || (h >= 0x48 && h <= 0x4F)) v = 3;
    else if (h >= 0x50 && h <= 0x55) v = 2;
    else if (h >= 0x56 && h <= 0x5F) v = 3;
    else if (h >= 0x60 && h <= 0x8F) v = (h & 0x08) ? 3 : 2;  // loads : stores
    else if (h >= 0x90 && h <= 0x97) v = 2;
    else if (h >= 0x98 && h <= 0xAF) v = 3;
    else if (h == 0xB4 || h == 0xB5 || h == 0xBC) v = 2;
    else if (h == 0xBD) v = 4;
    else if (h >= 0xC0 && h <= 0xCF) v = 2;
    else if (h >= 0xDF && h <= 0xEF) v = 3;
    else if (h >= 0xF0) v = 2;
    c[h] = v;
  }
  return c;
}

// The 3-bit register field starting at bit `shift`; shift 0 is Rd, 3 is Rs or Rb, 6 is Rn or Ro.
inline uint32_t Low(uint32_t op, int shift) { return (op >> shift) & 7; }

void Undefined(CArm7* cpu, uint32_t) { cpu->EnterUndefined(); }

// Shifts by an immediate (0x00-0x17).
template <int KIND>
void ShiftImmediate(CArm7* cpu, uint32_t op) {
  // KIND is H >> 3, so 0x00-0x07 is LSL, 0x08-0x0F LSR, 0x10-0x17 ASR; the amount is bits 6-10 and
  // V is left alone.
  const TShifted s = ShiftByImmediate(cpu, KIND, cpu->R(Low(op, 3)), (op >> 6) & 31);
  cpu->R(Low(op, 0)) = s.value;
  SetNZ(cpu, s.value);
  cpu->flags.C = uint8_t(s.carry);
}

// ADD and SUB of a register or a 3-bit immediate (0x18-0x1F).
template <int IMMEDIATE, int SUB>
void AddSub3(CArm7* cpu, uint32_t op) {
  const uint32_t a = cpu->R(Low(op, 3));
  const uint32_t b = IMMEDIATE ? Low(op, 6) : cpu->R(Low(op, 6));
  // Subtraction runs as a + NOT b + 1: with a = 5, b = 7 the sum is 0xFFFFFFFE, carry 0 for the
  // borrow, N set.
  const TSum s = SUB ? AddWithCarry(a, ~b, 1) : AddWithCarry(a, b, 0);
  cpu->R(Low(op, 0)) = s.value;
  SetNZCV(cpu, s);
}

// MOV, CMP, ADD, SUB with an 8-bit immediate (0x20-0x3F).
template <int OP, int D>
void Immediate8(CArm7* cpu, uint32_t op) {
  // OP is (H >> 3) & 3 (0 MOV, 1 CMP, 2 ADD, 3 SUB) and D the high byte's low three bits; e.g.
  // 0x2A gives CMP r2. MOV leaves C and V unchanged.
  const uint32_t imm = op & 0xFF;
  if constexpr (OP == 0) {
    cpu->R(D) = imm;
    SetNZ(cpu, imm);
  } else {
    const TSum s = OP == 2 ? AddWithCarry(cpu->R(D), imm, 0) : AddWithCarry(cpu->R(D), ~imm, 1);
    SetNZCV(cpu, s);
    if constexpr (OP != 1) cpu->R(D) = s.value;
  }
}

// The ALU operations (0x40-0x43), operation in bits 6-9.
void Alu(CArm7* cpu, uint32_t op) {
  // Rd is both the first operand and the destination; the handler is mapped to 0x40-0x43, so the
  // 4-bit operation field takes the high byte's low two bits and opcode bits 6-7.
  const uint32_t d = Low(op, 0);
  const uint32_t a = cpu->R(d), b = cpu->R(Low(op, 3));
  TArm7Flags& f = cpu->flags;
  auto logical = [&](uint32_t r, bool write) {
    if (write) cpu->R(d) = r;
    SetNZ(cpu, r);
  };
  // Register shifts cost one more cycle and use only the low byte of b: b = 0x100 shifts by 0 and
  // keeps the value and C.
  auto shift = [&](int kind) {
    cpu->cycles += 1;
    const TShifted s = ShiftByRegister(cpu, kind, a, b);
    cpu->R(d) = s.value;
    SetNZ(cpu, s.value);
    f.C = uint8_t(s.carry);
  };
  auto arith = [&](const TSum& s, bool write) {
    if (write) cpu->R(d) = s.value;
    SetNZCV(cpu, s);
  };
  switch ((op >> 6) & 15) {
    case 0x0: logical(a & b, true); break;
    case 0x1: logical(a ^ b, true); break;
    case 0x2: shift(E_LSL); break;
    case 0x3: shift(E_LSR); break;
    case 0x4: shift(E_ASR); break;
    case 0x5: arith(AddWithCarry(a, b, f.C), true); break;
    // SBC as a + NOT b + C: with C clear it subtracts one more than SUB.
    case 0x6: arith(AddWithCarry(a, ~b, f.C), true); break;
    case 0x7: shift(E_ROR); break;
    case 0x8: logical(a & b, false); break;
    case 0x9: arith(AddWithCarry(0, ~b, 1), true); break;  // NEG: 0 - Rs
    case 0xA: arith(AddWithCarry(a, ~b, 1), false); break;
    case 0xB: arith(AddWithCarry(a, b, 0), false); break;
    case 0xC: logical(a | b, true); break;
    // MUL charges the significant bytes of b: 0x000012FF adds 2, and 0xFFFFFF80 adds 1 since
    // all-ones upper bytes end early under signed counting.
    case 0xD:
      // The cost counts on the register in bits 3-5.
      cpu->cycles += MultiplyBytes(b, true);
      // The product keeps its low 32 bits; C and V stay as they were.
      logical(a * b, true);
      break;
    case 0xE: logical(a & ~b, true); break;
    default: logical(~b, true); break;
  }
}

// ADD, CMP, MOV of high registers (0x44-0x46).
template <int OP>
void HighRegister(CArm7* cpu, uint32_t op) {
  // Bit 7 (H1) adds 8 to Rd and bit 6 (H2) is the top of the 4-bit Rs; 0x4687 gives d = 15, s = 0,
  // i.e. MOV pc, r0.
  const uint32_t d = Low(op, 0) | ((op >> 4) & 8);
  const uint32_t s = (op >> 3) & 15;
  if constexpr (OP == 0) {
    // ADD with both registers low is undefined here, while CMP and MOV accept it.
    if ((op & 0xC0) == 0) return cpu->EnterUndefined();
  }
  if constexpr (OP == 1) {
    SetNZCV(cpu, AddWithCarry(cpu->R(d), ~cpu->R(s), 1));
    return;
  }
  const uint32_t value = OP == 0 ? cpu->R(d) + cpu->R(s) : cpu->R(s);
  // Writing r15 is a branch that stays in Thumb, clears bit 0 and costs one cycle more.
  if (d == 15) {
    cpu->cycles += 1;
    ThumbBranch(cpu, value);
  } else {
    cpu->R(d) = value;
  }
}

void BranchExchange(CArm7* cpu, uint32_t op) {
  // Bit 7 set is undefined; bit 0 of the target picks the state: 0x1001 goes to Thumb at 0x1000,
  // 0x1002 to ARM at 0x1000.
  if (op & 0x80) return cpu->EnterUndefined();
  const uint32_t target = cpu->R((op >> 3) & 15);
  if (target & 1)
    ThumbBranch(cpu, target);
  else
    ArmBranch(cpu, target);
}

// LDR relative to PC (0x48-0x4F): sound RAM through the masked read.
template <int D>
void LoadPcRelative(CArm7* cpu, uint32_t op) {
  cpu->cycles += 1;
  // r15 is aligned down before the word offset (0-1020) is added: at 0x102, r15 is 0x106, giving
  // base 0x104.
  cpu->R(D) = Arm7FetchWord((cpu->R(15) & ~3u) + (op & 0xFF) * 4);
}

// The order follows bits 9-11 of the register-offset form, (H >> 1) & 7: 0x50 is STR and 0x5E is
// LDRSH.
enum TTransfer { E_STR, E_STRH, E_STRB, E_LDRSB, E_LDR, E_LDRH, E_LDRB, E_LDRSH };

// Stores pass the whole register and the bus keeps the low half or byte; LDRH and LDRB
// zero-extend.
inline void Transfer(CArm7* cpu, int kind, uint32_t d, uint32_t address) {
  switch (kind) {
    case E_STR: Arm7WriteWord(address, cpu->R(d)); break;
    case E_STRH: Arm7WriteHalf(address, cpu->R(d)); break;
    case E_STRB: Arm7WriteByte(address, cpu->R(d)); break;
    // Sign-extended: byte 0x80 loads as 0xFFFFFF80.
    case E_LDRSB: cpu->R(d) = uint32_t(int32_t(int8_t(Arm7ReadByte(address)))); break;
    case E_LDR: cpu->R(d) = Arm7ReadWord(address); break;
    case E_LDRH: cpu->R(d) = Arm7ReadHalf(address); break;
    case E_LDRB: cpu->R(d) = Arm7ReadByte(address); break;
    default: cpu->R(d) = uint32_t(int32_t(int16_t(Arm7ReadHalf(address)))); break;
  }
}

// Register offset (0x50-0x5F), the kind in bits 9-11.
template <int KIND>
void TransferRegister(CArm7* cpu, uint32_t op) {
  cpu->cycles += 1;
  Transfer(cpu, KIND, Low(op, 0), cpu->R(Low(op, 3)) + cpu->R(Low(op, 6)));
}

// Immediate offset (0x60-0x8F), scaled by the access size.
template <int KIND, int SCALE>
void TransferImmediate(CArm7* cpu, uint32_t op) {
  cpu->cycles += 1;
  // The 5-bit offset is scaled, so it reaches 124 for words, 62 for halves and 31 for bytes.
  Transfer(cpu, KIND, Low(op, 0), cpu->R(Low(op, 3)) + ((op >> 6) & 31) * SCALE);
}

// Relative to SP (0x90-0x9F): the store goes through the bus, the load
// reads sound RAM through the masked read.
template <int LOAD, int D>
void TransferSp(CArm7* cpu, uint32_t op) {
  cpu->cycles += 1;
  // The address is not aligned; loads go through the fetch path, so they never reach the sound
  // chip's page.
  const uint32_t address = cpu->R(13) + (op & 0xFF) * 4;
  if (LOAD)
    cpu->R(D) = Arm7FetchWord(address);
  else
    Arm7WriteWord(address, cpu->R(D));
}

template <int SP, int D>
void AddAddress(CArm7* cpu, uint32_t op) {
  // r15 is aligned down as in the PC-relative load; no flags change.
  cpu->R(D) = (SP ? cpu->R(13) : (cpu->R(15) & ~3u)) + (op & 0xFF) * 4;
}

void AdjustSp(CArm7* cpu, uint32_t op) {
  // Bits 0-6 count words and bit 7 subtracts: 0xB08A lowers SP by 40.
  const uint32_t offset = (op & 0x7F) * 4;
  cpu->R(13) = (op & 0x80) ? cpu->R(13) - offset : cpu->R(13) + offset;
}

// The list byte indexes g_bitCount, whose entry the handlers take as the number of listed
// registers.
inline uint32_t ListCount(uint32_t op) { return g_bitCount[op & 0xFF]; }

template <int LR>
void Push(CArm7* cpu, uint32_t op) {
  // LR counts as a fifth slot; an empty list with no LR does nothing and costs nothing extra.
  const uint32_t n = ListCount(op) + LR;
  if (n == 0) return;
  cpu->cycles += 2 * n;
  cpu->R(13) -= 4 * n;
  // SP drops first, then words go up from it: SP 0x1000 with r0, r2 and LR puts r0 at 0xFF4, r2 at
  // 0xFF8, LR at 0xFFC.
  uint32_t address = cpu->R(13) & ~3u;
  for (uint32_t r = 0; r < 8; ++r) {
    if (!(op & (1u << r))) continue;
    Arm7WriteWord(address, cpu->R(r));
    address += 4;
  }
  if (LR) Arm7WriteWord(address, cpu->R(14));
}

template <int PC>
void Pop(CArm7* cpu, uint32_t op) {
  // Each low register costs 3 and the PC one more; the popped PC stays in Thumb with bit 0
  // cleared.
  const uint32_t low = ListCount(op);
  if (low + PC == 0) return;
  cpu->cycles += 3 * low + PC;
  uint32_t address = cpu->R(13) & ~3u;
  for (uint32_t r = 0; r < 8; ++r) {
    if (!(op & (1u << r))) continue;
    cpu->R(r) = Arm7ReadWord(address);
    address += 4;
  }
  uint32_t pc = 0;
  if (PC) pc = Arm7ReadWord(address);
  // SP is written back before the branch so the branch is the handler's last step.
  cpu->R(13) += 4 * (low + PC);
  if (PC) ThumbBranch(cpu, pc);
}

template <int B>
void StoreMultiple(CArm7* cpu, uint32_t op) {
  const uint32_t n = ListCount(op);
  if (n == 0) return;
  cpu->cycles += 2 * n;
  const uint32_t base = cpu->R(B);
  uint32_t address = base & ~3u;
  bool first = true;
  for (uint32_t r = 0; r < 8; ++r) {
    if (!(op & (1u << r))) continue;
    Arm7WriteWord(address, cpu->R(r));
    address += 4;
    // A base listed first is stored with its old value: with Rb = r1, list r1,r3 stores old r1,
    // list r0,r1 stores the new one.
    if (first) cpu->R(B) = base + 4 * n;  // Rb stored later gives the new value
    first = false;
  }
}

template <int B>
void LoadMultiple(CArm7* cpu, uint32_t op) {
  const uint32_t n = ListCount(op);
  if (n == 0) return;
  cpu->cycles += 3 * n;
  const uint32_t base = cpu->R(B);
  uint32_t address = base & ~3u;
  for (uint32_t r = 0; r < 8; ++r) {
    if (!(op & (1u << r))) continue;
    cpu->R(r) = Arm7ReadWord(address);
    address += 4;
  }
  // Writeback is skipped when the base is in the list, so the loaded value stays.
  if (!(op & (1u << B))) cpu->R(B) = base + 4 * n;
}

template <int COND>
void ConditionalBranch(CArm7* cpu, uint32_t op) {
  // COND is H & 15 for 0xD0-0xDD; a taken branch costs 2 more and the signed 8-bit offset in
  // halfwords reaches -256 to +254 from r15.
  if (!ConditionPasses(cpu->flags, COND)) return;
  cpu->cycles += 2;
  ThumbBranch(cpu, cpu->R(15) + uint32_t(int32_t(int8_t(op & 0xFF)) * 2));
}

void SoftwareInterrupt(CArm7* cpu, uint32_t op) { cpu->EnterSWI(op & 0xFF); }

// Sign-extends bits 0-10: shifting left by 21 puts bit 10 at bit 31, so 0x7FF becomes -1.
inline uint32_t Offset11(uint32_t op) { return uint32_t(int32_t(op << 21) >> 21); }

void Branch(CArm7* cpu, uint32_t op) { ThumbBranch(cpu, cpu->R(15) + Offset11(op) * 2); }

// First half of BL: LR gets r15 plus the signed upper offset; the second half finishes the call.
void BranchLinkHigh(CArm7* cpu, uint32_t op) { cpu->R(14) = cpu->R(15) + (Offset11(op) << 12); }

void BranchLinkLow(CArm7* cpu, uint32_t op) {
  // The target is read from LR before LR is overwritten; the low 11 bits are added unsigned.
  const uint32_t target = cpu->R(14) + (op & 0x7FF) * 2;
  cpu->R(14) = (cpu->R(15) - 2) | 1;  // the address of the next instruction, Thumb
  ThumbBranch(cpu, target);
}

// Decodes each high byte into a handler and its template arguments at compile time.
struct TThumbPicker {
  template <unsigned H>
  static constexpr TArm7Handler Pick() {
    if constexpr (H < 0x18) return &ShiftImmediate<(H >> 3)>;
    else if constexpr (H < 0x20) return &AddSub3<(H >> 2) & 1, (H >> 1) & 1>;
    else if constexpr (H < 0x40) return &Immediate8<(H >> 3) & 3, H & 7>;
    else if constexpr (H < 0x44) return &Alu;
    else if constexpr (H < 0x47) return &HighRegister<H - 0x44>;
    else if constexpr (H == 0x47) return &BranchExchange;
    else if constexpr (H < 0x50) return &LoadPcRelative<H & 7>;
    else if constexpr (H < 0x60) return &TransferRegister<(H >> 1) & 7>;
    else if constexpr (H < 0x70) return &TransferImmediate<(H & 8) ? E_LDR : E_STR, 4>;
    else if constexpr (H < 0x80) return &TransferImmediate<(H & 8) ? E_LDRB : E_STRB, 1>;
    else if constexpr (H < 0x90) return &TransferImmediate<(H & 8) ? E_LDRH : E_STRH, 2>;
    else if constexpr (H < 0xA0) return &TransferSp<(H >> 3) & 1, H & 7>;
    else if constexpr (H < 0xB0) return &AddAddress<(H >> 3) & 1, H & 7>;
    else if constexpr (H == 0xB0) return &AdjustSp;
    else if constexpr (H == 0xB4 || H == 0xB5) return &Push<H & 1>;
    else if constexpr (H == 0xBC || H == 0xBD) return &Pop<H & 1>;
    else if constexpr (H < 0xC0) return &Undefined;
    else if constexpr (H < 0xC8) return &StoreMultiple<H & 7>;
    else if constexpr (H < 0xD0) return &LoadMultiple<H & 7>;
    else if constexpr (H < 0xDE) return &ConditionalBranch<H & 15>;
    else if constexpr (H == 0xDE) return &Undefined;
    else if constexpr (H == 0xDF) return &SoftwareInterrupt;
    else if constexpr (H < 0xE8) return &Branch;
    else if constexpr (H < 0xF0) return &Undefined;
    else if constexpr (H < 0xF8) return &BranchLinkHigh;
    else return &BranchLinkLow;
  }
};

}  // namespace

const std::array<uint8_t, 256> g_thumbCycles = BuildThumbCycles();
const std::array<TArm7Handler, 256> g_thumbHandlers =
    MakeHandlerTable<TThumbPicker>(std::make_integer_sequence<unsigned, 256>{});
