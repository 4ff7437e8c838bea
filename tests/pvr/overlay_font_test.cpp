// The overlay font on the recording device: its layout arithmetic with a
// fake rasteriser (cell sizes chosen here, expected rectangles worked out by
// hand from the layout rules), its draws, and the frame-rate line with a
// fixed clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "memory/machine_ticks.h"
#include "platform/glyph_rasterizer.h"
#include "pvr/overlay_font.h"
#include "sh4/sh4.h"
#include "support/recording_device.h"

namespace {

// Cells from a function of the character and the pixel height; Draw fills
// the cell with full coverage.
class CFakeRasterizer : public CGlyphRasterizer {
 public:
  typedef void (*TMeasure)(int c, int px, int* cx, int* cy);
  explicit CFakeRasterizer(TMeasure measure) : m_measure(measure) {}
  bool CreateFont(const char*, int pixelHeight, bool, bool) override {
    heights.push_back(pixelHeight);
    m_px = pixelHeight;
    return true;
  }
  void Measure(int c, int* cx, int* cy) override { m_measure(c, m_px, cx, cy); }
  void Draw(int c, int x, int y, uint8_t* coverage, int width, int height) override {
    int cx = 0, cy = 0;
    Measure(c, &cx, &cy);
    drawn.push_back(c);
    for (int j = y; j < y + cy && j < height; ++j)
      for (int i = x; i < x + cx && i < width; ++i) coverage[j * width + i] = 0xFF;
  }
  std::vector<int> heights;
  std::vector<int> drawn;

 private:
  TMeasure m_measure;
  int m_px = 0;
};

// cx = c mod 5 + 3, cy = 12 at any size.
void SmallCells(int c, int, int* cx, int* cy) {
  *cx = c % 5 + 3;
  *cy = 12;
}

struct TVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

std::vector<TVertex> Vertices(const TRecordedDraw& d) {
  std::vector<TVertex> v(d.vertices.size() / sizeof(TVertex));
  memcpy(v.data(), d.vertices.data(), v.size() * sizeof(TVertex));
  return v;
}

class OverlayFontTest : public ::testing::Test {
 protected:
  void Build(CFakeRasterizer* fake) {
    font_.reset(new COverlayFont("Arial", 8, 0));
    ASSERT_TRUE(font_->BuildGlyphTexture(&device_, fake));
    ASSERT_TRUE(font_->CreateDrawObjects());
    device_.draws.clear();
    device_.unlocks.clear();
  }
  void ExpectRect(int c, int left, int top, int right, int bottom) {
    const TGlyphRect& g = font_->Glyph(c);
    const float w = static_cast<float>(font_->TextureWidth());
    const float h = static_cast<float>(font_->TextureHeight());
    EXPECT_FLOAT_EQ(g.uLeft * w, left) << "character " << c;
    EXPECT_FLOAT_EQ(g.vTop * h, top) << "character " << c;
    EXPECT_FLOAT_EQ(g.uRight * w, right) << "character " << c;
    EXPECT_FLOAT_EQ(g.vBottom * h, bottom) << "character " << c;
  }
  void TearDown() override { font_.reset(); }
  CRecordingDevice device_;
  std::unique_ptr<COverlayFont> font_;
};

// 8 points at 96 dpi is an 11-pixel em; the glyphs do not fit 128 x 128
// and do fit 256 x 256; spacing = ceil(0.3 * 12) = 4; rectangles include
// the spacing on both sides, and a row that is full wraps 13 pixels down.
TEST_F(OverlayFontTest, LayoutDoublesUntilTheGlyphsFit) {
  CFakeRasterizer fake(SmallCells);
  Build(&fake);
  EXPECT_EQ(fake.heights, std::vector<int>{11});
  EXPECT_EQ(font_->TextureWidth(), 256u);
  EXPECT_EQ(font_->TextureHeight(), 256u);
  EXPECT_EQ(font_->Spacing(), 4);
  EXPECT_FLOAT_EQ(font_->Scale(), 1.0f);
  ExpectRect(' ', 0, 0, 13, 12);    // cx 5 at x 4
  ExpectRect('!', 13, 0, 27, 12);   // cx 6 at x 17
  ExpectRect('3', 0, 13, 12, 25);   // the first of the second row
  ExpectRect('A', 184, 13, 195, 25);
  ExpectRect('~', 235, 52, 247, 64);
  ASSERT_EQ(fake.drawn.size(), 95u);
  EXPECT_EQ(fake.drawn.front(), ' ');
  EXPECT_EQ(fake.drawn.back(), '~');

  // The texture: white where the rasteriser covered, transparent black in
  // the spacing.
  CDeviceTexture* tex = font_->Texture();
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->Format(), E_FMT_A4R4G4B4);
  auto texel = [&](int x, int y) {
    return reinterpret_cast<const uint16_t*>(tex->Texels() + y * tex->Pitch())[x];
  };
  EXPECT_EQ(texel(184 + 4, 13), 0xFFFF);       // 'A' drawn at (188, 13)
  EXPECT_EQ(texel(184 + 4 + 2, 13 + 11), 0xFFFF);
  EXPECT_EQ(texel(184 + 3, 13), 0);            // left spacing
  EXPECT_EQ(texel(184 + 4 + 3, 13), 0);        // right of its 3 pixels
  EXPECT_EQ(texel(5, 12), 0);                  // the row gap
}

// A device whose textures are narrower than the layout: the sides become
// the device's largest, the font shrinks by that ratio and then by 0.9
// until the glyphs fit, and DrawString scales the glyphs back up.
TEST_F(OverlayFontTest, ShrinksToTheLargestTexture) {
  CFakeRasterizer fake([](int, int px, int* cx, int* cy) {
    *cx = 3 * px;  // wide cells, a line height that does not shrink
    *cy = 12;
  });
  device_.caps.maxTextureWidth = device_.caps.maxTextureHeight = 128;
  Build(&fake);
  EXPECT_EQ(font_->TextureWidth(), 128u);
  EXPECT_EQ(font_->TextureHeight(), 128u);
  // 11 px fits 256; then 128/256 = 0.5 and 0.9 times over.
  EXPECT_EQ(fake.heights, (std::vector<int>{11, 5, 5, 4, 4, 3, 3, 3, 2, 2, 2, 2, 2, 1}));
  EXPECT_FLOAT_EQ(font_->Scale(), 0.14121471f);

  ASSERT_TRUE(font_->DrawString(0, 0, 0xFFFFFFFF, "A", 0));
  ASSERT_EQ(device_.draws.size(), 1u);
  std::vector<TVertex> v = Vertices(device_.draws[0]);
  const TGlyphRect& g = font_->Glyph('A');
  const float w = (g.uRight - g.uLeft) * 128 / font_->Scale();
  EXPECT_FLOAT_EQ(v[2].x - v[0].x, w);
  EXPECT_NEAR(w, (3 + 2 * 4) / 0.14121471f, 1e-3);
}

// Each character is two triangles, clockwise on screen, with the corners
// half a pixel up and left; the pen starts one spacing left of x and moves
// by the cell's width less twice the spacing.
TEST_F(OverlayFontTest, DrawStringPlacesClockwiseQuads) {
  CFakeRasterizer fake(SmallCells);
  Build(&fake);
  ASSERT_TRUE(font_->DrawString(10, 20, 0xFF00FF00, "AB", 0));
  ASSERT_EQ(device_.draws.size(), 1u);
  const TRecordedDraw& d = device_.draws[0];
  EXPECT_EQ(d.type, E_PT_TRIANGLELIST);
  EXPECT_EQ(d.count, 4u);
  EXPECT_EQ(d.states.fvf, kFvfXyzrhwDiffuseTex1);
  EXPECT_EQ(d.stride, 28u);
  std::vector<TVertex> v = Vertices(d);
  ASSERT_EQ(v.size(), 12u);
  // 'A': cell 3 + 8 wide, 12 high, pen at 10 - 4 = 6.
  const float L = 5.5f, R = 16.5f, T = 19.5f, B = 31.5f;
  const TGlyphRect& a = font_->Glyph('A');
  const TVertex expected[6] = {{L, B, 0.9f, 1, 0xFF00FF00, a.uLeft, a.vBottom},
                               {L, T, 0.9f, 1, 0xFF00FF00, a.uLeft, a.vTop},
                               {R, B, 0.9f, 1, 0xFF00FF00, a.uRight, a.vBottom},
                               {R, T, 0.9f, 1, 0xFF00FF00, a.uRight, a.vTop},
                               {R, B, 0.9f, 1, 0xFF00FF00, a.uRight, a.vBottom},
                               {L, T, 0.9f, 1, 0xFF00FF00, a.uLeft, a.vTop}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, expected[i].x) << i;
    EXPECT_FLOAT_EQ(v[i].y, expected[i].y) << i;
    EXPECT_FLOAT_EQ(v[i].z, 0.9f);
    EXPECT_FLOAT_EQ(v[i].rhw, 1.0f);
    EXPECT_EQ(v[i].color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(v[i].u, expected[i].u) << i;
    EXPECT_FLOAT_EQ(v[i].v, expected[i].v) << i;
  }
  // With y downwards a positive cross product turns clockwise.
  for (int t = 0; t < 4; ++t) {
    const TVertex& p0 = v[3 * t];
    const TVertex& p1 = v[3 * t + 1];
    const TVertex& p2 = v[3 * t + 2];
    EXPECT_GT((p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x), 0) << t;
  }
  // 'B' (cx 4) starts 11 - 8 = 3 pixels further.
  EXPECT_FLOAT_EQ(v[6].x, 8.5f);
  EXPECT_FLOAT_EQ(v[8].x, 8.5f + 12.0f);
}

// Fifty characters fill one draw; the 51st starts a new DISCARD lock.
TEST_F(OverlayFontTest, FiftyOneCharactersTakeTwoDraws) {
  CFakeRasterizer fake(SmallCells);
  Build(&fake);
  ASSERT_TRUE(font_->DrawString(0, 0, 0xFFFFFFFF, std::string(50, 'A').c_str(), 0));
  ASSERT_EQ(device_.draws.size(), 1u);
  EXPECT_EQ(device_.draws[0].count, 100u);
  device_.draws.clear();
  device_.unlocks.clear();

  ASSERT_TRUE(font_->DrawString(0, 0, 0xFFFFFFFF, std::string(51, 'A').c_str(), 0));
  ASSERT_EQ(device_.draws.size(), 2u);
  EXPECT_EQ(device_.draws[0].count, 100u);
  EXPECT_EQ(device_.draws[1].count, 2u);
  ASSERT_EQ(device_.unlocks.size(), 2u);
  for (const TRecordedUnlock& u : device_.unlocks) EXPECT_TRUE(u.lockFlags & kLockDiscard);
  // The second batch continues where the first stopped.
  std::vector<TVertex> v = Vertices(device_.draws[1]);
  EXPECT_FLOAT_EQ(v[0].x, -4.0f + 50 * 3 - 0.5f);  // pen advances 3 a character
}

// Codes outside 32-126 draw nothing and do not move the pen; a space moves
// it without drawing; a newline goes down one line height (12) to the
// line's start.
TEST_F(OverlayFontTest, SkippedCodesSpacesAndNewlines) {
  CFakeRasterizer fake(SmallCells);
  Build(&fake);
  ASSERT_TRUE(font_->DrawString(10, 20, 0xFFFFFFFF, "A\x01\x7F\xFF B\nC", 0));
  ASSERT_EQ(device_.draws.size(), 1u);
  EXPECT_EQ(device_.draws[0].count, 6u);
  std::vector<TVertex> v = Vertices(device_.draws[0]);
  EXPECT_FLOAT_EQ(v[0].x, 5.5f);                // 'A' at pen 6
  EXPECT_FLOAT_EQ(v[6].x, 5.5f + 3 + 5);        // 'B' after A (3) and space (5)
  EXPECT_FLOAT_EQ(v[12].x, 5.5f);               // 'C' back at the line start
  EXPECT_FLOAT_EQ(v[13].y, 20 + 12 - 0.5f);     // its top, one line down
}

// DrawString leaves every state as it found it; it draws with the font's
// own states whatever the device had.
TEST_F(OverlayFontTest, StatesAfterDrawStringEqualThoseBefore) {
  CFakeRasterizer fake(SmallCells);
  Build(&fake);
  std::unique_ptr<CDeviceVertexBuffer> other(device_.CreateVertexBuffer(
      320, kUsageDynamic, kFvfXyzrhwDiffuseSpecularTex1, E_POOL_DEFAULT));
  std::unique_ptr<CDeviceTexture> tex(
      device_.CreateTexture(8, 8, 1, 0, E_FMT_R5G6B5, E_POOL_MANAGED));
  device_.SetRenderState(E_RS_ZFUNC, E_CMP_GREATER);
  device_.SetRenderState(E_RS_CULLMODE, E_CULL_NONE);
  device_.SetRenderState(E_RS_ALPHABLENDENABLE, 1);
  device_.SetRenderState(E_RS_SRCBLEND, E_BLEND_DESTCOLOR);
  device_.SetRenderState(E_RS_ZENABLE, 1);
  device_.SetTextureStageState(0, E_TSS_COLOROP, E_TOP_BLENDDIFFUSEALPHA);
  device_.SetSamplerState(0, E_SAMP_ADDRESSU, E_TADDRESS_MIRROR);
  device_.SetTexture(0, tex.get());
  device_.SetFVF(kFvfXyzrhwDiffuseSpecularTex1);
  device_.SetStreamSource(0, other.get(), 64, 32);
  const TDeviceStates before = device_.States();

  ASSERT_TRUE(font_->DrawString(0, 400, 0xFF00FF00, "Tolvena", kDrawFiltered));
  EXPECT_TRUE(device_.States() == before);

  ASSERT_FALSE(device_.draws.empty());
  const TDeviceStates& s = device_.draws[0].states;
  EXPECT_EQ(s.texture, font_->Texture());
  EXPECT_EQ(s.render[E_RS_ZENABLE], 0u);
  EXPECT_EQ(s.render[E_RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(s.render[E_RS_SRCBLEND], static_cast<uint32_t>(E_BLEND_SRCALPHA));
  EXPECT_EQ(s.render[E_RS_DESTBLEND], static_cast<uint32_t>(E_BLEND_INVSRCALPHA));
  EXPECT_EQ(s.render[E_RS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(s.render[E_RS_ALPHAREF], 8u);
  EXPECT_EQ(s.render[E_RS_ALPHAFUNC], static_cast<uint32_t>(E_CMP_GREATEREQUAL));
  EXPECT_EQ(s.render[E_RS_CULLMODE], static_cast<uint32_t>(E_CULL_CCW));
  EXPECT_EQ(s.stage[0][E_TSS_COLOROP], static_cast<uint32_t>(E_TOP_MODULATE));
  EXPECT_EQ(s.stage[0][E_TSS_ALPHAOP], static_cast<uint32_t>(E_TOP_MODULATE));
  EXPECT_EQ(s.stage[1][E_TSS_COLOROP], static_cast<uint32_t>(E_TOP_DISABLE));
  EXPECT_EQ(s.sampler[0][E_SAMP_ADDRESSU], static_cast<uint32_t>(E_TADDRESS_WRAP));
  EXPECT_EQ(s.sampler[0][E_SAMP_MINFILTER], static_cast<uint32_t>(E_TEXF_LINEAR));  // flag 8
  EXPECT_EQ(s.sampler[0][E_SAMP_MIPFILTER], static_cast<uint32_t>(E_TEXF_NONE));

  // A target that cannot blend: alpha test only.
  CRecordingDevice noBlend;
  noBlend.canBlend = false;
  COverlayFont font("Arial", 8, 0);
  CFakeRasterizer fake2(SmallCells);
  ASSERT_TRUE(font.BuildGlyphTexture(&noBlend, &fake2));
  ASSERT_TRUE(font.CreateDrawObjects());
  EXPECT_EQ(font.DrawStates().render[E_RS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(font.DrawStates().render[E_RS_ALPHATESTENABLE], 1u);
}

// Without a device, or before its objects exist, nothing is drawn.
TEST_F(OverlayFontTest, NoDeviceDrawsNothing) {
  COverlayFont font("Arial", 8, 0);
  EXPECT_FALSE(font.DrawString(0, 0, 0xFFFFFFFF, "x", 0));
  CFakeRasterizer fake(SmallCells);
  ASSERT_TRUE(font.BuildGlyphTexture(&device_, &fake));
  EXPECT_FALSE(font.DrawString(0, 0, 0xFFFFFFFF, "x", 0));
  EXPECT_TRUE(device_.draws.empty());
}

// The program's rasteriser with DejaVu Sans at an 11-pixel em: line height
// 14, spacing 5, a 256 x 256 texture.
TEST_F(OverlayFontTest, TrueTypeFontMeasures) {
  std::unique_ptr<CGlyphRasterizer> r(CreateTrueTypeRasterizer());
  ASSERT_TRUE(r->CreateFont("Arial", 11, false, false))
      << "fonts-dejavu-core is missing (scripts/setup installs it)";
  int cx = 0, cy = 0;
  r->Measure('x', &cx, &cy);
  EXPECT_EQ(cy, 14);
  r->Measure(' ', &cx, &cy);
  EXPECT_GT(cx, 0);
  font_.reset(new COverlayFont("Arial", 8, 0));
  ASSERT_TRUE(font_->BuildGlyphTexture(&device_, r.get()));
  EXPECT_EQ(font_->Spacing(), 5);
  EXPECT_EQ(font_->TextureWidth(), 256u);
  EXPECT_EQ(font_->TextureHeight(), 256u);
}

// --- the frame-rate line ----------------------------------------------------

uint32_t g_fixedNow = 0;
uint32_t FixedClock() { return g_fixedNow; }

class RateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_rateClock = FixedClock;
    g_renderRate = 0;
    g_renderRateCount = 0;
    g_renderRateTime = 0;
    g_guestFramesSinceRender = 0;
  }
  void TearDown() override { SetUp(); }
  std::string Picture(uint32_t now, uint32_t guestFrames) {
    g_fixedNow = now;
    g_guestFramesSinceRender = guestFrames;
    char text[64];
    FormatRateText(text, sizeof text);
    EXPECT_EQ(g_guestFramesSinceRender, 0u);
    return text;
  }
};

// 60 divided by the emulated frames since the previous picture (0 counts
// as 1); the rate is the pictures per second of the last refresh, at most
// once a second.
TEST_F(RateTextTest, FramesAndRate) {
  EXPECT_EQ(Picture(100, 1), "Tolvena: 0.00/60");
  EXPECT_EQ(Picture(200, 0), "Tolvena: 0.00/60");
  EXPECT_EQ(Picture(300, 3), "Tolvena: 0.00/20");
  EXPECT_EQ(Picture(1000, 2), "Tolvena: 0.00/30");  // exactly a second: no refresh
  EXPECT_EQ(Picture(2000, 1), "Tolvena: 0.00/60");  // refresh: 5 pictures in 2 s
  EXPECT_FLOAT_EQ(g_renderRate, 2.5f);
  EXPECT_EQ(g_renderRateTime, 2000u);
  EXPECT_EQ(Picture(2500, 1), "Tolvena: 2.50/60");
  EXPECT_EQ(Picture(3100, 7), "Tolvena: 2.50/8");  // 60 / 7 in whole numbers
  EXPECT_FLOAT_EQ(g_renderRate, 2.0f / 1.1f);
}

// The millisecond clock wraps; the unsigned difference still measures the
// time since the last refresh.
TEST_F(RateTextTest, ClockWrap) {
  g_renderRateTime = 0xFFFFFE00u;
  Picture(0xFFFFFF00u, 1);  // 256 ms later
  EXPECT_FLOAT_EQ(g_renderRate, 0.0f);
  Picture(0x00000300u, 1);  // 1,280 ms after the refresh
  EXPECT_FLOAT_EQ(g_renderRate, static_cast<float>(2 / 1.28));
  EXPECT_EQ(g_renderRateTime, 0x300u);
}

}  // namespace
