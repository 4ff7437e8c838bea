/*
 * Sets up each OpenGL device test and reads its pictures back. SetUp starts SDL, the main window
 * and a CGlDevice on its context and picture target, and TearDown takes them down in reverse.
 * ReadFramebuffer turns a framebuffer into top-down RGBA rows for the tests to compare. Quad
 * builds the strips that DrawQuad sends.
 */
#include "support/gl_test_support.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

namespace gl_test {

TPixels ReadFramebuffer(unsigned framebuffer, int width, int height) {
  TPixels p;
  p.width = width;
  p.height = height;
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  // RGBA rows are always a multiple of 4 bytes, so alignment 4 adds no padding, and row length 0
  // means the width.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // OpenGL's first row is the bottom one.
  p.rgba.resize(rows.size());
  const size_t stride = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy(rows.begin() + (height - 1 - y) * stride, rows.begin() + (height - y) * stride,
              p.rgba.begin() + y * stride);
  return p;
}

void Quad(TVertex32 out[4], float x0, float y0, float x1, float y1, float z,
          uint32_t diffuse, float u0, float v0, float u1, float v1) {
  // With x0 = 0 and x1 = 2 the corners land at −0.5 and 1.5, covering pixels 0 and 1. The order
  // top-left, top-right, bottom-left, bottom-right makes the two triangles of a strip.
  const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
  out[0] = {l, t, z, 1.0f, diffuse, 0, u0, v0};
  out[1] = {r, t, z, 1.0f, diffuse, 0, u1, v0};
  out[2] = {l, b, z, 1.0f, diffuse, 0, u0, v1};
  out[3] = {r, b, z, 1.0f, diffuse, 0, u1, v1};
}

void CGlDeviceTest::SetUp() {
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  RegisterMainWindowClass();
  std::string error;
  ASSERT_TRUE(CreateMainWindow(&error)) << error;
  TPresentWindow window;
  window.window = g_hWnd;
  window.glContext = g_glContext;
  window.pictureFramebuffer = PictureTargetFramebuffer();
  const char* why = "";
  device_ = CGlDevice::Create(window, &why);
  // GoogleTest still runs TearDown after an ASSERT failure in SetUp.
  ASSERT_NE(device_, nullptr) << why;
  // Culling off: the scenes choose their windings freely.
  device_->SetRenderState(E_RS_CULLMODE, E_CULL_NONE);
  device_->SetFVF(kFvfXyzrhwDiffuseSpecularTex1);
}

void CGlDeviceTest::TearDown() {
  delete device_;
  device_ = nullptr;
  DestroyMainWindow();
  SDL_Quit();
}

bool CGlDeviceTest::DrawQuad(const TVertex32 q[4]) {
  return device_->DrawPrimitiveUP(E_PT_TRIANGLESTRIP, 2, q, sizeof(TVertex32));
}

TPixels CGlDeviceTest::BackBuffer() const {
  return ReadFramebuffer(device_->BackBufferFramebuffer(), kBackBufferWidth,
                         kBackBufferHeight);
}

}  // namespace gl_test
