// What guest accesses do, through the generic access functions: which
// regions keep stores, which read back, which report an unmapped access.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "memory_test_support.h"

namespace {

enum TMemory { E_NONE, E_ROM, E_FLASH, E_WAVE, E_VRAM, E_TEX64, E_RAM };

uint8_t* HostOf(TMemory m, uint32_t offset) {
  switch (m) {
    case E_ROM: return g_systemRom + offset;
    case E_FLASH: return g_flashRom + offset;
    case E_WAVE: return g_waveRam + offset;
    case E_VRAM: return g_vram + offset;
    case E_TEX64: return g_textureMemory64 + offset;
    case E_RAM: return g_ram + offset;
    case E_NONE: break;
  }
  return nullptr;
}

enum TEffect {
  E_REACHES,   // the access reads or writes the memory
  E_DROPPED,   // loads give 0 / stores are ignored, silently
  E_IGNORED,   // a store to read-only memory: the memory keeps its content
  E_UNMAPPED,  // like E_DROPPED, and the stop code becomes 2
};

struct TAccessRow {
  int width;  // 1, 2 or 4 bytes
  bool store;
  uint32_t address;
  TMemory memory;
  uint32_t offset;  // where in `memory` the access lands
  TEffect effect;
};

const TAccessRow kAccessRows[] = {
    // System ROM through P0, P1, P2 and the 0xA1000000 mirror: read-only.
    {4, false, 0x00000100, E_ROM, 0x100, E_REACHES},
    {2, false, 0x80000102, E_ROM, 0x102, E_REACHES},
    {1, false, 0xA1000103, E_ROM, 0x103, E_REACHES},
    {4, false, 0xA01FFFFC, E_ROM, 0x1FFFFC, E_REACHES},
    {4, true, 0xA0000100, E_ROM, 0x100, E_IGNORED},
    {2, true, 0x80000100, E_ROM, 0x100, E_IGNORED},
    {1, true, 0x00000100, E_ROM, 0x100, E_IGNORED},
    // Flash: stores go straight in.
    {4, true, 0xA0200010, E_FLASH, 0x10, E_REACHES},
    {2, true, 0x00200012, E_FLASH, 0x12, E_REACHES},
    {1, true, 0x0021FFFF, E_FLASH, 0x1FFFF, E_REACHES},
    {4, false, 0x0021FFFC, E_FLASH, 0x1FFFC, E_REACHES},
    {1, false, 0xA0200001, E_FLASH, 0x1, E_REACHES},
    // Sound RAM: dword loads, word and dword stores; through P2 and
    // 0x20800000 as well; never through P1.
    {4, false, 0x00800040, E_WAVE, 0x40, E_REACHES},
    {4, false, 0x209FFFFC, E_WAVE, 0x1FFFFC, E_REACHES},
    {4, true, 0xA0800044, E_WAVE, 0x44, E_REACHES},
    {2, true, 0x00800046, E_WAVE, 0x46, E_REACHES},
    {1, false, 0x00800040, E_WAVE, 0x40, E_UNMAPPED},
    {2, false, 0x00800040, E_WAVE, 0x40, E_UNMAPPED},
    {1, true, 0x00800040, E_WAVE, 0x40, E_UNMAPPED},
    {4, false, 0x80800040, E_WAVE, 0x40, E_UNMAPPED},
    {4, true, 0x80800040, E_WAVE, 0x40, E_UNMAPPED},
    // Video RAM, 32-bit view: byte loads but no byte stores.
    {1, false, 0x05000000, E_VRAM, 0, E_REACHES},
    {2, false, 0xA57FFFFE, E_VRAM, 0x7FFFFE, E_REACHES},
    {4, true, 0x05000010, E_VRAM, 0x10, E_REACHES},
    {2, true, 0xA5000012, E_VRAM, 0x12, E_REACHES},
    {1, true, 0x05000000, E_VRAM, 0, E_UNMAPPED},
    // Texture memory, 64-bit view: word and dword only.
    {4, false, 0x04000020, E_TEX64, 0x20, E_REACHES},
    {2, true, 0xA47FFFFE, E_TEX64, 0x7FFFFE, E_REACHES},
    {1, false, 0x04000020, E_TEX64, 0x20, E_UNMAPPED},
    {1, true, 0x04000020, E_TEX64, 0x20, E_UNMAPPED},
    // Main RAM through each of its mirrors.
    {4, true, 0x8C000200, E_RAM, 0x200, E_REACHES},
    {2, false, 0x2D000202, E_RAM, 0x202, E_REACHES},
    {1, true, 0xAFFFFFFF, E_RAM, 0xFFFFFF, E_REACHES},
    {4, false, 0xCC000200, E_RAM, 0x200, E_UNMAPPED},  // P3
    // Open areas: silent.
    {4, false, 0x06000000, E_NONE, 0, E_DROPPED},
    {1, true, 0xA7000000, E_NONE, 0, E_DROPPED},
    {2, false, 0x16000000, E_NONE, 0, E_DROPPED},
    // Nothing there.
    {4, false, 0x10000000, E_NONE, 0, E_UNMAPPED},
    {4, true, 0x80400000, E_NONE, 0, E_UNMAPPED},
    {2, false, 0x805F6800, E_NONE, 0, E_UNMAPPED},  // system bus through P1
    {1, true, 0xE0000000, E_NONE, 0, E_UNMAPPED},  // store queues, not built
    // The on-chip block answers every width, unlisted addresses silently.
    {1, true, 0xFF000000, E_NONE, 0, E_DROPPED},
    {4, false, 0x1F000000, E_NONE, 0, E_DROPPED},
};

uint32_t Load(int width, uint32_t a) {
  return width == 1 ? Read8(a) : width == 2 ? Read16(a) : Read32(a);
}
void Store(int width, uint32_t a, uint32_t v) {
  if (width == 1) Write8(a, v);
  else if (width == 2) Write16(a, v);
  else Write32(a, v);
}

TEST(RegionHandlers, AccessTable) {
  InitMemoryMap();
  const uint8_t kOld[4] = {0x11, 0x22, 0x33, 0x44};
  const uint32_t kValue = 0xCAFEF00D;
  for (const TAccessRow& row : kAccessRows) {
    char where[80];
    snprintf(where, sizeof where, "%s%d at %08X", row.store ? "store" : "load",
             row.width * 8, row.address);
    uint8_t* host = HostOf(row.memory, row.offset);
    if (host) memcpy(host, kOld, 4);
    g_sh4->stopCode = 0;
    const uint32_t mask = row.width == 4 ? 0xFFFFFFFFu : (1u << (row.width * 8)) - 1;
    if (row.store) {
      Store(row.width, row.address, kValue);
      if (host) {
        uint8_t want[4];
        memcpy(want, kOld, 4);
        if (row.effect == E_REACHES) memcpy(want, &kValue, row.width);
        EXPECT_EQ(memcmp(host, want, 4), 0) << where;
      }
    } else {
      uint32_t old;
      memcpy(&old, kOld, 4);
      uint32_t want = row.effect == E_REACHES ? old & mask : 0;
      EXPECT_EQ(Load(row.width, row.address) & mask, want) << where;
    }
    EXPECT_EQ(g_sh4->stopCode, row.effect == E_UNMAPPED ? 2u : 0u) << where;
  }
}

TEST(RegionHandlers, UnmappedWithoutCpu) {
  InitMemoryMap();
  CSh4* cpu = g_sh4;
  g_sh4 = nullptr;
  EXPECT_EQ(Read32(0x10000000), 0u);
  Write8(0x80400000, 1);
  g_sh4 = cpu;
}

TEST(RegionHandlers, RealTimeClockHalves) {
  InitMemoryMap();
  EXPECT_EQ(g_rtcSeconds, 0x5BFC8900u);  // fixed start, not the host clock
  EXPECT_EQ(Read32(0x00710000), 0x5BFCu);
  EXPECT_EQ(Read32(0xA0710004), 0x8900u);
  Write32(0x00710000, 0xFFFF1234);  // only the low 16 bits count
  EXPECT_EQ(g_rtcSeconds, 0x12348900u);
  EXPECT_EQ(Read32(0x00710004), 0x8900u);
  Write32(0xA0710004, 0xABCD5678);
  EXPECT_EQ(g_rtcSeconds, 0x12345678u);
  Write32(0x00710008, 0x9999);  // no register there
  EXPECT_EQ(g_rtcSeconds, 0x12345678u);
  RealTimeClock::Tick();
  EXPECT_EQ(Read32(0x00710004), 0x5679u);
  g_rtcSeconds = 0x1234FFFF;
  RealTimeClock::Tick();  // the carry reaches the high half
  EXPECT_EQ(Read32(0x00710000), 0x1235u);
  EXPECT_EQ(Read32(0x00710004), 0u);
  EXPECT_EQ(g_sh4->stopCode, 0u);
}

TEST(RegionHandlers, RamMirrors) {
  InitMemoryMap();
  Write32(0x8C001000, 0x12345678);
  for (uint32_t a : {0x0C001000u, 0xAC001000u, 0x2C001000u, 0x0D001000u,
                     0x0E001000u, 0x8F001000u}) {
    EXPECT_EQ(Read32(a), 0x12345678u) << std::hex << a;
  }
  EXPECT_EQ(Read16(0x0C001002), 0x1234u);
  EXPECT_EQ(Read8(0xAD001001), 0x56u);
  // A dword across two 64 KB pages is one host access into the next page.
  Write32(0x8C00FFFE, 0xA1B2C3D4);
  EXPECT_EQ(Read16(0x0C010000), 0xA1B2u);
}

TEST(RegionHandlers, PointerFunctions) {
  InitMemoryMap();
  EXPECT_EQ(RamPointer(0x10000000), nullptr);
  EXPECT_EQ(RamPointer(0xAD000010), g_ram + 0x10);
  EXPECT_EQ(RamPointer(0x8CFFFFFF), g_ram + 0xFFFFFF);
  EXPECT_EQ(RamPointer(0x0BFFFFFF), nullptr);
  // The devices' DMA sees physical addresses, so P3 reaches RAM here even
  // though the page tables leave P3 unmapped.
  EXPECT_EQ(RamPointer(0xCC000000), g_ram);
  EXPECT_TRUE(IsRamAddress(0xCC000000));
  EXPECT_FALSE(IsRamAddress(0x1C000000));

  EXPECT_EQ(RomPointer(0x00200000), nullptr);
  EXPECT_EQ(RomPointer(0xA01FFFFF), g_systemRom + 0x1FFFFF);
  EXPECT_EQ(WaveRamPointer(0x007FFFFF), nullptr);
  EXPECT_EQ(WaveRamPointer(0xA0800004), g_waveRam + 4);
  EXPECT_EQ(WaveRamPointer(0x009FFFFF), g_waveRam + 0x1FFFFF);
  EXPECT_EQ(WaveRamPointer(0x00A00000), nullptr);
  EXPECT_EQ(VramPointer(0xA5000100), g_vram + 0x100);
  EXPECT_EQ(VramPointer(0x05800000), nullptr);
  EXPECT_EQ(VramPointer(0x04000000), nullptr);
  EXPECT_TRUE(IsVramAddress(0x057FFFFF));
  EXPECT_FALSE(IsVramAddress(0x05800000));

  EXPECT_EQ(CodePointer(0xA0000100), g_systemRom + 0x100);
  EXPECT_EQ(CodePointer(0x80001000), g_systemRom + 0x1000);
  // The ROM mirror that the page tables map at 0xA1000000.
  EXPECT_EQ(CodePointer(0xA1000010), g_systemRom + 0x10);
  EXPECT_EQ(CodePointer(0xA11FFFFE), g_systemRom + 0x1FFFFE);
  EXPECT_EQ(CodePointer(0xA1200000), nullptr);
  EXPECT_EQ(CodePointer(0x8C010000), g_ram + 0x10000);
  EXPECT_EQ(CodePointer(0xAD010000), g_ram + 0x10000);  // RAM mirror
  // No code lives anywhere else: null, never a pointer past the memories.
  EXPECT_EQ(CodePointer(0x00200000), nullptr);
  EXPECT_EQ(CodePointer(0x10000000), nullptr);
  EXPECT_EQ(CodePointer(0x05000000), nullptr);
}

TEST(RegionHandlers, MachineStartContent) {
  InitMemoryMap();
  for (uint32_t a : {0x8C0000B0u, 0x8C0000B4u, 0x8C0000B8u, 0x8C0000BCu,
                     0x8C0000E0u})
    EXPECT_EQ(Read32(a), a) << std::hex << a;
  EXPECT_EQ(Read32(0x8C0000C0), 0u);
  EXPECT_EQ(Read32(0xA0800000), 0xEAFFFFF8u);
  const uint8_t arm[4] = {0xF8, 0xFF, 0xFF, 0xEA};
  EXPECT_EQ(memcmp(g_waveRam, arm, 4), 0);
  EXPECT_EQ(g_sh4->stopCode, 0u);
}

TEST(RegionHandlers, InitAgainReusesAndClearsMemories) {
  InitMemoryMap();
  uint8_t* const memories[] = {g_ram, g_vram, g_textureMemory64, g_waveRam,
                               g_flashRom, g_systemRom, g_memoryCardImage};
  const uint32_t sizes[] = {kRamSize, kVramSize, kTextureMemorySize,
                            kWaveRamSize, kFlashSize, kSystemRomSize,
                            kMemoryCardSize};
  for (int i = 0; i < 7; ++i) {
    memories[i][0x100] = 0x5A;
    memories[i][sizes[i] - 1] = 0x5A;
  }
  g_rtcSeconds = 7;
  InitMemoryMap();
  uint8_t* const again[] = {g_ram, g_vram, g_textureMemory64, g_waveRam,
                            g_flashRom, g_systemRom, g_memoryCardImage};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(again[i], memories[i]) << "memory " << i << " moved";
    EXPECT_EQ(again[i][0x100], 0) << "memory " << i;
    EXPECT_EQ(again[i][sizes[i] - 1], 0) << "memory " << i;
    EXPECT_EQ(reinterpret_cast<uint32_t>(again[i]) & 0xFFFF, 0u);
    EXPECT_LT(reinterpret_cast<uint32_t>(again[i]) + sizes[i], 0x80000000u);
  }
  EXPECT_EQ(g_rtcSeconds, 0x5BFC8900u);
}

TEST(TextureMemory, CopyBlocksStaysInside) {
  InitMemoryMap();
  uint8_t src[96];
  for (int i = 0; i < 96; ++i) src[i] = static_cast<uint8_t>(i + 1);
  EXPECT_EQ(TextureMemory64::CopyBlocks(0x1000, src, 3), 96u);
  EXPECT_EQ(memcmp(g_textureMemory64 + 0x1000, src, 96), 0);
  EXPECT_EQ(Read32(0x04001000), 0x04030201u);

  // Blocks past the end of the 8 MB are dropped; the count is still reported.
  memset(g_textureMemory64 + kTextureMemorySize, 0, 64);
  EXPECT_EQ(TextureMemory64::CopyBlocks(kTextureMemorySize - 32, src, 3), 96u);
  EXPECT_EQ(memcmp(g_textureMemory64 + kTextureMemorySize - 32, src, 32), 0);
  EXPECT_EQ(g_textureMemory64[kTextureMemorySize], 0);
  EXPECT_EQ(TextureMemory64::CopyBlocks(kTextureMemorySize, src, 1), 32u);
  EXPECT_EQ(TextureMemory64::CopyBlocks(0xFFFFFFE0u, src, 1), 32u);
  EXPECT_EQ(g_textureMemory64[kTextureMemorySize], 0);
  // A count whose byte size overflows 32 bits copies only what fits.
  EXPECT_EQ(TextureMemory64::CopyBlocks(kTextureMemorySize - 32, src, 0x08000001u),
            32u);
}

}  // namespace
