// Translators of the SH-4 system instructions: the moves between general
// registers and the control and system registers (LDC, LDS, STC, STS in
// their register, post-increment and pre-decrement forms), CLRT, NOP, the
// cache-block hints and PREF.
//
// The control and system registers are words of the CSh4, reached by their
// absolute addresses and never held in host registers, so every move is a
// plain dword move between the word and the guest register (its host
// register h(n), or R(n) through EAX).  Only SR needs more: T lives apart
// from it, so SR is merged before it is read, and after it was written the
// bank and T are brought in line (the SR calls of sr_calls.cpp).
//
// The cache-block hints do nothing, as in the interpreter (no operand cache
// is emulated).  PREF does nothing either, except on the store-queue area:
//     MOV EAX, Rn; AND EAX, 0xFC000000; CMP EAX, 0xE0000000; JNE end
//     PUSH ECX / PUSH EDX      only when they hold guest registers
//     MOV ECX, Rn; CALL StoreQueueFlush (fastcall)
//     POP EDX / POP ECX
//   end:
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"
#include "sh4/store_queues.h"

namespace {

// The label after a PREF's store-queue call; clear of the memory-access
// generators' labels.
constexpr uint32_t kLabelPrefEnd = 0x110;

// The CSh4 word a control-register move reads or writes; `bank` is the
// Rn_BANK / Rm_BANK field of the BANK forms.
uint32_t* ControlWord(CSh4* cpu, int slot, uint32_t bank) {
  switch (slot) {
    case E_SH4_LDC_SR: case E_SH4_LDC_L_SR: case E_SH4_STC_SR: case E_SH4_STC_L_SR:
      return &cpu->sr;
    case E_SH4_LDC_GBR: case E_SH4_LDC_L_GBR: case E_SH4_STC_GBR: case E_SH4_STC_L_GBR:
      return &cpu->gbr;
    case E_SH4_LDC_VBR: case E_SH4_LDC_L_VBR: case E_SH4_STC_VBR: case E_SH4_STC_L_VBR:
      return &cpu->vbr;
    case E_SH4_LDC_SSR: case E_SH4_LDC_L_SSR: case E_SH4_STC_SSR: case E_SH4_STC_L_SSR:
      return &cpu->ssr;
    case E_SH4_LDC_SPC: case E_SH4_LDC_L_SPC: case E_SH4_STC_SPC: case E_SH4_STC_L_SPC:
      return &cpu->spc;
    case E_SH4_STC_SGR: case E_SH4_STC_L_SGR:
      return &cpu->sgr;
    case E_SH4_LDC_DBR: case E_SH4_LDC_L_DBR: case E_SH4_STC_DBR: case E_SH4_STC_L_DBR:
      return &cpu->dbr;
    case E_SH4_LDS_MACH: case E_SH4_LDS_L_MACH: case E_SH4_STS_MACH: case E_SH4_STS_L_MACH:
      return &cpu->mach;
    case E_SH4_LDS_MACL: case E_SH4_LDS_L_MACL: case E_SH4_STS_MACL: case E_SH4_STS_L_MACL:
      return &cpu->macl;
    case E_SH4_LDS_PR: case E_SH4_LDS_L_PR: case E_SH4_STS_PR: case E_SH4_STS_L_PR:
      return &cpu->pr;
    default:  // the BANK forms
      return &cpu->rBank[bank & 7];
  }
}

}  // namespace

void CRecompiler::TranslateSystem(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const uint32_t nField = desc->n.Get(opcode);
  const uint32_t mField = desc->m.Get(opcode);
  const int n = static_cast<int>(nField & 15);
  const int m = static_cast<int>(mField & 15);

  switch (slot) {
    case E_SH4_CLRT:
      MovMemImm(0, kModeAbsolute, Address(&sh4->t), 0);
      break;
    case E_SH4_NOP:
    case E_SH4_OCBI:
    case E_SH4_OCBP:
    case E_SH4_OCBWB:
      break;
    case E_SH4_PREF: {
      const THostOperand rn = GuestOperand(n);
      Mov(1, X86Reg(E_X86_EAX), rn);
      AndRegImm(1, E_X86_EAX, 0xFC000000);
      CmpRegImm(1, E_X86_EAX, 0xE0000000);
      JccToLabel(E_CC_NE, kLabelPrefEnd);
      SaveHostRegIfUsed(E_X86_ECX);
      SaveHostRegIfUsed(E_X86_EDX);
      Mov(1, X86Reg(E_X86_ECX), rn);
      CallAbs(reinterpret_cast<uint32_t>(&StoreQueueFlush));
      RestoreHostRegIfUsed(E_X86_EDX);
      RestoreHostRegIfUsed(E_X86_ECX);
      DefineLabel(kLabelPrefEnd);
      break;
    }

    // --- ldc / lds Rm,<reg> ---
    case E_SH4_LDC_SR: case E_SH4_LDC_GBR: case E_SH4_LDC_VBR: case E_SH4_LDC_SSR:
    case E_SH4_LDC_SPC: case E_SH4_LDC_DBR: case E_SH4_LDC_BANK:
    case E_SH4_LDS_MACH: case E_SH4_LDS_MACL: case E_SH4_LDS_PR:
      intCache->Allocate(m, -1, -1, 0);
      Mov(1, X86Abs(Address(ControlWord(sh4, slot, nField))), InRegister(GuestOperand(m)));
      if (slot == E_SH4_LDC_SR) EmitUpdateSrCall();
      break;

    // --- ldc.l / lds.l @Rm+,<reg>: Rm steps in the bank of the load ---
    case E_SH4_LDC_L_SR: case E_SH4_LDC_L_GBR: case E_SH4_LDC_L_VBR: case E_SH4_LDC_L_SSR:
    case E_SH4_LDC_L_SPC: case E_SH4_LDC_L_DBR: case E_SH4_LDC_L_BANK:
    case E_SH4_LDS_L_MACH: case E_SH4_LDS_L_MACL: case E_SH4_LDS_L_PR:
      intCache->Allocate(m, -1, -1, 0);
      EmitRead32ToMem(AddressRegisterOf(m), Address(ControlWord(sh4, slot, nField)));
      EmitStepGuestReg(m, 4);
      if (slot == E_SH4_LDC_L_SR) EmitUpdateSrCall();
      break;

    // --- stc / sts <reg>,Rn ---
    case E_SH4_STC_SR: case E_SH4_STC_GBR: case E_SH4_STC_VBR: case E_SH4_STC_SSR:
    case E_SH4_STC_SPC: case E_SH4_STC_SGR: case E_SH4_STC_DBR: case E_SH4_STC_BANK:
    case E_SH4_STS_MACH: case E_SH4_STS_MACL: case E_SH4_STS_PR:
      if (slot == E_SH4_STC_SR) EmitMergeTIntoSrCall();
      intCache->Allocate(n, -1, -1, kAllocWriteOnlyA);
      EmitSetGuestReg(n, X86Abs(Address(ControlWord(sh4, slot, mField))));
      break;

    // --- stc.l / sts.l <reg>,@-Rn: Rn steps down first ---
    case E_SH4_STC_L_SR: case E_SH4_STC_L_GBR: case E_SH4_STC_L_VBR: case E_SH4_STC_L_SSR:
    case E_SH4_STC_L_SPC: case E_SH4_STC_L_SGR: case E_SH4_STC_L_DBR: case E_SH4_STC_L_BANK:
    case E_SH4_STS_L_MACH: case E_SH4_STS_L_MACL: case E_SH4_STS_L_PR: {
      const uint32_t word = Address(ControlWord(sh4, slot, mField));
      if (slot == E_SH4_STC_L_SR) EmitMergeTIntoSrCall();
      intCache->Allocate(n, -1, -1, 0);
      const THostOperand rn = GuestOperand(n);
      if (rn.IsRegister()) {
        SubRegImm(1, rn.Reg(), 4);
        intCache->MarkDirty(n);
        EmitWrite32FromMem(rn.Reg(), word);
      } else {
        // The stepped address stays in EAX for the store.
        Mov(1, X86Reg(E_X86_EAX), rn);
        SubRegImm(1, E_X86_EAX, 4);
        Mov(1, rn, X86Reg(E_X86_EAX));
        EmitWrite32FromMem(E_X86_EAX, word);
      }
      break;
    }
    default:
      NotTranslatedBy("TranslateSystem", opcode, desc);
  }
  translationPc += 2;
}
