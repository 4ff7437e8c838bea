// The division idiom, recognised in guest code and compiled as a whole.
//
// Unsigned form (DIV0U): with Q and R the quotient and remainder of the
// 64-bit h:q by d, the 65 steps leave T = Q & 1, q = Q >> 1, h = R when T is
// 1 and R - d when T is 0, M = 0 and Q(SR) = !T -- whenever Q fits in 32
// bits, that is h < d (which also means d != 0).  Those inputs take one host
// DIV, and so does the signed form (DIV0S) when d's sign bit is clear as
// well: DIV0S then leaves Q, M and T as DIV0U does.  Every other input would
// make DIV fault (a divisor of 0, a quotient too wide), and the signed
// form's non-restoring result is not what IDIV gives when the signs differ,
// so those run the 65 steps in a host routine with the interpreter's own
// step functions.  No guest input reaches a DIV that could fault.
#include "recompiler/div_idiom.h"

#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"
#include "sh4/sh4_divide.h"
#include "sh4/sh4_fetch.h"

namespace {

uint32_t FieldN(uint32_t opcode) { return (opcode >> 8) & 15; }
uint32_t FieldM(uint32_t opcode) { return (opcode >> 4) & 15; }

}  // namespace

void CDivIdiomMatcher::Init(CSh4* cpu) {
  sh4 = cpu;
  initialised = 1;
}

void CDivIdiomMatcher::Shutdown() {
  initialised = 0;
  sh4 = nullptr;
}

uint32_t CDivIdiomMatcher::Match(uint32_t address, TDivIdiom* idiom) const {
  if (!initialised || !sh4) return 0;
  const uint32_t first = FetchOpcodeQuietly(sh4, address);
  const TSh4OpDesc* firstDesc = sh4->GetDescriptor(first);
  if (!firstDesc) return 0;
  if (!CanStartDivIdiom(firstDesc)) return 0;

  // The first pair fixes the registers; every other pair must be the same
  // two opcodes.
  const uint32_t rotcl = FetchOpcodeQuietly(sh4, address + 2);
  const uint32_t div1 = FetchOpcodeQuietly(sh4, address + 4);
  const TSh4OpDesc* rotclDesc = sh4->GetDescriptor(rotcl);
  const TSh4OpDesc* div1Desc = sh4->GetDescriptor(div1);
  if (!rotclDesc || (rotclDesc->index & 0xFF) != E_SH4_ROTCL) return 0;
  if (!div1Desc || (div1Desc->index & 0xFF) != E_SH4_DIV1) return 0;
  const uint32_t q = FieldN(rotcl), h = FieldN(div1), d = FieldM(div1);
  if (q == h || q == d || h == d) return 0;
  const bool isSigned = (firstDesc->index & 0xFF) == E_SH4_DIV0S;
  if (isSigned && (FieldN(first) != h || FieldM(first) != d)) return 0;
  for (uint32_t i = 1; i < 32; ++i) {
    if (FetchOpcodeQuietly(sh4, address + 2 + 4 * i) != rotcl) return 0;
    if (FetchOpcodeQuietly(sh4, address + 4 + 4 * i) != div1) return 0;
  }
  if (idiom) {
    idiom->isSigned = isSigned;
    idiom->q = static_cast<uint8_t>(q);
    idiom->h = static_cast<uint8_t>(h);
    idiom->d = static_cast<uint8_t>(d);
  }
  return kDivIdiomInstructions;
}

void GENERATED_CALLABLE Sh4DivIdiomSteps(CSh4* cpu, uint32_t operands) {
  // On local copies, which the steps can keep in host registers (q, h, SR
  // and T all alias in the CSh4).
  const uint32_t qn = operands & 15, hn = (operands >> 4) & 15;
  uint32_t q = cpu->r[qn], h = cpu->r[hn], sr = cpu->sr, t = cpu->t;
  const uint32_t d = cpu->r[(operands >> 8) & 15];
  if (operands & 0x1000)
    Sh4Div0s(h, d, sr, t);
  else
    Sh4Div0u(sr, t);
  for (int i = 0; i < 32; ++i) {
    Sh4Rotcl(q, t);
    Sh4Div1(h, d, sr, t);
  }
  cpu->r[qn] = q;
  cpu->r[hn] = h;
  cpu->sr = sr;
  cpu->t = t;
}

// The 65 steps through Sh4DivIdiomSteps: q, h and d go to the CSh4 first,
// q and h come back after.  ECX and EDX are kept across the call (the ones
// holding q or h are reloaded after anyway).
void CRecompiler::EmitDivIdiomCall(const TDivIdiom& idiom) {
  const int hq = CachedHostReg(idiom.q), hh = CachedHostReg(idiom.h), hd = CachedHostReg(idiom.d);
  if (hq >= 0) EmitStoreGuestReg(hq, idiom.q);
  if (hh >= 0) EmitStoreGuestReg(hh, idiom.h);
  if (hd >= 0) EmitStoreGuestReg(hd, idiom.d);
  SaveHostRegIfUsed(E_X86_ECX);
  SaveHostRegIfUsed(E_X86_EDX);
  PushImm(idiom.q | idiom.h << 4 | idiom.d << 8 | (idiom.isSigned ? 0x1000u : 0u));
  PushImm(Address(sh4));
  CallAbs(reinterpret_cast<uint32_t>(&Sh4DivIdiomSteps));
  AddRegImm(1, E_X86_ESP, 8);
  RestoreHostRegIfUsed(E_X86_EDX);
  RestoreHostRegIfUsed(E_X86_ECX);
  if (hq >= 0) EmitLoadGuestReg(hq, idiom.q);
  if (hh >= 0) EmitLoadGuestReg(hh, idiom.h);
}

void CRecompiler::EmitDivIdiom(const TDivIdiom& idiom) {
  intCache->BeginInstruction(translationPc);
  intCache->Allocate(idiom.d, idiom.h, idiom.q, 0);
  pendingCycles += kDivIdiomInstructions;
  const int hq = CachedHostReg(idiom.q), hh = CachedHostReg(idiom.h), hd = CachedHostReg(idiom.d);
  const uint32_t rq = GuestReg(idiom.q), rh = GuestReg(idiom.h), rd = GuestReg(idiom.d);

  // h < d, unsigned: the quotient fits and the divisor is not 0.
  if (hh >= 0)
    MovRegReg(1, hh, E_X86_EAX);
  else
    MovRegMem(1, E_X86_EAX, kModeAbsolute, rh);
  if (hd >= 0)
    CmpRegReg(1, hd, E_X86_EAX);
  else
    CmpRegAbs(E_X86_EAX, rd);
  const uint32_t toSteps = JccForward(E_CC_AE);
  // The signed form with h and d both at least 0 starts as DIV0U does (Q,
  // M and T all 0), and so is the unsigned form from there on.
  uint32_t toStepsSigned = 0;
  if (idiom.isSigned) {
    if (hd >= 0)
      TestRegReg(1, hd, hd);
    else
      CmpAbsImmW(1, rd, 0);
    toStepsSigned = JccForward(E_CC_S);
  }

  // DIV takes EDX:EAX, so a divisor in EDX is read from memory.
  int divisorReg = hd;
  uint32_t divisorAddress = rd;
  if (hd == E_X86_EDX) {
    MovMemReg(1, E_X86_EDX, kModeAbsolute, Address(&sh4->scratch0));
    divisorReg = -1;
    divisorAddress = Address(&sh4->scratch0);
  }
  const bool keepEdx = intCache->IsHostRegUsed(E_X86_EDX) && hh != E_X86_EDX && hq != E_X86_EDX;
  if (keepEdx) PushReg(E_X86_EDX);
  // EAX first: q may be in EDX.
  if (hq >= 0)
    MovRegReg(1, hq, E_X86_EAX);
  else
    MovRegMem(1, E_X86_EAX, kModeAbsolute, rq);
  if (hh < 0)
    MovRegMem(1, E_X86_EDX, kModeAbsolute, rh);
  else if (hh != E_X86_EDX)
    MovRegReg(1, hh, E_X86_EDX);
  if (divisorReg >= 0)
    DivReg(divisorReg);
  else
    DivAbs(divisorAddress);
  ShrRegImm(1, E_X86_EAX, 1);
  SetccAbs(E_CC_B, Address(&sh4->t));
  const uint32_t oddQuotient = JccForward(E_CC_B);
  if (divisorReg >= 0)
    SubRegReg(1, E_X86_EDX, divisorReg);
  else
    SubRegMem(1, E_X86_EDX, kModeAbsolute, divisorAddress);
  PatchRel32(oddQuotient, codeSize);
  // h before q: the remainder is in EDX, which may be q's register.
  if (hh < 0)
    MovMemReg(1, E_X86_EDX, kModeAbsolute, rh);
  else if (hh != E_X86_EDX)
    MovRegReg(1, E_X86_EDX, hh);
  if (hq >= 0)
    MovRegReg(1, E_X86_EAX, hq);
  else
    MovMemReg(1, E_X86_EAX, kModeAbsolute, rq);
  if (keepEdx) PopReg(E_X86_EDX);
  // M = 0 after DIV0U, and each DIV1 under M = 0 leaves Q = !T.
  AndAbsImm(Address(&sh4->sr), ~(kSh4SrQ | kSh4SrM));
  MovRegMem(1, E_X86_EAX, kModeAbsolute, Address(&sh4->t));
  XorRegImm(1, E_X86_EAX, 1);
  ShlRegImm(1, E_X86_EAX, 8);
  OrAbsReg(1, E_X86_EAX, Address(&sh4->sr));
  const uint32_t toEnd = JmpForward();

  PatchRel32(toSteps, codeSize);
  if (idiom.isSigned) PatchRel32(toStepsSigned, codeSize);
  EmitDivIdiomCall(idiom);
  PatchRel32(toEnd, codeSize);
  intCache->MarkDirty(idiom.h);
  intCache->MarkDirty(idiom.q);
}
