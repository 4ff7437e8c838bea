// Translators of the SH-4 branches: BF, BT, BF/S, BT/S, BRA, BSR, BRAF,
// BSRF, JMP, JSR, RTS and RTE.
//
// A branch ends its basic block.  Fixed targets become rel32 jumps with the
// cache's register snapshot, which the block compiler later points at a
// compiled block of the same path or at an exit stub.  Targets known only
// at run time (and BSR's) go into pc, and the code leaves through the
// region's end code or its common exit.
//
// What a delayed branch decides is taken before its slot runs: T of BF/S
// and BT/S (kept in branchScratch), the register target in jumpTarget, PR
// of BSR, BSRF and JSR, and RTE's SR (so the slot runs in the restored mode
// and bank).
//
// A loop that never leaves its region must still let the dispatcher tick:
// in a loop region the back edges of BF, BT, BF/S, BT/S and BRA count the
// cycles in EAX and, once the slice is full, return with pc at the branch,
// whose block then runs after the tick.  Nothing is pushed across that RET.
//
// A branch in a delay slot (illegal on the hardware) and a delayed branch
// whose slot holds a delayed branch run through their handlers, as in the
// interpreter: the slot's branch then replaces the target.
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"
#include "sh4/sh4_fetch.h"

namespace {

// The local label of the slice check (clear of the prologues' and the
// memory accesses' numbers).
constexpr uint32_t kLabelSliceLeft = 0x200;

int32_t Disp8(uint32_t opcode) { return static_cast<int8_t>(opcode & 0xFF); }
int32_t Disp12(uint32_t opcode) { return static_cast<int32_t>((opcode & 0xFFF) << 20) >> 20; }

}  // namespace

bool CRecompiler::IsLoopBackEdge(uint32_t target, bool backward) const {
  return backward && region && region->IsLoopRegion() && target >= region->startPc &&
         target <= region->endPc;
}

void CRecompiler::ChargeBranchCycles(uint32_t branchPc, bool loopBackEdge) {
  if (!loopBackEdge) {
    FlushPendingCycles();
    return;
  }
  MovRegMem(1, E_X86_EAX, kModeAbsolute, Address(&sh4->sliceCycles));
  AddRegImm(1, E_X86_EAX, pendingCycles);
  CmpRegImm(1, E_X86_EAX, kSh4SliceCycles);
  JccToLabel(E_CC_B, kLabelSliceLeft);
  // The slice is full: back to the dispatcher, which ticks and then runs
  // the branch again.  The cached registers are stored and stay mapped.
  MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->sliceCycles));
  MovMemImm(1, kModeAbsolute, Address(&sh4->pc), branchPc);
  EmitWriteBackDirty();
  Ret();
  DefineLabel(kLabelSliceLeft);
  MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->sliceCycles));
  flags |= kCyclesCharged;
  pendingCycles = 0;
}

void CRecompiler::EmitDynamicBranchExit() {
  FlushPendingCycles();
  flags |= kCyclesCharged;
  if (lastBlock) {
    // The region's end code follows: it stores the cached registers and
    // returns through the common exit.
    flags |= kEndedWithJump;
    return;
  }
  // Later blocks of a loop region are translated with the same mapping and
  // reached by direct jumps: the registers are stored and stay mapped.
  if (region && region->IsLoopRegion())
    EmitWriteBackDirty();
  else
    intCache->FlushAll();
  JmpToTarget(kCommonExitKey);
  flags |= kEndedWithJump;
}

void CRecompiler::TranslateBranch(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const uint32_t pc = translationPc;
  const bool delayed = (desc->flags & E_OP_DELAYED) != 0;
  if (inDelaySlot) {
    EmitBranchThroughHandler(opcode, desc);
    return;
  }
  if (delayed) {
    const TSh4OpDesc* slotDesc = sh4->GetDescriptor(FetchOpcodeQuietly(sh4, pc + 2));
    if (slotDesc && (slotDesc->flags & E_OP_DELAYED)) {
      EmitBranchThroughHandler(opcode, desc);
      return;
    }
  }
  const bool loopRegion = region && region->IsLoopRegion();
  int8_t regMap[16];

  switch (slot) {
    case E_SH4_BF:
    case E_SH4_BT: {
      const int32_t disp = Disp8(opcode);
      const uint32_t target = pc + 4 + static_cast<uint32_t>(disp * 2);
      ChargeBranchCycles(pc, IsLoopBackEdge(target, disp < 0));
      SnapshotRegMap(regMap);
      TestAbsImmW(0, 1, Address(&sh4->t));
      JccToTarget(slot == E_SH4_BF ? E_CC_E : E_CC_NE, target, regMap);
      translationPc = pc + 2;
      return;
    }
    case E_SH4_BF_S:
    case E_SH4_BT_S:
    case E_SH4_BRA: {
      const bool always = slot == E_SH4_BRA;
      const int32_t disp = always ? Disp12(opcode) : Disp8(opcode);
      const uint32_t target = pc + 4 + static_cast<uint32_t>(disp * 2);
      inDelaySlot = 1;
      // In a loop region the slot counts one cycle, charged with the branch.
      if (loopRegion) pendingCycles += 1;
      ChargeBranchCycles(pc, IsLoopBackEdge(target, disp < 0));
      if (!always) {
        MovRegMem(0, E_X86_AL, kModeAbsolute, Address(&sh4->t));
        MovMemReg(0, E_X86_AL, kModeAbsolute, Address(&branchScratch));
      }
      translationPc = pc + 2;
      TranslateInstruction();
      SnapshotRegMap(regMap);
      if (always) {
        JmpToTarget(target, regMap);
        if (lastBlock) flags |= kEndedWithJump;
      } else {
        TestAbsImmW(0, 1, Address(&branchScratch));
        JccToTarget(slot == E_SH4_BF_S ? E_CC_E : E_CC_NE, target, regMap);
      }
      translationPc = pc + 4;
      inDelaySlot = 0;
      return;
    }
    default:
      TranslateBranchThroughPc(opcode, desc);
      return;
  }
}

// The branches that leave through pc: BSR and those whose target is known
// only at run time.
void CRecompiler::TranslateBranchThroughPc(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const uint32_t pc = translationPc;
  const int n = static_cast<int>(desc->n.Get(opcode) & 15);
  inDelaySlot = 1;
  const uint32_t jumpTarget = Address(&sh4->jumpTarget);
  const uint32_t pr = Address(&sh4->pr);
  // EAX = pc + 4 + Rn, into jumpTarget.
  auto farTarget = [&]() {
    MovRegImm(1, E_X86_EAX, pc + 4);
    Alu(E_X86_ADD, 1, X86Reg(E_X86_EAX), GuestOperand(n));
    Mov(1, X86Abs(jumpTarget), X86Reg(E_X86_EAX));
  };
  // Rn into jumpTarget.
  auto registerTarget = [&]() { Mov(1, X86Abs(jumpTarget), InRegister(GuestOperand(n))); };
  uint32_t fixedTarget = 0;
  switch (slot) {
    case E_SH4_BSR:
      MovMemImm(1, kModeAbsolute, pr, pc + 4);
      fixedTarget = pc + 4 + static_cast<uint32_t>(Disp12(opcode) * 2);
      break;
    case E_SH4_BRAF:
      intCache->Allocate(n, -1, -1, 0);
      farTarget();
      break;
    case E_SH4_BSRF:
      intCache->Allocate(n, -1, -1, 0);
      MovMemImm(1, kModeAbsolute, pr, pc + 4);
      farTarget();
      break;
    case E_SH4_JMP:
      intCache->Allocate(n, -1, -1, 0);
      registerTarget();
      break;
    case E_SH4_JSR:
      intCache->Allocate(n, -1, -1, 0);
      MovMemImm(1, kModeAbsolute, pr, pc + 4);
      registerTarget();
      break;
    case E_SH4_RTS:
      MovRegMem(1, E_X86_EAX, kModeAbsolute, pr);
      MovMemReg(1, E_X86_EAX, kModeAbsolute, jumpTarget);
      break;
    case E_SH4_RTE:
      MovRegMem(1, E_X86_EAX, kModeAbsolute, Address(&sh4->spc));
      MovMemReg(1, E_X86_EAX, kModeAbsolute, jumpTarget);
      MovRegMem(1, E_X86_EAX, kModeAbsolute, Address(&sh4->ssr));
      MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->sr));
      EmitUpdateSrCall();
      break;
    default:
      NotTranslatedBy("TranslateBranch", opcode, desc);
  }
  translationPc = pc + 2;
  TranslateInstruction();
  if (slot == E_SH4_BSR) {
    MovMemImm(1, kModeAbsolute, Address(&sh4->pc), fixedTarget);
  } else {
    MovRegMem(1, E_X86_EAX, kModeAbsolute, jumpTarget);
    MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->pc));
  }
  EmitDynamicBranchExit();
  translationPc = pc + 4;
  inDelaySlot = 0;
}
