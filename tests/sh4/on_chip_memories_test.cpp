// The operand-cache RAM and the UTLB arrays, reached through the page
// tables.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "memory/memory_map.h"
#include "sh4/mapped_io.h"
#include "sh4/operand_cache_ram.h"
#include "sh4/utlb.h"
#include "support/guest_runner.h"

namespace {

class OnChipMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.reset(new CGuestMachine);
    memset(g_operandCacheRam, 0, sizeof g_operandCacheRam);
  }
  void TearDown() override { machine_.reset(); }
  std::unique_ptr<CGuestMachine> machine_;
};

TEST_F(OnChipMemoryTest, OperandCacheRamHalvesFollowCcr) {
  struct TCase {
    const char* text;
    uint32_t ccr;
    uint32_t write;
    uint32_t sameWord;      // reads the written word
    uint32_t otherHalf;     // reads the other half's word (0)
  } cases[] = {
      // Bit 13 picks the half; bit 14 is not decoded.
      {"ORA, half by bit 13", 0x20, 0x7C000010, 0x7C004010, 0x7C002010},
      {"ORA, bit 25 ignored", 0x20, 0x7C000010, 0x7E000010, 0x7C006010},
      // OIX: bit 25 picks the half, bit 13 is ignored.
      {"ORA and OIX, bit 13 ignored", 0xA0, 0x7C000010, 0x7C002010, 0x7E000010},
      {"ORA and OIX, the top", 0xA0, 0x7FFFFFFC, 0x7E000FFC, 0x7C000FFC},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    memset(g_operandCacheRam, 0, sizeof g_operandCacheRam);
    g_mappedIo.ccr = c.ccr;
    Write32(c.write, 0x89ABCDEF);
    EXPECT_EQ(Read32(c.write), 0x89ABCDEFu);
    EXPECT_EQ(Read32(c.sameWord), 0x89ABCDEFu);
    EXPECT_EQ(Read32(c.otherHalf), 0u);
    // Little-endian bytes and words of the same dword.
    EXPECT_EQ(Read8(c.sameWord), 0xEFu);
    EXPECT_EQ(Read8(c.sameWord + 3), 0x89u);
    EXPECT_EQ(Read16(c.sameWord + 2), 0x89ABu);
  }
  // ORA clear: loads give 0, stores are dropped.
  g_mappedIo.ccr = 0x20;
  Write32(0x7C000010, 0x11223344);
  g_mappedIo.ccr = 0;
  EXPECT_EQ(Read32(0x7C000010), 0u);
  EXPECT_EQ(Read8(0x7C000010), 0u);
  Write32(0x7C000010, 0x55667788);
  Write16(0x7C000010, 0x5566);
  Write8(0x7C000010, 0x55);
  g_mappedIo.ccr = 0x20;
  EXPECT_EQ(Read32(0x7C000010), 0x11223344u);
}

TEST_F(OnChipMemoryTest, OperandCacheRamAccessesStayInsideTheirHalf) {
  g_mappedIo.ccr = 0x20;
  // Unaligned words and dwords at a half's last bytes align down inside it.
  Write32(0x7C000FFF, 0xA1A2A3A4);
  EXPECT_EQ(Read32(0x7C000FFC), 0xA1A2A3A4u);
  EXPECT_EQ(Read32(0x7C002000), 0u);  // the next half untouched
  Write16(0x7C001FFF, 0xB1B2);        // bit 13 clear: still half 0
  EXPECT_EQ(Read16(0x7C000FFE), 0xB1B2u);
  Write32(0x7C003FFD, 0xC1C2C3C4);    // the end of half 1
  EXPECT_EQ(Read32(0x7C002FFC), 0xC1C2C3C4u);
  EXPECT_EQ(Read16(0x7C003FFF), 0xC1C2u);
  EXPECT_EQ(Read32(0x7C003FFF), 0xC1C2C3C4u);
  Write8(0x7C003FFF, 0xD1);
  EXPECT_EQ(g_operandCacheRam[kOperandCacheRamSize - 1], 0xD1u);
}

TEST_F(OnChipMemoryTest, UtlbArraysKeepEntriesByBits8To13) {
  struct TCase {
    uint32_t address;
    uint32_t entry;
  } cases[] = {
      {0xF6000300, 3}, {0xF60003FC, 3}, {0xF6003F00, 63}, {0xF6FFFF00, 63},
      {0xF6FFC000, 0}, {0xF6004100, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.address);
    Utlb::Reset();
    Write32(c.address, 0x12340000 + c.entry);
    for (uint32_t e = 0; e < kUtlbEntries; ++e)
      EXPECT_EQ(g_utlbAddress[e], e == c.entry ? 0x12340000 + c.entry : 0u) << e;
    EXPECT_EQ(Read32(c.address), 0x12340000 + c.entry);
    // The data array at the same entry, the second data array folded on it.
    const uint32_t data = c.address + 0x01000000;
    Write32(data, 0x0C000000 + c.entry);
    EXPECT_EQ(g_utlbData[c.entry], 0x0C000000 + c.entry);
    EXPECT_EQ(Read32(data | 0x00800000), 0x0C000000 + c.entry);
    EXPECT_EQ(g_utlbAddress[c.entry], 0x12340000 + c.entry);
  }
  Write32(0xF7800300, 0x77);
  EXPECT_EQ(Read32(0xF7000300), 0x77u);
  // Reset at a new machine.
  machine_.reset();
  machine_.reset(new CGuestMachine);
  EXPECT_EQ(Read32(0xF7000300), 0u);
  for (uint32_t e = 0; e < kUtlbEntries; ++e) EXPECT_EQ(g_utlbData[e] | g_utlbAddress[e], 0u);
}

TEST_F(OnChipMemoryTest, TranslateUsesTheNextEntryAndWrapsAtPage63) {
  Utlb::Reset();
  for (uint32_t e = 0; e < kUtlbEntries; ++e) g_utlbData[e] = (e << 20) | 0xE00FFFFF;
  // Data bits 20-28 and the address's low 20 bits.
  EXPECT_EQ(Utlb::Translate(0xE0000040), 0x00100040u);
  EXPECT_EQ(Utlb::Translate(0xE01ABCE0), 0x002ABCE0u);
  EXPECT_EQ(Utlb::Translate(0xE3EFFFE0), 0x03FFFFE0u);
  EXPECT_EQ(Utlb::Translate(0xE3F00020), 0x00000020u);  // entry 0
  EXPECT_EQ(Utlb::Translate(0xE3FFFFE0), 0x000FFFE0u);
}

}  // namespace
