// Screen-aligned rectangles drawn from memory in the 28-byte layout (the
// background plane, the directly written framebuffer).
#pragma once
#include <cstdint>

#include "platform/graphics_device.h"

struct TRectVertex {
  float x, y, z, rhw;
  uint32_t colour;  // ARGB
  float u, v;
};
static_assert(sizeof(TRectVertex) == 28, "the 28-byte layout");

// Draws (xl, yt)-(xr, yb) as a two-triangle strip (right top, right bottom,
// left top, left bottom) at depth z and reciprocal w 1, every corner in
// `colour`, with the texture coordinates of its corners.  The caller sets
// the states.
bool DrawScreenRect(CGraphicsDevice* device, float xl, float yt, float xr, float yb,
                    float z, uint32_t colour, float ul, float vt, float ur, float vb);
