#include "pvr/batched/render_state_cache.h"

#include "pvr/render_states.h"

void CRenderStateCache::Begin(CGraphicsDevice* device, bool blend, bool alphaTest) {
  m_device = device;
  for (int64_t& v : m_values) v = -1;
  m_textureSet = false;
  device->SetRenderState(E_RS_ZENABLE, 1);
  device->SetRenderState(E_RS_ALPHABLENDENABLE, blend);
  if (alphaTest) {
    // Vertex or texel alpha 0 drops the pixel.
    device->SetRenderState(E_RS_ALPHAREF, 0);
    device->SetRenderState(E_RS_ALPHATESTENABLE, 1);
    device->SetRenderState(E_RS_ALPHAFUNC, E_CMP_GREATER);
  } else {
    device->SetRenderState(E_RS_ALPHATESTENABLE, 0);
  }
  device->SetTextureStageState(0, E_TSS_COLORARG1, E_TA_TEXTURE);
  device->SetTextureStageState(0, E_TSS_COLORARG2, E_TA_DIFFUSE);
  device->SetTextureStageState(0, E_TSS_ALPHAARG1, E_TA_TEXTURE);
  device->SetTextureStageState(0, E_TSS_ALPHAARG2, E_TA_DIFFUSE);
}

void CRenderStateCache::BeginOpaque(CGraphicsDevice* device) { Begin(device, false, false); }
void CRenderStateCache::BeginPunchThrough(CGraphicsDevice* device) {
  Begin(device, false, true);
}
void CRenderStateCache::BeginTranslucent(CGraphicsDevice* device) {
  Begin(device, true, false);
}

bool CRenderStateCache::Changed(TCached which, uint32_t value) {
  if (m_values[which] == static_cast<int64_t>(value)) return false;
  m_values[which] = value;
  return true;
}

void CRenderStateCache::Apply(const TRenderKey& key, CDeviceTexture* texture, bool blend) {
  CGraphicsDevice* d = m_device;
  const uint32_t isp = key.ispTsp, tsp = key.tsp;
  if (Changed(E_C_CULL, IspCullMode(isp))) d->SetRenderState(E_RS_CULLMODE, IspCullMode(isp));
  if (Changed(E_C_ZFUNC, IspZFunc(isp))) d->SetRenderState(E_RS_ZFUNC, IspZFunc(isp));
  if (Changed(E_C_ZWRITE, IspZWrite(isp)))
    d->SetRenderState(E_RS_ZWRITEENABLE, IspZWrite(isp));
  if (blend) {
    if (Changed(E_C_SRCBLEND, TspSrcBlend(tsp)))
      d->SetRenderState(E_RS_SRCBLEND, TspSrcBlend(tsp));
    if (Changed(E_C_DESTBLEND, TspDestBlend(tsp)))
      d->SetRenderState(E_RS_DESTBLEND, TspDestBlend(tsp));
  }
  if (Changed(E_C_SPECULAR, IspSpecular(isp)))
    d->SetRenderState(E_RS_SPECULARENABLE, IspSpecular(isp));
  if (!m_textureSet || m_texture != texture) {
    d->SetTexture(0, texture);
    m_texture = texture;
    m_textureSet = true;
  }
  if (Changed(E_C_OPS, (tsp >> 6) & 3)) {
    d->SetTextureStageState(0, E_TSS_COLOROP, TspColorOp(tsp));
    d->SetTextureStageState(0, E_TSS_ALPHAOP, TspAlphaOp(tsp));
  }
  if (Changed(E_C_ADDRESS, TspAddressBits(tsp))) ApplyTspAddressing(d, tsp);
  if (Changed(E_C_FILTER, TspFilterBits(tsp) == 0)) ApplyTspFilter(d, tsp);
}

void CRenderStateCache::ApplyOpaque(const TRenderKey& key, CDeviceTexture* texture) {
  Apply(key, texture, false);
}

void CRenderStateCache::ApplyTranslucent(const TRenderKey& key, CDeviceTexture* texture) {
  Apply(key, texture, true);
}
