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

inline void Feed(const std::vector<TBlock>& blocks) {
  for (const TBlock& b : blocks) TaWriteBlock(b.data());
}
inline void Feed(const TBlock& b) { TaWriteBlock(b.data()); }

// A guest dword write to a system-bus register.
inline void WriteRegister(uint32_t reg, uint32_t value) {
  HWRegisters::WriteLong(0xA0000000 | reg, value);
}

}  // namespace ta_scene
