#include "pvr/render_device.h"

#include <cstdarg>
#include <cstdio>

#include "pvr/overlay_font.h"
#include "pvr/render_states.h"
#include "pvr/texture_cache.h"

CRenderDevice* g_renderDevice = nullptr;
float g_maxVertexW = 1.0f;

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000;
constexpr uint32_t kRateTextColor = 0xFF00FF00;
constexpr float kRateTextX = 0.0f;
constexpr float kRateTextY = 400.0f;
// Samplers the device's defaults set to linear filtering.
constexpr int kDefaultLinearSamplers = 7;

}  // namespace

int CRenderDevice::Create(uint32_t w, uint32_t h, const TPresentWindow& window) {
  if (created) Destroy();
  const char* why = "";
  CGlDevice* gl = CGlDevice::Create(window, &why);
  if (!gl) {
    // Only tests boot without a window at all; there is nothing to report.
    if (window.window) {
      fprintf(stderr, "render device: %s; nothing is drawn\n", why);
      fflush(stderr);
    }
    return 1;
  }
  return CreateOn(gl, w, h);
}

int CRenderDevice::CreateOn(CGraphicsDevice* d, uint32_t w, uint32_t h) {
  if (created) Destroy();
  if (!d) return 1;
  device = d;
  width = w;
  height = h;

  device->SetRenderState(E_RS_LIGHTING, 0);
  for (int s = 0; s < kDefaultLinearSamplers; ++s) {
    device->SetSamplerState(s, E_SAMP_MINFILTER, E_TEXF_LINEAR);
    device->SetSamplerState(s, E_SAMP_MAGFILTER, E_TEXF_LINEAR);
    device->SetSamplerState(s, E_SAMP_MIPFILTER, E_TEXF_LINEAR);
  }
  TMaterial material;
  for (float& c : material.ambient) c = 1.0f;
  device->SetMaterial(material);

  CreateHelpers();
  PrepareRenderStates(device);

  width = device->GetViewport().width;
  height = device->GetViewport().height;
  g_maxVertexW = device->GetDeviceCaps().maxVertexW;
  created = 1;
  return 0;
}

void CRenderDevice::Destroy() {
  ReleaseHelpers();
  // The renderer's buffers and the cached textures go before their device.
  if (releaseResources) releaseResources();
  g_textureCache.ForgetDevice(device);
  delete device;
  device = nullptr;
  created = 0;
}

void CRenderDevice::BeginFrame(float clearDepth) {
  if (!device) return;
  TViewport viewport;
  viewport.width = width;
  viewport.height = height;
  device->SetViewport(viewport);
  device->Clear(kClearTarget | kClearZBuffer, kOpaqueBlack, clearDepth);
  device->BeginScene();
}

void CRenderDevice::EndFrame() {
  // The rate counts pictures with or without a device.
  char text[64];
  FormatRateText(text, sizeof text);
  PrintText(kRateTextX, kRateTextY, kRateTextColor, "%s", text);
  if (device) device->EndScene();
}

void CRenderDevice::Present() {
  if (device) device->Present();
}

void CRenderDevice::PrintText(float x, float y, uint32_t color, const char* format, ...) {
  if (!font) return;
  char text[kPrintTextBufferSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  font->DrawString(x, y, color, text, 0);
}

void CRenderDevice::CreateHelpers() {
  ReleaseHelpers();
  // The font the picture's text was designed for; the rasteriser stands in
  // with the face it has.
  font = new COverlayFont("Arial", 8, 0);
  if (font->BuildGlyphTexture(device)) font->CreateDrawObjects();
}

void CRenderDevice::ReleaseHelpers() {
  if (!font) return;
  font->ReleaseAll();
  delete font;
  font = nullptr;
}

void DestroyRenderDevice() {
  delete g_renderDevice;  // its destructor releases the device
  g_renderDevice = nullptr;
}
