// Texture decoding: the texture words of a polygon header (TSP size fields,
// texture control word) describe a texture in texture memory; these pure
// functions turn its bytes into the texels of one device texture.
//
// Formats (TCW bits 29-27): 0 ARGB1555, 1 RGB565, 2 ARGB4444, 3 YUV422,
// 5 4-bit palette, 6 8-bit palette; 4 (bump map) and 7 are not drawn.
// Layouts: twiddled (the row's bits in the even and the column's bits in the
// odd positions of the index, square by square along the longer side),
// vector-quantised (a 256-entry codebook of 2 x 2 blocks, then one index
// byte per block), or linear with rows of the texture's width or of the
// stride register.  A mipmapped texture stores its smaller levels first;
// only the largest is decoded.
#pragma once
#include <cstdint>

#include "platform/graphics_device.h"

enum TTexelFormat {
  E_TEX_ARGB1555 = 0,
  E_TEX_RGB565 = 1,
  E_TEX_ARGB4444 = 2,
  E_TEX_YUV422 = 3,
  E_TEX_BUMP = 4,
  E_TEX_PALETTE4 = 5,
  E_TEX_PALETTE8 = 6,
  E_TEX_RESERVED = 7
};

struct TTextureDesc {
  uint32_t width = 0;   // 8 << TSP bits 5-3
  uint32_t height = 0;  // 8 << TSP bits 2-0; the width when mipmapped
  uint32_t format = 0;  // TTexelFormat
  bool mipmapped = false;
  bool vq = false;
  bool twiddled = false;
  // Texels from one row to the next of a strided texture; 0 when the rows
  // are the width apart.
  uint32_t stride = 0;
  uint32_t textureWord = 0;  // the TCW
  uint64_t key = 0;          // TCW above, TSP size fields below
};

// The descriptor of the texture words; `textControl` is the stride register
// (its bits 4-0 count 32 texels).
TTextureDesc DecodeTextureDescriptor(uint32_t tsp, uint32_t tcw, uint32_t textControl);

// Byte offset in texture memory of the texture's source.
inline uint32_t TextureSourceOffset(uint32_t tcw) { return (tcw & 0xFFFFF) * 8; }

// The device format the texture is uploaded in; false for a format that is
// not drawn.
bool TextureDeviceFormat(const TTextureDesc& desc, TTextureFormat* format);

// Bytes read from the source's start: codebook, smaller levels and the
// decoded level, up to the last byte read.
uint32_t TextureSourceExtent(const TTextureDesc& desc);
// The texture's source size as the cache counts it: w * h * 2 for 16-bit
// formats, w * h for 8-bit and w * h / 2 for 4-bit palettes.
uint32_t TextureCountedBytes(const TTextureDesc& desc);
// Columns an upload writes: a strided texture narrower in stride than in
// width leaves the rest of its row alone.
uint32_t TextureUploadColumns(const TTextureDesc& desc);

// Offsets of the largest level of a mipmapped texture (0 otherwise): in
// texels for 16-bit and 8-bit data, in bytes for 4-bit data and VQ indices.
uint32_t MipmapTexelOffset(uint32_t width);
uint32_t Mipmap4BitByteOffset(uint32_t width);
uint32_t MipmapVqByteOffset(uint32_t width);

// The index of texel (row, column) in the twiddled layout of width x height.
uint32_t TwiddledIndex(uint32_t row, uint32_t column, uint32_t width, uint32_t height);

// Palette RAM words to ARGB8888 by PAL_RAM_CTRL mode: 0 ARGB1555, 1 RGB565,
// 2 ARGB4444, 3 ARGB8888.
void ConvertPalette(uint32_t mode, uint32_t count, const uint32_t* source, uint32_t* out);
// The first palette RAM entry of a paletted texture's bank.
uint32_t PaletteBankStart(const TTextureDesc& desc);

// Decodes the largest level from `source` (TextureSourceExtent bytes) into
// `TextureUploadColumns` x height texels at `destination`, rows `pitch`
// bytes apart, in the format TextureDeviceFormat names.  `palette` (256
// ARGB8888 words) serves formats 5 and 6.
void DecodeTexture(const TTextureDesc& desc, const uint8_t* source, const uint32_t* palette,
                   uint8_t* destination, int32_t pitch);
