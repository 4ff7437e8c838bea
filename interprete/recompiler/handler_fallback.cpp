// The handler fallback: an instruction translated as a call of its
// interpreter handler, and the translator table built on it.
//
// The call, as generated code makes it:
//     MOV [R(n)], h        for each guest register the instruction reads
//                          that a host register h holds
//     PUSH ECX / PUSH EDX  unless the instruction writes the guest register
//                          they hold (they are the call's scratch registers)
//     MOV dword [pc], the instruction's address
//     PUSH descriptor; PUSH opcode; MOV ECX, the CSh4; CALL handler
//     POP EDX / POP ECX
//     MOV h, [R(n)]        for each guest register it writes that h holds
// The handlers are thiscall functions (CPU object in ECX, the callee pops
// its two arguments) that realign the stack on entry, since the pushes here
// and in the prologues leave ESP at any multiple of 4.  EBX, EBP, ESI and
// EDI survive the call.  FR, XF, T, MACH and MACL always live in the CSh4,
// so the handler finds them there.  The handler moves pc as well, which the
// compiled code ignores: it stores pc itself at every exit.
//
// Instructions that switch the general register bank (LDC to SR, RTE) swap
// R0-R7 with the other bank inside the handler: before such a call every
// changed cached register is stored, and after it every cached register is
// reloaded, so the host registers follow the bank the guest now sees.
//
// Every slot the instruction table marks HANDLER translates this way.  A branch
// found in a delay slot (and a delayed branch whose slot holds one) runs
// through its handler as well, with the end of the block added: the
// handlers compute the next pc (a delayed branch leaves it in delayTarget
// for after its slot), and the block returns to the dispatcher with it.
#include <cstdio>

#include "platform/message_box.h"
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"

void CRecompiler::InstallTranslators() {
  // By the instruction table's translator column.
  static const TSh4Translator kByKind[kSh4TranslatorKinds] = {
      &CRecompiler::TranslateMove,   &CRecompiler::TranslateAlu,
      &CRecompiler::TranslateBranch, &CRecompiler::TranslateSystem,
      &CRecompiler::TranslateFloat,  &CRecompiler::EmitHandlerFallback,
  };
  static_assert(E_SH4_TRANSLATE_MOVE == 0 && E_SH4_TRANSLATE_ALU == 1 &&
                    E_SH4_TRANSLATE_BRANCH == 2 && E_SH4_TRANSLATE_SYSTEM == 3 &&
                    E_SH4_TRANSLATE_FLOAT == 4 && E_SH4_TRANSLATE_HANDLER == 5,
                "kByKind follows the kinds");
  for (int slot = 0; slot < 256; ++slot) translators[slot] = kByKind[Sh4TranslatorOf(slot)];
}

void CRecompiler::NotTranslatedBy(const char* translator, uint32_t opcode,
                                  const TSh4OpDesc* desc) const {
  char text[160];
  snprintf(text, sizeof text,
           "recompiler: the instruction table gives %04X (slot %d) to %s, which has no code for it",
           opcode, desc->index, translator);
  FatalError(text);
}

void CRecompiler::EmitHandlerFallback(uint32_t opcode, const TSh4OpDesc* desc) {
  int8_t regMap[16];
  SnapshotRegMap(regMap);
  EmitHandlerCall(opcode, desc, regMap);
  translationPc += 2;
}

void CRecompiler::EmitHandlerCall(uint32_t opcode, const TSh4OpDesc* desc,
                                  const int8_t regMap[16]) {
  const Sh4Handler handler = sh4->handlers[desc->index & 0xFF];
  if (!handler) {
    char text[96];
    snprintf(text, sizeof text, "recompiler: no interpreter handler for instruction %04X", opcode);
    FatalError(text);
  }

  // Host registers that receive a written guest register: they are reloaded
  // after the call, so they need not be kept across it.  The written set
  // counts the implicit R0 outputs that the register queries leave out
  // (MOVA, the GBR loads).
  const TSh4RegEffects effects = Sh4RegEffects(desc, opcode);
  const bool wholeFile = effects.switchesBank;
  const uint32_t reloaded = wholeFile ? 0xFFFF : effects.writes;
  uint32_t written = 0;
  for (uint32_t n = 0; n < 16; ++n)
    if (regMap[n] >= 0 && ((reloaded >> n) & 1)) written |= 1u << regMap[n];
  if (wholeFile) {
    EmitWriteBackDirty();
  } else {
    for (uint32_t n = 0; n < 16; ++n)
      if (regMap[n] >= 0 && ((effects.reads >> n) & 1))
        MovMemReg(1, regMap[n], kModeAbsolute, Address(&sh4->r[n]));
  }
  const bool keepEcx = !(written & (1u << E_X86_ECX));
  const bool keepEdx = !(written & (1u << E_X86_EDX));
  if (keepEcx) PushReg(E_X86_ECX);
  if (keepEdx) PushReg(E_X86_EDX);
  MovMemImm(1, kModeAbsolute, Address(&sh4->pc), translationPc);
  PushImm(Address(desc));
  PushImm(opcode);
  MovRegImm(1, E_X86_ECX, Address(sh4));
  CallAbs(reinterpret_cast<uint32_t>(handler));
  if (keepEdx) PopReg(E_X86_EDX);
  if (keepEcx) PopReg(E_X86_ECX);
  // The registers written come back from the CSh4, changed in the cache's
  // eyes.
  for (uint32_t n = 0; n < 16; ++n) {
    if (regMap[n] < 0 || !((reloaded >> n) & 1)) continue;
    MovRegMem(1, regMap[n], kModeAbsolute, Address(&sh4->r[n]));
    if (intCache && intCache->GetHostReg(static_cast<int>(n)) == regMap[n])
      intCache->MarkDirty(static_cast<int>(n));
  }
}

void CRecompiler::EmitBranchThroughHandler(uint32_t opcode, const TSh4OpDesc* desc) {
  const uint32_t branchPc = translationPc;
  const bool delayed = (desc->flags & E_OP_DELAYED) != 0;
  int8_t regMap[16];
  SnapshotRegMap(regMap);
  EmitHandlerCall(opcode, desc, regMap);
  if (inDelaySlot) {
    // A branch in a delay slot (an illegal slot on the hardware): as in the
    // interpreter, a delayed one replaces the target of the branch it sits
    // behind, and that branch completes the jump.
    translationPc = branchPc + 2;
    return;
  }
  if (delayed) {
    inDelaySlot = 1;
    translationPc = branchPc + 2;
    TranslateInstruction();  // nothing when the slot does not decode
    inDelaySlot = 0;
    // The branch completes after its slot.
    MovRegMem(1, E_X86_EAX, kModeAbsolute, Address(&sh4->delayTarget));
    MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->pc));
    MovMemImm(0, kModeAbsolute, Address(&sh4->delayPending), 0);
  }
  // Back to the dispatcher with the pc the handlers left.
  FlushPendingCycles();
  flags |= kCyclesCharged;
  if (!lastBlock) {
    // Blocks after this one are still translated with the cache's mapping
    // (a loop's paths and back edges share it), so the registers are
    // stored and stay mapped; a straight region's mapping ends here.
    if (region && region->IsLoopRegion())
      EmitWriteBackDirty();
    else
      intCache->FlushAll();
    JmpToTarget(kCommonExitKey);
  }
  // In the last block the region's end code follows: the cached registers
  // are stored there, then the common exit returns.
  flags |= kEndedWithJump;
  translationPc = branchPc + (delayed ? 4 : 2);
}
