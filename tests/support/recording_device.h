// A 3D device that draws nothing and records every clear, draw (with the
// states and vertices it would use), unlock and present: the fixture of the
// tests of everything that draws through the device.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics_device.h"

struct TRecordedDraw {
  TPrimitiveType type;
  uint32_t start, count;
  bool fromMemory;
  uint32_t stride;
  TDeviceStates states;
  std::vector<uint8_t> vertices;  // the bytes the draw reads
  // The device call that drew it, counted from 1: the draws of one
  // DrawPrimitives call share their number.
  uint32_t call = 0;
};

struct TRecordedClear {
  uint32_t flags, color;
  float z;
};

struct TRecordedUnlock {
  const CDeviceVertexBuffer* buffer;  // null for a texture
  const CDeviceTexture* texture;
  uint32_t offset, size, lockFlags;   // vertex buffers
  TRect rect;                         // textures
};

class CRecordingDevice : public CGraphicsDevice {
 public:
  CRecordingDevice();
  TDeviceCaps GetDeviceCaps() const override { return caps; }
  bool CanBlendRenderTarget() const override { return canBlend; }
  CDeviceVertexBuffer* CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf,
                                          TPool pool) override;
  CDeviceTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                uint32_t usage, TTextureFormat format, TPool pool) override;
  bool Clear(uint32_t flags, uint32_t color, float z) override;
  bool DrawPrimitive(TPrimitiveType type, uint32_t start, uint32_t count) override;
  bool DrawPrimitives(TPrimitiveType type, uint32_t draws, const uint32_t* starts,
                      const uint32_t* counts) override;
  bool DrawPrimitiveUP(TPrimitiveType type, uint32_t count, const void* vertices,
                       uint32_t stride) override;
  bool Present() override;

  TDeviceCaps caps;
  bool canBlend = true;
  std::vector<TRecordedDraw> draws;
  std::vector<TRecordedClear> clears;
  std::vector<TRecordedUnlock> unlocks;
  int presents = 0;
  int stateChanges = 0;

 protected:
  void StateChanged() override { ++stateChanges; }

 private:
  class CVertexBuffer;
  class CTexture;
  uint32_t m_calls = 0;
  bool m_inCall = false;  // inside DrawPrimitives
};
