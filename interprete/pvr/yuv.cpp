/*
 * Converts YUV to RGB in 16.16 fixed point, and rewrites YUV420 macroblocks as interleaved YUV422
 * texels in texture memory. Each macroblock becomes 16 rows of 32 bytes, with a U, Y, V, Y group
 * for every two pixels.
 */
#include "pvr/yuv.h"

#include "memory/memory_map.h"

namespace {

uint8_t Clamp(int32_t fixed) {
  const int32_t v = fixed >> 16;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

TRgb YuvToRgb(int y, int u, int v) {
  // Example: y = 16 with u = v = 128 gives black; y = 235 gives 76283 * 219 >> 16 = 254 on each
  // channel.
  const int32_t luma = 76283 * (y - 16);
  TRgb out;
  out.r = Clamp(luma + 104595 * (v - 128));
  out.g = Clamp(luma - 53281 * (v - 128) - 25624 * (u - 128));
  out.b = Clamp(luma + 132252 * (u - 128));
  return out;
}

uint32_t ConvertYuv420(uint32_t height, uint32_t width, const uint8_t* source,
                       uint32_t sourceBytes, uint8_t* textureMemory,
                       uint32_t destinationOffset) {
  const uint32_t across = width / 16;
  const uint32_t down = height / 16;
  uint32_t blocks = across * down;
  if (blocks > sourceBytes / kYuvMacroblockBytes) blocks = sourceBytes / kYuvMacroblockBytes;
  const uint64_t rowBytes = static_cast<uint64_t>(width) * 2;
  for (uint32_t k = 0; k < blocks; ++k) {
    const uint8_t* mb = source + k * kYuvMacroblockBytes;
    const uint8_t* u = mb;
    const uint8_t* v = mb + 64;
    const uint8_t* y = mb + 128;
    // Macroblock k goes to row k / across, column k % across; with width 64, k = 5 starts 16 * 128
    // + 32 bytes in.
    const uint64_t start =
        destinationOffset + (k / across) * 16 * rowBytes + (k % across) * 32;
    for (uint32_t r = 0; r < 16; ++r) {
      for (uint32_t p = 0; p < 8; ++p) {
        const uint64_t at = start + r * rowBytes + p * 4;
        if (at + 4 > kTextureMemorySize) continue;
        const uint32_t x = 2 * p;
        // (r / 8) * 2 + x / 8 picks the Y block; r = 9, x = 10 selects block 3, row 1.
        const uint8_t* yBlock = y + ((r / 8) * 2 + x / 8) * 64 + (r & 7) * 8;
        uint8_t* d = textureMemory + at;
        // Chroma has half the resolution both ways, so rows 2n and 2n + 1 share U and V row n.
        d[0] = u[(r / 2) * 8 + p];
        d[1] = yBlock[x & 7];
        d[2] = v[(r / 2) * 8 + p];
        d[3] = yBlock[(x + 1) & 7];
      }
    }
  }
  return blocks;
}
