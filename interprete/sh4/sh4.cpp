#include "sh4/sh4.h"

#include <cstring>

#include "platform/fp_control.h"
#include "sh4/sh4_handlers.h"
#include "sh4/sh4_tmu.h"

CSh4* g_sh4 = nullptr;
uint8_t g_biosHle = 0;
TSystemCallHook g_systemCallHook = {0, 0, nullptr};

CSh4::CSh4() : initialised(0) {}

CSh4::~CSh4() {
  Shutdown();
  irqQueue.clear();
}

int CSh4::Init() {
  initialised = 0;
  BuildDecodeTable();
  memset(handlers, 0, sizeof handlers);
  Sh4InstallIntegerHandlers(handlers);
  Sh4InstallMemoryHandlers(handlers);
  Sh4InstallFloatHandlers(handlers);
  Reset();
  initialised = 1;
  return 0;
}

void CSh4::Reset() {
  // Every register and flag to zero; the handler and decode tables,
  // `initialised` and the interrupt queue stay as they are.
  static_cast<TSh4State&>(*this) = TSh4State();
  // The timer unit counts from the frame count, which starts again at 0.
  g_tmuLastCycles = 0;

  sr = 0x700000F0;  // MD = 1, RB = 1, BL = 1, IMASK = 15
  UpdateSR();
  fpscr = 0x00040001;  // DN = 1, RM = 1 (round to zero)
  UpdateGuestFpControl();
  UpdateFPSCR();

  pc = 0xA0000000;
  pr = 0x8C000004;
  r[15] = 0x8C00F400;

  // UpdateSR announced the queued requests; they wait for the next SR write.
  irqPending = 0;
}

void CSh4::Shutdown() { initialised = 0; }

// A jump into the call range while a delayed branch completes is a system
// call when the program runs without the system ROM.
void CSh4::SetPC(uint32_t address) {
  pc = address;
  if (delayPending) CheckSystemCall(address);
}

void CSh4::UpdateSR() {
  uint32_t old = gprBank;
  gprBank = ((sr >> 30) & 1) && ((sr >> 29) & 1) ? 1 : 0;
  if (gprBank != old) {
    uint32_t tmp[8];
    memcpy(tmp, r, sizeof tmp);
    memcpy(r, rBank, sizeof tmp);
    memcpy(rBank, tmp, sizeof tmp);
  }
  t = sr & 1;
  if (!irqQueue.empty()) irqPending = 1;
}

void CSh4::UpdateFPSCR() {
  uint32_t old = fprBank;
  fprBank = (fpscr >> 21) & 1;
  if (fprBank != old) {
    uint32_t tmp[16];
    memcpy(tmp, fr, sizeof tmp);
    memcpy(fr, xf, sizeof tmp);
    memcpy(xf, tmp, sizeof tmp);
  }
}

void CSh4::UpdateGuestFpControl() {
  uint32_t image = (fpscr & 3) == 0 ? kMxcsrRoundNearest : kMxcsrRoundToZero;
  if (image != mxcsrImage) {
    mxcsrImage = image;
    SetMxcsr(image);
  }
}
