// The UTLB address and data arrays (guest 0xF6000000-0xF6FFFFFF and
// 0xF7000000-0xF7FFFFFF), kept as storage.  No address translation uses
// them but the store queues' write-back under MMUCR.AT.
#pragma once
#include <cstdint>

#include "memory/memory_map.h"

constexpr uint32_t kUtlbEntries = 64;

extern uint32_t g_utlbAddress[kUtlbEntries];
extern uint32_t g_utlbData[kUtlbEntries];

namespace Utlb {
// The entry is address bits 8-13; the other bits are not decoded, so every
// address of an array (the second data array at 0xF7800000 included) folds
// onto one of the 64 entries.
MEMORY_WRITE_HANDLER(WriteAddressArray);
MEMORY_READ_HANDLER(ReadAddressArray);
MEMORY_WRITE_HANDLER(WriteDataArray);
MEMORY_READ_HANDLER(ReadDataArray);

// The store-queue address `address` through the data array: store-queue
// page k (1 MB each) takes entry k + 1, whose bits 20-28 give the page; the
// address gives the offset inside it.  Page 63 wraps to entry 0.
uint32_t Translate(uint32_t address);

// Zeroes both arrays.
void Reset();

extern const TRegionHandlers kAddressArrayHandlers;
extern const TRegionHandlers kDataArrayHandlers;
}  // namespace Utlb
