/*
 * Stores the UTLB address and data arrays as plain words behind the memory handlers, and lets the
 * store queues map an address through the data array.
 */
#include "sh4/utlb.h"

#include <cstring>

uint32_t g_utlbAddress[kUtlbEntries];
uint32_t g_utlbData[kUtlbEntries];

namespace {

// Address 0xF6000340 gives 0xF60003 & 63 = entry 3.
inline uint32_t Entry(uint32_t address) { return (address >> 8) & (kUtlbEntries - 1); }

}  // namespace

namespace Utlb {

MEMORY_WRITE_HANDLER(WriteAddressArray) { g_utlbAddress[Entry(address)] = value; }
MEMORY_READ_HANDLER(ReadAddressArray) { return g_utlbAddress[Entry(address)]; }
MEMORY_WRITE_HANDLER(WriteDataArray) { g_utlbData[Entry(address)] = value; }
MEMORY_READ_HANDLER(ReadDataArray) { return g_utlbData[Entry(address)]; }

uint32_t Translate(uint32_t address) {
  // Address 0xE0300000 is page 0xE03 & 0x3F = 3, so it takes entry 4.
  const uint32_t k = (((address >> 20) & 0x3F) + 1) & (kUtlbEntries - 1);
  // The entry's bits 20-28 replace the page; the low 20 bits of the address are kept.
  return (g_utlbData[k] & 0x1FF00000) | (address & 0x000FFFFF);
}

void Reset() {
  memset(g_utlbAddress, 0, sizeof g_utlbAddress);
  memset(g_utlbData, 0, sizeof g_utlbData);
}

const TRegionHandlers kAddressArrayHandlers = {
    WriteAddressArray, nullptr, nullptr, ReadAddressArray, nullptr, nullptr};
const TRegionHandlers kDataArrayHandlers = {
    WriteDataArray, nullptr, nullptr, ReadDataArray, nullptr, nullptr};

}  // namespace Utlb
