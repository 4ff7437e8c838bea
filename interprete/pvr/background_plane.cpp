#include "pvr/background_plane.h"

#include <algorithm>
#include <cstring>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "pvr/pvr_registers.h"
#include "pvr/render_states.h"
#include "pvr/screen_rect.h"
#include "pvr/texture_cache.h"

namespace {

constexpr uint32_t kVramBase = 0x05000000;

struct TBackgroundVertex {
  float x, y, z, u, v;
  uint32_t colour;
};

TBackgroundVertex ReadVertex(const uint32_t* w, uint32_t skip) {
  TBackgroundVertex v = {};
  float f[5];
  memcpy(f, w, sizeof f);
  v.x = f[0];
  v.y = f[1];
  v.z = f[2];
  if (skip == 1) {
    v.colour = w[3];
  } else {
    v.u = f[3];
    v.v = f[4];
    v.colour = w[5];
  }
  return v;
}

}  // namespace

void DrawBackgroundPlane(CGraphicsDevice* device) {
  const uint32_t tag = HWRegisters::RawReadDword(kIspBackgroundTag);
  const uint32_t skip = (tag >> 24) & 7;
  if (skip != 1 && skip != 3 && skip != 4) return;
  const uint32_t offset = (HWRegisters::RawReadDword(kParamBase) & 0xF00000) +
                          4 * ((tag >> 3) & 0x1FFFFF);
  // Three words of the object's header and three vertices, with the word
  // before them that the texture reads as its parameter control word.
  const uint32_t words = 3 + 3 * (3 + skip);
  if (offset < 4 || offset + 4 * words > kVramSize || !VramPointer(kVramBase + offset)) return;
  uint32_t object[3 + 3 * 7 + 1];
  memcpy(object, g_vram + offset - 4, 4 * (words + 1));
  const uint32_t* header = object + 1;
  const uint32_t stride = 3 + skip;
  const TBackgroundVertex a = ReadVertex(header + 3, skip);
  const TBackgroundVertex b = ReadVertex(header + 3 + stride, skip);
  const TBackgroundVertex c = ReadVertex(header + 3 + 2 * stride, skip);

  float xl, yt, xr, yb, ul = 0, vt = 0, ur = 0, vb = 0;
  TTextureRef texture;
  if (skip == 1) {
    xl = std::min({a.x, b.x, c.x});
    xr = std::max({a.x, b.x, c.x});
    yt = std::min({a.y, b.y, c.y});
    yb = std::max({a.y, b.y, c.y});
  } else {
    // The skip says the object is textured, whatever the word before it
    // holds: that word only serves as the texture's control word.
    uint32_t words4[4] = {object[0] | 8u, header[0], header[1], header[2]};
    texture = g_textureCache.TaPolygonTexture(words4);
    xl = a.x - 0.5f;
    yt = a.y - 0.5f;
    ul = a.u;
    vt = a.v;
    xr = c.x - 0.5f;
    yb = c.y - 0.5f;
    ur = c.u;
    vb = c.v;
  }
  // Depth testing is off, so the depth only decides clipping: keep it
  // inside the depth range (a NaN at the near end).
  float z = a.z;
  if (!(z >= 0.0f)) z = 0.0f;
  if (z > 1.0f) z = 1.0f;

  device->SetRenderState(E_RS_ALPHABLENDENABLE, 0);
  device->SetRenderState(E_RS_ALPHATESTENABLE, 0);
  device->SetRenderState(E_RS_CULLMODE, E_CULL_NONE);
  device->SetRenderState(E_RS_ZENABLE, 0);
  device->SetTexture(0, texture ? texture->Texture() : nullptr);
  device->SetTextureStageState(0, E_TSS_COLORARG1, E_TA_TEXTURE);
  device->SetTextureStageState(0, E_TSS_COLORARG2, E_TA_DIFFUSE);
  device->SetTextureStageState(0, E_TSS_COLOROP, E_TOP_MODULATE);
  device->SetTextureStageState(0, E_TSS_ALPHAARG1, E_TA_TEXTURE);
  device->SetTextureStageState(0, E_TSS_ALPHAARG2, E_TA_DIFFUSE);
  device->SetTextureStageState(0, E_TSS_ALPHAOP, E_TOP_MODULATE);
  // Its own sampler states, from its TSP word by the lists' tables.
  ApplyTspAddressing(device, header[1]);
  ApplyTspFilter(device, header[1]);
  DrawScreenRect(device, xl, yt, xr, yb, z, a.colour, ul, vt, ur, vb);
  device->SetTexture(0, nullptr);
}
