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

// Access size in bytes of the sized slots, by the slot's place in its
// group of three (B, W, L).
uint32_t SizeOf(int slot, int firstOfGroup) { return 1u << (slot - firstOfGroup); }

}  // namespace

int CRecompiler::AddressRegisterOf(int rb) {
  const int h = CachedHostReg(rb);
  if (h >= 0) return h;
  MovRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(rb));
  return E_X86_EAX;
}

void CRecompiler::EmitIndexedAddress(int rb) {
  const int hb = CachedHostReg(rb);
  const int h0 = CachedHostReg(0);
  if (hb >= 0 && h0 >= 0) {
    LeaRegBaseIndex(E_X86_EAX, hb, h0);
    return;
  }
  if (hb >= 0)
    MovRegReg(1, hb, E_X86_EAX);
  else
    MovRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(rb));
  if (h0 >= 0)
    AddRegReg(1, h0, E_X86_EAX);
  else
    AddRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(0));
}

bool CRecompiler::IsMoveSlot(int slot) { return slot >= E_SH4_MOV_IMM && slot <= E_SH4_SWAP_B; }

void CRecompiler::TranslateMove(uint32_t opcode, const TSh4OpDesc* desc) {
  const int slot = desc->index;
  const int n = static_cast<int>(desc->n.Get(opcode) & 15);
  const int m = static_cast<int>(desc->m.Get(opcode) & 15);
  const uint32_t disp = desc->d.Get(opcode);
  const uint32_t pc = translationPc;

  // The load or store of `size` bytes at the address in `address`.
  auto load = [this](uint32_t size, int address, int rn) {
    if (size == 1)
      EmitRead8(address, rn);
    else if (size == 2)
      EmitRead16(address, rn);
    else
      EmitRead32(address, rn);
    intCache->MarkDirty(rn);
  };
  auto store = [this](uint32_t size, int address, int rn) {
    if (size == 1)
      EmitWrite8(address, rn);
    else if (size == 2)
      EmitWrite16(address, rn);
    else
      EmitWrite32(address, rn);
  };
  // EAX = Rb + offset: one LEA when Rb is held (no displacement for 0).
  auto baseplus = [this](int b, uint32_t offset) {
    const int h = CachedHostReg(b);
    if (h >= 0) {
      if (offset == 0)
        LeaRegMem(1, E_X86_EAX, ModeDisp32(h), 0);
      else
        LeaRegBaseDisp(E_X86_EAX, h, offset);
    } else {
      MovRegImm(1, E_X86_EAX, offset);
      AddRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(b));
    }
  };
  // Rn = a constant known at translation time.
  auto setConstant = [this](int rn, uint32_t value) {
    const int h = CachedHostReg(rn);
    if (h >= 0) {
      MovRegImm(1, h, value);
      intCache->MarkDirty(rn);
    } else {
      MovMemImm(1, kModeAbsolute, GuestReg(rn), value);
    }
  };

  switch (slot) {
    case E_SH4_MOV_IMM: {
      intCache->Allocate(n, -1, -1, kAllocWriteOnlyA);
      setConstant(n, static_cast<uint32_t>(static_cast<int8_t>(desc->i.Get(opcode))));
      break;
    }
    case E_SH4_MOVA:
      intCache->Allocate(0, -1, -1, kAllocWriteOnlyA);
      setConstant(0, (pc & ~3u) + 4 + 4 * disp);
      break;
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
      const int h = CachedHostReg(n);
      const int dest = h >= 0 ? h : E_X86_EAX;
      if (word)
        MovsxRegMem(1, dest, kModeAbsolute, Address(host));
      else
        MovRegMem(1, dest, kModeAbsolute, Address(host));
      if (h >= 0)
        intCache->MarkDirty(n);
      else
        MovMemReg(1, E_X86_EAX, kModeAbsolute, GuestReg(n));
      break;
    }
    case E_SH4_MOV: {
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      const int hn = CachedHostReg(n);
      const int hm = CachedHostReg(m);
      if (hn >= 0 && hm >= 0) {
        MovRegReg(1, hm, hn);
      } else if (hn >= 0) {
        MovRegMem(1, hn, kModeAbsolute, GuestReg(m));
      } else if (hm >= 0) {
        MovMemReg(1, hm, kModeAbsolute, GuestReg(n));
      } else {
        MovRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(m));
        MovMemReg(1, E_X86_EAX, kModeAbsolute, GuestReg(n));
      }
      intCache->MarkDirty(n);
      break;
    }
    case E_SH4_MOVT: {
      intCache->Allocate(n, -1, -1, kAllocWriteOnlyA);
      const int h = CachedHostReg(n);
      if (h >= 0) {
        MovzxRegMem(0, h, kModeAbsolute, Address(&sh4->t));
        AndRegImm(1, h, 1);
        intCache->MarkDirty(n);
      } else {
        MovRegMem(0, E_X86_AL, kModeAbsolute, Address(&sh4->t));
        AndRegImm(1, E_X86_EAX, 1);
        MovMemReg(1, E_X86_EAX, kModeAbsolute, GuestReg(n));
      }
      break;
    }
    case E_SH4_SWAP_B: {
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      const int hn = CachedHostReg(n);
      const int hm = CachedHostReg(m);
      if (hn >= E_X86_ECX && hn <= E_X86_EBX && hm >= 0) {
        // Registers with byte halves swap them in place.
        MovRegReg(1, hm, hn);
        XchgRegReg(0, hn + 4, hn);
        intCache->MarkDirty(n);
        break;
      }
      if (hm >= 0)
        MovRegReg(1, hm, E_X86_EAX);
      else
        MovRegMem(1, E_X86_EAX, kModeAbsolute, GuestReg(m));
      XchgRegReg(0, E_X86_AL, E_X86_AH);
      EmitGuestRegFromEax(n);
      break;
    }

    // --- stores and loads at @Rn / @Rm ---
    case E_SH4_MOV_B_ST:
    case E_SH4_MOV_W_ST:
    case E_SH4_MOV_L_ST:
      intCache->Allocate(n, m, -1, 0);
      store(SizeOf(slot, E_SH4_MOV_B_ST), AddressRegisterOf(n), m);
      break;
    case E_SH4_MOV_B_LD:
    case E_SH4_MOV_W_LD:
    case E_SH4_MOV_L_LD:
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      load(SizeOf(slot, E_SH4_MOV_B_LD), AddressRegisterOf(m), n);
      break;

    // --- @-Rn: the old Rm is stored (also for m = n), then Rn steps down ---
    case E_SH4_MOV_B_ST_DEC:
    case E_SH4_MOV_W_ST_DEC:
    case E_SH4_MOV_L_ST_DEC: {
      const uint32_t size = SizeOf(slot, E_SH4_MOV_B_ST_DEC);
      intCache->Allocate(n, m, -1, 0);
      const int h = CachedHostReg(n);
      baseplus(n, 0u - size);
      store(size, E_X86_EAX, m);
      if (h >= 0) {
        AddRegImm(1, h, 0u - size);
        intCache->MarkDirty(n);
      } else {
        AddMemImm(GuestReg(n), 0u - size);
      }
      break;
    }

    // --- @Rm+: the load, then Rm steps up unless it received the datum ---
    case E_SH4_MOV_B_LD_INC:
    case E_SH4_MOV_W_LD_INC:
    case E_SH4_MOV_L_LD_INC: {
      const uint32_t size = SizeOf(slot, E_SH4_MOV_B_LD_INC);
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      load(size, AddressRegisterOf(m), n);
      if (n != m) {
        const int h = CachedHostReg(m);
        if (h >= 0) {
          AddRegImm(1, h, size);
          intCache->MarkDirty(m);
        } else {
          AddMemImm(GuestReg(m), size);
        }
      }
      break;
    }

    // --- @(disp,Rn) and @(disp,Rm) ---
    case E_SH4_MOV_B_ST_DISP:
    case E_SH4_MOV_W_ST_DISP: {
      const uint32_t size = SizeOf(slot, E_SH4_MOV_B_ST_DISP);
      intCache->Allocate(n, 0, -1, 0);
      baseplus(n, disp * size);
      store(size, E_X86_EAX, 0);
      break;
    }
    case E_SH4_MOV_L_ST_DISP:
      intCache->Allocate(n, m, -1, 0);
      baseplus(n, disp * 4);
      store(4, E_X86_EAX, m);
      break;
    case E_SH4_MOV_B_LD_DISP:
    case E_SH4_MOV_W_LD_DISP: {
      const uint32_t size = SizeOf(slot, E_SH4_MOV_B_LD_DISP);
      intCache->Allocate(0, m, -1, kAllocWriteOnlyA);
      baseplus(m, disp * size);
      load(size, E_X86_EAX, 0);
      break;
    }
    case E_SH4_MOV_L_LD_DISP:
      intCache->Allocate(n, m, -1, kAllocWriteOnlyA);
      baseplus(m, disp * 4);
      load(4, E_X86_EAX, n);
      break;

    // --- @(R0,Rn) and @(R0,Rm) ---
    case E_SH4_MOV_B_ST_R0:
    case E_SH4_MOV_W_ST_R0:
    case E_SH4_MOV_L_ST_R0:
      intCache->Allocate(0, n, m, 0);
      EmitIndexedAddress(n);
      store(SizeOf(slot, E_SH4_MOV_B_ST_R0), E_X86_EAX, m);
      break;
    case E_SH4_MOV_B_LD_R0:
    case E_SH4_MOV_W_LD_R0:
    case E_SH4_MOV_L_LD_R0:
      intCache->Allocate(0, n, m, kAllocWriteOnlyB);
      EmitIndexedAddress(m);
      load(SizeOf(slot, E_SH4_MOV_B_LD_R0), E_X86_EAX, n);
      break;

    // --- @(disp,GBR) ---
    case E_SH4_MOV_B_ST_GBR:
    case E_SH4_MOV_W_ST_GBR:
    case E_SH4_MOV_L_ST_GBR: {
      const uint32_t size = SizeOf(slot, E_SH4_MOV_B_ST_GBR);
      intCache->Allocate(0, -1, -1, 0);
      MovRegImm(1, E_X86_EAX, disp * size);
      AddRegMem(1, E_X86_EAX, kModeAbsolute, Address(&sh4->gbr));
      store(size, E_X86_EAX, 0);
      break;
    }
    case E_SH4_MOV_B_LD_GBR:
    case E_SH4_MOV_W_LD_GBR:
    case E_SH4_MOV_L_LD_GBR: {
      const uint32_t size = SizeOf(slot, E_SH4_MOV_B_LD_GBR);
      intCache->Allocate(0, -1, -1, kAllocWriteOnlyA);
      MovRegImm(1, E_X86_EAX, disp * size);
      AddRegMem(1, E_X86_EAX, kModeAbsolute, Address(&sh4->gbr));
      load(size, E_X86_EAX, 0);
      break;
    }
    default:
      EmitHandlerFallback(opcode, desc);
      return;
  }
  translationPc += 2;
}
