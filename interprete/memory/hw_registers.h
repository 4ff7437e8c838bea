// The system-bus register block (guest 0x005F0000-0x005FFFFF after masking
// the address to 29 bits).
//
// Most registers are plain storage in g_hwRegShadow, which the other devices
// read and write directly through ShadowPointer, ReadField and the Raw
// accessors.  The page-table handlers add the guest-visible behaviour: a few
// dword reads answer fixed or computed values, dword writes to some
// registers have effects (status clears, DMA starts, renderer calls), and
// the GD-ROM drive's task file and data port are forwarded to the drive.
// Every handler access is logged when the debug log is on.
#pragma once
#include <cstdint>

#include "memory/memory_map.h"

constexpr uint32_t kHwRegBase = 0x005F0000;
constexpr uint32_t kHwRegSize = 0x10000;
// Slack after the store: a word or dword at the last bytes of the block
// stays inside host memory.
constexpr uint32_t kHwRegPadding = 4;

// The register at physical address r lives at g_hwRegShadow[r - kHwRegBase],
// little-endian.
extern uint8_t g_hwRegShadow[kHwRegSize + kHwRegPadding];

namespace HWRegisters {

// Host pointer of the register when (address & 0x1FFFFFFF) lies in the
// block, else null.
uint8_t* ShadowPointer(uint32_t address);
// (register & mask) >> shift, or 0 outside the block.
uint32_t ReadField(uint32_t address, uint32_t mask, uint32_t shift);

// Direct access to the store for the devices (no effects, no log).  The
// address is a P0 register address; only its offset inside the block counts.
uint32_t RawReadDword(uint32_t address);
void RawWriteLong(uint32_t address, uint32_t value);
void RawWriteByte(uint32_t address, uint32_t value);

// The palette RAM (register 0x005F9000).
uint8_t* PaletteRamPointer();

// Zeroes the store and sets the raster registers' reset values.
void Reset();

// Shows the message of a sort-DMA start (caption, text); tests replace it.
extern void (*g_messageBoxHook)(const char* caption, const char* text);

// Page-table handlers.
MEMORY_READ_HANDLER(ReadByte);
MEMORY_READ_HANDLER(ReadWord);
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteByte);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteLong);

// The six handlers, for the page tables (0x00400000-0x006FFFFF and its P2
// mirror).
extern const TRegionHandlers kHandlers;

}  // namespace HWRegisters
