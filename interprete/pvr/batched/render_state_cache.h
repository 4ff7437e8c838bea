// The states of one render pass, set per batch from its render key and
// only where they change from the batch before.  Every pass also sets the
// stage's alpha operation from the key, so the punch-through alpha test and
// the alpha opaque polygons write never depend on what an earlier frame
// left.
#pragma once
#include <cstdint>

#include "platform/graphics_device.h"
#include "pvr/batched/display_list.h"

class CRenderStateCache {
 public:
  void BeginOpaque(CGraphicsDevice* device);
  void BeginPunchThrough(CGraphicsDevice* device);
  void BeginTranslucent(CGraphicsDevice* device);
  // `texture`: the collector's texture (null: none).
  void ApplyOpaque(const TRenderKey& key, CDeviceTexture* texture);
  void ApplyTranslucent(const TRenderKey& key, CDeviceTexture* texture);
  // True when the Apply of this pass would set nothing: the batch draws
  // with the states of the one before.
  bool Unchanged(const TRenderKey& key, CDeviceTexture* texture, bool translucent) const;

 private:
  enum TCached {
    E_C_CULL,
    E_C_ZFUNC,
    E_C_ZWRITE,
    E_C_SPECULAR,
    E_C_SRCBLEND,
    E_C_DESTBLEND,
    E_C_OPS,
    E_C_ADDRESS,
    E_C_FILTER,
    E_C_COUNT
  };
  void Begin(CGraphicsDevice* device, bool blend, bool alphaTest);
  // True (and remembered) when `value` differs from the cached one.
  bool Changed(TCached which, uint32_t value);
  void Apply(const TRenderKey& key, CDeviceTexture* texture, bool blend);
  // The cached values of a key, in the order of TCached.
  static void Values(const TRenderKey& key, uint32_t out[E_C_COUNT]);

  CGraphicsDevice* m_device = nullptr;
  int64_t m_values[E_C_COUNT] = {};
  CDeviceTexture* m_texture = nullptr;
  bool m_textureSet = false;
};
