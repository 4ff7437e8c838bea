// The channel-2 and G2 DMA engines, started by guest-width register writes:
// the data that moves, the registers after, the interrupts, and guest
// ranges that run past the memories.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/render_input_hooks.h"
#include "memory/system_bus_dma.h"
#include "memory_test_support.h"
#include "sh4/sh4_dmac.h"
#include "sh4/sh4_intc.h"

namespace {

using namespace SystemBusDma;

// Each 32-byte block the tile-accelerator hook received, in order, kept as bytes so tests can
// compare it with a RAM range.
std::vector<std::vector<uint8_t>> g_taBlocks;
// The arguments of one call to the YUV conversion hook. The output pointer is not kept.
struct TYuvCall {
  uint32_t height, width;
  const uint8_t* source;
  uint32_t sourceBytes;
  uint32_t offset;
};
std::vector<TYuvCall> g_yuvCalls;

// Copies 32 bytes of the block at once, because the caller's buffer need not outlive the call.
void RecordTaBlock(const uint32_t block[kTaInputBlockWords]) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(block);
  g_taBlocks.emplace_back(b, b + 32);
}

// Records the call and returns 0. It never touches the output buffer, so texture memory stays
// unchanged on the YUV path.
uint32_t RecordYuv(uint32_t height, uint32_t width, const uint8_t* source,
                   uint32_t sourceBytes, uint8_t*, uint32_t offset) {
  g_yuvCalls.push_back({height, width, source, sourceBytes, offset});
  return 0;
}

class SystemBusDmaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMemoryMap();
    // RAM gets a pattern that differs from block to block, so a copy from the wrong source address
    // shows up as a byte mismatch. InitMemoryMap runs first so the pattern is not lost.
    for (uint32_t i = 0; i < kRamSize; ++i) g_ram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    g_taBlocks.clear();
    g_yuvCalls.clear();
    g_taWriteBlockHook = RecordTaBlock;
    g_convertYuv420Hook = RecordYuv;
    g_sh4->irqQueue.clear();
    g_sh4Intc.iprc = 0x0100;
    g_sh4Dmac.sar[2] = 0x0C100000;
    g_sh4Dmac.chcr[2] = 0x1045;  // SM 1, 32-byte units, IE, DE
    // Snapshots of texture memory and sound RAM after the reset. Tests patch these copies with the
    // bytes they expect to move, then compare them with the real memories.
    texture_.assign(g_textureMemory64, g_textureMemory64 + kTextureArenaSize);
    wave_.assign(g_waveRam, g_waveRam + kWaveRamSize);
  }
  // Clears the hooks so no later test records into this fixture's vectors.
  void TearDown() override {
    g_taWriteBlockHook = nullptr;
    g_convertYuv420Hook = nullptr;
    g_sh4Intc.Reset();
  }

  static uint32_t Status() { return HWRegisters::RawReadDword(kAsicStatus0); }
  static void ClearStatus() { HWRegisters::RawWriteLong(kAsicStatus0, 0); }
  // Tests bit (id & 31) of the first ASIC status word.
  static bool Raised(uint32_t id) { return (Status() >> (id & 31)) & 1; }
  // Reads through RamPointer, so mirrors share bytes. For example, 0x8C200040 and 0x0C200040 give
  // the same data.
  static std::vector<uint8_t> Ram(uint32_t address, uint32_t n) {
    const uint8_t* p = RamPointer(address);
    return std::vector<uint8_t>(p, p + n);
  }
  // A channel-2 transfer as a guest starts it.
  void Ch2(uint32_t target, uint32_t length, uint32_t source) {
    g_sh4Dmac.sar[2] = source;
    g_sh4Dmac.dmatcr[2] = length / 32;
    Write32(0xA05F6800, target);
    Write32(0xA05F6804, length);
    Write32(0xA05F6808, 1);
  }
  // Channels sit 0x20 apart, so channel 3 starts at 0xA05F7860. Destination, source and length are
  // written before enable (+0x14) and start (+0x18).
  void G2(uint32_t n, uint32_t destination, uint32_t source, uint32_t length) {
    const uint32_t base = 0xA05F7800 + 0x20 * n;
    Write32(base + 0x00, destination);
    Write32(base + 0x04, source);
    Write32(base + 0x08, length);
    Write32(base + 0x14, 1);
    Write32(base + 0x18, 1);
  }
  void ExpectCh2Finished() {
    EXPECT_EQ(Read32(0xA05F6804), 0u);
    EXPECT_EQ(Read32(0xA05F6808), 0u);
    EXPECT_TRUE(Raised(E_ASIC_CH2_DMA_END));
    EXPECT_EQ(g_sh4Dmac.dmatcr[2], 0u);
    // CHCR goes from 0x1045 (or 0x1044) to 0x1046: bit 0 cleared and bit 1 set.
    EXPECT_EQ(g_sh4Dmac.chcr[2], 0x1046u);
  }
  // Texture memory (the whole arena) and sound RAM against the copies
  // the test updated.
  void ExpectMemories() {
    EXPECT_EQ(memcmp(texture_.data(), g_textureMemory64, kTextureArenaSize), 0)
        << "texture memory";
    EXPECT_EQ(memcmp(wave_.data(), g_waveRam, kWaveRamSize), 0) << "sound RAM";
  }

  std::vector<uint8_t> texture_, wave_;
};

TEST_F(SystemBusDmaTest, TileAcceleratorPathPassesBlocksAndFinishes) {
  Ch2(0x10000000, 64, 0x0C100000);
  ASSERT_EQ(g_taBlocks.size(), 2u);
  EXPECT_EQ(g_taBlocks[0], Ram(0x0C100000, 32));
  EXPECT_EQ(g_taBlocks[1], Ram(0x0C100020, 32));
  ExpectCh2Finished();
  // SAR advances by the 64 bytes sent.
  EXPECT_EQ(g_sh4Dmac.sar[2], 0x0C100040u);
  EXPECT_FALSE(Raised(E_ASIC_YUV_DONE));
  ASSERT_EQ(g_sh4->irqQueue.size(), 1u);
  EXPECT_EQ(g_sh4->irqQueue.front().code, 0x680u);
  ExpectMemories();

  // A partial last block goes whole; DE clear makes no difference.
  g_taBlocks.clear();
  g_sh4Dmac.chcr[2] = 0x1044;
  Ch2(0x10000000, 65, 0x8C200000);
  ASSERT_EQ(g_taBlocks.size(), 3u);
  // The third block of a 65-byte transfer is a full 32 bytes, read through the 0x8C mirror.
  EXPECT_EQ(g_taBlocks[2], Ram(0x0C200040, 32));
  ExpectCh2Finished();
  // No sink: nothing moves, the transfer still finishes.
  g_taWriteBlockHook = nullptr;
  // Status and CHCR are re-armed because the previous transfer left CH2 end raised and CHCR at
  // 0x1046.
  ClearStatus();
  g_sh4Dmac.chcr[2] = 0x1045;
  Ch2(0x10000000, 64, 0x0C100000);
  ExpectCh2Finished();
}

TEST_F(SystemBusDmaTest, TexturePathCopiesAndAdvancesTheTarget) {
  Ch2(0x11000100, 0x40, 0x0C100000);
  const std::vector<uint8_t> b = Ram(0x0C100000, 0x40);
  // Target 0x11000100 lands at texture offset 0x100.
  std::copy(b.begin(), b.end(), texture_.begin() + 0x100);
  ExpectMemories();
  EXPECT_EQ(Read32(0xA05F6800), 0x11000140u);
  ExpectCh2Finished();
  EXPECT_EQ(g_sh4Dmac.sar[2], 0x0C100040u);

  // A remainder below 32 bytes is not copied but still advances the target.
  ClearStatus();
  g_sh4Dmac.chcr[2] = 0x1045;
  Ch2(0x11000200, 0x2F, 0x0C100000);
  const std::vector<uint8_t> c = Ram(0x0C100000, 0x20);
  std::copy(c.begin(), c.end(), texture_.begin() + 0x200);
  ExpectMemories();
  // 0x2F bytes: one 32-byte block is copied, yet the target advances by all 0x2F.
  EXPECT_EQ(Read32(0xA05F6800), 0x1100022Fu);
  ExpectCh2Finished();
}

TEST_F(SystemBusDmaTest, SwitchedOffTexturePathAndUnknownPathsNeverFinish) {
  for (uint32_t target : {0x11000100u, 0x12000000u, 0x00000000u, 0xFF000000u}) {
    SCOPED_TRACE(target);
    ClearStatus();
    g_sh4Dmac.chcr[2] = 0x1045;
    // Register 0xA05F6884 set to 1 switches the texture path off. Only the first target uses it;
    // the others are unrecognised paths.
    Write32(0xA05F6884, target == 0x11000100u ? 1 : 0);
    Ch2(target, 0x40, 0x0C100000);
    ExpectMemories();
    EXPECT_EQ(Read32(0xA05F6800), target);
    EXPECT_EQ(Read32(0xA05F6804), 0x40u);
    EXPECT_EQ(Read32(0xA05F6808), 1u);
    // Nothing finishes: the registers keep their written values, no status bit is set, and CHCR
    // stays armed.
    EXPECT_EQ(Status(), 0u);
    EXPECT_EQ(g_sh4Dmac.chcr[2], 0x1045u);
    EXPECT_TRUE(g_taBlocks.empty());
  }
}

TEST_F(SystemBusDmaTest, YuvPathConvertsOnePictureAndRaisesBothInterrupts) {
  // 0x0102 gives height (1+1)*16 = 32 and width (2+1)*16 = 48. That is 2 x 3 = 6 macroblocks of
  // 384 bytes each (a 16x16 luma block plus two 8x8 chroma blocks), read from the channel-2
  // source.
  Write32(0xA05F814C, 0x0102);
  Write32(0xA05F8148, 0x00123400);
  Ch2(0x10800000, 0x40, 0x0C100000);
  ASSERT_EQ(g_yuvCalls.size(), 1u);
  EXPECT_EQ(g_yuvCalls[0].height, 32u);
  EXPECT_EQ(g_yuvCalls[0].width, 48u);
  EXPECT_EQ(g_yuvCalls[0].source, g_ram + 0x100000);
  EXPECT_EQ(g_yuvCalls[0].sourceBytes, 6u * 384u);
  EXPECT_EQ(g_yuvCalls[0].offset, 0x123400u);
  EXPECT_TRUE(Raised(E_ASIC_YUV_DONE));
  ExpectCh2Finished();
  EXPECT_TRUE(g_taBlocks.empty());
}

TEST_F(SystemBusDmaTest, G2WaitsForEnableAndStartThenCopiesAndClears) {
  const uint32_t base = 0xA05F7860;  // channel 3
  Write32(base + 0x00, 0x00800100);
  Write32(base + 0x04, 0x0C100000);
  // Enable without start moves nothing and raises nothing.
  Write32(base + 0x08, 0x80000010);  // bit 31 ignored: 16 bytes
  Write32(base + 0x14, 1);
  ExpectMemories();
  EXPECT_EQ(Status(), 0u);
  Write32(base + 0x18, 1);
  const std::vector<uint8_t> b = Ram(0x0C100000, 16);
  std::copy(b.begin(), b.end(), wave_.begin() + 0x100);
  ExpectMemories();
  EXPECT_TRUE(Raised(E_ASIC_G2_DMA_END));
  EXPECT_EQ(Read32(base + 0x08), 0u);
  EXPECT_EQ(Read32(base + 0x14), 0u);
  EXPECT_EQ(Read32(base + 0x18), 0u);
  // The destination register keeps its value; length, enable and start are cleared.
  EXPECT_EQ(Read32(base + 0x00), 0x00800100u);
  // Start alone does nothing now that enable is clear.
  ClearStatus();
  // Start alone is ignored once the finished transfer has cleared enable.
  Write32(base + 0x08, 16);
  Write32(base + 0x18, 1);
  EXPECT_EQ(Status(), 0u);
}

// Guest ranges near the ends of the memories: only what lies inside both
// memories of a copy moves, and every transfer finishes.
TEST_F(SystemBusDmaTest, Ch2BoundsTable) {
  // taBlocks counts whole 32-byte blocks that lie inside RAM. For example, 100 bytes from
  // 0x0CFFFFC0 is four blocks, but only 64 bytes remain in RAM, so 2 are sent. A length of
  // 0xFFFFFFFF from 0x0CFFFF00 stops at the end of RAM after 8 blocks. For YUV, output 0x600000
  // fits a 1024 x 1024 picture but 0x700000 does not. Size 0x0000 is one 16x16 picture of 384
  // bytes, which 0x0CFFFF00 (256 bytes left) cannot supply.
  struct TCase {
    const char* text;
    uint32_t target, length, source;
    uint32_t taBlocks;            // tile-accelerator path
    uint32_t copyTo, copyBytes;   // texture path: what lands where
    uint32_t yuvSize, yuvOutput;  // YUV path
    uint32_t yuvCalls;
  } cases[] = {
      {"TA, source 16 bytes before the end of RAM", 0x10000000, 64, 0x0CFFFFF0, 0, 0, 0, 0, 0, 0},
      {"TA, two of four blocks in RAM", 0x10000000, 100, 0x0CFFFFC0, 2, 0, 0, 0, 0, 0},
      {"TA, source outside RAM", 0x10000000, 64, 0x00000000, 0, 0, 0, 0, 0, 0},
      {"TA, length 0xFFFFFFFF", 0x10000000, 0xFFFFFFFF, 0x0CFFFF00, 8, 0, 0, 0, 0, 0},
      {"texture, source 16 bytes before the end of RAM", 0x11000000, 64, 0x0CFFFFF0, 0, 0, 0, 0, 0, 0},
      {"texture, offset 0x7FFFE0", 0x117FFFE0, 0x1000, 0x0C100000, 0, 0x7FFFE0, 32, 0, 0, 0},
      {"texture, offset past 8 MB", 0x11FFFFE0, 0x1000, 0x0C100000, 0, 0, 0, 0, 0, 0},
      {"texture, length 0xFFFFFFE0 from the last block", 0x11000000, 0xFFFFFFE0, 0x0CFFFFE0, 0, 0, 32, 0, 0, 0},
      {"texture, source outside RAM", 0x11000000, 0x100, 0x05000000, 0, 0, 0, 0, 0, 0},
      {"YUV 1024 x 1024 output past 8 MB", 0x10800000, 0, 0x0C000000, 0, 0, 0, 0x3F3F, 0x700000, 0},
      {"YUV 1024 x 1024 fits", 0x10800000, 0, 0x0C000000, 0, 0, 0, 0x3F3F, 0x600000, 1},
      {"YUV source runs past RAM", 0x10800000, 0, 0x0CFFFF00, 0, 0, 0, 0x0000, 0, 0},
      {"YUV source outside RAM", 0x10800000, 0, 0x00000000, 0, 0, 0, 0x0000, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    ClearStatus();
    g_taBlocks.clear();
    g_yuvCalls.clear();
    // CHCR is re-armed for every case, because each finished transfer leaves it at 0x1046.
    g_sh4Dmac.chcr[2] = 0x1045;
    Write32(0xA05F814C, c.yuvSize);
    Write32(0xA05F8148, c.yuvOutput);
    Ch2(c.target, c.length, c.source);
    EXPECT_EQ(g_taBlocks.size(), c.taBlocks);
    for (uint32_t i = 0; i < g_taBlocks.size(); ++i)
      EXPECT_EQ(g_taBlocks[i], Ram(c.source + 32 * i, 32));
    EXPECT_EQ(g_yuvCalls.size(), c.yuvCalls);
    if (c.copyBytes) {
      const std::vector<uint8_t> b = Ram(c.source, c.copyBytes);
      std::copy(b.begin(), b.end(), texture_.begin() + c.copyTo);
    }
    ExpectMemories();
    if (c.target >> 24 == 0x11) {
      // The target advances by the full length even when little or nothing was copied, with 32-bit
      // wrap: 0x11000000 + 0xFFFFFFE0 = 0x10FFFFE0.
      EXPECT_EQ(Read32(0xA05F6800), c.target + c.length);
    }
    ExpectCh2Finished();
  }
}

// A transfer keeps the CPU waiting for the time its bus takes to move the
// bytes that moved: the system bus 800 MB/s for channel 2, the G2 bus 50
// MB/s, in CPU cycles of 1,800,000 per sixtieth of a second (bytes x
// 108,000,000 / rate, rounded up).  Nothing moved, no wait.
TEST_F(SystemBusDmaTest, TransfersKeepTheCpuWaitingForTheirBusTime) {
  // Worked values: 64 bytes x 0.135 = 8.64, so 9. 1 MB is 141557.76, so 141558. YUV counts its
  // 4096 source macroblocks of 384 bytes (1572864 bytes), giving 212336.64, so 212337. G2 2 MB x
  // 2.16 is 4529848.32, so 4529849. Only moved bytes count, so 31 bytes to texture memory cost 0.
  struct TCase {
    const char* text;
    bool g2;
    uint32_t target, length, source;  // G2: target is the destination
    uint32_t cycles;
  } cases[] = {
      {"TA, 64 bytes", false, 0x10000000, 64, 0x0C100000, 9},
      {"TA, 1 MB", false, 0x10000000, 0x100000, 0x0C100000, 141558},
      {"TA, two of four blocks in RAM", false, 0x10000000, 100, 0x0CFFFFC0, 9},
      {"TA, source outside RAM", false, 0x10000000, 64, 0x00000000, 0},
      {"texture, 8 MB", false, 0x11000000, 0x800000, 0x0C000000, 1132463},
      {"texture, 31 bytes", false, 0x11000000, 31, 0x0C000000, 0},
      {"YUV, 1024 x 1024", false, 0x10800000, 0, 0x0C000000, 212337},
      {"unknown path", false, 0x12000000, 0x100000, 0x0C000000, 0},
      {"G2, 2 MB", true, 0x00800000, 0x200000, 0x0C000000, 4529849},
      {"G2, source outside RAM", true, 0x00800000, 0x100, 0x00000000, 0},
  };
  // The YUV size and output are set once; 1024 x 1024 at 0x600000 fits, and only the YUV case uses
  // them.
  Write32(0xA05F814C, 0x3F3F);
  Write32(0xA05F8148, 0x600000);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_sh4->sliceCycles = 0;
    g_sh4->busWaitCycles = 0;
    if (c.g2)
      G2(0, c.target, c.source, c.length);
    else
      Ch2(c.target, c.length, c.source);
    // The sum is checked, so the wait may be charged to either counter.
    EXPECT_EQ(g_sh4->sliceCycles + g_sh4->busWaitCycles, c.cycles);
  }
}

TEST_F(SystemBusDmaTest, G2BoundsTable) {
  struct TCase {
    const char* text;
    // copied is what lies inside both RAM and sound RAM. 0x009FFFF0 leaves 16 bytes of sound RAM,
    // and 0x0CFFFFF8 leaves 8 bytes of RAM.
    uint32_t destination, source, length;
    uint32_t copied;  // bytes from source to destination
  } cases[] = {
      {"length 0x7FFFFFFF: all of sound RAM", 0x00800000, 0x0C000000, 0x7FFFFFFF, kWaveRamSize},
      {"length 0xFFFFFFFF, P2 destination", 0xA0800000, 0x0C400000, 0xFFFFFFFF, kWaveRamSize},
      {"16 bytes before the end of sound RAM", 0x009FFFF0, 0x0C100000, 0x100, 16},
      {"8 bytes before the end of RAM", 0x00800000, 0x0CFFFFF8, 0x100, 8},
      {"destination past sound RAM", 0x00A00000, 0x0C100000, 0x100, 0},
      {"source outside RAM", 0x00800000, 0x00000000, 0x100, 0},
      {"length 0", 0x00800000, 0x0C100000, 0, 0},
  };
  uint32_t n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    ClearStatus();
    // Both the real and the expected sound RAM are zeroed, so only this case's bytes can differ.
    wave_.assign(kWaveRamSize, 0);
    memset(g_waveRam, 0, kWaveRamSize);
    G2(n, c.destination, c.source, c.length);
    if (c.copied) {
      const std::vector<uint8_t> b = Ram(c.source, c.copied);
      // The destination is masked to its physical address before the sound RAM base is taken off.
      // For example, 0xA0800000 gives offset 0, and 0x009FFFF0 gives 0x1FFFF0.
      std::copy(b.begin(), b.end(), wave_.begin() + ((c.destination & 0x1FFFFFFF) - 0x800000));
    }
    ExpectMemories();
    // Every case raises G2 end, even those that copy nothing.
    EXPECT_TRUE(Raised(E_ASIC_G2_DMA_END));
    const uint32_t base = 0xA05F7800 + 0x20 * n;
    EXPECT_EQ(Read32(base + 0x08) | Read32(base + 0x14) | Read32(base + 0x18), 0u);
    // The cases rotate through channels 0 to 3.
    n = (n + 1) & 3;
  }
}

}  // namespace
