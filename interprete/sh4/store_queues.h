// The SH-4's two 32-byte store queues (guest 0xE0000000-0xE3FFFFFF): guest
// code fills them with dword stores and sends one with PREF, 32 bytes at a
// time, to the tile accelerator, texture memory, main RAM or video RAM.
#pragma once
#include <cstdint>

#include "memory/memory_map.h"

// Queue 0 in words 0-7, queue 1 in words 8-15 (bytes 0-31 and 32-63).
extern uint32_t g_storeQueues[16];

namespace StoreQueues {
// The dword store handler of the area: address bit 5 picks the queue, bits
// 2-4 the word (bits 0-1 are not decoded, so no store reaches past the 64
// bytes).
MEMORY_WRITE_HANDLER(Write);
// Empties both queues (at power-on).
void Reset();
// The handlers of 0xE0000000-0xE3FFFFFF: dword stores only, everything else
// stays unmapped.
extern const TRegionHandlers kHandlers;
}  // namespace StoreQueues

// The area PREF writes back from (0xE0000000-0xE3FFFFFF).
inline bool IsStoreQueueAddress(uint32_t address) {
  return (address & 0xFC000000) == 0xE0000000;
}

// Sends the queue of `address` (bit 5) to its target: QACR0/QACR1 give
// address bits 26-28, or, with MMUCR.AT, the UTLB data array gives the
// 1 MB page.  Blocks for the tile accelerator (0x10000000-0x107FFFFF) go to
// its input; texture memory, main RAM and video RAM take a copy; every other
// target (the YUV and direct-texture inputs from 0x10800000 among them)
// drops the block.  The queue keeps its contents.
void HANDLER_FASTCALL StoreQueueFlush(uint32_t address);
