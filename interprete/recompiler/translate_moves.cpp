// Translators of the SH-4 data moves: register and immediate moves, MOVA,
// MOVT, SWAP.B, the PC-relative literals and the loads and stores in every
// addressing mode.
//
// Operands come from the integer cache: a guest register is in its host
// register h(n) or in its word R(n) of the CSh4.  The guest address of an
// access is formed in one x86 register (h(n) itself for @Rn, else EAX) and
// handed to the memory-access generators, which do the access.  Loads that
// only write their destination allocate it as written only (not loaded).
#include "memory/memory_map.h"
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"

namespace {

// Where a load or store finds its address.
enum TAddressing {
  E_AT_REGISTER,  // @Rb
  E_AT_PREDEC,    // @-Rb: Rb - size, and Rb steps down after the store
  E_AT_POSTINC,   // @Rb+: Rb, and Rb steps up unless it received the datum
  E_AT_DISP,      // @(disp,Rb)
  E_AT_R0,        // @(R0,Rb)
  E_AT_GBR,       // @(disp,GBR)
};

// One load or store: its direction, addressing, size in bytes, the base
// register and the data register (the destination of a load).
struct TMemoryMove {
  bool load;
  TAddressing at;
  uint32_t size;
  int base;
  int data;
};

// The moves of a slot between E_SH4_MOV_B_ST and E_SH4_MOV_L_LD_GBR, whose
// groups of three run B, W, L (the @(disp,Rx) ones B, W and then an L form
// with other fields).
TMemoryMove MemoryMoveOf(int slot, int n, int m) {
  struct TGroup {
    int first;
    bool load;
    TAddressing at;
  };
  static const TGroup kGroups[] = {
      {E_SH4_MOV_B_ST, false, E_AT_REGISTER},     {E_SH4_MOV_B_LD, true, E_AT_REGISTER},
      {E_SH4_MOV_B_ST_DEC, false, E_AT_PREDEC},   {E_SH4_MOV_B_LD_INC, true, E_AT_POSTINC},
      {E_SH4_MOV_B_ST_DISP, false, E_AT_DISP},    {E_SH4_MOV_B_LD_DISP, true, E_AT_DISP},
      {E_SH4_MOV_B_ST_R0, false, E_AT_R0},        {E_SH4_MOV_B_LD_R0, true, E_AT_R0},
      {E_SH4_MOV_B_ST_GBR, false, E_AT_GBR},      {E_SH4_MOV_B_LD_GBR, true, E_AT_GBR},
  };
  TMemoryMove move = {false, E_AT_REGISTER, 4, -1, -1};
  for (const TGroup& g : kGroups) {
    if (slot < g.first || slot > g.first + 2) continue;
    move.load = g.load;
    move.at = g.at;
    move.size = 1u << (slot - g.first);
  }
  // Loads take the address from Rm into Rn, stores Rm to the address in Rn;
  // the B and W forms of @(disp,Rx) and every @(disp,GBR) form move R0.
  move.base = move.load ? m : n;
  move.data = move.load ? n : m;
  const bool r0Data = move.at == E_AT_GBR ||
                      (move.at == E_AT_DISP && slot != E_SH4_MOV_L_ST_DISP &&
                       slot != E_SH4_MOV_L_LD_DISP);
  if (r0Data) move.data = 0;
  return move;
}

}  // namespace

int CRecompiler::AddressRegisterOf(int rb) { return InRegister(GuestOperand(rb)).Reg(); }

void CRecompiler::EmitIndexedAddress(int rb) {
  const THostOperand b = GuestOperand(rb);
  const THostOperand r0 = GuestOperand(0);
  if (b.IsRegister() && r0.IsRegister()) {
    LeaRegBaseIndex(E_X86_EAX, b.Reg(), r0.Reg());
    return;
  }
  Mov(1, X86Reg(E_X86_EAX), b);
  Alu(E_X86_ADD, 1, X86Reg(E_X86_EAX), r0);
}

void CRecompiler::TranslateMove(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const int n = static_cast<int>(desc->n.Get(opcode) & 15);
  const int m = static_cast<int>(desc->m.Get(opcode) & 15);
  const uint32_t disp = desc->d.Get(opcode);
  const uint32_t pc = translationPc;
  const THostOperand eax = X86Reg(E_X86_EAX);

  switch (slot) {
    case E_SH4_MOV_IMM:
    case E_SH4_MOVA: {
      // Rn (R0) = a constant known at translation time.
      const int rd = slot == E_SH4_MOVA ? 0 : n;
      intCache->Allocate(rd, -1, -1, kAllocWriteOnlyA);
      const uint32_t value = slot == E_SH4_MOVA
                                 ? (pc & ~3u) + 4 + 4 * disp
                                 : static_cast<uint32_t>(static_cast<int8_t>(desc->i.Get(opcode)));
      const THostOperand d = GuestOperand(rd);
      MovImm(1, d, value);
      if (d.IsRegister()) intCache->MarkDirty(rd);
      break;
    }
    case E_SH4_MOV_W_LD_PC:
    case E_SH4_MOV_L_LD_PC: {
      const bool word = slot == E_SH4_MOV_W_LD_PC;
      const uint32_t literal = word ? pc + 4 + 2 * disp : (pc & ~3u) + 4 + 4 * disp;
      const uint8_t* host = CodePointer(literal);
      if (!host) {
        // No host copy of the memory there (flash, sound RAM, ...): the
        // handler reads it through the page tables.
        EmitHandlerFallback(opcode, desc);
        return;
      }
      intCache->Allocate(n, -1, -1, kAllocWriteOnlyA);
      const THostOperand rn = GuestOperand(n);
      const THostOperand dest = rn.IsRegister() ? rn : eax;
      if (word)
        MovExtend(true, 1, dest.Reg(), X86Abs(Address(host)));
      else
        Mov(1, dest, X86Abs(Address(host)));
      EmitSetGuestReg(n, dest);
      break;
    }
    case E_SH4_MOV:
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      EmitSetGuestReg(n, GuestOperand(m));
      break;
    case E_SH4_MOVT: {
      intCache->Allocate(n, -1, -1, kAllocWriteOnlyA);
      const THostOperand rn = GuestOperand(n);
      const THostOperand dest = rn.IsRegister() ? rn : eax;
      MovExtend(false, 0, dest.Reg(), X86Abs(Address(&sh4->t)));
      AndRegImm(1, dest.Reg(), 1);
      EmitSetGuestReg(n, dest);
      break;
    }
    case E_SH4_SWAP_B: {
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      const THostOperand rn = GuestOperand(n);
      const THostOperand rm = GuestOperand(m);
      if (rn.IsRegister() && rn.Reg() >= E_X86_ECX && rn.Reg() <= E_X86_EBX && rm.IsRegister()) {
        // Registers with byte halves swap them in place.
        Mov(1, rn, rm);
        XchgRegReg(0, rn.Reg() + 4, rn.Reg());
        intCache->MarkDirty(n);
        break;
      }
      Mov(1, eax, rm);
      XchgRegReg(0, E_X86_AL, E_X86_AH);
      EmitGuestRegFromEax(n);
      break;
    }
    default:
      if (slot < E_SH4_MOV_B_ST || slot > E_SH4_MOV_L_LD_GBR)
        NotTranslatedBy("TranslateMove", opcode, desc);
      TranslateMemoryMove(slot, n, m, disp);
      break;
  }
  translationPc += 2;
}

void CRecompiler::TranslateMemoryMove(int slot, int n, int m, uint32_t disp) {
  const TMemoryMove move = MemoryMoveOf(slot, n, m);
  const uint32_t size = move.size;
  if (move.at == E_AT_R0)
    intCache->Allocate(0, move.load ? move.data : move.base, move.load ? move.base : move.data,
                       move.load ? kAllocWriteOnlyB : 0);
  else if (move.at == E_AT_GBR)
    intCache->Allocate(0, -1, -1, move.load ? kAllocWriteOnlyA : 0);
  else if (move.load)
    intCache->Allocate(move.data, move.base, -1, kAllocWriteOnlyA);
  else
    intCache->Allocate(move.base, move.data, -1, 0);

  // The address: a register holding Rb, or EAX.
  int address = E_X86_EAX;
  switch (move.at) {
    case E_AT_REGISTER:
    case E_AT_POSTINC:
      address = AddressRegisterOf(move.base);
      break;
    case E_AT_PREDEC:
    case E_AT_DISP: {
      // EAX = Rb + offset: one LEA when Rb is held.
      const uint32_t offset = move.at == E_AT_PREDEC ? 0u - size : disp * size;
      const THostOperand b = GuestOperand(move.base);
      if (b.IsRegister()) {
        Lea(E_X86_EAX, X86BaseDisp(b.Reg(), offset));
      } else {
        MovRegImm(1, E_X86_EAX, offset);
        Alu(E_X86_ADD, 1, X86Reg(E_X86_EAX), b);
      }
      break;
    }
    case E_AT_R0:
      EmitIndexedAddress(move.base);
      break;
    case E_AT_GBR:
      MovRegImm(1, E_X86_EAX, disp * size);
      Alu(E_X86_ADD, 1, X86Reg(E_X86_EAX), X86Abs(Address(&sh4->gbr)));
      break;
  }

  if (move.load) {
    if (size == 1)
      EmitRead8(address, move.data);
    else if (size == 2)
      EmitRead16(address, move.data);
    else
      EmitRead32(address, move.data);
    intCache->MarkDirty(move.data);
  } else if (size == 1) {
    EmitWrite8(address, move.data);
  } else if (size == 2) {
    EmitWrite16(address, move.data);
  } else {
    EmitWrite32(address, move.data);
  }

  // @-Rn stores the old Rm (also for m = n), then steps; @Rm+ steps after
  // the load unless Rm received the datum.
  if (move.at == E_AT_PREDEC) EmitStepGuestReg(move.base, 0u - size);
  if (move.at == E_AT_POSTINC && move.data != move.base) EmitStepGuestReg(move.base, size);
}
