// The OpenGL device, drawing headless on llvmpipe: pixels read back from
// the back buffer and the window's picture against values computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/gl_device.h"
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include "shell/boot.h"
#include "shell/main_window.h"
#include "support/gl_test_support.h"

using namespace gl_test;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;

bool Near(const uint8_t* p, const int expected[4], int tolerance, int channels = 4) {
  for (int i = 0; i < channels; ++i)
    if (std::abs(p[i] - expected[i]) > tolerance) return false;
  return true;
}

std::string Rgba(const uint8_t* p) {
  char s[40];
  snprintf(s, sizeof s, "(%d,%d,%d,%d)", p[0], p[1], p[2], p[3]);
  return s;
}

// Screen-space barycentric weights of (px, py) in triangle t.
void Barycentric(const TVertex32 t[3], float px, float py, double w[3]) {
  const double x0 = t[0].x, y0 = t[0].y, x1 = t[1].x, y1 = t[1].y, x2 = t[2].x, y2 = t[2].y;
  const double d = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
  w[0] = ((y1 - y2) * (px - x2) + (x2 - x1) * (py - y2)) / d;
  w[1] = ((y2 - y0) * (px - x2) + (x0 - x2) * (py - y2)) / d;
  w[2] = 1.0 - w[0] - w[1];
}

class GlDeviceTest : public CGlDeviceTest {
 protected:
  void BeginFrame(float depth = 1.0f) {
    ASSERT_TRUE(device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, depth));
  }
  void DrawTriangle(const TVertex32 t[3]) {
    ASSERT_TRUE(device_->DrawPrimitiveUP(E_PT_TRIANGLELIST, 1, t, sizeof(TVertex32)));
  }
  // Pixels of the triangle whose centres lie inside by a margin, checked
  // against `expected(weights)`.
  template <typename F>
  void CheckTriangle(const TPixels& p, const TVertex32 t[3], int tolerance, F expected) {
    int inside = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        double w[3];
        Barycentric(t, static_cast<float>(x), static_cast<float>(y), w);
        if (w[0] < 0.03 || w[1] < 0.03 || w[2] < 0.03) continue;
        ++inside;
        int e[4];
        expected(w, e);
        ASSERT_TRUE(Near(p.At(x, y), e, tolerance, 3))
            << "pixel " << x << "," << y << " is " << Rgba(p.At(x, y)) << ", expected ("
            << e[0] << "," << e[1] << "," << e[2] << ")";
      }
    EXPECT_GT(inside, 300);
  }
};

// A quad from (9.5, 9.5) to (19.5, 19.5), drawn as the renderer places a
// guest quad from (10, 10) to (20, 20), covers exactly pixels 10 to 19; it
// comes from a vertex buffer with a stream offset and a start vertex.
TEST_F(GlDeviceTest, QuadCoversExactlyItsPixels) {
  std::unique_ptr<CDeviceVertexBuffer> vb(device_->CreateVertexBuffer(
      8 * sizeof(TVertex32), kUsageDynamic | kUsageWriteOnly,
      kFvfXyzrhwDiffuseSpecularTex1, E_POOL_DEFAULT));
  ASSERT_NE(vb, nullptr);
  void* data = nullptr;
  ASSERT_TRUE(vb->Lock(0, 0, &data, kLockDiscard | kLockNoSysLock));
  TVertex32* v = static_cast<TVertex32*>(data);
  TVertex32 junk = {300, 300, 0.5f, 1, kGreen, 0, 0, 0};
  for (int i = 0; i < 8; ++i) v[i] = junk;
  Quad(v + 3, 10, 10, 20, 20, 0.5f, kRed);
  EXPECT_FLOAT_EQ(v[3].x, 9.5f);
  EXPECT_FLOAT_EQ(v[6].y, 19.5f);
  ASSERT_TRUE(vb->Unlock());

  BeginFrame();
  ASSERT_TRUE(device_->SetStreamSource(0, vb.get(), 2 * sizeof(TVertex32), sizeof(TVertex32)));
  ASSERT_TRUE(device_->DrawPrimitive(E_PT_TRIANGLESTRIP, 1, 2));
  // A draw that would read past the buffer is refused.
  EXPECT_FALSE(device_->DrawPrimitive(E_PT_TRIANGLESTRIP, 5, 2));
  EXPECT_FALSE(device_->DrawPrimitive(E_PT_TRIANGLESTRIP, 0xFFFFFFF0u, 2));
  TPixels p = BackBuffer();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool in = x >= 10 && x < 20 && y >= 10 && y < 20;
      const int e[4] = {in ? 255 : 0, 0, 0, 255};
      ASSERT_TRUE(Near(p.At(x, y), e, 0)) << x << "," << y << " " << Rgba(p.At(x, y));
    }
}

// Gouraud shading with equal rhw: colours are the barycentric mix.
TEST_F(GlDeviceTest, GouraudTriangleMatchesBarycentricColours) {
  const TVertex32 t[3] = {{4, 3, 0.5f, 1, Argb(255, 255, 0, 0), 0, 0, 0},
                          {90, 12, 0.5f, 1, Argb(255, 0, 255, 0), 0, 0, 0},
                          {20, 60, 0.5f, 1, Argb(255, 0, 0, 255), 0, 0, 0}};
  BeginFrame();
  DrawTriangle(t);
  TPixels p = BackBuffer();
  CheckTriangle(p, t, 2, [](const double w[3], int e[4]) {
    e[0] = static_cast<int>(std::lround(255 * w[0]));
    e[1] = static_cast<int>(std::lround(255 * w[1]));
    e[2] = static_cast<int>(std::lround(255 * w[2]));
  });
}

// Unequal rhw: colours follow the perspective-correct formula, and scaling
// every rhw by the same factor changes nothing; garbage rhw does no harm.
TEST_F(GlDeviceTest, PerspectiveCorrectInterpolation) {
  const float rhw[3] = {1.0f, 0.2f, 0.5f};
  TVertex32 t[3] = {{4, 3, 0.5f, rhw[0], Argb(255, 255, 0, 0), 0, 0, 0},
                    {90, 12, 0.5f, rhw[1], Argb(255, 0, 255, 0), 0, 0, 0},
                    {20, 60, 0.5f, rhw[2], Argb(255, 0, 0, 255), 0, 0, 0}};
  BeginFrame();
  DrawTriangle(t);
  TPixels p = BackBuffer();
  CheckTriangle(p, t, 2, [&](const double w[3], int e[4]) {
    const double d = w[0] * rhw[0] + w[1] * rhw[1] + w[2] * rhw[2];
    for (int i = 0; i < 3; ++i) e[i] = static_cast<int>(std::lround(255 * w[i] * rhw[i] / d));
  });

  for (TVertex32& v : t) v.rhw *= 1e6f;
  BeginFrame();
  DrawTriangle(t);
  TPixels scaled = BackBuffer();
  int differ = 0;
  for (size_t i = 0; i < p.rgba.size(); ++i)
    if (std::abs(p.rgba[i] - scaled.rgba[i]) > 1) ++differ;
  EXPECT_EQ(differ, 0);

  const float garbage[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
  for (float g : garbage) {
    t[1].rhw = g;
    DrawTriangle(t);
  }
}

// Each pair of blend factors against the formula, on a destination with
// stored alpha.
TEST_F(GlDeviceTest, BlendFactorsFollowTheFormula) {
  const int src[4] = {51, 230, 102, 89};   // R, G, B, A
  const int dst[4] = {204, 77, 128, 153};
  BeginFrame();
  TVertex32 q[4];
  Quad(q, 0, 0, 40, 40, 0.5f, Argb(dst[3], dst[0], dst[1], dst[2]));
  ASSERT_TRUE(DrawQuad(q));
  device_->SetRenderState(E_RS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(E_RS_ZFUNC, E_CMP_ALWAYS);
  for (int s = E_BLEND_ZERO; s <= E_BLEND_INVDESTCOLOR; ++s)
    for (int d = E_BLEND_ZERO; d <= E_BLEND_INVDESTCOLOR; ++d) {
      ASSERT_TRUE(device_->SetRenderState(E_RS_SRCBLEND, s));
      ASSERT_TRUE(device_->SetRenderState(E_RS_DESTBLEND, d));
      const float x = 4.0f * (s - 1), y = 4.0f * (d - 1);
      Quad(q, x, y, x + 4, y + 4, 0.5f, Argb(src[3], src[0], src[1], src[2]));
      ASSERT_TRUE(DrawQuad(q));
    }
  TPixels p = BackBuffer();
  auto factor = [&](int f, int ch) -> double {
    const double S = src[ch] / 255.0, D = dst[ch] / 255.0;
    const double Sa = src[3] / 255.0, Da = dst[3] / 255.0;
    switch (f) {
      case E_BLEND_ZERO: return 0;
      case E_BLEND_ONE: return 1;
      case E_BLEND_SRCCOLOR: return S;
      case E_BLEND_INVSRCCOLOR: return 1 - S;
      case E_BLEND_SRCALPHA: return Sa;
      case E_BLEND_INVSRCALPHA: return 1 - Sa;
      case E_BLEND_DESTALPHA: return Da;
      case E_BLEND_INVDESTALPHA: return 1 - Da;
      case E_BLEND_DESTCOLOR: return D;
      default: return 1 - D;
    }
  };
  for (int s = E_BLEND_ZERO; s <= E_BLEND_INVDESTCOLOR; ++s)
    for (int d = E_BLEND_ZERO; d <= E_BLEND_INVDESTCOLOR; ++d) {
      int e[4];
      for (int ch = 0; ch < 4; ++ch) {
        double v = src[ch] / 255.0 * factor(s, ch) + dst[ch] / 255.0 * factor(d, ch);
        e[ch] = static_cast<int>(std::lround(255 * std::min(1.0, v)));
      }
      const uint8_t* got = p.At(4 * (s - 1) + 2, 4 * (d - 1) + 2);
      EXPECT_TRUE(Near(got, e, 1)) << "src " << s << " dest " << d << ": " << Rgba(got)
                                   << " expected (" << e[0] << "," << e[1] << "," << e[2]
                                   << "," << e[3] << ")";
    }
}

// Each depth function on two overlapping quads: the second, at a depth
// below, equal to or above the first, shows where the function passes.
TEST_F(GlDeviceTest, DepthFunctionsOnOverlappingQuads) {
  const float depths[3] = {0.25f, 0.5f, 0.75f};
  BeginFrame();
  TVertex32 q[4];
  device_->SetRenderState(E_RS_ZFUNC, E_CMP_ALWAYS);
  Quad(q, 0, 0, 32, 12, 0.5f, kRed);
  ASSERT_TRUE(DrawQuad(q));
  for (int f = E_CMP_NEVER; f <= E_CMP_ALWAYS; ++f)
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(device_->SetRenderState(E_RS_ZFUNC, f));
      const float x = 4.0f * (f - 1), y = 4.0f * i;
      Quad(q, x, y, x + 4, y + 4, depths[i], kGreen);
      ASSERT_TRUE(DrawQuad(q));
    }
  TPixels p = BackBuffer();
  for (int f = E_CMP_NEVER; f <= E_CMP_ALWAYS; ++f)
    for (int i = 0; i < 3; ++i) {
      const float z = depths[i], old = 0.5f;
      bool pass = false;
      switch (f) {
        case E_CMP_NEVER: pass = false; break;
        case E_CMP_LESS: pass = z < old; break;
        case E_CMP_EQUAL: pass = z == old; break;
        case E_CMP_LESSEQUAL: pass = z <= old; break;
        case E_CMP_GREATER: pass = z > old; break;
        case E_CMP_NOTEQUAL: pass = z != old; break;
        case E_CMP_GREATEREQUAL: pass = z >= old; break;
        default: pass = true; break;
      }
      const int e[4] = {pass ? 0 : 255, pass ? 255 : 0, 0, 255};
      EXPECT_TRUE(Near(p.At(4 * (f - 1) + 2, 4 * i + 2), e, 0))
          << "function " << f << " depth " << z;
    }
}

// Each cull mode on both windings; which winding is clockwise on screen is
// worked out here from the corners.
TEST_F(GlDeviceTest, CullModesOnBothWindings) {
  const TVertex32 clockwise[3] = {{0, 0, 0.5f, 1, kGreen, 0, 0, 0},
                                  {10, 0, 0.5f, 1, kGreen, 0, 0, 0},
                                  {0, 10, 0.5f, 1, kGreen, 0, 0, 0}};
  // With y downwards, a positive cross product turns clockwise.
  const double cross = (clockwise[1].x - clockwise[0].x) * (clockwise[2].y - clockwise[0].y) -
                       (clockwise[1].y - clockwise[0].y) * (clockwise[2].x - clockwise[0].x);
  ASSERT_GT(cross, 0);
  const int modes[3] = {E_CULL_NONE, E_CULL_CW, E_CULL_CCW};
  BeginFrame();
  for (int m = 0; m < 3; ++m)
    for (int winding = 0; winding < 2; ++winding) {
      TVertex32 t[3] = {clockwise[0], clockwise[1], clockwise[2]};
      if (winding == 1) std::swap(t[1], t[2]);
      for (TVertex32& v : t) {
        v.x += 12.0f * m;
        v.y += 12.0f * winding;
      }
      ASSERT_TRUE(device_->SetRenderState(E_RS_CULLMODE, modes[m]));
      DrawTriangle(t);
    }
  TPixels p = BackBuffer();
  for (int m = 0; m < 3; ++m)
    for (int winding = 0; winding < 2; ++winding) {
      const bool isClockwise = winding == 0;
      const bool culled = (modes[m] == E_CULL_CW && isClockwise) ||
                          (modes[m] == E_CULL_CCW && !isClockwise);
      const int e[4] = {0, culled ? 0 : 255, 0, 255};
      EXPECT_TRUE(Near(p.At(12 * m + 2, 12 * winding + 2), e, 0))
          << "mode " << modes[m] << (isClockwise ? " clockwise" : " counter-clockwise");
    }
}

// A 4 x 4 texture whose texels tell their column and row, point-sampled
// with u and v from -0.25 to 1.25 under each addressing mode.
TEST_F(GlDeviceTest, AddressModesFromMinusAQuarterToOneAndAQuarter) {
  std::unique_ptr<CDeviceTexture> tex(
      device_->CreateTexture(4, 4, 1, 0, E_FMT_A8R8G8B8, E_POOL_MANAGED));
  ASSERT_NE(tex, nullptr);
  TLockedRect lr;
  ASSERT_TRUE(tex->LockRect(0, &lr, nullptr, kLockNoSysLock));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
          Argb(255, 40 + 50 * x, 40 + 50 * y, 0);
  ASSERT_TRUE(tex->UnlockRect(0));
  device_->SetTexture(0, tex.get());
  device_->SetTextureStageState(0, E_TSS_COLOROP, E_TOP_SELECTARG1);
  const int modes[3] = {E_TADDRESS_WRAP, E_TADDRESS_MIRROR, E_TADDRESS_CLAMP};
  const int kSize = 24;
  BeginFrame();
  for (int mu = 0; mu < 3; ++mu)
    for (int mv = 0; mv < 3; ++mv) {
      ASSERT_TRUE(device_->SetSamplerState(0, E_SAMP_ADDRESSU, modes[mu]));
      ASSERT_TRUE(device_->SetSamplerState(0, E_SAMP_ADDRESSV, modes[mv]));
      TVertex32 q[4];
      const float x = 30.0f * mu, y = 30.0f * mv;
      Quad(q, x, y, x + kSize, y + kSize, 0.5f, 0xFFFFFFFF, -0.25f, -0.25f, 1.25f, 1.25f);
      ASSERT_TRUE(DrawQuad(q));
    }
  auto address = [](int mode, double t) {  // t in texels
    const int i = static_cast<int>(std::floor(t));
    if (mode == E_TADDRESS_CLAMP) return std::min(3, std::max(0, i));
    if (mode == E_TADDRESS_WRAP) return ((i % 4) + 4) % 4;
    const int period = ((i % 8) + 8) % 8;  // mirror: 0 1 2 3 3 2 1 0
    return period < 4 ? period : 7 - period;
  };
  TPixels p = BackBuffer();
  for (int mu = 0; mu < 3; ++mu)
    for (int mv = 0; mv < 3; ++mv)
      for (int j = 0; j < kSize; ++j)
        for (int i = 0; i < kSize; ++i) {
          const double u = -0.25 + (i + 0.5) * 1.5 / kSize;
          const double v = -0.25 + (j + 0.5) * 1.5 / kSize;
          const int e[4] = {40 + 50 * address(modes[mu], 4 * u),
                            40 + 50 * address(modes[mv], 4 * v), 0, 255};
          ASSERT_TRUE(Near(p.At(30 * mu + i, 30 * mv + j), e, 0))
              << "modes " << modes[mu] << "," << modes[mv] << " at " << i << "," << j;
        }
}

// Alpha tests on texels of a 4-bit alpha format with alpha 0, 1 and 15:
// the texture's alpha is compared as a byte (1 is 17) with the reference.
TEST_F(GlDeviceTest, AlphaTestsOnFourBitAlpha) {
  std::unique_ptr<CDeviceTexture> tex(
      device_->CreateTexture(3, 1, 1, 0, E_FMT_A4R4G4B4, E_POOL_MANAGED));
  ASSERT_NE(tex, nullptr);
  TLockedRect lr;
  ASSERT_TRUE(tex->LockRect(0, &lr, nullptr, 0));
  const uint16_t texels[3] = {0x0FFF, 0x1FFF, 0xFFFF};
  memcpy(lr.bits, texels, sizeof texels);
  ASSERT_TRUE(tex->UnlockRect(0));
  device_->SetTexture(0, tex.get());
  device_->SetSamplerState(0, E_SAMP_MINFILTER, E_TEXF_POINT);
  device_->SetSamplerState(0, E_SAMP_MAGFILTER, E_TEXF_POINT);
  device_->SetRenderState(E_RS_ALPHATESTENABLE, 1);
  struct TCase {
    uint32_t ref, func;
    bool shown[3];
  } cases[] = {
      {0, E_CMP_GREATER, {false, true, true}},      // punch-through
      {8, E_CMP_GREATEREQUAL, {false, true, true}},  // the overlay font
      {17, E_CMP_GREATER, {false, false, true}},
      {17, E_CMP_EQUAL, {false, true, false}},
      {255, E_CMP_LESS, {true, true, false}},
      {0, E_CMP_NEVER, {false, false, false}},
  };
  BeginFrame();
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    ASSERT_TRUE(device_->SetRenderState(E_RS_ALPHAREF, cases[c].ref));
    ASSERT_TRUE(device_->SetRenderState(E_RS_ALPHAFUNC, cases[c].func));
    TVertex32 q[4];
    Quad(q, 0, 4.0f * c, 12, 4.0f * c + 4, 0.5f, 0xFFFFFFFF);
    ASSERT_TRUE(DrawQuad(q));
  }
  TPixels p = BackBuffer();
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c)
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(p.At(4 * i + 2, 4 * static_cast<int>(c) + 2)[1], cases[c].shown[i] ? 255 : 0)
          << "case " << c << " texel " << i;
}

// Stage 0's operations with a texture, and without one: then the diffuse
// colour and alpha whatever the operation, so untextured polygons never
// turn white.
TEST_F(GlDeviceTest, StageOperationsAndTheNoTextureRule) {
  std::unique_ptr<CDeviceTexture> tex(
      device_->CreateTexture(1, 1, 1, 0, E_FMT_A8R8G8B8, E_POOL_MANAGED));
  ASSERT_NE(tex, nullptr);
  TLockedRect lr;
  ASSERT_TRUE(tex->LockRect(0, &lr, nullptr, 0));
  const int T[4] = {200, 100, 40, 120};
  *static_cast<uint32_t*>(lr.bits) = Argb(T[3], T[0], T[1], T[2]);
  ASSERT_TRUE(tex->UnlockRect(0));
  const int D[4] = {80, 160, 240, 64};
  const uint32_t diffuse = Argb(D[3], D[0], D[1], D[2]);
  const int ops[4] = {E_TOP_SELECTARG1, E_TOP_SELECTARG2, E_TOP_MODULATE,
                      E_TOP_BLENDDIFFUSEALPHA};
  auto apply = [&](int op, int ch) -> int {
    const double t = T[ch] / 255.0, d = D[ch] / 255.0, da = D[3] / 255.0;
    double v = op == E_TOP_SELECTARG1   ? t
               : op == E_TOP_SELECTARG2 ? d
               : op == E_TOP_MODULATE   ? t * d
                                        : t * da + d * (1 - da);
    return static_cast<int>(std::lround(255 * v));
  };
  BeginFrame();
  for (int textured = 0; textured < 2; ++textured)
    for (int c = 0; c < 4; ++c)
      for (int a = 0; a < 4; ++a) {
        device_->SetTexture(0, textured ? tex.get() : nullptr);
        ASSERT_TRUE(device_->SetTextureStageState(0, E_TSS_COLOROP, ops[c]));
        ASSERT_TRUE(device_->SetTextureStageState(0, E_TSS_ALPHAOP, ops[a]));
        device_->SetTextureStageState(0, E_TSS_COLORARG2, E_TA_DIFFUSE);
        device_->SetTextureStageState(0, E_TSS_ALPHAARG2, E_TA_DIFFUSE);
        TVertex32 q[4];
        const float x = 4.0f * (4 * c + a), y = 4.0f * textured;
        Quad(q, x, y, x + 4, y + 4, 0.5f, diffuse);
        ASSERT_TRUE(DrawQuad(q));
      }
  TPixels p = BackBuffer();
  for (int textured = 0; textured < 2; ++textured)
    for (int c = 0; c < 4; ++c)
      for (int a = 0; a < 4; ++a) {
        int e[4];
        for (int ch = 0; ch < 3; ++ch) e[ch] = textured ? apply(ops[c], ch) : D[ch];
        e[3] = textured ? apply(ops[a], 3) : D[3];
        const uint8_t* got = p.At(4 * (4 * c + a) + 2, 4 * textured + 2);
        EXPECT_TRUE(Near(got, e, 1)) << (textured ? "textured" : "untextured") << " colour op "
                                     << ops[c] << " alpha op " << ops[a] << ": " << Rgba(got);
      }
}

// Specular is added after the stage and saturates; it needs the state and
// the 32-byte layout.
TEST_F(GlDeviceTest, SpecularAddsAndSaturates) {
  BeginFrame();
  TVertex32 q[4];
  for (int enable = 0; enable < 2; ++enable) {
    ASSERT_TRUE(device_->SetRenderState(E_RS_SPECULARENABLE, enable));
    Quad(q, 4.0f * enable, 0, 4.0f * enable + 4, 4, 0.5f, Argb(255, 200, 100, 50));
    for (TVertex32& v : q) v.specular = Argb(255, 100, 200, 10);
    ASSERT_TRUE(DrawQuad(q));
  }
  // The 28-byte layout has no specular colour.
  device_->SetFVF(kFvfXyzrhwDiffuseTex1);
  TVertex28 q28[4];
  for (int i = 0; i < 4; ++i)
    q28[i] = {q[i].x + 4, q[i].y, q[i].z, q[i].rhw, q[i].diffuse, q[i].u, q[i].v};
  ASSERT_TRUE(device_->DrawPrimitiveUP(E_PT_TRIANGLESTRIP, 2, q28, sizeof(TVertex28)));
  TPixels p = BackBuffer();
  const int off[4] = {200, 100, 50, 255}, on[4] = {255, 255, 60, 255};
  EXPECT_TRUE(Near(p.At(2, 2), off, 1)) << Rgba(p.At(2, 2));
  EXPECT_TRUE(Near(p.At(6, 2), on, 1)) << Rgba(p.At(6, 2));
  EXPECT_TRUE(Near(p.At(10, 2), off, 1)) << Rgba(p.At(10, 2));
}

// Each texture format, point-sampled at texel centres, against its bit
// expansion.
TEST_F(GlDeviceTest, TextureFormatsExpandTheirBits) {
  struct TFormat {
    TTextureFormat format;
    int bits[4];   // R, G, B, A widths
    int shift[4];  // R, G, B, A positions in the texel
  } formats[] = {
      {E_FMT_A8R8G8B8, {8, 8, 8, 8}, {16, 8, 0, 24}},
      {E_FMT_R5G6B5, {5, 6, 5, 0}, {11, 5, 0, 0}},
      {E_FMT_A1R5G5B5, {5, 5, 5, 1}, {10, 5, 0, 15}},
      {E_FMT_A4R4G4B4, {4, 4, 4, 4}, {8, 4, 0, 12}},
  };
  device_->SetTextureStageState(0, E_TSS_COLOROP, E_TOP_SELECTARG1);
  device_->SetTextureStageState(0, E_TSS_ALPHAOP, E_TOP_SELECTARG1);
  device_->SetSamplerState(0, E_SAMP_MINFILTER, E_TEXF_POINT);
  device_->SetSamplerState(0, E_SAMP_MAGFILTER, E_TEXF_POINT);
  const int kSide = 8;
  auto texel = [](int f, int i) {  // varied values over the whole word
    uint32_t v = static_cast<uint32_t>(i) * 0x9E3779B1u + static_cast<uint32_t>(f) * 0x7F4A7C15u;
    return v ^ (v >> 15);
  };
  for (size_t f = 0; f < sizeof formats / sizeof formats[0]; ++f) {
    std::unique_ptr<CDeviceTexture> tex(device_->CreateTexture(
        kSide, kSide, 1, 0, formats[f].format, E_POOL_MANAGED));
    ASSERT_NE(tex, nullptr);
    TLockedRect lr;
    ASSERT_TRUE(tex->LockRect(0, &lr, nullptr, 0));
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        uint8_t* row = static_cast<uint8_t*>(lr.bits) + y * lr.pitch;
        const uint32_t v = texel(static_cast<int>(f), y * kSide + x);
        if (tex->BytesPerTexel() == 4)
          reinterpret_cast<uint32_t*>(row)[x] = v;
        else
          reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
      }
    ASSERT_TRUE(tex->UnlockRect(0));
    device_->SetTexture(0, tex.get());
    BeginFrame();
    TVertex32 q[4];
    Quad(q, 0, 0, kSide, kSide, 0.5f, 0xFFFFFFFF);
    ASSERT_TRUE(DrawQuad(q));
    TPixels p = BackBuffer();
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        uint32_t v = texel(static_cast<int>(f), y * kSide + x);
        if (tex->BytesPerTexel() == 2) v &= 0xFFFF;
        int e[4];
        for (int ch = 0; ch < 4; ++ch) {
          const int bits = formats[f].bits[ch];
          if (!bits) {
            e[ch] = 255;
            continue;
          }
          const uint32_t max = (1u << bits) - 1;
          const uint32_t field = (v >> formats[f].shift[ch]) & max;
          e[ch] = static_cast<int>((field * 255 + max / 2) / max);
        }
        ASSERT_TRUE(Near(p.At(x, y), e, 1))
            << "format " << formats[f].format << " texel " << x << "," << y << ": "
            << Rgba(p.At(x, y)) << " expected (" << e[0] << "," << e[1] << "," << e[2]
            << "," << e[3] << ")";
      }
    device_->SetTexture(0, nullptr);
  }
}

// A one-level texture under a mipmap filter still samples its texels; a
// texture with generated mipmaps samples them when minified.
TEST_F(GlDeviceTest, MipmapFiltersNeverSampleBlack) {
  device_->SetTextureStageState(0, E_TSS_COLOROP, E_TOP_SELECTARG1);
  device_->SetSamplerState(0, E_SAMP_MINFILTER, E_TEXF_LINEAR);
  device_->SetSamplerState(0, E_SAMP_MAGFILTER, E_TEXF_LINEAR);
  device_->SetSamplerState(0, E_SAMP_MIPFILTER, E_TEXF_LINEAR);
  const uint32_t usages[2] = {0, kUsageAutoGenMipmap};
  for (uint32_t usage : usages) {
    std::unique_ptr<CDeviceTexture> tex(
        device_->CreateTexture(32, 32, 1, usage, E_FMT_R5G6B5, E_POOL_MANAGED));
    ASSERT_NE(tex, nullptr);
    TLockedRect lr;
    ASSERT_TRUE(tex->LockRect(0, &lr, nullptr, 0));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
            0xF800;  // red
    ASSERT_TRUE(tex->UnlockRect(0));
    device_->SetTexture(0, tex.get());
    BeginFrame();
    TVertex32 q[4];
    Quad(q, 0, 0, 4, 4, 0.5f, 0xFFFFFFFF);  // 32 texels into 4 pixels
    ASSERT_TRUE(DrawQuad(q));
    TPixels p = BackBuffer();
    const int red[4] = {255, 0, 0, 255};
    EXPECT_TRUE(Near(p.At(1, 1), red, 1)) << "usage " << usage << ": " << Rgba(p.At(1, 1));
    device_->SetTexture(0, nullptr);
  }
}

// Locks: a rectangle outside the level, another level, a second lock and
// the refused format all fail; a sub-rectangle reaches only its texels.
TEST_F(GlDeviceTest, TextureLocksAndRefusals) {
  EXPECT_EQ(device_->CreateTexture(8, 8, 1, 0, E_FMT_UYVY, E_POOL_MANAGED), nullptr);
  EXPECT_EQ(device_->CreateTexture(0, 8, 1, 0, E_FMT_R5G6B5, E_POOL_MANAGED), nullptr);
  EXPECT_EQ(device_->CreateTexture(8, 8, 2, 0, E_FMT_R5G6B5, E_POOL_MANAGED), nullptr);
  std::unique_ptr<CDeviceTexture> tex(
      device_->CreateTexture(8, 4, 1, kUsageDynamic, E_FMT_A8R8G8B8, E_POOL_DEFAULT));
  ASSERT_NE(tex, nullptr);
  TLockedRect lr;
  const TRect outside[] = {{0, 0, 9, 4}, {0, 0, 8, 5}, {-1, 0, 4, 4},
                           {4, 0, 4, 4}, {0, 3, 8, 2}, {8, 0, 9, 1}};
  for (const TRect& r : outside) EXPECT_FALSE(tex->LockRect(0, &lr, &r, 0));
  EXPECT_FALSE(tex->LockRect(1, &lr, nullptr, 0));
  const TRect inside = {2, 1, 5, 3};
  ASSERT_TRUE(tex->LockRect(0, &lr, &inside, 0));
  EXPECT_FALSE(tex->LockRect(0, &lr, nullptr, 0));
  EXPECT_EQ(lr.pitch, 32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] = kGreen;
  ASSERT_TRUE(tex->UnlockRect(0));
  EXPECT_FALSE(tex->UnlockRect(0));

  device_->SetTexture(0, tex.get());
  device_->SetTextureStageState(0, E_TSS_COLOROP, E_TOP_SELECTARG1);
  BeginFrame();
  TVertex32 q[4];
  Quad(q, 0, 0, 8, 4, 0.5f, 0xFFFFFFFF);
  ASSERT_TRUE(DrawQuad(q));
  TPixels p = BackBuffer();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
      EXPECT_EQ(p.At(x, y)[1], in ? 255 : 0) << x << "," << y;  // new textures are zero
    }
}

// Clear sets depth even with depth writes off, clamps it to [0, 1] with
// NaN as 0, and clears colour whatever the colour-write mask.
TEST_F(GlDeviceTest, ClearIgnoresWriteMasksAndClampsDepth) {
  TVertex32 q[4];
  BeginFrame(1.0f);
  Quad(q, 0, 0, 8, 8, 0.2f, kRed);  // depth 0.2 written
  ASSERT_TRUE(DrawQuad(q));
  device_->SetRenderState(E_RS_ZWRITEENABLE, 0);
  device_->SetRenderState(E_RS_COLORWRITEENABLE, 0);
  ASSERT_TRUE(device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 0.5f));
  device_->SetRenderState(E_RS_COLORWRITEENABLE, kColorWriteAll);
  TPixels cleared = BackBuffer();
  EXPECT_EQ(cleared.At(4, 4)[0], 0) << "colour not cleared";
  device_->SetRenderState(E_RS_ZFUNC, E_CMP_LESS);
  Quad(q, 0, 0, 4, 8, 0.4f, kGreen);  // in front of 0.5, behind 0.2
  ASSERT_TRUE(DrawQuad(q));
  EXPECT_EQ(BackBuffer().At(2, 4)[1], 255) << "depth not cleared with writes off";

  struct TCase {
    float clear, z;
    uint32_t func;
    bool shown;
  } cases[] = {
      {2.0f, 0.99f, E_CMP_LESS, true},  // clamped to 1
      {-1.0f, 0.0f, E_CMP_LESS, false},  // clamped to 0
      {-1.0f, 0.0f, E_CMP_LESSEQUAL, true},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, E_CMP_LESS, false},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f, E_CMP_EQUAL, true},
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, c.clear));
    device_->SetRenderState(E_RS_ZFUNC, c.func);
    Quad(q, 0, 0, 4, 4, c.z, kGreen);
    ASSERT_TRUE(DrawQuad(q));
    EXPECT_EQ(BackBuffer().At(2, 2)[1], c.shown ? 255 : 0)
        << "clear " << c.clear << " z " << c.z << " function " << c.func;
  }
}

// The picture reaches the window only when presented, and opaque: its
// alpha was 0 in the back buffer.
TEST_F(GlDeviceTest, PresentedFrameReachesTheWindowOpaque) {
  g_started = 1;  // the picture area shows the emulated picture
  DrawMainWindow(false);
  const int bar = MenuBarHeight();
  auto windowPixel = [&](int x, int y) {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(ReadWindowPixels(&rgb, &w, &h));
    EXPECT_EQ(w, kScreenWidth);
    const uint8_t* p = &rgb[(static_cast<size_t>(y + bar) * w + x) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  TVertex32 q[4];
  BeginFrame();
  Quad(q, 100, 100, 200, 200, 0.5f, Argb(0, 255, 0, 0));  // red, alpha 0
  ASSERT_TRUE(DrawQuad(q));
  ASSERT_TRUE(device_->Present());
  TPixels picture = ReadFramebuffer(PictureTargetFramebuffer(), kScreenWidth, kScreenHeight);
  EXPECT_EQ(picture.At(150, 150)[3], 255);
  DrawMainWindow(false);
  EXPECT_EQ(windowPixel(150, 150), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(windowPixel(50, 50), (std::vector<int>{0, 0, 0}));

  // Drawn but not presented: the window keeps the last picture.
  BeginFrame();
  Quad(q, 0, 0, 640, 480, 0.5f, kGreen);
  ASSERT_TRUE(DrawQuad(q));
  DrawMainWindow(false);
  EXPECT_EQ(windowPixel(150, 150), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(windowPixel(50, 50), (std::vector<int>{0, 0, 0}));
  ResetBootForTests();
}

// A vertex buffer holding `quads` (four vertices each, as strips).
std::unique_ptr<CDeviceVertexBuffer> QuadBuffer(CGlDevice* device,
                                                const std::vector<std::vector<float>>& quads,
                                                const std::vector<uint32_t>& colours) {
  std::unique_ptr<CDeviceVertexBuffer> vb(device->CreateVertexBuffer(
      static_cast<uint32_t>(quads.size()) * 4 * sizeof(TVertex32),
      kUsageDynamic | kUsageWriteOnly, kFvfXyzrhwDiffuseSpecularTex1, E_POOL_DEFAULT));
  void* data = nullptr;
  if (!vb || !vb->Lock(0, 0, &data, kLockDiscard)) return nullptr;
  TVertex32* v = static_cast<TVertex32*>(data);
  for (size_t i = 0; i < quads.size(); ++i)
    Quad(v + 4 * i, quads[i][0], quads[i][1], quads[i][2], quads[i][3], 0.5f, colours[i]);
  vb->Unlock();
  return vb;
}

GLint Binding(GLenum what) {
  GLint v = -1;
  glGetIntegerv(what, &v);
  return v;
}

// The bindings the user interface finds: none.
void ExpectBindingsGivenBack(const char* when) {
  for (GLenum b : {GL_DRAW_FRAMEBUFFER_BINDING, GL_READ_FRAMEBUFFER_BINDING,
                   GL_VERTEX_ARRAY_BINDING, GL_CURRENT_PROGRAM, GL_ARRAY_BUFFER_BINDING,
                   GL_TEXTURE_BINDING_2D})
    EXPECT_EQ(Binding(b), 0) << "binding 0x" << std::hex << b << " " << when;
}

// A scene takes the bindings at its first clear or draw and keeps them for
// every draw until EndScene gives them back; outside a scene a draw gives
// them back at once.
TEST_F(GlDeviceTest, SceneHoldsTheBindingsUntilItsEnd) {
  std::unique_ptr<CDeviceVertexBuffer> vb =
      QuadBuffer(device_, {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}},
                 {kRed, kGreen, kRed});
  ASSERT_NE(vb, nullptr);
  ASSERT_TRUE(device_->SetStreamSource(0, vb.get(), 0, sizeof(TVertex32)));
  const uint32_t takings = device_->Counters().takings;
  ASSERT_TRUE(device_->BeginScene());
  BeginFrame();
  EXPECT_EQ(Binding(GL_DRAW_FRAMEBUFFER_BINDING),
            static_cast<GLint>(device_->BackBufferFramebuffer()));
  for (uint32_t q = 0; q < 3; ++q)
    ASSERT_TRUE(device_->DrawPrimitive(E_PT_TRIANGLESTRIP, 4 * q, 2));
  EXPECT_EQ(device_->Counters().takings, takings + 1);
  EXPECT_NE(Binding(GL_VERTEX_ARRAY_BINDING), 0);
  EXPECT_NE(Binding(GL_CURRENT_PROGRAM), 0);
  ASSERT_TRUE(device_->EndScene());
  ExpectBindingsGivenBack("after EndScene");

  ASSERT_TRUE(device_->DrawPrimitive(E_PT_TRIANGLESTRIP, 0, 2));
  ExpectBindingsGivenBack("after a draw outside a scene");
  EXPECT_EQ(device_->Counters().takings, takings + 2);
  const TPixels p = BackBuffer();
  EXPECT_EQ(p.At(5, 5)[0], 255);
  EXPECT_EQ(p.At(25, 5)[1], 255);
  EXPECT_EQ(p.At(45, 5)[0], 255);
  EXPECT_EQ(p.At(35, 5)[0], 0);
}

// Strips of one DrawPrimitives call are one OpenGL draw and give the
// picture of the same strips drawn one by one, in order; a strip outside
// the buffer is left out and the call fails, the others are drawn.
TEST_F(GlDeviceTest, DrawPrimitivesIsOneDrawInOrder) {
  std::unique_ptr<CDeviceVertexBuffer> vb =
      QuadBuffer(device_, {{0, 0, 20, 10}, {10, 0, 30, 10}, {40, 0, 50, 10}},
                 {kRed, kGreen, Argb(255, 0, 0, 255)});
  ASSERT_NE(vb, nullptr);
  ASSERT_TRUE(device_->SetStreamSource(0, vb.get(), 0, sizeof(TVertex32)));
  const uint32_t starts[3] = {0, 4, 8}, counts[3] = {2, 2, 2};
  BeginFrame();
  uint32_t calls = device_->Counters().drawCalls;
  ASSERT_TRUE(device_->DrawPrimitives(E_PT_TRIANGLESTRIP, 3, starts, counts));
  EXPECT_EQ(device_->Counters().drawCalls, calls + 1);
  const TPixels together = BackBuffer();
  EXPECT_EQ(together.At(15, 5)[1], 255) << "the later strip is over the earlier";
  EXPECT_EQ(together.At(15, 5)[0], 0);

  BeginFrame();
  calls = device_->Counters().drawCalls;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(device_->DrawPrimitive(E_PT_TRIANGLESTRIP, starts[i], counts[i]));
  EXPECT_EQ(device_->Counters().drawCalls, calls + 3);
  EXPECT_EQ(BackBuffer().rgba, together.rgba);

  BeginFrame();
  const uint32_t outside[3] = {0, 100, 8};
  EXPECT_FALSE(device_->DrawPrimitives(E_PT_TRIANGLESTRIP, 3, outside, counts));
  const TPixels p = BackBuffer();
  EXPECT_EQ(p.At(5, 5)[0], 255);
  EXPECT_EQ(p.At(25, 5)[1], 0);
  EXPECT_EQ(p.At(45, 5)[2], 255);
}

// What a user interface changes between two scenes does not reach the
// second: each scene sets again what it draws with.
TEST_F(GlDeviceTest, SceneSetsAgainWhatTheInterfaceChanged) {
  auto scene = [&] {
    EXPECT_TRUE(device_->BeginScene());
    BeginFrame();
    device_->SetRenderState(E_RS_ALPHABLENDENABLE, 0);
    // The quad's strip turns clockwise on screen: culling the other
    // winding keeps it.
    device_->SetRenderState(E_RS_CULLMODE, E_CULL_CCW);
    TVertex32 q[4];
    Quad(q, 0, 0, 20, 20, 0.5f, kRed);
    EXPECT_TRUE(DrawQuad(q));
    device_->SetRenderState(E_RS_CULLMODE, E_CULL_NONE);
    device_->SetRenderState(E_RS_ALPHABLENDENABLE, 1);
    device_->SetRenderState(E_RS_SRCBLEND, E_BLEND_ONE);
    device_->SetRenderState(E_RS_DESTBLEND, E_BLEND_ONE);
    Quad(q, 10, 0, 30, 20, 0.25f, kGreen);
    EXPECT_TRUE(DrawQuad(q));
    EXPECT_TRUE(device_->EndScene());
    return BackBuffer();
  };
  const TPixels first = scene();
  const int yellow[4] = {255, 255, 0, 255}, red[4] = {255, 0, 0, 255};
  EXPECT_TRUE(Near(first.At(15, 10), yellow, 0)) << Rgba(first.At(15, 10));
  EXPECT_TRUE(Near(first.At(5, 10), red, 0)) << Rgba(first.At(5, 10));

  // What an interface might leave behind.
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ZERO);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT_AND_BACK);
  glDepthFunc(GL_NEVER);
  glDepthMask(GL_FALSE);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glBindFramebuffer(GL_FRAMEBUFFER, PictureTargetFramebuffer());
  glActiveTexture(GL_TEXTURE3);

  const TPixels second = scene();
  EXPECT_EQ(second.rgba, first.rgba);

  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vao);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glActiveTexture(GL_TEXTURE0);
}

// Textures and buffers made, written and deleted between the draws of one
// scene: each draw uses what its states name, also when a deleted
// object's name comes back for a new one.
TEST_F(GlDeviceTest, ResourcesChangedWithinASceneDrawRight) {
  auto texture = [&](uint32_t argb) {
    CDeviceTexture* t = device_->CreateTexture(1, 1, 1, 0, E_FMT_A8R8G8B8, E_POOL_MANAGED);
    TLockedRect lr;
    if (t && t->LockRect(0, &lr, nullptr, 0)) {
      *static_cast<uint32_t*>(lr.bits) = argb;
      t->UnlockRect(0);
    }
    return t;
  };
  ASSERT_TRUE(device_->BeginScene());
  BeginFrame();
  TVertex32 q[4];
  std::unique_ptr<CDeviceTexture> red(texture(kRed));
  ASSERT_TRUE(device_->SetTexture(0, red.get()));
  Quad(q, 0, 0, 10, 10, 0.5f, 0xFFFFFFFF);
  ASSERT_TRUE(DrawQuad(q));
  red.reset();  // bound: the device draws untextured after
  std::unique_ptr<CDeviceTexture> green(texture(kGreen));
  Quad(q, 10, 0, 20, 10, 0.5f, Argb(255, 0, 0, 255));
  ASSERT_TRUE(DrawQuad(q));
  ASSERT_TRUE(device_->SetTexture(0, green.get()));
  Quad(q, 20, 0, 30, 10, 0.5f, 0xFFFFFFFF);
  ASSERT_TRUE(DrawQuad(q));
  ASSERT_TRUE(device_->SetTexture(0, nullptr));

  // A buffer made and written in the scene, then written again behind
  // the range drawn.
  std::unique_ptr<CDeviceVertexBuffer> vb =
      QuadBuffer(device_, {{30, 0, 40, 10}, {0, 0, 1, 1}}, {kRed, 0});
  ASSERT_NE(vb, nullptr);
  ASSERT_TRUE(device_->SetStreamSource(0, vb.get(), 0, sizeof(TVertex32)));
  ASSERT_TRUE(device_->DrawPrimitive(E_PT_TRIANGLESTRIP, 0, 2));
  void* data = nullptr;
  ASSERT_TRUE(vb->Lock(4 * sizeof(TVertex32), 4 * sizeof(TVertex32), &data, kLockNoOverwrite));
  Quad(static_cast<TVertex32*>(data), 40, 0, 50, 10, 0.5f, kGreen);
  ASSERT_TRUE(vb->Unlock());
  ASSERT_TRUE(device_->DrawPrimitive(E_PT_TRIANGLESTRIP, 4, 2));
  ASSERT_TRUE(device_->EndScene());

  const TPixels p = BackBuffer();
  const int expected[5][3] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 255, 0}};
  for (int i = 0; i < 5; ++i) {
    const int e[4] = {expected[i][0], expected[i][1], expected[i][2], 255};
    EXPECT_TRUE(Near(p.At(10 * i + 5, 5), e, 0))
        << "quad " << i << " " << Rgba(p.At(10 * i + 5, 5));
  }
}

// A draw that no pixel passes (a depth or alpha test that never passes),
// or that writes neither colour nor depth, is not sent and succeeds; one
// that writes depth only is drawn.
TEST_F(GlDeviceTest, DrawsThatWriteNothingAreNotSent) {
  struct TCase {
    TRenderState state;
    uint32_t value;
    bool sent;
  } cases[] = {
      {E_RS_ZFUNC, E_CMP_NEVER, false},
      {E_RS_ALPHAFUNC, E_CMP_NEVER, false},  // with the alpha test on
      {E_RS_COLORWRITEENABLE, 0, true},      // depth is still written
  };
  for (const TCase& c : cases) {
    BeginFrame();
    const TDeviceStates saved = device_->States();
    device_->SetRenderState(E_RS_ALPHATESTENABLE, c.state == E_RS_ALPHAFUNC);
    device_->SetRenderState(c.state, c.value);
    const uint32_t calls = device_->Counters().drawCalls;
    TVertex32 q[4];
    Quad(q, 0, 0, 10, 10, 0.25f, kRed);
    ASSERT_TRUE(DrawQuad(q));
    EXPECT_EQ(device_->Counters().drawCalls, calls + (c.sent ? 1 : 0)) << c.state;
    device_->SetStates(saved);
    // A quad behind it shows where the first one wrote depth.
    Quad(q, 0, 0, 20, 10, 0.5f, kGreen);
    ASSERT_TRUE(DrawQuad(q));
    const TPixels p = BackBuffer();
    EXPECT_EQ(p.At(5, 5)[0], 0) << c.state;
    EXPECT_EQ(p.At(5, 5)[1], c.sent ? 0 : 255) << c.state;
    EXPECT_EQ(p.At(15, 5)[1], 255) << c.state;
  }
  device_->SetRenderState(E_RS_COLORWRITEENABLE, 0);
  device_->SetRenderState(E_RS_ZWRITEENABLE, 0);
  const uint32_t calls = device_->Counters().drawCalls;
  TVertex32 q[4];
  Quad(q, 0, 0, 10, 10, 0.25f, kRed);
  EXPECT_TRUE(DrawQuad(q));
  EXPECT_EQ(device_->Counters().drawCalls, calls);
}

// A program is made once for each combination of the stage and test
// states, by PrepareStates before the first draw that needs it; states
// that the program does not read make none.
TEST_F(GlDeviceTest, ProgramsAreMadeOncePerCombination) {
  std::unique_ptr<CDeviceTexture> tex(
      device_->CreateTexture(1, 1, 1, 0, E_FMT_A8R8G8B8, E_POOL_MANAGED));
  ASSERT_NE(tex, nullptr);
  TDeviceStates s = device_->States();
  s.stage[0][E_TSS_COLOROP] = E_TOP_BLENDDIFFUSEALPHA;
  s.stage[0][E_TSS_ALPHAOP] = E_TOP_SELECTARG2;
  s.render[E_RS_ALPHATESTENABLE] = 1;
  s.render[E_RS_ALPHAFUNC] = E_CMP_LESS;
  const uint32_t made = device_->Counters().programsMade;
  device_->PrepareStates(s, true);
  EXPECT_EQ(device_->Counters().programsMade, made + 1);
  device_->PrepareStates(s, true);
  EXPECT_EQ(device_->Counters().programsMade, made + 1);

  s.texture = tex.get();
  s.render[E_RS_ALPHAREF] = 77;
  s.render[E_RS_ZFUNC] = E_CMP_GREATER;
  s.render[E_RS_ALPHABLENDENABLE] = 1;
  device_->SetStates(s);
  BeginFrame();
  TVertex32 q[4];
  Quad(q, 0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
  ASSERT_TRUE(DrawQuad(q));
  EXPECT_EQ(device_->Counters().programsMade, made + 1);
  device_->SetRenderState(E_RS_ALPHAFUNC, E_CMP_GREATER);
  ASSERT_TRUE(DrawQuad(q));
  EXPECT_EQ(device_->Counters().programsMade, made + 2);
}

// Without a current context, or without a picture target, there is no
// device.
TEST_F(GlDeviceTest, CreateNeedsAContextAndAPictureTarget) {
  const char* why = nullptr;
  TPresentWindow none;
  EXPECT_EQ(CGlDevice::Create(none, &why), nullptr);
  ASSERT_NE(why, nullptr);
  TPresentWindow noTarget;
  noTarget.window = g_hWnd;
  noTarget.glContext = g_glContext;
  why = nullptr;
  EXPECT_EQ(CGlDevice::Create(noTarget, &why), nullptr);
  EXPECT_NE(why, nullptr);
}

// Resources outlive the device, and the device outlives the context,
// without a call into OpenGL: they keep their bytes and can still be
// locked; draws and clears then fail.
TEST_F(GlDeviceTest, TeardownInAnyOrderMakesNoCallWithoutTheContext) {
  std::unique_ptr<CDeviceTexture> tex(
      device_->CreateTexture(4, 4, 1, 0, E_FMT_A8R8G8B8, E_POOL_MANAGED));
  std::unique_ptr<CDeviceVertexBuffer> vb(
      device_->CreateVertexBuffer(256, kUsageDynamic, kFvfXyzrhwDiffuseTex1, E_POOL_DEFAULT));
  ASSERT_TRUE(tex && vb);
  delete device_;
  device_ = nullptr;
  TLockedRect lr;
  EXPECT_TRUE(tex->LockRect(0, &lr, nullptr, 0));
  EXPECT_TRUE(tex->UnlockRect(0));
  void* data = nullptr;
  EXPECT_TRUE(vb->Lock(0, 0, &data, kLockDiscard));
  EXPECT_TRUE(vb->Unlock());
  tex.reset();
  vb.reset();

  // A device whose context is gone.
  TPresentWindow window;
  window.window = g_hWnd;
  window.glContext = g_glContext;
  window.pictureFramebuffer = PictureTargetFramebuffer();
  const char* why = "";
  device_ = CGlDevice::Create(window, &why);
  ASSERT_NE(device_, nullptr) << why;
  tex.reset(device_->CreateTexture(4, 4, 1, 0, E_FMT_A8R8G8B8, E_POOL_MANAGED));
  DestroyMainWindow();
  EXPECT_FALSE(device_->ContextCurrent());
  EXPECT_FALSE(device_->Clear(kClearTarget, 0, 1.0f));
  EXPECT_FALSE(device_->Present());
  ASSERT_TRUE(tex->LockRect(0, &lr, nullptr, 0));
  EXPECT_TRUE(tex->UnlockRect(0));
  delete device_;  // after the context: no OpenGL call
  device_ = nullptr;
  tex.reset();
}

}  // namespace
