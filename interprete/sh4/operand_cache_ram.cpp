/*
 * Serves guest loads and stores to the operand cache used as RAM from an 8 KB host array, gated by
 * CCR.ORA in g_mappedIo. Each handler checks Enabled() first, then At() picks the 4 KB half and
 * aligns the offset down to the access width.
 */
#include "sh4/operand_cache_ram.h"

#include "memory/host_bytes.h"
#include "sh4/mapped_io.h"

alignas(4) uint8_t g_operandCacheRam[kOperandCacheRamSize];

namespace {

constexpr uint32_t kCcrOra = 0x20;
constexpr uint32_t kCcrOix = 0x80;

bool Enabled() { return (g_mappedIo.ccr & kCcrOra) != 0; }

// The byte of `address` for an access of `width` bytes.
uint8_t* At(uint32_t address, uint32_t width) {
  // With OIX clear, a dword at 0x7C002004 has bit 13 set, so it lands in half 1, offset 4 (byte
  // 4100).
  const uint32_t half = (g_mappedIo.ccr & kCcrOix) ? (address >> 25) & 1 : (address >> 13) & 1;
  return g_operandCacheRam + half * 4096 + (address & 0xFFF & ~(width - 1));
}

}  // namespace

namespace OperandCacheRam {

MEMORY_READ_HANDLER(ReadByte) { return Enabled() ? LoadHost8(At(address, 1)) : 0; }
MEMORY_READ_HANDLER(ReadWord) { return Enabled() ? LoadHost16(At(address, 2)) : 0; }
MEMORY_READ_HANDLER(ReadDword) { return Enabled() ? LoadHost32(At(address, 4)) : 0; }
MEMORY_WRITE_HANDLER(WriteByte) {
  if (Enabled()) StoreHost8(At(address, 1), value);
}
MEMORY_WRITE_HANDLER(WriteWord) {
  if (Enabled()) StoreHost16(At(address, 2), value);
}
MEMORY_WRITE_HANDLER(WriteLong) {
  if (Enabled()) StoreHost32(At(address, 4), value);
}

const TRegionHandlers kHandlers = {WriteLong, WriteWord, WriteByte,
                                   ReadDword, ReadWord,  ReadByte};

}  // namespace OperandCacheRam
