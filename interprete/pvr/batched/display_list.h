// The batched back end's display lists: per list type, one strip collector
// per render key (texture and header words), each collecting the strips of
// its headers as one triangle strip.  Nothing is sorted: the renderer draws
// collectors in key order and, within one, strips in arrival order.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "pvr/ta_parameters.h"
#include "pvr/texture_cache.h"

// Vertices all collectors of all lists hold together at most: far more than
// the hardware's parameter memory can describe, so only a runaway stream
// reaches it.  Further vertices are dropped until collectors are emptied.
constexpr uint32_t kTaMaxCollectedVertices = 1048576;
// Keys all lists hold together at most; headers beyond get no collector.
constexpr uint32_t kTaMaxRenderKeys = 65536;

// What decides how a collector is drawn.  The texture is the texture
// object's creation serial (0: untextured), so the draw order of keys is
// the same on every run.
struct TRenderKey {
  uint32_t texture;
  uint32_t pcw;
  uint32_t ispTsp;
  uint32_t tsp;
  bool operator<(const TRenderKey& o) const {
    if (texture != o.texture) return texture < o.texture;
    if (pcw != o.pcw) return pcw < o.pcw;
    if (ispTsp != o.ispTsp) return ispTsp < o.ispTsp;
    return tsp < o.tsp;
  }
};
static_assert(sizeof(TRenderKey) == 16, "four words");

class CStripAccumulator {
 public:
  uint32_t count = 0;     // vertices of the current strip
  uint8_t joinNext = 0;   // the next vertex is appended twice
  uint32_t frame = 0;     // g_renderFrameNumber of the last header using it
  std::vector<TScreenVertex> vertices;
  // The key's texture, held from the header until the render: a purge of
  // the cache cannot free it under a render.
  TTextureRef texture;

  // Maps `v` in place to what the device draws (pixel centres, reciprocal
  // w, depth in [0.01, 0.99]) and appends it, twice after an EndStrip so
  // the strips join through degenerate triangles.
  void AddVertex(TScreenVertex* v);
  // Repeats the last vertex, and once more for an odd strip, so the next
  // strip starts at an even triangle and keeps its winding.  Nothing when
  // no strip is open.
  void EndStrip();
  // Drops the vertices (the collector's share of the vertex budget too).
  void Clear();
};

class CDisplayList {
 public:
  std::map<TRenderKey, CStripAccumulator*> collectors;
  CStripAccumulator* current = nullptr;

  // The collector of the header's key (the texture's serial, 0 without
  // one, and header words 0-2), made current; null when the key budget is
  // spent.
  CStripAccumulator* BeginPolygon(const TTextureRef& texture,
                                  const uint32_t header[kTaBlockWords]);
  // A free collector from the pool, or a new one.
  CStripAccumulator* TakeAccumulator();
  // After a render: keys unused in the frame just drawn go back to the
  // pool, the others are emptied and kept.
  void EndFrame();
  // A new list set while the old one was never rendered: the keys used
  // since the last render go back to the pool with their vertices, so a
  // set that never completes does not pile up.
  void DropUnrendered();

 private:
  // Empties the collector of `it`, returns it to the pool and removes the
  // key; the next key.
  std::map<TRenderKey, CStripAccumulator*>::iterator Release(
      std::map<TRenderKey, CStripAccumulator*>::iterator it);
  std::vector<CStripAccumulator*> pool_;
  std::vector<std::unique_ptr<CStripAccumulator>> storage_;
};

extern CDisplayList g_displayLists[kTaListTypes];
// Renders so far; stamps the collectors.
extern uint32_t g_renderFrameNumber;
// Vertices and keys held by all collectors.
extern uint32_t g_taCollectedVertices;
extern uint32_t g_taRenderKeys;

// A new list set: the budget warning may be written once more.
void TaRearmBudgetWarning();
