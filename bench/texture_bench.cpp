// Costs of the texture path, measured side by side in one run:
// - a store into a write-watched page (fault, callback, unprotect) beside a
//   plain store;
// - texture decoding in MB/s of source per format, beside memcpy of the
//   same bytes;
// - a 512 x 512 16-bit texture rewritten every frame: the guest's writes
//   (128 watch faults), the decode and the upload (recording device), as a
//   share of a 60 Hz frame.
//
//   texture_bench [--runs N]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/fault_signal.h"
#include "pvr/texture_cache.h"
#include "pvr/texture_decode.h"
#include "support/recording_device.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

template <typename F>
double Best(int runs, F f) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    const double t0 = Now();
    f();
    best = std::min(best, Now() - t0);
  }
  return best;
}

void Ignore(void*, uint32_t) {}

uint32_t SizeBits(uint32_t w, uint32_t h) {
  uint32_t u = 0, v = 0;
  while ((8u << u) < w) ++u;
  while ((8u << v) < h) ++v;
  return u << 3 | v;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  if (argc == 3 && strcmp(argv[1], "--runs") == 0) runs = std::max(1, atoi(argv[2]));

  CWriteWatchRegistry registry;
  registry.Open();
  g_writeWatchRegistry = &registry;
  InstallFaultSignalHandler(HandleAccessViolation);
  TextureMemory64::Allocate();
  CWatchedArena& arena = g_textureMemoryArena;
  uint8_t* memory = g_textureMemory64;

  // Watched against unwatched stores, one per page.
  const uint32_t pages = 1024;
  const double watched = Best(runs, [&] {
    for (uint32_t p = 0; p < pages; ++p)
      arena.AddWatch(memory + p * 4096, 4096, Ignore, nullptr, 0, nullptr);
    for (uint32_t p = 0; p < pages; ++p) *reinterpret_cast<volatile uint8_t*>(memory + p * 4096) = 1;
  });
  const double plain = Best(runs, [&] {
    for (uint32_t p = 0; p < pages; ++p) *reinterpret_cast<volatile uint8_t*>(memory + p * 4096) = 1;
  });
  printf("store into a watched page: %.2f us (watch added and fired); plain store: %.4f us\n",
         watched / pages * 1e6, plain / pages * 1e6);

  // Decoding, 512 x 512 (1024 x 512 for the strided layout).
  for (uint32_t k = 0; k < 0x400000; ++k) memory[k] = static_cast<uint8_t>(k * 2654435761u >> 13);
  uint32_t palette[256];
  for (uint32_t k = 0; k < 256; ++k) palette[k] = 0xFF000000u | k * 0x010203u;
  struct TCase {
    const char* name;
    uint32_t tsp, tcw, textControl;
  };
  const TCase cases[] = {
      {"ARGB1555 twiddled", SizeBits(512, 512), 0u << 27, 0},
      {"RGB565 linear", SizeBits(512, 512), 1u << 27 | 1u << 26, 0},
      {"RGB565 strided 640", SizeBits(1024, 512), 1u << 27 | 3u << 25, 20},
      {"ARGB4444 VQ", SizeBits(512, 512), 2u << 27 | 1u << 30, 0},
      {"YUV422 twiddled", SizeBits(512, 512), 3u << 27, 0},
      {"4-bit palette", SizeBits(512, 512), 5u << 27, 0},
      {"8-bit palette", SizeBits(512, 512), 6u << 27, 0},
  };
  std::vector<uint8_t> out(1024 * 512 * 4), copy(1024 * 512 * 4);
  for (const TCase& c : cases) {
    const TTextureDesc d = DecodeTextureDescriptor(c.tsp, c.tcw, c.textControl);
    const uint32_t bytes = TextureSourceExtent(d);
    const double decode = Best(runs, [&] {
      DecodeTexture(d, memory, palette, out.data(), static_cast<int32_t>(d.width * 4));
    });
    const double mem = Best(runs, [&] { memcpy(copy.data(), memory, bytes); });
    printf("%-20s %8.1f MB/s  (memcpy of the same %u bytes: %8.1f MB/s)\n", c.name,
           bytes / decode / 1e6, bytes, bytes / mem / 1e6);
  }

  // A 512 x 512 16-bit texture rewritten every frame.
  CRecordingDevice device;
  CTextureCache cache;
  cache.Reset(&device, &arena);
  const TTextureDesc d = DecodeTextureDescriptor(SizeBits(512, 512), 1u << 27, 0);
  std::vector<uint8_t> frame(512 * 512 * 2, 0x5A);
  cache.GetTexture(d, palette);
  const double perFrame = Best(runs, [&] {
    for (int f = 0; f < 60; ++f) {
      frame[0] = static_cast<uint8_t>(f);
      memcpy(memory, frame.data(), frame.size());  // 128 faults
      cache.GetTexture(d, palette);
      device.unlocks.clear();
    }
  }) / 60;
  printf("512x512 16-bit texture rewritten per frame: %.3f ms = %.3f of a 60 Hz frame\n",
         perFrame * 1e3, perFrame * 60);
  cache.Reset(nullptr, nullptr);
  return 0;
}
