// Texture decoding against hand-computed texels.  Sources hold their own
// texel index as each texel's value, so a decoded picture shows the
// permutation; the twiddled order is checked against a bit-by-bit
// interleave written here.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pvr/texture_decode.h"
#include "pvr/yuv.h"

namespace {

// Row bit b to index bit 2b, column bit b to index bit 2b + 1; squares of
// min(w, h) follow one another along the longer side.
uint32_t MortonOracle(uint32_t row, uint32_t column, uint32_t w, uint32_t h) {
  const uint32_t m = w < h ? w : h;
  uint32_t index = 0;
  for (uint32_t b = 0; (1u << b) < m; ++b) {
    index |= ((row >> b) & 1) << (2 * b);
    index |= ((column >> b) & 1) << (2 * b + 1);
  }
  return index + m * m * (row / m + column / m);
}

// TSP size fields for a w x h texture.
uint32_t SizeBits(uint32_t w, uint32_t h) {
  uint32_t u = 0, v = 0;
  while ((8u << u) < w) ++u;
  while ((8u << v) < h) ++v;
  return u << 3 | v;
}

constexpr uint32_t kNonTwiddled = 1u << 26;
constexpr uint32_t kStrided = 1u << 25;
constexpr uint32_t kMipmapped = 1u << 31;
constexpr uint32_t kVq = 1u << 30;
uint32_t Format(uint32_t f) { return f << 27; }

// A 16-bit source whose texel k holds k.
std::vector<uint8_t> IndexedTexels16(uint32_t count) {
  std::vector<uint8_t> s(count * 2);
  for (uint32_t k = 0; k < count; ++k) {
    uint16_t v = static_cast<uint16_t>(k);
    memcpy(&s[2 * k], &v, 2);
  }
  return s;
}

struct TDecoded {
  std::vector<uint8_t> texels;
  uint32_t pitch;
  uint16_t At16(uint32_t i, uint32_t j) const {
    uint16_t v;
    memcpy(&v, &texels[i * pitch + 2 * j], 2);
    return v;
  }
  uint32_t At32(uint32_t i, uint32_t j) const {
    uint32_t v;
    memcpy(&v, &texels[i * pitch + 4 * j], 4);
    return v;
  }
};

TDecoded Decode(const TTextureDesc& d, const std::vector<uint8_t>& source,
                const uint32_t* palette = nullptr) {
  TDecoded out;
  // A pitch wider than the row: nothing may depend on rows being packed.
  out.pitch = d.width * 4 + 12;
  out.texels.assign(out.pitch * d.height, 0xCD);
  EXPECT_LE(TextureSourceExtent(d), source.size());
  DecodeTexture(d, source.data(), palette, out.texels.data(), static_cast<int32_t>(out.pitch));
  return out;
}

TEST(TextureDescriptor, FieldsOfTheTextureWords) {
  struct TCase {
    uint32_t tsp, tcw, textControl;
    uint32_t width, height, format, stride;
    bool twiddled, mipmapped, vq;
  };
  const TCase cases[] = {
      {SizeBits(16, 8), Format(2), 0, 16, 8, 2, 0, true, false, false},
      {SizeBits(1024, 1024), Format(1) | kVq, 0, 1024, 1024, 1, 0, true, false, true},
      // Mipmapped: square, as wide as the width field says.
      {SizeBits(64, 8), Format(0) | kMipmapped, 0, 64, 64, 0, 0, true, true, false},
      // Not twiddled: never mipmapped.
      {SizeBits(64, 8), Format(0) | kMipmapped | kNonTwiddled, 0, 64, 8, 0, 0, false, false,
       false},
      // Strided: 32 texels per unit of bits 4-0 only.
      {SizeBits(1024, 8), Format(1) | kNonTwiddled | kStrided, 0xFFFFFF25, 1024, 8, 1, 160,
       false, false, false},
      {SizeBits(8, 8), Format(3) | kNonTwiddled | kStrided, 0x1F, 8, 8, 3, 992, false, false,
       false},
      // Stride select without the non-twiddled bit is no stride.
      {SizeBits(8, 8), Format(1) | kStrided, 5, 8, 8, 1, 0, true, false, false},
      // Palette formats: bits 26-21 are the bank; always twiddled, and
      // mipmapped by bit 31 alone.
      {SizeBits(32, 8), Format(5) | kMipmapped | kNonTwiddled | kStrided, 5, 32, 32, 5, 0,
       true, true, false},
      {SizeBits(8, 16), Format(6) | kNonTwiddled | kStrided, 5, 8, 16, 6, 0, true, false,
       false},
  };
  for (const TCase& c : cases) {
    const TTextureDesc d = DecodeTextureDescriptor(c.tsp, c.tcw, c.textControl);
    SCOPED_TRACE(testing::Message() << std::hex << "tcw " << c.tcw);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.format, c.format);
    EXPECT_EQ(d.stride, c.stride);
    EXPECT_EQ(d.twiddled, c.twiddled);
    EXPECT_EQ(d.mipmapped, c.mipmapped);
    EXPECT_EQ(d.vq, c.vq);
    EXPECT_EQ(d.key, uint64_t(c.tcw) << 32 | (c.tsp & 0x3F));
  }
  // The key keeps only the size fields of the TSP word.
  EXPECT_EQ(DecodeTextureDescriptor(0xFFFFFFC0 | 9, 7, 0).key, uint64_t(7) << 32 | 9);
  EXPECT_EQ(TextureSourceOffset(0xFFFFFFFF), 0x7FFFF8u);
  TTextureFormat f;
  EXPECT_FALSE(TextureDeviceFormat(DecodeTextureDescriptor(0, Format(4), 0), &f));
  EXPECT_FALSE(TextureDeviceFormat(DecodeTextureDescriptor(0, Format(7), 0), &f));
}

TEST(TextureDecode, TwiddledOrderMatchesTheBitInterleave) {
  const uint32_t sizes[][2] = {{8, 8}, {16, 8}, {8, 16}, {64, 8}, {32, 32}, {8, 1024}};
  for (const auto& s : sizes) {
    const uint32_t w = s[0], h = s[1];
    const TTextureDesc d = DecodeTextureDescriptor(SizeBits(w, h), Format(2), 0);
    const TDecoded out = Decode(d, IndexedTexels16(w * h));
    for (uint32_t i = 0; i < h; ++i)
      for (uint32_t j = 0; j < w; ++j)
        ASSERT_EQ(out.At16(i, j), MortonOracle(i, j, w, h)) << w << "x" << h << " " << i << "," << j;
  }
  // The hand-computed cases.
  TDecoded out = Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(2), 0), IndexedTexels16(64));
  EXPECT_EQ(out.At16(1, 0), 1);
  EXPECT_EQ(out.At16(0, 1), 2);
  EXPECT_EQ(out.At16(7, 7), 63);
  out = Decode(DecodeTextureDescriptor(SizeBits(16, 8), Format(2), 0), IndexedTexels16(128));
  EXPECT_EQ(out.At16(0, 8), 64);
}

TEST(TextureDecode, MipmapOffsetsOfTheLargestLevel) {
  EXPECT_EQ(MipmapTexelOffset(8), 24u);
  EXPECT_EQ(MipmapTexelOffset(16), 88u);
  EXPECT_EQ(MipmapTexelOffset(1024), 3u + 349525u);  // 3 + (4^10 - 1) / 3
  EXPECT_EQ(Mipmap4BitByteOffset(8), 12u);
  EXPECT_EQ(MipmapVqByteOffset(8), 6u);
  EXPECT_EQ(MipmapVqByteOffset(16), 22u);

  // 16-bit: byte 48 is texel 24.
  TDecoded out = Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(0) | kMipmapped, 0),
                        IndexedTexels16(24 + 64));
  EXPECT_EQ(out.At16(0, 0), 24);
  EXPECT_EQ(out.At16(0, 1), 26);

  uint32_t identity[256];
  for (uint32_t k = 0; k < 256; ++k) identity[k] = k;
  // 8-bit: byte 24.
  std::vector<uint8_t> bytes(24 + 64);
  for (uint32_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k);
  out = Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(6) | kMipmapped, 0), bytes, identity);
  EXPECT_EQ(out.At32(0, 0), 24u);
  EXPECT_EQ(out.At32(1, 0), 25u);
  // 4-bit: byte 12, lower nibble first.
  std::vector<uint8_t> nibbles(12 + 32, 0);
  nibbles[12] = 0x21;
  out = Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(5) | kMipmapped, 0), nibbles,
               identity);
  EXPECT_EQ(out.At32(0, 0), 1u);
  EXPECT_EQ(out.At32(1, 0), 2u);
  // VQ: indices from byte 2,048 + 6.
  std::vector<uint8_t> vq(2048 + 6 + 16, 0);
  for (uint32_t e = 0; e < 256; ++e)
    for (uint32_t t = 0; t < 4; ++t) {
      uint16_t v = static_cast<uint16_t>(e * 4 + t);
      memcpy(&vq[e * 8 + t * 2], &v, 2);
    }
  vq[2048 + 6] = 9;
  out = Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(1) | kMipmapped | kVq, 0), vq);
  EXPECT_EQ(out.At16(0, 0), 36);
}

TEST(TextureDecode, VectorQuantisedBlocks) {
  // Codebook entry e: texels 4e (top-left), 4e+1 (bottom-left), 4e+2
  // (top-right), 4e+3 (bottom-right).
  std::vector<uint8_t> source(2048 + 16);
  for (uint32_t e = 0; e < 256; ++e)
    for (uint32_t t = 0; t < 4; ++t) {
      uint16_t v = static_cast<uint16_t>(e * 4 + t);
      memcpy(&source[e * 8 + t * 2], &v, 2);
    }
  for (uint32_t k = 0; k < 16; ++k) source[2048 + k] = static_cast<uint8_t>(100 + k);

  // Linear indices: block (bi, bj) is index bi * 4 + bj.
  TDecoded out =
      Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(1) | kVq | kNonTwiddled, 0), source);
  EXPECT_EQ(out.At16(0, 0), 400);  // entry 100, TL
  EXPECT_EQ(out.At16(1, 0), 401);  // BL
  EXPECT_EQ(out.At16(0, 1), 402);  // TR
  EXPECT_EQ(out.At16(1, 1), 403);  // BR
  EXPECT_EQ(out.At16(0, 2), 404);  // block (0, 1): entry 101
  EXPECT_EQ(out.At16(2, 0), 416);  // block (1, 0): entry 104

  // Twiddled indices: block (bi, bj) is index Morton(bi, bj) of a 4 x 4 map.
  out = Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(1) | kVq, 0), source);
  for (uint32_t bi = 0; bi < 4; ++bi)
    for (uint32_t bj = 0; bj < 4; ++bj)
      EXPECT_EQ(out.At16(2 * bi + 1, 2 * bj + 1), (100 + MortonOracle(bi, bj, 4, 4)) * 4 + 3);
}

TEST(TextureDecode, FourBitNibbleOrder) {
  uint32_t palette[256];
  for (uint32_t k = 0; k < 256; ++k) palette[k] = 0xFF000000u | k * 0x010101u;
  std::vector<uint8_t> source(32, 0);
  source[0] = 0x21;  // nibbles 1 (0,0) and 2 (1,0)
  source[1] = 0x43;  // nibbles 3 (0,1) and 4 (1,1)
  source[2] = 0x65;  // the next 2 x 2 block: (2,0) and (3,0)
  const TDecoded out = Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(5), 0), source, palette);
  EXPECT_EQ(out.At32(0, 0), palette[1]);
  EXPECT_EQ(out.At32(1, 0), palette[2]);
  EXPECT_EQ(out.At32(0, 1), palette[3]);
  EXPECT_EQ(out.At32(1, 1), palette[4]);
  EXPECT_EQ(out.At32(2, 0), palette[5]);
  EXPECT_EQ(out.At32(3, 0), palette[6]);
  EXPECT_EQ(out.At32(7, 7), palette[0]);
}

TEST(TexturePalette, ModesAtBoundaryValues) {
  struct TCase {
    uint32_t mode, word, argb;
  };
  const TCase cases[] = {
      {0, 0x8000, 0xFF000000}, {0, 0x7FFF, 0x00FFFFFF}, {0, 0x0421, 0x00080808},
      {0, 0xFFFF0000, 0x00000000},  // only the low 16 bits count
      {0, 0x7C00, 0x00FF0000},
      {1, 0xFFFF, 0xFFFFFFFF}, {1, 0x0821, 0xFF080408}, {1, 0x0000, 0xFF000000},
      {1, 0x07E0, 0xFF00FF00},
      {2, 0xF000, 0xFF000000}, {2, 0x1234, 0x11223344}, {2, 0x0FFF, 0x00FFFFFF},
      {3, 0x12345678, 0x12345678}, {3, 0x80FF0001, 0x80FF0001},
  };
  for (const TCase& c : cases) {
    uint32_t out = 0xDEADBEEF;
    ConvertPalette(c.mode, 1, &c.word, &out);
    EXPECT_EQ(out, c.argb) << "mode " << c.mode << std::hex << " word " << c.word;
  }
  EXPECT_EQ(PaletteBankStart(DecodeTextureDescriptor(0, Format(5) | 63u << 21, 0)), 1008u);
  EXPECT_EQ(PaletteBankStart(DecodeTextureDescriptor(0, Format(6) | 3u << 25, 0)), 768u);
  EXPECT_EQ(PaletteBankStart(DecodeTextureDescriptor(0, Format(6) | 1u << 24, 0)), 0u);
}

TEST(TextureDecode, StridedRows) {
  // Stride 640 in a 1024-wide texture: 640 columns, rows 640 texels apart.
  TTextureDesc d = DecodeTextureDescriptor(SizeBits(1024, 8), Format(1) | kNonTwiddled | kStrided,
                                           20);
  EXPECT_EQ(TextureUploadColumns(d), 640u);
  EXPECT_EQ(TextureSourceExtent(d), 2u * 8 * 640);
  TDecoded out = Decode(d, IndexedTexels16(8 * 640));
  EXPECT_EQ(out.At16(0, 639), 639);
  EXPECT_EQ(out.At16(1, 0), 640);
  EXPECT_EQ(out.At16(7, 639), 7 * 640 + 639);
  EXPECT_EQ(out.At16(0, 640), 0xCDCD);  // left alone

  // A stride wider than the texture: the texture's width, rows 32 apart;
  // the extent ends at the last texel read.
  d = DecodeTextureDescriptor(SizeBits(8, 8), Format(1) | kNonTwiddled | kStrided, 1);
  EXPECT_EQ(TextureUploadColumns(d), 8u);
  EXPECT_EQ(TextureSourceExtent(d), 2u * (7 * 32 + 8));
  out = Decode(d, IndexedTexels16(7 * 32 + 8));
  EXPECT_EQ(out.At16(1, 0), 32);
  EXPECT_EQ(out.At16(7, 7), 7 * 32 + 7);

  // Not strided: rows of the width.
  d = DecodeTextureDescriptor(SizeBits(16, 8), Format(1) | kNonTwiddled, 20);
  out = Decode(d, IndexedTexels16(128));
  EXPECT_EQ(out.At16(1, 0), 16);
}

TEST(TextureDecode, SourceExtents) {
  struct TCase {
    uint32_t tsp, tcw, extent, counted;
  };
  const TCase cases[] = {
      {SizeBits(8, 8), Format(0), 128, 128},
      {SizeBits(8, 8), Format(0) | kMipmapped, 176, 128},
      {SizeBits(1024, 1024), Format(1), 2u << 20, 2u << 20},
      {SizeBits(8, 8), Format(1) | kVq, 2048 + 16, 128},
      {SizeBits(8, 8), Format(1) | kVq | kMipmapped, 2048 + 6 + 16, 128},
      {SizeBits(8, 8), Format(5) | kMipmapped, 12 + 32, 32},
      {SizeBits(16, 8), Format(6), 128, 128},
      {SizeBits(8, 8), Format(4), 0, 0},
      {SizeBits(8, 8), Format(7), 0, 0},
  };
  for (const TCase& c : cases) {
    const TTextureDesc d = DecodeTextureDescriptor(c.tsp, c.tcw, 0);
    EXPECT_EQ(TextureSourceExtent(d), c.extent) << std::hex << c.tcw;
    EXPECT_EQ(TextureCountedBytes(d), c.counted) << std::hex << c.tcw;
  }
}

TEST(TextureDecode, Yuv422PairsShareUAndV) {
  // Row 0: pair (Y0 = 100, U = 90), (Y1 = 235, V = 200); linear layout.
  std::vector<uint8_t> source(128, 0);
  const uint8_t pair[4] = {90, 100, 200, 235};
  memcpy(&source[0], pair, 4);
  const TDecoded out =
      Decode(DecodeTextureDescriptor(SizeBits(8, 8), Format(3) | kNonTwiddled, 0), source);
  const TRgb p0 = YuvToRgb(100, 90, 200), p1 = YuvToRgb(235, 90, 200);
  EXPECT_EQ(out.At32(0, 0), 0xFF000000u | p0.r << 16 | p0.g << 8 | p0.b);
  EXPECT_EQ(out.At32(0, 1), 0xFF000000u | p1.r << 16 | p1.g << 8 | p1.b);
  EXPECT_EQ(out.At32(0, 0), 0xFFD43615u);  // (212, 54, 21), by hand
}

}  // namespace
