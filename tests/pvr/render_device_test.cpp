// The render device: its defaults and frame bracket on the recording
// device, creation without a window, and the frame-rate line drawn on
// OpenGL against a golden picture.
//
// TOLVENA_WRITE_GOLDEN=1 writes the golden picture anew (to be looked at
// before it is committed).
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "memory/machine_ticks.h"
#include "pvr/overlay_font.h"
#include "pvr/render_device.h"
#include "sh4/sh4.h"
#include "shell/boot.h"
#include "support/gl_test_support.h"
#include "support/golden_image.h"
#include "support/recording_device.h"

namespace {

uint32_t g_fixedNow = 0;
uint32_t FixedClock() { return g_fixedNow; }

void ResetRate(float rate) {
  g_rateClock = FixedClock;
  g_fixedNow = 0;
  g_renderRate = rate;
  g_renderRateCount = 0;
  g_renderRateTime = 0;
  g_guestFramesSinceRender = 1;
}

// Creation sets the device's defaults and reads the viewport and the
// largest w back; Destroy releases the device and the font.
TEST(RenderDeviceTest, CreateSetsTheDefaults) {
  CRecordingDevice* rec = new CRecordingDevice;
  rec->caps.maxVertexW = 2.5f;
  CRenderDevice rd;
  ASSERT_EQ(rd.CreateOn(rec, 320, 200), 0);
  EXPECT_EQ(rd.created, 1);
  EXPECT_EQ(rd.width, 640u);  // the viewport, not the arguments
  EXPECT_EQ(rd.height, 480u);
  EXPECT_FLOAT_EQ(g_maxVertexW, 2.5f);
  const TDeviceStates& s = rec->States();
  EXPECT_EQ(s.render[E_RS_LIGHTING], 0u);
  for (int i = 0; i < kSamplerCount; ++i) {
    const uint32_t expected = i < 7 ? E_TEXF_LINEAR : E_TEXF_POINT;
    EXPECT_EQ(s.sampler[i][E_SAMP_MINFILTER], expected) << i;
    EXPECT_EQ(s.sampler[i][E_SAMP_MAGFILTER], expected) << i;
    EXPECT_EQ(s.sampler[i][E_SAMP_MIPFILTER], i < 7 ? E_TEXF_LINEAR : E_TEXF_NONE) << i;
  }
  EXPECT_FLOAT_EQ(s.material.ambient[0], 1.0f);
  EXPECT_FLOAT_EQ(s.material.ambient[3], 1.0f);
  EXPECT_FLOAT_EQ(s.material.diffuse[0], 0.0f);
  ASSERT_NE(rd.font, nullptr);
  EXPECT_NE(rd.font->Texture(), nullptr);
  rd.Destroy();
  EXPECT_EQ(rd.created, 0);
  EXPECT_EQ(rd.device, nullptr);
  EXPECT_EQ(rd.font, nullptr);
  g_maxVertexW = 1.0f;
}

// The bracket: the viewport, a clear to opaque black with the depth as
// given (the OpenGL device clamps it), the scene, the rate line at the
// lower left, the present.
TEST(RenderDeviceTest, FrameBracketOnTheRecordingDevice) {
  CRecordingDevice* rec = new CRecordingDevice;
  CRenderDevice rd;
  ASSERT_EQ(rd.CreateOn(rec, 640, 480), 0);
  ResetRate(0);
  const float depths[] = {1.0f, 0.0f, 0.75f, 3.0f, std::numeric_limits<float>::quiet_NaN()};
  for (float z : depths) {
    rec->clears.clear();
    rec->draws.clear();
    rd.BeginFrame(z);
    ASSERT_EQ(rec->clears.size(), 1u);
    EXPECT_EQ(rec->clears[0].flags, kClearTarget | kClearZBuffer);
    EXPECT_EQ(rec->clears[0].color, 0xFF000000u);
    if (std::isnan(z))
      EXPECT_TRUE(std::isnan(rec->clears[0].z));
    else
      EXPECT_EQ(rec->clears[0].z, z);
    EXPECT_TRUE(rec->InScene());
    EXPECT_EQ(rec->GetViewport().width, 640u);
    rd.EndFrame();
    EXPECT_FALSE(rec->InScene());
    // "Tolvena: 0.00/60": 15 glyphs and a space, two triangles a glyph,
    // near (0, 400).
    ASSERT_EQ(rec->draws.size(), 1u);
    EXPECT_EQ(rec->draws[0].count, 30u);
    const float* first = reinterpret_cast<const float*>(rec->draws[0].vertices.data());
    EXPECT_LT(first[0], 0.0f);  // one spacing left of x 0
    EXPECT_GT(first[1], 400.0f);
    EXPECT_LT(first[1], 420.0f);
    EXPECT_EQ(rec->draws[0].states.stage[0][E_TSS_COLOROP],
              static_cast<uint32_t>(E_TOP_MODULATE));
    uint32_t color = 0;
    memcpy(&color, rec->draws[0].vertices.data() + 16, 4);
    EXPECT_EQ(color, 0xFF00FF00u);
  }
  EXPECT_EQ(rec->presents, 0);
  rd.Present();
  EXPECT_EQ(rec->presents, 1);
}

// PrintText formats into 3,000 bytes: a longer text is cut to 2,999
// characters.
TEST(RenderDeviceTest, PrintTextCutsLongTexts) {
  CRecordingDevice* rec = new CRecordingDevice;
  CRenderDevice rd;
  ASSERT_EQ(rd.CreateOn(rec, 640, 480), 0);
  const std::string text(5000, 'W');
  rd.PrintText(0, 0, 0xFFFFFFFF, "%s", text.c_str());
  uint32_t triangles = 0;
  for (const TRecordedDraw& d : rec->draws) triangles += d.count;
  EXPECT_EQ(triangles, 2u * (kPrintTextBufferSize - 1));
}

// No window: no device, and the bracket does nothing (the rate still
// counts); Destroy on a wrapper never created does nothing.
TEST(RenderDeviceTest, WithoutAWindowThereIsNoDevice) {
  CRenderDevice never;
  never.Destroy();
  EXPECT_EQ(never.created, 0);

  ResetRate(0);
  CRenderDevice rd;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(rd.Create(640, 480, TPresentWindow()), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(rd.created, 0);
  EXPECT_EQ(rd.device, nullptr);
  rd.BeginFrame(1.0f);
  g_guestFramesSinceRender = 3;
  rd.EndFrame();
  rd.Present();
  EXPECT_EQ(g_renderRateCount, 1u);
  EXPECT_EQ(g_guestFramesSinceRender, 0u);
}

// --- on OpenGL --------------------------------------------------------------

class RenderDeviceGlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    RegisterMainWindowClass();
    std::string error;
    ASSERT_TRUE(CreateMainWindow(&error)) << error;
  }
  void TearDown() override {
    ResetBootForTests();
    DestroyMainWindow();
    SDL_Quit();
  }
};

// The device on the main window draws the frame-rate line at the lower
// left, and nothing else; the fixture frees it before the window.
TEST_F(RenderDeviceGlTest, RateLineMatchesTheGoldenPicture) {
  g_renderDevice = new CRenderDevice;
  TPresentWindow window;
  window.window = g_hWnd;
  window.glContext = g_glContext;
  window.pictureFramebuffer = PictureTargetFramebuffer();
  ASSERT_EQ(g_renderDevice->Create(640, 480, window), 0);
  ASSERT_NE(g_renderDevice->device, nullptr);

  ResetRate(59.94f);
  g_guestFramesSinceRender = 2;
  g_renderDevice->BeginFrame(1.0f);
  g_renderDevice->EndFrame();
  g_renderDevice->Present();
  CGlDevice* gl = static_cast<CGlDevice*>(g_renderDevice->device);
  gl_test::TPixels p = gl_test::ReadFramebuffer(gl->BackBufferFramebuffer(), 640, 480);

  // The region of the line: "Tolvena: 59.94/30".
  const int x0 = 0, y0 = 396, w = 160, h = 24;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  int green = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = p.At(x0 + x, y0 + y);
      for (int c = 0; c < 3; ++c) rgb[(y * w + x) * 3 + c] = s[c];
      if (s[1] > 128 && s[0] < 32 && s[2] < 32) ++green;
    }
  EXPECT_GT(green, 100) << "no text";
  // Nothing outside the line.
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 7)
      if (y < y0 || y >= y0 + h || x >= w) {
        ASSERT_EQ(p.At(x, y)[1], 0) << x << "," << y;
      }

  if (golden::CompareWithGolden(golden::GoldenPath(__FILE__, "rate_line"), rgb, w, h))
    GTEST_SKIP() << "wrote the golden picture";
}

}  // namespace
