// What a texture costs the host beside its texels: 16,384 textures of
// 8 x 8 RGB565 (128 bytes of texels, 256 in the GL driver's copy), each with
// its own texture word, made through the texture cache on the recording
// device (the cache's entry and handle, the write watch, the device's own
// copy) and on OpenGL (the same and the driver's objects), the resident
// memory read before and after.  Printed beside what the cache counts for
// such a texture towards its budget: the counted cost should not fall
// below the measured one, or a flood of small textures passes the budget.
//
//   texture_memory_bench        (SDL_VIDEODRIVER=offscreen without a display)
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/fault_signal.h"
#include "platform/gl_device.h"
#include "pvr/texture_cache.h"
#include "pvr/texture_decode.h"
#include "shell/main_window.h"
#include "bench_window.h"
#include "support/recording_device.h"

namespace {

constexpr uint32_t kTextures = 16384;

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return atol(line.c_str() + 6);
  return -1;
}

// Makes kTextures textures on `device`; prints the resident growth per
// texture beside the cache's count.
void Measure(const char* name, CGraphicsDevice* device, void (*finish)()) {
  CTextureCache cache;
  cache.Reset(device, &g_textureMemoryArena);
  cache.SetMaxTextures(kTextures);
  cache.SetHostBudget(1ull << 40);
  cache.BeginListSet();
  uint32_t palette[256] = {};
  const long before = ResidentKb();
  uint32_t made = 0;
  for (uint32_t k = 0; k < kTextures; ++k)
    if (cache.GetTexture(DecodeTextureDescriptor(0, 1u << 27 | k, 0), palette)) ++made;
  if (finish) finish();
  const long after = ResidentKb();
  printf("%-16s %u textures of 8 x 8: %6.0f bytes each resident; counted %llu\n", name, made,
         made ? (after - before) * 1024.0 / made : 0.0,
         static_cast<unsigned long long>(cache.TextureHostBytes(8, 8, 0, E_FMT_R5G6B5)));
  cache.Reset(nullptr, nullptr);
}

}  // namespace

int main() {
  CWriteWatchRegistry registry;
  registry.Open();
  g_writeWatchRegistry = &registry;
  InstallFaultSignalHandler(HandleAccessViolation);
  TextureMemory64::Allocate();

  CRecordingDevice recording;
  Measure("recording device", &recording, nullptr);

  TPresentWindow window;
  if (!OpenBenchWindow(&window)) return 0;
  const char* reason = nullptr;
  CGlDevice* gl = CGlDevice::Create(window, &reason);
  if (!gl) {
    printf("no OpenGL device: %s\n", reason ? reason : "?");
    return 0;
  }
  Measure("OpenGL", gl, [] { glFinish(); });
  delete gl;
  DestroyMainWindow();
  SDL_Quit();
  return 0;
}
