// The system-bus register block (guest 0x005F0000-0x005FFFFF after masking
// the address to 29 bits).
//
// Most registers are plain storage in g_hwRegShadow, which the other devices
// read and write directly through ShadowPointer, ReadField and the Raw
// accessors.  The page-table handlers add the guest-visible behaviour: the
// block itself answers its own fixed dword reads (0x5F6880, the 0x5F688C
// toggle, 0x5F689C) and the all-ones of the widths nobody decodes; every
// answer and effect of a device is reached through the callbacks the device
// registered for its registers (the devices hold their own register
// addresses); other registers are plain storage.  Every
// handler access is logged when the debug log is on.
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

// Zeroes the store, sets the raster registers' reset values and runs the
// reset hooks.  The device registrations are wiring, not state: they survive
// Reset.
void Reset();
// A device's own reset, run by every Reset from now on (the same hook once).
void AddResetHook(void (*hook)());

// What a device does for its registers.  `reg` is the physical address of
// the access (29 bits, inside the block).  A null member leaves that width
// to the block: a byte read answers 0xFF, a word read 0xFFFF, a dword read
// the block's answer (the stored value, or one of the block's own fixed
// answers); a byte or dword write is stored and nothing else, a word write is
// dropped.
struct TDeviceCallbacks {
  // Reached at any of the register's four bytes.
  uint32_t (*readByte)(uint32_t reg);
  // Reached at either half of the register.
  uint32_t (*readWord)(uint32_t reg);
  // Reached only at the register's own (aligned) address: a dword that
  // straddles two registers stays with the block.
  uint32_t (*readDword)(uint32_t reg);
  // After the byte was stored; value is the byte.
  void (*writeByte)(uint32_t reg, uint32_t value);
  // The block does not store words; value is the word.
  void (*writeWord)(uint32_t reg, uint32_t value);
  // After the dword was stored (the effects read their parameters from the
  // store); `old` is the dword the register held before.  Aligned only.
  void (*writeDword)(uint32_t reg, uint32_t value, uint32_t old);
  // The name the log gives the words the device takes: their lines read
  // "INFO::<name>::ReadWord ..." instead of the block's warning.
  const char* wordLogName = nullptr;
  // Every dword write is logged twice, the first time before its effect.
  bool traceWritesTwice = false;
};

// Gives the dword registers first..last (physical or mirrored addresses of
// the block, both ends included) to `device`, which must outlive every later
// access (a static constant).  Registering the same callbacks again is a
// no-op, so a device may register on every machine build; a register that
// already belongs to other callbacks, or a range outside the block, is a
// programming error and ends the program.  The devices register when the
// machine is built (MemoryMap::Init), after Reset.
void RegisterDevice(uint32_t first, uint32_t last, const TDeviceCallbacks* device);
// Gives registers first..last back to the block (tests; a device taken out).
void UnregisterDevice(uint32_t first, uint32_t last);
// The callbacks of the register at (address & 0x1FFFFFFF), or null.
const TDeviceCallbacks* DeviceAt(uint32_t address);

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
