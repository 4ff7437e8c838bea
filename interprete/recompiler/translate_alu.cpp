// Translators of the SH-4 integer arithmetic and logic: the two-register
// operations and compares, the immediate forms, NOT, NEG and the
// extensions, the one-bit and fixed shifts and rotates, DT, CMP/PZ, CMP/PL
// and the multiplications.
//
// Work is done in place: on the host register when the cache holds the
// guest register, else on its word R(n) with an absolute operand; EAX
// carries a value only where no such form exists.  T is the byte [t],
// written by one SETcc right after the x86 instruction whose flags decide
// it (the compares subtract Rm from Rn, as the SH-4 does).
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"

namespace {

// x86 registers with an addressable low byte (CL, DL, BL).
bool HasByteHalves(int h) { return h >= E_X86_ECX && h <= E_X86_EBX; }

constexpr TSh4Slot kAluSlots[] = {
    E_SH4_ADD,    E_SH4_ADD_IMM, E_SH4_CMP_EQ_IMM, E_SH4_CMP_EQ,  E_SH4_CMP_HS,  E_SH4_CMP_GE,
    E_SH4_CMP_HI, E_SH4_CMP_GT,  E_SH4_CMP_PZ,     E_SH4_CMP_PL,  E_SH4_DMULS_L, E_SH4_DMULU_L,
    E_SH4_DT,     E_SH4_EXTS_B,  E_SH4_EXTS_W,     E_SH4_EXTU_B,  E_SH4_EXTU_W,  E_SH4_MUL_L,
    E_SH4_MULS_W, E_SH4_MULU_W,  E_SH4_NEG,        E_SH4_SUB,     E_SH4_AND,     E_SH4_AND_IMM,
    E_SH4_NOT,    E_SH4_OR,      E_SH4_OR_IMM,     E_SH4_TST,     E_SH4_TST_IMM, E_SH4_XOR,
    E_SH4_XOR_IMM, E_SH4_ROTL,   E_SH4_ROTCL,      E_SH4_SHAL,    E_SH4_SHAR,    E_SH4_SHLL,
    E_SH4_SHLR,   E_SH4_SHLL2,   E_SH4_SHLR2,      E_SH4_SHLL8,   E_SH4_SHLR8,   E_SH4_SHLL16,
    E_SH4_SHLR16,
};
static_assert(sizeof kAluSlots / sizeof kAluSlots[0] == 43, "the translated arithmetic slots");

// The condition that gives T after CMP Rn, Rm.
int CompareCondition(int slot) {
  switch (slot) {
    case E_SH4_CMP_HS: return E_CC_AE;
    case E_SH4_CMP_GE: return E_CC_GE;
    case E_SH4_CMP_HI: return E_CC_A;
    case E_SH4_CMP_GT: return E_CC_G;
    default: return E_CC_E;
  }
}

}  // namespace

bool CRecompiler::IsAluSlot(int slot) {
  for (TSh4Slot s : kAluSlots)
    if (s == slot) return true;
  return false;
}

void CRecompiler::TranslateAlu(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const int n = static_cast<int>(desc->n.Get(opcode) & 15);
  const int m = static_cast<int>(desc->m.Get(opcode) & 15);
  const uint32_t imm = desc->i.Get(opcode);
  const uint32_t simm = static_cast<uint32_t>(static_cast<int8_t>(imm));
  const uint32_t t = Address(&sh4->t);

  // The source Rm as a register: h(m), or EAX loaded from R(m).
  auto sourceReg = [this](int rm) {
    const int h = CachedHostReg(rm);
    if (h >= 0) return h;
    MovRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(rm));
    return static_cast<int>(E_X86_EAX);
  };

  switch (slot) {
    // --- two registers: both held; Rm in memory; Rn in memory ---
    case E_SH4_ADD:
    case E_SH4_SUB:
    case E_SH4_AND:
    case E_SH4_OR:
    case E_SH4_XOR:
    case E_SH4_TST:
    case E_SH4_CMP_EQ:
    case E_SH4_CMP_HS:
    case E_SH4_CMP_GE:
    case E_SH4_CMP_HI:
    case E_SH4_CMP_GT: {
      intCache->Allocate(n, m, -1, 0);
      const int hn = CachedHostReg(n);
      const int hm = CachedHostReg(m);
      const bool compare = slot >= E_SH4_CMP_EQ && slot <= E_SH4_CMP_GT;
      const bool changes = !compare && slot != E_SH4_TST;
      if (hn >= 0 && hm >= 0) {
        switch (slot) {
          case E_SH4_ADD: AddRegRegD(1, hn, hm); break;
          case E_SH4_SUB: SubRegReg(1, hn, hm); break;
          case E_SH4_AND: AndRegReg(1, hm, hn); break;
          case E_SH4_OR: OrRegReg(1, hm, hn); break;
          case E_SH4_XOR: XorRegReg(1, hm, hn); break;
          case E_SH4_TST: TestRegReg(1, hm, hn); break;
          default: CmpRegReg(1, hm, hn); break;
        }
      } else if (hn >= 0) {
        const uint32_t rm = GuestReg(m);
        switch (slot) {
          case E_SH4_ADD: AddRegMem(1, hn, kModeAbsolute, rm); break;
          case E_SH4_SUB: SubRegMem(1, hn, kModeAbsolute, rm); break;
          case E_SH4_AND: AndRegMem(1, hn, kModeAbsolute, rm); break;
          case E_SH4_OR: OrRegMem(1, hn, kModeAbsolute, rm); break;
          case E_SH4_XOR: XorRegMem(1, hn, kModeAbsolute, rm); break;
          case E_SH4_TST: TestAbsReg(hn, rm); break;
          default: CmpRegAbs(hn, rm); break;
        }
      } else {
        const int source = sourceReg(m);
        const uint32_t rn = GuestReg(n);
        switch (slot) {
          case E_SH4_ADD: AddAbsReg(1, source, rn); break;
          case E_SH4_SUB: SubAbsReg(1, source, rn); break;
          case E_SH4_AND: AndAbsReg(1, source, rn); break;
          case E_SH4_OR: OrAbsReg(1, source, rn); break;
          case E_SH4_XOR: XorAbsReg(1, source, rn); break;
          case E_SH4_TST: TestAbsReg(source, rn); break;
          default: CmpAbsReg(source, rn); break;
        }
      }
      if (slot == E_SH4_TST) SetccAbs(E_CC_E, t);
      if (compare) SetccAbs(CompareCondition(slot), t);
      if (changes) intCache->MarkDirty(n);
      break;
    }

    // --- immediates ---
    case E_SH4_ADD_IMM: {
      intCache->Allocate(n, -1, -1, 0);
      const int h = CachedHostReg(n);
      if (h >= 0) {
        AddRegImm(1, h, simm);
        intCache->MarkDirty(n);
      } else {
        AddMemImm(GuestReg(n), simm);
      }
      break;
    }
    case E_SH4_AND_IMM:
    case E_SH4_OR_IMM:
    case E_SH4_XOR_IMM:
    case E_SH4_TST_IMM:
    case E_SH4_CMP_EQ_IMM: {
      intCache->Allocate(0, -1, -1, 0);
      const int h = CachedHostReg(0);
      const uint32_t r0 = GuestReg(0);
      switch (slot) {
        case E_SH4_AND_IMM: h >= 0 ? AndRegImm(1, h, imm) : AndAbsImm(r0, imm); break;
        case E_SH4_OR_IMM: h >= 0 ? OrRegImm(1, h, imm) : OrAbsImm(r0, imm); break;
        case E_SH4_XOR_IMM: h >= 0 ? XorRegImm(1, h, imm) : XorAbsImm(r0, imm); break;
        case E_SH4_TST_IMM: h >= 0 ? TestRegImm(h, imm) : TestAbsImm(r0, imm); break;
        default: h >= 0 ? CmpRegImm(1, h, simm) : CmpAbsImmW(1, r0, simm); break;
      }
      if (slot == E_SH4_TST_IMM || slot == E_SH4_CMP_EQ_IMM)
        SetccAbs(E_CC_E, t);
      else
        intCache->MarkDirty(0);
      break;
    }

    // --- a separate destination ---
    case E_SH4_NOT:
    case E_SH4_NEG: {
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      const int hn = CachedHostReg(n);
      const int hm = CachedHostReg(m);
      const int work = hn >= 0 ? hn : E_X86_EAX;
      if (hm >= 0)
        MovRegReg(1, hm, work);
      else
        MovRegMem(1, work, kModeAbsolute, GuestReg(m));
      if (slot == E_SH4_NOT)
        NotReg(1, work);
      else
        NegReg(1, work);
      if (work == E_X86_EAX)
        EmitGuestRegFromEax(n);
      else
        intCache->MarkDirty(n);
      break;
    }
    case E_SH4_EXTS_B:
    case E_SH4_EXTS_W:
    case E_SH4_EXTU_B:
    case E_SH4_EXTU_W: {
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      const int hn = CachedHostReg(n);
      const int hm = CachedHostReg(m);
      const int word = slot == E_SH4_EXTS_W || slot == E_SH4_EXTU_W;
      const bool sign = slot == E_SH4_EXTS_B || slot == E_SH4_EXTS_W;
      const int dest = hn >= 0 ? hn : E_X86_EAX;
      if (hm < 0) {
        if (sign)
          MovsxRegMem(word, dest, kModeAbsolute, GuestReg(m));
        else
          MovzxRegMem(word, dest, kModeAbsolute, GuestReg(m));
      } else if (word || HasByteHalves(hm)) {
        if (sign)
          MovsxRegReg(word, dest, hm);
        else
          MovzxRegReg(word, dest, hm);
      } else if (sign) {
        // ESI, EDI and EBP have no byte register: through AL.
        MovRegReg(1, hm, E_X86_EAX);
        MovsxRegReg(0, dest, E_X86_AL);
      } else {
        MovRegReg(1, hm, dest);
        AndRegImm(1, dest, 0xFF);
      }
      if (hn >= 0)
        intCache->MarkDirty(n);
      else
        MovMemReg(1, E_X86_EAX, kModeAbsolute, GuestReg(n));
      break;
    }

    // --- one register: shifts, rotates, DT, CMP/PZ, CMP/PL ---
    case E_SH4_SHLL:
    case E_SH4_SHAL:
    case E_SH4_SHLR:
    case E_SH4_SHAR:
    case E_SH4_ROTL:
    case E_SH4_ROTCL:
    case E_SH4_DT: {
      intCache->Allocate(n, -1, -1, 0);
      const int h = CachedHostReg(n);
      const uint32_t rn = GuestReg(n);
      if (slot == E_SH4_ROTCL) {
        // T into the carry.
        MovRegMem(1, E_X86_EAX, kModeAbsolute, t);
        ShrRegImm(1, E_X86_EAX, 1);
      }
      switch (slot) {
        case E_SH4_SHLL:
        case E_SH4_SHAL: h >= 0 ? AddRegRegD(1, h, h) : ShlAbsImm(rn, 1); break;
        case E_SH4_SHLR: h >= 0 ? ShrRegImm(1, h, 1) : ShrAbsImm(rn, 1); break;
        case E_SH4_SHAR: h >= 0 ? SarRegImm(1, h, 1) : SarAbsImm(rn, 1); break;
        case E_SH4_ROTL: h >= 0 ? RolReg1(1, h) : RolAbs1(rn); break;
        case E_SH4_ROTCL: h >= 0 ? RclReg1(1, h) : RclAbs1(rn); break;
        default: h >= 0 ? DecReg(1, h) : DecAbs(1, rn); break;
      }
      SetccAbs(slot == E_SH4_DT ? E_CC_E : E_CC_B, t);
      intCache->MarkDirty(n);
      break;
    }
    case E_SH4_SHLL2:
    case E_SH4_SHLL8:
    case E_SH4_SHLL16:
    case E_SH4_SHLR2:
    case E_SH4_SHLR8:
    case E_SH4_SHLR16: {
      intCache->Allocate(n, -1, -1, 0);
      const int h = CachedHostReg(n);
      const uint32_t rn = GuestReg(n);
      const uint32_t count =
          slot == E_SH4_SHLL2 || slot == E_SH4_SHLR2 ? 2 : slot == E_SH4_SHLL8 || slot == E_SH4_SHLR8 ? 8 : 16;
      const bool left = slot == E_SH4_SHLL2 || slot == E_SH4_SHLL8 || slot == E_SH4_SHLL16;
      if (left)
        h >= 0 ? ShlRegImm(1, h, count) : ShlAbsImm(rn, count);
      else
        h >= 0 ? ShrRegImm(1, h, count) : ShrAbsImm(rn, count);
      intCache->MarkDirty(n);
      break;
    }
    case E_SH4_CMP_PZ:
    case E_SH4_CMP_PL: {
      intCache->Allocate(n, -1, -1, 0);
      const int h = sourceReg(n);
      TestRegReg(1, h, h);
      SetccAbs(slot == E_SH4_CMP_PZ ? E_CC_GE : E_CC_G, t);
      break;
    }

    // --- multiplications: MACL (and MACH) only ---
    case E_SH4_MUL_L: {
      intCache->Allocate(n, m, -1, 0);
      const int hn = CachedHostReg(n);
      const int hm = CachedHostReg(m);
      if (hn >= 0)
        MovRegReg(1, hn, E_X86_EAX);
      else
        MovRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(n));
      if (hm >= 0)
        ImulRegReg(E_X86_EAX, hm);
      else
        ImulRegAbs(E_X86_EAX, GuestReg(m));
      MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->macl));
      break;
    }
    case E_SH4_DMULS_L:
    case E_SH4_DMULU_L: {
      intCache->Allocate(n, m, -1, 0);
      const int hn = CachedHostReg(n);
      const int hm = CachedHostReg(m);
      const bool sign = slot == E_SH4_DMULS_L;
      SaveHostRegIfUsed(E_X86_EDX);
      if (hn >= 0)
        MovRegReg(1, hn, E_X86_EAX);
      else
        MovRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(n));
      // A guest register in EDX is read before the product replaces it.
      if (hm >= 0)
        sign ? ImulReg(1, hm) : MulReg(1, hm);
      else
        sign ? ImulAbs(GuestReg(m)) : MulAbs(GuestReg(m));
      MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->macl));
      MovMemReg(1, E_X86_EDX, kModeAbsolute, Address(&sh4->mach));
      RestoreHostRegIfUsed(E_X86_EDX);
      break;
    }
    case E_SH4_MULS_W:
    case E_SH4_MULU_W: {
      intCache->Allocate(n, m, -1, 0);
      const int hn = CachedHostReg(n);
      const int hm = CachedHostReg(m);
      const bool sign = slot == E_SH4_MULS_W;
      SaveHostRegIfUsed(E_X86_EDX);
      auto extend = [this, sign](int dest, int host, int guest) {
        if (host >= 0)
          sign ? MovsxRegReg(1, dest, host) : MovzxRegReg(1, dest, host);
        else
          sign ? MovsxRegMem(1, dest, kModeAbsolute, GuestReg(guest))
               : MovzxRegMem(1, dest, kModeAbsolute, GuestReg(guest));
      };
      extend(E_X86_EAX, hn, n);
      extend(E_X86_EDX, hm, m);
      if (sign)
        ImulRegReg(E_X86_EAX, E_X86_EDX);
      else
        MulReg(1, E_X86_EDX);
      MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->macl));
      RestoreHostRegIfUsed(E_X86_EDX);
      break;
    }
    default:
      EmitHandlerFallback(opcode, desc);
      return;
  }
  translationPc += 2;
}
