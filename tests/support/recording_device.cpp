/*
 * The nested buffer and texture classes log each upload into the owning device's unlocks; the
 * create methods accept only the sizes and formats checked below; the draw methods copy the vertex
 * bytes each draw reads, together with the states of that moment, and number the calls through
 * m_calls and m_inCall.
 */
#include "support/recording_device.h"

class CRecordingDevice::CVertexBuffer : public CDeviceVertexBuffer {
 public:
  CVertexBuffer(CRecordingDevice* d, uint32_t size) : CDeviceVertexBuffer(d, size) {}

 protected:
  void Upload(uint32_t offset, uint32_t size) override {
    TRecordedUnlock u = {this, nullptr, offset, size, LockFlags(), {0, 0, 0, 0}};
    static_cast<CRecordingDevice*>(m_device)->unlocks.push_back(u);
  }
};

class CRecordingDevice::CTexture : public CDeviceTexture {
 public:
  CTexture(CRecordingDevice* d, uint32_t w, uint32_t h, uint32_t usage, TTextureFormat f)
      : CDeviceTexture(d, w, h, usage, f) {}

 protected:
  void Upload(const TRect& rect) override {
    TRecordedUnlock u = {nullptr, this, 0, 0, 0, rect};
    static_cast<CRecordingDevice*>(m_device)->unlocks.push_back(u);
  }
};

CRecordingDevice::CRecordingDevice() {
  caps.maxTextureWidth = caps.maxTextureHeight = 4096;
  m_states.viewport.width = 640;
  m_states.viewport.height = 480;
}

CDeviceVertexBuffer* CRecordingDevice::CreateVertexBuffer(uint32_t bytes, uint32_t, uint32_t,
                                                          TPool) {
  if (bytes == 0) return nullptr;
  CVertexBuffer* b = new CVertexBuffer(this, bytes);
  // A buffer whose Size() differs from the request is deleted and the creation is treated as
  // failed.
  if (b->Size() != bytes) {
    delete b;
    return nullptr;
  }
  Adopt(b);
  return b;
}

CDeviceTexture* CRecordingDevice::CreateTexture(uint32_t width, uint32_t height,
                                                uint32_t levels, uint32_t usage,
                                                TTextureFormat format, TPool) {
  const bool known = format == E_FMT_A8R8G8B8 || format == E_FMT_R5G6B5 ||
                     format == E_FMT_A1R5G5B5 || format == E_FMT_A4R4G4B4;
  // Only the four formats above and at most one level pass (levels 0 included); width and height
  // must be 1 up to caps, 4096 each unless a test changes caps.
  if (!known || width == 0 || height == 0 || width > caps.maxTextureWidth ||
      height > caps.maxTextureHeight || levels > 1)
    return nullptr;
  CTexture* t = new CTexture(this, width, height, usage, format);
  Adopt(t);
  return t;
}

bool CRecordingDevice::Clear(uint32_t flags, uint32_t color, float z) {
  clears.push_back({flags, color, z});
  return true;
}

bool CRecordingDevice::DrawPrimitive(TPrimitiveType type, uint32_t start, uint32_t count) {
  uint32_t first = 0, bytes = 0;
  // StreamRange supplies the byte offset and length in the bound stream; when it fails nothing is
  // recorded.
  if (!StreamRange(type, start, count, &first, &bytes)) return false;
  TRecordedDraw d{type, start, count, false, m_states.streamStride, m_states, {}};
  const uint8_t* p = m_states.stream->Bytes() + first;
  d.vertices.assign(p, p + bytes);
  // Inside DrawPrimitives the number was already taken: a lone DrawPrimitive as the first call
  // gets 1, and a DrawPrimitives after it gives every draw made while m_inCall is set the number
  // 2.
  d.call = m_inCall ? m_calls : ++m_calls;
  draws.push_back(d);
  return true;
}

bool CRecordingDevice::DrawPrimitives(TPrimitiveType type, uint32_t n, const uint32_t* starts,
                                      const uint32_t* counts) {
  ++m_calls;
  m_inCall = true;
  const bool ok = CGraphicsDevice::DrawPrimitives(type, n, starts, counts);
  m_inCall = false;
  return ok;
}

bool CRecordingDevice::DrawPrimitiveUP(TPrimitiveType type, uint32_t count,
                                       const void* vertices, uint32_t stride) {
  const uint32_t n = VertexCount(type, count);
  const uint32_t size = FvfStride(m_states.fvf);
  // The stream is unbound before validation, so even a rejected call leaves no stream bound, and
  // the recorded states show none.
  SetStreamSource(0, nullptr, 0, 0);
  if (!n || !vertices || !size || stride < size) return false;
  TRecordedDraw d{type, 0, count, true, stride, m_states, {}};
  const uint8_t* p = static_cast<const uint8_t*>(vertices);
  // Three vertices of stride 32 with a 24-byte format copy 2 * 32 + 24 = 88 bytes: the last vertex
  // needs only its format size.
  d.vertices.assign(p, p + (n - 1) * stride + size);
  d.call = ++m_calls;
  draws.push_back(d);
  return true;
}

bool CRecordingDevice::Present() {
  ++presents;
  return true;
}
