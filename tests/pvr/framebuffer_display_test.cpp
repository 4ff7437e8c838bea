// The directly written framebuffer on the recording device: when it is
// shown (the five conditions), what is copied (line geometry, interlace,
// modulus, wide lines, the end of video RAM) and how it is drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "pvr/renderer.h"
#include "pvr/framebuffer_display.h"
#include "pvr/render_device.h"
#include "pvr/ta_input_state.h"
#include "sh4/sh4.h"
#include "support/recording_device.h"

namespace {

constexpr uint32_t kFbReadCtrl = 0x5F8044;
constexpr uint32_t kFbReadStart = 0x5F8050;
constexpr uint32_t kFbReadSize = 0x5F805C;
constexpr uint32_t kSpgControl = 0x5F80D0;

uint32_t FbSize(uint32_t words, uint32_t lines, uint32_t modulus) {
  return (words - 1) | (lines - 1) << 10 | modulus << 20;
}

// Video RAM filled with a pattern no two nearby halfwords share.
uint16_t PatternAt(uint32_t byteOffset) {
  return static_cast<uint16_t>((byteOffset / 2) * 40503u + 7);
}

class FramebufferDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedVram_ = g_vram;
    vram_.assign(kVramSize + 0x10000, 0);
    for (uint32_t o = 0; o < kVramSize; o += 2) {
      const uint16_t v = PatternAt(o);
      memcpy(&vram_[o], &v, 2);
    }
    g_vram = vram_.data();
    savedCpu_ = g_sh4;
    cpu_ = new CSh4;
    cpu_->Reset();
    g_sh4 = cpu_;
    HWRegisters::Reset();
    rec_ = new CRecordingDevice;
    g_renderDevice = new CRenderDevice;
    ASSERT_EQ(g_renderDevice->CreateOn(rec_, 640, 480), 0);
    ResetRenderer();
    // A 640 x 480 16-bit framebuffer at 0x100000, shown; the last render
    // long ago.
    HWRegisters::RawWriteLong(kFbReadCtrl, 1 | 1u << 2);
    HWRegisters::RawWriteLong(kFbReadStart, 0x100000);
    HWRegisters::RawWriteLong(kFbReadSize, FbSize(320, 480, 1));
    cpu_->frameCount = 1000;
    g_lastRenderFrame = 0;
    g_lastListEndFrame = 0;
    g_taVertexCount = 0;
  }
  void TearDown() override {
    DestroyRenderDevice();
    ResetRenderer();
    HWRegisters::Reset();
    g_lastRenderFrame = 0;
    g_sh4 = savedCpu_;
    delete cpu_;
    g_vram = savedVram_;
  }
  // The quad of the last show: its vertices' u and v at the far corner.
  const TRecordedDraw& Quad() const {
    for (auto it = rec_->draws.rbegin(); it != rec_->draws.rend(); ++it)
      if (it->fromMemory && it->stride == 28) return *it;
    static TRecordedDraw none;
    ADD_FAILURE() << "no framebuffer quad";
    return none;
  }
  // The last upload of a framebuffer texture, or null.
  const TRecordedUnlock* TextureUnlock() const {
    for (auto it = rec_->unlocks.rbegin(); it != rec_->unlocks.rend(); ++it)
      if (it->texture && (it->texture == FramebufferTexture16() ||
                          it->texture == FramebufferTexture32()))
        return &*it;
    return nullptr;
  }
  void FarCorner(float* u, float* v) const {
    const TRecordedDraw& d = Quad();
    struct { float x, y, z, rhw; uint32_t c; float u, v; } q[4];
    memcpy(q, d.vertices.data(), sizeof q);
    *u = q[1].u;
    *v = q[1].v;
  }
  int Shows() const { return rec_->presents; }

  std::vector<uint8_t> vram_;
  uint8_t* savedVram_ = nullptr;
  CSh4* cpu_ = nullptr;
  CSh4* savedCpu_ = nullptr;
  CRecordingDevice* rec_ = nullptr;
};

// Each condition as a row: the display happens only when all hold.
TEST_F(FramebufferDisplayTest, ShownOnlyWhenEveryConditionHolds) {
  struct TRow {
    const char* name;
    void (*change)(FramebufferDisplayTest* t);
    bool shown;
  } rows[] = {
      {"all hold", [](FramebufferDisplayTest*) {}, true},
      {"a vertex since the set opened", [](FramebufferDisplayTest*) { g_taVertexCount = 1; },
       false},
      {"7 frames after a render",
       [](FramebufferDisplayTest*) { g_lastRenderFrame = 1000 - 7; }, false},
      {"8 frames after a render",
       [](FramebufferDisplayTest*) { g_lastRenderFrame = 1000 - 8; }, true},
      {"a list ended after the render",
       [](FramebufferDisplayTest*) {
         g_lastRenderFrame = 10;
         g_lastListEndFrame = 11;
       },
       false},
      {"the marker at FB_R_SOF1",
       [](FramebufferDisplayTest*) {
         const uint32_t m = kFramebufferMarker;
         memcpy(g_vram + 0x100000, &m, 4);
       },
       false},
      {"display disabled",
       [](FramebufferDisplayTest*) { HWRegisters::RawWriteLong(kFbReadCtrl, 1u << 2); }, false},
      {"FB_R_SOF1 past video RAM",
       [](FramebufferDisplayTest*) { HWRegisters::RawWriteLong(kFbReadStart, kVramSize); },
       false},
  };
  for (const TRow& r : rows) {
    TearDown();
    SetUp();
    r.change(this);
    CheckFramebufferDisplay();
    EXPECT_EQ(Shows(), r.shown ? 1 : 0) << r.name;
    if (r.shown) {
      EXPECT_EQ(rec_->clears.size(), 1u) << r.name;
      EXPECT_EQ(rec_->clears[0].z, 1.0f) << r.name;
    }
  }
}

// What one show copies into the texture, against video RAM read by hand.
TEST_F(FramebufferDisplayTest, CopiesTheFramebufferGeometry) {
  struct TRow {
    const char* name;
    uint32_t ctrl, start, size, spg;
    uint32_t width, lines;  // texels written
    uint32_t advance;       // source bytes from one line to the next
    float umax, vmax;
  } rows[] = {
      {"640 x 480 at 16 bits", 1 | 1u << 2, 0x100000, FbSize(320, 480, 1), 0, 640, 480, 1280,
       1.0f, 1.0f},
      {"interlaced 239 lines", 1 | 1u << 2, 0x100000, FbSize(320, 240, 1), 0x10, 640, 480,
       1280, 1.0f, 1.0f},
      {"320 x 240 with modulus 5", 1, 0x2000, FbSize(160, 240, 5), 0, 320, 240, 640 + 2 * 4,
       0.5f, 0.5f},
      {"wider than 640", 1 | 1u << 2, 0x2000, FbSize(512, 100, 1), 0, 640, 100, 2048, 1.0f,
       100.0f / 480},
      {"32 bits", 1 | 3u << 2, 0x2000, FbSize(640, 200, 1), 0, 640, 200, 2560, 1.0f,
       200.0f / 480},
      {"two lines left in video RAM", 1 | 1u << 2, kVramSize - 2 * 1280, FbSize(320, 4, 1), 0,
       640, 4, 1280, 1.0f, 4.0f / 480},
  };
  for (const TRow& r : rows) {
    TearDown();
    SetUp();
    HWRegisters::RawWriteLong(kFbReadCtrl, r.ctrl);
    HWRegisters::RawWriteLong(kFbReadStart, r.start);
    HWRegisters::RawWriteLong(kFbReadSize, r.size);
    HWRegisters::RawWriteLong(kSpgControl, r.spg);
    CheckFramebufferDisplay();
    ASSERT_EQ(Shows(), 1) << r.name;
    const bool is32 = ((r.ctrl >> 2) & 3) == 3;
    CDeviceTexture* t = is32 ? FramebufferTexture32() : FramebufferTexture16();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(TextureUnlock(), nullptr);
    const TRecordedUnlock& u = *TextureUnlock();
    EXPECT_EQ(u.texture, t) << r.name;
    EXPECT_EQ(u.rect.right, static_cast<int32_t>(r.width)) << r.name;
    EXPECT_EQ(u.rect.bottom, static_cast<int32_t>(r.lines)) << r.name;
    const uint32_t bpp = is32 ? 4 : 2;
    int wrong = 0;
    for (uint32_t y = 0; y < r.lines; ++y) {
      for (uint32_t x : {0u, 1u, r.width / 2, r.width - 1}) {
        const uint64_t source = uint64_t(r.start) + uint64_t(y) * r.advance + x * bpp;
        uint32_t want = 0, got = 0;
        if (source + bpp <= kVramSize) memcpy(&want, &vram_[source], bpp);
        memcpy(&got, t->Texels() + y * t->Pitch() + x * bpp, bpp);
        if (want != got && ++wrong < 5)
          ADD_FAILURE() << r.name << ": texel " << x << "," << y << " " << got << " want "
                        << want;
      }
    }
    float umax, vmax;
    FarCorner(&umax, &vmax);
    EXPECT_FLOAT_EQ(umax, r.umax) << r.name;
    EXPECT_FLOAT_EQ(vmax, r.vmax) << r.name;
    const TDeviceStates& s = Quad().states;
    EXPECT_EQ(s.texture, t) << r.name;
    EXPECT_EQ(s.sampler[0][E_SAMP_MINFILTER], static_cast<uint32_t>(E_TEXF_POINT)) << r.name;
    EXPECT_EQ(s.sampler[0][E_SAMP_ADDRESSU], static_cast<uint32_t>(E_TADDRESS_CLAMP));
    EXPECT_EQ(s.render[E_RS_ZENABLE], 0u) << r.name;
    EXPECT_EQ(s.stage[0][E_TSS_COLOROP], static_cast<uint32_t>(E_TOP_SELECTARG1)) << r.name;
  }
}

// A 24-bit framebuffer is not copied: the 32-bit texture is drawn as it is.
TEST_F(FramebufferDisplayTest, PackedTwentyFourBitsDrawsTheOldTexture) {
  HWRegisters::RawWriteLong(kFbReadCtrl, 1 | 2u << 2);
  CheckFramebufferDisplay();
  EXPECT_EQ(Shows(), 1);
  EXPECT_EQ(TextureUnlock(), nullptr);
  EXPECT_EQ(Quad().states.texture, FramebufferTexture32());
}

// After a render (which writes the marker at FB_W_SOF1), a guest that
// draws directly is shown from the eighth frame on, once it has
// overwritten the marker.
TEST_F(FramebufferDisplayTest, NothingForSevenFramesAfterARender) {
  HWRegisters::RawWriteLong(0x5F8060, 0x100000);  // FB_W_SOF1 = FB_R_SOF1
  RenderFrame();
  const int afterRender = Shows();
  const uint32_t rendered = cpu_->frameCount;
  for (uint32_t k = 1; k <= 8; ++k) {
    cpu_->frameCount = rendered + k;
    CheckFramebufferDisplay();
  }
  EXPECT_EQ(Shows(), afterRender) << "the marker keeps the rendered picture";
  g_vram[0x100000] = 0;  // the guest draws over it
  for (uint32_t k = 1; k <= 8; ++k) {
    cpu_->frameCount = rendered + k;
    CheckFramebufferDisplay();
    EXPECT_EQ(Shows(), afterRender + (k >= 8 ? 1 : 0)) << k;
  }
}

}  // namespace
