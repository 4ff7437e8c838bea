// Interpreter handlers of the SH-4 loads and stores, the moves to and from
// control and system registers, and the system instructions (cache hints,
// RTE, SLEEP, TRAPA, LDTLB).
//
// Every access goes through the page tables (Read8/16/32, Write8/16/32), so a
// guest address can only reach the emulated memories or a region handler.
// Like the hardware's data path, byte and word loads sign-extend into the
// 32-bit register.  No alignment or privilege check is made: these moves work
// in user mode too, and a misaligned address simply reads the bytes there.
#include "memory/memory_map.h"
#include "platform/message_box.h"
#include "sh4/sh4_handlers.h"
#include "sh4/store_queues.h"

namespace {

// --- operand access --------------------------------------------------------

inline uint32_t& RegN(CSh4* cpu, const TSh4OpDesc* desc, uint32_t op) {
  return cpu->r[desc->n.Get(op) & 15];
}
inline uint32_t& RegM(CSh4* cpu, const TSh4OpDesc* desc, uint32_t op) {
  return cpu->r[desc->m.Get(op) & 15];
}
inline uint32_t Disp(const TSh4OpDesc* desc, uint32_t op) { return desc->d.Get(op); }

// A load of W bits, sign-extended to 32.
template <unsigned W>
uint32_t LoadSext(uint32_t address);
template <>
inline uint32_t LoadSext<8>(uint32_t address) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(Read8(address))));
}
template <>
inline uint32_t LoadSext<16>(uint32_t address) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(Read16(address))));
}
template <>
inline uint32_t LoadSext<32>(uint32_t address) {
  return Read32(address);
}

// A store of the low W bits of value.
template <unsigned W>
void Store(uint32_t address, uint32_t value);
template <>
inline void Store<8>(uint32_t address, uint32_t value) {
  Write8(address, value);
}
template <>
inline void Store<16>(uint32_t address, uint32_t value) {
  Write16(address, value);
}
template <>
inline void Store<32>(uint32_t address, uint32_t value) {
  Write32(address, value);
}

// --- loads -------------------------------------------------------------------

// mov.w @(disp,PC),Rn: the literal sits after the instruction's own pipeline
// position (pc + 4).  In a delay slot pc is the slot's address.
SH4_HANDLER(MovLoadPcRel16) {
  uint32_t address = cpu->pc + 4 + 2 * Disp(desc, op);
  RegN(cpu, desc, op) = LoadSext<16>(address);
  cpu->pc += 2;
}

// mov.l @(disp,PC),Rn: the base is pc rounded down to a longword.
SH4_HANDLER(MovLoadPcRel32) {
  uint32_t address = (cpu->pc & ~3u) + 4 + 4 * Disp(desc, op);
  RegN(cpu, desc, op) = LoadSext<32>(address);
  cpu->pc += 2;
}

// mov.x @Rm,Rn
template <unsigned W>
SH4_HANDLER(MovLoadIndirect) {
  RegN(cpu, desc, op) = LoadSext<W>(RegM(cpu, desc, op));
  cpu->pc += 2;
}

// mov.x @Rm+,Rn: Rm steps past the datum before the load lands in Rn, so
// with m = n the loaded value is what remains (the increment is lost).
template <unsigned W>
SH4_HANDLER(MovLoadPostInc) {
  uint32_t& rm = RegM(cpu, desc, op);
  uint32_t address = rm;
  rm = address + W / 8;
  uint32_t value = LoadSext<W>(address);
  RegN(cpu, desc, op) = value;
  cpu->pc += 2;
}

// mov.b / mov.w @(disp,Rm),R0: the displacement is scaled by the size.
template <unsigned W>
SH4_HANDLER(MovLoadDispR0) {
  uint32_t address = RegM(cpu, desc, op) + Disp(desc, op) * (W / 8);
  cpu->r[0] = LoadSext<W>(address);
  cpu->pc += 2;
}

// mov.l @(disp,Rm),Rn
SH4_HANDLER(MovLoadDisp32) {
  uint32_t address = RegM(cpu, desc, op) + Disp(desc, op) * 4;
  RegN(cpu, desc, op) = LoadSext<32>(address);
  cpu->pc += 2;
}

// mov.x @(R0,Rm),Rn
template <unsigned W>
SH4_HANDLER(MovLoadIndexed) {
  uint32_t address = cpu->r[0] + RegM(cpu, desc, op);
  RegN(cpu, desc, op) = LoadSext<W>(address);
  cpu->pc += 2;
}

// mov.x @(disp,GBR),R0
template <unsigned W>
SH4_HANDLER(MovLoadGbr) {
  uint32_t address = cpu->gbr + Disp(desc, op) * (W / 8);
  cpu->r[0] = LoadSext<W>(address);
  cpu->pc += 2;
}

// --- stores ------------------------------------------------------------------

// mov.x Rm,@Rn
template <unsigned W>
SH4_HANDLER(MovStoreIndirect) {
  Store<W>(RegN(cpu, desc, op), RegM(cpu, desc, op));
  cpu->pc += 2;
}

// mov.x Rm,@-Rn: the value is taken before Rn moves, so with m = n the old
// Rm is stored at old Rm - size.
template <unsigned W>
SH4_HANDLER(MovStorePreDec) {
  uint32_t value = RegM(cpu, desc, op);
  uint32_t& rn = RegN(cpu, desc, op);
  rn -= W / 8;
  Store<W>(rn, value);
  cpu->pc += 2;
}

// mov.b / mov.w R0,@(disp,Rn)
template <unsigned W>
SH4_HANDLER(MovStoreDispR0) {
  uint32_t address = RegN(cpu, desc, op) + Disp(desc, op) * (W / 8);
  Store<W>(address, cpu->r[0]);
  cpu->pc += 2;
}

// mov.l Rm,@(disp,Rn)
SH4_HANDLER(MovStoreDisp32) {
  uint32_t address = RegN(cpu, desc, op) + Disp(desc, op) * 4;
  Store<32>(address, RegM(cpu, desc, op));
  cpu->pc += 2;
}

// mov.x Rm,@(R0,Rn)
template <unsigned W>
SH4_HANDLER(MovStoreIndexed) {
  uint32_t address = cpu->r[0] + RegN(cpu, desc, op);
  Store<W>(address, RegM(cpu, desc, op));
  cpu->pc += 2;
}

// mov.x R0,@(disp,GBR)
template <unsigned W>
SH4_HANDLER(MovStoreGbr) {
  uint32_t address = cpu->gbr + Disp(desc, op) * (W / 8);
  Store<W>(address, cpu->r[0]);
  cpu->pc += 2;
}

// movca.l R0,@Rn: on the hardware it allocates an operand-cache line without
// fetching it; with no cache emulated it is a plain longword store.
SH4_HANDLER(MovcaStore32) {
  Store<32>(RegN(cpu, desc, op), cpu->r[0]);
  cpu->pc += 2;
}

// --- moves to control and system registers ----------------------------------

// ldc Rm,SR: all 32 bits; the bank may switch and T is reloaded.
SH4_HANDLER(LdcSr) {
  cpu->sr = RegM(cpu, desc, op);
  cpu->UpdateSR();
  cpu->pc += 2;
}

// ldc.l @Rm+,SR: Rm is stepped in the bank active before the new SR.
SH4_HANDLER(LdcSrPostInc) {
  uint32_t& rm = RegM(cpu, desc, op);
  uint32_t address = rm;
  rm = address + 4;
  cpu->sr = LoadSext<32>(address);
  cpu->UpdateSR();
  cpu->pc += 2;
}

// ldc / lds Rm,<reg> for the registers without side effects (GBR, VBR, SSR,
// SPC, DBR, MACH, MACL, PR).
template <uint32_t TSh4State::*Reg>
SH4_HANDLER(LoadControl) {
  cpu->*Reg = RegM(cpu, desc, op);
  cpu->pc += 2;
}

// ldc.l / lds.l @Rm+,<reg>
template <uint32_t TSh4State::*Reg>
SH4_HANDLER(LoadControlPostInc) {
  uint32_t& rm = RegM(cpu, desc, op);
  uint32_t address = rm;
  rm = address + 4;
  cpu->*Reg = LoadSext<32>(address);
  cpu->pc += 2;
}

// ldc Rm,Rn_BANK: n (0-7) names R0-R7 of the bank that is not active.
SH4_HANDLER(LdcBank) {
  cpu->rBank[desc->n.Get(op) & 7] = RegM(cpu, desc, op);
  cpu->pc += 2;
}

// ldc.l @Rm+,Rn_BANK
SH4_HANDLER(LdcBankPostInc) {
  uint32_t& rm = RegM(cpu, desc, op);
  uint32_t address = rm;
  rm = address + 4;
  cpu->rBank[desc->n.Get(op) & 7] = LoadSext<32>(address);
  cpu->pc += 2;
}

// --- moves from control and system registers --------------------------------

// stc SR,Rn: T lives apart from SR while code runs; merge it first (the
// merged value stays in sr).
SH4_HANDLER(StcSr) {
  cpu->MergeTIntoSR();
  RegN(cpu, desc, op) = cpu->sr;
  cpu->pc += 2;
}

// stc.l SR,@-Rn
SH4_HANDLER(StcSrPreDec) {
  cpu->MergeTIntoSR();
  uint32_t& rn = RegN(cpu, desc, op);
  rn -= 4;
  Store<32>(rn, cpu->sr);
  cpu->pc += 2;
}

// stc / sts <reg>,Rn (GBR, VBR, SSR, SPC, SGR, DBR, MACH, MACL, PR)
template <uint32_t TSh4State::*Reg>
SH4_HANDLER(StoreControl) {
  RegN(cpu, desc, op) = cpu->*Reg;
  cpu->pc += 2;
}

// stc.l / sts.l <reg>,@-Rn
template <uint32_t TSh4State::*Reg>
SH4_HANDLER(StoreControlPreDec) {
  uint32_t value = cpu->*Reg;
  uint32_t& rn = RegN(cpu, desc, op);
  rn -= 4;
  Store<32>(rn, value);
  cpu->pc += 2;
}

// stc Rm_BANK,Rn: m (0-7) names R0-R7 of the bank that is not active.
SH4_HANDLER(StcBank) {
  RegN(cpu, desc, op) = cpu->rBank[desc->m.Get(op) & 7];
  cpu->pc += 2;
}

// stc.l Rm_BANK,@-Rn
SH4_HANDLER(StcBankPreDec) {
  uint32_t value = cpu->rBank[desc->m.Get(op) & 7];
  uint32_t& rn = RegN(cpu, desc, op);
  rn -= 4;
  Store<32>(rn, value);
  cpu->pc += 2;
}

// --- system instructions ---------------------------------------------------

// rte: SR comes back from SSR at once, so the delay slot already runs with
// the restored mode and register bank; the branch to SPC completes after it.
SH4_HANDLER(Rte) {
  cpu->sr = cpu->ssr;
  cpu->UpdateSR();
  cpu->delayTarget = cpu->spc;
  cpu->pc += 2;
  cpu->delayPending = 1;
}

// sleep: the CPU halts until an interrupt is accepted.  pc already points
// past the SLEEP, so the interrupt's SPC (and its RTE) resume with the next
// instruction, as on the hardware.
SH4_HANDLER(Sleep) {
  cpu->sleeping = 1;
  cpu->pc += 2;
}

// trapa #imm: no exception is raised here (TRA is not written, the immediate
// is ignored); the stop code tells a stepping debugger to stop.
SH4_HANDLER(Trapa) {
  cpu->stopCode = E_STOP_TRAP;
  cpu->pc += 2;
}

// pref @Rn: a prefetch into an operand cache that is not emulated, except on
// the store-queue area, where it writes a store queue back to memory.
SH4_HANDLER(Pref) {
  const uint32_t address = RegN(cpu, desc, op);
  if (IsStoreQueueAddress(address)) StoreQueueFlush(address);
  cpu->pc += 2;
}

// ocbi / ocbp / ocbwb @Rn: operand-cache block operations; with no cache
// emulated memory is always coherent and they do nothing.
SH4_HANDLER(CacheBlockOp) { cpu->pc += 2; }

// ldtlb: the MMU is not emulated, and a program that loads the TLB cannot run
// correctly without it.
SH4_HANDLER(Ldtlb) { FatalError("mmu not supported"); }

struct TSlotHandler {
  TSh4Slot slot;
  Sh4Handler handler;
};

const TSlotHandler kMemoryHandlers[] = {
    {E_SH4_MOV_W_LD_PC, MovLoadPcRel16},                  // mov.w @(disp,PC),Rn
    {E_SH4_MOV_L_LD_PC, MovLoadPcRel32},                  // mov.l @(disp,PC),Rn
    {E_SH4_MOV_B_ST, MovStoreIndirect<8>},                // mov.b Rm,@Rn
    {E_SH4_MOV_W_ST, MovStoreIndirect<16>},               // mov.w Rm,@Rn
    {E_SH4_MOV_L_ST, MovStoreIndirect<32>},               // mov.l Rm,@Rn
    {E_SH4_MOV_B_LD, MovLoadIndirect<8>},                 // mov.b @Rm,Rn
    {E_SH4_MOV_W_LD, MovLoadIndirect<16>},                // mov.w @Rm,Rn
    {E_SH4_MOV_L_LD, MovLoadIndirect<32>},                // mov.l @Rm,Rn
    {E_SH4_MOV_B_ST_DEC, MovStorePreDec<8>},              // mov.b Rm,@-Rn
    {E_SH4_MOV_W_ST_DEC, MovStorePreDec<16>},             // mov.w Rm,@-Rn
    {E_SH4_MOV_L_ST_DEC, MovStorePreDec<32>},             // mov.l Rm,@-Rn
    {E_SH4_MOV_B_LD_INC, MovLoadPostInc<8>},              // mov.b @Rm+,Rn
    {E_SH4_MOV_W_LD_INC, MovLoadPostInc<16>},             // mov.w @Rm+,Rn
    {E_SH4_MOV_L_LD_INC, MovLoadPostInc<32>},             // mov.l @Rm+,Rn
    {E_SH4_MOV_B_ST_DISP, MovStoreDispR0<8>},             // mov.b R0,@(disp,Rn)
    {E_SH4_MOV_W_ST_DISP, MovStoreDispR0<16>},            // mov.w R0,@(disp,Rn)
    {E_SH4_MOV_L_ST_DISP, MovStoreDisp32},                // mov.l Rm,@(disp,Rn)
    {E_SH4_MOV_B_LD_DISP, MovLoadDispR0<8>},              // mov.b @(disp,Rm),R0
    {E_SH4_MOV_W_LD_DISP, MovLoadDispR0<16>},             // mov.w @(disp,Rm),R0
    {E_SH4_MOV_L_LD_DISP, MovLoadDisp32},                 // mov.l @(disp,Rm),Rn
    {E_SH4_MOV_B_ST_R0, MovStoreIndexed<8>},              // mov.b Rm,@(R0,Rn)
    {E_SH4_MOV_W_ST_R0, MovStoreIndexed<16>},             // mov.w Rm,@(R0,Rn)
    {E_SH4_MOV_L_ST_R0, MovStoreIndexed<32>},             // mov.l Rm,@(R0,Rn)
    {E_SH4_MOV_B_LD_R0, MovLoadIndexed<8>},               // mov.b @(R0,Rm),Rn
    {E_SH4_MOV_W_LD_R0, MovLoadIndexed<16>},              // mov.w @(R0,Rm),Rn
    {E_SH4_MOV_L_LD_R0, MovLoadIndexed<32>},              // mov.l @(R0,Rm),Rn
    {E_SH4_MOV_B_ST_GBR, MovStoreGbr<8>},                 // mov.b R0,@(disp,GBR)
    {E_SH4_MOV_W_ST_GBR, MovStoreGbr<16>},                // mov.w R0,@(disp,GBR)
    {E_SH4_MOV_L_ST_GBR, MovStoreGbr<32>},                // mov.l R0,@(disp,GBR)
    {E_SH4_MOV_B_LD_GBR, MovLoadGbr<8>},                  // mov.b @(disp,GBR),R0
    {E_SH4_MOV_W_LD_GBR, MovLoadGbr<16>},                 // mov.w @(disp,GBR),R0
    {E_SH4_MOV_L_LD_GBR, MovLoadGbr<32>},                 // mov.l @(disp,GBR),R0
    {E_SH4_LDC_SR, LdcSr},                                // ldc Rm,SR
    {E_SH4_LDC_GBR, LoadControl<&CSh4::gbr>},             // ldc Rm,GBR
    {E_SH4_LDC_VBR, LoadControl<&CSh4::vbr>},             // ldc Rm,VBR
    {E_SH4_LDC_SSR, LoadControl<&CSh4::ssr>},             // ldc Rm,SSR
    {E_SH4_LDC_SPC, LoadControl<&CSh4::spc>},             // ldc Rm,SPC
    {E_SH4_LDC_DBR, LoadControl<&CSh4::dbr>},             // ldc Rm,DBR
    {E_SH4_LDC_BANK, LdcBank},                            // ldc Rm,Rn_BANK
    {E_SH4_LDC_L_SR, LdcSrPostInc},                       // ldc.l @Rm+,SR
    {E_SH4_LDC_L_GBR, LoadControlPostInc<&CSh4::gbr>},    // ldc.l @Rm+,GBR
    {E_SH4_LDC_L_VBR, LoadControlPostInc<&CSh4::vbr>},    // ldc.l @Rm+,VBR
    {E_SH4_LDC_L_SSR, LoadControlPostInc<&CSh4::ssr>},    // ldc.l @Rm+,SSR
    {E_SH4_LDC_L_SPC, LoadControlPostInc<&CSh4::spc>},    // ldc.l @Rm+,SPC
    {E_SH4_LDC_L_DBR, LoadControlPostInc<&CSh4::dbr>},    // ldc.l @Rm+,DBR
    {E_SH4_LDC_L_BANK, LdcBankPostInc},                   // ldc.l @Rm+,Rn_BANK
    {E_SH4_LDS_MACH, LoadControl<&CSh4::mach>},           // lds Rm,MACH
    {E_SH4_LDS_MACL, LoadControl<&CSh4::macl>},           // lds Rm,MACL
    {E_SH4_LDS_PR, LoadControl<&CSh4::pr>},               // lds Rm,PR
    {E_SH4_LDS_L_MACH, LoadControlPostInc<&CSh4::mach>},  // lds.l @Rm+,MACH
    {E_SH4_LDS_L_MACL, LoadControlPostInc<&CSh4::macl>},  // lds.l @Rm+,MACL
    {E_SH4_LDS_L_PR, LoadControlPostInc<&CSh4::pr>},      // lds.l @Rm+,PR
    {E_SH4_LDTLB, Ldtlb},                                 // ldtlb
    {E_SH4_MOVCA_L, MovcaStore32},                        // movca.l R0,@Rn
    {E_SH4_OCBI, CacheBlockOp},                           // ocbi @Rn
    {E_SH4_OCBP, CacheBlockOp},                           // ocbp @Rn
    {E_SH4_OCBWB, CacheBlockOp},                          // ocbwb @Rn
    {E_SH4_PREF, Pref},                                   // pref @Rn
    {E_SH4_RTE, Rte},                                     // rte
    {E_SH4_SLEEP, Sleep},                                 // sleep
    {E_SH4_STC_SR, StcSr},                                // stc SR,Rn
    {E_SH4_STC_GBR, StoreControl<&CSh4::gbr>},            // stc GBR,Rn
    {E_SH4_STC_VBR, StoreControl<&CSh4::vbr>},            // stc VBR,Rn
    {E_SH4_STC_SSR, StoreControl<&CSh4::ssr>},            // stc SSR,Rn
    {E_SH4_STC_SPC, StoreControl<&CSh4::spc>},            // stc SPC,Rn
    {E_SH4_STC_SGR, StoreControl<&CSh4::sgr>},            // stc SGR,Rn
    {E_SH4_STC_DBR, StoreControl<&CSh4::dbr>},            // stc DBR,Rn
    {E_SH4_STC_BANK, StcBank},                            // stc Rm_BANK,Rn
    {E_SH4_STC_L_SR, StcSrPreDec},                        // stc.l SR,@-Rn
    {E_SH4_STC_L_GBR, StoreControlPreDec<&CSh4::gbr>},    // stc.l GBR,@-Rn
    {E_SH4_STC_L_VBR, StoreControlPreDec<&CSh4::vbr>},    // stc.l VBR,@-Rn
    {E_SH4_STC_L_SSR, StoreControlPreDec<&CSh4::ssr>},    // stc.l SSR,@-Rn
    {E_SH4_STC_L_SPC, StoreControlPreDec<&CSh4::spc>},    // stc.l SPC,@-Rn
    {E_SH4_STC_L_SGR, StoreControlPreDec<&CSh4::sgr>},    // stc.l SGR,@-Rn
    {E_SH4_STC_L_DBR, StoreControlPreDec<&CSh4::dbr>},    // stc.l DBR,@-Rn
    {E_SH4_STC_L_BANK, StcBankPreDec},                    // stc.l Rm_BANK,@-Rn
    {E_SH4_STS_MACH, StoreControl<&CSh4::mach>},          // sts MACH,Rn
    {E_SH4_STS_MACL, StoreControl<&CSh4::macl>},          // sts MACL,Rn
    {E_SH4_STS_PR, StoreControl<&CSh4::pr>},              // sts PR,Rn
    {E_SH4_STS_L_MACH, StoreControlPreDec<&CSh4::mach>},  // sts.l MACH,@-Rn
    {E_SH4_STS_L_MACL, StoreControlPreDec<&CSh4::macl>},  // sts.l MACL,@-Rn
    {E_SH4_STS_L_PR, StoreControlPreDec<&CSh4::pr>},      // sts.l PR,@-Rn
    {E_SH4_TRAPA, Trapa},                                 // trapa #imm
};

}  // namespace

void Sh4InstallMemoryHandlers(Sh4Handler* slots) {
  for (const TSlotHandler& entry : kMemoryHandlers) slots[entry.slot] = entry.handler;
}
