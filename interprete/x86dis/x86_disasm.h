// IA-32 disassembler for the recompiler's generated code: one instruction as
// one line of Intel-syntax text, decoded through the opcode tables of
// x86_disasm_tables.cpp.
#pragma once
#include <cstdint>
#include <cstdio>

// How an operand is printed; the argument of the pair says which register or
// which size where the printer needs one.
enum TX86Printer : uint8_t {
  E_PrintNone,
  E_PrintReg8,     // 8-bit register A
  E_PrintReg16,    // 16-bit register A
  E_PrintRegV,     // operand-size register A
  E_PrintSeg,      // segment register A
  E_PrintE,        // register rm of size A (1, 2, 3, 4 = operand size) or memory
  E_PrintG,        // register reg of size A
  E_PrintSw,       // segment register reg
  E_PrintR,        // register rm, 32 bits (A 3) or 16 (A 2)
  E_PrintCd,
  E_PrintDd,
  E_PrintTd,
  E_PrintM,        // memory of size A; "(bad)" with mod 3
  E_PrintPq,       // mm register reg
  E_PrintVq,       // xmm register reg
  E_PrintNq,       // mm register rm
  E_PrintUq,       // xmm register rm
  E_PrintQq,       // mm register rm or memory of size A
  E_PrintWq,       // xmm register rm or memory of size A
  E_PrintX,        // string source, size A
  E_PrintY,        // string destination, size A
  E_PrintOb,
  E_PrintOv,
  E_PrintIb,
  E_PrintIw,
  E_PrintId,
  E_PrintIv,
  E_PrintSIb,
  E_PrintJb,
  E_PrintJv,
  E_PrintAp,
  E_PrintST0,
  E_PrintSTi,
  E_PrintOne,
  E_PrintEp,
  E_PrintEa,
};

// Entry kinds.
enum : uint32_t {
  E_X86Final = 0,
  E_X86Prefix = 1,
  E_X86Group = 2,
  E_X86Float = 4,
  E_X86Amd3d = 5,
  E_X86Sse = 6,
  E_X86ByMod = 7,  // sub-table of 2: memory form, register form (mod 3)
};

struct TX86Operand {
  TX86Printer printer;
  uint32_t argument;
};

struct TX86OpEntry {
  const char* name;
  uint32_t kind;
  TX86Operand operands[3];
  const TX86OpEntry* subTable;
  bool modrm;  // the opcode is followed by a ModRM byte
};

// The tables (built on first use): 512 entries by opcode (0x100 + the second
// byte after 0x0F), the shared x87 register forms (8 x 64) and the 256
// 3DNow! suffixes.
const TX86OpEntry* X86OpTable();
const TX86OpEntry* X86FloatRegisterTable();
const TX86OpEntry* X86Amd3dTable();

// The longest instruction the processor accepts.
constexpr uint32_t kX86MaxInstruction = 15;

class CX86Disasm {
 public:
  // Decodes the instruction at `code` (at most `available` bytes of it are
  // read, and never more than 15) and writes its text, terminated, into
  // `text` within `size` bytes.  `address` is the instruction's address for
  // jump targets.  Returns its length, or 0 when it cannot be decoded.
  uint32_t Disassemble(uint8_t size32, uint32_t address, const uint8_t* code, char* text,
                       uint32_t size, uint32_t available = kX86MaxInstruction);

 private:
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool FetchModRM();
  bool Fetch8(uint32_t* value);
  bool Fetch16(uint32_t* value);
  bool Fetch32(uint32_t* value);
  bool PrintOperand(const TX86Operand& operand);
  void PrintMemory(uint32_t sizeCode);
  void PrintSizePrefix(uint32_t sizeCode);
  const char* DefaultSegment() const;

  uint8_t operandSize32_ = 1;
  uint8_t addressSize32_ = 1;
  uint8_t modrm_ = 0, mod_ = 0, reg_ = 0, rm_ = 0;
  uint8_t sib_ = 0, scale_ = 0, index_ = 0, base_ = 0;
  bool hasSib_ = false;
  bool registerOnly_ = false;
  uint32_t displacement_ = 0;
  uint32_t addressCounter_ = 0;
  uint32_t prefixCount_ = 0;
  const uint8_t* start_ = nullptr;
  const uint8_t* current_ = nullptr;
  uint32_t limit_ = 0;
  const char* segmentOverride_ = nullptr;
  char* output_ = nullptr;
  char* outputEnd_ = nullptr;
};

// Lists `length` bytes of code from offset 0, one instruction a line:
// "%08x: ", the bytes as "%02X " padded to five, two blanks, the text.  A
// byte that does not decode is listed alone as "(invalid) ".
void DumpX86Listing(const uint8_t* code, uint32_t length, FILE* file);
