// One render of a synthetic scene: 100,000 vertices in 2,000 keys (strips
// of 10 vertices, five per key, over the opaque, punch-through and
// translucent lists).  Prints the parameter blocks per second through
// TaWriteBlock, the render's own time (uploads, states, draw calls) on the
// recording device and on OpenGL, and the time OpenGL then needs to finish
// the picture, beside the 16.7 ms of a 60 Hz frame.
//
// Run with SDL_VIDEODRIVER=offscreen where there is no display.
#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "platform/gl_device.h"
#include "pvr/batched/render_frame.h"
#include "pvr/batched/ta_parser.h"
#include "pvr/render_device.h"
#include "shell/main_window.h"
#include "support/recording_device.h"

namespace {

constexpr uint32_t kKeys = 2000;
constexpr uint32_t kStripsPerKey = 5;
constexpr uint32_t kStripVertices = 10;
constexpr uint32_t kTaAllocCtrl = 0x5F8140;

uint32_t FloatBits(float f) {
  uint32_t w;
  memcpy(&w, &f, 4);
  return w;
}

double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The scene as blocks: per list its keys (headers differing in their depth
// mode, culling and blend words), each followed by its strips.
std::vector<uint32_t> Scene() {
  std::vector<uint32_t> s;
  auto push = [&s](std::initializer_list<uint32_t> words) {
    std::vector<uint32_t> b(words);
    b.resize(8);
    s.insert(s.end(), b.begin(), b.end());
  };
  const int lists[3] = {0, 4, 2};
  uint32_t key = 0;
  for (int l : lists) {
    for (uint32_t k = 0; k < kKeys / 3 + (l == 2 ? kKeys % 3 : 0); ++k, ++key) {
      push({0x80000000u | static_cast<uint32_t>(l) << 24, (key % 8) << 29 | (key % 4) << 27,
            (key % 64) << 26 | (key % 4) << 6, 0});
      for (uint32_t st = 0; st < kStripsPerKey; ++st) {
        const float x0 = static_cast<float>((key * 37 + st * 53) % 600);
        const float y0 = static_cast<float>((key * 11 + st * 29) % 440);
        for (uint32_t v = 0; v < kStripVertices; ++v) {
          const uint32_t end = v + 1 == kStripVertices ? 1u << 28 : 0;
          push({0xE0000000u | end, FloatBits(x0 + 4.0f * (v / 2)), FloatBits(y0 + 8.0f * (v & 1)),
                FloatBits(0.5f + 0.001f * (key % 100)), 0, 0, 0x80FF8040u + key, 0});
        }
      }
    }
    push({0});
  }
  return s;
}

// Feeds the scene and renders it; the times of both.
void FeedAndRender(const std::vector<uint32_t>& scene, double* feedSeconds,
                   double* renderSeconds) {
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00010101);
  TaListInit();
  auto start = std::chrono::steady_clock::now();
  for (size_t at = 0; at < scene.size(); at += 8) TaWriteBlock(&scene[at]);
  *feedSeconds = Since(start);
  start = std::chrono::steady_clock::now();
  TaStartRender();
  *renderSeconds = Since(start);
}

}  // namespace

int main() {
  std::vector<uint8_t> vram(kVramSize + 0x10000);
  g_vram = vram.data();
  HWRegisters::Reset();
  TaRegisterRegisters();
  const std::vector<uint32_t> scene = Scene();
  const size_t blocks = scene.size() / 8;
  const uint32_t vertices = kKeys * kStripsPerKey * kStripVertices;
  printf("scene: %u vertices in %u keys, %zu blocks; a 60 Hz frame is 16.7 ms\n", vertices,
         kKeys, blocks);

  // The recording device: the renderer's work without a driver.
  g_renderDevice = new CRenderDevice;
  g_renderDevice->CreateOn(new CRecordingDevice, 640, 480);
  ResetRenderer();
  double feed = 0, render = 0;
  for (int run = 0; run < 3; ++run) {
    FeedAndRender(scene, &feed, &render);
    printf("recording device, run %d: TaWriteBlock %6.1f M blocks/s (%6.2f ms)  RenderFrame "
           "%6.2f ms\n",
           run, blocks / feed / 1e6, feed * 1e3, render * 1e3);
  }
  DestroyRenderDevice();

  // OpenGL on the main window.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    printf("no video: %s\n", SDL_GetError());
    return 0;
  }
  RegisterMainWindowClass();
  std::string error;
  if (!CreateMainWindow(&error)) {
    printf("no window: %s\n", error.c_str());
    return 0;
  }
  TPresentWindow window;
  window.window = g_hWnd;
  window.glContext = g_glContext;
  window.pictureFramebuffer = PictureTargetFramebuffer();
  g_renderDevice = new CRenderDevice;
  if (g_renderDevice->Create(640, 480, window) != 0) {
    printf("no OpenGL device\n");
    return 0;
  }
  ResetRenderer();
  for (int run = 0; run < 3; ++run) {
    FeedAndRender(scene, &feed, &render);
    const auto start = std::chrono::steady_clock::now();
    glFinish();
    const double finish = Since(start);
    printf("OpenGL, run %d: RenderFrame %6.2f ms  then glFinish %7.2f ms\n", run, render * 1e3,
           finish * 1e3);
  }
  DestroyRenderDevice();
  DestroyMainWindow();
  SDL_Quit();
  return 0;
}
