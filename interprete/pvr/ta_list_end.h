// What both back ends' parsers do alike when a parameter names the list and
// when a list ends: the end-of-list interrupt, the completion of the list
// set against TA_ALLOC_CTRL, and the render STARTRENDER left waiting.
#pragma once
#include <cstdint>

#include "pvr/ta_input_state.h"

// The parameter that opens a list (after a list ends or the set opens)
// names it; which types may is the back end's choice.  True when `pcw`
// named it now.
bool TaTakeListType(uint32_t pcw);

// An end-of-list parameter: nothing without an open list; else the list's
// interrupt, the set's completion (which starts a waiting render) and no
// list open.  The caller has dropped its own handle on the list first.
void TaEndOfList();

// True while the current list type has a list of its own (0-4).
inline bool TaHasDisplayList() { return g_taListType >= 0 && g_taListType < kTaListTypes; }
