// The emulated SH-4 address space: guest memories and six page tables.
//
// An entry of a page table covers 64 KB of guest addresses.  With bit 31 clear
// it is the host address of a 64 KB page of main RAM; with bit 31 set,
// entry & 0x7FFFFFFF is the address of a region handler (guest address in ECX,
// value in EDX, loaded value in EAX).
#pragma once
#include <cstdint>

#include "memory/host_bytes.h"
#include "platform/call_conv.h"

// The index of a page table.  ReadWord also serves instruction fetch.
enum TAccessKind {
  WriteLong = 0,
  WriteWord = 1,
  WriteByte = 2,
  ReadDword = 3,
  ReadWord = 4,
  ReadByte = 5,
};

typedef uint32_t TPageTable[65536];

// The physical address: the SH-4 ignores the top three bits (the privilege
// region) outside P4.
inline uint32_t PhysicalAddress(uint32_t a) { return a & 0x1FFFFFFF; }

typedef uint32_t(__attribute__((fastcall)) * TReadHandler)(uint32_t address);
typedef void(__attribute__((fastcall)) * TWriteHandler)(uint32_t address,
                                                        uint32_t value);

extern TPageTable g_pageTables[6];

// Guest memories.  Each is followed by host slack, so an access of up to
// eight bytes that starts inside stays inside host memory.
extern uint8_t* g_ram;               // 16 MB, 64 KB aligned, below 2 GB
extern uint8_t* g_vram;              // 8 MB, the 32-bit view of video RAM
extern uint8_t* g_textureMemory64;   // 8 MB, the 64-bit view
extern uint8_t* g_waveRam;           // 2 MB sound RAM
extern uint8_t* g_flashRom;          // 128 KB
extern uint8_t* g_systemRom;         // 2 MB
extern uint8_t* g_memoryCardImage;   // 128 KB
extern uint8_t g_biosLoaded;
extern uint32_t g_rtcSeconds;

constexpr uint32_t kRamSize = 0x1000000;
constexpr uint32_t kVramSize = 0x800000;
constexpr uint32_t kTextureMemorySize = 0x800000;
constexpr uint32_t kTextureArenaSize = 0x900000;
constexpr uint32_t kWaveRamSize = 0x200000;
constexpr uint32_t kFlashSize = 0x20000;
constexpr uint32_t kSystemRomSize = 0x200000;
constexpr uint32_t kMemoryCardSize = 0x20000;

namespace MemoryMap {
int Init();
void FlipEntries();
// Write the flash to "dc_flash.bin" and the memory card to "vms.bin" as
// SaveImageFile does; 0, or the errno value of the failure.
int SaveFlash();
int SaveMemoryCard();
// Writes `size` bytes to `fileName` through a temporary file in the same
// directory that is renamed over it only when every write succeeded.
bool SaveImageFile(const char* fileName, const uint8_t* data, uint32_t size);
// Reads up to `size` bytes of `fileName` into `data`; the rest of `data` is
// left alone.  False when the file does not open.
bool LoadImageFile(const char* fileName, uint8_t* data, uint32_t size);
}  // namespace MemoryMap

// The guest addresses whose pages map main RAM: area 3 (bits 26-28 = 011)
// with bit 30 clear -- P0, P0 with bit 29 set, P1 and P2, each 64 MB in
// which the 16 MB repeat.  P3 and the other P0 quarters stay unmapped.
// Generated code tests an address with this mask before it reaches main RAM
// without the page tables, so the two always agree.
constexpr uint32_t kMainRamPageMask = 0x5C000000;
constexpr uint32_t kMainRamPageBits = 0x0C000000;
inline bool IsMainRamPage(uint32_t address) {
  return (address & kMainRamPageMask) == kMainRamPageBits;
}

uint8_t* RamPointer(uint32_t address);
uint8_t* RomPointer(uint32_t address);
uint8_t* WaveRamPointer(uint32_t address);
uint8_t* VramPointer(uint32_t address);
uint8_t* CodePointer(uint32_t address);
bool IsRamAddress(uint32_t address);
bool IsVramAddress(uint32_t address);

namespace TextureMemory64 {
void Allocate();
uint32_t CopyBlocks(uint32_t offset, const void* source, uint32_t count);
}  // namespace TextureMemory64

namespace RealTimeClock {
void Reset();
void Tick();
}  // namespace RealTimeClock

// The handlers of one region, one per access kind in TAccessKind order.  A
// null member leaves that kind of the region on the Unmapped handler.
struct TRegionHandlers {
  TWriteHandler writeLong;
  TWriteHandler writeWord;
  TWriteHandler writeByte;
  TReadHandler readDword;
  TReadHandler readWord;
  TReadHandler readByte;
};

namespace MemoryMap {
// Points the entries of pages firstPage..lastPage (guest address >> 16) of
// every kind that `handlers` names at its handler.  Used while the tables are
// built, before FlipEntries.
void MapRegion(const TRegionHandlers& handlers, uint32_t firstPage,
               uint32_t lastPage);
// After FlipEntries: null when every host-page entry lies inside main RAM and
// every handler entry names a known handler below 2 GB, else a description of
// the first bad entry.
const char* CheckEntries();
// Gives the guest range first..last (whole 64 KB pages) to a device above the
// memory layer (the sound chip's register page), whose handlers must outlive
// every later access (a static constant).  The registration survives Init:
// every later build of the tables maps the range again, and tables already
// built take it at once.  Registering the same range with the same handlers
// again is a no-op; a range that is not whole pages, that overlaps another
// device's, or one too many is a programming error and ends the program.
void RegisterDeviceRegion(const TRegionHandlers* handlers, uint32_t first, uint32_t last);
// Takes the device region that starts at `first` out (tests): its pages are
// unmapped at once when the tables are built, and later builds leave them so.
void UnregisterDeviceRegion(uint32_t first);
}  // namespace MemoryMap

// Region handlers: guest address in ECX, value in EDX, loaded value in EAX.
// Each masks the address itself.
#define MEMORY_READ_HANDLER(name) uint32_t HANDLER_FASTCALL name(uint32_t address)
#define MEMORY_WRITE_HANDLER(name) \
  void HANDLER_FASTCALL name(uint32_t address, uint32_t value)

namespace SystemRom {
MEMORY_READ_HANDLER(ReadByte);
MEMORY_READ_HANDLER(ReadWord);
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteByte);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteLong);
}  // namespace SystemRom

namespace FlashRom {
MEMORY_READ_HANDLER(ReadByte);
MEMORY_READ_HANDLER(ReadWord);
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteByte);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteLong);
}  // namespace FlashRom

namespace RealTimeClock {
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteLong);
}  // namespace RealTimeClock

namespace WaveRam {
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteLong);
}  // namespace WaveRam

namespace TextureMemory64 {
MEMORY_READ_HANDLER(ReadWord);
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteLong);
}  // namespace TextureMemory64

namespace Vram {
MEMORY_READ_HANDLER(ReadByte);
MEMORY_READ_HANDLER(ReadWord);
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteLong);
}  // namespace Vram

// Pages with no device behind them: a load of any width gives 0 and a store
// is dropped.  OpenBus serves the unused parts of areas 1 and 5; Unmapped
// serves every page that no region claims, and tells the CPU as well (its
// stop code becomes 2).  One handler serves every width.
namespace OpenBus {
MEMORY_READ_HANDLER(Read);
MEMORY_WRITE_HANDLER(Write);
}  // namespace OpenBus

namespace Unmapped {
MEMORY_READ_HANDLER(Read);
MEMORY_WRITE_HANDLER(Write);
}  // namespace Unmapped

// The generic guest access: one table lookup, then a host page or a handler.
inline bool IsHostPageEntry(uint32_t e) { return (e & 0x80000000u) == 0; }

inline uint32_t Read8(uint32_t a) {
  uint32_t e = g_pageTables[ReadByte][a >> 16];
  if (IsHostPageEntry(e)) return LoadHost8(reinterpret_cast<const void*>(e + (a & 0xFFFF)));
  return reinterpret_cast<TReadHandler>(e & 0x7FFFFFFF)(a) & 0xFF;
}

inline uint32_t Read16(uint32_t a) {
  uint32_t e = g_pageTables[ReadWord][a >> 16];
  if (IsHostPageEntry(e)) return LoadHost16(reinterpret_cast<const void*>(e + (a & 0xFFFF)));
  return reinterpret_cast<TReadHandler>(e & 0x7FFFFFFF)(a) & 0xFFFF;
}

inline uint32_t Read32(uint32_t a) {
  uint32_t e = g_pageTables[ReadDword][a >> 16];
  if (IsHostPageEntry(e)) return LoadHost32(reinterpret_cast<const void*>(e + (a & 0xFFFF)));
  return reinterpret_cast<TReadHandler>(e & 0x7FFFFFFF)(a);
}

inline void Write8(uint32_t a, uint32_t v) {
  uint32_t e = g_pageTables[WriteByte][a >> 16];
  if (IsHostPageEntry(e)) {
    StoreHost8(reinterpret_cast<void*>(e + (a & 0xFFFF)), v);
    return;
  }
  reinterpret_cast<TWriteHandler>(e & 0x7FFFFFFF)(a, v);
}

inline void Write16(uint32_t a, uint32_t v) {
  uint32_t e = g_pageTables[WriteWord][a >> 16];
  if (IsHostPageEntry(e)) {
    StoreHost16(reinterpret_cast<void*>(e + (a & 0xFFFF)), v);
    return;
  }
  reinterpret_cast<TWriteHandler>(e & 0x7FFFFFFF)(a, v);
}

inline void Write32(uint32_t a, uint32_t v) {
  uint32_t e = g_pageTables[WriteLong][a >> 16];
  if (IsHostPageEntry(e)) {
    StoreHost32(reinterpret_cast<void*>(e + (a & 0xFFFF)), v);
    return;
  }
  reinterpret_cast<TWriteHandler>(e & 0x7FFFFFFF)(a, v);
}
