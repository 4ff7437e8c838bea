// The operand cache used as RAM (guest 0x7C000000-0x7FFFFFFF): 8 KB in two
// halves of 4 KB, there while CCR.ORA is set.  CCR.OIX picks the half with
// address bit 25 instead of bit 13; the low 12 bits address the half.
#pragma once
#include <cstdint>

#include "memory/memory_map.h"

constexpr uint32_t kOperandCacheRamSize = 8192;

extern uint8_t g_operandCacheRam[kOperandCacheRamSize];

namespace OperandCacheRam {
// With ORA clear, loads give 0 and stores are dropped.  A word or dword is
// aligned down to its width inside its half, so none reaches past it.
MEMORY_READ_HANDLER(ReadByte);
MEMORY_READ_HANDLER(ReadWord);
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteByte);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteLong);

extern const TRegionHandlers kHandlers;
}  // namespace OperandCacheRam
