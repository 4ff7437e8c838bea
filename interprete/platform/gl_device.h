// The 3D device on OpenGL (3.0 or later, compatibility or core profile), on
// the main window's context.
//
// The back buffer is a 640 x 480 framebuffer object of its own with RGBA8
// colour (alpha is stored: blends read it) and 24-bit depth, whatever the
// window's size.  Present copies it into the window's picture target and
// sets that picture's alpha to 1; the window shows the target at its next
// frame, so a frame that is not presented never reaches the window.
//
// The window's user interface shares the context.  The device therefore
// takes the context's bindings (its framebuffer, vertex array and program)
// at the first clear or draw of a scene and gives them back at EndScene,
// or right after the call when no scene is open; while it holds them it
// keeps a copy of the OpenGL state it set and sends only what changed.  At
// each taking the copy starts empty: nothing the interface may have
// changed is assumed.
//
// The fragment program is chosen by the texture stage's operations, the
// specular and alpha-test states, each combination its own small program:
// a software rasteriser's cost per pixel follows the length of the program.
// PrepareStates builds a combination's program in advance.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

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
  // What the driver keeps for a texture beyond its texels (measured by
  // bench/texture_memory_bench: about 1,500 bytes with Mesa's llvmpipe).
  static constexpr uint64_t kDriverTextureObjectBytes = 1536;
  bool Clear(uint32_t flags, uint32_t color, float z) override;
  bool DrawPrimitive(TPrimitiveType type, uint32_t start, uint32_t count) override;
  // One OpenGL call for all the draws.
  bool DrawPrimitives(TPrimitiveType type, uint32_t draws, const uint32_t* starts,
                      const uint32_t* counts) override;
  bool DrawPrimitiveUP(TPrimitiveType type, uint32_t count, const void* vertices,
                       uint32_t stride) override;
  bool Present() override;
  void PrepareStates(const TDeviceStates& states, bool textured) override;

  // The back buffer's framebuffer object (tests read it back).
  unsigned BackBufferFramebuffer() const { return m_framebuffer; }
  // True while the device's context is the current one: OpenGL may be
  // called.  Once the context is gone nothing of it is touched.
  bool ContextCurrent() const;

  // What the device has sent since it was made.
  struct TCounters {
    uint32_t drawCalls = 0;     // glDrawArrays and glMultiDrawArrays
    uint32_t programsMade = 0;  // fragment programs linked
    uint32_t takings = 0;       // the context's bindings taken
  };
  const TCounters& Counters() const { return m_counters; }

 protected:
  void SceneEnded() override;

 private:
  class CGlVertexBuffer;
  class CGlTexture;
  struct TProgram;

  // The OpenGL state the device set while it holds the bindings; -1 (or
  // ~0) where it is not known.
  struct TGlState {
    int depthTest = -1, depthFunc = -1, depthMask = -1;
    int blend = -1, srcBlend = -1, destBlend = -1;
    int cull = -1, frontFace = -1;
    int polygonMode = -1, colorMask = -1;
    const TProgram* program = nullptr;
    unsigned texture = ~0u;      // bound on unit 0
    unsigned arrayBuffer = ~0u;  // GL_ARRAY_BUFFER
    // The vertex array's attribute layout.
    unsigned layoutBuffer = ~0u;
    uint32_t layoutOffset = 0, layoutFvf = 0, layoutStride = 0;
  };

  explicit CGlDevice(const TPresentWindow& window);
  bool Init(const char** error);
  // Takes the bindings (once until Release) and gives them back.
  void Acquire();
  void Release();
  // Release unless a scene is open.
  void ReleaseOutsideScene();
  // Binds for a resource's upload; after it, outside the bindings the
  // device holds, the binding goes back to none.
  void BindArrayBuffer(unsigned name);
  void BindTexture(unsigned name);
  void UploadDone();
  // A resource's OpenGL object is deleted: the state copy forgets it.
  void ForgetBuffer(unsigned name);
  void ForgetTexture(unsigned name);
  // The program for the stage and test states of the record (null when it
  // cannot be made).
  TProgram* ProgramFor(uint32_t key);
  void WarmUp();
  bool DrawsNothing() const;
  // Sends what the draw needs of the state record, and the attribute layout
  // of `buffer` from `offset`; false when no program can draw it.
  bool ApplyDrawStates(unsigned buffer, uint32_t offset, uint32_t fvf, uint32_t stride);

  TPresentWindow m_window;
  unsigned m_framebuffer = 0;
  unsigned m_colorBuffer = 0;
  unsigned m_depthBuffer = 0;
  unsigned m_vertexArray = 0;
  unsigned m_scratchBuffer = 0;  // vertices drawn from memory
  unsigned m_vertexShader = 0;   // shared by every program
  std::map<uint32_t, std::unique_ptr<TProgram>> m_programs;
  int m_maxTextureSize = 0;
  bool m_samplerObjects = false;  // sampler bindings exist (3.3 and later)
  bool m_acquired = false;
  TGlState m_gl;
  TCounters m_counters;
  std::vector<int> m_firsts;  // glMultiDrawArrays' arguments
  std::vector<int> m_counts;
};
