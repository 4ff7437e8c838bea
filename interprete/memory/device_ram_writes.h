// Devices that write system RAM themselves, past the CPU's stores (the
// GD-ROM drive's transfers, the system-call emulation, the Maple bus's
// replies), report the bytes they wrote.  The recompiler fills the hook
// while it runs and drops the code it compiled from those bytes; without a
// hook the report does nothing.
#pragma once
#include <cstdint>

typedef void (*TRamWrittenHook)(uint32_t address, uint32_t length);

// Null removes the hook.
void SetRamWrittenHook(TRamWrittenHook hook);
// A device wrote guest RAM [address, address + length).  Lengths past 4 GB
// are capped (nothing that long lies in RAM).
void NoteDeviceRamWrite(uint32_t address, uint64_t length);
