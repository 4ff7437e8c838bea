#include "pvr/strip/render_frame.h"

#include <cstring>

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/write_watch.h"
#include "platform/fp_control.h"
#include "platform/host_keyboard.h"
#include "pvr/background_plane.h"
#include "pvr/draw_run.h"
#include "pvr/framebuffer_display.h"
#include "pvr/pvr_registers.h"
#include "pvr/render_device.h"
#include "pvr/render_states.h"
#include "pvr/strip/ta_parser.h"
#include "pvr/texture_cache.h"
#include "sh4/sh4.h"

uint8_t g_drawListsEnabled = 1;
uint8_t g_drawListsToggle = 0;

namespace {

bool WireframeKeyDown() { return IsHostKeyDown('w'); }

// Renders at or above this FB_W_SOF1 go to texture memory: not presented.
constexpr uint32_t kTextureRenderStart = 0x1000000;
constexpr uint32_t kVertexBytes = sizeof(TScreenVertex);

// The device the buffers and the framebuffer textures were made on.
CGraphicsDevice* g_resourceDevice = nullptr;

void ReleaseResources() {
  for (CStripList* list : {&g_stripListA, &g_stripListB}) {
    list->vertexBuffer.reset();
    list->base = 0;
  }
  ReleaseFramebufferTextures();
  g_resourceDevice = nullptr;
}

// The render device's hook before it destroys its device: the records'
// textures go too.
void ReleaseDeviceResources() {
  g_stripListA.DropTextures();
  g_stripListB.DropTextures();
  ReleaseResources();
}

void AdoptDevice(CGraphicsDevice* device) {
  ReleaseResources();
  CreateFramebufferTextures(device);
  if (device) {
    for (CStripList* list : {&g_stripListA, &g_stripListB})
      list->vertexBuffer.reset(device->CreateVertexBuffer(
          kStripListVertices * kVertexBytes, kUsageDynamic | kUsageWriteOnly,
          kFvfXyzrhwDiffuseSpecularTex1, E_POOL_DEFAULT));
  }
  g_resourceDevice = device;
  if (g_renderDevice) g_renderDevice->releaseResources = ReleaseDeviceResources;
}

CGraphicsDevice* CurrentDevice() { return g_renderDevice ? g_renderDevice->device : nullptr; }

// Copies this frame's vertices behind the last frame's in the ring, or
// from its start (discarding) when they would not fit.  False when nothing
// can be drawn from the buffer.
bool Upload(CStripList& list, uint32_t n) {
  if (n == 0 || !list.vertexBuffer) return false;
  uint32_t flags = kLockNoOverwrite | kLockNoSysLock;
  if (list.base + n > kStripListVertices) {
    list.base = 0;
    flags = kLockDiscard | kLockNoSysLock;
  }
  void* p = nullptr;
  if (!list.vertexBuffer->Lock(list.base * kVertexBytes, n * kVertexBytes, &p, flags) || !p)
    return false;
  memcpy(p, &list.vertices[list.begin], n * kVertexBytes);
  list.vertexBuffer->Unlock();
  return true;
}

void BeginStates(CGraphicsDevice* d, bool blend) {
  d->SetRenderState(E_RS_ZENABLE, 1);
  d->SetFVF(kFvfXyzrhwDiffuseSpecularTex1);
  d->SetRenderState(E_RS_ALPHABLENDENABLE, blend);
  // Punch-through polygons are blended in list B, without alpha test.
  d->SetRenderState(E_RS_ALPHATESTENABLE, 0);
  d->SetTextureStageState(0, E_TSS_COLORARG1, E_TA_TEXTURE);
  d->SetTextureStageState(0, E_TSS_COLORARG2, E_TA_DIFFUSE);
  d->SetTextureStageState(0, E_TSS_ALPHAARG1, E_TA_TEXTURE);
  d->SetTextureStageState(0, E_TSS_ALPHAARG2, E_TA_DIFFUSE);
}

// Every state of a headed strip, no cache.  The alpha operation is set in
// both lists, so the alpha opaque strips write never depends on an earlier
// frame.  Filtering ignores the super-sample bit.
void ApplyStrip(CGraphicsDevice* d, const TStripRecord& r, bool blend) {
  const uint32_t isp = r.ispTsp, tsp = r.tsp;
  d->SetRenderState(E_RS_CULLMODE, IspCullMode(isp));
  if (blend) {
    d->SetRenderState(E_RS_ZWRITEENABLE, 0);
    d->SetRenderState(E_RS_ZFUNC, E_CMP_GREATEREQUAL);
    d->SetRenderState(E_RS_SRCBLEND, TspSrcBlend(tsp));
    d->SetRenderState(E_RS_DESTBLEND, TspDestBlend(tsp));
  } else {
    d->SetRenderState(E_RS_ZFUNC, IspZFunc(isp));
    d->SetRenderState(E_RS_ZWRITEENABLE, IspZWrite(isp));
  }
  d->SetRenderState(E_RS_SPECULARENABLE, IspSpecular(isp));
  d->SetTextureStageState(0, E_TSS_COLOROP, TspColorOp(tsp));
  d->SetTextureStageState(0, E_TSS_ALPHAOP, TspAlphaOp(tsp));
  ApplyTspAddressing(d, tsp);
  ApplyTspFilter(d, tsp & ~(1u << 12));
  d->SetTexture(0, r.texture ? r.texture->Texture() : nullptr);
}

// Whether two headed strips set the same states.
bool SameStates(const TStripRecord& a, const TStripRecord& b) {
  return a.ispTsp == b.ispTsp && a.tsp == b.tsp && a.texture.get() == b.texture.get();
}

// The strips in order, each run of strips that draw with the same states
// (strips without a header, and headed ones equal to the header before)
// as one call.
void DrawList(CGraphicsDevice* d, const CStripList& list, bool blend) {
  BeginStates(d, blend);
  d->SetStreamSource(0, list.vertexBuffer.get(), 0, kVertexBytes);
  CDrawRun run;
  const TStripRecord* states = nullptr;  // the header the run draws with
  for (uint32_t i = 0; i < list.recordCount; ++i) {
    const TStripRecord& r = list.records[i];
    if (r.end - r.first <= 2) continue;
    if (r.hasHeader) {
      if (!states || !SameStates(*states, r)) run.Flush(d);
      ApplyStrip(d, r, blend);
      states = &r;
    }
    run.Add(list.base + r.first - list.begin, r.end - r.first - 2);
  }
  run.Flush(d);
}

}  // namespace

bool (*g_wireframeKeyQuery)() = WireframeKeyDown;

void RenderFrame() {
  CGraphicsDevice* device = CurrentDevice();
  const uint32_t target = HWRegisters::RawReadDword(kFbWriteStart);
  uint32_t n[2] = {0, 0};
  // The render's time grows with the vertices both lists hold (with or
  // without a device to draw them).
  const uint32_t sceneVertices = (g_stripListA.write - g_stripListA.begin) +
                                 (g_stripListB.write - g_stripListB.begin);
  const bool draw = TaRenderBegin();
  {
    CHostFpScope fp;
    if (device != g_resourceDevice) AdoptDevice(device);
    if (device && draw) {
      const bool wireframe = g_wireframeKeyQuery && g_wireframeKeyQuery();
      device->SetRenderState(E_RS_FILLMODE, wireframe ? E_FILL_WIREFRAME : E_FILL_SOLID);
      bool drawable[2];
      CStripList* lists[2] = {&g_stripListA, &g_stripListB};
      for (int k = 0; k < 2; ++k) {
        n[k] = lists[k]->write - lists[k]->begin;
        drawable[k] = Upload(*lists[k], n[k]);
      }
      g_renderDevice->BeginFrame(0.0f);
      device->SetRenderState(E_RS_CLIPPING, 1);
      if (g_drawListsEnabled) {
        DrawBackgroundPlane(device);
        for (int k = 0; k < 2; ++k)
          if (drawable[k]) DrawList(device, *lists[k], k == 1);
      }
      device->SetStreamSource(0, nullptr, 0, 0);
      device->SetTexture(0, nullptr);
      // The frame-rate line and the framebuffer display draw filled.
      device->SetRenderState(E_RS_FILLMODE, E_FILL_SOLID);
    }
    if (draw && g_renderDevice) g_renderDevice->EndFrame();
    g_textureCache.EndFrame();
    g_lastRenderFrame = g_sh4 ? g_sh4->frameCount : 0;
    if (target < kTextureRenderStart) {
      if (draw && g_renderDevice) g_renderDevice->Present();
      g_taListSetOpen = 0;
      g_taRenderFlags = 0;
    }
    // The framebuffer display may take over once the guest stops sending
    // vertices, without a new list set first.
    g_taVertexCount = 0;
  }
  TaRenderDone(sceneVertices);
  g_stripListA.base += n[0];
  g_stripListB.base += n[1];
}

void ResetRenderer() {
  CGraphicsDevice* device = CurrentDevice();
  g_textureCache.Reset(device, &g_textureMemoryArena);
  g_taNewList = 1;
  g_taListsEnded = 0;
  g_taListType = -1;
  g_lastListEndFrame = 0;
  g_taVertexHandler = nullptr;
  g_taStripList = nullptr;
  g_stripListA.Rewind();
  g_stripListB.Rewind();
  AdoptDevice(device);
  TaResetRenderTime();
}
