// The SH-4 disassembler: one 16-bit instruction to one line of assembler
// text, decoded through the processor's own decode table so that the listing
// always names the instruction the interpreter would run.  The texts are the
// instruction table's (sh4/sh4_op_text.h), the same the trace writes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sh4/sh4_op_text.h"

class CSh4;

// Every line fits this many bytes with its terminating zero.
constexpr size_t kSh4DisasmTextSize = kSh4TextSize;

class CSh4Disasm {
 public:
  CSh4Disasm() = default;
  ~CSh4Disasm();
  CSh4Disasm(const CSh4Disasm&) = delete;
  CSh4Disasm& operator=(const CSh4Disasm&) = delete;

  // Decodes with `owner`'s table.
  void Init(const CSh4* owner);
  // Writes the line for the low 16 bits of `opcode` at guest address `pc`
  // into `text` (kSh4DisasmTextSize bytes); "unknown %x" for an opcode that
  // no instruction matches.  Returns the number of characters written.
  int Disassemble(uint32_t opcode, char* text, uint32_t pc) const;
  void End();

  bool initialised() const { return initialised_ != 0; }

 private:
  uint8_t initialised_ = 0;
  const CSh4* owner_ = nullptr;
};

// The double whose bit pattern is `high` in the upper and `low` in the lower
// 32 bits: DRk from FR(2k) and FR(2k+1).
double DoubleFromPair(uint32_t high, uint32_t low);
