// Scenes fed as parameter blocks and rendered on the OpenGL device, the
// picture read back against colours computed here: flat and gouraud
// shading, blending, punch-through, the depth modes over the background
// depth, culling, the background plane, and the directly written
// framebuffer stretched over the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "memory/hw_registers.h"
#include "memory/machine_ticks.h"
#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/fault_signal.h"
#include "pvr/renderer.h"
#ifdef TOLVENA_STRIP_RENDERER
#include "pvr/strip/render_frame.h"
#endif
#include "pvr/framebuffer_display.h"
#include "pvr/render_device.h"
#include "pvr/texture_cache.h"
#include "pvr/ta_scene.h"
#include "support/gl_test_support.h"
#include "support/golden_image.h"
#include "pvr/overlay_font.h"
#include "sh4/sh4.h"

using namespace gl_test;
using namespace ta_scene;

namespace {

constexpr uint32_t kOpaqueAndPunchThrough = 0x00010001;
constexpr uint32_t kThreeLists = 0x00010101;
constexpr uint32_t kDepthGreaterEqual = 6u << 29;
constexpr uint32_t kBlendSrcAlphaInvSrcAlpha = 4u << 29 | 5u << 26;

struct TList {
  int type;
  uint32_t isp, tsp;
  std::vector<TBlock> blocks;
};

uint32_t FixedClock() { return 0; }

// The frame-rate line fixed at 60.00/60: a picture must not depend on the
// wall clock (on a slow machine a second passes between two renders, and
// the line changes).
void FixRateLine() {
  g_rateClock = FixedClock;
  g_renderRate = 60.0f;
  g_renderRateCount = 0;
  g_renderRateTime = 0;
  g_guestFramesSinceRender = 1;
}

class RenderPixelsTest : public CGlDeviceTest {
 protected:
  void SetUp() override {
    CGlDeviceTest::SetUp();
    savedRateClock_ = g_rateClock;
    FixRateLine();
    savedVram_ = g_vram;
    vram_.assign(kVramSize + 0x10000, 0);
    g_vram = vram_.data();
    HWRegisters::Reset();
    ASSERT_EQ(BuildRenderer(device_), 0);
  }
  void TearDown() override {
    DestroyRenderDevice();  // the device with it
    device_ = nullptr;
    ResetRenderer();
    HWRegisters::Reset();
    g_vram = savedVram_;
    g_rateClock = savedRateClock_;
    CGlDeviceTest::TearDown();
  }
  // One list set with the lists given (each type once, in this order),
  // rendered.
  TPixels Render(const std::vector<TList>& lists, uint32_t allocCtrl = kThreeLists) {
    HWRegisters::RawWriteLong(kTaAllocCtrl, allocCtrl);
    WriteRegister(kTaListInit, 0x80000000);
    for (const TList& l : lists) {
      Feed(Header(l.type, l.isp, l.tsp));
      Feed(l.blocks);
      Feed(EndOfList());
    }
    WriteRegister(kStartRender, 1);
    return BackBuffer();
  }

  std::vector<uint8_t> vram_;
  uint8_t* savedVram_ = nullptr;
  uint32_t (*savedRateClock_)() = nullptr;
};

// A flat background object (skip 1) over the whole picture at video-RAM
// offset `offset`.
void PutFullScreenBackground(uint32_t offset, float rw, uint32_t argb) {
  const uint32_t object[] = {0, 0, 0,
                             Bits(0), Bits(0), Bits(rw), argb,
                             Bits(640), Bits(0), Bits(rw), 0,
                             Bits(0), Bits(480), Bits(rw), 0};
  memcpy(g_vram + offset, object, sizeof object);
}

void ExpectPixel(const TPixels& p, int x, int y, int r, int g, int b, int tolerance,
                 const char* what) {
  const uint8_t* px = p.At(x, y);
  EXPECT_NEAR(px[0], r, tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(px[1], g, tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(px[2], b, tolerance) << what << " at " << x << "," << y;
}

// A flat quad covers exactly its pixels; a flat triangle its half; the
// rest stays the clear's black.
TEST_F(RenderPixelsTest, FlatQuadAndTriangleAreExact) {
  const TPixels p = Render({{0, kDepthGreaterEqual, 0,
                              // A triangle with its right angle at (40, 10).
                             Join(Rect(10, 10, 30, 20, 1.0f, 0xFF4080C0),
                                  {Vertex(40, 10, 1, 0xFF00FF00), Vertex(60, 10, 1, 0xFF00FF00),
                                   Vertex(40, 30, 1, 0xFF00FF00, true)})},
                            {4, kDepthGreaterEqual, 0, {}},
                            {2, 0, 0, {}}});
  for (int y = 8; y < 22; ++y)
    for (int x = 8; x < 32; ++x) {
      const bool in = x >= 10 && x < 30 && y >= 10 && y < 20;
      ExpectPixel(p, x, y, in ? 0x40 : 0, in ? 0x80 : 0, in ? 0xC0 : 0, 0, "quad");
    }
  // Pixel centres clearly inside and outside the hypotenuse x + y = 70.
  for (int y = 10; y < 30; ++y)
    for (int x = 40; x < 60; ++x) {
      const float s = x + 0.5f + y + 0.5f;
      if (s < 69.5f) ExpectPixel(p, x, y, 0, 255, 0, 0, "triangle");
      if (s > 70.5f) ExpectPixel(p, x, y, 0, 0, 0, 0, "outside the triangle");
    }
}

// Colours are interpolated linearly across a quad of equal 1/w.
TEST_F(RenderPixelsTest, GouraudShadingInterpolates) {
  const TPixels p = Render({{0, kDepthGreaterEqual, 0,
                             {Vertex(0, 0, 1, 0xFFFF0000), Vertex(100, 0, 1, 0xFF0000FF),
                              Vertex(0, 10, 1, 0xFFFF0000), Vertex(100, 10, 1, 0xFF0000FF, true)}},
                            {4, 0, 0, {}},
                            {2, 0, 0, {}}});
  for (int x : {0, 25, 50, 99}) {
    const float t = (x + 0.5f) / 100.0f;
    ExpectPixel(p, x, 5, static_cast<int>(255 * (1 - t) + 0.5f), 0,
                static_cast<int>(255 * t + 0.5f), 2, "gouraud");
  }
}

// The strip-array back end draws the punch-through list blended without
// alpha test and every list-B strip with GREATEREQUAL and no depth writes:
// its own scenes below show those differences.
#ifndef TOLVENA_STRIP_RENDERER
// A translucent quad blends over the opaque one: SRCALPHA / INVSRCALPHA.
// Punch-through drops pixels of vertex alpha 0 and draws those of 255.
TEST_F(RenderPixelsTest, TranslucentBlendsAndPunchThroughDrops) {
  const std::vector<TList> lists = {
      {0, kDepthGreaterEqual, 0, Rect(0, 0, 40, 20, 0.5f, 0xFF00FF00)},
      {4, kDepthGreaterEqual, 0, Rect(40, 0, 60, 20, 1.0f, 0x00FF0000)},
      {2, kDepthGreaterEqual, kBlendSrcAlphaInvSrcAlpha, Rect(20, 0, 40, 20, 1.0f, 0x80FF0000)},
  };
  TPixels p = Render(lists);
  const float a = 128.0f / 255.0f;
  ExpectPixel(p, 30, 10, static_cast<int>(255 * a + 0.5f),
              static_cast<int>(255 * (1 - a) + 0.5f), 0, 1, "blend");
  ExpectPixel(p, 10, 10, 0, 255, 0, 0, "opaque alone");
  ExpectPixel(p, 50, 10, 0, 0, 0, 0, "punch-through alpha 0");

  // The same frame after one that ended in a SELECTARG2 translucent batch.
  Render({{0, 0, 0, {}}, {4, 0, 0, {}},
          {2, 0, kBlendSrcAlphaInvSrcAlpha | 2u << 6, Rect(0, 0, 8, 8, 1.0f, 0x00FFFFFF)}});
  const TPixels again = Render(lists);
  EXPECT_EQ(again.rgba, p.rgba);

  // Alpha 255 passes the test.
  p = Render({{0, 0, 0, {}}, {4, kDepthGreaterEqual, 0, Rect(40, 0, 60, 20, 1.0f, 0xFFFF0000)},
              {2, 0, 0, {}}});
  ExpectPixel(p, 50, 10, 255, 0, 0, 0, "punch-through alpha 255");
}
#endif

// Batched back end only (see above).
#ifndef TOLVENA_STRIP_RENDERER
// Each depth mode of a punch-through quad (1/w 1, depth 0.5) over an
// opaque one that always passes (1/w 0.5, depth 0.255) and over the clear
// depth of ISP_BACKGND_D (0 or 0.75).
TEST_F(RenderPixelsTest, DepthModesCompareAgainstOpaqueAndClear) {
  // Passes: against the opaque quad (0.5 vs 0.255), against clear 0 and
  // against clear 0.75, per mode.
  const bool passes[8][3] = {
      {false, false, false},  // NEVER
      {false, false, true},   // LESS
      {false, false, false},  // EQUAL
      {false, false, true},   // LESSEQUAL
      {true, true, false},    // GREATER
      {true, true, true},     // NOTEQUAL
      {true, true, false},    // GREATEREQUAL
      {true, true, true},     // ALWAYS
  };
  for (uint32_t mode = 0; mode < 8; ++mode) {
    for (int c = 0; c < 2; ++c) {
      HWRegisters::RawWriteLong(kIspBackgroundDepth, Bits(c ? 0.75f : 0.0f));
      const TPixels p = Render({{0, 7u << 29, 0, Rect(0, 0, 20, 10, 0.5f, 0xFF00FF00)},
                                {4, mode << 29, 0, Rect(10, 0, 30, 10, 1.0f, 0xFFFF0000)},
                                {2, 0, 0, {}}});
      const bool overOpaque = passes[mode][0];
      const bool overClear = passes[mode][1 + c];
      ExpectPixel(p, 15, 5, overOpaque ? 255 : 0, overOpaque ? 0 : 255, 0, 0,
                  (std::string("over opaque, mode ") + std::to_string(mode)).c_str());
      ExpectPixel(p, 25, 5, overClear ? 255 : 0, 0, 0, 0,
                  (std::string("over clear, mode ") + std::to_string(mode) + " clear " +
                   std::to_string(c))
                      .c_str());
    }
  }
}
#endif

// Untextured two-volume polygons show volume 0's colours: the packed
// colour of w4 and the intensity of w4 times the first face colour.
TEST_F(RenderPixelsTest, TwoVolumePolygonsShowVolumeZero) {
  HWRegisters::RawWriteLong(kTaAllocCtrl, kThreeLists);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(TwoVolumeScene(kDepthGreaterEqual));
  Feed(EndOfList());
  for (uint32_t list : {4u, 2u}) {
    Feed(Header(list));
    Feed(EndOfList());
  }
  WriteRegister(kStartRender, 1);
  const TPixels p = BackBuffer();
  for (int x : {0, 10, 19})
    ExpectPixel(p, x, 5, (kTwoVolumePackedColour >> 16) & 0xFF,
                (kTwoVolumePackedColour >> 8) & 0xFF, kTwoVolumePackedColour & 0xFF, 0,
                "packed, volume 0");
  for (int x : {30, 40, 49})
    ExpectPixel(p, x, 5, (kTwoVolumeIntensityColour >> 16) & 0xFF,
                (kTwoVolumeIntensityColour >> 8) & 0xFF, kTwoVolumeIntensityColour & 0xFF, 0,
                "intensity, volume 0");
  ExpectPixel(p, 25, 5, 0, 0, 0, 0, "between the two");
}

// The cull field: 0 and 1 draw both windings, 2 drops the counter-clockwise
// one, 3 the clockwise one (on screen, y downwards).
TEST_F(RenderPixelsTest, CullModesOnBothWindings) {
  // (0,0) (20,0) (0,10): clockwise on screen; the second quad mirrored.
  const std::vector<TBlock> clockwise = Rect(0, 0, 20, 10, 1.0f, 0xFFFFFFFF);
  const std::vector<TBlock> counter = {
      Vertex(30, 0, 1, 0xFFFFFFFF), Vertex(30, 10, 1, 0xFFFFFFFF),
      Vertex(50, 0, 1, 0xFFFFFFFF), Vertex(50, 10, 1, 0xFFFFFFFF, true)};
  const std::vector<TBlock> both = Join(clockwise, counter);
  const struct {
    uint32_t field;
    bool cw, ccw;
  } rows[] = {{0, true, true}, {1, true, true}, {2, true, false}, {3, false, true}};
  for (const auto& r : rows) {
    const TPixels p =
        Render({{0, kDepthGreaterEqual | r.field << 27, 0, both}, {4, 0, 0, {}}, {2, 0, 0, {}}});
    const int cw = r.cw ? 255 : 0, ccw = r.ccw ? 255 : 0;
    ExpectPixel(p, 10, 5, cw, cw, cw, 0, ("clockwise, field " + std::to_string(r.field)).c_str());
    ExpectPixel(p, 40, 5, ccw, ccw, ccw, 0,
                ("counter-clockwise, field " + std::to_string(r.field)).c_str());
  }
}

// Background skip 1 fills its rectangle (behind the lists, whatever its
// depth); skip 2 draws nothing.
TEST_F(RenderPixelsTest, BackgroundPlane) {
  PutFullScreenBackground(0x1000, 5.0f, 0xFF203040);
  for (uint32_t skip : {1u, 2u}) {
    HWRegisters::RawWriteLong(kIspBackgroundTag, skip << 24 | (0x1000 / 4) << 3);
    const TPixels p = Render({{0, kDepthGreaterEqual, 0, Rect(10, 10, 20, 20, 1.0f, 0xFFFFFFFF)},
                              {4, 0, 0, {}},
                              {2, 0, 0, {}}});
    const int r = skip == 1 ? 0x20 : 0, g = skip == 1 ? 0x30 : 0, b = skip == 1 ? 0x40 : 0;
    ExpectPixel(p, 100, 100, r, g, b, 0, "background");
    ExpectPixel(p, 639, 300, r, g, b, 0, "background's far edge");
    ExpectPixel(p, 15, 15, 255, 255, 255, 0, "list over it");
  }
}

// The directly written framebuffer, stretched over the picture: a 16-bit
// 320 x 240 pattern (each pixel doubled both ways, RGB565 expanded) and a
// 32-bit 640 x 480 one.
TEST_F(RenderPixelsTest, FramebufferStretchedOverThePicture) {
  auto rgb565 = [](uint32_t x, uint32_t y) {
    return static_cast<uint16_t>((x & 31) << 11 | (y & 63) << 5 | ((x + y) & 31));
  };
  for (uint32_t y = 0; y < 240; ++y)
    for (uint32_t x = 0; x < 320; ++x) {
      const uint16_t v = rgb565(x, y);
      memcpy(g_vram + 0x200000 + 2 * (y * 320 + x), &v, 2);
    }
  HWRegisters::RawWriteLong(0x5F8044, 1 | 1u << 2);
  HWRegisters::RawWriteLong(0x5F8050, 0x200000);
  HWRegisters::RawWriteLong(0x5F805C, 159 | 239u << 10 | 1u << 20);
  ShowFramebuffer();
  TPixels p = BackBuffer();
  for (uint32_t y : {0u, 1u, 101u, 238u, 479u})
    for (uint32_t x : {0u, 1u, 77u, 320u, 639u}) {
      if (y >= 396 && y < 420 && x < 220) continue;  // the frame-rate line
      const uint16_t v = rgb565(x / 2, y / 2);
      ExpectPixel(p, x, y, ((v >> 11) & 31) * 255 / 31, ((v >> 5) & 63) * 255 / 63,
                  (v & 31) * 255 / 31, 1, "16-bit");
    }

  for (uint32_t y = 0; y < 480; ++y)
    for (uint32_t x = 0; x < 640; ++x) {
      const uint32_t v = 0xFF000000u | (x & 255) << 16 | (y & 255) << 8 | ((x ^ y) & 255);
      memcpy(g_vram + 0x200000 + 4 * (y * 640 + x), &v, 4);
    }
  HWRegisters::RawWriteLong(0x5F8044, 1 | 3u << 2);
  HWRegisters::RawWriteLong(0x5F805C, 639 | 479u << 10 | 1u << 20);
  ShowFramebuffer();
  p = BackBuffer();
  for (uint32_t y : {0u, 3u, 250u, 479u})
    for (uint32_t x : {0u, 5u, 300u, 639u}) {
      if (y >= 396 && y < 420 && x < 220) continue;
      ExpectPixel(p, x, y, x & 255, y & 255, (x ^ y) & 255, 0, "32-bit");
    }
}

// The picture as RGB rows, with the frame-rate line fixed at 60.00/60.
std::vector<uint8_t> Rgb(const TPixels& p) {
  std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * p.height * 3);
  for (size_t i = 0, n = static_cast<size_t>(p.width) * p.height; i < n; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = p.rgba[i * 4 + c];
  return rgb;
}

// Batched back end only (see above).
#ifndef TOLVENA_STRIP_RENDERER
// Golden pictures: a scene of every list over a background, and the
// directly written framebuffer.
TEST_F(RenderPixelsTest, ListSceneMatchesTheGoldenPicture) {
  PutFullScreenBackground(0x1000, 0.1f, 0xFF102040);
  HWRegisters::RawWriteLong(kIspBackgroundTag, 1u << 24 | (0x1000 / 4) << 3);
  FixRateLine();
  std::vector<TBlock> fan;
  for (int k = 0; k < 12; ++k) {
    const float a = 0.5f * k, r0 = 40, r1 = 150;
    fan.push_back(Vertex(320 + r0 * std::cos(a), 200 + r0 * std::sin(a), 1.0f,
                         0xFF000000u | (k * 20) << 16 | 0x80 << 8 | (255 - k * 20)));
    fan.push_back(Vertex(320 + r1 * std::cos(a), 200 + r1 * std::sin(a), 0.5f, 0xFFFFFFFF,
                         k == 11));
  }
  const TPixels p = Render(
      {{0, kDepthGreaterEqual, 0, fan},
       {4, kDepthGreaterEqual, 0,
        Join(Rect(40, 40, 140, 120, 0.8f, 0xFF00C000), Rect(60, 60, 120, 100, 0.9f, 0x00FF0000))},
       {2, kDepthGreaterEqual, kBlendSrcAlphaInvSrcAlpha,
        {Vertex(200, 250, 2.0f, 0x60FF0000), Vertex(560, 250, 2.0f, 0xC000FF00),
         Vertex(200, 380, 2.0f, 0x300000FF), Vertex(560, 380, 2.0f, 0xFFFFFF00, true)}}});
  if (golden::CompareWithGolden(golden::GoldenPath(__FILE__, "list_scene"), Rgb(p), p.width,
                                p.height))
    GTEST_SKIP() << "wrote the golden picture";
}
#endif

TEST_F(RenderPixelsTest, FramebufferMatchesTheGoldenPicture) {
  for (uint32_t y = 0; y < 240; ++y)
    for (uint32_t x = 0; x < 320; ++x) {
      const uint16_t v = static_cast<uint16_t>(((x * 31 / 319) << 11) | ((y * 63 / 239) << 5) |
                                               (((x ^ y) >> 3) & 31));
      memcpy(g_vram + 0x300000 + 2 * (y * 320 + x), &v, 2);
    }
  HWRegisters::RawWriteLong(0x5F8044, 1 | 1u << 2);
  HWRegisters::RawWriteLong(0x5F8050, 0x300000);
  HWRegisters::RawWriteLong(0x5F805C, 159 | 239u << 10 | 1u << 20);
  FixRateLine();
  ShowFramebuffer();
  const TPixels p = BackBuffer();
  if (golden::CompareWithGolden(golden::GoldenPath(__FILE__, "framebuffer_pattern"), Rgb(p),
                                p.width, p.height))
    GTEST_SKIP() << "wrote the golden picture";
}

// Textured polygons through the parser: the header's texture comes from
// the texture cache; a punch-through texel of alpha 0 is a hole, also in a
// frame after one whose last translucent batch took its alpha from the
// vertex.
class RenderTexturedPixelsTest : public RenderPixelsTest {
 protected:
  void SetUp() override {
    saved_ = g_writeWatchRegistry;
    registry_.Open();
    g_writeWatchRegistry = &registry_;
    ASSERT_TRUE(InstallFaultSignalHandler(HandleAccessViolation));
    TextureMemory64::Allocate();
    RenderPixelsTest::SetUp();
  }
  void TearDown() override {
    RenderPixelsTest::TearDown();
    g_textureMemoryArena.FireAll();
    g_writeWatchRegistry = saved_;
  }
  CWriteWatchRegistry registry_;
  CWriteWatchRegistry* saved_ = nullptr;
};

// A textured packed-colour vertex with its texture coordinates.
TBlock TexturedVertex(float x, float y, float u, float v, uint32_t argb, bool end = false) {
  return {Pcw(7, 0, end ? 1u << 28 : 0), Bits(x), Bits(y), Bits(1.0f), Bits(u), Bits(v), argb, 0};
}

std::vector<TBlock> TexturedRect(float x0, float y0, float x1, float y1, uint32_t argb) {
  return {TexturedVertex(x0, y0, 0, 0, argb), TexturedVertex(x1, y0, 1, 0, argb),
          TexturedVertex(x0, y1, 0, 1, argb), TexturedVertex(x1, y1, 1, 1, argb, true)};
}

// Batched back end only (see above).
#ifndef TOLVENA_STRIP_RENDERER
TEST_F(RenderTexturedPixelsTest, TexturedListsAndPunchThroughHoles) {
  auto put16 = [](uint32_t offset, uint32_t index, uint16_t v) {
    memcpy(g_textureMemory64 + offset + 2 * index, &v, 2);
  };
  // 8 x 8 twiddled: RGB565 green with texel 2 (row 0, column 1) blue;
  // ARGB1555 red with texel 2 transparent.
  for (uint32_t k = 0; k < 64; ++k) {
    put16(0x10000, k, 0x07E0);
    put16(0x11000, k, 0xFC00);
  }
  put16(0x10000, 2, 0x001F);
  put16(0x11000, 2, 0x7C00);
  const uint32_t textured = 1u << 3;  // PCW
  const uint32_t modulate = 1u << 6;  // TSP shading: alpha from the texture
  auto list = [&](int type, uint32_t isp, uint32_t tsp, uint32_t tcw,
                  const std::vector<TBlock>& blocks) {
    Feed(TBlock{Pcw(4, type, textured), isp, tsp, tcw, 0, 0, 0, 0});
    Feed(blocks);
    Feed(EndOfList());
  };
  auto render = [&](bool translucentFirst) {
    HWRegisters::RawWriteLong(kTaAllocCtrl, kThreeLists);
    WriteRegister(kTaListInit, 0x80000000);
    list(0, kDepthGreaterEqual, 0, 1u << 27 | 0x10000 / 8,
         TexturedRect(0, 0, 8, 8, 0xFFFFFFFF));
    list(4, kDepthGreaterEqual, modulate, 0u << 27 | 0x11000 / 8,
         TexturedRect(10, 0, 18, 8, 0xFFFFFFFF));
    // Decal with alpha: the stage's alpha is the vertex's (SELECTARG2).
    list(2, kDepthGreaterEqual, kBlendSrcAlphaInvSrcAlpha | (translucentFirst ? 2u << 6 : 0),
         1u << 27 | 0x10000 / 8, TexturedRect(20, 0, 28, 8, 0xFFFFFFFF));
    WriteRegister(kStartRender, 1);
    return BackBuffer();
  };
  render(true);
  const TPixels p = render(false);
  ExpectPixel(p, 0, 0, 0, 255, 0, 0, "opaque texel");
  ExpectPixel(p, 1, 0, 0, 0, 255, 0, "opaque texel 2");
  ExpectPixel(p, 7, 7, 0, 255, 0, 0, "opaque texel");
  ExpectPixel(p, 10, 0, 255, 0, 0, 0, "punch-through texel");
  ExpectPixel(p, 11, 0, 0, 0, 0, 0, "punch-through hole");
  ExpectPixel(p, 17, 7, 255, 0, 0, 0, "punch-through texel");
}
#endif

// A collector holds its header's texture: the cache may drop every entry
// between the header and the render (a purge) and the render still draws
// that texture.
TEST_F(RenderTexturedPixelsTest, CollectorKeepsItsTextureAcrossADroppedCache) {
  for (uint32_t k = 0; k < 64; ++k) {
    const uint16_t v = 0xF81F;  // RGB565 magenta
    memcpy(g_textureMemory64 + 0x12000 + 2 * k, &v, 2);
  }
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x1);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(TBlock{Pcw(4, 0, 1u << 3), kDepthGreaterEqual, 0, 1u << 27 | 0x12000 / 8, 0, 0, 0, 0});
  Feed(TexturedRect(0, 0, 8, 8, 0xFFFFFFFF));
  Feed(EndOfList());
  g_textureCache.Clear();
  EXPECT_EQ(g_textureCache.EntryCount(), 0u);
  WriteRegister(kStartRender, 1);
  ExpectPixel(BackBuffer(), 4, 4, 255, 0, 255, 0, "the held texture");
}

// Headers with ever new texture words, never rendered, fill the texture
// budget and no more; past it a polygon draws untextured.  The next list
// set may drop the textures of the one before, so its texture is made.
TEST_F(RenderTexturedPixelsTest, TextureBudgetHoldsWhileASetIsCollected) {
  for (uint32_t k = 0; k < 64; ++k) {
    const uint16_t v = 0xF81F;  // RGB565 magenta
    memcpy(g_textureMemory64 + 0x12000 + 2 * k, &v, 2);
  }
  const uint64_t each = g_textureCache.TextureHostBytes(8, 8, 0, E_FMT_R5G6B5);
  ASSERT_GT(each, 0u);
  struct TRestore {
    ~TRestore() { g_textureCache.SetHostBudget(CTextureCache::kHostBudgetBytes); }
  } restore;
  g_textureCache.SetHostBudget(16 * each);
  auto header = [](uint32_t offset) {
    return TBlock{Pcw(4, 0, 1u << 3), kDepthGreaterEqual, 0, 1u << 27 | offset / 8, 0, 0, 0, 0};
  };
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x1);
  WriteRegister(kTaListInit, 0x80000000);
  for (uint32_t k = 0; k < 100; ++k) {
    Feed(header(0x20000 + 128 * k));
    ASSERT_LE(g_textureCache.HostBytes(), 16 * each) << k;
  }
  EXPECT_EQ(g_textureCache.EntryCount(), 16u);
  for (const char* what : {"untextured past the budget", "textured in the next set"}) {
    Feed(header(0x12000));
    Feed(TexturedRect(0, 0, 8, 8, 0xFFFFFFFF));
    Feed(EndOfList());
    WriteRegister(kStartRender, 1);
    const bool textured = what[0] == 't';
    ExpectPixel(BackBuffer(), 4, 4, 255, textured ? 0 : 255, 255, 0, what);
    EXPECT_LE(g_textureCache.HostBytes(), 16 * each) << what;
    WriteRegister(kTaListInit, 0x80000000);
  }
}

// A sprite's corners keep the guest's winding in both back ends: cull
// field 2 keeps the clockwise sprite, field 3 drops it.
TEST_F(RenderPixelsTest, CulledSpriteLooksTheSameInEveryBackEnd) {
  for (uint32_t field : {0u, 2u, 3u}) {
    HWRegisters::RawWriteLong(kTaAllocCtrl, kThreeLists);
    WriteRegister(kTaListInit, 0x80000000);
    Feed(Header(0));
    Feed(EndOfList());
    Feed(Header(4));
    Feed(EndOfList());
    // A (10, 10), B (30, 10), C (30, 30), D (10, 30): clockwise on screen.
    Feed(TBlock{Pcw(5, 2), kDepthGreaterEqual | field << 27, kBlendSrcAlphaInvSrcAlpha, 0,
                0xFFFFFFFF, 0, 0, 0});
    Feed(TBlock{Pcw(7, 0, 1u << 28), Bits(10), Bits(10), Bits(1), Bits(30), Bits(10), Bits(1),
                Bits(30)});
    Feed(TBlock{Bits(30), Bits(1), Bits(10), Bits(30), 0, 0, 0, 0});
    Feed(EndOfList());
    WriteRegister(kStartRender, 1);
    const int c = field == 3 ? 0 : 255;
    ExpectPixel(BackBuffer(), 20, 20, c, c, c, 0, ("sprite, field " + std::to_string(field)).c_str());
  }
}

#ifdef TOLVENA_STRIP_RENDERER
// What the strip-array back end draws differently, one scene each.

// Punch-through is blended in list B, without alpha test: alpha 0x80 mixes
// with the opaque quad under it, alpha 0 leaves it.
TEST_F(RenderPixelsTest, StripPunchThroughIsBlendedWithoutAlphaTest) {
  const TPixels p = Render(
      {{0, kDepthGreaterEqual, 0, Rect(0, 0, 40, 20, 0.5f, 0xFF00FF00)},
       {4, kDepthGreaterEqual, kBlendSrcAlphaInvSrcAlpha,
        Join(Rect(0, 0, 20, 20, 1.0f, 0x80FF0000), Rect(20, 0, 40, 20, 1.0f, 0x00FF0000))},
       {2, 0, 0, {}}});
  const float a = 128.0f / 255.0f;
  ExpectPixel(p, 10, 10, static_cast<int>(255 * a + 0.5f), static_cast<int>(255 * (1 - a) + 0.5f),
              0, 1, "blended punch-through");
  ExpectPixel(p, 30, 10, 0, 255, 0, 0, "alpha 0 punch-through");
}

// Translucent strips blend in the order sent, nearer or not; they test
// GREATEREQUAL against what opaque wrote, whatever their header asks
// (here NEVER), and write no depth, so a farther strip after a nearer one
// still shows.
TEST_F(RenderPixelsTest, StripTranslucentInSubmissionOrderWithoutDepthWrites) {
  const TPixels p = Render(
      {{0, kDepthGreaterEqual, 0, Rect(0, 0, 20, 20, 1.0f, 0xFF00FF00)},
       {4, 0, 0, {}},
       {2, 0, kBlendSrcAlphaInvSrcAlpha,
        Join(Join(Rect(0, 0, 60, 20, 0.5f, 0xFFFF0000), Rect(40, 0, 60, 20, 0.25f, 0xFF0000FF)),
             Join(Rect(60, 0, 80, 20, 2.0f, 0x80FF0000), Rect(60, 0, 80, 20, 1.0f, 0x800000FF)))}});
  ExpectPixel(p, 10, 10, 0, 255, 0, 0, "translucent behind opaque");
  ExpectPixel(p, 30, 10, 255, 0, 0, 0, "translucent with mode NEVER");
  ExpectPixel(p, 50, 10, 0, 0, 255, 0, "farther strip after a nearer one");
  const float a = 128.0f / 255.0f;
  ExpectPixel(p, 70, 10, static_cast<int>(255 * a * (1 - a) + 0.5f), 0,
              static_cast<int>(255 * a + 0.5f), 1, "the later strip on top");
}

// W held: only the edges of a large quad are drawn.
TEST_F(RenderPixelsTest, StripWireframeDrawsOnlyEdges) {
  static bool held;
  bool (*saved)() = g_wireframeKeyQuery;
  g_wireframeKeyQuery = [] { return held; };
  for (bool w : {true, false}) {
    held = w;
    const TPixels p = Render(
        {{0, kDepthGreaterEqual, 0, Rect(100, 100, 300, 300, 1.0f, 0xFFFFFFFF)}, {4, 0, 0, {}},
         {2, 0, 0, {}}});
    const int inside = w ? 0 : 255;
    ExpectPixel(p, 200, 150, inside, inside, inside, 0, "inside the quad");
    ExpectPixel(p, 200, 100, 255, 255, 255, 0, "top edge");
  }
  g_wireframeKeyQuery = saved;
}
#endif

#ifdef TOLVENA_STRIP_RENDERER
// A render into texture memory keeps the list set, and a second
// STARTRENDER draws the same records again: their textures too, although
// the cache dropped every entry between the two renders.
TEST_F(RenderTexturedPixelsTest, StripRepeatedRenderKeepsTexturesAcrossAPurge) {
  for (uint32_t k = 0; k < 64; ++k) {
    const uint16_t v = 0xF81F;  // RGB565 magenta
    memcpy(g_textureMemory64 + 0x12000 + 2 * k, &v, 2);
  }
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x1);
  HWRegisters::RawWriteLong(kFbWriteStart, 0x1000000);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(TBlock{Pcw(4, 0, 1u << 3), kDepthGreaterEqual, 0, 1u << 27 | 0x12000 / 8, 0, 0, 0, 0});
  Feed(TexturedRect(0, 0, 8, 8, 0xFFFFFFFF));
  Feed(EndOfList());
  WriteRegister(kStartRender, 1);
  const TPixels first = BackBuffer();
  ExpectPixel(first, 4, 4, 255, 0, 255, 0, "first render");
  g_textureCache.Clear();
  EXPECT_EQ(g_textureCache.EntryCount(), 0u);
  WriteRegister(kStartRender, 1);
  const TPixels second = BackBuffer();
  EXPECT_EQ(second.rgba, first.rgba);
}
#endif

}  // namespace
