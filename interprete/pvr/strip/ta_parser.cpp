#include "pvr/strip/ta_parser.h"

#include <utility>

#include "platform/fp_control.h"
#include "pvr/ta_list_end.h"
#include "pvr/texture_cache.h"
#include "pvr/vertex_handlers.h"

namespace {

constexpr float kNearestDepth = 0.001f;

// The array slot the second half of a 64-byte vertex or a sprite completes
// (null: the first half was dropped, the second is only consumed).
TScreenVertex* g_pendingSlot = nullptr;

// Closes an open set and opens a new one with both lists rewound.  Also
// run by a block that arrives with no set open.
void OpenListSet() {
  TaClearListSet();
  g_stripListA.Rewind();
  g_stripListB.Rewind();
  g_taStripList = nullptr;
  g_pendingSlot = nullptr;
  g_taListSetOpen = 1;
  g_textureCache.BeginListSet();
}

// No strip is open until the next header: a stray vertex is ignored.
void CloseInput() {
  g_taVertexHandler = nullptr;
  g_taStripList = nullptr;
  g_pendingSlot = nullptr;
}

void TakeListType(uint32_t pcw) {
  if (TaTakeListType(pcw)) CloseInput();
}

void Header(const uint32_t* block, bool sprite) {
  const uint32_t pcw = block[0];
  ++g_taHeaderCount;
  TakeListType(pcw);
  g_taStripList = nullptr;
  if (sprite) {
    g_taVertexHandler = TaVertexSprite;
    g_taSpriteColour = block[4];
  } else if (IsModifierList(g_taListType)) {
    // Its triangles are consumed and counted but draw nothing.
    g_taVertexHandler = TaVertexModifier;
    return;
  } else {
    // Also for list types 5-7: a 64-byte header must still take its
    // second half.
    TaSelectVertexHandler(block);
  }
  if (!TaHasDisplayList()) {
    g_taVertexHandler = nullptr;
    return;
  }
  TTextureRef texture;
  if (PcwTextured(pcw)) {
    CHostFpScope fp;
    texture = g_textureCache.TaPolygonTexture(block);
  }
  CStripList& list = StripListOf(g_taListType);
  list.BeginStrip(texture, block);
  if (!list.full) g_taStripList = &list;
}

// A vertex finished where it lies and the write pointer past it.
void TakeVertex(CStripList* list, TScreenVertex* v, bool endOfStrip) {
  TaFinishVertex(v, kNearestDepth);
  ++list->writePointer;
  if (endOfStrip) list->EndStrip();
}

void Vertex(const uint32_t* block) {
  if (!g_taVertexHandler) return;
  const bool modifier = IsModifierList(g_taListType);
  CStripList* list = modifier ? nullptr : g_taStripList;
  TScreenVertex* slot = nullptr;
  if (list) {
    slot = list->Reserve(g_taVertexHandler == TaVertexSprite ? 4 : 1);
    if (!slot) g_taStripList = list = nullptr;
  }
  if (slot || modifier) ++g_taVertexCount;
  // A vertex without a place (a modifier triangle, a full list) still goes
  // through its handler, so that a second half is recognised and consumed.
  g_taVertexHandler(block, slot ? slot : g_taStagingVertex);
  if (g_taInputState != E_TA_EXPECT_PARAMETER) {
    g_taPendingStripEnd = PcwEndOfStrip(block[0]);
    g_pendingSlot = slot;
    return;
  }
  if (slot) TakeVertex(list, slot, PcwEndOfStrip(block[0]));
}

// The sprite's corners, decoded as A, B, C, D, finished and put in the
// order C, D, B, A: triangles C-D-B and D-B-A keep the guest's winding, as
// in the batched back end.
void FinishSprite(CStripList* list, TScreenVertex* v) {
  TScreenVertex a = v[E_STAGING_A], b = v[E_STAGING_B], c = v[E_STAGING_C],
                d = v[E_STAGING_D];
  v[0] = c;
  v[1] = d;
  v[2] = b;
  v[3] = a;
  for (int k = 0; k < 4; ++k) TaFinishVertex(&v[k], kNearestDepth);
  list->writePointer += 4;
  list->EndStrip();
}

void SecondHalf(const uint32_t* block) {
  const int state = g_taInputState;
  TScreenVertex* slot = g_pendingSlot;
  CStripList* list = g_taStripList;
  g_pendingSlot = nullptr;
  switch (state) {
    case E_TA_EXPECT_HEADER_HALF:
      TaTakeFaceColours(block);
      break;
    case E_TA_EXPECT_SPRITE_HALF:
      if (!slot || !list) break;
      TaCompleteSprite(block, slot);
      FinishSprite(list, slot);
      break;
    case E_TA_EXPECT_VERTEX_HALF:
      if (!g_taVertexHandler) break;
      g_taVertexHandler(block, slot ? slot : g_taStagingVertex);
      if (slot && list) TakeVertex(list, slot, g_taPendingStripEnd);
      break;
  }
  g_taInputState = E_TA_EXPECT_PARAMETER;
}

}  // namespace

float MapDepth(float z) { return TaMapDepth(z, kNearestDepth); }

void TaWriteBlock(const uint32_t block[kTaBlockWords]) {
  if (g_taListSetOpen != 1) OpenListSet();
  if (g_taInputState != E_TA_EXPECT_PARAMETER) {
    SecondHalf(block);
    return;
  }
  const uint32_t pcw = block[0];
  switch (PcwParameterType(pcw)) {
    case E_TA_PARAM_END_OF_LIST:
      // The handler goes with the list: a vertex before the next header
      // belongs to no strip.
      if (g_taListType >= 0) CloseInput();
      TaEndOfList();
      break;
    case E_TA_PARAM_POLYGON:
      Header(block, false);
      break;
    case E_TA_PARAM_SPRITE:
      Header(block, true);
      break;
    case E_TA_PARAM_VERTEX:
      Vertex(block);
      break;
    case E_TA_PARAM_USER_TILE_CLIP:
      // Names no list and leaves the open polygon open: a translucent list
      // that starts with a clip whose list bits read opaque stays
      // translucent, and vertices after it go on into the current strip.
      break;
    case E_TA_PARAM_OBJECT_LIST_SET:
      TakeListType(pcw);
      CloseInput();
      break;
    default:
      // The reserved types 3 and 6 only end the polygon before them.
      CloseInput();
      break;
  }
}

void TaListInit() { OpenListSet(); }

void TaListCont() {
  if (g_taListSetOpen != 1) {
    OpenListSet();
    return;
  }
  g_taNewList = 1;
  g_taRenderFlags = 0;
}

void TaSoftReset() {
  g_taNewList = 1;
  g_taInputState = E_TA_EXPECT_PARAMETER;
  g_pendingSlot = nullptr;
  if (g_taListSetOpen) {
    g_taListSetOpen = 0;
    TaClearListSet();
  }
}
