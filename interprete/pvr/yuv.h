// YUV colour conversion: one YUV422 pair to RGB, and the YUV420
// macroblocks of channel-2 DMA into YUV422 texels in texture memory.
#pragma once
#include <cstdint>

struct TRgb {
  uint8_t r, g, b;
};

// Y, U, V bytes to R, G, B in 16.16 fixed point, each clamped to 0-255.
TRgb YuvToRgb(int y, int u, int v);

// Bytes of one 16 x 16 macroblock: U (8 x 8), V (8 x 8), then four 8 x 8 Y
// blocks (top-left, top-right, bottom-left, bottom-right).
constexpr uint32_t kYuvMacroblockBytes = 384;

// Converts the macroblocks at `source` (row by row, left to right, for a
// picture of `width` x `height` pixels, multiples of 16) into YUV422 texels
// at `destinationOffset` of the 8 MB `textureMemory`, `width` * 2 bytes a
// row.  Only whole macroblocks of the `sourceBytes` available are read, and
// only bytes inside the 8 MB are written.  Returns the macroblocks read.
uint32_t ConvertYuv420(uint32_t height, uint32_t width, const uint8_t* source,
                       uint32_t sourceBytes, uint8_t* textureMemory,
                       uint32_t destinationOffset);
