#include "sh4/sh4_cpu_port.h"

#include "sh4/mapped_io.h"
#include "sh4/sh4.h"

namespace {

// Only the debugger's run loop looks at the stop code; the emulation goes on.
void SignalUnmapped() {
  if (g_sh4) g_sh4->stopCode = E_STOP_TRAP;
}

void RaiseInterrupt(uint32_t code) {
  if (g_sh4) g_sh4->RaiseInterrupt(code);
}

uint32_t FrameCycles() { return g_sh4 ? g_sh4->frameCycles : 0; }

uint32_t Pc() { return g_sh4 ? g_sh4->pc : 0; }

}  // namespace

const TCpuPort kSh4CpuPort = {SignalUnmapped, RaiseInterrupt,      FrameCycles,
                               Pc,             &MappedIo::kHandlers, MappedIo::Reset};
