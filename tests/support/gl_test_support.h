// Helpers of the tests that draw with the OpenGL device: the main window
// (with its context and picture target) under SDL's offscreen driver, the
// device on it, pixels read back, and the two vertex layouts.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl_device.h"
#include "shell/main_window.h"

namespace gl_test {

// The 32-byte layout (diffuse, specular, one texture coordinate pair).
struct TVertex32 {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(TVertex32) == 32, "layout 0x1C4");

// The 28-byte layout (diffuse, one texture coordinate pair).
struct TVertex28 {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(TVertex28) == 28, "layout 0x144");

// A picture read back: rows from the top, four bytes R, G, B, A a pixel.
struct TPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
};

TPixels ReadFramebuffer(unsigned framebuffer, int width, int height);

inline uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
         static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// A screen-aligned quad as a strip: pixels [x0, x1) x [y0, y1) (the corners
// sit half a pixel up and left, as the renderer places them).
void Quad(TVertex32 out[4], float x0, float y0, float x1, float y1, float z,
          uint32_t diffuse, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);

// The window and a device on it; torn down in the right order.
class CGlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Draws a strip of 4 vertices from memory in the 32-byte layout.
  bool DrawQuad(const TVertex32 q[4]);
  TPixels BackBuffer() const;
  CGlDevice* device_ = nullptr;
};

}  // namespace gl_test
