// The 3D device on OpenGL (3.0 or later, compatibility or core profile), on
// the main window's context.
//
// The back buffer is a 640 x 480 framebuffer object of its own with RGBA8
// colour (alpha is stored: blends read it) and 24-bit depth, whatever the
// window's size.  Present copies it into the window's picture target and
// sets that picture's alpha to 1; the window shows the target at its next
// frame, so a frame that is not presented never reaches the window.
//
// The window's user interface shares the context, so no OpenGL state is
// assumed to survive between calls: every draw, clear and upload sets what
// it relies on.
#pragma once
#include <cstdint>

#include "platform/graphics_device.h"

struct SDL_Window;

// Where the device draws and presents: the window, its OpenGL context (an
// SDL_GLContext, current on the calling thread) and the framebuffer object
// of its picture area.
struct TPresentWindow {
  SDL_Window* window = nullptr;
  void* glContext = nullptr;
  unsigned pictureFramebuffer = 0;
};

constexpr uint32_t kBackBufferWidth = 640;
constexpr uint32_t kBackBufferHeight = 480;

class CGlDevice : public CGraphicsDevice {
 public:
  // Null, with the reason in `error`, when there is no current context, no
  // picture target, or the back buffer or the shader program cannot be made.
  static CGlDevice* Create(const TPresentWindow& window, const char** error);
  ~CGlDevice() override;

  TDeviceCaps GetDeviceCaps() const override;
  bool CanBlendRenderTarget() const override { return true; }
  CDeviceVertexBuffer* CreateVertexBuffer(uint32_t bytes, uint32_t usage,
                                          uint32_t fvf, TPool pool) override;
  CDeviceTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                uint32_t usage, TTextureFormat format,
                                TPool pool) override;
  uint64_t TextureHostBytes(uint32_t width, uint32_t height, uint32_t usage,
                            TTextureFormat format) const override;
  bool Clear(uint32_t flags, uint32_t color, float z) override;
  bool DrawPrimitive(TPrimitiveType type, uint32_t start, uint32_t count) override;
  bool DrawPrimitiveUP(TPrimitiveType type, uint32_t count, const void* vertices,
                       uint32_t stride) override;
  bool Present() override;

  // The back buffer's framebuffer object (tests read it back).
  unsigned BackBufferFramebuffer() const { return m_framebuffer; }
  // True while the device's context is the current one: OpenGL may be
  // called.  Once the context is gone nothing of it is touched.
  bool ContextCurrent() const;

 private:
  class CGlVertexBuffer;
  class CGlTexture;
  struct TProgram;

  explicit CGlDevice(const TPresentWindow& window);
  bool Init(const char** error);
  // Sets every OpenGL state a draw depends on from the state record.
  void ApplyDrawStates(uint32_t fvf);
  void BindTarget();
  bool Draw(TPrimitiveType type, uint32_t buffer, uint32_t firstByte,
            uint32_t vertexCount, uint32_t fvf, uint32_t stride);

  TPresentWindow m_window;
  unsigned m_framebuffer = 0;
  unsigned m_colorBuffer = 0;
  unsigned m_depthBuffer = 0;
  unsigned m_vertexArray = 0;
  unsigned m_scratchBuffer = 0;  // vertices drawn from memory
  TProgram* m_program = nullptr;
  int m_maxTextureSize = 0;
  bool m_samplerObjects = false;  // sampler bindings exist (3.3 and later)
};
