// Parameter blocks per second through the tile-accelerator input, for a
// stream of 100,000 vertices in strips of 16 under one header, per vertex
// layout.  The collectors are emptied between layouts, as a render does.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pvr/batched/ta_parser.h"

namespace {

constexpr uint32_t kVertices = 100000;
constexpr uint32_t kStrip = 16;

struct TLayout {
  const char* name;
  uint32_t headerBits;  // PCW bits 6-0
  bool twoBlocks;
};

uint32_t FloatBits(float f) {
  uint32_t w;
  memcpy(&w, &f, 4);
  return w;
}

}  // namespace

int main() {
  const TLayout layouts[] = {
      {"packed", 0x00, false},          {"float", 0x10, false},
      {"intensity", 0x20, false},       {"textured packed", 0x08, false},
      {"textured packed 16", 0x09, false}, {"textured intensity", 0x28, false},
      {"textured float", 0x18, true},   {"textured packed two volumes", 0x48, true},
  };
  for (const TLayout& l : layouts) {
    std::vector<uint32_t> stream;
    // Pads each block with zeros to 8 words, the unit TaWriteBlock consumes, so a short list like
    // the closing {0} still fills a whole block.
    auto push = [&stream](std::initializer_list<uint32_t> words) {
      std::vector<uint32_t> b(words);
      b.resize(8);
      stream.insert(stream.end(), b.begin(), b.end());
    };
    push({0x80000000u | l.headerBits, 0, 0, 0, FloatBits(1), FloatBits(1), FloatBits(1),
          FloatBits(1)});
    for (uint32_t k = 0; k < kVertices; ++k) {
      // Sets bit 28 on every 16th vertex (k = 15, 31, ...), so the 100,000 vertices close 6,250
      // strips.
      uint32_t end = (k % kStrip == kStrip - 1) ? 1u << 28 : 0;
      push({0xE0000000u | end, FloatBits(k % 640), FloatBits(k % 480), FloatBits(0.5f),
            FloatBits(0.25f), FloatBits(0.5f), 0xFF808080, 0xFF000000});
      // Two-block layouts add a second 8-word block per vertex, doubling the vertex blocks.
      if (l.twoBlocks)
        push({FloatBits(1), FloatBits(0.5f), FloatBits(0.5f), FloatBits(0.5f), 0, 0, 0, 0});
    }
    push({0});
    TaListInit();
    // The stream is built before the clock starts, so only TaWriteBlock is timed.
    auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < stream.size(); at += 8) TaWriteBlock(&stream[at]);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For a one-block layout this gives 1 header + 100,000 vertices + 1 closing block = 100,002
    // blocks; two-block layouts give 200,002.
    size_t blocks = stream.size() / 8;
    printf("%-30s %8zu blocks  %7.2f ms  %6.1f M blocks/s\n", l.name, blocks,
           seconds * 1e3, blocks / seconds / 1e6);
    ++g_renderFrameNumber;
    for (CDisplayList& list : g_displayLists) list.EndFrame();
  }
  return 0;
}
