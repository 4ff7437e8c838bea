// The assembler text of an SH-4 instruction, from the text column of the
// instruction table: the trace, the debugger's listing and the block dumps
// all write this one form.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sh4/sh4_opdesc.h"

class CSh4;

// Every line fits this many bytes with its terminating zero.
constexpr size_t kSh4TextSize = 32;

// Writes the line for `opcode` of the kind `desc` at guest address `pc` into
// `text` (kSh4TextSize bytes).  Returns the number of characters written.
int FormatSh4Instruction(const TSh4OpDesc& desc, uint32_t opcode, uint32_t pc, char* text);

// The line for the low 16 bits of `opcode`, decoded through `cpu`'s table;
// "unknown %x" for an opcode that no instruction matches.
int Sh4InstructionText(const CSh4& cpu, uint32_t opcode, uint32_t pc, char* text);
