#include "pvr/ta_list_end.h"

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "pvr/pvr_registers.h"
#include "pvr/renderer.h"
#include "sh4/sh4.h"

namespace {

const uint16_t kListEndInterrupt[kTaListTypes] = {
    E_ASIC_OPAQUE_LIST_END, E_ASIC_OPAQUE_MODIFIER_LIST_END,
    E_ASIC_TRANSLUCENT_LIST_END, E_ASIC_TRANSLUCENT_MODIFIER_LIST_END,
    E_ASIC_PUNCH_THROUGH_LIST_END};

// TA_ALLOC_CTRL: one two-bit field per list type says whether the set
// holds that list (bits 1-0, 5-4, 9-8, 13-12, 17-16).
uint32_t ExpectedLists() {
  uint32_t alloc = HWRegisters::RawReadDword(kTaAllocCtrl), mask = 0;
  for (int n = 0; n < kTaListTypes; ++n)
    if ((alloc >> (4 * n)) & 3) mask |= 1u << n;
  return mask;
}

}  // namespace

bool TaTakeListType(uint32_t pcw) {
  if (!g_taNewList && g_taListType >= 0) return false;
  g_taListType = PcwListType(pcw);
  g_taNewList = 0;
  return true;
}

void TaEndOfList() {
  if (g_taListType < 0) return;
  g_taNewList = 1;
  g_lastListEndFrame = g_sh4 ? g_sh4->frameCount : 0;
  // List types 5-7 have no list: nothing to tell the guest.
  if (TaHasDisplayList()) {
    RaiseAsicInterrupt(kListEndInterrupt[g_taListType]);
    g_taListsEnded |= 1u << g_taListType;
  }
  if (ExpectedLists() == g_taListsEnded) {
    g_taRenderFlags |= E_TA_LISTS_COMPLETE;
    g_taListsEnded = 0;
    // A render that STARTRENDER left waiting starts now.
    if (g_taRenderFlags & E_TA_RENDER_WAITING) RenderFrame();
  }
  g_taListType = -1;
}
