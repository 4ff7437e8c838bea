// The calls that keep SR consistent around generated code.  T lives in the
// word `t` and SR's bit 0 is stale, so SR is merged before it is read as a
// whole; after SR was written, CSh4::UpdateSR takes T out of it and swaps
// the R0-R7 bank when RB changes under MD = 1.
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"

void GENERATED_CALLABLE Sh4MergeTIntoSR() { g_sh4->MergeTIntoSR(); }

void GENERATED_CALLABLE Sh4UpdateSR() { g_sh4->UpdateSR(); }

void CRecompiler::EmitMergeTIntoSrCall() {
  SaveHostRegIfUsed(E_X86_ECX);
  SaveHostRegIfUsed(E_X86_EDX);
  CallAbs(reinterpret_cast<uint32_t>(&Sh4MergeTIntoSR));
  RestoreHostRegIfUsed(E_X86_EDX);
  RestoreHostRegIfUsed(E_X86_ECX);
}

void CRecompiler::EmitUpdateSrCall() {
  // Every cached register goes into the CSh4, changed or not, so that a
  // bank switch moves the values the guest sees; afterwards each comes back
  // from the bank now in place (its dirty mark stays as it was).
  int8_t regMap[16];
  SnapshotRegMap(regMap);
  EmitStoreFromSnapshot(regMap);
  SaveHostRegIfUsed(E_X86_ECX);
  SaveHostRegIfUsed(E_X86_EDX);
  CallAbs(reinterpret_cast<uint32_t>(&Sh4UpdateSR));
  RestoreHostRegIfUsed(E_X86_EDX);
  RestoreHostRegIfUsed(E_X86_ECX);
  for (int n = 0; n < 16; ++n)
    if (regMap[n] >= 0) EmitLoadGuestReg(regMap[n], n);
}
