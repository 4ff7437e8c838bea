/*
 * Keeps one hook and forwards each device write of nonzero length to it.
 */
#include "memory/device_ram_writes.h"

namespace {
TRamWrittenHook g_ramWritten = nullptr;
}

void SetRamWrittenHook(TRamWrittenHook hook) { g_ramWritten = hook; }

void NoteDeviceRamWrite(uint32_t address, uint64_t length) {
  if (!g_ramWritten || !length) return;
  // For example, a length of 2^32 bytes is passed on as 0xFFFFFFFF.
  g_ramWritten(address, length > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(length));
}
