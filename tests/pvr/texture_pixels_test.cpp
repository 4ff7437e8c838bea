// Cached textures drawn on the OpenGL device: one POINT-sampled 8 x 8 quad
// per format, with MODULATE and the punch-through alpha test, against
// colours computed by hand from the guest's texels.  Each texture has one
// texel that differs from the rest, so the picture also shows that texel
// (row i, column j) lands at pixel (x = j, y = i).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/fault_signal.h"
#include "pvr/texture_cache.h"
#include "support/gl_test_support.h"

using namespace gl_test;

namespace {

constexpr uint32_t kTextured = 1u << 3;
constexpr uint32_t kSize8x8 = 0;  // TSP size fields
uint32_t Format(uint32_t f) { return f << 27; }

void Put16(uint32_t offset, uint32_t index, uint16_t v) {
  memcpy(g_textureMemory64 + offset + 2 * index, &v, 2);
}
void Fill16(uint32_t offset, uint32_t count, uint16_t v) {
  for (uint32_t k = 0; k < count; ++k) Put16(offset, k, v);
}
void SetPalette(uint32_t entry, uint32_t value) {
  memcpy(HWRegisters::PaletteRamPointer() + 4 * entry, &value, 4);
}

class TexturePixelsTest : public CGlDeviceTest {
 protected:
  void SetUp() override {
    CGlDeviceTest::SetUp();
    saved_ = g_writeWatchRegistry;
    registry_.Open();
    g_writeWatchRegistry = &registry_;
    ASSERT_TRUE(InstallFaultSignalHandler(HandleAccessViolation));
    TextureMemory64::Allocate();
    cache_.Reset(device_, &g_textureMemoryArena);
  }
  void TearDown() override {
    cache_.ForgetDevice(device_);
    g_textureMemoryArena.FireAll();
    g_writeWatchRegistry = saved_;
    memset(HWRegisters::PaletteRamPointer(), 0, 4096);
    HWRegisters::RawWriteLong(0x005F8108, 0);
    CGlDeviceTest::TearDown();
  }
  // Draws the texture of `tcw` as an 8 x 8 quad at (x, 0).
  void Draw(uint32_t tcw, int x, uint32_t diffuse = 0xFFFFFFFF, uint32_t textControl = 0) {
    HWRegisters::RawWriteLong(0x005F80E4, textControl);
    const uint32_t header[4] = {kTextured, 0, kSize8x8, tcw};
    const TTextureRef t = cache_.TaPolygonTexture(header);
    held_.push_back(t);
    ASSERT_TRUE(device_->SetTexture(0, t ? t->Texture() : nullptr));
    TVertex32 q[4];
    Quad(q, static_cast<float>(x), 0, static_cast<float>(x + 8), 8, 0.5f, diffuse);
    ASSERT_TRUE(DrawQuad(q));
  }

  CWriteWatchRegistry registry_;
  CWriteWatchRegistry* saved_ = nullptr;
  CTextureCache cache_;
  std::vector<TTextureRef> held_;
};

TEST_F(TexturePixelsTest, EveryFormatDrawsItsHandComputedColours) {
  // ARGB1555: opaque red; texel 2 (row 0, column 1) has alpha 0.
  Fill16(0x10000, 64, 0xFC00);
  Put16(0x10000, 2, 0x7FFF);
  // RGB565: green; texel 2 blue.
  Fill16(0x11000, 64, 0x07E0);
  Put16(0x11000, 2, 0x001F);
  // ARGB4444 VQ: code 0 all blue, code 1 all red; block (0, 1) (index byte
  // 2 of the twiddled 4 x 4 map) takes code 1.
  for (uint32_t t = 0; t < 4; ++t) {
    Put16(0x12000, t, 0xF00F);
    Put16(0x12000, 4 + t, 0xFF00);
  }
  g_textureMemory64[0x12000 + 2048 + 2] = 1;
  // YUV422, linear: Y 235 with neutral U, V; the pair at columns 2-3 has
  // Y 128, U 0, V 0.
  for (uint32_t k = 0; k < 64; k += 2) {
    Put16(0x13000, k, 235 << 8 | 128);
    Put16(0x13000, k + 1, 235 << 8 | 128);
  }
  Put16(0x13000, 2, 128 << 8 | 0);
  Put16(0x13000, 3, 128 << 8 | 0);
  // 4-bit palette, bank 5 in ARGB4444: index 0 green, index 1 red at
  // (row 0, column 1), nibble 2.
  HWRegisters::RawWriteLong(0x005F8108, 2);
  SetPalette(80, 0xF0F0);
  SetPalette(81, 0xFF00);
  g_textureMemory64[0x14001] = 0x01;
  // RGB565 with rows 32 texels apart: texel 32 is row 1, column 0.
  Fill16(0x16000, 8 * 32, 0xFFE0);  // yellow
  Put16(0x16000, 32, 0xF800);       // red
  // ARGB1555 white, drawn with a grey diffuse colour.
  Fill16(0x17000, 64, 0xFFFF);

  device_->SetRenderState(E_RS_ALPHATESTENABLE, 1);
  device_->SetRenderState(E_RS_ALPHAFUNC, E_CMP_GREATER);
  device_->SetRenderState(E_RS_ALPHAREF, 0);
  ASSERT_TRUE(device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f));
  Draw(Format(0) | 0x10000 / 8, 0);
  Draw(Format(1) | 0x11000 / 8, 10);
  Draw(Format(2) | 1u << 30 | 0x12000 / 8, 20);
  Draw(Format(3) | 1u << 26 | 0x13000 / 8, 30);
  Draw(Format(5) | 5u << 21 | 0x14000 / 8, 40);
  Draw(Format(1) | 3u << 25 | 0x16000 / 8, 60, 0xFFFFFFFF, 1);
  Draw(Format(0) | 0x17000 / 8, 70, 0xFF808080);
  Draw(Format(7) | 0x17000 / 8, 80, 0xFF0000FF);  // untextured: the diffuse colour
  Draw(Format(1) | 0xFFFFF, 90, 0xFF00FFFF);      // past 8 MB: untextured

  // 8-bit palette last, in ARGB8888: bank 1, index 7 at texel 2.
  HWRegisters::RawWriteLong(0x005F8108, 3);
  SetPalette(256, 0xFF336699);
  SetPalette(256 + 7, 0xFFCC9933);
  g_textureMemory64[0x15002] = 7;
  Draw(Format(6) | 1u << 25 | 0x15000 / 8, 50);

  const TPixels p = BackBuffer();
  struct TExpect {
    int x, y, r, g, b;
  };
  const TExpect expected[] = {
      {0, 0, 255, 0, 0},       {1, 0, 0, 0, 0},  // punch-through hole
      {7, 7, 255, 0, 0},       {10, 0, 0, 255, 0},     {11, 0, 0, 0, 255},
      {20, 0, 0, 0, 255},      {22, 0, 255, 0, 0},     {23, 1, 255, 0, 0},
      {24, 0, 0, 0, 255},      {30, 0, 254, 254, 254}, {32, 0, 0, 255, 0},
      {33, 0, 0, 255, 0},      {34, 0, 254, 254, 254}, {40, 0, 0, 255, 0},
      {41, 0, 255, 0, 0},      {40, 1, 0, 255, 0},     {50, 0, 0x33, 0x66, 0x99},
      {51, 0, 0xCC, 0x99, 0x33}, {60, 0, 255, 255, 0}, {60, 1, 255, 0, 0},
      {61, 1, 255, 255, 0},    {70, 0, 128, 128, 128}, {80, 0, 0, 0, 255},
      {90, 0, 0, 255, 255},
  };
  for (const TExpect& e : expected) {
    const uint8_t* px = p.At(e.x, e.y);
    EXPECT_TRUE(std::abs(px[0] - e.r) <= 1 && std::abs(px[1] - e.g) <= 1 &&
                std::abs(px[2] - e.b) <= 1)
        << "pixel " << e.x << "," << e.y << " is (" << int(px[0]) << "," << int(px[1]) << ","
        << int(px[2]) << "), expected (" << e.r << "," << e.g << "," << e.b << ")";
  }
}

// The guest rewrites texels of a texture in use: the next draw shows them,
// from the same texture object.
TEST_F(TexturePixelsTest, RewrittenTexelsShowAtTheNextUse) {
  Fill16(0x20000, 64, 0x07E0);
  ASSERT_TRUE(device_->Clear(kClearTarget | kClearZBuffer, 0xFF000000, 1.0f));
  Draw(Format(1) | 0x20000 / 8, 0);
  TextureMemory64::WriteWord(0xA4020000, 0xF800);  // texel 0 red, by the handler
  __asm__ __volatile__("" ::: "memory");
  Draw(Format(1) | 0x20000 / 8, 10);
  EXPECT_EQ(held_[0], held_[1]);
  const TPixels p = BackBuffer();
  EXPECT_EQ(p.At(10, 0)[0], 255);
  EXPECT_EQ(p.At(10, 0)[1], 0);
  EXPECT_EQ(p.At(11, 0)[1], 255);
  EXPECT_EQ(p.At(0, 0)[1], 255);  // the draw before kept the old texels
  EXPECT_EQ(p.At(0, 0)[0], 0);
}

}  // namespace
