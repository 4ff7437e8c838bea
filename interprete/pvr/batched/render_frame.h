// Frame rendering of the batched back end: at STARTRENDER (or when the
// last list of a set ends after it) every collector's strip is uploaded
// into the vertex-buffer pool and drawn as one triangle strip: the
// background plane, then the opaque, punch-through and translucent lists,
// each in key order.  The framebuffer is marked as rendered and the guest
// gets the end-of-render interrupt.
#pragma once
#include <cstdint>

#include "pvr/renderer.h"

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

// g_renderFrameNumber + 1.
void AdvanceRenderFrame();
