#include "pvr/vertex_handlers.h"

#include <cstring>

#include "pvr/render_device.h"

namespace {

// A float as mantissa * 2^exponent (exact), or infinity or NaN.
struct TFloatParts {
  uint32_t mantissa;
  int exponent;
  bool negative;
  bool infinite;
  bool nan;
};

TFloatParts Split(float f) {
  uint32_t bits;
  memcpy(&bits, &f, 4);
  uint32_t e = (bits >> 23) & 0xFF, fraction = bits & 0x7FFFFF;
  TFloatParts p = {0, 0, (bits >> 31) != 0, false, false};
  if (e == 0xFF) {
    p.infinite = fraction == 0;
    p.nan = fraction != 0;
    p.mantissa = 1;
  } else if (e == 0) {  // zero or subnormal
    p.mantissa = fraction;
    p.exponent = -149;
  } else {
    p.mantissa = fraction | 0x800000;
    p.exponent = static_cast<int>(e) - 150;
  }
  return p;
}

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// An intensity times a face colour (A, R, G, B).
uint32_t IntensityColour(uint32_t intensityWord, const float face[4]) {
  float i = WordFloat(intensityWord);
  return Argb(UnitProductByte(i, face[0]), UnitProductByte(i, face[1]),
              UnitProductByte(i, face[2]), UnitProductByte(i, face[3]));
}

// Float colour words in the order A, R, G, B.
uint32_t FloatColour(const uint32_t* argb) {
  return PackFloatArgb(WordFloat(argb[1]), WordFloat(argb[2]), WordFloat(argb[3]),
                       WordFloat(argb[0]));
}

inline void Position(const uint32_t* b, TScreenVertex* v) {
  v->x = WordFloat(b[1]);
  v->y = WordFloat(b[2]);
  v->z = WordFloat(b[3]);
}

inline void Uv32(const uint32_t* b, TScreenVertex* v) {
  v->u = WordFloat(b[4]);
  v->v = WordFloat(b[5]);
}

// Both coordinates in one word: each half is the upper half of a float.
inline void Uv16(uint32_t word, TScreenVertex* v) {
  v->u = WordFloat(word & 0xFFFF0000);
  v->v = WordFloat(word << 16);
}

// A layout of 64 bytes whose first half is `first` and whose second half
// carries nothing this renderer uses.
inline void FirstHalfOnly(TVertexHandler first, const uint32_t* b, TScreenVertex* v) {
  if (g_taInputState != E_TA_EXPECT_PARAMETER) return;
  first(b, v);
  g_taInputState = E_TA_EXPECT_VERTEX_HALF;
}

// A float-coloured 64-byte layout: texture coordinates by `uv` first,
// the base and offset colours second.
template <void (*Uv)(const uint32_t*, TScreenVertex*)>
void TexFloat(const uint32_t* b, TScreenVertex* v) {
  if (g_taInputState == E_TA_EXPECT_PARAMETER) {
    Position(b, v);
    Uv(b, v);
    g_taInputState = E_TA_EXPECT_VERTEX_HALF;
    return;
  }
  v->colour = FloatColour(b);
  v->offset = FloatColour(b + 4);
}

void Uv16FromW4(const uint32_t* b, TScreenVertex* v) { Uv16(b[4], v); }

}  // namespace

uint32_t UnitProductByte(float x, float y) {
  TFloatParts a = Split(x), b = Split(y);
  if (a.nan || b.nan) return 0;
  // A zero factor (also infinity times zero, a NaN) gives 0.
  if ((!a.infinite && a.mantissa == 0) || (!b.infinite && b.mantissa == 0)) return 0;
  if (a.negative != b.negative) return 0;
  if (a.infinite || b.infinite) return 255;
  // The product is p * 2^e with p below 2^48, so p * 255 fits 64 bits.
  uint64_t p = static_cast<uint64_t>(a.mantissa) * b.mantissa;
  int e = a.exponent + b.exponent;
  if (e >= 0) return 255;
  int shift = -e;
  if (shift >= 64) return 0;
  if ((p >> shift) != 0) return 255;  // at least 1
  return static_cast<uint32_t>((p * 255) >> shift);
}

uint32_t PackFloatArgb(float r, float g, float b, float a) {
  return Argb(UnitProductByte(a, 1.0f), UnitProductByte(r, 1.0f),
              UnitProductByte(g, 1.0f), UnitProductByte(b, 1.0f));
}

void TaVertexPacked(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  v->colour = b[6];
}

void TaVertexFloat(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  v->colour = FloatColour(b + 4);
}

void TaVertexIntensity(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  v->colour = IntensityColour(b[6], g_taFaceColour);
}

void TaVertexPackedTwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  v->colour = b[4];
}

void TaVertexIntensityTwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  v->colour = IntensityColour(b[4], g_taFaceColour);
}

void TaVertexTexPacked(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  Uv32(b, v);
  v->colour = b[6];
  v->offset = b[7];
}

void TaVertexTexPacked16(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  Uv16(b[4], v);
  v->colour = b[6];
  v->offset = b[7];
}

void TaVertexTexIntensity(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  Uv32(b, v);
  v->colour = IntensityColour(b[6], g_taFaceColour);
  v->offset = IntensityColour(b[7], g_taFaceOffsetColour);
}

void TaVertexTexIntensity16(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  Position(b, v);
  Uv16(b[4], v);
  v->colour = IntensityColour(b[6], g_taFaceColour);
  v->offset = IntensityColour(b[7], g_taFaceOffsetColour);
}

void TaVertexTexFloat(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  TexFloat<Uv32>(b, v);
}

void TaVertexTexFloat16(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  TexFloat<Uv16FromW4>(b, v);
}

void TaVertexTexPackedTwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  FirstHalfOnly(TaVertexTexPacked, b, v);
}

void TaVertexTexPacked16TwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  FirstHalfOnly(TaVertexTexPacked16, b, v);
}

void TaVertexTexIntensityTwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  FirstHalfOnly(TaVertexTexIntensity, b, v);
}

void TaVertexTexIntensity16TwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  FirstHalfOnly(TaVertexTexIntensity16, b, v);
}

void TaVertexModifier(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  if (g_taInputState == E_TA_EXPECT_PARAMETER) g_taInputState = E_TA_EXPECT_VERTEX_HALF;
}

void TaVertexSprite(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  TScreenVertex& a = v[E_STAGING_A];
  TScreenVertex& bb = v[E_STAGING_B];
  a.x = WordFloat(b[1]);
  a.y = WordFloat(b[2]);
  a.z = WordFloat(b[3]);
  bb.x = WordFloat(b[4]);
  bb.y = WordFloat(b[5]);
  bb.z = WordFloat(b[6]);
  v[E_STAGING_C].x = WordFloat(b[7]);
  g_taInputState = E_TA_EXPECT_SPRITE_HALF;
}

void TaCompleteSprite(const uint32_t b[kTaBlockWords], TScreenVertex* v) {
  TScreenVertex& a = v[E_STAGING_A];
  TScreenVertex& c = v[E_STAGING_C];
  TScreenVertex& d = v[E_STAGING_D];
  c.y = WordFloat(b[0]);
  c.z = WordFloat(b[1]);
  d.x = WordFloat(b[2]);
  d.y = WordFloat(b[3]);
  d.z = c.z;  // the sprite is flat: D has no depth of its own
  Uv16(b[5], &a);
  Uv16(b[6], &v[E_STAGING_B]);
  Uv16(b[7], &c);
  d.u = a.u;
  d.v = c.v;
  for (int k = E_STAGING_A; k <= E_STAGING_D; ++k) {
    v[k].colour = g_taSpriteColour;
    v[k].offset = 0;
  }
}

void TaTakeFaceColours(const uint32_t block[kTaBlockWords]) {
  for (int k = 0; k < 4; ++k) {
    g_taFaceColour[k] = WordFloat(block[k]);
    g_taFaceOffsetColour[k] = WordFloat(block[4 + k]);
  }
}

namespace {

// The handlers of one colour type, by texture, 16-bit UV and two volumes.
struct THandlerSet {
  TVertexHandler untextured, untexturedTwoVolumes, textured, texturedTwoVolumes, uv16,
      uv16TwoVolumes;
};

const THandlerSet kPacked = {TaVertexPacked,      TaVertexPackedTwoVol,
                             TaVertexTexPacked,   TaVertexTexPackedTwoVol,
                             TaVertexTexPacked16, TaVertexTexPacked16TwoVol};
// Float colours have no two-volume layouts of their own.
const THandlerSet kFloat = {TaVertexFloat,      TaVertexFloat,      TaVertexTexFloat,
                            TaVertexTexFloat,   TaVertexTexFloat16, TaVertexTexFloat16};
const THandlerSet kIntensity = {TaVertexIntensity,      TaVertexIntensityTwoVol,
                                TaVertexTexIntensity,   TaVertexTexIntensityTwoVol,
                                TaVertexTexIntensity16, TaVertexTexIntensity16TwoVol};

}  // namespace

void TaSelectVertexHandler(const uint32_t header[kTaBlockWords]) {
  uint32_t pcw = header[0];
  const THandlerSet* set = &kIntensity;
  switch (PcwColourType(pcw)) {
    case E_TA_COLOUR_PACKED:
      set = &kPacked;
      break;
    case E_TA_COLOUR_FLOAT:
      set = &kFloat;
      break;
    case E_TA_COLOUR_INTENSITY:
      // Its face colour: in w4-w7, or in the second half of a 64-byte
      // header.
      if (PcwOffsetColour(pcw) || PcwTwoVolumes(pcw))
        g_taInputState = E_TA_EXPECT_HEADER_HALF;
      else
        for (int k = 0; k < 4; ++k) g_taFaceColour[k] = WordFloat(header[4 + k]);
      break;
    default:  // the previous face colour stays
      break;
  }
  bool twoVolumes = PcwTwoVolumes(pcw);
  if (!PcwTextured(pcw))
    g_taVertexHandler = twoVolumes ? set->untexturedTwoVolumes : set->untextured;
  else if (PcwUv16(pcw))
    g_taVertexHandler = twoVolumes ? set->uv16TwoVolumes : set->uv16;
  else
    g_taVertexHandler = twoVolumes ? set->texturedTwoVolumes : set->textured;
}

float TaMapDepth(float z, float nearest) {
  float depth = 0.49f * z + 0.01f;
  // Written so that a NaN depth takes the near bound too.
  if (!(depth >= nearest)) depth = nearest;
  if (depth > 0.99f) depth = 0.99f;
  return depth;
}

void TaFinishVertex(TScreenVertex* v, float nearest) {
  v->x -= 0.5f;
  v->y -= 0.5f;
  v->rhw = g_maxVertexW * v->z;
  v->z = TaMapDepth(v->z, nearest);
}
