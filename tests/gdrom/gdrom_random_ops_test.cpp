// Random guest register traffic on the drive (a fixed seed, so a failure
// repeats): whatever the guest writes, the drive keeps its word position
// inside its buffer, its staged DMA inside the staged data, its buffers'
// guard bytes whole, and writes RAM only inside the DMA destinations used.
#include <gtest/gtest.h>

#include <random>

#include "gdrom_fixture.h"

using namespace gdrom_test;

namespace {

constexpr uint32_t kTargetFirst = 0x8C800000;  // DMA destinations lie from here on
constexpr uint8_t kMarker = 0x3C;

class GdromRandomOpsTest : public CGdromTest {};

TEST_F(GdromRandomOpsTest, RandomRegisterTrafficStaysInBounds) {
  memset(RamPointer(0x8C000000), kMarker, kTargetFirst - 0x8C000000);
  std::mt19937 rng(20261214);
  auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  const uint8_t codes[] = {0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x20, 0x21, 0x30, 0x40, 0x50};
  const uint32_t lengths[] = {0, 2, 2048, 4096, 6144, 0x10000, 0x1000000, 0xFFFFFFFF};
  const uint32_t addresses[] = {kTargetFirst, 0x8CFFF000, 0x8CFFFFFE, 0x80000000, 0x0C900000,
                                0xAC800800};
  const uint32_t regs8[] = {kGdAltStatus, kGdError, kGdSectorCount, kGdSectorNumber,
                            kGdByteCountLow, kGdByteCountHigh, kGdDriveSelect, kGdStatus};
  uint32_t packetWord = 0;
  // How far the traffic got: DMA-end interrupts, reply words, set-mode words.
  uint32_t dmaEnds = 0, replyWords = 0, modeWords = 0;
  for (int step = 0; step < 200000; ++step) {
    switch (pick(12)) {
      case 0: Out8(kGdStatus, pick(4) ? 0xA0 : (pick(2) ? 0x00 : pick(256))); packetWord = 0; break;
      case 1: {
        // Mostly whole packets (a command code, random fields, small counts
        // more often than huge ones), sometimes a lone word.
        const uint32_t words = pick(3) ? 6 : 1;
        if (words == 6) Out8(kGdStatus, 0xA0);
        for (uint32_t k = 0; k < words; ++k, ++packetWord) {
          uint32_t w = rng() & 0xFFFF;
          if (words == 6 && k == 0) w = (w & 0xFF00) | codes[pick(sizeof codes)];
          if (words == 6 && k == 2 && pick(2)) w &= 0x00FF;
          if (words == 6 && k == 4 && pick(4)) w &= 0x0700;
          if (words == 6 && k == 5 && pick(8)) w = 0;
          modeWords += g_gdrom.setModeActive;
          Out16(kGdData, w);
        }
        break;
      }
      case 2: case 3:
        for (uint32_t k = pick(64); k > 0; --k) {
          replyWords += g_gdrom.replyBytesLeft > 0;
          In16(kGdData);
        }
        break;
      case 4: Out8(regs8[pick(7)], pick(3) ? 1 : pick(256)); break;
      case 5: In8(regs8[pick(8)]); break;
      case 6: {
        // Near the end of RAM only whole: a step past it is the next mirror.
        const uint32_t base = addresses[pick(sizeof addresses / 4)];
        Out32(kGdDmaAddress, base == kTargetFirst ? base + 32 * pick(64) : base);
        break;
      }
      case 7: Out32(kGdDmaLength, lengths[pick(sizeof lengths / 4)]); break;
      case 8: Out32(kGdDmaEnable, pick(4) != 0); break;
      case 9:
        Out32(kGdDmaStart, 1);
        dmaEnds += IrqBits() >> 1;
        Out32(kAsicStatus0, 1u << 14);
        break;
      case 10: SystemBusTick(); break;
      case 11:
        if (pick(8) == 0) disc_.present = !disc_.present;
        GdromUpdateDriveStatus();
        break;
    }
    ASSERT_LT(g_gdrom.wordPosition * 2, kGdReplyBufferSize) << "step " << step;
    ASSERT_LE(g_gdrom.replyBytesLeft, static_cast<int32_t>(kGdReplyBufferSize));
    ASSERT_LE(g_gdrom.dmaBytesDone, g_gdrom.dmaStagedBytes);
    ASSERT_LE(g_gdrom.dmaStagedBytes, kGdStagingSize);
  }
  EXPECT_GT(dmaEnds, 100u);
  EXPECT_GT(replyWords, 10000u);
  EXPECT_GT(modeWords, 50u);
  EXPECT_TRUE(GdromBufferGuardsIntact());
  const uint8_t* ram = RamPointer(0x8C000000);
  uint32_t touched = 0;
  uint32_t first = 0;
  for (uint32_t i = 0; i < kTargetFirst - 0x8C000000; ++i)
    if (ram[i] != kMarker && touched++ == 0) first = i;
  EXPECT_EQ(touched, 0u) << std::hex << "first at RAM offset " << first;
}

}  // namespace
