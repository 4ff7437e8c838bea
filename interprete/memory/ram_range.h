// Guest ranges as host ranges, for the devices that move data themselves
// (the system-call emulation, the GD-ROM drive, the DMA engines, the store
// queues).  RamPointer checks an address; these check every byte, in 64-bit
// arithmetic, so that no guest address or length reaches past a memory.
#pragma once
#include <cstdint>

// A host range inside one guest memory: `bytes` bytes from `host`.  An
// address outside the memory gives null and 0.
struct TGuestSpan {
  uint8_t* host;
  uint32_t bytes;
};

// The part of `length` bytes from guest `address` that lies in main RAM,
// up to the end of the 16 MB copy the address falls in (the host buffer ends
// there).
TGuestSpan RamSpan(uint32_t address, uint64_t length);
// The same in the 2 MB of sound RAM (guest 0x00800000-0x009FFFFF and its
// mirrors).
TGuestSpan WaveRamSpan(uint32_t address, uint64_t length);
// The same in the 8 MB of texture memory, from byte `offset` of it.
TGuestSpan TextureSpan(uint64_t offset, uint64_t length);

// The host address of `length` bytes of main RAM from guest `address`, or
// null unless all of them lie in one copy of the 16 MB.  A length of 0 needs
// only a RAM address.
uint8_t* RamRange(uint32_t address, uint64_t length);
