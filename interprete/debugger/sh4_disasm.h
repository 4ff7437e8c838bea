// The SH-4 disassembler: one 16-bit instruction to one line of assembler
// text, decoded through the processor's own decode table so that the listing
// always names the instruction the interpreter would run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sh4/sh4_opdesc.h"

class CSh4;

// Every line fits this many bytes with its terminating zero.
constexpr size_t kSh4DisasmTextSize = 32;

class CSh4Disasm {
 public:
  CSh4Disasm() = default;
  ~CSh4Disasm();
  CSh4Disasm(const CSh4Disasm&) = delete;
  CSh4Disasm& operator=(const CSh4Disasm&) = delete;

  // Decodes with `owner`'s table and becomes the trace's disassembler.
  void Init(const CSh4* owner);
  // Writes the line for the low 16 bits of `opcode` at guest address `pc`
  // into `text` (kSh4DisasmTextSize bytes); "unknown %x" for an opcode that
  // no instruction matches.  Returns the number of characters written.
  int Disassemble(uint32_t opcode, char* text, uint32_t pc) const;
  // Stops serving: the trace no longer reaches this object once it is gone.
  void End();

  bool initialised() const { return initialised_ != 0; }

 private:
  uint8_t initialised_ = 0;
  const CSh4* owner_ = nullptr;
};

// The disassembler the interpreter's trace uses; null while none is live.
extern CSh4Disasm* g_sh4Disasm;

// The line for `opcode` of the kind `desc` at `pc` (the disassembler's
// renderer, without a processor).
int FormatSh4Instruction(const TSh4OpDesc& desc, uint32_t opcode, uint32_t pc, char* text);

// The assembler text of a slot, with its operand placeholders.
const char* Sh4SlotText(TSh4Slot slot);

// The double whose bit pattern is `high` in the upper and `low` in the lower
// 32 bits: DRk from FR(2k) and FR(2k+1).
double DoubleFromPair(uint32_t high, uint32_t low);
