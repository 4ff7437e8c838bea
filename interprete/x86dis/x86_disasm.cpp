// IA-32 decoder: prefixes, the opcode tables, ModRM/SIB/displacement and the
// operand printers.
#include "x86dis/x86_disasm.h"

#include <cstdarg>
#include <cstring>

namespace {

// Register names indexed by a 3-bit register field; in kReg8, 4-7 are the high bytes ah through
// bh, as the encoding has it.
const char* const kReg8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kReg16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kReg32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kSegments[8] = {"es", "cs", "ss", "ds", "fs", "gs", "??", "??"};
const char* const kMmx[8] = {"mm0", "mm1", "mm2", "mm3", "mm4", "mm5", "mm6", "mm7"};
const char* const kXmm[8] = {"xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"};
// Base and index pair of each 16-bit rm value, used unless mod is 3 or the address is a bare
// displacement (mod 0, rm 6).
const char* const kBase16[8] = {"bx+si", "bx+di", "bp+si", "bp+di", "si", "di", "bp", "bx"};
const char* const kSibIndex[8] = {"eax", "ecx", "edx", "ebx", "???", "ebp", "esi", "edi"};
// Size codes 0-7 carried in operand arguments: code 0 prints nothing, and code 4 is the
// operand-size dword, which PrintSizePrefix turns into word under a 16-bit operand size.
const char* const kSizePrefix[8] = {"",          "byte ptr ",  "word ptr ",  "dword ptr ",
                                    "dword ptr ", "qword ptr ", "oword ptr ", "tword ptr "};
// SSE mandatory prefix by the flags (1: 0x66, 2: 0xF2, 4: 0xF3); -1 invalid.
const int kSsePrefixIndex[8] = {0, 1, 2, -1, 3, -1, -1, -1};

}  // namespace

// Appends to the caller's text buffer and clips at its end. vsnprintf reports the untruncated
// length, so the advance is capped at room minus one to keep output_ on the terminating zero. With
// 10 bytes left and 15 wanted, 9 characters are kept, and later calls add nothing.
void CX86Disasm::Print(const char* format, ...) {
  if (output_ >= outputEnd_) return;
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(output_, static_cast<size_t>(outputEnd_ - output_), format, args);
  va_end(args);
  if (n > 0) output_ += n < outputEnd_ - output_ ? n : outputEnd_ - output_ - 1;
}

// Bytes are counted from start_, so one instruction never reads more than limit_ bytes.
// addressCounter_ moves with each byte, so after an operand fetch it holds the address just past
// that byte, which the relative jumps use.
bool CX86Disasm::Fetch8(uint32_t* value) {
  if (static_cast<uint32_t>(current_ - start_) >= limit_) return false;
  *value = *current_++;
  ++addressCounter_;
  return true;
}

// Little-endian, as in the instruction stream; either fetch failing fails the whole value.
bool CX86Disasm::Fetch16(uint32_t* value) {
  uint32_t lo, hi;
  if (!Fetch8(&lo) || !Fetch8(&hi)) return false;
  *value = lo | hi << 8;
  return true;
}

bool CX86Disasm::Fetch32(uint32_t* value) {
  uint32_t lo, hi;
  if (!Fetch16(&lo) || !Fetch16(&hi)) return false;
  *value = lo | hi << 16;
  return true;
}

// Decodes mod, reg and rm, then any SIB byte and displacement the addressing form carries. sib_,
// scale_, index_ and base_ keep their old values when there is no SIB, so they mean something only
// while hasSib_ is set. Returns false when the bytes run out.
bool CX86Disasm::FetchModRM() {
  uint32_t byte;
  if (!Fetch8(&byte)) return false;
  modrm_ = static_cast<uint8_t>(byte);
  // The control, debug and test register moves take a register whatever the
  // mod field says.
  mod_ = registerOnly_ ? 3 : modrm_ >> 6;
  reg_ = (modrm_ >> 3) & 7;
  rm_ = modrm_ & 7;
  hasSib_ = false;
  displacement_ = 0;
  if (mod_ == 3) return true;
  // 16-bit forms: mod 0 with rm 6 is a bare disp16, mod 2 adds a disp16, mod 1 adds a
  // sign-extended disp8, and no form has a SIB byte.
  if (!addressSize32_) {
    if ((mod_ == 0 && rm_ == 6) || mod_ == 2) return Fetch16(&displacement_);
    if (mod_ == 1) {
      if (!Fetch8(&byte)) return false;
      displacement_ = static_cast<uint32_t>(static_cast<int8_t>(byte));
    }
    return true;
  }
  if (rm_ == 4) {
    if (!Fetch8(&byte)) return false;
    hasSib_ = true;
    sib_ = static_cast<uint8_t>(byte);
    scale_ = sib_ >> 6;
    index_ = (sib_ >> 3) & 7;
    base_ = sib_ & 7;
  }
  if (mod_ == 1) {
    if (!Fetch8(&byte)) return false;
    displacement_ = static_cast<uint32_t>(static_cast<int8_t>(byte));
  } else if (mod_ == 2 || (mod_ == 0 && (hasSib_ ? base_ == 5 : rm_ == 5))) {
    return Fetch32(&displacement_);
  }
  return true;
}

// Addresses built on bp, ebp or esp default to ss, and all others to ds. With mod 0, rm 6 (16-bit)
// or base 5 (32-bit) is a bare displacement, so ds.
const char* CX86Disasm::DefaultSegment() const {
  if (!addressSize32_) {
    if (rm_ == 2 || rm_ == 3) return "ss";
    if (rm_ == 6 && mod_ != 0) return "ss";
    return "ds";
  }
  if (hasSib_) {
    if (base_ == 4) return "ss";
    if (base_ == 5 && mod_ != 0) return "ss";
    return "ds";
  }
  if (rm_ == 5 && mod_ != 0) return "ss";
  return "ds";
}

void CX86Disasm::PrintSizePrefix(uint32_t sizeCode) {
  if (sizeCode == 4 && !operandSize32_) sizeCode = 2;
  Print("%s", kSizePrefix[sizeCode & 7]);
}

// A bare displacement prints as "[seg:0x...]" and a register form as "seg:[reg+0x...]". A 16-bit
// disp8 is sign-extended, then masked, so 0xFC with rm 0 prints "ds:[bx+si+0xfffc]".
void CX86Disasm::PrintMemory(uint32_t sizeCode) {
  PrintSizePrefix(sizeCode);
  const char* segment = segmentOverride_ ? segmentOverride_ : DefaultSegment();
  if (!addressSize32_) {
    const uint32_t disp = displacement_ & 0xFFFF;
    if (mod_ == 0 && rm_ == 6) {
      Print("[%s:0x%x]", segment, disp);
    } else if (mod_ == 0 || disp == 0) {
      Print("%s:[%s]", segment, kBase16[rm_]);
    } else {
      Print("%s:[%s+0x%x]", segment, kBase16[rm_], disp);
    }
    return;
  }
  if (!hasSib_) {
    if (mod_ == 0 && rm_ == 5) {
      Print("[%s:0x%x]", segment, displacement_);
    } else if (mod_ == 0 || displacement_ == 0) {
      Print("%s:[%s]", segment, kReg32[rm_]);
    } else {
      Print("%s:[%s+0x%x]", segment, kReg32[rm_], displacement_);
    }
    return;
  }
  Print("%s:[", segment);
  // Mod 0 with base 5 has no base register; the disp32 then follows the index. With mod 0 and SIB
  // 0x8D (scale 2, index 1, base 5) this gives "ds:[ecx*4+0x...]".
  const bool noBase = mod_ == 0 && base_ == 5;
  if (!noBase) Print("%s", kReg32[base_]);
  if (index_ != 4) {
    if (!noBase) Print("+");
    Print("%s", kSibIndex[index_]);
    if (scale_) Print("*%d", 1 << scale_);
  }
  if (noBase) {
    Print("%s0x%x", index_ != 4 ? "+" : "", displacement_);
  } else if (displacement_ != 0) {
    Print("+0x%x", displacement_);
  }
  Print("]");
}

// Prints one operand from its printer kind, with the argument as a size code or register number.
// Immediates, offsets and jump displacements are fetched here, in operand order, so the byte count
// grows while printing. Returns false only when such a fetch runs out of bytes.
bool CX86Disasm::PrintOperand(const TX86Operand& operand) {
  const uint32_t a = operand.argument;
  uint32_t value;
  switch (operand.printer) {
    case E_PrintNone: break;
    case E_PrintReg8: Print("%s", kReg8[a & 7]); break;
    case E_PrintReg16: Print("%s", kReg16[a & 7]); break;
    case E_PrintRegV: Print("%s", (operandSize32_ ? kReg32 : kReg16)[a & 7]); break;
    case E_PrintSeg: Print("%s", kSegments[a & 7]); break;
    // With mod 3, the size code picks the register set: 1 gives 8-bit, 2 or 4 under a 16-bit
    // operand size gives 16-bit, and anything else gives 32-bit.
    case E_PrintE:
      if (mod_ != 3) {
        PrintMemory(a);
      } else if (a == 1) {
        Print("%s", kReg8[rm_]);
      } else if (a == 2 || (a == 4 && !operandSize32_)) {
        Print("%s", kReg16[rm_]);
      } else {
        Print("%s", kReg32[rm_]);
      }
      break;
    case E_PrintG:
      if (a == 1) {
        Print("%s", kReg8[reg_]);
      } else if (a == 2 || (a == 4 && !operandSize32_)) {
        Print("%s", kReg16[reg_]);
      } else {
        Print("%s", kReg32[reg_]);
      }
      break;
    case E_PrintSw: Print("%s", kSegments[reg_]); break;
    case E_PrintR: Print("%s", (a == 2 ? kReg16 : kReg32)[rm_]); break;
    case E_PrintCd: Print("cr%d", reg_); break;
    case E_PrintDd: Print("db%d", reg_); break;
    case E_PrintTd: Print("tr%d", reg_); break;
    case E_PrintM:
      if (mod_ == 3) {
        Print("(bad)");
      } else {
        PrintMemory(a);
      }
      break;
    case E_PrintPq: Print("%s", kMmx[reg_]); break;
    case E_PrintVq: Print("%s", kXmm[reg_]); break;
    case E_PrintNq: Print("%s", kMmx[rm_]); break;
    case E_PrintUq: Print("%s", kXmm[rm_]); break;
    case E_PrintQq:
      if (mod_ == 3) {
        Print("%s", kMmx[rm_]);
      } else {
        PrintMemory(a);
      }
      break;
    case E_PrintWq:
      if (mod_ == 3) {
        Print("%s", kXmm[rm_]);
      } else {
        PrintMemory(a);
      }
      break;
    // String operands: the low 7 bits are a size code, and bit 7 adds an explicit "es:". The
    // register width follows the address size.
    case E_PrintX:
    case E_PrintY:
      PrintSizePrefix(a & 0x7F);
      if (a & 0x80) Print("es:");
      if (operand.printer == E_PrintX) {
        Print("%s", addressSize32_ ? "[esi]" : "[si]");
      } else {
        Print("%s", addressSize32_ ? "[edi]" : "[di]");
      }
      break;
    case E_PrintOb:
    case E_PrintOv: {
      if (addressSize32_) {
        if (!Fetch32(&value)) return false;
      } else if (!Fetch16(&value)) {
        return false;
      }
      const char* segment = segmentOverride_ ? segmentOverride_ : "ds";
      Print(operand.printer == E_PrintOb ? "byte ptr [%s:0x%x]" : "[%s:0x%x]", segment, value);
      break;
    }
    case E_PrintIb:
      if (!Fetch8(&value)) return false;
      Print("0x%x", value);
      break;
    case E_PrintIw:
      if (!Fetch16(&value)) return false;
      Print("0x%x", value);
      break;
    case E_PrintId:
      if (!Fetch32(&value)) return false;
      Print("0x%x", value);
      break;
    case E_PrintIv:
      if (operandSize32_ ? !Fetch32(&value) : !Fetch16(&value)) return false;
      Print("0x%x", value);
      break;
    case E_PrintSIb:
      if (!Fetch8(&value)) return false;
      Print("0x%x", static_cast<uint32_t>(static_cast<int8_t>(value)));
      break;
    // The target is relative to addressCounter_, which is already past the displacement byte. So
    // EB FE at 0x100 gives 0x102 + 0xFFFFFFFE = 0x100, wrapped to 16 bits under a 16-bit operand
    // size.
    case E_PrintJb: {
      if (!Fetch8(&value)) return false;
      uint32_t target = addressCounter_ + static_cast<uint32_t>(static_cast<int8_t>(value));
      if (!operandSize32_) target &= 0xFFFF;
      Print("0x%x", target);
      break;
    }
    case E_PrintJv:
      if (operandSize32_) {
        if (!Fetch32(&value)) return false;
        Print("0x%x", addressCounter_ + value);
      } else {
        if (!Fetch16(&value)) return false;
        Print("0x%x", (addressCounter_ + value) & 0xFFFF);
      }
      break;
    // A far pointer is encoded offset first, then the 16-bit selector, and printed
    // selector:offset.
    case E_PrintAp: {
      uint32_t offset, selector;
      if (operandSize32_ ? !Fetch32(&offset) : !Fetch16(&offset)) return false;
      if (!Fetch16(&selector)) return false;
      Print(operandSize32_ ? "%04x:%08x" : "%04x:%04x", selector, offset);
      break;
    }
    case E_PrintST0: Print("st(0)"); break;
    case E_PrintSTi: Print("st(%d)", rm_); break;
    case E_PrintOne: Print("1"); break;
    case E_PrintEp: Print("*** Ep unfinished ***"); break;
    case E_PrintEa: Print("*** Ea unfinished ***"); break;
  }
  return true;
}

// Decodes one instruction at `code` into `text`. Returns its length in bytes, or 0 on a zero-size
// buffer, running out of bytes, an unknown mandatory prefix combination or a table inconsistency.
// All per-instruction state is reset here, so one object can be reused for every instruction.
uint32_t CX86Disasm::Disassemble(uint8_t size32, uint32_t address, const uint8_t* code,
                                 char* text, uint32_t size, uint32_t available) {
  if (!size) return 0;
  text[0] = 0;
  operandSize32_ = addressSize32_ = size32;
  addressCounter_ = address;
  start_ = current_ = code;
  limit_ = available < kX86MaxInstruction ? available : kX86MaxInstruction;
  segmentOverride_ = nullptr;
  prefixCount_ = 0;
  uint32_t prefixFlags = 0;
  output_ = text;
  outputEnd_ = text + size;
  mod_ = reg_ = rm_ = 0;
  hasSib_ = false;

  const TX86OpEntry* table = X86OpTable();
  uint32_t byte;
  if (!Fetch8(&byte)) return 0;
  const TX86OpEntry* entry = &table[byte];
  // Prefixes change state and are counted so they can be printed later. 0x66 and 0x67 toggle the
  // sizes chosen by size32. 0x66, 0xF2 and 0xF3 also set the flags that pick an SSE variant.
  while (entry->kind == E_X86Prefix) {
    switch (byte) {
      case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
        segmentOverride_ = entry->name;
        break;
      case 0x66: operandSize32_ ^= 1; prefixFlags |= 1; break;
      case 0x67: addressSize32_ ^= 1; break;
      case 0xF0: break;
      case 0xF2: prefixFlags |= 2; break;
      case 0xF3: prefixFlags |= 4; break;
      default:
        fputs("Internal disassembler error !\n", stdout);
        return 0;
    }
    ++prefixCount_;
    // A run of prefixes that reaches 15 bytes is no instruction.
    if (!Fetch8(&byte)) return 0;
    entry = &table[byte];
  }
  uint32_t opcode = byte;
  if (byte == 0x0F) {
    if (!Fetch8(&byte)) return 0;
    opcode = 0x100 + byte;
    entry = &table[opcode];
  }
  // 0x120-0x126 are the two-byte opcodes 0F 20 through 0F 26, the control, debug and test register
  // moves.
  registerOnly_ = opcode >= 0x120 && opcode <= 0x126;
  // ModRM is read before the walk below, because group, float and mod-split entries are indexed by
  // its fields.
  if (entry->modrm && !FetchModRM()) return 0;
  // Follows sub-tables until a final entry; each kind chooses the next entry by one field of what
  // has been decoded.
  while (entry->kind != E_X86Final) {
    switch (entry->kind) {
      case E_X86Group: entry = &entry->subTable[reg_]; break;
      // Register forms of the x87 opcodes D8-DF use 64 entries per opcode. For example, D9 E8
      // selects entry 1 * 64 + 0x28 = 104.
      case E_X86Float:
        if (mod_ == 3) {
          entry = &X86FloatRegisterTable()[(opcode - 0xD8) * 64 + (modrm_ & 0x3F)];
        } else {
          entry = &entry->subTable[reg_];
        }
        break;
      case E_X86ByMod: entry = &entry->subTable[mod_ == 3 ? 1 : 0]; break;
      // The selecting byte comes after ModRM and any displacement, which have already been fetched
      // at this point.
      case E_X86Amd3d:
        if (!Fetch8(&byte)) return 0;
        entry = &X86Amd3dTable()[byte];
        break;
      // One mandatory prefix picks the variant (none, 66, F2, F3), and a mixture of them fails.
      // The prefix is then dropped from the printed list by lowering the count.
      case E_X86Sse: {
        int index = 0;
        if (prefixFlags) {
          if (prefixCount_) --prefixCount_;
          index = kSsePrefixIndex[prefixFlags & 7];
          if (index < 0) return 0;
        }
        entry = &entry->subTable[index];
        break;
      }
      default:
        fputs("Internal disassembler error !\n", stdout);
        return 0;
    }
  }
  // The prefixes are the first bytes at start_, so their names are taken back from the table by
  // byte value.
  for (uint32_t i = 0; i < prefixCount_; ++i) Print("%s ", table[start_[i]].name);
  Print("%s ", entry->name);
  // The first operand is printed even when it is empty; the second and third are printed only when
  // present, each after a comma.
  if (!PrintOperand(entry->operands[0])) return 0;
  for (int i = 1; i < 3; ++i) {
    if (entry->operands[i].printer == E_PrintNone) continue;
    Print(", ");
    if (!PrintOperand(entry->operands[i])) return 0;
  }
  return static_cast<uint32_t>(current_ - start_);
}

// Lists `code` in 32-bit mode, one instruction per line, using offsets as addresses so jump
// targets are offsets into `code`. A failed decode still advances by one byte, so the loop always
// ends.
void DumpX86Listing(const uint8_t* code, uint32_t length, FILE* file) {
  CX86Disasm disasm;
  char text[256];
  uint32_t offset = 0;
  while (offset < length) {
    const uint32_t left = length - offset;
    uint32_t n = disasm.Disassemble(1, offset, code + offset, text, sizeof text,
                                    left < kX86MaxInstruction ? left : kX86MaxInstruction);
    if (n == 0) {
      // Never stall: the byte is listed alone.
      n = 1;
      // Disassemble may have left partial text behind; it is overwritten.
      snprintf(text, sizeof text, "(invalid) ");
    }
    fprintf(file, "%08x: ", offset);
    for (uint32_t i = 0; i < n; ++i) fprintf(file, "%02X ", code[offset + i]);
    // Pads the byte column to five bytes so that the text lines up. Two bytes give 6 characters
    // plus 9 spaces plus 2, which is 17, as five bytes do; longer instructions push their text
    // right.
    for (uint32_t i = n; i < 5; ++i) fputs("   ", file);
    if (n <= 5) fputs("  ", file);
    fprintf(file, "%s\n", text);
    offset += n;
  }
  fflush(file);
}
