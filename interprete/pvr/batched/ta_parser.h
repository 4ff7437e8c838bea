// The batched back end's tile-accelerator input: a state machine over the
// 32-byte parameter blocks the guest sends (store-queue flushes, channel-2
// DMA) that opens and ends lists, raises the end-of-list interrupts and
// collects the vertices of each header into its display list's collector;
// and the list-set controls of the guest's register writes.
#pragma once
#include <cstdint>

#include "pvr/batched/display_list.h"
#include "pvr/ta_input_state.h"

// Collector of the current polygon or sprite, or null.
extern CStripAccumulator* g_taCurrentAccumulator;

// One parameter block (8 words).
void TaWriteBlock(const uint32_t block[kTaBlockWords]);
// TA_LIST_INIT: a new list set.
void TaListInit();
// TA_LIST_CONT: further lists of the open set (a new set when none is open).
void TaListCont();
// SOFTRESET: the input forgets the set and any half-received parameter.
void TaSoftReset();

// Takes the list-set controls among the system-bus registers: SOFTRESET
// (0x5F8008, bit 0), STARTRENDER (0x5F8014, non-zero), TA_LIST_INIT
// (0x5F8144, bit 31) and TA_LIST_CONT (0x5F8160), with the pointer
// registers and the input's reset (TaRegisterInputRegisters); every later
// reset of the register block resets the renderer.  Called when the
// machine is built.
void TaRegisterRegisters();
