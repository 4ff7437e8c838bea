// Instruction fetches for looking at code rather than running it.
#pragma once
#include <cstdint>

class CSh4;

// The 16-bit word at a guest address, read through the ReadWord page table
// like FetchOpcode, but without a trace on the CPU: a fetch from unmapped
// memory leaves `cpu`'s stop code as it was.  For the recompiler's analysis
// and translation, which read code ahead of its execution.
uint32_t FetchOpcodeQuietly(CSh4* cpu, uint32_t address);
