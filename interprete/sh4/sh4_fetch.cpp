// Instruction fetches: the executing one and the side-effect-free one.
#include "sh4/sh4_fetch.h"

#include "memory/memory_map.h"
#include "sh4/sh4.h"

uint32_t FetchOpcode(uint32_t address) { return Read16(address); }

uint32_t FetchOpcodeQuietly(CSh4* cpu, uint32_t address) {
  const uint32_t stopCode = cpu->stopCode;
  const uint32_t opcode = FetchOpcode(address) & 0xFFFF;
  cpu->stopCode = stopCode;
  return opcode;
}
