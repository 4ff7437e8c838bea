// Memory-access code: every guest load and store of generated code.
//
// Each generator gets the x86 register holding the guest address and writes
// one of two shapes, chosen at translation time by CanAccessRamDirectly:
//
// Direct (blocks that only touched system RAM while they were profiled,
// loop pointers that the loop path checked at its entry), guarded: the
// block's past and the loop's entry say nothing about this address, so it is
// tested first (bits 26-28 = 011 and bit 30 clear, the pages that map main
// RAM, IsMainRamPage):
//     MOV EAX, A                 (nothing when A is EAX)
//     XOR EAX, 0x0C000000        bits 26-28 and 30 now all clear in RAM
//     TEST EAX, 0x5C000000
//     JE ram
//     XOR EAX, 0x0C000000        the address again
//     MOV byte [node kind], E_BLOCK_NO_DIRECT_ACCESS
//     the page-table shape below, then JMP end
//   ram:
//     AND EAX, 0xFFFFFF
//     access [EAX + g_ram]
//   end:
// The 24-bit mask keeps the offset inside the 16 MB of system RAM; a word
// or dword at its last bytes reaches at most 3 bytes further, into the
// slack that the memory map leaves after every guest memory.  An address
// outside main RAM is served as the interpreter serves it, and the marked
// block is compiled without direct accesses at its next entry.
//
// Page table (every other access):
//     MOV EAX, A
//     MOV [scratch0], EAX        the address, for both ways below
//     SHR EAX, 16
//     MOV EAX, [EAX*4 + table]   the table of the access kind
//     TEST EAX, EAX
//     JNS page                   bit 31 clear: a host page
//     PUSH ECX / PUSH EDX        only when they hold guest registers
//     MOV EDX, value             (stores; before ECX changes)
//     MOV ECX, [scratch0]
//     [MOV byte [handlerAccess], 1]   profiler blocks only
//     AND EAX, 0x7FFFFFFF; CALL EAX   the fastcall region handler
//     POP EDX / POP ECX
//     MOVSX dest, AL / AX, or MOV dest, EAX   (loads)
//     JMP end
//   page:
//     MOV AX, [scratch0]         host pages are 64 KB aligned: EAX is now
//                                the host address of the guest byte
//     access [EAX]
//   end:
// GCC's fastcall functions returning 8 or 16 bits leave the upper bits of
// EAX undefined, so the sign extension after the call is needed.
//
// Values to store: bytes come from CL, DL or BL directly, otherwise through
// EBX (saved around it: ESI, EDI and EBP have no byte form); words from the
// 16-bit register or through EBX; dwords from the register or, from memory,
// through XMM0.  EAX, XMM0 and a saved EBX are the only registers touched
// besides ECX and EDX, which are saved when in use.
#include "memory/memory_map.h"
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"
#include "sh4/sh4_fetch.h"

namespace {

constexpr uint32_t kRamOffsetMask = 0xFFFFFF;
constexpr uint32_t kHandlerTag = 0x7FFFFFFF;

// Local labels of one access; each generator binds its own before the next
// one starts, so the numbers can repeat.  They stay clear of the prologues'
// small numbers.
enum : uint32_t {
  E_LABEL_HOST_PAGE = 0x100,
  E_LABEL_ACCESS_END = 0x101,
  E_LABEL_MAIN_RAM = 0x102,
};

TAccessKind TableOf(bool load, uint32_t bits) {
  if (load) return bits == 8 ? ReadByte : bits == 16 ? ReadWord : ReadDword;
  return bits == 8 ? WriteByte : bits == 16 ? WriteWord : WriteLong;
}

}  // namespace

bool CRecompiler::CanAccessRamDirectly(const TSh4OpDesc* desc, uint32_t* mask,
                                       uint32_t* ramBase) {
  if (mask) *mask = kRamOffsetMask;
  if (ramBase) *ramBase = Address(g_ram);
  if (newestNode && newestNode->kind == E_BLOCK_SYSTEM_MEM_ACCESS) return true;
  if (!loopMode || !region) return false;
  if (newestNode && newestNode->kind == E_BLOCK_NO_DIRECT_ACCESS) return false;
  const uint32_t opcode = FetchOpcodeQuietly(sh4, translationPc);
  if (!desc) desc = sh4->GetDescriptor(opcode);
  if (!desc) return false;
  if ((desc->flags & E_OP_INDEXED) && region->IsVerifiedPointer(0, translationPc)) return true;
  if ((desc->flags & E_OP_STORE_RN) && region->IsVerifiedPointer(desc->n.Get(opcode), translationPc))
    return true;
  if ((desc->flags & E_OP_LOAD_RM) && region->IsVerifiedPointer(desc->m.Get(opcode), translationPc))
    return true;
  return false;
}

void CRecompiler::EmitHandlerCall() {
  if (newestNode && newestNode->kind == E_BLOCK_PROFILER)
    MovMemImm(0, kModeAbsolute, Address(&sh4->handlerAccess), 1);
  AndRegImm(1, E_X86_EAX, kHandlerTag);
  CallReg(E_X86_EAX);
}

void CRecompiler::EmitMemoryAccess(bool load, uint32_t bits, int address, int host,
                                   uint32_t field) {
  const bool direct = CanAccessRamDirectly();
  MovRegReg(1, address, E_X86_EAX);

  // The access itself at [EAX + base] (base 0: [EAX]).
  auto access = [this, load, bits, host, field](uint32_t base) {
    const uint32_t mode = base ? ModeDisp32(E_X86_EAX) : ModeIndirect(E_X86_EAX);
    if (load) {
      const int dest = host >= 0 ? host : E_X86_EAX;
      if (bits == 8)
        MovsxRegMem(0, dest, mode, base);
      else if (bits == 16)
        MovsxRegMem(1, dest, mode, base);
      else
        MovRegMem(1, dest, mode, base);
      if (host < 0) MovMemReg(1, E_X86_EAX, kModeAbsolute, field);
      return;
    }
    if (bits == 8) {
      if (host >= E_X86_ECX && host <= E_X86_EBX) {
        MovMemReg(0, host, mode, base);  // CL, DL, BL
      } else {
        PushReg(E_X86_EBX);
        if (host >= 0)
          MovRegReg(1, host, E_X86_EBX);
        else
          MovRegMem(0, E_X86_BL, kModeAbsolute, field);
        MovMemReg(0, E_X86_BL, mode, base);
        PopReg(E_X86_EBX);
      }
    } else if (bits == 16) {
      if (host >= 0) {
        Mov16MemReg(host, mode, base);
      } else {
        PushReg(E_X86_EBX);
        MovRegMem(1, E_X86_EBX, kModeAbsolute, field);
        Mov16MemReg(E_X86_EBX, mode, base);
        PopReg(E_X86_EBX);
      }
    } else if (host >= 0) {
      MovMemReg(1, host, mode, base);
    } else {
      MovssLoadAbs(0, field);
      MovssStore(0, mode, base);
    }
  };

  if (direct) {
    XorRegImm(1, E_X86_EAX, kMainRamPageBits);
    TestRegImm(E_X86_EAX, kMainRamPageMask);
    JccToLabel(E_CC_E, E_LABEL_MAIN_RAM);
    XorRegImm(1, E_X86_EAX, kMainRamPageBits);
    if (newestNode)
      MovMemImm(0, kModeAbsolute, Address(&newestNode->kind), E_BLOCK_NO_DIRECT_ACCESS);
  }

  MovMemReg(1, E_X86_EAX, kModeAbsolute, Address(&sh4->scratch0));
  ShrRegImm(1, E_X86_EAX, 16);
  MovRegScaledIndex(E_X86_EAX, E_X86_EAX, Address(&g_pageTables[TableOf(load, bits)]));
  TestRegReg(1, E_X86_EAX, E_X86_EAX);
  JccToLabel(E_CC_NS, E_LABEL_HOST_PAGE);

  // A region handler.
  const bool keepEcx = intCache && intCache->IsHostRegUsed(E_X86_ECX);
  const bool keepEdx = intCache && intCache->IsHostRegUsed(E_X86_EDX);
  if (keepEcx) PushReg(E_X86_ECX);
  if (keepEdx) PushReg(E_X86_EDX);
  if (!load) {
    if (host >= 0)
      MovRegReg(1, host, E_X86_EDX);
    else
      MovRegMem(1, E_X86_EDX, kModeAbsolute, field);
  }
  MovRegMem(1, E_X86_ECX, kModeAbsolute, Address(&sh4->scratch0));
  EmitHandlerCall();
  if (keepEdx) PopReg(E_X86_EDX);
  if (keepEcx) PopReg(E_X86_ECX);
  if (load) {
    const int dest = host >= 0 ? host : E_X86_EAX;
    if (bits == 8)
      MovsxRegReg(0, dest, E_X86_AL);
    else if (bits == 16)
      MovsxRegReg(1, dest, E_X86_EAX);
    else
      MovRegReg(1, E_X86_EAX, dest);
    if (host < 0) MovMemReg(1, E_X86_EAX, kModeAbsolute, field);
  }
  JmpToLabel(E_LABEL_ACCESS_END);

  // A host page of system RAM.
  DefineLabel(E_LABEL_HOST_PAGE);
  Mov16RegAbs(Address(&sh4->scratch0), E_X86_EAX);
  access(0);
  if (direct) {
    JmpToLabel(E_LABEL_ACCESS_END);
    DefineLabel(E_LABEL_MAIN_RAM);
    AndRegImm(1, E_X86_EAX, kRamOffsetMask);
    access(Address(g_ram));
  }
  DefineLabel(E_LABEL_ACCESS_END);
}

void CRecompiler::EmitWrite8(int address, int rn) {
  EmitMemoryAccess(false, 8, address, CachedHostReg(rn), Address(&sh4->r[rn & 15]));
}
void CRecompiler::EmitWrite16(int address, int rn) {
  EmitMemoryAccess(false, 16, address, CachedHostReg(rn), Address(&sh4->r[rn & 15]));
}
void CRecompiler::EmitWrite32(int address, int rn) {
  EmitMemoryAccess(false, 32, address, CachedHostReg(rn), Address(&sh4->r[rn & 15]));
}
void CRecompiler::EmitRead8(int address, int rn) {
  EmitMemoryAccess(true, 8, address, CachedHostReg(rn), Address(&sh4->r[rn & 15]));
}
void CRecompiler::EmitRead16(int address, int rn) {
  EmitMemoryAccess(true, 16, address, CachedHostReg(rn), Address(&sh4->r[rn & 15]));
}
void CRecompiler::EmitRead32(int address, int rn) {
  EmitMemoryAccess(true, 32, address, CachedHostReg(rn), Address(&sh4->r[rn & 15]));
}
void CRecompiler::EmitRead32ToMem(int address, uint32_t field) {
  EmitMemoryAccess(true, 32, address, -1, field);
}
void CRecompiler::EmitWrite32FromMem(int address, uint32_t field) {
  EmitMemoryAccess(false, 32, address, -1, field);
}
void CRecompiler::EmitReadFr(int address, int fr) {
  EmitMemoryAccess(true, 32, address, -1, Address(sh4->FloatRegAddress(fr)));
}
void CRecompiler::EmitWriteFr(int address, int fr) {
  EmitMemoryAccess(false, 32, address, -1, Address(sh4->FloatRegAddress(fr)));
}

// The pairs: two dword accesses, each with its own lookup (the halves may
// lie in different 64 KB pages or regions).
void CRecompiler::EmitRead64ToMem(int address, uint32_t field) {
  PushReg(address);
  EmitMemoryAccess(true, 32, address, -1, field);
  PopReg(address);
  LeaRegBaseDisp(E_X86_EAX, address, 4);
  EmitMemoryAccess(true, 32, E_X86_EAX, -1, field + 4);
}
void CRecompiler::EmitWrite64FromMem(int address, uint32_t field) {
  PushReg(address);
  EmitMemoryAccess(false, 32, address, -1, field);
  PopReg(address);
  LeaRegBaseDisp(E_X86_EAX, address, 4);
  EmitMemoryAccess(false, 32, E_X86_EAX, -1, field + 4);
}
void CRecompiler::EmitReadFrPair(int address, int fr) {
  PushReg(address);
  EmitMemoryAccess(true, 32, address, -1, Address(sh4->FloatRegAddress(fr)));
  PopReg(address);
  LeaRegBaseDisp(E_X86_EAX, address, 4);
  EmitMemoryAccess(true, 32, E_X86_EAX, -1, Address(sh4->FloatRegAddress(fr + 1)));
}
void CRecompiler::EmitWriteFrPair(int address, int fr) {
  PushReg(address);
  EmitMemoryAccess(false, 32, address, -1, Address(sh4->FloatRegAddress(fr)));
  PopReg(address);
  LeaRegBaseDisp(E_X86_EAX, address, 4);
  EmitMemoryAccess(false, 32, E_X86_EAX, -1, Address(sh4->FloatRegAddress(fr + 1)));
}
