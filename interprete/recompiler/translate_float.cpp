// Translators of the SH-4 floating-point unit: the FMOV moves in both
// transfer sizes, FLDI0/FLDI1, FNEG/FABS and the FPUL transfers.
//
// FR and XF live in the CSh4 between instructions (the floating-point cache
// never holds one), so every operand is a word reached by its absolute
// address.  FPSCR.SZ is read when the block is compiled: the regions end at
// every instruction that changes it, so it is the mode the block was entered
// in.  With SZ = 1 an even register field names the pair FR[n], FR[n + 1],
// an odd one the pair XF[n & 14], XF[(n & 14) + 1]; FR[n] is the word at the
// lower guest address.  Register contents are moved as raw words, never
// through a floating-point load, so every bit pattern (signalling NaNs
// included) arrives unchanged.
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"

namespace {

// The pair a register field names with SZ = 1.
uint32_t* PairOf(CSh4* cpu, uint32_t field) {
  field &= 15;
  return (field & 1) ? &cpu->xf[field & 14] : &cpu->fr[field];
}

}  // namespace

bool CRecompiler::IsFloatSlot(int slot) {
  return (slot >= E_SH4_FLDI0 && slot <= E_SH4_FABS) || slot == E_SH4_FNEG ||
         slot == E_SH4_LDS_FPUL;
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

  switch (slot) {
    case E_SH4_FLDI0:
      MovMemImm(1, kModeAbsolute, fr(n), 0);
      break;
    case E_SH4_FLDI1:
      MovMemImm(1, kModeAbsolute, fr(n), 0x3F800000);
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
