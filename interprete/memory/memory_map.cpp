// The guest memories and the six page tables that route every guest access.
//
// While the tables are built, host-page entries carry bit 31 and handler
// entries do not; FlipEntries then inverts bit 31 everywhere, which gives the
// run-time convention (bit 31 set: handler).  Building the other way round
// lets a region be written with plain function addresses.
#include "memory/memory_map.h"

#include <cstdio>
#include <cstring>

#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/hw_registers.h"
#include "memory/system_bus_dma.h"
#include "platform/guest_memory.h"
#include "platform/message_box.h"

TPageTable g_pageTables[6];

uint8_t* g_ram = nullptr;
uint8_t* g_vram = nullptr;
uint8_t* g_waveRam = nullptr;
uint8_t* g_flashRom = nullptr;
uint8_t* g_systemRom = nullptr;
uint8_t* g_memoryCardImage = nullptr;
uint8_t g_biosLoaded = 0;

namespace {

constexpr uint32_t kEntriesPerTable = 65536;
constexpr uint32_t kHostPageFlag = 0x80000000u;

// Each memory is allocated on the first MemoryMap::Init only; a later Init
// (a new machine start, or a test) clears and reloads the same blocks.
TGuestBlock g_memoryCardBlock, g_ramBlock, g_vramBlock, g_waveRamBlock,
    g_flashBlock, g_systemRomBlock;

uint8_t* AllocateOnce(TGuestBlock* block, uint32_t size) {
  if (!block->base && !AllocateGuestBlock(size, block))
    FatalError("can't allocate guest memory below 2 GB");
  memset(block->base, 0, size);
  return block->base;
}

// The handler addresses written into the tables, for CheckEntries.
constexpr int kMaxHandlers = 128;
uint32_t g_knownHandlers[kMaxHandlers];
int g_knownHandlerCount = 0;

void RememberHandler(uint32_t h) {
  for (int i = 0; i < g_knownHandlerCount; ++i)
    if (g_knownHandlers[i] == h) return;
  if (g_knownHandlerCount == kMaxHandlers)
    FatalError("memory map: too many region handlers");
  g_knownHandlers[g_knownHandlerCount++] = h;
}

bool IsKnownHandler(uint32_t h) {
  for (int i = 0; i < g_knownHandlerCount; ++i)
    if (g_knownHandlers[i] == h) return true;
  return false;
}

uint32_t HandlerAddress(const TRegionHandlers& h, int kind) {
  switch (kind) {
    case WriteLong: return reinterpret_cast<uint32_t>(h.writeLong);
    case WriteWord: return reinterpret_cast<uint32_t>(h.writeWord);
    case WriteByte: return reinterpret_cast<uint32_t>(h.writeByte);
    case ReadDword: return reinterpret_cast<uint32_t>(h.readDword);
    case ReadWord: return reinterpret_cast<uint32_t>(h.readWord);
    case ReadByte: return reinterpret_cast<uint32_t>(h.readByte);
  }
  return 0;
}

const TRegionHandlers kUnmappedHandlers = {
    Unmapped::Write, Unmapped::Write, Unmapped::Write,
    Unmapped::Read,  Unmapped::Read,  Unmapped::Read};
const TRegionHandlers kSystemRomHandlers = {
    SystemRom::WriteLong, SystemRom::WriteWord, SystemRom::WriteByte,
    SystemRom::ReadDword, SystemRom::ReadWord,  SystemRom::ReadByte};
const TRegionHandlers kFlashRomHandlers = {
    FlashRom::WriteLong, FlashRom::WriteWord, FlashRom::WriteByte,
    FlashRom::ReadDword, FlashRom::ReadWord,  FlashRom::ReadByte};
const TRegionHandlers kRealTimeClockHandlers = {
    RealTimeClock::WriteLong, nullptr, nullptr,
    RealTimeClock::ReadDword, nullptr, nullptr};
const TRegionHandlers kWaveRamHandlers = {
    WaveRam::WriteLong, WaveRam::WriteWord, nullptr,
    WaveRam::ReadDword, nullptr,            nullptr};
const TRegionHandlers kTextureMemory64Handlers = {
    TextureMemory64::WriteLong, TextureMemory64::WriteWord, nullptr,
    TextureMemory64::ReadDword, TextureMemory64::ReadWord,  nullptr};
const TRegionHandlers kVramHandlers = {
    Vram::WriteLong, Vram::WriteWord, nullptr,
    Vram::ReadDword, Vram::ReadWord,  Vram::ReadByte};
const TRegionHandlers kOpenBusHandlers = {
    OpenBus::Write, OpenBus::Write, OpenBus::Write,
    OpenBus::Read,  OpenBus::Read,  OpenBus::Read};

inline uint32_t Page(uint32_t address) { return address >> 16; }

// The regions that devices above the memory layer registered.
struct TDeviceRegion {
  const TRegionHandlers* handlers;
  uint32_t first;
  uint32_t last;
};
constexpr int kMaxDeviceRegions = 8;
TDeviceRegion g_deviceRegions[kMaxDeviceRegions];
int g_deviceRegionCount = 0;
// Set once Init has built the tables (entries in the run-time convention).
bool g_tablesBuilt = false;

// A guest range given by its first and last byte.
void MapRange(const TRegionHandlers& h, uint32_t first, uint32_t last) {
  MemoryMap::MapRegion(h, Page(first), Page(last));
}

// A range of area 0-2 and its uncached mirror in P2 (0xA0000000 higher).
void MapWithP2Mirror(const TRegionHandlers& h, uint32_t first, uint32_t last) {
  MapRange(h, first, last);
  MapRange(h, first + 0xA0000000, last + 0xA0000000);
}

// Main RAM: its 16 MB repeat every 16 MB over 0x0C000000-0x0FFFFFFF, seen
// through P0, through P0 with bit 29 set, and through P1 and P2 (the pages
// IsMainRamPage names).
void MapMainRam() {
  for (uint32_t p = 0; p < kEntriesPerTable; ++p) {
    if (!IsMainRamPage(p << 16)) continue;
    uint32_t host = reinterpret_cast<uint32_t>(g_ram) + ((p << 16) & 0xFFFFFF);
    for (int k = 0; k < 6; ++k)
      g_pageTables[k][p] = host | kHostPageFlag;
  }
}

// Every region of the address space, in a fixed order.  Regions never
// overlap.  A device not built yet leaves its pages on the Unmapped handlers.
void MapRegions() {
  MapMainRam();
  // On-chip registers: the CPU's own, with their P4 and area 7 addresses.
  if (const TRegionHandlers* onChip = CpuOnChipRegisters()) {
    MapRange(*onChip, 0x1F000000, 0x1FFFFFFF);
    MapRange(*onChip, 0xFF000000, 0xFFFFFFFF);
  }
  // The CPU's on-chip memories: operand-cache RAM (0x7C000000-0x7FFFFFFF),
  // store queues (0xE0000000-0xE3FFFFFF) and the UTLB arrays
  // (0xF6000000-0xF7FFFFFF).
  if (g_cpuPort && g_cpuPort->regions)
    for (uint32_t i = 0; i < g_cpuPort->regionCount; ++i)
      MapRange(*g_cpuPort->regions[i].handlers, g_cpuPort->regions[i].first,
               g_cpuPort->regions[i].last);
  MapWithP2Mirror(HWRegisters::kHandlers, 0x00400000, 0x006FFFFF);
  // The devices' own regions (the sound chip's register page).
  for (int i = 0; i < g_deviceRegionCount; ++i)
    MapRange(*g_deviceRegions[i].handlers, g_deviceRegions[i].first, g_deviceRegions[i].last);
  MapWithP2Mirror(kRealTimeClockHandlers, 0x00710000, 0x007FFFFF);
  MapWithP2Mirror(kVramHandlers, 0x05000000, 0x057FFFFF);
  MapWithP2Mirror(kWaveRamHandlers, 0x00800000, 0x009FFFFF);
  MapRange(kWaveRamHandlers, 0x20800000, 0x209FFFFF);
  MapWithP2Mirror(kSystemRomHandlers, 0x00000000, 0x001FFFFF);
  MapRange(kSystemRomHandlers, 0x80000000, 0x801FFFFF);
  MapRange(kSystemRomHandlers, 0xA1000000, 0xA11FFFFF);
  MapWithP2Mirror(kOpenBusHandlers, 0x05800000, 0x07FFFFFF);  // area 1, unused
  MapWithP2Mirror(kTextureMemory64Handlers, 0x04000000, 0x047FFFFF);
  MapRange(kOpenBusHandlers, 0x14000000, 0x17FFFFFF);  // area 5, unused
  MapWithP2Mirror(kFlashRomHandlers, 0x00200000, 0x0021FFFF);
}

char g_checkMessage[160];

// A region written into tables in use, in the run-time convention (bit 31
// marks a handler) that Init leaves them in.  A kind the handlers leave out
// stays on the Unmapped handler.
void MapBuiltTables(const TRegionHandlers& handlers, uint32_t first, uint32_t last) {
  for (int k = 0; k < 6; ++k) {
    uint32_t h = HandlerAddress(handlers, k);
    if (!h) h = HandlerAddress(kUnmappedHandlers, k);
    RememberHandler(h);
    for (uint32_t p = Page(first); p <= Page(last); ++p) g_pageTables[k][p] = h | kHostPageFlag;
  }
}

}  // namespace

namespace MemoryMap {

void MapRegion(const TRegionHandlers& handlers, uint32_t firstPage,
               uint32_t lastPage) {
  if (firstPage > lastPage || lastPage >= kEntriesPerTable)
    FatalError("memory map: bad region");
  for (int k = 0; k < 6; ++k) {
    uint32_t h = HandlerAddress(handlers, k);
    if (!h) continue;
    RememberHandler(h);
    for (uint32_t p = firstPage; p <= lastPage; ++p) g_pageTables[k][p] = h;
  }
}

void RegisterDeviceRegion(const TRegionHandlers* handlers, uint32_t first, uint32_t last) {
  if (!handlers || first > last || (first & 0xFFFF) != 0 || (last & 0xFFFF) != 0xFFFF)
    FatalError("memory map: bad device region");
  for (int i = 0; i < g_deviceRegionCount; ++i) {
    const TDeviceRegion& r = g_deviceRegions[i];
    if (r.handlers == handlers && r.first == first && r.last == last) return;
    if (first <= r.last && r.first <= last) FatalError("memory map: device regions overlap");
  }
  if (g_deviceRegionCount == kMaxDeviceRegions) FatalError("memory map: too many device regions");
  g_deviceRegions[g_deviceRegionCount++] = {handlers, first, last};
  if (g_tablesBuilt) MapBuiltTables(*handlers, first, last);
}

void UnregisterDeviceRegion(uint32_t first) {
  for (int i = 0; i < g_deviceRegionCount; ++i) {
    if (g_deviceRegions[i].first != first) continue;
    const uint32_t last = g_deviceRegions[i].last;
    g_deviceRegions[i] = g_deviceRegions[--g_deviceRegionCount];
    if (g_tablesBuilt) MapBuiltTables(kUnmappedHandlers, first, last);
    return;
  }
}

void FlipEntries() {
  uint32_t* e = &g_pageTables[0][0];
  for (uint32_t i = 0; i < 6 * kEntriesPerTable; ++i) e[i] ^= kHostPageFlag;
}

const char* CheckEntries() {
  const uint32_t ram = reinterpret_cast<uint32_t>(g_ram);
  if (!g_ram || !IsLowHostRange(g_ram, kRamSize)) {
    snprintf(g_checkMessage, sizeof g_checkMessage,
             "main RAM at %08X is not below 2 GB", ram);
    return g_checkMessage;
  }
  for (int i = 0; i < g_knownHandlerCount; ++i) {
    if (g_knownHandlers[i] & kHostPageFlag) {
      snprintf(g_checkMessage, sizeof g_checkMessage,
               "region handler at %08X is not below 2 GB", g_knownHandlers[i]);
      return g_checkMessage;
    }
  }
  for (int k = 0; k < 6; ++k) {
    for (uint32_t p = 0; p < kEntriesPerTable; ++p) {
      uint32_t e = g_pageTables[k][p];
      bool good = IsHostPageEntry(e)
                      ? e - ram < kRamSize && (e - ram) % 0x10000 == 0
                      : IsKnownHandler(e & ~kHostPageFlag);
      if (!good) {
        snprintf(g_checkMessage, sizeof g_checkMessage,
                 "page table %d entry %04X holds %08X, neither main RAM nor a "
                 "region handler",
                 k, p, e);
        return g_checkMessage;
      }
    }
  }
  return nullptr;
}

int Init() {
  // The memory card, from "vms.bin" when there is one.
  g_memoryCardImage = AllocateOnce(&g_memoryCardBlock, kMemoryCardSize);
  LoadImageFile("vms.bin", g_memoryCardImage, kMemoryCardSize);
  // Main RAM, video RAM (32-bit view) and sound RAM, cleared.  The
  // allocator gives 64 KB aligned blocks, as the host pages require.
  g_ram = AllocateOnce(&g_ramBlock, kRamSize);
  g_vram = AllocateOnce(&g_vramBlock, kVramSize);
  g_waveRam = AllocateOnce(&g_waveRamBlock, kWaveRamSize);
  // Flash and system ROM, cleared first so that a missing or short
  // image leaves zeros rather than stale or undefined bytes.
  g_flashRom = AllocateOnce(&g_flashBlock, kFlashSize);
  g_systemRom = AllocateOnce(&g_systemRomBlock, kSystemRomSize);
  LoadImageFile("dc_flash.bin", g_flashRom, kFlashSize);
  g_biosLoaded =
      LoadImageFile("dc_bios.bin", g_systemRom, kSystemRomSize) ? 1 : 0;

  // Every page starts unmapped; then the regions.
  g_tablesBuilt = false;
  g_knownHandlerCount = 0;
  for (int k = 0; k < 6; ++k) {
    uint32_t h = HandlerAddress(kUnmappedHandlers, k);
    RememberHandler(h);
    for (uint32_t p = 0; p < kEntriesPerTable; ++p) g_pageTables[k][p] = h;
  }
  MapRegions();

  // The run-time convention, and the check that it holds for every
  // entry (bit 31 can only mark handlers when nothing lies above 2 GB).
  FlipEntries();
  if (const char* problem = CheckEntries()) {
    char text[200];
    snprintf(text, sizeof text, "memory map: %s", problem);
    FatalError(text);
  }
  g_tablesBuilt = true;

  // Devices behind the tables: the CPU's on-chip registers first.  The
  // devices of the system-bus register block take their registers (again,
  // on a rebuild: a no-op); the registrations survive the block's Reset, so
  // the order does not matter.
  CpuResetOnChipRegisters();
  HWRegisters::Reset();
  RegisterAsicInterruptRegisters();
  SystemBusDma::RegisterRegisters();
  TextureMemory64::Allocate();
  RealTimeClock::Reset();

  // The system-call vectors hold their own addresses: the system-call
  // emulation recognises a jump to one of them.
  static const uint32_t kVectors[5] = {0x8C0000B0, 0x8C0000B4, 0x8C0000B8,
                                       0x8C0000BC, 0x8C0000E0};
  for (uint32_t v : kVectors) Write32(v, v);

  // Sound RAM starts with an ARM branch instruction, the word the sound
  // processor finds there before a sound driver is loaded.
  Write32(0xA0800000, 0xEAFFFFF8);
  return 0;
}

}  // namespace MemoryMap
