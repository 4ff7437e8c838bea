// The tile accelerator's input format: 32-byte parameter blocks whose first
// word, the parameter control word (PCW), says what the block starts, and
// the transformed vertex that vertex parameters become.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Words of one parameter block (32 bytes).
constexpr unsigned kTaBlockWords = 8;

// PCW bits 31-29.
enum TTaParameterType : uint32_t {
  E_TA_PARAM_END_OF_LIST = 0,
  E_TA_PARAM_USER_TILE_CLIP = 1,
  E_TA_PARAM_OBJECT_LIST_SET = 2,
  E_TA_PARAM_POLYGON = 4,  // polygon or modifier-volume header
  E_TA_PARAM_SPRITE = 5,
  E_TA_PARAM_VERTEX = 7,
};

// PCW bits 26-24.  Types 5-7 have no list of their own.
enum TTaListType : int {
  E_TA_LIST_OPAQUE = 0,
  E_TA_LIST_OPAQUE_MODIFIER = 1,
  E_TA_LIST_TRANSLUCENT = 2,
  E_TA_LIST_TRANSLUCENT_MODIFIER = 3,
  E_TA_LIST_PUNCH_THROUGH = 4,
};
constexpr int kTaListTypes = 5;

// Header PCW bits 5-4.
enum TTaColourType : uint32_t {
  E_TA_COLOUR_PACKED = 0,
  E_TA_COLOUR_FLOAT = 1,
  E_TA_COLOUR_INTENSITY = 2,           // with its own face colour
  E_TA_COLOUR_INTENSITY_PREVIOUS = 3,  // with the last face colour
};

inline uint32_t PcwParameterType(uint32_t pcw) { return pcw >> 29; }
inline bool PcwEndOfStrip(uint32_t pcw) { return (pcw >> 28) & 1; }
inline int PcwListType(uint32_t pcw) { return static_cast<int>((pcw >> 24) & 7); }
inline bool PcwTwoVolumes(uint32_t pcw) { return (pcw >> 6) & 1; }
inline uint32_t PcwColourType(uint32_t pcw) { return (pcw >> 4) & 3; }
inline bool PcwTextured(uint32_t pcw) { return (pcw >> 3) & 1; }
inline bool PcwOffsetColour(uint32_t pcw) { return (pcw >> 2) & 1; }
inline bool PcwUv16(uint32_t pcw) { return pcw & 1; }

// True when the modifier-volume lists take the header: their vertices are
// triangles of the volume, not coloured vertices.
inline bool IsModifierList(int listType) {
  return listType == E_TA_LIST_OPAQUE_MODIFIER ||
         listType == E_TA_LIST_TRANSLUCENT_MODIFIER;
}

// A block word taken as the float it holds.
inline float WordFloat(uint32_t w) {
  float f;
  memcpy(&f, &w, 4);
  return f;
}

// The vertex the handlers fill and the vertex buffers hold: position with
// reciprocal w, base (diffuse) and offset (specular) colour, one texture
// coordinate pair.
struct TScreenVertex {
  float x, y;
  float z;    // 1/w as received; the depth once collected
  float rhw;  // reciprocal w handed to the device
  uint32_t colour;  // ARGB
  uint32_t offset;  // ARGB
  float u, v;
};
static_assert(sizeof(TScreenVertex) == 32, "vertex buffers hold 32-byte vertices");
static_assert(offsetof(TScreenVertex, colour) == 16 && offsetof(TScreenVertex, u) == 24,
              "the vertex layout the device reads");
