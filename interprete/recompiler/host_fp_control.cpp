// The bracket around host floating-point work done while guest code runs.
//
// While generated code runs, MXCSR holds the guest's FPSCR rounding
// (mxcsrImage) and the x87 unit the rounding of the guest's slices.  Host
// code reached from emulated hardware (renderer, disc reading, debugger)
// must not compute in those modes: it runs between EnterHostFpCode and
// RestoreGuestFpControl with the host's words, and the guest's come back
// before control returns towards generated code.  Outside Run the host's
// words are in place (RestoreHostFpControl).
#include "platform/fp_control.h"
#include "recompiler/recompiler.h"

void CRecompiler::EnterHostFpCode() {
  if (!hostFpActive) guestX87Control = GetX87Control();
  hostFpActive = 1;
  SetMxcsr(kMxcsrRoundNearest);
  SetX87Control(kHostX87Control);
}

void CRecompiler::RestoreGuestFpControl() {
  if (hostFpActive) SetX87Control(guestX87Control);
  SetMxcsr(sh4->mxcsrImage);
  hostFpActive = 0;
}

void CRecompiler::RestoreHostFpControl() {
  SetMxcsr(kMxcsrRoundNearest);
  SetX87Control(kHostX87Control);
}
