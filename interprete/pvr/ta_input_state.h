// The tile accelerator's input state: what the parser of either renderer
// back end and the vertex handlers share, and the counters the system-bus
// registers report.  Main thread only (the store-queue flush, the DMA and
// the register hooks all run inside guest instructions).
#pragma once
#include <cstdint>

#include "pvr/ta_parameters.h"

// A vertex handler decodes one block into the staging vertex (for sprites,
// the four staging records starting there).
using TVertexHandler = void (*)(const uint32_t block[kTaBlockWords], TScreenVertex* staging);

// What the next block is.
enum TTaInputState : int {
  E_TA_EXPECT_PARAMETER = 0,
  E_TA_EXPECT_HEADER_HALF = 1,  // second half of a 64-byte polygon header
  E_TA_EXPECT_SPRITE_HALF = 2,
  E_TA_EXPECT_VERTEX_HALF = 3,  // of a 64-byte vertex or a modifier triangle
};

// The staging records: vertices use A only, sprites A to D.
enum TTaStagingRecord { E_STAGING_A = 0, E_STAGING_B, E_STAGING_C, E_STAGING_D };

extern int g_taListSetOpen;  // 1 while a list set is open
extern uint8_t g_taNewList;  // 1: the next header names the list
extern int g_taListType;     // 0-7, or -1 with no list open
extern int g_taInputState;   // a TTaInputState
extern TVertexHandler g_taVertexHandler;  // null: vertices are ignored
extern int g_taPendingStripEnd;  // end-of-strip bit of a 64-byte vertex's first half
extern TScreenVertex g_taStagingVertex[4];
// Face colours of intensity headers, A, R, G, B.
extern float g_taFaceColour[4];
extern float g_taFaceOffsetColour[4];
// Base colour of the current sprite's four corners (ARGB).
extern uint32_t g_taSpriteColour;
extern uint32_t g_taListsEnded;   // bit n: list type n ended since the last complete set
extern uint32_t g_taRenderFlags;  // a TTaRenderFlag mask
extern uint32_t g_taVertexCount;  // vertex parameters since the list set opened
extern uint32_t g_taHeaderCount;  // polygon, modifier and sprite headers since then
extern uint32_t g_lastListEndFrame;  // the CPU's frame count at the last end of list

enum TTaRenderFlag : uint32_t {
  E_TA_LISTS_COMPLETE = 1,  // every expected list has ended
  E_TA_RENDER_WAITING = 2,  // STARTRENDER came first; the render waits
};

// What every new list set and a reset of an open one forget: the counts,
// the ended lists, the render flags and any half-received parameter; the
// next parameter names the list.
void TaClearListSet();

// The machine's start: no list set, nothing expected, no handler.  The
// collectors are the back end's.
void TaResetInput();

// The answers of the object-list pointer and the parameter pointer
// (kTaObjectListPointer, kTaParameterPointer): their base registers moved by
// what the current list set received.  Only the tile accelerator answers
// them: with none built they read what was stored.
uint32_t TaObjectListPointer(uint32_t base);
uint32_t TaParameterPointer(uint32_t base);

// Gives the two pointer registers to the tile accelerator and resets its
// input with the system-bus block.  The machine build calls it after the
// memory map.
void TaRegisterInputRegisters();
