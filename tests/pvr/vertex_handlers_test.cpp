// The vertex parameter handlers: block words decoded into the staging
// vertex, checked against hand-computed words, under both rounding modes a
// guest can leave in MXCSR and the x87 control word; and the collectors'
// vertex mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/fp_control.h"
#include "pvr/render_device.h"
#include "pvr/vertex_handlers.h"

namespace {

uint32_t Bits(float f) {
  uint32_t w;
  memcpy(&w, &f, 4);
  return w;
}

constexpr uint32_t kNan = 0x7FC00000;
constexpr uint32_t kInf = 0x7F800000;
constexpr uint32_t kSentinel = 0xEEEEEEEE;  // a field the handler must not touch
const uint32_t kOne = Bits(1.0f), kHalf = Bits(0.5f), kQuarter = Bits(0.25f),
               kTwo = Bits(2.0f), kThreeQuarters = Bits(0.75f), kOneAndHalf = Bits(1.5f),
               kMinusHalf = Bits(-0.5f);

// The staging vertex as eight words, in field order.
struct TWords {
  uint32_t x, y, z, rhw, colour, offset, u, v;
};

TWords Words(const TScreenVertex& v) {
  TWords w;
  memcpy(&w, &v, sizeof w);
  return w;
}

void Fill(TScreenVertex* v) { memset(v, 0xEE, sizeof *v); }

bool operator==(const TWords& a, const TWords& b) { return memcmp(&a, &b, sizeof a) == 0; }

std::ostream& operator<<(std::ostream& o, const TWords& w) {
  return o << std::hex << "{" << w.x << " " << w.y << " " << w.z << " " << w.rhw << " "
           << w.colour << " " << w.offset << " " << w.u << " " << w.v << "}";
}

// Face colours used by the intensity rows: A 1.0, R 0.5, G 0.25, B 2.0 and
// offset A 0, R 1.0, G 0.5, B NaN.
void SetFaces() {
  const float face[4] = {1.0f, 0.5f, 0.25f, 2.0f};
  float offset[4] = {0.0f, 1.0f, 0.5f, 0.0f};
  uint32_t nan = kNan;
  memcpy(&offset[3], &nan, 4);
  memcpy(g_taFaceColour, face, sizeof face);
  memcpy(g_taFaceOffsetColour, offset, sizeof offset);
}

struct TRow {
  const char* name;
  TVertexHandler handler;
  uint32_t first[8];
  bool twoBlocks;
  uint32_t second[8];
  TWords expected;
};

// w1-w3 of every first half: x 1.0, y 2.0, z 0.5.
#define POS 0xE0000000u, kOne, kTwo, kHalf
#define S kSentinel

std::vector<TRow> Rows() {
  return {
      {"packed", TaVertexPacked, {POS, 1, 2, 0x80FF4020, 3}, false, {},
       {kOne, kTwo, kHalf, S, 0x80FF4020, S, S, S}},
      // A 1.0, R 1.5 (0xFF, no carry into A), G -0.5 (0), B NaN (0).
      {"float clamps", TaVertexFloat, {POS, kOne, kOneAndHalf, kMinusHalf, kNan}, false, {},
       {kOne, kTwo, kHalf, S, 0xFFFF0000, S, S, S}},
      // A 0.5 (127.5), R +inf, G 0.25 (63.75), B 1.0.
      {"float truncates", TaVertexFloat, {POS, kHalf, kInf, kQuarter, kOne}, false, {},
       {kOne, kTwo, kHalf, S, 0x7FFF3FFF, S, S, S}},
      // Intensity 0.5 times the face: A 0.5, R 0.25, G 0.125, B 1.0.
      {"intensity", TaVertexIntensity, {POS, 0, 0, kHalf, 0}, false, {},
       {kOne, kTwo, kHalf, S, 0x7F3F1FFF, S, S, S}},
      {"intensity NaN", TaVertexIntensity, {POS, 0, 0, kNan, 0}, false, {},
       {kOne, kTwo, kHalf, S, 0, S, S, S}},
      // Untextured two volumes: volume 0's colour in w4, volume 1's in w5,
      // w6 and w7 padding.
      {"packed two volumes", TaVertexPackedTwoVol, {POS, 0x80FF4020, 0x11223344, 5, 6}, false,
       {}, {kOne, kTwo, kHalf, S, 0x80FF4020, S, S, S}},
      {"intensity two volumes", TaVertexIntensityTwoVol, {POS, kHalf, kOne, kOne, kOne}, false,
       {}, {kOne, kTwo, kHalf, S, 0x7F3F1FFF, S, S, S}},
      {"tex packed", TaVertexTexPacked, {POS, kQuarter, kThreeQuarters, 0x11223344, 0x55667788},
       false, {}, {kOne, kTwo, kHalf, S, 0x11223344, 0x55667788, kQuarter, kThreeQuarters}},
      {"tex packed 16 u", TaVertexTexPacked16, {POS, 0x3F800000, 9, 0x11223344, 0x55667788},
       false, {}, {kOne, kTwo, kHalf, S, 0x11223344, 0x55667788, kOne, 0}},
      {"tex packed 16 v", TaVertexTexPacked16, {POS, 0x00003F80, 9, 1, 2}, false, {},
       {kOne, kTwo, kHalf, S, 1, 2, 0, kOne}},
      // Offset: intensity 1.0 times (0, 1.0, 0.5, NaN).
      {"tex intensity", TaVertexTexIntensity, {POS, kQuarter, kHalf, kHalf, kOne}, false, {},
       {kOne, kTwo, kHalf, S, 0x7F3F1FFF, 0x00FF7F00, kQuarter, kHalf}},
      {"tex intensity 16", TaVertexTexIntensity16, {POS, 0x3E803F40, 9, kOne, kHalf}, false, {},
       {kOne, kTwo, kHalf, S, 0xFF7F3FFF, 0x007F3F00, kQuarter, kThreeQuarters}},
      // Second half: A 1.0, R 1.5, G 0.5, B -0.5; offset A 0, R 0, G 1, B 0.25.
      {"tex float", TaVertexTexFloat, {POS, kQuarter, kHalf, 7, 8}, true,
       {kOne, kOneAndHalf, kHalf, kMinusHalf, 0, 0, kOne, kQuarter},
       {kOne, kTwo, kHalf, S, 0xFFFF7F00, 0x0000FF3F, kQuarter, kHalf}},
      {"tex float 16", TaVertexTexFloat16, {POS, 0x3F800000, kHalf, 7, 8}, true,
       {kNan, kInf, kMinusHalf, kOne, kHalf, kHalf, kHalf, kHalf},
       {kOne, kTwo, kHalf, S, 0x00FF00FF, 0x7F7F7F7F, kOne, 0}},
      // Two volumes: the second block changes nothing.
      {"tex packed two volumes", TaVertexTexPackedTwoVol, {POS, kQuarter, kHalf, 5, 6}, true,
       {kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne},
       {kOne, kTwo, kHalf, S, 5, 6, kQuarter, kHalf}},
      {"tex packed 16 two volumes", TaVertexTexPacked16TwoVol, {POS, 0x00003F80, 0, 5, 6}, true,
       {kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne},
       {kOne, kTwo, kHalf, S, 5, 6, 0, kOne}},
      {"tex intensity two volumes", TaVertexTexIntensityTwoVol,
       {POS, kQuarter, kHalf, kHalf, kOne}, true, {kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne},
       {kOne, kTwo, kHalf, S, 0x7F3F1FFF, 0x00FF7F00, kQuarter, kHalf}},
      {"tex intensity 16 two volumes", TaVertexTexIntensity16TwoVol,
       {POS, 0x3F800000, 0, kOne, kOne}, true, {kOne, kOne, kOne, kOne, kOne, kOne, kOne, kOne},
       {kOne, kTwo, kHalf, S, 0xFF7F3FFF, 0x00FF7F00, kOne, 0}},
      // A modifier triangle leaves the vertex as it was.
      {"modifier", TaVertexModifier, {POS, 1, 2, 3, 4}, true, {5, 6, 7, 8, 9, 10, 11, 12},
       {S, S, S, S, S, S, S, S}},
  };
}

#undef POS
#undef S

// Runs every row and returns the decoded words.
std::vector<TWords> DecodeAll() {
  std::vector<TWords> out;
  for (const TRow& r : Rows()) {
    SetFaces();
    TScreenVertex v;
    Fill(&v);
    g_taInputState = E_TA_EXPECT_PARAMETER;
    r.handler(r.first, &v);
    EXPECT_EQ(g_taInputState, r.twoBlocks ? E_TA_EXPECT_VERTEX_HALF : E_TA_EXPECT_PARAMETER)
        << r.name;
    if (r.twoBlocks) r.handler(r.second, &v);
    g_taInputState = E_TA_EXPECT_PARAMETER;
    out.push_back(Words(v));
  }
  return out;
}

// The rounding modes a guest can leave behind, in both units.
class RoundingMode {
 public:
  RoundingMode(uint32_t mxcsr, uint16_t x87) : mxcsr_(GetMxcsr()), x87_(GetX87Control()) {
    SetMxcsr(mxcsr);
    SetX87Control(x87);
  }
  ~RoundingMode() {
    SetMxcsr(mxcsr_);
    SetX87Control(x87_);
  }

 private:
  uint32_t mxcsr_;
  uint16_t x87_;
};

TEST(VertexHandlers, DecodeBlocksUnderEitherRoundingMode) {
  std::vector<TRow> rows = Rows();
  std::vector<TWords> nearest, towardZero;
  {
    RoundingMode mode(kMxcsrRoundNearest, kX87DefaultControl);
    nearest = DecodeAll();
  }
  {
    RoundingMode mode(kMxcsrRoundToZero, X87RoundTowardZero(kX87DefaultControl));
    towardZero = DecodeAll();
  }
  ASSERT_EQ(nearest.size(), rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(nearest[k], rows[k].expected) << rows[k].name;
    EXPECT_EQ(towardZero[k], rows[k].expected) << rows[k].name;
  }
}

// Colour bytes: the exact product, clamped, truncated; NaN is 0 and
// infinities clamp.  Near the byte boundaries a rounded product would
// land on the next byte.
TEST(VertexHandlers, ColourBytesAreExact) {
  const float justBelowOne = std::nextafter(1.0f, 0.0f);
  const float inf = INFINITY;
  struct {
    float x, y;
    uint32_t byte;
  } rows[] = {
      {1.0f, 1.0f, 255},  {1.5f, 1.0f, 255},   {-0.5f, 1.0f, 0},  {-0.5f, -2.0f, 255},
      {0.5f, 1.0f, 127},  {0.5f, 0.5f, 63},    {0.0f, inf, 0},    {inf, 0.5f, 255},
      {-inf, 0.5f, 0},    {NAN, 1.0f, 0},      {1.0f, NAN, 0},    {-0.0f, 1.0f, 0},
      {1e-30f, 1e-30f, 0}, {1e30f, 1e30f, 255}, {1e-45f, 1.0f, 0},
      {justBelowOne, 1.0f, 254}, {justBelowOne, justBelowOne, 254},
      {1.0f / 255.0f, 1.0f, 1},  // 1/255 in float lies just above 1/255
      {2.0f / 255.0f, 0.5f, 1},
  };
  for (auto& r : rows)
    EXPECT_EQ(UnitProductByte(r.x, r.y), r.byte) << r.x << " * " << r.y;
  EXPECT_EQ(PackFloatArgb(1.5f, 0.5f, -1.0f, 0.25f), 0x3FFF7F00u);
}

// A sprite's corners: A, B and C.x from the first block; C.y, C.z, D from
// the second, D.z = C.z, texture coordinates in the 16-bit form with
// D.u = A.u and D.v = C.v; the sprite colour on all four, offset 0.
TEST(VertexHandlers, SpriteCorners) {
  TScreenVertex v[4];
  for (TScreenVertex& x : v) Fill(&x);
  g_taInputState = E_TA_EXPECT_PARAMETER;
  g_taSpriteColour = 0x80402010;
  const uint32_t first[8] = {0xE0000000, Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), Bits(6), Bits(7)};
  const uint32_t second[8] = {Bits(8), Bits(9), Bits(10), Bits(11), 0xDEAD, 0x3F803E80, 0x40004080,
                              0x3F003E00};
  TaVertexSprite(first, v);
  EXPECT_EQ(g_taInputState, E_TA_EXPECT_SPRITE_HALF);
  TaCompleteSprite(second, v);
  g_taInputState = E_TA_EXPECT_PARAMETER;
  const float expected[4][5] = {
      // x, y, z, u, v
      {1, 2, 3, 1.0f, 0.25f},
      {4, 5, 6, 2.0f, 4.0f},
      {7, 8, 9, 0.5f, 0.125f},
      {10, 11, 9, 1.0f, 0.125f},
  };
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, expected[k][0]) << k;
    EXPECT_EQ(v[k].y, expected[k][1]) << k;
    EXPECT_EQ(v[k].z, expected[k][2]) << k;
    EXPECT_EQ(v[k].u, expected[k][3]) << k;
    EXPECT_EQ(v[k].v, expected[k][4]) << k;
    EXPECT_EQ(v[k].colour, 0x80402010u) << k;
    EXPECT_EQ(v[k].offset, 0u) << k;
    EXPECT_EQ(Words(v[k]).rhw, kSentinel) << k;
  }
}

// Intensity headers: a type 2 header's own face colour (w4-w7), a type 3
// header keeping it, a 64-byte type 2 header asking for its second half.
TEST(VertexHandlers, SelectionTakesTheFaceColours) {
  g_taInputState = E_TA_EXPECT_PARAMETER;
  const uint32_t type2[8] = {0x80000020, 0, 0, 0, kOne, kHalf, kQuarter, kTwo};
  TaSelectVertexHandler(type2);
  EXPECT_EQ(g_taVertexHandler, TaVertexIntensity);
  EXPECT_EQ(g_taFaceColour[1], 0.5f);
  EXPECT_EQ(g_taFaceColour[3], 2.0f);
  const uint32_t type3[8] = {0x80000038, 0, 0, 0, 0, 0, 0, 0};
  TaSelectVertexHandler(type3);
  EXPECT_EQ(g_taVertexHandler, TaVertexTexIntensity);
  EXPECT_EQ(g_taFaceColour[1], 0.5f);
  EXPECT_EQ(g_taInputState, E_TA_EXPECT_PARAMETER);
  for (uint32_t pcw : {0x80000024u, 0x80000060u}) {  // offset, two volumes
    TaSelectVertexHandler(std::vector<uint32_t>{pcw, 0, 0, 0, 0, 0, 0, 0}.data());
    EXPECT_EQ(g_taInputState, E_TA_EXPECT_HEADER_HALF) << std::hex << pcw;
    EXPECT_EQ(g_taFaceColour[1], 0.5f);
    g_taInputState = E_TA_EXPECT_PARAMETER;
  }
  const uint32_t half[8] = {kHalf, kOne, kTwo, 0, kQuarter, kThreeQuarters, 0, kOne};
  TaTakeFaceColours(half);
  EXPECT_EQ(g_taFaceColour[0], 0.5f);
  EXPECT_EQ(g_taFaceColour[2], 2.0f);
  EXPECT_EQ(g_taFaceOffsetColour[0], 0.25f);
  EXPECT_EQ(g_taFaceOffsetColour[3], 1.0f);
}

}  // namespace
