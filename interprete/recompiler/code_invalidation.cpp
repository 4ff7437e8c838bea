// Dropping compiled blocks whose guest code a device overwrote in system RAM
// (GD-ROM transfers, system calls that fill guest buffers).  Guest stores
// are not tracked: the self-check prologue of each block catches rewritten
// first and last halfwords, and everything else waits for the next flush.
#include "recompiler/recompiler.h"

namespace {
// System RAM's slots in the block map: one per halfword of the 16 MB.
constexpr uint32_t kRamSlotsStart = 0x100000;
}  // namespace

void CRecompiler::InvalidateCodeRange(uint32_t address, uint32_t count) {
  if (count < 2 || !blockMap) return;
  const uint32_t first = kRamSlotsStart + ((address >> 1) & 0x7FFFFF);
  uint32_t slots = count / 2;
  if (slots > kBlockMapEntries - first) slots = kBlockMapEntries - first;
  for (uint32_t i = 0; i < slots; ++i) blockMap[first + i] = 0;
}
