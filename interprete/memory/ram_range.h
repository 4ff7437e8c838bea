// A guest range of main RAM as one host range, for the devices that move
// data themselves (the system-call emulation, the GD-ROM drive, the DMA
// engines).  RamPointer checks an address; this checks every byte.
#pragma once
#include <cstdint>

// The host address of `length` bytes of main RAM from guest `address`, or
// null unless all of them lie in one copy of the 16 MB (a range that would
// run into the next mirror is refused: the host buffer ends there).  A
// length of 0 needs only a RAM address.
uint8_t* RamRange(uint32_t address, uint64_t length);
