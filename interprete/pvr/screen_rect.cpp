/*
 * Builds a rectangle's four corners on the stack in strip order and draws them as two triangles in
 * the 28-byte pretransformed layout, returning the draw call's result.
 */
#include "pvr/screen_rect.h"

bool DrawScreenRect(CGraphicsDevice* device, float xl, float yt, float xr, float yb,
                    float z, uint32_t colour, float ul, float vt, float ur, float vb) {
  const TRectVertex v[4] = {{xr, yt, z, 1.0f, colour, ur, vt},
                            {xr, yb, z, 1.0f, colour, ur, vb},
                            {xl, yt, z, 1.0f, colour, ul, vt},
                            {xl, yb, z, 1.0f, colour, ul, vb}};
  device->SetFVF(kFvfXyzrhwDiffuseTex1);
  return device->DrawPrimitiveUP(E_PT_TRIANGLESTRIP, 2, v, sizeof(TRectVertex));
}
