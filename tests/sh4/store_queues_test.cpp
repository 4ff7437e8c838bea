// The store queues, the operand-cache RAM and the UTLB arrays, reached
// through the page tables and the PREF handler as guest code reaches them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "memory/memory_map.h"
#include "memory/render_input_hooks.h"
#include "sh4/mapped_io.h"
#include "sh4/sh4.h"
#include "sh4/sh4_handlers.h"
#include "sh4/store_queues.h"
#include "sh4/utlb.h"
#include "support/guest_runner.h"

namespace {

constexpr uint32_t kCode = 0x8C001000;
constexpr uint32_t kFpscrSz = 1u << 20;

std::vector<std::vector<uint32_t>> g_taBlocks;

void RecordTaBlock(const uint32_t block[kTaInputBlockWords]) {
  g_taBlocks.emplace_back(block, block + kTaInputBlockWords);
}

class StoreQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_.reset(new CGuestMachine);
    cpu = machine_->cpu;
    Sh4InstallMemoryHandlers(cpu->handlers);
    Sh4InstallFloatHandlers(cpu->handlers);
    g_taBlocks.clear();
    g_taWriteBlockHook = RecordTaBlock;
    machine_->LoadCode(kCode, {0x0383});  // pref @r3
  }
  void TearDown() override {
    g_taWriteBlockHook = nullptr;
    machine_.reset();
  }

  // Fills queue q through the page tables with words base, base + 1, ...
  void Fill(uint32_t q, uint32_t base) {
    for (uint32_t i = 0; i < 8; ++i) Write32(0xE0000000 + 32 * q + 4 * i, base + i);
  }
  static std::vector<uint8_t> Block(uint32_t base) {
    std::vector<uint8_t> b(32);
    for (uint32_t i = 0; i < 8; ++i) {
      const uint32_t w = base + i;
      memcpy(&b[4 * i], &w, 4);
    }
    return b;
  }
  static std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) {
    return std::vector<uint8_t>(p, p + n);
  }
  // Runs pref @rN with rN = address through the interpreter.
  void Pref(uint32_t address) {
    cpu->r[3] = address;
    cpu->pc = kCode;
    ASSERT_EQ(cpu->ExecuteOne(), 0u);
    EXPECT_EQ(cpu->pc, kCode + 2);
  }
  // Copies of main RAM, video RAM and texture memory; Expect* then names
  // what a flush must have changed, and Same() checks every byte.
  void Snapshot() {
    ram_ = Bytes(g_ram, kRamSize);
    vram_ = Bytes(g_vram, kVramSize);
    texture_ = Bytes(g_textureMemory64, kTextureMemorySize);
  }
  void Expect(std::vector<uint8_t>* memory, uint32_t offset, const std::vector<uint8_t>& b) {
    std::copy(b.begin(), b.end(), memory->begin() + offset);
  }
  void Same() {
    EXPECT_EQ(memcmp(ram_.data(), g_ram, kRamSize), 0) << "main RAM";
    EXPECT_EQ(memcmp(vram_.data(), g_vram, kVramSize), 0) << "video RAM";
    EXPECT_EQ(memcmp(texture_.data(), g_textureMemory64, kTextureMemorySize), 0)
        << "texture memory";
  }

  std::unique_ptr<CGuestMachine> machine_;
  CSh4* cpu = nullptr;
  std::vector<uint8_t> ram_, vram_, texture_;
};

TEST_F(StoreQueueTest, FlushesReachTheirTargetsAndNothingElse) {
  Snapshot();
  g_mappedIo.qacr0 = 0x10;  // tile accelerator
  Fill(0, 0xA0A0A000);
  Pref(0xE0000000);
  ASSERT_EQ(g_taBlocks.size(), 1u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(g_taBlocks[0][i], 0xA0A0A000 + i);
  Same();

  g_mappedIo.qacr1 = 0x0C;  // store queue 1 to 0x0C001020, main RAM
  Fill(1, 0xB1B1B100);
  Pref(0xE0001020);
  Expect(&ram_, 0x1020, Block(0xB1B1B100));
  Same();

  g_mappedIo.qacr0 = 0x04;  // 0xE1000000 -> 0x05000000, video RAM offset 0
  Pref(0xE1000000);
  Expect(&vram_, 0, Block(0xA0A0A000));
  Same();

  // 0x04000100, texture memory; the queue stayed whole after its flushes.
  Pref(0xE0000100);
  Expect(&texture_, 0x100, Block(0xA0A0A000));
  Same();

  // Through the UTLB: page 0 uses entry 1.
  g_mappedIo.mmucr = 1;
  g_utlbData[1] = 0x0C000000;
  Pref(0xE0000040);
  Expect(&ram_, 0x40, Block(0xA0A0A000));
  Same();
  // Page 63 wraps to entry 0; its offset comes from the address.
  g_utlbData[0] = 0x0C200000;
  Pref(0xE3F00020);
  Expect(&ram_, 0x200020, Block(0xB1B1B100));
  Same();
  EXPECT_EQ(g_taBlocks.size(), 1u);
}

TEST_F(StoreQueueTest, DroppedTargetsAndTheAreaBounds) {
  Fill(0, 0x11111100);
  Fill(1, 0x22222200);
  Snapshot();
  struct TCase {
    const char* text;
    uint32_t qacr0, qacr1, mmucr, address;
  } cases[] = {
      {"YUV input 0x11000000", 0x10, 0x10, 0, 0xE1000000},
      {"direct texture input 0x10800000", 0x10, 0x10, 0, 0xE0800000},
      {"area 0 (system ROM)", 0x00, 0x00, 0, 0xE0000000},
      {"UTLB entry 0 (empty) for page 63", 0x0C, 0x0C, 1, 0xE3F00000},
      {"the end of the area through QACR1 = 0x1C", 0x1C, 0x1C, 0, 0xE3FFFFFC},
      {"just past the area: no flush", 0x0C, 0x0C, 0, 0xE4000000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    g_mappedIo.qacr0 = c.qacr0;
    g_mappedIo.qacr1 = c.qacr1;
    g_mappedIo.mmucr = c.mmucr;
    Pref(c.address);
    Same();
  }
  EXPECT_TRUE(g_taBlocks.empty());

  // The last address of the area flushes queue 1 (bit 5).
  g_mappedIo.qacr1 = 0x0C;
  g_mappedIo.mmucr = 0;
  Pref(0xE3FFFFFC);
  Expect(&ram_, 0x3FFFFE0 & 0xFFFFFF, Block(0x22222200));
  Same();
}

TEST_F(StoreQueueTest, StoresPickTheWordWithBits2To4AndTheQueueWithBit5) {
  const struct {
    uint32_t address;
    uint32_t word;
  } stores[] = {{0xE000003F, 15}, {0xE000003D, 15}, {0xE0000001, 0}, {0xE3FFFFE6, 9},
                {0xE0000023, 8}};
  for (const auto& s : stores) {
    memset(g_storeQueues, 0, sizeof g_storeQueues);
    Write32(s.address, 0xCAFEF00D);
    for (uint32_t w = 0; w < 16; ++w)
      EXPECT_EQ(g_storeQueues[w], w == s.word ? 0xCAFEF00Du : 0u)
          << std::hex << s.address << " word " << w;
  }
  // Loads and narrower stores are not served by the queues.
  Write16(0xE0000000, 0x1234);
  Write8(0xE0000004, 0x12);
  EXPECT_EQ(g_storeQueues[0], 0u);
  EXPECT_EQ(g_storeQueues[1], 0u);
  EXPECT_EQ(Read32(0xE0000000), 0u);
  // A reset empties them.
  Write32(0xE0000000, 5);
  MappedIo::Reset();
  EXPECT_EQ(g_storeQueues[0], 0u);
}

TEST_F(StoreQueueTest, SixtyFourBitFmovStoresFillAQueueAsTheyFillRam) {
  cpu->fpscr |= kFpscrSz;
  cpu->UpdateFPSCR();
  for (int i = 0; i < 16; ++i) cpu->fr[i] = 0x01010101u * (i + 1);
  // fmov dr0..dr6 to @r1 (RAM) and @r2 (queue 1), 8 bytes apart each.
  std::vector<uint16_t> code;
  for (int k = 0; k < 4; ++k) {
    code.push_back(static_cast<uint16_t>(0xF10A | (2 * k) << 4));  // fmov dr2k,@r1
    code.push_back(static_cast<uint16_t>(0xF20A | (2 * k) << 4));  // fmov dr2k,@r2
    code.push_back(0x7108);  // add #8,r1
    code.push_back(0x7208);  // add #8,r2
  }
  machine_->LoadCode(kCode + 0x100, code);
  cpu->pc = kCode + 0x100;
  cpu->r[1] = 0x8C300000;
  cpu->r[2] = 0xE0000020;
  for (size_t i = 0; i < code.size(); ++i) ASSERT_EQ(cpu->ExecuteOne(), 0u);
  g_mappedIo.qacr1 = 0x0C;
  Pref(0xE0100020);  // queue 1 to 0x0C100020
  EXPECT_EQ(Bytes(g_ram + 0x100020, 32), Bytes(g_ram + 0x300000, 32));
  EXPECT_NE(Bytes(g_ram + 0x300000, 32), std::vector<uint8_t>(32, 0));
}

}  // namespace
