// YUV conversion: YuvToRgb at the edge values, and the YUV420 macroblocks
// of channel-2 DMA placed into texture memory.  The index of the source byte
// behind each destination byte is recovered by converting twice (low and
// high bytes of the indices) and compared with hand-written positions.
#include <gtest/gtest.h>

#include <vector>

#include "pvr/yuv.h"

namespace {

TEST(Yuv, YuvToRgbAtTheEdges) {
  struct TCase {
    int y, u, v;
    uint8_t r, g, b;
  };
  const TCase cases[] = {
      {16, 128, 128, 0, 0, 0},       {235, 128, 128, 254, 254, 254},
      {255, 128, 128, 255, 255, 255}, {0, 128, 128, 0, 0, 0},
      {128, 0, 0, 0, 255, 0},         {128, 255, 255, 255, 0, 255},
      {128, 0, 255, 255, 77, 0},      {128, 255, 0, 0, 184, 255},
      {100, 90, 200, 212, 54, 21},
  };
  for (const TCase& c : cases) {
    const TRgb p = YuvToRgb(c.y, c.u, c.v);
    EXPECT_EQ(p.r, c.r) << c.y << " " << c.u << " " << c.v;
    EXPECT_EQ(p.g, c.g) << c.y << " " << c.u << " " << c.v;
    EXPECT_EQ(p.b, c.b) << c.y << " " << c.u << " " << c.v;
  }
}

// The index of the source byte behind each destination byte: converted
// once from a source holding the low bytes of the indices and once from one
// holding the high bytes.
std::vector<uint32_t> ConvertIndices(uint32_t width, uint32_t height, uint32_t sourceBytes,
                                     uint32_t offset, std::vector<uint8_t>* memoryOut) {
  std::vector<uint8_t> low(sourceBytes), high(sourceBytes);
  for (uint32_t k = 0; k < sourceBytes; ++k) {
    low[k] = static_cast<uint8_t>(k);
    high[k] = static_cast<uint8_t>(k >> 8);
  }
  const uint32_t bytes = width * height * 2;
  std::vector<uint8_t> a(0x800000 + 64, 0xEE), b(0x800000 + 64, 0xEE);
  ConvertYuv420(height, width, low.data(), sourceBytes, a.data(), offset);
  ConvertYuv420(height, width, high.data(), sourceBytes, b.data(), offset);
  std::vector<uint32_t> index(bytes);
  for (uint32_t k = 0; k < bytes && offset + k < a.size(); ++k)
    index[k] = a[offset + k] | b[offset + k] << 8;
  if (memoryOut) *memoryOut = a;
  return index;
}

TEST(Yuv, ConvertYuv420OneMacroblock) {
  const std::vector<uint32_t> at = ConvertIndices(16, 16, 384, 0, nullptr);
  auto group = [&](uint32_t row, uint32_t pair) {
    const uint32_t k = row * 32 + pair * 4;
    return std::vector<uint32_t>{at[k], at[k + 1], at[k + 2], at[k + 3]};
  };
  // U, Y(2p, r), V, Y(2p + 1, r); U at 0, V at 64, Y blocks at 128, 192
  // (top-right), 256 (bottom-left), 320 (bottom-right).
  EXPECT_EQ(group(0, 0), (std::vector<uint32_t>{0, 128, 64, 129}));
  EXPECT_EQ(group(15, 7), (std::vector<uint32_t>{63, 382, 127, 383}));
  // The seams between the Y blocks: columns 6-9, rows 7 and 8.
  EXPECT_EQ(group(7, 3), (std::vector<uint32_t>{27, 128 + 62, 64 + 27, 128 + 63}));
  EXPECT_EQ(group(7, 4), (std::vector<uint32_t>{28, 192 + 56, 64 + 28, 192 + 57}));
  EXPECT_EQ(group(8, 3), (std::vector<uint32_t>{35, 256 + 6, 64 + 35, 256 + 7}));
  EXPECT_EQ(group(8, 4), (std::vector<uint32_t>{36, 320 + 0, 64 + 36, 320 + 1}));
}

TEST(Yuv, ConvertYuv420MacroblockPlacementAndBounds) {
  // 32 x 32 pixels: four macroblocks, of which only 1.99 are available.
  std::vector<uint8_t> memory;
  std::vector<uint32_t> at = ConvertIndices(32, 32, 2 * 384 - 1, 0x1000, &memory);
  EXPECT_EQ(at[0], 0u);
  EXPECT_EQ(at[15 * 64 + 28], 63u);  // row 15, last pair of macroblock 0
  EXPECT_EQ(memory[0x1000 + 32], 0xEE);  // macroblock 1 not read
  EXPECT_EQ(memory[0x1000 + 16 * 64], 0xEE);

  at = ConvertIndices(32, 32, 4 * 384, 0, nullptr);
  EXPECT_EQ(at[32], 384u);             // macroblock (1, 0) at byte 32
  EXPECT_EQ(at[16 * 64], 2 * 384u);    // macroblock (0, 1) at row 16
  EXPECT_EQ(at[16 * 64 + 32], 3 * 384u);

  // A destination at the end of texture memory: the groups inside are
  // written, nothing past 8 MB.
  ConvertIndices(16, 16, 384, 0x800000 - 8, &memory);
  EXPECT_EQ(memory[0x800000 - 8], 0);
  EXPECT_EQ(memory[0x800000 - 4], 1);
  for (uint32_t k = 0x800000; k < memory.size(); ++k) ASSERT_EQ(memory[k], 0xEE) << k;
  ConvertIndices(16, 16, 384, 0xFFFFFFF0u, &memory);
  for (uint32_t k = 0; k < memory.size(); ++k) ASSERT_EQ(memory[k], 0xEE) << k;
}

}  // namespace
