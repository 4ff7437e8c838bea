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

}  // namespace

bool CRecompiler::IsFloatSlot(int slot) {
  return (slot >= E_SH4_FLDI0 && slot <= E_SH4_FTRC) || slot == E_SH4_LDS_FPUL ||
         slot == E_SH4_FIPR || slot == E_SH4_FTRV || slot == E_SH4_FSRRA;
}

void CRecompiler::TranslateFloat(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const uint32_t n = desc->n.Get(opcode) & 15;
  const uint32_t m = desc->m.Get(opcode) & 15;
  const bool pairs = sh4->GetFpscrSZ() != 0;
  const uint32_t fpul = Address(&sh4->fpul);
  auto fr = [this](uint32_t k) { return Address(sh4->FloatRegAddress(static_cast<int>(k))); };

  // One dword from `from` to `to` through EAX.
  auto copy = [this](uint32_t from, uint32_t to) {
    MovRegMem(1, E_X86_EAX, kModeAbsolute, from);
    MovMemReg(1, E_X86_EAX, kModeAbsolute, to);
  };
  // Rb += step (the post-increment and pre-decrement forms).
  auto step = [this](int b, uint32_t amount) {
    const int h = CachedHostReg(b);
    if (h >= 0) {
      AddRegImm(1, h, amount);
      intCache->MarkDirty(b);
    } else {
      AddMemImm(GuestReg(b), amount);
    }
  };
  // The load of FRn (or its pair) from the address in `address`.
  auto load = [&](int address) {
    if (pairs)
      EmitRead64ToMem(address, Address(PairOf(sh4, n)));
    else
      EmitReadFr(address, static_cast<int>(n));
  };
  // The store of FRm (or its pair) at the address in `address`.
  auto store = [&](int address) {
    if (pairs)
      EmitWrite64FromMem(address, Address(PairOf(sh4, m)));
    else
      EmitWriteFr(address, static_cast<int>(m));
  };
  const uint32_t size = pairs ? 8 : 4;
  const bool doubles = sh4->GetFpscrPR() != 0;
  const uint32_t t = Address(&sh4->t);

  // FRn = FRn <op> FRm: SSE, or the handler's x87 instructions when an
  // operand is a NaN.
  typedef void (CX86Emitter::*TSseOp)(int, uint32_t);
  typedef void (CX86Emitter::*TX87Op)(uint32_t);
  auto arithmetic = [&](TSseOp sse, TX87Op x87) {
    MovssLoadAbs(0, fr(n));
    UcomissRegAbs(0, fr(m));
    JccToLabel(E_CC_P, E_LABEL_FP_UNORDERED);
    (this->*sse)(0, fr(m));
    MovssStoreAbs(0, fr(n));
    JmpToLabel(E_LABEL_FP_DONE);
    DefineLabel(E_LABEL_FP_UNORDERED);
    FldAbs(fr(n));
    (this->*x87)(fr(m));
    FstpAbs(fr(n));
    DefineLabel(E_LABEL_FP_DONE);
  };

  // The double-precision forms run through their handlers.
  switch (slot) {
    case E_SH4_FADD: case E_SH4_FSUB: case E_SH4_FMUL: case E_SH4_FDIV: case E_SH4_FSQRT:
    case E_SH4_FCMP_EQ: case E_SH4_FCMP_GT: case E_SH4_FLOAT: case E_SH4_FTRC:
      if (doubles) {
        EmitHandlerFallback(opcode, desc);
        return;
      }
      break;
    default:
      break;
  }

  switch (slot) {
    case E_SH4_FADD:
      arithmetic(&CX86Emitter::AddssRegAbs, &CX86Emitter::FaddAbs);
      break;
    case E_SH4_FSUB:
      arithmetic(&CX86Emitter::SubssRegAbs, &CX86Emitter::FsubAbs);
      break;
    case E_SH4_FMUL:
      arithmetic(&CX86Emitter::MulssRegAbs, &CX86Emitter::FmulAbs);
      break;
    case E_SH4_FDIV:
      arithmetic(&CX86Emitter::DivssRegAbs, &CX86Emitter::FdivAbs);
      break;
    case E_SH4_FSQRT:
      SqrtssRegAbs(0, fr(n));
      MovssStoreAbs(0, fr(n));
      break;
    // T = FRn == FRm: UCOMISS sets ZF for an unordered pair too (PF tells).
    case E_SH4_FCMP_EQ:
      MovssLoadAbs(0, fr(n));
      UcomissRegAbs(0, fr(m));
      SetccAbs(E_CC_E, t);
      JccToLabel(E_CC_NP, E_LABEL_FP_DONE);
      MovMemImm(0, kModeAbsolute, t, 0);
      DefineLabel(E_LABEL_FP_DONE);
      break;
    // T = FRn > FRm: "above" needs CF and ZF clear, which no unordered
    // pair leaves.
    case E_SH4_FCMP_GT:
      MovssLoadAbs(0, fr(n));
      UcomissRegAbs(0, fr(m));
      SetccAbs(E_CC_A, t);
      break;
    case E_SH4_FLOAT:
      FildAbs(fpul);
      FstpAbs(fr(n));
      break;
    // CVTTSS2SI gives 0x80000000 for every value out of range and every
    // NaN; of those, a positive number (its pattern at most +infinity's)
    // saturates to 0x7FFFFFFF instead.
    case E_SH4_FTRC:
      Cvttss2siRegAbs(fr(m), E_X86_EAX);
      CmpRegImm(1, E_X86_EAX, 0x80000000u);
      JccToLabel(E_CC_NE, E_LABEL_FP_DONE);
      CmpAbsImmW(1, fr(m), 0x7F800000u);
      JccToLabel(E_CC_A, E_LABEL_FP_DONE);
      DecReg(1, E_X86_EAX);
      DefineLabel(E_LABEL_FP_DONE);
      MovMemReg(1, E_X86_EAX, kModeAbsolute, fpul);
      break;
    // FRn = FRm * FR0 + FRn, one rounding at the store.
    case E_SH4_FMAC:
      FldAbs(fr(m));
      FmulAbs(fr(0));
      FaddAbs(fr(n));
      FstpAbs(fr(n));
      break;
    // FRn = 1 / sqrt(FRn), one rounding at the store.
    case E_SH4_FSRRA:
      FldAbs(fr(n));
      Fsqrt();
      FdivrAbs(Address(&kOne));
      FstpAbs(fr(n));
      break;
    // FR[4n + 3] = FVm . FVn: products 2, 1, 0, 3 summed in that order.
    case E_SH4_FIPR: {
      const uint32_t a = 4 * (desc->m.Get(opcode) & 3), b = 4 * (desc->n.Get(opcode) & 3);
      for (uint32_t k : {2u, 1u, 0u, 3u}) {
        FldAbs(fr(a + k));
        FmulAbs(fr(b + k));
        if (k != 2) Faddp();
      }
      FstpAbs(fr(b + 3));
      break;
    }
    // FVn = XMTRX * FVn: each row c3 v3 + c2 v2 + c1 v1 + c0 v0 in that
    // order, all four rows from the old FVn (they wait on the x87 stack).
    case E_SH4_FTRV: {
      const uint32_t v = 4 * (desc->n.Get(opcode) & 3);
      for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t k : {3u, 2u, 1u, 0u}) {
          FldAbs(Address(&sh4->xf[row + 4 * k]));
          FmulAbs(fr(v + k));
          if (k != 3) Faddp();
        }
      }
      for (uint32_t row = 4; row-- > 0;) FstpAbs(fr(v + row));
      break;
    }

    case E_SH4_FLDI0:
      MovMemImm(1, kModeAbsolute, fr(n), 0);
      break;
    case E_SH4_FLDI1:
      MovMemImm(1, kModeAbsolute, fr(n), kOne);
      break;
    // Bit 31 of FR[n]: for an even n also the sign of DRn.
    case E_SH4_FNEG:
      XorAbsImm(fr(n), 0x80000000u);
      break;
    case E_SH4_FABS:
      AndAbsImm(fr(n), 0x7FFFFFFFu);
      break;
    case E_SH4_FLDS:
      copy(fr(m), fpul);
      break;
    case E_SH4_FSTS:
      copy(fpul, fr(n));
      break;
    case E_SH4_LDS_FPUL: {
      intCache->Allocate(static_cast<int>(m), -1, -1, 0);
      const int h = CachedHostReg(static_cast<int>(m));
      if (h >= 0)
        MovMemReg(1, h, kModeAbsolute, fpul);
      else
        copy(GuestReg(static_cast<int>(m)), fpul);
      break;
    }
    case E_SH4_FMOV:
      if (pairs) {
        // Pairs are the same or apart, so word order does not matter.
        const uint32_t from = Address(PairOf(sh4, m));
        const uint32_t to = Address(PairOf(sh4, n));
        copy(from, to);
        copy(from + 4, to + 4);
      } else {
        copy(fr(m), fr(n));
      }
      break;

    // --- loads: @Rm, @Rm+, @(R0,Rm) ---
    case E_SH4_FMOV_S_LD:
      intCache->Allocate(static_cast<int>(m), -1, -1, 0);
      load(AddressRegisterOf(static_cast<int>(m)));
      break;
    case E_SH4_FMOV_S_LD_INC:
      intCache->Allocate(static_cast<int>(m), -1, -1, 0);
      load(AddressRegisterOf(static_cast<int>(m)));
      step(static_cast<int>(m), size);
      break;
    case E_SH4_FMOV_S_LD_R0:
      intCache->Allocate(0, static_cast<int>(m), -1, 0);
      EmitIndexedAddress(static_cast<int>(m));
      load(E_X86_EAX);
      break;

    // --- stores: @Rn, @-Rn (Rn steps down first), @(R0,Rn) ---
    case E_SH4_FMOV_S_ST:
      intCache->Allocate(static_cast<int>(n), -1, -1, 0);
      store(AddressRegisterOf(static_cast<int>(n)));
      break;
    case E_SH4_FMOV_S_ST_DEC:
      intCache->Allocate(static_cast<int>(n), -1, -1, 0);
      step(static_cast<int>(n), 0u - size);
      store(AddressRegisterOf(static_cast<int>(n)));
      break;
    case E_SH4_FMOV_S_ST_R0:
      intCache->Allocate(0, static_cast<int>(n), -1, 0);
      EmitIndexedAddress(static_cast<int>(n));
      store(E_X86_EAX);
      break;
    default:
      EmitHandlerFallback(opcode, desc);
      return;
  }
  translationPc += 2;
}
