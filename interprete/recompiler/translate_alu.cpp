// Translators of the SH-4 integer arithmetic and logic: the two-register
// operations and compares, the immediate forms, NOT, NEG and the
// extensions, the one-bit and fixed shifts and rotates, DT, CMP/PZ, CMP/PL
// and the multiplications.
//
// Work is done in place, on the operand the integer cache gives for the
// guest register (its host register, or its word R(n)); EAX carries a value
// only where x86 has no form for the placement (two memory operands, a byte
// of ESI, EDI or EBP, a result bound for memory).  T is the byte [t],
// written by one SETcc right after the x86 instruction whose flags decide
// it (the compares subtract Rm from Rn, as the SH-4 does).
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"

namespace {

// x86 registers with an addressable low byte (CL, DL, BL).
bool HasByteHalves(int h) { return h >= E_X86_ECX && h <= E_X86_EBX; }

// An operation of Rn with Rm or of R0 with an immediate: the x86 operation
// (TEST where `test`), and the condition that gives T, or -1 when the
// result goes to the register instead.
struct TSh4AluForm {
  TSh4Slot slot;
  TX86AluOp op;
  bool test;
  int tCondition;
};

constexpr TSh4AluForm kAluForms[] = {
    {E_SH4_ADD, E_X86_ADD, false, -1},         {E_SH4_SUB, E_X86_SUB, false, -1},
    {E_SH4_AND, E_X86_AND, false, -1},         {E_SH4_OR, E_X86_OR, false, -1},
    {E_SH4_XOR, E_X86_XOR, false, -1},         {E_SH4_TST, E_X86_AND, true, E_CC_E},
    {E_SH4_CMP_EQ, E_X86_CMP, false, E_CC_E},  {E_SH4_CMP_HS, E_X86_CMP, false, E_CC_AE},
    {E_SH4_CMP_GE, E_X86_CMP, false, E_CC_GE}, {E_SH4_CMP_HI, E_X86_CMP, false, E_CC_A},
    {E_SH4_CMP_GT, E_X86_CMP, false, E_CC_G},  {E_SH4_AND_IMM, E_X86_AND, false, -1},
    {E_SH4_OR_IMM, E_X86_OR, false, -1},       {E_SH4_XOR_IMM, E_X86_XOR, false, -1},
    {E_SH4_TST_IMM, E_X86_AND, true, E_CC_E},  {E_SH4_CMP_EQ_IMM, E_X86_CMP, false, E_CC_E},
};

const TSh4AluForm* AluFormOf(int slot) {
  for (const TSh4AluForm& f : kAluForms)
    if (f.slot == slot) return &f;
  return nullptr;
}

// A shift, rotate or DT of Rn: the x86 operation (DT: DEC), its count, and
// the condition that gives T (-1: T stays).
struct TSh4ShiftForm {
  TSh4Slot slot;
  TX86ShiftOp op;
  uint32_t count;
  int tCondition;
};

constexpr TSh4ShiftForm kShiftForms[] = {
    {E_SH4_SHLL, E_X86_SHL, 1, E_CC_B},    {E_SH4_SHAL, E_X86_SHL, 1, E_CC_B},
    {E_SH4_SHLR, E_X86_SHR, 1, E_CC_B},    {E_SH4_SHAR, E_X86_SAR, 1, E_CC_B},
    {E_SH4_ROTL, E_X86_ROL, 1, E_CC_B},    {E_SH4_ROTCL, E_X86_RCL, 1, E_CC_B},
    {E_SH4_SHLL2, E_X86_SHL, 2, -1},       {E_SH4_SHLR2, E_X86_SHR, 2, -1},
    {E_SH4_SHLL8, E_X86_SHL, 8, -1},       {E_SH4_SHLR8, E_X86_SHR, 8, -1},
    {E_SH4_SHLL16, E_X86_SHL, 16, -1},     {E_SH4_SHLR16, E_X86_SHR, 16, -1},
};

const TSh4ShiftForm* ShiftFormOf(int slot) {
  for (const TSh4ShiftForm& f : kShiftForms)
    if (f.slot == slot) return &f;
  return nullptr;
}

}  // namespace

void CRecompiler::TranslateAlu(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const int n = static_cast<int>(desc->n.Get(opcode) & 15);
  const int m = static_cast<int>(desc->m.Get(opcode) & 15);
  const uint32_t imm = desc->i.Get(opcode);
  const uint32_t simm = static_cast<uint32_t>(static_cast<int8_t>(imm));
  const THostOperand t = X86Abs(Address(&sh4->t));

  if (const TSh4AluForm* form = AluFormOf(slot)) {
    const bool immediate = desc->i.mask != 0;
    if (immediate)
      intCache->Allocate(0, -1, -1, 0);
    else
      intCache->Allocate(n, m, -1, 0);
    const int rd = immediate ? 0 : n;
    const THostOperand d = GuestOperand(rd);
    if (immediate) {
      if (form->test)
        TestImm(1, d, imm);
      else
        AluImm(form->op, 1, d, slot == E_SH4_CMP_EQ_IMM ? simm : imm);
    } else {
      THostOperand s = GuestOperand(m);
      if (d.IsMemory()) s = InRegister(s);
      const bool same = d.IsRegister() && s.IsRegister() && d.Reg() == s.Reg();
      if (same && (form->op == E_X86_AND || form->op == E_X86_OR) && !form->test) {
        // Rn & Rn and Rn | Rn are Rn: nothing to write.
      } else if (form->test)
        Test(1, d, s);
      else
        Alu(form->op, 1, d, s);
    }
    if (form->tCondition >= 0)
      Setcc(form->tCondition, t);
    else
      intCache->MarkDirty(rd);
  } else if (const TSh4ShiftForm* shift = ShiftFormOf(slot)) {
    intCache->Allocate(n, -1, -1, 0);
    if (slot == E_SH4_ROTCL) {
      // T into the carry.
      Mov(1, X86Reg(E_X86_EAX), t);
      ShrRegImm(1, E_X86_EAX, 1);
    }
    Shift(shift->op, 1, GuestOperand(n), shift->count);
    if (shift->tCondition >= 0) Setcc(shift->tCondition, t);
    intCache->MarkDirty(n);
  } else {
    switch (slot) {
      case E_SH4_ADD_IMM:
        intCache->Allocate(n, -1, -1, 0);
        EmitStepGuestReg(n, simm);
        break;
      case E_SH4_DT:
        intCache->Allocate(n, -1, -1, 0);
        Unary(E_X86_DEC, 1, GuestOperand(n));
        Setcc(E_CC_E, t);
        intCache->MarkDirty(n);
        break;
      case E_SH4_CMP_PZ:
      case E_SH4_CMP_PL:
        // Rn compared with 0 (TEST Rn,Rn when Rn is held).
        intCache->Allocate(n, -1, -1, 0);
        AluImm(E_X86_CMP, 1, GuestOperand(n), 0);
        Setcc(slot == E_SH4_CMP_PZ ? E_CC_GE : E_CC_G, t);
        break;
      case E_SH4_NOT:
      case E_SH4_NEG:
      case E_SH4_EXTS_B:
      case E_SH4_EXTS_W:
      case E_SH4_EXTU_B:
      case E_SH4_EXTU_W:
        TranslateAluToDestination(slot, n, m);
        break;
      case E_SH4_MUL_L:
      case E_SH4_DMULS_L:
      case E_SH4_DMULU_L:
      case E_SH4_MULS_W:
      case E_SH4_MULU_W:
        TranslateMultiply(slot, n, m);
        break;
      default:
        NotTranslatedBy("TranslateAlu", opcode, desc);
    }
  }
  translationPc += 2;
}

// Rn = op(Rm): NOT, NEG and the extensions, worked out in h(n), or in EAX
// when Rn is in memory.
void CRecompiler::TranslateAluToDestination(int slot, int n, int m) {
  intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
  const THostOperand rn = GuestOperand(n);
  const THostOperand rm = GuestOperand(m);
  const THostOperand work = rn.IsRegister() ? rn : X86Reg(E_X86_EAX);
  const int dest = work.Reg();
  if (slot == E_SH4_NOT || slot == E_SH4_NEG) {
    Mov(1, work, rm);
    Unary(slot == E_SH4_NOT ? E_X86_NOT : E_X86_NEG, 1, work);
  } else {
    const int word = slot == E_SH4_EXTS_W || slot == E_SH4_EXTU_W;
    const bool sign = slot == E_SH4_EXTS_B || slot == E_SH4_EXTS_W;
    if (rm.IsMemory() || word || HasByteHalves(rm.Reg())) {
      MovExtend(sign, word, dest, rm);
    } else if (sign) {
      // ESI, EDI and EBP have no byte register: through AL.
      Mov(1, X86Reg(E_X86_EAX), rm);
      MovExtend(true, 0, dest, X86Reg(E_X86_AL));
    } else {
      Mov(1, work, rm);
      AndRegImm(1, dest, 0xFF);
    }
  }
  EmitSetGuestReg(n, work);
}

// The multiplications: the product into MACL (and MACH), Rn and Rm read
// wherever they are.
void CRecompiler::TranslateMultiply(int slot, int n, int m) {
  intCache->Allocate(n, m, -1, 0);
  const THostOperand rn = GuestOperand(n);
  const THostOperand rm = GuestOperand(m);
  const THostOperand eax = X86Reg(E_X86_EAX);
  const THostOperand edx = X86Reg(E_X86_EDX);
  const THostOperand macl = X86Abs(Address(&sh4->macl));
  switch (slot) {
    case E_SH4_MUL_L:
      Mov(1, eax, rn);
      Imul(E_X86_EAX, rm);
      Mov(1, macl, eax);
      break;
    case E_SH4_DMULS_L:
    case E_SH4_DMULU_L:
      SaveHostRegIfUsed(E_X86_EDX);
      Mov(1, eax, rn);
      // A guest register in EDX is read before the product replaces it.
      Unary(slot == E_SH4_DMULS_L ? E_X86_IMUL : E_X86_MUL, 1, rm);
      Mov(1, macl, eax);
      Mov(1, X86Abs(Address(&sh4->mach)), edx);
      RestoreHostRegIfUsed(E_X86_EDX);
      break;
    default: {  // MULS.W, MULU.W: the low halves extended
      const bool sign = slot == E_SH4_MULS_W;
      SaveHostRegIfUsed(E_X86_EDX);
      MovExtend(sign, 1, E_X86_EAX, rn);
      MovExtend(sign, 1, E_X86_EDX, rm);
      if (sign)
        Imul(E_X86_EAX, edx);
      else
        Unary(E_X86_MUL, 1, edx);
      Mov(1, macl, eax);
      RestoreHostRegIfUsed(E_X86_EDX);
      break;
    }
  }
}
