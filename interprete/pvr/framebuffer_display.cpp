/*
 * Detects a guest that writes its framebuffer with the CPU and shows that framebuffer through the
 * renderer. Renders stamp their framebuffer with a marker (WriteFramebufferMarker), and
 * g_lastRenderFrame holds the CPU frame of the last render. CheckFramebufferDisplay runs once a
 * frame and gives up in any of these cases: the tile accelerator holds vertices, a render happened
 * within kQuietFrames, a list ended after the last render, the displayed framebuffer starts with
 * the marker, or the display is off. Otherwise ShowFramebuffer decodes the read registers, copies
 * rows from video RAM into one of the two textures CreateFramebufferTextures made, then draws that
 * texture over the screen and presents it.
 */
#include "pvr/framebuffer_display.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "pvr/pvr_registers.h"
#include "pvr/render_device.h"
#include "pvr/screen_rect.h"
#include "pvr/ta_input_state.h"
#include "sh4/sh4.h"

// Compared with the CPU's frame count by unsigned subtraction, so the quiet-frame test stays right
// when the count wraps.
uint32_t g_lastRenderFrame = 0;

namespace {

// Video-RAM addresses are this base plus the offsets FB_R_SOF1 and FB_W_SOF1 hold; VramPointer
// takes the sum.
constexpr uint32_t kVramBase = 0x05000000;
// The size of both textures, and the largest part of a framebuffer that is copied and shown.
constexpr uint32_t kFbWidth = 640;
constexpr uint32_t kFbHeight = 480;
// Frames after a render before a directly written framebuffer is shown.
constexpr uint32_t kQuietFrames = 8;
// Bytes per pixel of FB_R_CTRL's depth field: 555, 565, 888 packed, 8888.
const uint32_t kBytesPerPixel[4] = {2, 2, 3, 4};
// This depth's pixels are never copied, so its texture keeps whatever it held before.
constexpr uint32_t kDepthPacked24 = 2;

std::unique_ptr<CDeviceTexture> g_fbTexture16;
std::unique_ptr<CDeviceTexture> g_fbTexture32;

// Zero without a CPU; with g_lastRenderFrame also 0 the difference is 0, below kQuietFrames, so
// nothing is shown.
uint32_t CpuFrameCount() { return g_sh4 ? g_sh4->frameCount : 0; }

// Copies `lines` rows of `copyBytes` from video-RAM offset `offset`, rows
// `advance` bytes apart, into the locked texture; what lies outside video
// RAM is black.
void CopyRows(uint8_t* to, int32_t pitch, int64_t offset, int64_t advance, uint32_t lines,
              uint32_t copyBytes) {
  // Each row is bounded on its own. A row starting outside video RAM is all black, and a row
  // running past the end is copied up to the end and blacked after that.
  for (uint32_t y = 0; y < lines; ++y, offset += advance) {
    uint8_t* row = to + static_cast<int64_t>(pitch) * y;
    int64_t inside = 0;
    // Example: with kVramSize - offset = 100 and copyBytes 1280, 100 bytes are copied and 1180
    // zeroed.
    if (offset >= 0 && offset < kVramSize)
      inside = std::min<int64_t>(copyBytes, kVramSize - offset);
    if (inside > 0) memcpy(row, g_vram + offset, static_cast<size_t>(inside));
    memset(row + inside, 0, static_cast<size_t>(copyBytes - inside));
  }
}

}  // namespace

// Null until CreateFramebufferTextures runs on a device, and after a creation fails.
CDeviceTexture* FramebufferTexture16() { return g_fbTexture16.get(); }
CDeviceTexture* FramebufferTexture32() { return g_fbTexture32.get(); }

void CreateFramebufferTextures(CGraphicsDevice* device) {
  // Releasing first means a null device leaves both textures null rather than bound to an old
  // device.
  ReleaseFramebufferTextures();
  if (!device) return;
  g_fbTexture16.reset(device->CreateTexture(kFbWidth, kFbHeight, 1, kUsageDynamic,
                                            E_FMT_R5G6B5, E_POOL_DEFAULT));
  g_fbTexture32.reset(device->CreateTexture(kFbWidth, kFbHeight, 1, kUsageDynamic,
                                            E_FMT_A8R8G8B8, E_POOL_DEFAULT));
}

void ReleaseFramebufferTextures() {
  g_fbTexture16.reset();
  g_fbTexture32.reset();
}

// Only the first four bytes are written; CheckFramebufferDisplay compares the displayed
// framebuffer's first word with the same value.
void WriteFramebufferMarker() {
  uint8_t* p = VramPointer(kVramBase + HWRegisters::RawReadDword(kFbWriteStart));
  if (!p) return;
  const uint32_t marker = kFramebufferMarker;
  memcpy(p, &marker, 4);
}

void CheckFramebufferDisplay() {
  // Vertices waiting in the tile accelerator mean the guest is drawing through it.
  if (g_taVertexCount != 0) return;
  // Example: a render at CPU frame 100 keeps the check off through frame 107; at 108 the
  // difference is 8 and the remaining tests run.
  if (CpuFrameCount() - g_lastRenderFrame < kQuietFrames) return;
  // A list ended after the last render, so the picture is not taken for a CPU-drawn one.
  if (g_lastListEndFrame > g_lastRenderFrame) return;
  // When the start is not in video RAM the marker test is skipped, and ShowFramebuffer returns at
  // its own check.
  const uint8_t* start = VramPointer(kVramBase + HWRegisters::RawReadDword(kFbReadStart));
  if (start) {
    uint32_t first;
    memcpy(&first, start, 4);
    if (first == kFramebufferMarker) return;
  }
  // Bit 0 of FB_R_CTRL is the display enable; with it clear there is nothing to show.
  if (!(HWRegisters::RawReadDword(kFbReadCtrl) & 1)) return;
  ShowFramebuffer();
}

void ShowFramebuffer() {
  CRenderDevice* rd = g_renderDevice;
  CGraphicsDevice* device = rd ? rd->device : nullptr;
  CDeviceTexture* texture = nullptr;
  if (!device) return;
  const uint8_t* start = VramPointer(kVramBase + HWRegisters::RawReadDword(kFbReadStart));
  if (!start) return;
  const uint32_t size = HWRegisters::RawReadDword(kFbReadSize);
  const uint32_t depth = (HWRegisters::RawReadDword(kFbReadCtrl) >> 2) & 3;
  const uint32_t bpp = kBytesPerPixel[depth];
  // Example: a words field of 319 at depth 565 (bpp 2) gives 320 words, a width of 320 / 2 * 4 =
  // 640 pixels and lineBytes 1280.
  const uint32_t words = (size & 0x3FF) + 1;
  uint32_t lines = ((size >> 10) & 0x3FF) + 1;
  if (HWRegisters::RawReadDword(kSpgControl) & 0x10) lines *= 2;
  // Signed, so that modulus - 1 in the row advance can be -1 when the field is 0.
  const int64_t modulus = (size >> 20) & 0x3FF;
  // A 32-bit word holds 4 / bpp pixels, two at bpp 2 and one at bpp 4; the division truncates
  // first, so words not divisible by bpp lose their remainder.
  const uint32_t width = words / bpp * 4;
  const int64_t lineBytes = static_cast<int64_t>(bpp) * width;
  const uint32_t shownWidth = std::min(width, kFbWidth);
  const uint32_t shownLines = std::min(lines, kFbHeight);

  // Depths 0 and 1 use the R5G6B5 texture; depths 2 and 3 use the A8R8G8B8 one.
  texture = bpp == 2 ? g_fbTexture16.get() : g_fbTexture32.get();
  // Without its texture (made by the renderer's reset) there is nothing to show.
  if (!texture) return;
  CHostFpScope fp;
  // A zero shown width locks nothing, so the texture keeps its old contents and is still drawn.
  if (depth != kDepthPacked24 && shownWidth > 0) {
    const TRect rect = {0, 0, static_cast<int32_t>(shownWidth),
                        static_cast<int32_t>(shownLines)};
    TLockedRect locked;
    // Only the shown rectangle is locked. Example: bpp 2, width 640 and modulus 1 give a row
    // advance of 1280 + 2 * 0 = 1280 bytes.
    if (texture->LockRect(0, &locked, &rect, kLockNoSysLock) && locked.bits) {
      // A line wider than the texture is cut; the source still advances by
      // the whole line and the modulus.
      CopyRows(static_cast<uint8_t*>(locked.bits), locked.pitch, start - g_vram,
               lineBytes + static_cast<int64_t>(bpp) * (modulus - 1), shownLines,
               bpp * shownWidth);
      texture->UnlockRect(0);
    }
  }

  // Clears to opaque black at depth 1 and begins the scene; the quad below covers the whole
  // picture.
  rd->BeginFrame(1.0f);
  device->SetTexture(0, texture);
  device->SetRenderState(E_RS_ALPHABLENDENABLE, 0);
  device->SetRenderState(E_RS_ALPHATESTENABLE, 0);
  device->SetRenderState(E_RS_CULLMODE, E_CULL_NONE);
  device->SetRenderState(E_RS_ZENABLE, 0);
  // The texture's colour and alpha go out unchanged, with no blending, alpha test, culling or
  // depth test.
  device->SetTextureStageState(0, E_TSS_COLORARG1, E_TA_TEXTURE);
  device->SetTextureStageState(0, E_TSS_COLOROP, E_TOP_SELECTARG1);
  device->SetTextureStageState(0, E_TSS_ALPHAARG1, E_TA_TEXTURE);
  device->SetTextureStageState(0, E_TSS_ALPHAOP, E_TOP_SELECTARG1);
  // Texel for pixel, never blended with the next row or the far edge.
  device->SetSamplerState(0, E_SAMP_ADDRESSU, E_TADDRESS_CLAMP);
  device->SetSamplerState(0, E_SAMP_ADDRESSV, E_TADDRESS_CLAMP);
  device->SetSamplerState(0, E_SAMP_MINFILTER, E_TEXF_POINT);
  device->SetSamplerState(0, E_SAMP_MAGFILTER, E_TEXF_POINT);
  device->SetSamplerState(0, E_SAMP_MIPFILTER, E_TEXF_NONE);
  // The quad spans 640 x 480 with the half-pixel offset, and u and v stop at the shown part.
  // Example: 320 shown columns give u up to 0.5, stretched over the full width.
  DrawScreenRect(device, -0.5f, -0.5f, kFbWidth - 0.5f, kFbHeight - 0.5f, 0.0f, 0xFFFFFFFF,
                 0.0f, 0.0f, static_cast<float>(shownWidth) / kFbWidth,
                 static_cast<float>(shownLines) / kFbHeight);
  // Unbinds the texture before EndFrame adds the rate line and the picture is presented.
  device->SetTexture(0, nullptr);
  rd->EndFrame();
  rd->Present();
}
