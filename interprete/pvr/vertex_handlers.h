// The vertex parameter handlers: one per vertex layout that a polygon or
// sprite header announces, each decoding a vertex block into the staging
// vertex.  The layouts of 64 bytes ask the parser for the second half by
// setting g_taInputState; called again in that state they finish the vertex.
//
// The handlers run inside guest stores, under the guest's rounding mode:
// every float-to-integer step here is exact integer arithmetic, so the
// colour words never depend on the mode.
#pragma once
#include <cstdint>

#include "pvr/ta_input_state.h"

// Chooses g_taVertexHandler for the polygon header `header` (its PCW's
// colour type, texture, 16-bit UV and two-volume bits) and takes the face
// colours of an intensity header: from w4-w7, or, for a 64-byte header,
// from the second half (g_taInputState = E_TA_EXPECT_HEADER_HALF).
void TaSelectVertexHandler(const uint32_t header[kTaBlockWords]);

// The second half of a 64-byte intensity header: face colour from w0-w3,
// face offset colour from w4-w7.
void TaTakeFaceColours(const uint32_t block[kTaBlockWords]);

// Untextured, 32 bytes.
void TaVertexPacked(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexFloat(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexIntensity(const uint32_t b[kTaBlockWords], TScreenVertex* v);
// Untextured, two volumes, 32 bytes: volume 0's base colour (packed) or
// intensity in w4, volume 1's in w5.  Only volume 0 is drawn.
void TaVertexPackedTwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexIntensityTwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v);
// Textured, 32 bytes.
void TaVertexTexPacked(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexTexPacked16(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexTexIntensity(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexTexIntensity16(const uint32_t b[kTaBlockWords], TScreenVertex* v);
// Textured, 64 bytes: float colours in the second half.
void TaVertexTexFloat(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexTexFloat16(const uint32_t b[kTaBlockWords], TScreenVertex* v);
// Textured, two volumes, 64 bytes: the first volume is used, the second
// half is consumed.
void TaVertexTexPackedTwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexTexPacked16TwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexTexIntensityTwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v);
void TaVertexTexIntensity16TwoVol(const uint32_t b[kTaBlockWords], TScreenVertex* v);

// A modifier-volume triangle: two blocks, no usable vertex.
void TaVertexModifier(const uint32_t b[kTaBlockWords], TScreenVertex* v);

// A sprite's first half: corners A and B and C.x into staging records
// `v`[0..2]; asks for the second half (E_TA_EXPECT_SPRITE_HALF).
void TaVertexSprite(const uint32_t b[kTaBlockWords], TScreenVertex* v);
// The sprite's second half: the rest of C, corner D, the texture
// coordinates (16-bit form, D.u = A.u, D.v = C.v) and the colours of all
// four records v[0..3].
void TaCompleteSprite(const uint32_t b[kTaBlockWords], TScreenVertex* v);

// Each of r, g, b, a clamped to [0, 1] (NaN as 0), times 255, truncated:
// A << 24 | R << 16 | G << 8 | B.
uint32_t PackFloatArgb(float r, float g, float b, float a);
// floor(clamp(x * y, 0, 1) * 255) of the exact product; NaN gives 0.
uint32_t UnitProductByte(float x, float y);

// The depth a received 1/w `z` is drawn at: 0.49 z + 0.01, kept within
// [`nearest`, 0.99] (a NaN takes `nearest`).  The batched back end's floor
// is 0.01, the strip-array back end's 0.001.
float TaMapDepth(float z, float nearest);
// Turns a decoded vertex into what the device draws: pixel centres (x and
// y minus 0.5), reciprocal w g_maxVertexW * z, depth TaMapDepth(z).
void TaFinishVertex(TScreenVertex* v, float nearest);
