// Frame rendering of the batched back end: at STARTRENDER (or when the
// last list of a set ends after it) every collector's strip is uploaded
// into the vertex-buffer pool and drawn as one triangle strip: the
// background plane, then the opaque, punch-through and translucent lists,
// each in key order.  The framebuffer is marked as rendered and the guest
// gets the end-of-render interrupt.
#pragma once
#include <cstdint>

class CDynamicVB;
struct TRenderKey;
class CDeviceTexture;

// One collector's draw: its key and texture, the buffer and range.
struct TDrawBatch {
  const TRenderKey* key;
  CDeviceTexture* texture;
  CDynamicVB* buffer;
  uint32_t start;
  uint32_t primitives;
};

// 1: the lists are uploaded and drawn (the debugger's toggle clears it).
extern uint8_t g_drawListsEnabled;
// Set by the debugger: g_drawListsEnabled flips after the next render.
extern uint8_t g_drawListsToggle;

// STARTRENDER written with a non-zero value: renders now when every
// expected list has ended; otherwise raises the end-of-render interrupt at
// once and leaves the render to the end of the last list.
void TaStartRender();
// The render.  Without a device nothing is drawn, but the lists are
// emptied, the counters advance, the marker is written and the interrupt
// is raised all the same, so a guest that waits for it runs on.
void RenderFrame();
// The machine's reset: the texture cache on the current device, the input's
// list state, the framebuffer textures and empty collectors.
void ResetRenderer();
// g_renderFrameNumber + 1.
void AdvanceRenderFrame();
