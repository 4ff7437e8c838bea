// One renderer serves every instruction kind: the table's text says where
// each operand field goes, so a kind's line follows from its text and the
// descriptor's fields alone.
#include "sh4/sh4_op_text.h"

#include <cstdio>

#include "sh4/sh4.h"

namespace {

#define SH4_OP_TEXT(slot, name, pattern, text, flags, cycles, translator, regFacts) text,
constexpr const char* kTexts[kSh4OpCount] = {SH4_OP_TABLE(SH4_OP_TEXT)};
#undef SH4_OP_TEXT

constexpr bool StartsWith(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix)
    if (*s != *prefix) return false;
  return true;
}

// A register operand word: a lower-case n or m right after an upper-case R or
// V (Rn, FRm, DRn, FVm, Rn_BANK); mnemonics are lower case, register names
// upper case, so nothing else matches.
constexpr bool IsRegisterField(const char* text, const char* p) {
  return (*p == 'n' || *p == 'm') && p > text && (p[-1] == 'R' || p[-1] == 'V');
}

constexpr bool PatternHas(const char* pattern, char letter) {
  for (; *pattern; ++pattern)
    if (*pattern == letter) return true;
  return false;
}

constexpr bool TextHas(const char* text, char field) {
  for (const char* p = text; *p; ++p) {
    if ((field == 'n' || field == 'm') && *p == field && IsRegisterField(text, p)) return true;
    if (field == 'i' && StartsWith(p, "#imm")) return true;
    if (field == 'd' && (StartsWith(p, "disp") || StartsWith(p, "label"))) return true;
  }
  return false;
}

// A text names exactly the fields its pattern has: a field left out of the
// text or a word without a field would show a wrong operand.
constexpr bool TextFitsPattern(const char* text, const char* pattern) {
  for (char field : {'n', 'm', 'i', 'd'})
    if (TextHas(text, field) != PatternHas(pattern, field)) return false;
  return true;
}

#define SH4_OP_TEXT_FITS(slot, name, pattern, text, flags, cycles, translator, regFacts) \
  static_assert(TextFitsPattern(text, pattern), #name ": the text names the pattern's fields");
SH4_OP_TABLE(SH4_OP_TEXT_FITS)
#undef SH4_OP_TEXT_FITS

int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

int FieldWidth(const TBitField& f) { return __builtin_popcount(f.mask); }

// The immediates that the instruction sign-extends; the others are unsigned
// bytes (masks, trap numbers).
bool HasSignedImmediate(int slot) {
  return slot == E_SH4_MOV_IMM || slot == E_SH4_ADD_IMM || slot == E_SH4_CMP_EQ_IMM;
}

}  // namespace

int FormatSh4Instruction(const TSh4OpDesc& desc, uint32_t opcode, uint32_t pc, char* text) {
  if (desc.index < 0 || desc.index >= kSh4OpCount) {
    text[0] = '\0';
    return 0;
  }
  const char* const form = kTexts[desc.index];
  const uint32_t m = desc.m.Get(opcode), n = desc.n.Get(opcode);
  const uint32_t d = desc.d.Get(opcode), imm = desc.i.Get(opcode);

  size_t len = 0;
  auto put = [&](const char* fmt, auto value) {
    const int w = snprintf(text + len, kSh4TextSize - len, fmt, value);
    if (w > 0) len += static_cast<size_t>(w);
    if (len >= kSh4TextSize) len = kSh4TextSize - 1;
  };
  for (const char* p = form; *p && len + 1 < kSh4TextSize;) {
    if (StartsWith(p, "@(disp,PC)")) {
      // PC-relative data: word loads count from pc, the others from pc
      // rounded down to a longword.
      const uint32_t address = desc.index == E_SH4_MOV_W_LD_PC ? pc + 4 + 2 * d
                                                                : (pc & ~3u) + 4 + 4 * d;
      put("@(%X)", address);
      p += sizeof "@(disp,PC)" - 1;
    } else if (StartsWith(p, "label")) {
      put("%x", pc + 4 + 2 * static_cast<uint32_t>(SignExtend(d, FieldWidth(desc.d))));
      p += sizeof "label" - 1;
    } else if (StartsWith(p, "#imm")) {
      if (HasSignedImmediate(desc.index))
        put("#%d", SignExtend(imm, 8));
      else
        put("#%u", imm);
      p += sizeof "#imm" - 1;
    } else if (StartsWith(p, "disp")) {
      put("%u", d);  // the field as encoded, not scaled by the access size
      p += sizeof "disp" - 1;
    } else if (IsRegisterField(form, p)) {
      put("%u", *p == 'n' ? n : m);
      ++p;
    } else {
      text[len++] = *p++;
    }
  }
  text[len] = '\0';
  return static_cast<int>(len);
}

int Sh4InstructionText(const CSh4& cpu, uint32_t opcode, uint32_t pc, char* text) {
  const TSh4OpDesc* desc = cpu.GetDescriptor(opcode & 0xFFFF);
  if (!desc) return snprintf(text, kSh4TextSize, "unknown %x", opcode & 0xFFFF);
  return FormatSh4Instruction(*desc, opcode, pc, text);
}
