/*
 * Turns a polygon header's texture words into a TTextureDesc, then uses it to size, locate and
 * decode the texture's largest level. DecodeTextureDescriptor has to run first: the extent, column
 * and mipmap-offset helpers all read its size, stride and layout flags. DecodeTexture looks up
 * paletted texels through the twiddled layout in a caller-supplied ARGB8888 palette. It sends
 * every other format through TTexelReader, which hides the twiddled, VQ and linear addressing
 * behind one At call.
 */
#include "pvr/texture_decode.h"

#include <cstring>

#include "pvr/yuv.h"

namespace {

// twiddle[i] spreads the bits of i so that bit k moves to bit 2k.
struct TTwiddleTable {
  uint32_t entry[1024];
  constexpr TTwiddleTable() : entry() {
    for (uint32_t i = 0; i < 1024; ++i) {
      uint32_t v = 0;
      // Example: i = 5 (binary 101) moves bits 0 and 2 to bits 0 and 4, giving 0b10001 = 17; ten
      // bits cover every masked coordinate up to 1023.
      for (uint32_t b = 0; b < 10; ++b) v |= ((i >> b) & 1) << (2 * b);
      entry[i] = v;
    }
  }
};
constexpr TTwiddleTable kTwiddle;

// expandN[i] = i * 255 / (2^N - 1), truncated.
uint32_t Expand(uint32_t value, uint32_t bits) { return value * 255 / ((1u << bits) - 1); }

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

// The 16-bit texel (row, column) of formats 0-3 in any layout.
struct TTexelReader {
  const TTextureDesc& desc;
  const uint8_t* source;
  uint32_t rowTexels;
  uint32_t offset;  // texels (16-bit) or bytes (VQ indices)

  // For VQ the offset first skips the 2048-byte codebook (256 entries of four 16-bit texels), then
  // the index bytes of the smaller mip levels.
  TTexelReader(const TTextureDesc& d, const uint8_t* s) : desc(d), source(s) {
    rowTexels = d.stride ? d.stride : d.width;
    if (d.vq)
      offset = 2048 + (d.mipmapped ? MipmapVqByteOffset(d.width) : 0);
    else
      offset = d.mipmapped ? MipmapTexelOffset(d.width) : 0;
  }

  uint16_t At(uint32_t row, uint32_t column) const {
    if (desc.vq) {
      // One VQ index covers a 2 x 2 block, so the coordinates and the twiddle dimensions are
      // halved; texel (5, 2) is in block (2, 1).
      const uint32_t br = row / 2, bc = column / 2;
      const uint32_t block = desc.twiddled
                                 ? TwiddledIndex(br, bc, desc.width / 2, desc.height / 2)
                                 : br * (desc.width / 2) + bc;
      const uint8_t code = source[offset + block];
      // Codebook entry: top-left, bottom-left, top-right, bottom-right.
      const uint32_t which = (column & 1) * 2 + (row & 1);
      return Load16(source + code * 8 + which * 2);
    }
    const uint32_t index = desc.twiddled ? TwiddledIndex(row, column, desc.width, desc.height)
                                         : row * rowTexels + column;
    return Load16(source + 2 * (offset + index));
  }
};

}  // namespace

TTextureDesc DecodeTextureDescriptor(uint32_t tsp, uint32_t tcw, uint32_t textControl) {
  TTextureDesc d;
  d.textureWord = tcw;
  d.format = (tcw >> 27) & 7;
  // Size fields 0-7 give 8 to 1024 texels; bits 5-3 = 3 gives 8 << 3 = 64.
  d.width = 8u << ((tsp >> 3) & 7);
  d.height = 8u << (tsp & 7);
  d.vq = (tcw >> 30) & 1;
  const bool paletted = d.format == E_TEX_PALETTE4 || d.format == E_TEX_PALETTE8;
  // The palette formats are always twiddled: their bits 26-21 select the
  // palette bank, not the layout.
  d.twiddled = paletted || !((tcw >> 26) & 1);
  d.mipmapped = d.twiddled && ((tcw >> 31) & 1);
  if (d.mipmapped) d.height = d.width;
  // Stride applies only when TCW bits 25-24 are both set; textControl 5 gives 160 texels, and 0
  // leaves stride 0, which later code reads as the width.
  if (!paletted && ((tcw >> 25) & 3) == 3) d.stride = 32 * (textControl & 0x1F);
  // Different TSP size bits under the same TCW still give different keys.
  d.key = static_cast<uint64_t>(tcw) << 32 | (tsp & 0x3F);
  return d;
}

bool TextureDeviceFormat(const TTextureDesc& desc, TTextureFormat* format) {
  switch (desc.format) {
    case E_TEX_ARGB1555: *format = E_FMT_A1R5G5B5; return true;
    case E_TEX_RGB565: *format = E_FMT_R5G6B5; return true;
    case E_TEX_ARGB4444: *format = E_FMT_A4R4G4B4; return true;
    case E_TEX_YUV422:
    case E_TEX_PALETTE4:
    case E_TEX_PALETTE8: *format = E_FMT_A8R8G8B8; return true;
    default: return false;
  }
}

// Sums the square levels below the largest; width 8 gives 3 + 1 + 4 + 16 = 24 texels.
uint32_t MipmapTexelOffset(uint32_t width) {
  uint32_t s = 0;
  for (uint32_t c = 1; c < width; c *= 2) s += c * c;
  return 3 + s;
}

uint32_t Mipmap4BitByteOffset(uint32_t width) { return MipmapTexelOffset(width) / 2; }

// One byte per 2 x 2 block of each smaller level; width 8 gives 1 + 1 + 4 = 6 bytes.
uint32_t MipmapVqByteOffset(uint32_t width) {
  uint32_t s = 1;
  for (uint32_t d = 1; d < width / 2; d *= 2) s += d * d;
  return s;
}

// A non-square texture is a run of m x m squares along its longer side. Example 16 x 8, texel (3,
// 10): entry[3] = 5, entry[10 & 7] << 1 = 8, so 13 + 64 * (0 + 1) = 77.
uint32_t TwiddledIndex(uint32_t row, uint32_t column, uint32_t width, uint32_t height) {
  const uint32_t m = width < height ? width : height;
  return (kTwiddle.entry[row & (m - 1)] | kTwiddle.entry[column & (m - 1)] << 1) +
         m * m * (row / m + column / m);
}

// Depends only on size and format, so mip levels, the VQ codebook and the stride never change the
// count.
uint32_t TextureCountedBytes(const TTextureDesc& desc) {
  const uint32_t texels = desc.width * desc.height;
  switch (desc.format) {
    case E_TEX_PALETTE4: return texels / 2;
    case E_TEX_PALETTE8: return texels;
    case E_TEX_BUMP:
    case E_TEX_RESERVED: return 0;
    default: return texels * 2;
  }
}

uint32_t TextureUploadColumns(const TTextureDesc& desc) {
  // Example: linear width 64 with stride 32 uploads 32 columns, while stride 128 still uploads 64.
  if (desc.twiddled || desc.vq || !desc.stride || desc.stride > desc.width) return desc.width;
  return desc.stride;
}

uint32_t TextureSourceExtent(const TTextureDesc& desc) {
  const uint32_t texels = desc.width * desc.height;
  const uint32_t mip = desc.mipmapped ? MipmapTexelOffset(desc.width) : 0;
  switch (desc.format) {
    case E_TEX_PALETTE4:
      return (desc.mipmapped ? Mipmap4BitByteOffset(desc.width) : 0) + texels / 2;
    case E_TEX_PALETTE8: return mip + texels;
    case E_TEX_BUMP:
    case E_TEX_RESERVED: return 0;
    default: break;
  }
  // Example: 8 x 8 VQ without mipmaps reads 2048 + 64 / 4 = 2064 bytes.
  if (desc.vq)
    return 2048 + (desc.mipmapped ? MipmapVqByteOffset(desc.width) : 0) + texels / 4;
  if (desc.twiddled) return 2 * (mip + texels);
  const uint32_t r = desc.stride ? desc.stride : desc.width;
  // The last row starts at (height - 1) * r and reads only the uploaded columns; height 4, width
  // 64, stride 32 gives 2 * (96 + 32) = 256.
  return 2 * ((desc.height - 1) * r + TextureUploadColumns(desc));
}

// Mode & 3 selects the word layout; each field is widened by Expand, so a 5-bit 31 becomes 255 and
// 16 becomes 131, and the 1555 alpha bit gives 0 or 255.
void ConvertPalette(uint32_t mode, uint32_t count, const uint32_t* source, uint32_t* out) {
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t w = source[k];
    switch (mode & 3) {
      case 0:
        out[k] = Argb((w >> 15) & 1 ? 0xFF : 0, Expand((w >> 10) & 31, 5),
                      Expand((w >> 5) & 31, 5), Expand(w & 31, 5));
        break;
      case 1:
        out[k] = Argb(0xFF, Expand((w >> 11) & 31, 5), Expand((w >> 5) & 63, 6),
                      Expand(w & 31, 5));
        break;
      case 2:
        out[k] = Argb(Expand((w >> 12) & 15, 4), Expand((w >> 8) & 15, 4),
                      Expand((w >> 4) & 15, 4), Expand(w & 15, 4));
        break;
      default: out[k] = w; break;
    }
  }
}

uint32_t PaletteBankStart(const TTextureDesc& desc) {
  // Sixty-four banks of 16 entries from bits 26-21 (value 3 gives entry 48), or four banks of 256
  // from bits 26-25.
  if (desc.format == E_TEX_PALETTE4) return 16 * ((desc.textureWord >> 21) & 0x3F);
  if (desc.format == E_TEX_PALETTE8) return 256 * ((desc.textureWord >> 25) & 3);
  return 0;
}

void DecodeTexture(const TTextureDesc& desc, const uint8_t* source, const uint32_t* palette,
                   uint8_t* destination, int32_t pitch) {
  const uint32_t w = desc.width, h = desc.height;
  const uint32_t columns = TextureUploadColumns(desc);
  if (desc.format == E_TEX_PALETTE8 || desc.format == E_TEX_PALETTE4) {
    const bool four = desc.format == E_TEX_PALETTE4;
    // Offset of the largest level in bytes: half the texel offset for 4-bit data, the texel offset
    // itself for 8-bit data.
    const uint32_t offset = !desc.mipmapped ? 0
                            : four          ? Mipmap4BitByteOffset(w)
                                            : MipmapTexelOffset(w);
    for (uint32_t i = 0; i < h; ++i) {
      // The signed multiply lets a negative pitch write the rows upward.
      uint32_t* row = reinterpret_cast<uint32_t*>(destination + static_cast<int32_t>(i) * pitch);
      for (uint32_t j = 0; j < w; ++j) {
        const uint32_t n = TwiddledIndex(i, j, w, h);
        // 4-bit: two texels a byte, the lower nibble first.
        const uint32_t index =
            four ? (source[offset + n / 2] >> (4 * (n & 1))) & 15 : source[offset + n];
        row[j] = palette[index];
      }
    }
    return;
  }
  const TTexelReader texel(desc, source);
  for (uint32_t i = 0; i < h; ++i) {
    uint8_t* row = destination + static_cast<int32_t>(i) * pitch;
    if (desc.format == E_TEX_YUV422) {
      // Pairs of texels share U (first) and V (second).
      uint32_t* out = reinterpret_cast<uint32_t*>(row);
      for (uint32_t j = 0; j + 1 < columns; j += 2) {
        const uint16_t f = texel.At(i, j), e = texel.At(i, j + 1);
        const int u = f & 0xFF, v = e & 0xFF;
        // Luma is in each texel's high byte, the shared chroma in its low byte.
        const TRgb p0 = YuvToRgb(f >> 8, u, v), p1 = YuvToRgb(e >> 8, u, v);
        out[j] = Argb(0xFF, p0.r, p0.g, p0.b);
        out[j + 1] = Argb(0xFF, p1.r, p1.g, p1.b);
      }
    } else {
      for (uint32_t j = 0; j < columns; ++j) {
        const uint16_t t = texel.At(i, j);
        // Formats 0-2 map to matching 16-bit device formats, so the texel is copied unchanged.
        memcpy(row + 2 * j, &t, 2);
      }
    }
  }
}
