// Tile-accelerator scenes for the renderer's tests: parameter blocks built
// from plain values, fed to TaWriteBlock, with the registers a render reads.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "memory/hw_registers.h"
#include "pvr/renderer.h"
#include "pvr/ta_input_state.h"

namespace ta_scene {

using TBlock = std::array<uint32_t, 8>;

constexpr uint32_t kStartRender = 0x5F8014;
constexpr uint32_t kParamBase = 0x5F8020;
constexpr uint32_t kFbWriteStart = 0x5F8060;
constexpr uint32_t kIspBackgroundDepth = 0x5F8088;
constexpr uint32_t kIspBackgroundTag = 0x5F808C;
constexpr uint32_t kTaAllocCtrl = 0x5F8140;
constexpr uint32_t kTaListInit = 0x5F8144;

inline uint32_t Bits(float f) {
  uint32_t w;
  memcpy(&w, &f, 4);
  return w;
}

inline uint32_t Pcw(uint32_t type, uint32_t list, uint32_t low = 0) {
  return type << 29 | list << 24 | low;
}
inline TBlock EndOfList() { return {Pcw(0, 0)}; }
// A polygon header with packed colours (no texture) and its ISP/TSP and
// TSP words.
inline TBlock Header(uint32_t list, uint32_t isp = 0, uint32_t tsp = 0) {
  return {Pcw(4, list), isp, tsp, 0, 0, 0, 0, 0};
}
// A packed-colour vertex at pixel centre (x, y) with 1/w `rw`.
inline TBlock Vertex(float x, float y, float rw, uint32_t argb, bool endOfStrip = false) {
  return {Pcw(7, 0, endOfStrip ? 1u << 28 : 0), Bits(x), Bits(y), Bits(rw), 0, 0, argb, 0};
}

// A screen rectangle [x0, x1) x [y0, y1) as one strip of four vertices.
inline std::vector<TBlock> Rect(float x0, float y0, float x1, float y1, float rw,
                                uint32_t argb) {
  return {Vertex(x0, y0, rw, argb), Vertex(x1, y0, rw, argb), Vertex(x0, y1, rw, argb),
          Vertex(x1, y1, rw, argb, true)};
}

// The blocks of `a`, then those of `b`.
inline std::vector<TBlock> Join(std::vector<TBlock> a, const std::vector<TBlock>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Untextured polygons with two volumes, for list 0 with ISP/TSP word `isp`:
// a packed-colour rectangle over [0, 20) x [0, 10) and an intensity one over
// [30, 50) x [0, 10).  Each vertex carries volume 0's colour (or intensity)
// in w4 and volume 1's in w5; w6 and w7 are padding, filled here with what
// the one-volume layouts would take as the colour.  Drawn in volume 0's
// colours the rectangles are kTwoVolumePackedColour and intensity 0.5 times
// the face colour (A 1.0, R 1.0, G 0.5, B 0.25) of the header's second
// half: kTwoVolumeIntensityColour.  Volume 1 (magenta; intensity 0.25 of
// green) and the padding (green; intensity 1.0) give other colours.
constexpr uint32_t kTwoVolumePackedColour = 0xFF2060A0;
constexpr uint32_t kTwoVolumeIntensityColour = 0x7F7F3F1F;
inline std::vector<TBlock> TwoVolumeScene(uint32_t isp) {
  constexpr uint32_t kTwoVolumes = 1u << 6, kIntensity = 2u << 4;
  const uint32_t one = Bits(1.0f), half = Bits(0.5f), quarter = Bits(0.25f);
  auto rect = [](float x0, std::vector<TBlock> b, TBlock vertex) {
    const float corners[4][2] = {{x0, 0}, {x0 + 20, 0}, {x0, 10}, {x0 + 20, 10}};
    for (int k = 0; k < 4; ++k) {
      vertex[0] = Pcw(7, 0, k == 3 ? 1u << 28 : 0);
      vertex[1] = Bits(corners[k][0]);
      vertex[2] = Bits(corners[k][1]);
      vertex[3] = Bits(1.0f);
      b.push_back(vertex);
    }
    return b;
  };
  return Join(rect(0, {{Pcw(4, 0, kTwoVolumes), isp, 0, 0, 0, 0, 0, 0}},
                   {0, 0, 0, 0, kTwoVolumePackedColour, 0xFFFF00FF, 0xFF00FF00, 0xFF00FF00}),
              rect(30,
                   {{Pcw(4, 0, kTwoVolumes | kIntensity), isp, 0, 0, 0, 0, 0, 0},
                    {one, one, half, quarter, one, 0, one, 0}},
                   {0, 0, 0, 0, half, quarter, one, one}));
}

inline void Feed(const std::vector<TBlock>& blocks) {
  for (const TBlock& b : blocks) TaWriteBlock(b.data());
}
inline void Feed(const TBlock& b) { TaWriteBlock(b.data()); }

// A guest dword write to a system-bus register.
inline void WriteRegister(uint32_t reg, uint32_t value) {
  HWRegisters::WriteLong(0xA0000000 | reg, value);
}

}  // namespace ta_scene
