// Translators of the SH-4 floating-point unit: the FMOV moves in both
// transfer sizes, FLDI0/FLDI1, FNEG/FABS, the FPUL transfers, the
// arithmetic, comparisons and conversions, FMAC, FSRRA, FIPR and FTRV.
//
// FR and XF live in the CSh4 between instructions (the floating-point cache
// never holds one), so every operand is a word reached by its absolute
// address.  FPSCR.SZ and FPSCR.PR are read when the block is compiled: the
// regions end at every instruction that changes them, so they are the modes
// the block was first entered in, and the block keeps them when it is
// entered again under other modes.  With SZ = 1 an even register field names the
// pair FR[n], FR[n + 1], an odd one the pair XF[n & 14], XF[(n & 14) + 1];
// FR[n] is the word at the lower guest address.  Register contents are moved
// as raw words, never through a floating-point load, so every bit pattern
// (signalling NaNs included) arrives unchanged.
//
// Results are the interpreter handlers' results, bit for bit, whenever
// FPSCR.RM is 1 (toward zero) and the x87 unit rounds as at the start of a
// time slice (toward zero):
// - FADD, FSUB, FMUL, FDIV and FSQRT run in SSE under the guest's MXCSR
//   (FPSCR.RM), which is what FPSCR.RM is for.  Toward zero, SSE's one
//   rounding to single equals the handlers' x87 result: the x87 rounds the
//   exact value toward zero to 64 bits and the store to 24, and two
//   truncations in a row are one.  NaN operands are the exception (SSE hands
//   on the first operand's NaN, the x87 the one with the larger
//   significand), so an unordered pair takes the handlers' x87 instructions.
// - FLOAT, FMAC, FSRRA, FIPR and FTRV run the handlers' x87 instructions in
//   the handlers' order, so they give the handlers' results under any
//   FPSCR.RM and any x87 rounding: FMAC, FSRRA, FIPR and FTRV round in the
//   middle of their work, and FLOAT follows the x87 rounding of the slice
//   as the handler does (guest code reads that rounding through it).
// - FCMP/EQ is false and FCMP/GT is false for an unordered pair; FTRC
//   truncates and saturates (0x7FFFFFFF above the range, 0x80000000 below
//   it and for every NaN).
// With PR = 1 the double-precision instructions run through their handlers.
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"
#include "sh4/sh4_x87.h"

namespace {

// 1.0: FLDI1's value, and FSRRA's dividend in memory as the handler has it.
const uint32_t kOne = Sh4X87::kSingleOne;

// Local labels of one instruction (clear of the prologues' and the memory
// accesses' numbers).
enum : uint32_t {
  E_LABEL_FP_UNORDERED = 0x200,
  E_LABEL_FP_DONE = 0x201,
};

// The pair a register field names with SZ = 1.
uint32_t* PairOf(CSh4* cpu, uint32_t field) {
  field &= 15;
  return (field & 1) ? &cpu->xf[field & 14] : &cpu->fr[field];
}

// The double-precision forms run through their handlers.
bool RunsThroughHandlerWithPr(int slot) {
  switch (slot) {
    case E_SH4_FADD: case E_SH4_FSUB: case E_SH4_FMUL: case E_SH4_FDIV: case E_SH4_FSQRT:
    case E_SH4_FCMP_EQ: case E_SH4_FCMP_GT: case E_SH4_FLOAT: case E_SH4_FTRC:
      return true;
    default:
      return false;
  }
}

// FRn = FRn <op> FRm in SSE, with the x87 instruction the handler runs.
struct TFloatArithmetic {
  TSh4Slot slot;
  TX86SseOp sse;
  TX87Op x87;
};

constexpr TFloatArithmetic kArithmetic[] = {
    {E_SH4_FADD, E_SSE_ADDSS, E_X87_FADD},
    {E_SH4_FSUB, E_SSE_SUBSS, E_X87_FSUB},
    {E_SH4_FMUL, E_SSE_MULSS, E_X87_FMUL},
    {E_SH4_FDIV, E_SSE_DIVSS, E_X87_FDIV},
};

}  // namespace

void CRecompiler::TranslateFloat(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  if (sh4->GetFpscrPR() != 0 && RunsThroughHandlerWithPr(slot)) {
    EmitHandlerFallback(opcode, desc);
    return;
  }
  const uint32_t n = desc->n.Get(opcode) & 15;
  const uint32_t m = desc->m.Get(opcode) & 15;
  auto fr = [this](uint32_t k) { return X86Abs(Address(sh4->FloatRegAddress(static_cast<int>(k)))); };
  const THostOperand xmm0 = X86Reg(0);
  const THostOperand t = X86Abs(Address(&sh4->t));

  for (const TFloatArithmetic& a : kArithmetic) {
    if (a.slot != slot) continue;
    // SSE, or the handler's x87 instructions when an operand is a NaN.
    Movss(xmm0, fr(n));
    Sse(E_SSE_UCOMISS, 0, fr(m));
    JccToLabel(E_CC_P, E_LABEL_FP_UNORDERED);
    Sse(a.sse, 0, fr(m));
    Movss(fr(n), xmm0);
    JmpToLabel(E_LABEL_FP_DONE);
    DefineLabel(E_LABEL_FP_UNORDERED);
    X87(E_X87_FLD, fr(n));
    X87(a.x87, fr(m));
    X87(E_X87_FSTP, fr(n));
    DefineLabel(E_LABEL_FP_DONE);
    translationPc += 2;
    return;
  }

  switch (slot) {
    case E_SH4_FSQRT:
      Sse(E_SSE_SQRTSS, 0, fr(n));
      Movss(fr(n), xmm0);
      break;
    // T = FRn == FRm: UCOMISS sets ZF for an unordered pair too (PF tells).
    case E_SH4_FCMP_EQ:
      Movss(xmm0, fr(n));
      Sse(E_SSE_UCOMISS, 0, fr(m));
      Setcc(E_CC_E, t);
      JccToLabel(E_CC_NP, E_LABEL_FP_DONE);
      MovImm(0, t, 0);
      DefineLabel(E_LABEL_FP_DONE);
      break;
    // T = FRn > FRm: "above" needs CF and ZF clear, which no unordered
    // pair leaves.
    case E_SH4_FCMP_GT:
      Movss(xmm0, fr(n));
      Sse(E_SSE_UCOMISS, 0, fr(m));
      Setcc(E_CC_A, t);
      break;
    case E_SH4_FLOAT:
      X87(E_X87_FILD, X86Abs(Address(&sh4->fpul)));
      X87(E_X87_FSTP, fr(n));
      break;
    // CVTTSS2SI gives 0x80000000 for every value out of range and every
    // NaN; of those, a positive number (its pattern at most +infinity's)
    // saturates to 0x7FFFFFFF instead.
    case E_SH4_FTRC:
      Cvttss2siRegAbs(Address(sh4->FloatRegAddress(static_cast<int>(m))), E_X86_EAX);
      CmpRegImm(1, E_X86_EAX, 0x80000000u);
      JccToLabel(E_CC_NE, E_LABEL_FP_DONE);
      AluImm(E_X86_CMP, 1, fr(m), 0x7F800000u);
      JccToLabel(E_CC_A, E_LABEL_FP_DONE);
      DecReg(1, E_X86_EAX);
      DefineLabel(E_LABEL_FP_DONE);
      Mov(1, X86Abs(Address(&sh4->fpul)), X86Reg(E_X86_EAX));
      break;
    // FRn = FRm * FR0 + FRn, one rounding at the store.
    case E_SH4_FMAC:
      X87(E_X87_FLD, fr(m));
      X87(E_X87_FMUL, fr(0));
      X87(E_X87_FADD, fr(n));
      X87(E_X87_FSTP, fr(n));
      break;
    // FRn = 1 / sqrt(FRn), one rounding at the store.
    case E_SH4_FSRRA:
      X87(E_X87_FLD, fr(n));
      Fsqrt();
      X87(E_X87_FDIVR, X86Abs(Address(&kOne)));
      X87(E_X87_FSTP, fr(n));
      break;
    // FR[4n + 3] = FVm . FVn: products 2, 1, 0, 3 summed in that order.
    case E_SH4_FIPR: {
      const uint32_t a = 4 * (desc->m.Get(opcode) & 3), b = 4 * (desc->n.Get(opcode) & 3);
      for (uint32_t k : {2u, 1u, 0u, 3u}) {
        X87(E_X87_FLD, fr(a + k));
        X87(E_X87_FMUL, fr(b + k));
        if (k != 2) Faddp();
      }
      X87(E_X87_FSTP, fr(b + 3));
      break;
    }
    // FVn = XMTRX * FVn: each row c3 v3 + c2 v2 + c1 v1 + c0 v0 in that
    // order, all four rows from the old FVn (they wait on the x87 stack).
    case E_SH4_FTRV: {
      const uint32_t v = 4 * (desc->n.Get(opcode) & 3);
      for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t k : {3u, 2u, 1u, 0u}) {
          X87(E_X87_FLD, X86Abs(Address(&sh4->xf[row + 4 * k])));
          X87(E_X87_FMUL, fr(v + k));
          if (k != 3) Faddp();
        }
      }
      for (uint32_t row = 4; row-- > 0;) X87(E_X87_FSTP, fr(v + row));
      break;
    }
    default:
      TranslateFloatMove(opcode, desc);
      return;
  }
  translationPc += 2;
}

// The moves of the floating-point unit: FLDI0/FLDI1, FNEG/FABS, FMOV in
// every form, FLDS, FSTS and LDS Rm,FPUL.
void CRecompiler::TranslateFloatMove(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const int n = static_cast<int>(desc->n.Get(opcode) & 15);
  const int m = static_cast<int>(desc->m.Get(opcode) & 15);
  const bool pairs = sh4->GetFpscrSZ() != 0;
  const THostOperand fpul = X86Abs(Address(&sh4->fpul));
  auto fr = [this](int k) { return X86Abs(Address(sh4->FloatRegAddress(k))); };
  // One dword from `from` to `to` through EAX.
  auto copy = [this](THostOperand from, THostOperand to) {
    Mov(1, to, InRegister(from));
  };
  // The load of FRn (or its pair) from the address in `address`.
  auto load = [&](int address) {
    if (pairs)
      EmitRead64ToMem(address, Address(PairOf(sh4, static_cast<uint32_t>(n))));
    else
      EmitReadFr(address, n);
  };
  // The store of FRm (or its pair) at the address in `address`.
  auto store = [&](int address) {
    if (pairs)
      EmitWrite64FromMem(address, Address(PairOf(sh4, static_cast<uint32_t>(m))));
    else
      EmitWriteFr(address, m);
  };
  const uint32_t size = pairs ? 8 : 4;

  switch (slot) {
    case E_SH4_FLDI0:
      MovImm(1, fr(n), 0);
      break;
    case E_SH4_FLDI1:
      MovImm(1, fr(n), kOne);
      break;
    // Bit 31 of FR[n]: for an even n also the sign of DRn.
    case E_SH4_FNEG:
      AluImm(E_X86_XOR, 1, fr(n), 0x80000000u);
      break;
    case E_SH4_FABS:
      AluImm(E_X86_AND, 1, fr(n), 0x7FFFFFFFu);
      break;
    case E_SH4_FLDS:
      copy(fr(m), fpul);
      break;
    case E_SH4_FSTS:
      copy(fpul, fr(n));
      break;
    case E_SH4_LDS_FPUL:
      intCache->Allocate(m, -1, -1, 0);
      copy(GuestOperand(m), fpul);
      break;
    case E_SH4_FMOV:
      if (pairs) {
        // Pairs are the same or apart, so word order does not matter.
        const uint32_t from = Address(PairOf(sh4, static_cast<uint32_t>(m)));
        const uint32_t to = Address(PairOf(sh4, static_cast<uint32_t>(n)));
        copy(X86Abs(from), X86Abs(to));
        copy(X86Abs(from + 4), X86Abs(to + 4));
      } else {
        copy(fr(m), fr(n));
      }
      break;

    // --- loads: @Rm, @Rm+, @(R0,Rm) ---
    case E_SH4_FMOV_S_LD:
      intCache->Allocate(m, -1, -1, 0);
      load(AddressRegisterOf(m));
      break;
    case E_SH4_FMOV_S_LD_INC:
      intCache->Allocate(m, -1, -1, 0);
      load(AddressRegisterOf(m));
      EmitStepGuestReg(m, size);
      break;
    case E_SH4_FMOV_S_LD_R0:
      intCache->Allocate(0, m, -1, 0);
      EmitIndexedAddress(m);
      load(E_X86_EAX);
      break;

    // --- stores: @Rn, @-Rn (Rn steps down first), @(R0,Rn) ---
    case E_SH4_FMOV_S_ST:
      intCache->Allocate(n, -1, -1, 0);
      store(AddressRegisterOf(n));
      break;
    case E_SH4_FMOV_S_ST_DEC:
      intCache->Allocate(n, -1, -1, 0);
      EmitStepGuestReg(n, 0u - size);
      store(AddressRegisterOf(n));
      break;
    case E_SH4_FMOV_S_ST_R0:
      intCache->Allocate(0, n, -1, 0);
      EmitIndexedAddress(n);
      store(E_X86_EAX);
      break;
    default:
      NotTranslatedBy("TranslateFloat", opcode, desc);
  }
  translationPc += 2;
}
