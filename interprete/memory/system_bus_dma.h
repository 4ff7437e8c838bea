// The system bus's DMA engines, as seen from the register block.
//
// The channel-2 and G2 engines and the sort-DMA engine are not emulated
// yet: their registers keep the guest's values.  The sort-DMA start alone
// tells the user, because a guest that uses it draws nothing without it.
#pragma once

namespace SystemBusDma {

// Takes the DMA engines' start registers that have an effect today (the
// sort-DMA start, 0x5F6820) in the system-bus register block.  Called when
// the machine is built; the registration survives HWRegisters::Reset.
void RegisterRegisters();

// Shows the message of a sort-DMA start (caption, text); tests replace it.
extern void (*g_messageBoxHook)(const char* caption, const char* text);

}  // namespace SystemBusDma
