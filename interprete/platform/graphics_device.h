// The 3D device the renderer draws with: a small fixed-function device for
// pre-transformed vertices, shaped like the classic PC 3D API of the time
// (render, texture-stage and sampler states; vertex buffers and textures
// that are locked and written; strip and list draws).  It offers exactly
// what the renderer needs and nothing more.
//
// The numeric values of the states and their values are those of that API,
// so the renderer's tables read the same as the hardware documentation's
// mappings.
//
// CGraphicsDevice keeps every state in one record (TDeviceStates) that
// starts at the device's defaults; the OpenGL device (platform/gl_device.h)
// sends what of the record changed at each draw, and tests put a recording
// device in its place.  Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Render states (an index into TDeviceStates::render).
enum TRenderState {
  E_RS_ZENABLE,
  E_RS_FILLMODE,
  E_RS_ZWRITEENABLE,
  E_RS_ALPHATESTENABLE,
  E_RS_SRCBLEND,
  E_RS_DESTBLEND,
  E_RS_CULLMODE,
  E_RS_ZFUNC,
  E_RS_ALPHAREF,
  E_RS_ALPHAFUNC,
  E_RS_ALPHABLENDENABLE,
  E_RS_FOGENABLE,
  E_RS_SPECULARENABLE,
  E_RS_STENCILENABLE,
  E_RS_CLIPPING,
  E_RS_LIGHTING,
  E_RS_VERTEXBLEND,
  E_RS_CLIPPLANEENABLE,
  E_RS_COLORWRITEENABLE,
  E_RS_COUNT
};

// Texture-stage states (an index into TDeviceStates::stage[n]).
enum TStageState {
  E_TSS_COLOROP,
  E_TSS_COLORARG1,
  E_TSS_COLORARG2,
  E_TSS_ALPHAOP,
  E_TSS_ALPHAARG1,
  E_TSS_ALPHAARG2,
  E_TSS_TEXCOORDINDEX,
  E_TSS_TEXTURETRANSFORMFLAGS,
  E_TSS_COUNT
};

// Sampler states (an index into TDeviceStates::sampler[n]).
enum TSamplerState {
  E_SAMP_ADDRESSU,
  E_SAMP_ADDRESSV,
  E_SAMP_MAGFILTER,
  E_SAMP_MINFILTER,
  E_SAMP_MIPFILTER,
  E_SAMP_COUNT
};

enum TCompareFunc {
  E_CMP_NEVER = 1,
  E_CMP_LESS,
  E_CMP_EQUAL,
  E_CMP_LESSEQUAL,
  E_CMP_GREATER,
  E_CMP_NOTEQUAL,
  E_CMP_GREATEREQUAL,
  E_CMP_ALWAYS
};

enum TBlendFactor {
  E_BLEND_ZERO = 1,
  E_BLEND_ONE,
  E_BLEND_SRCCOLOR,
  E_BLEND_INVSRCCOLOR,
  E_BLEND_SRCALPHA,
  E_BLEND_INVSRCALPHA,
  E_BLEND_DESTALPHA,
  E_BLEND_INVDESTALPHA,
  E_BLEND_DESTCOLOR,
  E_BLEND_INVDESTCOLOR
};

// Which winding is culled, in screen space (y downwards).
enum TCullMode { E_CULL_NONE = 1, E_CULL_CW, E_CULL_CCW };

enum TFillMode { E_FILL_POINT = 1, E_FILL_WIREFRAME, E_FILL_SOLID };

enum TTextureOp {
  E_TOP_DISABLE = 1,
  E_TOP_SELECTARG1 = 2,
  E_TOP_SELECTARG2 = 3,
  E_TOP_MODULATE = 4,
  E_TOP_BLENDDIFFUSEALPHA = 12
};

enum TTextureArg {
  E_TA_DIFFUSE = 0,
  E_TA_CURRENT = 1,  // at stage 0 the diffuse colour
  E_TA_TEXTURE = 2,
  E_TA_SPECULAR = 4
};

enum TTextureAddress { E_TADDRESS_WRAP = 1, E_TADDRESS_MIRROR, E_TADDRESS_CLAMP };

enum TTextureFilter { E_TEXF_NONE = 0, E_TEXF_POINT, E_TEXF_LINEAR };

enum TTextureFormat {
  E_FMT_A8R8G8B8 = 21,
  E_FMT_R5G6B5 = 23,
  E_FMT_A1R5G5B5 = 25,
  E_FMT_A4R4G4B4 = 26,
  E_FMT_UYVY = 0x59565955,  // four characters "UYVY"; no device takes it
};

enum TPrimitiveType { E_PT_TRIANGLELIST = 4, E_PT_TRIANGLESTRIP = 5 };

enum TPool { E_POOL_DEFAULT = 0, E_POOL_MANAGED = 1 };

// The two vertex layouts.  Colours are ARGB words (bytes B, G, R, A in
// memory); x and y are pixels with pixel centres at whole numbers, z the
// depth in [0, 1], rhw the reciprocal of w.
constexpr uint32_t kFvfXyzrhwDiffuseSpecularTex1 = 0x1C4;  // 32 bytes
constexpr uint32_t kFvfXyzrhwDiffuseTex1 = 0x144;          // 28 bytes
uint32_t FvfStride(uint32_t fvf);  // 0 for a layout the device does not take

// Clear flags.
constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearZBuffer = 2;

// Lock flags (they only affect speed here: data written before a draw is
// what the draw sees).
constexpr uint32_t kLockNoSysLock = 0x800;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;

// Usage flags.
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;
constexpr uint32_t kUsageAutoGenMipmap = 0x400;

// Colour-write bits of E_RS_COLORWRITEENABLE.
constexpr uint32_t kColorWriteAll = 0xF;

constexpr int kStageCount = 2;    // stage 1 is only ever disabled
constexpr int kSamplerCount = 8;  // samplers 0 to 7; only sampler 0 is read

struct TViewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

struct TMaterial {
  float diffuse[4] = {0, 0, 0, 0};
  float ambient[4] = {0, 0, 0, 0};
  float specular[4] = {0, 0, 0, 0};
  float emissive[4] = {0, 0, 0, 0};
  float power = 0;
};

struct TDeviceCaps {
  float maxVertexW = 1.0f;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
};

// A rectangle of texels: left and top included, right and bottom not.
struct TRect {
  int32_t left, top, right, bottom;
};

struct TLockedRect {
  int32_t pitch = 0;  // bytes from one row to the next
  void* bits = nullptr;
};

class CGraphicsDevice;
class CDeviceTexture;
class CDeviceVertexBuffer;

// Every state of the device in one record.  Copies of it serve as state
// blocks: the overlay font keeps one to draw with and one to put back.
struct TDeviceStates {
  uint32_t render[E_RS_COUNT];
  uint32_t stage[kStageCount][E_TSS_COUNT];
  uint32_t sampler[kSamplerCount][E_SAMP_COUNT];
  CDeviceTexture* texture = nullptr;  // stage 0; null: no texture
  uint32_t fvf = 0;
  CDeviceVertexBuffer* stream = nullptr;  // stream 0
  uint32_t streamOffset = 0;
  uint32_t streamStride = 0;
  TViewport viewport;
  TMaterial material;

  // The device's defaults.
  TDeviceStates();
  bool operator==(const TDeviceStates& o) const;
  bool operator!=(const TDeviceStates& o) const { return !(*this == o); }
};

// A vertex buffer: a block of bytes that is locked, written and unlocked.
// The device's draws read what was unlocked.
class CDeviceVertexBuffer {
 public:
  virtual ~CDeviceVertexBuffer();
  // 0 when its bytes could not be had: every lock fails.
  uint32_t Size() const { return m_size; }
  // Locks `size` bytes from `offset` (size 0: to the end) and returns a
  // pointer to them.  Fails for a range outside the buffer or a buffer that
  // is locked already.
  bool Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  bool Unlock();
  bool Locked() const { return m_locked; }
  // The flags of the last lock.
  uint32_t LockFlags() const { return m_lockFlags; }
  const uint8_t* Bytes() const { return m_bytes.get(); }

 protected:
  CDeviceVertexBuffer(CGraphicsDevice* device, uint32_t size);
  // Takes over the unlocked range [offset, offset + size).
  virtual void Upload(uint32_t offset, uint32_t size) = 0;
  // The device is gone: nothing of it may be called any more.
  virtual void Orphan() { m_device = nullptr; }
  CGraphicsDevice* m_device;

 private:
  friend class CGraphicsDevice;
  struct TFree {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  // From calloc: a large block comes zero from the system, and its pages
  // are only touched where the buffer is written.
  std::unique_ptr<uint8_t, TFree> m_bytes;
  uint32_t m_size = 0;
  size_t m_deviceIndex = 0;  // where the device lists it
  bool m_locked = false;
  uint32_t m_lockOffset = 0;
  uint32_t m_lockSize = 0;
  uint32_t m_lockFlags = 0;
};

// Bytes of one texel of a format in a texture's texel store.
uint32_t TextureFormatBytes(TTextureFormat format);

// A texture with one level of texels (more levels only as the device's own
// mipmaps of an AUTOGENMIPMAP texture).  New textures are all zero.
class CDeviceTexture {
 public:
  virtual ~CDeviceTexture();
  uint32_t Width() const { return m_width; }
  uint32_t Height() const { return m_height; }
  TTextureFormat Format() const { return m_format; }
  uint32_t Usage() const { return m_usage; }
  uint32_t BytesPerTexel() const;
  uint32_t Pitch() const { return m_width * BytesPerTexel(); }
  // Locks `rect` (null: the whole level) of level 0.  Fails for another
  // level, an empty rectangle or one outside the level, and for a texture
  // that is locked already.
  bool LockRect(uint32_t level, TLockedRect* locked, const TRect* rect,
                uint32_t flags);
  bool UnlockRect(uint32_t level);
  const uint8_t* Texels() const { return m_texels.data(); }

 protected:
  CDeviceTexture(CGraphicsDevice* device, uint32_t width, uint32_t height,
                 uint32_t usage, TTextureFormat format);
  // Takes over the texels of the unlocked rectangle.
  virtual void Upload(const TRect& rect) = 0;
  virtual void Orphan() { m_device = nullptr; }
  CGraphicsDevice* m_device;

 private:
  friend class CGraphicsDevice;
  uint32_t m_width, m_height, m_usage;
  TTextureFormat m_format;
  std::vector<uint8_t> m_texels;  // level 0, rows from the top
  size_t m_deviceIndex = 0;       // where the device lists it
  bool m_locked = false;
  TRect m_lockRect = {0, 0, 0, 0};
};

// The device.  State calls are checked and kept in the record; what the
// record means for the picture is the subclass's business.
class CGraphicsDevice {
 public:
  CGraphicsDevice();
  virtual ~CGraphicsDevice();

  virtual TDeviceCaps GetDeviceCaps() const = 0;
  // Whether the back buffer's format can blend (the overlay font alpha-
  // blends when it can).
  virtual bool CanBlendRenderTarget() const = 0;

  // The states.  A value the device does not implement is refused (false)
  // and the state keeps its value.
  bool SetRenderState(TRenderState state, uint32_t value);
  uint32_t GetRenderState(TRenderState state) const { return m_states.render[state]; }
  bool SetTextureStageState(uint32_t stage, TStageState state, uint32_t value);
  bool SetSamplerState(uint32_t sampler, TSamplerState state, uint32_t value);
  bool SetTexture(uint32_t stage, CDeviceTexture* texture);
  bool SetFVF(uint32_t fvf);
  bool SetStreamSource(uint32_t stream, CDeviceVertexBuffer* buffer,
                       uint32_t offsetBytes, uint32_t stride);
  bool SetViewport(const TViewport& viewport);
  const TViewport& GetViewport() const { return m_states.viewport; }
  // Stored only: pre-transformed vertices are never lit.
  void SetMaterial(const TMaterial& material) { m_states.material = material; }
  // The whole record (a state block's capture and apply).
  const TDeviceStates& States() const { return m_states; }
  void SetStates(const TDeviceStates& states);

  // Resources; null when the device refuses the request.  The caller owns
  // them; deleting one that is bound unbinds it.
  virtual CDeviceVertexBuffer* CreateVertexBuffer(uint32_t bytes, uint32_t usage,
                                                  uint32_t fvf, TPool pool) = 0;
  virtual CDeviceTexture* CreateTexture(uint32_t width, uint32_t height,
                                        uint32_t levels, uint32_t usage,
                                        TTextureFormat format, TPool pool) = 0;
  // Host memory a texture of this shape takes once made: its texel store,
  // and whatever the device keeps of its own.
  virtual uint64_t TextureHostBytes(uint32_t width, uint32_t height, uint32_t usage,
                                    TTextureFormat format) const;

  // Clears the viewport: colour (an ARGB word) and depth, ignoring the
  // colour-write and z-write states.  Depth is clamped to [0, 1]; NaN
  // clears to 0.
  virtual bool Clear(uint32_t flags, uint32_t color, float z) = 0;
  bool BeginScene();
  bool EndScene();
  bool InScene() const { return m_inScene; }
  // `count` primitives from vertex `start` of stream 0 (counted from the
  // stream's offset).  Fails without a vertex layout or stream, and for
  // vertices outside the buffer.
  virtual bool DrawPrimitive(TPrimitiveType type, uint32_t start, uint32_t count) = 0;
  // `draws` DrawPrimitive calls with the same states, in order: draw i
  // takes counts[i] primitives from vertex starts[i].  A device may send
  // them as one call; this one makes them one by one.  False when one of
  // them fails (the others are drawn).
  virtual bool DrawPrimitives(TPrimitiveType type, uint32_t draws, const uint32_t* starts,
                              const uint32_t* counts);
  // `count` primitives from vertices in memory; stream 0 is unset after.
  virtual bool DrawPrimitiveUP(TPrimitiveType type, uint32_t count,
                               const void* vertices, uint32_t stride) = 0;
  // Shows the back buffer.
  virtual bool Present() = 0;
  // Readies what a draw with `states` (and a texture when `textured`)
  // needs, so that the first such draw does not wait for it (a device that
  // builds shader programs builds them now).  The states are not set.
  virtual void PrepareStates(const TDeviceStates& /*states*/, bool /*textured*/) {}

  static uint32_t VertexCount(TPrimitiveType type, uint32_t primitives);

 protected:
  // A state of the record changed (the recording device logs it).
  virtual void StateChanged() {}
  // EndScene closed the scene.
  virtual void SceneEnded() {}
  // Vertex range of a DrawPrimitive, checked against stream 0: true with
  // the first byte and byte count to draw.
  bool StreamRange(TPrimitiveType type, uint32_t start, uint32_t count,
                   uint32_t* firstByte, uint32_t* bytes) const;
  // Resource bookkeeping: the device forgets what is deleted, and resources
  // that outlive the device stop calling it.
  void Adopt(CDeviceVertexBuffer* buffer);
  void Adopt(CDeviceTexture* texture);
  void OrphanResources();

  TDeviceStates m_states;

 private:
  friend class CDeviceVertexBuffer;
  friend class CDeviceTexture;
  void Forget(CDeviceVertexBuffer* buffer);
  void Forget(CDeviceTexture* texture);
  // The lists are unordered: a resource knows its place, and the last one
  // takes the place of one that goes, so that deleting any resource costs
  // the same however many there are (a texture cache of a hundred thousand
  // small textures is emptied in linear time).
  template <typename T>
  static void AddToList(std::vector<T*>* list, T* resource);
  template <typename T>
  static void RemoveFromList(std::vector<T*>* list, T* resource);

  bool m_inScene = false;
  std::vector<CDeviceVertexBuffer*> m_buffers;
  std::vector<CDeviceTexture*> m_textures;
};
