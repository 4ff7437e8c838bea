// Dropping compiled blocks whose guest code a device overwrote in system RAM
// (GD-ROM transfers, system calls that fill guest buffers), and the
// debugger's reset of the whole code cache.  Guest stores are not tracked:
// the self-check prologue of each block catches rewritten first and last
// halfwords, and everything else waits for the next flush.
#include <cstring>

#include "memory/memory_map.h"
#include "recompiler/recompiler.h"

namespace {
// System RAM's slots in the block map: one per halfword of the 16 MB.
constexpr uint32_t kRamSlotsStart = 0x100000;
// The debugger's patch: a SLEEP and a NOP at fixed guest addresses.
constexpr uint32_t kPatchSleepPc = 0x8C641F9A;
constexpr uint32_t kPatchNopPc = 0x8C641F9C;
constexpr uint16_t kSleepOpcode = 0x001B;
constexpr uint16_t kNopOpcode = 0x0009;
}  // namespace

// Every halfword slot the bytes [address, address + count) touch, an odd
// start included; a count below 2 is no write of code.  Callers pass guest
// values: the count may be anything, and the slots stop at the end of the
// map rather than wrap.
void CRecompiler::InvalidateCodeRange(uint32_t address, uint32_t count) {
  if (count < 2 || !blockMap) return;
  const uint32_t first = kRamSlotsStart + ((address >> 1) & 0x7FFFFF);
  const uint64_t touched = (static_cast<uint64_t>(address & 1) + count + 1) / 2;
  const uint32_t room = kBlockMapEntries - first;
  const uint32_t slots = touched < room ? static_cast<uint32_t>(touched) : room;
  for (uint32_t i = 0; i < slots; ++i) blockMap[first + i] = 0;
}

void CRecompiler::ResetCodeCacheAndPatch() {
  FlushCodeCache();
  memcpy(RamPointer(kPatchSleepPc), &kSleepOpcode, 2);
  memcpy(RamPointer(kPatchNopPc), &kNopOpcode, 2);
}
