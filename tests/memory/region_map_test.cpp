// The page tables after MemoryMap::Init, checked entry by entry against the
// console's address map written out independently below.
#include <gtest/gtest.h>

#include <cstdio>

#include "memory/hw_registers.h"
#include "sh4/mapped_io.h"
#include "sound/aica.h"
#include "sh4/operand_cache_ram.h"
#include "sh4/store_queues.h"
#include "sh4/utlb.h"
#include "memory_test_support.h"

namespace {

enum TTarget {
  E_UNMAPPED, E_RAM, E_SYSTEM_ROM, E_FLASH, E_RTC, E_WAVE_RAM, E_TEXTURE64,
  E_VRAM, E_AREA1, E_AREA5, E_HW_REGISTERS, E_ON_CHIP, E_AICA, E_OPERAND_CACHE_RAM,
  E_STORE_QUEUES, E_UTLB_ADDRESS, E_UTLB_DATA,
};

// Bit masks of access kinds.
constexpr unsigned kWL = 1 << WriteLong, kWW = 1 << WriteWord,
                   kWB = 1 << WriteByte, kRD = 1 << ReadDword,
                   kRW = 1 << ReadWord, kRB = 1 << ReadByte;
constexpr unsigned kAll = kWL | kWW | kWB | kRD | kRW | kRB;

struct TRegionRow {
  uint32_t first, last;
  unsigned kinds;
  TTarget target;
};

// The address map of the console as the emulator serves it.  Every range
// not listed (all of P3 but the store queues among them) is unmapped.
const TRegionRow kRegionRows[] = {
    {0x00000000, 0x001FFFFF, kAll, E_SYSTEM_ROM},
    {0x80000000, 0x801FFFFF, kAll, E_SYSTEM_ROM},
    {0xA0000000, 0xA01FFFFF, kAll, E_SYSTEM_ROM},
    {0xA1000000, 0xA11FFFFF, kAll, E_SYSTEM_ROM},
    {0x00200000, 0x0021FFFF, kAll, E_FLASH},
    {0xA0200000, 0xA021FFFF, kAll, E_FLASH},
    {0x00710000, 0x007FFFFF, kWL | kRD, E_RTC},
    {0xA0710000, 0xA07FFFFF, kWL | kRD, E_RTC},
    {0x00800000, 0x009FFFFF, kWW | kWL | kRD, E_WAVE_RAM},
    {0xA0800000, 0xA09FFFFF, kWW | kWL | kRD, E_WAVE_RAM},
    {0x20800000, 0x209FFFFF, kWW | kWL | kRD, E_WAVE_RAM},
    {0x04000000, 0x047FFFFF, kWW | kWL | kRW | kRD, E_TEXTURE64},
    {0xA4000000, 0xA47FFFFF, kWW | kWL | kRW | kRD, E_TEXTURE64},
    {0x05000000, 0x057FFFFF, kAll & ~kWB, E_VRAM},
    {0xA5000000, 0xA57FFFFF, kAll & ~kWB, E_VRAM},
    {0x05800000, 0x07FFFFFF, kAll, E_AREA1},
    {0xA5800000, 0xA7FFFFFF, kAll, E_AREA1},
    {0x0C000000, 0x0FFFFFFF, kAll, E_RAM},
    {0x2C000000, 0x2FFFFFFF, kAll, E_RAM},
    {0x8C000000, 0x8FFFFFFF, kAll, E_RAM},
    {0xAC000000, 0xAFFFFFFF, kAll, E_RAM},
    {0x14000000, 0x17FFFFFF, kAll, E_AREA5},
    {0x00400000, 0x006FFFFF, kAll, E_HW_REGISTERS},
    {0xA0400000, 0xA06FFFFF, kAll, E_HW_REGISTERS},
    {0x00700000, 0x0070FFFF, kAll, E_AICA},
    {0xA0700000, 0xA070FFFF, kAll, E_AICA},
    // The CPU's on-chip registers, in P4 and in area 7.
    {0x1F000000, 0x1FFFFFFF, kAll, E_ON_CHIP},
    {0xFF000000, 0xFFFFFFFF, kAll, E_ON_CHIP},
    // The CPU's on-chip memories: operand-cache RAM (every width), the store
    // queues (dword stores only) and the UTLB arrays (dwords only).
    {0x7C000000, 0x7FFFFFFF, kAll, E_OPERAND_CACHE_RAM},
    {0xE0000000, 0xE3FFFFFF, kWL, E_STORE_QUEUES},
    {0xF6000000, 0xF6FFFFFF, kWL | kRD, E_UTLB_ADDRESS},
    {0xF7000000, 0xF7FFFFFF, kWL | kRD, E_UTLB_DATA},
};

uint32_t Addr(const void* f) { return reinterpret_cast<uint32_t>(f); }

// The handler each target serves a kind with, as a table entry.
uint32_t HandlerEntry(TTarget t, int kind) {
  static const void* const kHandlers[][6] = {
      // WriteLong, WriteWord, WriteByte, ReadDword, ReadWord, ReadByte
      {(void*)Unmapped::Write, (void*)Unmapped::Write,
       (void*)Unmapped::Write, (void*)Unmapped::Read,
       (void*)Unmapped::Read, (void*)Unmapped::Read},
      {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},  // RAM
      {(void*)SystemRom::WriteLong, (void*)SystemRom::WriteWord,
       (void*)SystemRom::WriteByte, (void*)SystemRom::ReadDword,
       (void*)SystemRom::ReadWord, (void*)SystemRom::ReadByte},
      {(void*)FlashRom::WriteLong, (void*)FlashRom::WriteWord,
       (void*)FlashRom::WriteByte, (void*)FlashRom::ReadDword,
       (void*)FlashRom::ReadWord, (void*)FlashRom::ReadByte},
      {(void*)RealTimeClock::WriteLong, nullptr, nullptr,
       (void*)RealTimeClock::ReadDword, nullptr, nullptr},
      {(void*)WaveRam::WriteLong, (void*)WaveRam::WriteWord, nullptr,
       (void*)WaveRam::ReadDword, nullptr, nullptr},
      {(void*)TextureMemory64::WriteLong, (void*)TextureMemory64::WriteWord,
       nullptr, (void*)TextureMemory64::ReadDword,
       (void*)TextureMemory64::ReadWord, nullptr},
      {(void*)Vram::WriteLong, (void*)Vram::WriteWord, nullptr,
       (void*)Vram::ReadDword, (void*)Vram::ReadWord, (void*)Vram::ReadByte},
      {(void*)OpenBus::Write, (void*)OpenBus::Write,
       (void*)OpenBus::Write, (void*)OpenBus::Read,
       (void*)OpenBus::Read, (void*)OpenBus::Read},  // area 1
      {(void*)OpenBus::Write, (void*)OpenBus::Write,
       (void*)OpenBus::Write, (void*)OpenBus::Read,
       (void*)OpenBus::Read, (void*)OpenBus::Read},  // area 5
      {(void*)HWRegisters::WriteLong, (void*)HWRegisters::WriteWord,
       (void*)HWRegisters::WriteByte, (void*)HWRegisters::ReadDword,
       (void*)HWRegisters::ReadWord, (void*)HWRegisters::ReadByte},
      {(void*)MappedIo::WriteLong, (void*)MappedIo::WriteWord,
       (void*)MappedIo::WriteByte, (void*)MappedIo::ReadDword,
       (void*)MappedIo::ReadWord, (void*)MappedIo::ReadByte},
      {(void*)AicaRegisterPage::WriteLong, (void*)AicaRegisterPage::WriteWord,
       (void*)AicaRegisterPage::WriteByte, (void*)AicaRegisterPage::ReadDword,
       (void*)AicaRegisterPage::ReadWord, (void*)AicaRegisterPage::ReadByte},
      {(void*)OperandCacheRam::WriteLong, (void*)OperandCacheRam::WriteWord,
       (void*)OperandCacheRam::WriteByte, (void*)OperandCacheRam::ReadDword,
       (void*)OperandCacheRam::ReadWord, (void*)OperandCacheRam::ReadByte},
      {(void*)StoreQueues::Write, nullptr, nullptr, nullptr, nullptr, nullptr},
      {(void*)Utlb::WriteAddressArray, nullptr, nullptr, (void*)Utlb::ReadAddressArray,
       nullptr, nullptr},
      {(void*)Utlb::WriteDataArray, nullptr, nullptr, (void*)Utlb::ReadDataArray,
       nullptr, nullptr},
  };
  const void* h = kHandlers[t][kind];
  EXPECT_NE(h, nullptr) << "no handler for target " << t << " kind " << kind;
  return Addr(h) | 0x80000000u;
}

// What the entry of `kind` for guest page `page` must hold.
uint32_t ExpectedEntry(int kind, uint32_t page) {
  const uint32_t a = page << 16;
  for (const TRegionRow& row : kRegionRows) {
    if (a < row.first || a > row.last || !(row.kinds & (1u << kind))) continue;
    if (row.target == E_RAM) return Addr(g_ram) + (a & 0xFFFFFF);
    return HandlerEntry(row.target, kind);
  }
  return HandlerEntry(E_UNMAPPED, kind);
}

TEST(RegionMap, EveryEntryOfEveryTable) {
  InitMemoryMap();
  int mismatches = 0;
  for (int k = 0; k < 6; ++k) {
    for (uint32_t p = 0; p < 65536; ++p) {
      uint32_t want = ExpectedEntry(k, p);
      if (g_pageTables[k][p] != want && ++mismatches <= 10)
        ADD_FAILURE() << std::hex << "kind " << k << " page " << p << ": entry "
                      << g_pageTables[k][p] << ", expected " << want;
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(MemoryMap::CheckEntries(), nullptr);
}

// The first and last page of every row, and the ranges that must stay
// unmapped, spelled out so that a failure names the region.
struct TPoint {
  int kind;
  uint32_t address;
  TTarget target;
  uint32_t ramOffset;  // for E_RAM: the expected offset into g_ram
};

const TPoint kPoints[] = {
    {ReadByte, 0x00000000, E_SYSTEM_ROM, 0},
    {ReadDword, 0x001FFFFC, E_SYSTEM_ROM, 0},
    {ReadWord, 0x80000000, E_SYSTEM_ROM, 0},
    {WriteLong, 0x801F0000, E_SYSTEM_ROM, 0},
    {ReadWord, 0xA0000000, E_SYSTEM_ROM, 0},
    {ReadWord, 0xA11FFFFE, E_SYSTEM_ROM, 0},
    {WriteByte, 0x00200000, E_FLASH, 0},
    {ReadDword, 0xA021FFFC, E_FLASH, 0},
    {ReadDword, 0x00710000, E_RTC, 0},
    {WriteLong, 0xA07F0000, E_RTC, 0},
    {ReadDword, 0x00800000, E_WAVE_RAM, 0},
    {WriteWord, 0x209F0000, E_WAVE_RAM, 0},
    {WriteLong, 0xA09FFFFC, E_WAVE_RAM, 0},
    {ReadWord, 0x04000000, E_TEXTURE64, 0},
    {WriteWord, 0xA47F0000, E_TEXTURE64, 0},
    {ReadByte, 0x05000000, E_VRAM, 0},
    {WriteLong, 0xA57FFFFC, E_VRAM, 0},
    {ReadByte, 0x05800000, E_AREA1, 0},
    {WriteByte, 0xA7FF0000, E_AREA1, 0},
    {WriteByte, 0x0C000000, E_RAM, 0},
    {ReadByte, 0x0CFF0000, E_RAM, 0xFF0000},
    {ReadWord, 0x0D000000, E_RAM, 0},
    {ReadDword, 0x0FFF0000, E_RAM, 0xFF0000},
    {WriteLong, 0x2C010000, E_RAM, 0x010000},
    {WriteWord, 0x2FFF0000, E_RAM, 0xFF0000},
    {ReadDword, 0x8C000000, E_RAM, 0},
    {ReadWord, 0x8E120000, E_RAM, 0x120000},
    {WriteByte, 0xAC000000, E_RAM, 0},
    {ReadByte, 0xAFFF0000, E_RAM, 0xFF0000},
    {ReadByte, 0x14000000, E_AREA5, 0},
    {WriteLong, 0x17FF0000, E_AREA5, 0},
    {ReadByte, 0x00400000, E_HW_REGISTERS, 0},
    {ReadDword, 0x005F6800, E_HW_REGISTERS, 0},
    {WriteLong, 0xA06F0000, E_HW_REGISTERS, 0},
    {WriteWord, 0xA05F7080, E_HW_REGISTERS, 0},
    {WriteLong, 0x805F6900, E_UNMAPPED, 0},
    // Not reachable through P1, nor anywhere in P3.
    {WriteLong, 0x80400000, E_UNMAPPED, 0},
    {ReadDword, 0x80800000, E_UNMAPPED, 0},
    {ReadDword, 0x85000000, E_UNMAPPED, 0},
    {ReadDword, 0xCC000000, E_UNMAPPED, 0},
    {WriteLong, 0xC0000000, E_UNMAPPED, 0},
    {ReadByte, 0x10000000, E_UNMAPPED, 0},
    {ReadDword, 0x00220000, E_UNMAPPED, 0},
    // Sound RAM has no byte or word loads; video RAM no byte stores, texture
    // memory no byte accesses; the clock only dwords.
    {ReadByte, 0x00800000, E_UNMAPPED, 0},
    {ReadWord, 0xA0800000, E_UNMAPPED, 0},
    {WriteByte, 0x00800000, E_UNMAPPED, 0},
    {WriteByte, 0x05000000, E_UNMAPPED, 0},
    {ReadByte, 0x04000000, E_UNMAPPED, 0},
    {WriteByte, 0xA4000000, E_UNMAPPED, 0},
    {ReadWord, 0x00710000, E_UNMAPPED, 0},
    {WriteWord, 0xA0710000, E_UNMAPPED, 0},
    // The on-chip registers at their first and last page, every kind; not
    // through the other privilege regions of area 7.
    {ReadDword, 0x1F000000, E_ON_CHIP, 0},
    {WriteByte, 0x1FFF0000, E_ON_CHIP, 0},
    {WriteLong, 0xFFD80000, E_ON_CHIP, 0},
    {ReadWord, 0xFFFF0000, E_ON_CHIP, 0},
    {ReadByte, 0xBF000000, E_UNMAPPED, 0},
    {WriteWord, 0x9FD80000, E_UNMAPPED, 0},
    // The sound chip's register page, both ends.
    {ReadDword, 0x00700000, E_AICA, 0},
    {WriteByte, 0xA070FFFF, E_AICA, 0},
    // The on-chip memories at their ends; the store queues take dword
    // stores only, the UTLB arrays dwords only.
    {ReadDword, 0x7C000000, E_OPERAND_CACHE_RAM, 0},
    {WriteByte, 0x7FFF0000, E_OPERAND_CACHE_RAM, 0},
    {WriteLong, 0xE0000000, E_STORE_QUEUES, 0},
    {WriteLong, 0xE3FF0000, E_STORE_QUEUES, 0},
    {ReadDword, 0xE0000000, E_UNMAPPED, 0},
    {WriteWord, 0xE0000000, E_UNMAPPED, 0},
    {WriteLong, 0xE4000000, E_UNMAPPED, 0},
    {ReadDword, 0xF6000000, E_UTLB_ADDRESS, 0},
    {WriteLong, 0xF7FF0000, E_UTLB_DATA, 0},
    {ReadByte, 0xF7000000, E_UNMAPPED, 0},
    {WriteLong, 0xF5FF0000, E_UNMAPPED, 0},
};

TEST(RegionMap, NamedPoints) {
  InitMemoryMap();
  for (const TPoint& pt : kPoints) {
    uint32_t want = pt.target == E_RAM ? Addr(g_ram) + pt.ramOffset
                                       : HandlerEntry(pt.target, pt.kind);
    char where[64];
    snprintf(where, sizeof where, "kind %d address %08X", pt.kind, pt.address);
    EXPECT_EQ(g_pageTables[pt.kind][pt.address >> 16], want) << where;
  }
}

TEST(RegionMap, CheckEntriesFindsBadEntries) {
  InitMemoryMap();
  ASSERT_EQ(MemoryMap::CheckEntries(), nullptr);
  uint32_t& e = g_pageTables[ReadDword][0x1000];
  const uint32_t saved = e;
  // A host page outside main RAM, one inside it but not page aligned, and a
  // handler entry that names no handler.
  const uint32_t bad[] = {0x00100000, Addr(g_ram) + 0x10, 0x80001000};
  for (uint32_t b : bad) {
    e = b;
    EXPECT_NE(MemoryMap::CheckEntries(), nullptr) << std::hex << b;
  }
  e = saved;
  EXPECT_EQ(MemoryMap::CheckEntries(), nullptr);
}

// A device above the memory layer brings its own region: taken at once by
// tables in use, again by every rebuild, and never over another device's.
namespace FakeDevice {
MEMORY_READ_HANDLER(Read) { return 0x5A; }
MEMORY_WRITE_HANDLER(Write) {}
const TRegionHandlers kHandlers = {Write, nullptr, nullptr, Read, nullptr, nullptr};
}  // namespace FakeDevice

TEST(RegionMap, DeviceRegionsJoinTheTablesAndSurviveARebuild) {
  constexpr uint32_t kFirst = 0x13FE0000, kLast = 0x13FFFFFF;  // nothing else there
  InitMemoryMap();
  ASSERT_EQ(g_pageTables[ReadDword][kFirst >> 16], HandlerEntry(E_UNMAPPED, ReadDword));
  MemoryMap::RegisterDeviceRegion(&FakeDevice::kHandlers, kFirst, kLast);
  MemoryMap::RegisterDeviceRegion(&FakeDevice::kHandlers, kFirst, kLast);  // again: nothing
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "after a rebuild" : "tables in use");
    for (uint32_t page : {kFirst >> 16, kLast >> 16}) {
      EXPECT_EQ(g_pageTables[ReadDword][page], Addr((void*)FakeDevice::Read) | 0x80000000u);
      EXPECT_EQ(g_pageTables[WriteLong][page], Addr((void*)FakeDevice::Write) | 0x80000000u);
      EXPECT_EQ(g_pageTables[ReadByte][page], HandlerEntry(E_UNMAPPED, ReadByte));
    }
    EXPECT_EQ(Read32(kFirst + 0x1234), 0x5Au);
    EXPECT_EQ(MemoryMap::CheckEntries(), nullptr);
    InitMemoryMap();
  }
  EXPECT_EXIT(MemoryMap::RegisterDeviceRegion(&AicaRegisterPage::kHandlers, kFirst, kFirst + 0xFFFF),
              testing::ExitedWithCode(255), "overlap");
  EXPECT_EXIT(MemoryMap::RegisterDeviceRegion(&FakeDevice::kHandlers, 0x13000000, 0x13000FFF),
              testing::ExitedWithCode(255), "bad device region");
  MemoryMap::UnregisterDeviceRegion(kFirst);
  EXPECT_EQ(g_pageTables[ReadDword][kFirst >> 16], HandlerEntry(E_UNMAPPED, ReadDword));
  InitMemoryMap();
  EXPECT_EQ(g_pageTables[WriteLong][kLast >> 16], HandlerEntry(E_UNMAPPED, WriteLong));
}

}  // namespace
