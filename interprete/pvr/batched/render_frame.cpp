#include "pvr/batched/render_frame.h"

#include <cstring>
#include <vector>

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/write_watch.h"
#include "pvr/background_plane.h"
#include "pvr/batched/display_list.h"
#include "pvr/batched/render_state_cache.h"
#include "pvr/batched/ta_parser.h"
#include "pvr/batched/vertex_buffer_pool.h"
#include "pvr/draw_run.h"
#include "pvr/framebuffer_display.h"
#include "platform/fp_control.h"
#include "pvr/pvr_registers.h"
#include "pvr/render_device.h"
#include "pvr/texture_cache.h"
#include "sh4/sh4.h"

uint8_t g_drawListsEnabled = 1;
uint8_t g_drawListsToggle = 0;

namespace {

// Renders at or above this FB_W_SOF1 go to texture memory: not presented.
constexpr uint32_t kTextureRenderStart = 0x1000000;

// The drawn lists in their order, and their batches.
enum TPass { E_PASS_OPAQUE, E_PASS_PUNCH_THROUGH, E_PASS_TRANSLUCENT, E_PASS_COUNT };
const int kPassList[E_PASS_COUNT] = {E_TA_LIST_OPAQUE, E_TA_LIST_PUNCH_THROUGH,
                                     E_TA_LIST_TRANSLUCENT};
std::vector<TDrawBatch> g_batches[E_PASS_COUNT];

// The device the pool and the framebuffer textures were made on.
CGraphicsDevice* g_resourceDevice = nullptr;

void ReleaseResources() {
  ReleaseVertexBufferPool();
  ReleaseFramebufferTextures();
  g_resourceDevice = nullptr;
}

// Makes the framebuffer textures and the pool's first buffer on `device`,
// so that the first render makes none (a driver fills a new buffer's store,
// 8 MB); further buffers are made as the renders need them.  The render
// device drops them all before it destroys its device.
void AdoptDevice(CGraphicsDevice* device) {
  ReleaseResources();
  CreateFramebufferTextures(device);
  if (device) AddVertexBuffer(device, kVertexBufferVertices);
  g_resourceDevice = device;
  if (g_renderDevice) g_renderDevice->releaseResources = ReleaseResources;
}

CGraphicsDevice* CurrentDevice() { return g_renderDevice ? g_renderDevice->device : nullptr; }

// Uploads every drawable collector into the pool and notes its batch.
void UploadLists(CGraphicsDevice* device) {
  CDynamicVB* previous = nullptr;
  for (int p = 0; p < E_PASS_COUNT; ++p) {
    g_batches[p].clear();
    for (auto& kv : g_displayLists[kPassList[p]].collectors) {
      const CStripAccumulator* a = kv.second;
      if (a->vertices.empty()) continue;
      uint32_t start = 0, n = 0;
      CDynamicVB* vb = UploadAccumulator(*a, previous, device, &start, &n);
      if (vb != previous && previous) previous->Finish();
      if (vb) previous = vb;
      // n - 1 vertices are drawn: n - 3 triangles.
      if (vb && n > 3)
        g_batches[p].push_back({&kv.first, a->texture ? a->texture->Texture() : nullptr, vb,
                                start, n - 3});
    }
  }
  if (previous) previous->Finish();
}

// Batches of one buffer whose keys set the same states are drawn as one
// run, in key order.
void DrawLists(CGraphicsDevice* device) {
  device->SetRenderState(E_RS_CLIPPING, 1);
  DrawBackgroundPlane(device);
  device->SetFVF(kFvfXyzrhwDiffuseSpecularTex1);
  CRenderStateCache cache;
  CDrawRun run;
  const CDynamicVB* stream = nullptr;
  for (int p = 0; p < E_PASS_COUNT; ++p) {
    const bool translucent = p == E_PASS_TRANSLUCENT;
    if (p == E_PASS_OPAQUE) cache.BeginOpaque(device);
    if (p == E_PASS_PUNCH_THROUGH) cache.BeginPunchThrough(device);
    if (translucent) cache.BeginTranslucent(device);
    for (const TDrawBatch& b : g_batches[p]) {
      if (b.buffer != stream || !cache.Unchanged(*b.key, b.texture, translucent))
        run.Flush(device);
      if (translucent)
        cache.ApplyTranslucent(*b.key, b.texture);
      else
        cache.ApplyOpaque(*b.key, b.texture);
      if (b.buffer != stream) {
        device->SetStreamSource(0, b.buffer->buffer.get(), 0, sizeof(TScreenVertex));
        stream = b.buffer;
      }
      run.Add(b.start, b.primitives);
    }
    run.Flush(device);
    g_batches[p].clear();
  }
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetTexture(0, nullptr);
}

// The clear depth: the register's raw bits as a float (the device clamps
// it and takes NaN as 0).
float BackgroundDepth() {
  const uint32_t bits = HWRegisters::RawReadDword(kIspBackgroundDepth);
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

void AdvanceRenderFrame() { ++g_renderFrameNumber; }

void RenderFrame() {
  CGraphicsDevice* device = CurrentDevice();
  const uint32_t target = HWRegisters::RawReadDword(kFbWriteStart);
  // The render's time grows with what the collectors hold, before the
  // lists' end of frame empties them.
  const uint32_t sceneVertices = g_taCollectedVertices;
  const bool draw = TaRenderBegin();
  {
    CHostFpScope fp;
    if (device != g_resourceDevice) AdoptDevice(device);
    if (draw) {
      if (device && g_drawListsEnabled) UploadLists(device);
      if (device) {
        g_renderDevice->BeginFrame(BackgroundDepth());
        if (g_drawListsEnabled) DrawLists(device);
      }
      if (g_renderDevice) g_renderDevice->EndFrame();
    }
    g_textureCache.EndFrame();
    for (CDisplayList& list : g_displayLists) list.EndFrame();
    AdvanceRenderFrame();
    g_lastRenderFrame = g_sh4 ? g_sh4->frameCount : 0;
    // The framebuffer display may take over once the guest stops sending
    // vertices, without a new list set first.
    g_taVertexCount = 0;
    if (target < kTextureRenderStart) {
      if (draw && g_renderDevice) g_renderDevice->Present();
      g_taListSetOpen = 0;
      g_taRenderFlags = 0;
    }
  }
  TaRenderDone(sceneVertices);
}

void ResetRenderer() {
  CGraphicsDevice* device = CurrentDevice();
  g_textureCache.Reset(device, &g_textureMemoryArena);
  g_taNewList = 1;
  g_taListsEnded = 0;
  g_taListType = -1;
  g_lastListEndFrame = 0;
  g_taCurrentAccumulator = nullptr;
  for (CDisplayList& list : g_displayLists) list.EndFrame();
  AdoptDevice(device);
  TaResetRenderTime();
}
