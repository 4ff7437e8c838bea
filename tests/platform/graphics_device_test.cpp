// The device's bookkeeping of its resources, on the recording device: what
// is deleted is forgotten (and unbound), what outlives the device stops
// calling it, in any order and for as many resources as a texture cache
// holds.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/recording_device.h"

namespace {

// A hundred thousand small textures (a full texture cache of 8 x 8 ones is
// of that order) deleted from the oldest on, from the newest back and from
// the middle out, some while bound, the rest after the device.  Each
// deletion costs the same however many are left (a search of the list per
// deletion made this grow with the square of their number).
TEST(GraphicsDeviceResources, ManyTexturesAndBuffersGoInAnyOrder) {
  constexpr uint32_t kTextures = 120000;
  constexpr uint32_t kBuffers = 3000;
  std::unique_ptr<CRecordingDevice> device(new CRecordingDevice);
  std::vector<std::unique_ptr<CDeviceTexture>> textures(kTextures);
  std::vector<std::unique_ptr<CDeviceVertexBuffer>> buffers(kBuffers);
  for (auto& t : textures) {
    t.reset(device->CreateTexture(1, 1, 1, 0, E_FMT_R5G6B5, E_POOL_MANAGED));
    ASSERT_NE(t, nullptr);
  }
  for (auto& b : buffers) {
    b.reset(device->CreateVertexBuffer(64, 0, kFvfXyzrhwDiffuseTex1, E_POOL_DEFAULT));
    ASSERT_NE(b, nullptr);
  }

  // The oldest third, then the newest third backwards.
  for (uint32_t i = 0; i < kTextures / 3; ++i) textures[i].reset();
  for (uint32_t i = kTextures; i-- > 2 * kTextures / 3;) textures[i].reset();
  for (uint32_t i = 0; i < kBuffers; i += 2) buffers[i].reset();

  // A bound texture and stream are unbound when deleted; deleting another
  // leaves the binding.
  CDeviceTexture* const bound = textures[kTextures / 2].get();
  ASSERT_TRUE(device->SetTexture(0, bound));
  ASSERT_TRUE(device->SetFVF(kFvfXyzrhwDiffuseTex1));
  ASSERT_TRUE(device->SetStreamSource(0, buffers[1].get(), 0, 28));
  textures[kTextures / 2 + 1].reset();
  buffers[3].reset();
  EXPECT_EQ(device->States().texture, bound);
  EXPECT_EQ(device->States().stream, buffers[1].get());
  textures[kTextures / 2].reset();
  buffers[1].reset();
  EXPECT_EQ(device->States().texture, nullptr);
  EXPECT_EQ(device->States().stream, nullptr);

  // Every other one of the middle third, from the middle out.
  for (uint32_t d = 0; d < kTextures / 6; d += 2) {
    textures[kTextures / 2 - d - 1].reset();
    textures[kTextures / 2 + d + 2].reset();
  }
  // The rest outlive the device: still usable, and deleting them later
  // calls nothing of it (the address sanitizer sees any call).
  device.reset();
  uint32_t left = 0;
  for (auto& t : textures) {
    if (!t) continue;
    ++left;
    TLockedRect locked;
    ASSERT_TRUE(t->LockRect(0, &locked, nullptr, 0));
    ASSERT_TRUE(t->UnlockRect(0));
  }
  EXPECT_GT(left, kTextures / 8);
  textures.clear();
  buffers.clear();
}

}  // namespace
