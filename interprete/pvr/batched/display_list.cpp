#include "pvr/batched/display_list.h"

#include <iterator>

#include "platform/debug_log.h"
#include "pvr/render_device.h"
#include "pvr/vertex_handlers.h"

CDisplayList g_displayLists[kTaListTypes];
uint32_t g_renderFrameNumber = 0;
uint32_t g_taCollectedVertices = 0;
uint32_t g_taRenderKeys = 0;

namespace {

bool g_budgetWarned = false;

// One warning per list set, whichever budget runs out first.
void WarnBudget(const char* what, uint32_t limit) {
  if (g_budgetWarned) return;
  g_budgetWarned = true;
  LogPrintf("WARNING_L1::TA: more than %u %s collected; further ones dropped", limit, what);
}

// True when `n` more vertices fit the budget.
bool VertexRoom(uint32_t n) {
  if (kTaMaxCollectedVertices - g_taCollectedVertices >= n) return true;
  WarnBudget("vertices", kTaMaxCollectedVertices);
  return false;
}

void Append(std::vector<TScreenVertex>& to, const TScreenVertex& v) {
  to.push_back(v);
  ++g_taCollectedVertices;
}

constexpr float kMinDepth = 0.01f;

}  // namespace

void TaRearmBudgetWarning() { g_budgetWarned = false; }

void CStripAccumulator::AddVertex(TScreenVertex* v) {
  if (!VertexRoom(joinNext ? 2 : 1)) return;
  TaFinishVertex(v, kMinDepth);
  ++count;
  Append(vertices, *v);
  if (joinNext) {
    joinNext = 0;
    Append(vertices, *v);
  }
}

void CStripAccumulator::EndStrip() {
  if (count == 0 || vertices.empty()) return;
  bool odd = count & 1;
  if (!VertexRoom(odd ? 2 : 1)) return;
  TScreenVertex last = vertices.back();
  Append(vertices, last);
  if (odd) Append(vertices, last);
  count = 0;
  joinNext = 1;
}

void CStripAccumulator::Clear() {
  g_taCollectedVertices -= static_cast<uint32_t>(vertices.size());
  vertices.clear();
}

CStripAccumulator* CDisplayList::BeginPolygon(const TTextureRef& texture,
                                              const uint32_t header[kTaBlockWords]) {
  TRenderKey key = {texture ? texture->Serial() : 0, header[0], header[1], header[2]};
  auto it = collectors.find(key);
  if (it == collectors.end()) {
    if (g_taRenderKeys >= kTaMaxRenderKeys) {
      WarnBudget("render keys", kTaMaxRenderKeys);
      current = nullptr;
      return nullptr;
    }
    it = collectors.emplace(key, TakeAccumulator()).first;
    ++g_taRenderKeys;
  }
  CStripAccumulator* a = it->second;
  // A kept key let go of its texture at the render; the serial in the key
  // says it is this one.
  a->texture = texture;
  a->frame = g_renderFrameNumber;
  if (a->vertices.empty()) {
    a->count = 0;
    a->joinNext = 0;
  }
  current = a;
  return a;
}

CStripAccumulator* CDisplayList::TakeAccumulator() {
  if (!pool_.empty()) {
    CStripAccumulator* a = pool_.back();
    pool_.pop_back();
    return a;
  }
  storage_.emplace_back(new CStripAccumulator);
  return storage_.back().get();
}

std::map<TRenderKey, CStripAccumulator*>::iterator CDisplayList::Release(
    std::map<TRenderKey, CStripAccumulator*>::iterator it) {
  CStripAccumulator* a = it->second;
  a->Clear();
  a->count = 0;
  a->joinNext = 0;
  a->texture.reset();
  pool_.push_back(a);
  --g_taRenderKeys;
  return collectors.erase(it);
}

void CDisplayList::EndFrame() {
  current = nullptr;
  for (auto it = collectors.begin(); it != collectors.end();) {
    if (it->second->frame != g_renderFrameNumber) {
      it = Release(it);
    } else {
      // Kept for the next frame, but holding nothing: the texture cache
      // may drop the texture once no list being collected uses it.
      it->second->Clear();
      it->second->texture.reset();
      ++it;
    }
  }
}

void CDisplayList::DropUnrendered() {
  current = nullptr;
  // Keys kept by the last render carry its (older) frame number and hold
  // no vertices.
  for (auto it = collectors.begin(); it != collectors.end();)
    it = it->second->frame == g_renderFrameNumber ? Release(it) : std::next(it);
}
