#include "pvr/batched/ta_parser.h"

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "pvr/batched/render_frame.h"
#include "pvr/ta_list_end.h"
#include "platform/fp_control.h"
#include "pvr/texture_cache.h"
#include "pvr/vertex_handlers.h"
#include "sh4/sh4.h"

CStripAccumulator* g_taCurrentAccumulator = nullptr;

namespace {

// A new list set, also the one a block opens by arriving with none open.
// Half-received parameters of the old set are forgotten, and so is what it
// collected without a render.
void OpenListSet() {
  TaClearListSet();
  g_taCurrentAccumulator = nullptr;
  for (CDisplayList& list : g_displayLists) list.DropUnrendered();
  g_taListSetOpen = 1;
  TaRearmBudgetWarning();
  g_textureCache.BeginListSet();
}

// The first parameter after a list ends (or after the set opens) names
// the list.
void TakeListType(uint32_t pcw) {
  if (TaTakeListType(pcw)) g_taCurrentAccumulator = nullptr;
}

void EndOfList() {
  if (g_taListType >= 0) g_taCurrentAccumulator = nullptr;
  TaEndOfList();
}

// A polygon, modifier-volume or sprite header: its handler and collector.
void Header(const uint32_t* block, bool sprite) {
  uint32_t pcw = block[0];
  ++g_taHeaderCount;
  TakeListType(pcw);
  if (sprite) {
    g_taVertexHandler = TaVertexSprite;
    g_taSpriteColour = block[4];
  } else if (IsModifierList(g_taListType)) {
    g_taVertexHandler = TaVertexModifier;
  } else {
    // Also for list types 5-7: a 64-byte header must still take its
    // second half.
    TaSelectVertexHandler(block);
  }
  if (!TaHasDisplayList()) {
    g_taVertexHandler = nullptr;
    g_taCurrentAccumulator = nullptr;
    return;
  }
  TTextureRef texture;
  if (PcwTextured(pcw)) {
    CHostFpScope fp;
    texture = g_textureCache.TaPolygonTexture(block);
  }
  g_taCurrentAccumulator = g_displayLists[g_taListType].BeginPolygon(texture, block);
}

void Vertex(const uint32_t* block) {
  if (!g_taVertexHandler || !g_taCurrentAccumulator) return;
  g_taVertexHandler(block, &g_taStagingVertex[E_STAGING_A]);
  if (g_taInputState != E_TA_EXPECT_PARAMETER) {
    g_taPendingStripEnd = PcwEndOfStrip(block[0]);
    return;
  }
  ++g_taVertexCount;
  g_taCurrentAccumulator->AddVertex(&g_taStagingVertex[E_STAGING_A]);
  if (PcwEndOfStrip(block[0])) g_taCurrentAccumulator->EndStrip();
}

// The second half of a 64-byte parameter.  Without a collector (a reset
// came between the halves, or a header without a list) the block is only
// consumed.
void SecondHalf(const uint32_t* block) {
  int state = g_taInputState;
  CStripAccumulator* a = g_taCurrentAccumulator;
  switch (state) {
    case E_TA_EXPECT_HEADER_HALF:
      TaTakeFaceColours(block);
      break;
    case E_TA_EXPECT_SPRITE_HALF:
      if (!a) break;
      TaCompleteSprite(block, g_taStagingVertex);
      // C, D, B, A: triangles C-D-B and D-B-A cover the quad.
      for (int k : {E_STAGING_C, E_STAGING_D, E_STAGING_B, E_STAGING_A})
        a->AddVertex(&g_taStagingVertex[k]);
      a->EndStrip();
      break;
    case E_TA_EXPECT_VERTEX_HALF:
      if (!a || !g_taVertexHandler) break;
      ++g_taVertexCount;
      g_taVertexHandler(block, &g_taStagingVertex[E_STAGING_A]);
      a->AddVertex(&g_taStagingVertex[E_STAGING_A]);
      if (g_taPendingStripEnd) a->EndStrip();
      break;
  }
  g_taInputState = E_TA_EXPECT_PARAMETER;
}

}  // namespace

void TaWriteBlock(const uint32_t block[kTaBlockWords]) {
  if (g_taListSetOpen != 1) OpenListSet();
  if (g_taInputState != E_TA_EXPECT_PARAMETER) {
    SecondHalf(block);
    return;
  }
  uint32_t pcw = block[0];
  switch (PcwParameterType(pcw)) {
    case E_TA_PARAM_END_OF_LIST:
      EndOfList();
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
    default:
      // User tile clip, object list set and the reserved types: only the
      // list they name matters.
      TakeListType(pcw);
      g_taVertexHandler = nullptr;
      break;
  }
}

void TaListInit() { OpenListSet(); }

void TaListCont() {
  if (g_taListSetOpen != 1) {
    OpenListSet();
    return;
  }
  // The open set keeps its collector and the lists that ended.
  g_taNewList = 1;
  g_taRenderFlags = 0;
}

void TaSoftReset() {
  g_taNewList = 1;
  g_taCurrentAccumulator = nullptr;
  g_taInputState = E_TA_EXPECT_PARAMETER;
  if (g_taListSetOpen) {
    g_taListSetOpen = 0;
    TaClearListSet();
  }
}
