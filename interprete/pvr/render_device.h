// The render device: the one 3D device on which the emulated picture is
// drawn (the tile accelerator's lists, the directly written framebuffer
// and the overlay text), with the frame bracket every drawing path uses:
// BeginFrame, draws, EndFrame (which adds the frame-rate line), Present.
//
// The boot creates it on the main window; without an OpenGL context or the
// window's picture target there is no device (one line on stderr when a
// window exists; only tests boot without one) and the
// frame bracket does nothing, while the renderer still raises its
// interrupts.  It is destroyed before the window, so no OpenGL call comes
// after the context is gone.
#pragma once
#include <cstdint>

#include "platform/gl_device.h"
#include "platform/graphics_device.h"

class COverlayFont;

class CRenderDevice {
 public:
  uint8_t created = 0;
  CGraphicsDevice* device = nullptr;  // null when creation failed
  uint32_t width = 0;
  uint32_t height = 0;
  COverlayFont* font = nullptr;
  // Drops what the renderer made on the device; run before it is destroyed.
  void (*releaseResources)() = nullptr;

  ~CRenderDevice() { Destroy(); }

  // The OpenGL device on `window`: 0 on success, 1 on failure.  `width`
  // and `height` are replaced by the device's viewport (640 x 480).
  int Create(uint32_t width, uint32_t height, const TPresentWindow& window);
  // The same on a device made elsewhere (tests: a recording device), which
  // the wrapper then owns.  Both ready on the device the states the
  // renderers draw with (PrepareRenderStates), so no render waits for them.
  int CreateOn(CGraphicsDevice* device, uint32_t width, uint32_t height);
  void Destroy();

  // Clears to opaque black and the depth buffer to `clearDepth` over the
  // whole viewport and opens the scene.
  void BeginFrame(float clearDepth);
  // Draws the frame-rate line and closes the scene.
  void EndFrame();
  void Present();
  // printf-style text, cut to 2,999 characters, drawn with the overlay font.
  void PrintText(float x, float y, uint32_t color, const char* format, ...)
      __attribute__((format(printf, 5, 6)));

  void CreateHelpers();
  void ReleaseHelpers();
};

// Set by the boot; destroyed by the program's teardown.
extern CRenderDevice* g_renderDevice;
// The device's largest vertex w: every vertex's 1/w is multiplied by it.
extern float g_maxVertexW;

// Destroys and deletes g_renderDevice (if any) and clears it.
void DestroyRenderDevice();

// Bytes PrintText formats into, the terminating NUL included.
constexpr unsigned kPrintTextBufferSize = 3000;
