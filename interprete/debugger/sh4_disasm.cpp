// The SH-4 disassembler: the instruction table's texts through the
// processor's decode table.
#include "debugger/sh4_disasm.h"

#include <cstdio>
#include <cstring>

#include "sh4/sh4.h"

CSh4Disasm::~CSh4Disasm() { End(); }

void CSh4Disasm::Init(const CSh4* owner) {
  owner_ = owner;
  initialised_ = 1;
}

// Without Init, owner_ is null and only the raw low 16 bits are printed.
int CSh4Disasm::Disassemble(uint32_t opcode, char* text, uint32_t pc) const {
  if (!owner_) return snprintf(text, kSh4DisasmTextSize, "unknown %x", opcode & 0xFFFF);
  return Sh4InstructionText(*owner_, opcode, pc, text);
}

// Only clears the flag: owner_ is kept, so Disassemble still decodes afterwards.
void CSh4Disasm::End() { initialised_ = 0; }

double DoubleFromPair(uint32_t high, uint32_t low) {
  // For example high 0x3FF00000 and low 0 give the bits of 1.0.
  const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
