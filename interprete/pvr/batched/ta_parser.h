// The batched back end's tile-accelerator input: a state machine over the
// 32-byte parameter blocks the guest sends (store-queue flushes, channel-2
// DMA) that opens and ends lists, raises the end-of-list interrupts and
// collects the vertices of each header into its display list's collector;
// and the list-set controls of the guest's register writes.
#pragma once
#include <cstdint>

#include "pvr/batched/display_list.h"
#include "pvr/renderer.h"
#include "pvr/ta_input_state.h"

// Collector of the current polygon or sprite, or null.
extern CStripAccumulator* g_taCurrentAccumulator;

// The entry points of pvr/renderer.h are this back end's.
