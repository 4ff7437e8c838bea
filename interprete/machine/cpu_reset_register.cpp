#include "machine/cpu_reset_register.h"

#include "memory/hw_registers.h"
#include "recompiler/recompiler.h"

namespace {

// Only the key resets: the guest's other values are plain storage.  The
// request waits for the next frame, so the slice that wrote it runs on.
void WriteCpuReset(uint32_t, uint32_t value, uint32_t) {
  if (value == kCpuResetKey) g_recompiler.RequestCpuReset();
}

const HWRegisters::TDeviceCallbacks kCpuReset = {nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, WriteCpuReset};

}  // namespace

void RegisterCpuResetRegister() {
  HWRegisters::RegisterDevice(kCpuResetRegister, kCpuResetRegister, &kCpuReset);
}
