/*
 * Sets the device states of one render pass and of each batch in it, remembering the last value
 * written for each cached state so that Apply writes only what differs from the batch before. A
 * pass starts with BeginOpaque, BeginPunchThrough or BeginTranslucent, which resets that memory;
 * the Apply and Unchanged calls of the pass must follow it. Unchanged derives the same values as
 * Apply but writes nothing, so the caller can decide whether the batch joins the current draw run
 * before applying it.
 */
#include "pvr/batched/render_state_cache.h"

#include "pvr/render_states.h"

void CRenderStateCache::Begin(CGraphicsDevice* device, bool blend, bool alphaTest) {
  m_device = device;
  // -1 widened to int64 can equal no uint32 value, so the first Apply after Begin writes every
  // cached state; clearing m_textureSet likewise forces the first SetTexture.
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
  // With -1 cached and value 0 the two differ, so 0 is stored and true returned; a second call
  // with 0 then returns false.
  if (m_values[which] == static_cast<int64_t>(value)) return false;
  m_values[which] = value;
  return true;
}

void CRenderStateCache::Values(const TRenderKey& key, uint32_t out[E_C_COUNT]) {
  const uint32_t isp = key.ispTsp, tsp = key.tsp;
  out[E_C_CULL] = IspCullMode(isp);
  out[E_C_ZFUNC] = IspZFunc(isp);
  out[E_C_ZWRITE] = IspZWrite(isp);
  out[E_C_SPECULAR] = IspSpecular(isp);
  out[E_C_SRCBLEND] = TspSrcBlend(tsp);
  out[E_C_DESTBLEND] = TspDestBlend(tsp);
  // These two TSP bits stand for both stage operations; when they change, both operations are set
  // from the full TSP word.
  out[E_C_OPS] = (tsp >> 6) & 3;
  out[E_C_ADDRESS] = TspAddressBits(tsp);
  // Only whether the filter bits are zero is cached, so ApplyTspFilter runs only when a batch
  // crosses between zero and non-zero.
  out[E_C_FILTER] = TspFilterBits(tsp) == 0;
}

void CRenderStateCache::Apply(const TRenderKey& key, CDeviceTexture* texture, bool blend) {
  CGraphicsDevice* d = m_device;
  const uint32_t tsp = key.tsp;
  uint32_t v[E_C_COUNT];
  Values(key, v);
  if (Changed(E_C_CULL, v[E_C_CULL])) d->SetRenderState(E_RS_CULLMODE, v[E_C_CULL]);
  if (Changed(E_C_ZFUNC, v[E_C_ZFUNC])) d->SetRenderState(E_RS_ZFUNC, v[E_C_ZFUNC]);
  if (Changed(E_C_ZWRITE, v[E_C_ZWRITE])) d->SetRenderState(E_RS_ZWRITEENABLE, v[E_C_ZWRITE]);
  // Blend factors are written only in the translucent pass; opaque and punch-through batches leave
  // their cache entries untouched.
  if (blend) {
    if (Changed(E_C_SRCBLEND, v[E_C_SRCBLEND]))
      d->SetRenderState(E_RS_SRCBLEND, v[E_C_SRCBLEND]);
    if (Changed(E_C_DESTBLEND, v[E_C_DESTBLEND]))
      d->SetRenderState(E_RS_DESTBLEND, v[E_C_DESTBLEND]);
  }
  if (Changed(E_C_SPECULAR, v[E_C_SPECULAR]))
    d->SetRenderState(E_RS_SPECULARENABLE, v[E_C_SPECULAR]);
  if (!m_textureSet || m_texture != texture) {
    d->SetTexture(0, texture);
    m_texture = texture;
    m_textureSet = true;
  }
  if (Changed(E_C_OPS, v[E_C_OPS])) {
    d->SetTextureStageState(0, E_TSS_COLOROP, TspColorOp(tsp));
    d->SetTextureStageState(0, E_TSS_ALPHAOP, TspAlphaOp(tsp));
  }
  if (Changed(E_C_ADDRESS, v[E_C_ADDRESS])) ApplyTspAddressing(d, tsp);
  if (Changed(E_C_FILTER, v[E_C_FILTER])) ApplyTspFilter(d, tsp);
}

bool CRenderStateCache::Unchanged(const TRenderKey& key, CDeviceTexture* texture,
                                  bool translucent) const {
  // A different texture alone starts a new run, whatever the other states.
  if (!m_textureSet || m_texture != texture) return false;
  uint32_t v[E_C_COUNT];
  Values(key, v);
  for (int i = 0; i < E_C_COUNT; ++i) {
    // Outside the translucent pass Apply never writes the blend factors, so comparing them here
    // could end runs for states that are never set.
    if (!translucent && (i == E_C_SRCBLEND || i == E_C_DESTBLEND)) continue;
    if (m_values[i] != static_cast<int64_t>(v[i])) return false;
  }
  return true;
}

void CRenderStateCache::ApplyOpaque(const TRenderKey& key, CDeviceTexture* texture) {
  Apply(key, texture, false);
}

void CRenderStateCache::ApplyTranslucent(const TRenderKey& key, CDeviceTexture* texture) {
  Apply(key, texture, true);
}
