/*
 * Holds the tile-accelerator input state shared by both back ends' parsers and the vertex
 * handlers, and answers the two pointer registers from its counts. TaResetInput clears the list
 * set, then closes it and drops the list and handler; it also runs as a reset hook.
 */
#include "pvr/ta_input_state.h"

#include "memory/hw_registers.h"
#include "pvr/pvr_registers.h"

int g_taListSetOpen = 0;
uint8_t g_taNewList = 1;
int g_taListType = -1;
int g_taInputState = E_TA_EXPECT_PARAMETER;
TVertexHandler g_taVertexHandler = nullptr;
int g_taPendingStripEnd = 0;
TScreenVertex g_taStagingVertex[4];
float g_taFaceColour[4];
float g_taFaceOffsetColour[4];
uint32_t g_taSpriteColour = 0;
uint32_t g_taListsEnded = 0;
uint32_t g_taRenderFlags = 0;
uint32_t g_taVertexCount = 0;
uint32_t g_taHeaderCount = 0;
uint32_t g_lastListEndFrame = 0;

// Leaves the open flag, list type, handler and pending strip end alone; only TaResetInput clears
// those.
void TaClearListSet() {
  g_taNewList = 1;
  g_taInputState = E_TA_EXPECT_PARAMETER;
  g_taVertexCount = 0;
  g_taHeaderCount = 0;
  g_taRenderFlags = 0;
  g_taListsEnded = 0;
}

void TaResetInput() {
  TaClearListSet();
  g_taListSetOpen = 0;
  g_taListType = -1;
  g_taVertexHandler = nullptr;
  g_taPendingStripEnd = 0;
}

// Each header takes 8 bytes of the object list, which grows downwards;
// each vertex block 32 bytes of the parameter buffer.
uint32_t TaObjectListPointer(uint32_t base) { return base - 8 * g_taHeaderCount; }
// With base 0x100000 and 3 vertices this reads 0x100060; an object-list base 0x200000 with 2
// headers reads 0x1FFFF0.
uint32_t TaParameterPointer(uint32_t base) { return base + 32 * g_taVertexCount; }

namespace {

// Every register but the object-list pointer reads as the parameter pointer.
uint32_t ReadPointer(uint32_t reg) {
  if (reg == kTaObjectListPointer)
    return TaObjectListPointer(HWRegisters::RawReadDword(kTaObjectListBase));
  return TaParameterPointer(HWRegisters::RawReadDword(kTaParameterBase));
}

const HWRegisters::TDeviceCallbacks kPointerRegisters = {
    nullptr, nullptr, ReadPointer, nullptr, nullptr, nullptr};

}  // namespace

void TaRegisterInputRegisters() {
  HWRegisters::RegisterDevice(kTaObjectListPointer, kTaParameterPointer, &kPointerRegisters);
  HWRegisters::AddResetHook(TaResetInput);
}
