/*
 * Implements the device-independent part of the 3D device: the default state record and its
 * comparison, the check of each state call against what the device implements, and the CPU-side
 * stores of vertex buffers and textures that are locked, written and handed to the subclass's
 * Upload on unlock. It also checks draw ranges against stream 0 and tracks which resources belong
 * to the device. Resources are entered with Adopt, remove themselves and any binding of them when
 * deleted, and are orphaned if the device goes first, so they never call a dead device. A subclass
 * hears of changes through StateChanged, called after each accepted set, and SceneEnded.
 */
#include "platform/graphics_device.h"

#include <cstring>

// Zero makes SetFVF refuse the layout and StreamRange refuse the draw; the two sizes differ by the
// specular colour word (4 bytes).
uint32_t FvfStride(uint32_t fvf) {
  switch (fvf) {
    case kFvfXyzrhwDiffuseSpecularTex1: return 32;
    case kFvfXyzrhwDiffuseTex1: return 28;
    default: return 0;
  }
}

// Every entry of the three arrays is set, and each value is one the matching Set call accepts, so
// memcmp in operator== never reads an unset word.
TDeviceStates::TDeviceStates() {
  uint32_t* r = render;
  r[E_RS_ZENABLE] = 1;  // the device always has a depth buffer
  r[E_RS_FILLMODE] = E_FILL_SOLID;
  r[E_RS_ZWRITEENABLE] = 1;
  r[E_RS_ALPHATESTENABLE] = 0;
  r[E_RS_SRCBLEND] = E_BLEND_ONE;
  r[E_RS_DESTBLEND] = E_BLEND_ZERO;
  r[E_RS_CULLMODE] = E_CULL_CCW;
  r[E_RS_ZFUNC] = E_CMP_LESSEQUAL;
  r[E_RS_ALPHAREF] = 0;
  r[E_RS_ALPHAFUNC] = E_CMP_ALWAYS;
  r[E_RS_ALPHABLENDENABLE] = 0;
  r[E_RS_FOGENABLE] = 0;
  r[E_RS_SPECULARENABLE] = 0;
  r[E_RS_STENCILENABLE] = 0;
  r[E_RS_CLIPPING] = 1;
  r[E_RS_LIGHTING] = 1;
  r[E_RS_VERTEXBLEND] = 0;
  r[E_RS_CLIPPLANEENABLE] = 0;
  r[E_RS_COLORWRITEENABLE] = kColorWriteAll;
  for (int s = 0; s < kStageCount; ++s) {
    uint32_t* t = stage[s];
    t[E_TSS_COLOROP] = s == 0 ? E_TOP_MODULATE : E_TOP_DISABLE;
    t[E_TSS_COLORARG1] = E_TA_TEXTURE;
    t[E_TSS_COLORARG2] = E_TA_CURRENT;
    t[E_TSS_ALPHAOP] = s == 0 ? E_TOP_SELECTARG1 : E_TOP_DISABLE;
    t[E_TSS_ALPHAARG1] = E_TA_TEXTURE;
    t[E_TSS_ALPHAARG2] = E_TA_CURRENT;
    t[E_TSS_TEXCOORDINDEX] = static_cast<uint32_t>(s);
    t[E_TSS_TEXTURETRANSFORMFLAGS] = 0;
  }
  for (int s = 0; s < kSamplerCount; ++s) {
    uint32_t* t = sampler[s];
    t[E_SAMP_ADDRESSU] = E_TADDRESS_WRAP;
    t[E_SAMP_ADDRESSV] = E_TADDRESS_WRAP;
    t[E_SAMP_MAGFILTER] = E_TEXF_POINT;
    t[E_SAMP_MINFILTER] = E_TEXF_POINT;
    t[E_SAMP_MIPFILTER] = E_TEXF_NONE;
  }
}

// Pointers compare by identity, while the viewport and material compare bytewise, so a minZ of
// 0.0f and one of -0.0f count as different.
bool TDeviceStates::operator==(const TDeviceStates& o) const {
  return memcmp(render, o.render, sizeof render) == 0 &&
         memcmp(stage, o.stage, sizeof stage) == 0 &&
         memcmp(sampler, o.sampler, sizeof sampler) == 0 &&
         texture == o.texture && fvf == o.fvf && stream == o.stream &&
         streamOffset == o.streamOffset && streamStride == o.streamStride &&
         memcmp(&viewport, &o.viewport, sizeof viewport) == 0 &&
         memcmp(&material, &o.material, sizeof material) == 0;
}

// ---------------------------------------------------------------------------
// Vertex buffers

CDeviceVertexBuffer::CDeviceVertexBuffer(CGraphicsDevice* device, uint32_t size)
    : m_device(device), m_bytes(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1))) {
  // Asking calloc for at least one byte keeps a zero-sized buffer valid. When allocation fails,
  // m_size stays 0, so every Lock fails.
  if (m_bytes) m_size = size;
}

CDeviceVertexBuffer::~CDeviceVertexBuffer() {
  if (m_device) m_device->Forget(this);
}

// Example with a 100-byte buffer: offset 40 and size 0 lock 60 bytes; offset 100 and size 0 fail
// (nothing left); offset 90 and size 20 fail. Subtracting offset from total cannot wrap because
// offset <= total is checked first.
bool CDeviceVertexBuffer::Lock(uint32_t offset, uint32_t size, void** data,
                               uint32_t flags) {
  if (m_locked || !data) return false;
  const uint32_t total = Size();
  if (offset > total) return false;
  if (size == 0) size = total - offset;
  if (size > total - offset || size == 0) return false;
  m_locked = true;
  m_lockOffset = offset;
  m_lockSize = size;
  m_lockFlags = flags;
  *data = m_bytes.get() + offset;
  return true;
}

bool CDeviceVertexBuffer::Unlock() {
  if (!m_locked) return false;
  m_locked = false;
  // Only the locked range goes to the subclass. An orphaned buffer keeps its bytes but uploads
  // nothing.
  if (m_device) Upload(m_lockOffset, m_lockSize);
  return true;
}

// ---------------------------------------------------------------------------
// Textures

CDeviceTexture::CDeviceTexture(CGraphicsDevice* device, uint32_t width,
                               uint32_t height, uint32_t usage,
                               TTextureFormat format)
    : m_device(device), m_width(width), m_height(height), m_usage(usage),
      m_format(format) {
  // The size product is taken in size_t so that width * height does not wrap in 32 bits before the
  // multiply by bytes per texel.
  m_texels.assign(static_cast<size_t>(width) * height * BytesPerTexel(), 0);
}

CDeviceTexture::~CDeviceTexture() {
  if (m_device) m_device->Forget(this);
}

uint32_t TextureFormatBytes(TTextureFormat format) {
  // Every format but A8R8G8B8 is stored at 2 bytes, UYVY included.
  return format == E_FMT_A8R8G8B8 ? 4 : 2;
}

uint32_t CDeviceTexture::BytesPerTexel() const { return TextureFormatBytes(m_format); }

uint64_t CGraphicsDevice::TextureHostBytes(uint32_t width, uint32_t height, uint32_t /*usage*/,
                                           TTextureFormat format) const {
  // The base counts the texel store only, for example 256 x 256 A8R8G8B8 = 262,144 bytes; usage
  // plays no part.
  return static_cast<uint64_t>(width) * height * TextureFormatBytes(format);
}

bool CDeviceTexture::LockRect(uint32_t level, TLockedRect* locked,
                              const TRect* rect, uint32_t /*flags*/) {
  // The casts of right and bottom to unsigned are sound only after left and top are >= 0 and right
  // > left, bottom > top.
  if (level != 0 || !locked || m_locked) return false;
  TRect r = {0, 0, static_cast<int32_t>(m_width), static_cast<int32_t>(m_height)};
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
        rect->top >= rect->bottom ||
        static_cast<uint32_t>(rect->right) > m_width ||
        static_cast<uint32_t>(rect->bottom) > m_height)
      return false;
    r = *rect;
  }
  m_locked = true;
  m_lockRect = r;
  locked->pitch = static_cast<int32_t>(Pitch());
  // bits points at the rectangle's top-left texel inside the whole level, and pitch is a whole
  // row. Example: a 64-wide A8R8G8B8 texture gives pitch 256, and a rectangle at left 8, top 2
  // starts at byte 2*256 + 8*4 = 544.
  locked->bits = m_texels.data() + static_cast<size_t>(r.top) * Pitch() +
                 static_cast<size_t>(r.left) * BytesPerTexel();
  return true;
}

bool CDeviceTexture::UnlockRect(uint32_t level) {
  if (level != 0 || !m_locked) return false;
  m_locked = false;
  // Upload gets the rectangle of the last LockRect, so only that region is sent.
  if (m_device) Upload(m_lockRect);
  return true;
}

// ---------------------------------------------------------------------------
// The device

namespace {

bool IsBool(uint32_t v) { return v <= 1; }
bool InRange(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Each case admits exactly the values the device implements. A state with no case is refused, and
// so is any value outside the listed range, such as a blend factor above 10 or an alpha reference
// above 255.
bool IsRenderValue(TRenderState state, uint32_t v) {
  switch (state) {
    case E_RS_ZENABLE:
    case E_RS_ZWRITEENABLE:
    case E_RS_ALPHATESTENABLE:
    case E_RS_ALPHABLENDENABLE:
    case E_RS_SPECULARENABLE:
    case E_RS_LIGHTING:  // vertices are pre-transformed: never lit either way
      return IsBool(v);
    case E_RS_FILLMODE: return InRange(v, E_FILL_POINT, E_FILL_SOLID);
    case E_RS_SRCBLEND:
    case E_RS_DESTBLEND: return InRange(v, E_BLEND_ZERO, E_BLEND_INVDESTCOLOR);
    case E_RS_CULLMODE: return InRange(v, E_CULL_NONE, E_CULL_CCW);
    case E_RS_ZFUNC:
    case E_RS_ALPHAFUNC: return InRange(v, E_CMP_NEVER, E_CMP_ALWAYS);
    case E_RS_ALPHAREF: return v <= 255;
    case E_RS_COLORWRITEENABLE: return v <= kColorWriteAll;
    // Primitives are always clipped; there is no fog, stencil buffer, clip
    // plane or vertex blending.
    case E_RS_CLIPPING: return v == 1;
    case E_RS_FOGENABLE:
    case E_RS_STENCILENABLE:
    case E_RS_VERTEXBLEND:
    case E_RS_CLIPPLANEENABLE: return v == 0;
    default: return false;
  }
}

bool IsStageValue(uint32_t stage, TStageState state, uint32_t v) {
  switch (state) {
    case E_TSS_COLOROP:
    case E_TSS_ALPHAOP:
      // Stage 1 and later only ever stay disabled.
      if (stage != 0) return v == E_TOP_DISABLE;
      // Operations 5 to 11 fall between MODULATE (4) and BLENDDIFFUSEALPHA (12) and are refused.
      return InRange(v, E_TOP_DISABLE, E_TOP_MODULATE) || v == E_TOP_BLENDDIFFUSEALPHA;
    case E_TSS_COLORARG1:
    case E_TSS_COLORARG2:
    case E_TSS_ALPHAARG1:
    case E_TSS_ALPHAARG2:
      return v == E_TA_DIFFUSE || v == E_TA_CURRENT || v == E_TA_TEXTURE ||
             v == E_TA_SPECULAR;
    // Each stage must read its own coordinate set: stage 0 reads set 0.
    case E_TSS_TEXCOORDINDEX: return v == stage;
    case E_TSS_TEXTURETRANSFORMFLAGS: return v == 0;
    default: return false;
  }
}

bool IsSamplerValue(TSamplerState state, uint32_t v) {
  switch (state) {
    case E_SAMP_ADDRESSU:
    case E_SAMP_ADDRESSV: return InRange(v, E_TADDRESS_WRAP, E_TADDRESS_CLAMP);
    case E_SAMP_MAGFILTER:
    case E_SAMP_MINFILTER: return InRange(v, E_TEXF_POINT, E_TEXF_LINEAR);
    // Unlike the minification and magnification filters, the mip filter may be NONE (0).
    case E_SAMP_MIPFILTER: return v <= E_TEXF_LINEAR;
    default: return false;
  }
}

}  // namespace

CGraphicsDevice::CGraphicsDevice() {}

// Orphaning first means a buffer or texture deleted after the device leaves the freed device
// alone.
CGraphicsDevice::~CGraphicsDevice() { OrphanResources(); }

bool CGraphicsDevice::SetRenderState(TRenderState state, uint32_t value) {
  // A refused call leaves the record as it was and sends no StateChanged.
  if (state < 0 || state >= E_RS_COUNT || !IsRenderValue(state, value)) return false;
  m_states.render[state] = value;
  StateChanged();
  return true;
}

bool CGraphicsDevice::SetTextureStageState(uint32_t stage, TStageState state,
                                           uint32_t value) {
  if (stage >= kStageCount || state < 0 || state >= E_TSS_COUNT ||
      !IsStageValue(stage, state, value))
    return false;
  m_states.stage[stage][state] = value;
  StateChanged();
  return true;
}

bool CGraphicsDevice::SetSamplerState(uint32_t sampler, TSamplerState state,
                                      uint32_t value) {
  if (sampler >= kSamplerCount || state < 0 || state >= E_SAMP_COUNT ||
      !IsSamplerValue(state, value))
    return false;
  m_states.sampler[sampler][state] = value;
  StateChanged();
  return true;
}

bool CGraphicsDevice::SetTexture(uint32_t stage, CDeviceTexture* texture) {
  // Stages other than 0 only accept null, and report success without touching the record.
  if (stage != 0) return texture == nullptr;
  if (texture && texture->m_device != this) return false;
  m_states.texture = texture;
  StateChanged();
  return true;
}

bool CGraphicsDevice::SetFVF(uint32_t fvf) {
  if (!FvfStride(fvf)) return false;
  m_states.fvf = fvf;
  StateChanged();
  return true;
}

bool CGraphicsDevice::SetStreamSource(uint32_t stream, CDeviceVertexBuffer* buffer,
                                      uint32_t offsetBytes, uint32_t stride) {
  if (stream != 0) return false;
  // The stride is not checked against the layout here; StreamRange checks it at each draw. A null
  // buffer also zeroes the offset and stride.
  if (buffer && (buffer->m_device != this || stride == 0)) return false;
  m_states.stream = buffer;
  m_states.streamOffset = buffer ? offsetBytes : 0;
  m_states.streamStride = buffer ? stride : 0;
  StateChanged();
  return true;
}

bool CGraphicsDevice::SetViewport(const TViewport& viewport) {
  // The condition is negated so that a NaN minZ or maxZ, whose comparisons are all false, is
  // refused too.
  if (viewport.width == 0 || viewport.height == 0 ||
      !(viewport.minZ >= 0.0f && viewport.maxZ <= 1.0f && viewport.minZ <= viewport.maxZ))
    return false;
  m_states.viewport = viewport;
  StateChanged();
  return true;
}

void CGraphicsDevice::SetStates(const TDeviceStates& states) {
  // The record is copied unchecked, and StateChanged is sent once for the whole record.
  m_states = states;
  StateChanged();
}

bool CGraphicsDevice::BeginScene() {
  // Scenes do not nest; a second BeginScene fails and leaves the open scene as it was.
  if (m_inScene) return false;
  m_inScene = true;
  return true;
}

bool CGraphicsDevice::EndScene() {
  if (!m_inScene) return false;
  m_inScene = false;
  // SceneEnded follows only a successful close.
  SceneEnded();
  return true;
}

bool CGraphicsDevice::DrawPrimitives(TPrimitiveType type, uint32_t draws,
                                     const uint32_t* starts, const uint32_t* counts) {
  bool ok = true;
  // DrawPrimitive comes before && ok, so one failed draw does not stop the later ones.
  for (uint32_t i = 0; i < draws; ++i) ok = DrawPrimitive(type, starts[i], counts[i]) && ok;
  return ok;
}

uint32_t CGraphicsDevice::VertexCount(TPrimitiveType type, uint32_t primitives) {
  if (primitives == 0) return 0;
  // Zero stands for refusal. Results stay within 0x7FFFFFFF: 715,827,882 triangles give
  // 2,147,483,646 list vertices, and 0x7FFFFFFD strip triangles give 0x7FFFFFFF vertices.
  if (type == E_PT_TRIANGLELIST) return primitives <= 0x7FFFFFFF / 3 ? 3 * primitives : 0;
  if (type == E_PT_TRIANGLESTRIP) return primitives <= 0x7FFFFFFD ? primitives + 2 : 0;
  return 0;
}

bool CGraphicsDevice::StreamRange(TPrimitiveType type, uint32_t start, uint32_t count,
                                  uint32_t* firstByte, uint32_t* bytes) const {
  const TDeviceStates& s = m_states;
  const uint32_t vertices = VertexCount(type, count);
  if (!vertices || !s.stream || !FvfStride(s.fvf) || s.streamStride < FvfStride(s.fvf))
    return false;
  // 64-bit arithmetic: guest-sized counts must not wrap past the check.
  const uint64_t first = s.streamOffset + static_cast<uint64_t>(start) * s.streamStride;
  // The last vertex needs only the layout's bytes, not a full stride. Example: stride 32, a
  // 28-byte layout, start 2 and one listed triangle give first = 64 and size = 2*32 + 28 = 92, so
  // the buffer needs at least 156 bytes.
  const uint64_t size = static_cast<uint64_t>(vertices - 1) * s.streamStride + FvfStride(s.fvf);
  // Both values fit in uint32 once their sum is within Size, so the narrowing casts below are
  // exact.
  if (first + size > s.stream->Size()) return false;
  *firstByte = static_cast<uint32_t>(first);
  *bytes = static_cast<uint32_t>(size);
  return true;
}

template <typename T>
void CGraphicsDevice::AddToList(std::vector<T*>* list, T* resource) {
  // The index is taken before push_back, so it equals the new slot.
  resource->m_deviceIndex = list->size();
  list->push_back(resource);
}

template <typename T>
void CGraphicsDevice::RemoveFromList(std::vector<T*>* list, T* resource) {
  const size_t i = resource->m_deviceIndex;
  // A resource not in the list, or one removed already, leaves the list untouched. When it sits
  // last, it is swapped with itself and popped.
  if (i >= list->size() || (*list)[i] != resource) return;
  T* const last = list->back();
  (*list)[i] = last;
  last->m_deviceIndex = i;
  list->pop_back();
}

void CGraphicsDevice::Adopt(CDeviceVertexBuffer* buffer) { AddToList(&m_buffers, buffer); }
void CGraphicsDevice::Adopt(CDeviceTexture* texture) { AddToList(&m_textures, texture); }

void CGraphicsDevice::Forget(CDeviceVertexBuffer* buffer) {
  RemoveFromList(&m_buffers, buffer);
  // Clearing the binding means a deleted buffer is never drawn from; no StateChanged is sent for
  // it.
  if (m_states.stream == buffer) {
    m_states.stream = nullptr;
    m_states.streamOffset = m_states.streamStride = 0;
  }
}

void CGraphicsDevice::Forget(CDeviceTexture* texture) {
  RemoveFromList(&m_textures, texture);
  if (m_states.texture == texture) m_states.texture = nullptr;
}

void CGraphicsDevice::OrphanResources() {
  for (CDeviceVertexBuffer* b : m_buffers) b->Orphan();
  for (CDeviceTexture* t : m_textures) t->Orphan();
  // Orphaned resources no longer call Forget, so the lists are emptied here along with both
  // bindings.
  m_buffers.clear();
  m_textures.clear();
  m_states.stream = nullptr;
  m_states.texture = nullptr;
}
