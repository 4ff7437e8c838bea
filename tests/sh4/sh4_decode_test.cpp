// The SH-4 decode table and instruction descriptors, checked against binutils'
// SH-4 disassembler over all 65,536 opcodes and against the instruction set's
// documented properties.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "memory/memory_map.h"
#include "sh4/sh4.h"
#include "sh4/sh4_opdesc.h"
#include "support/sh4_objdump.h"

namespace {

// Every slot's instruction in SH-4 assembler form: the oracle for mnemonics and
// operand positions.  Rm/Rn, FRm/FRn, DRm/DRn, FVm/FVn, Rm_BANK/Rn_BANK, #imm,
// disp, label and @(disp,PC) stand for the operand fields.
const char* const kForms[kSh4OpCount] = {
    "mov #imm,Rn", "mov.w @(disp,PC),Rn", "mov.l @(disp,PC),Rn", "mov Rm,Rn",
    "mov.b Rm,@Rn", "mov.w Rm,@Rn", "mov.l Rm,@Rn", "mov.b @Rm,Rn", "mov.w @Rm,Rn",
    "mov.l @Rm,Rn", "mov.b Rm,@-Rn", "mov.w Rm,@-Rn", "mov.l Rm,@-Rn", "mov.b @Rm+,Rn",
    "mov.w @Rm+,Rn", "mov.l @Rm+,Rn", "mov.b R0,@(disp,Rn)", "mov.w R0,@(disp,Rn)",
    "mov.l Rm,@(disp,Rn)", "mov.b @(disp,Rm),R0", "mov.w @(disp,Rm),R0",
    "mov.l @(disp,Rm),Rn", "mov.b Rm,@(R0,Rn)", "mov.w Rm,@(R0,Rn)", "mov.l Rm,@(R0,Rn)",
    "mov.b @(R0,Rm),Rn", "mov.w @(R0,Rm),Rn", "mov.l @(R0,Rm),Rn",
    "mov.b R0,@(disp,GBR)", "mov.w R0,@(disp,GBR)", "mov.l R0,@(disp,GBR)",
    "mov.b @(disp,GBR),R0", "mov.w @(disp,GBR),R0", "mov.l @(disp,GBR),R0",
    "mova @(disp,PC),R0", "movt Rn", "swap.b Rm,Rn", "swap.w Rm,Rn", "xtrct Rm,Rn",
    "add Rm,Rn", "add #imm,Rn", "addc Rm,Rn", "addv Rm,Rn", "cmp/eq #imm,R0",
    "cmp/eq Rm,Rn", "cmp/hs Rm,Rn", "cmp/ge Rm,Rn", "cmp/hi Rm,Rn", "cmp/gt Rm,Rn",
    "cmp/pz Rn", "cmp/pl Rn", "cmp/str Rm,Rn", "div1 Rm,Rn", "div0s Rm,Rn", "div0u",
    "dmuls.l Rm,Rn", "dmulu.l Rm,Rn", "dt Rn", "exts.b Rm,Rn", "exts.w Rm,Rn",
    "extu.b Rm,Rn", "extu.w Rm,Rn", "mac.l @Rm+,@Rn+", "mac.w @Rm+,@Rn+", "mul.l Rm,Rn",
    "muls.w Rm,Rn", "mulu.w Rm,Rn", "neg Rm,Rn", "negc Rm,Rn", "sub Rm,Rn", "subc Rm,Rn",
    "subv Rm,Rn", "and Rm,Rn", "and #imm,R0", "and.b #imm,@(R0,GBR)", "not Rm,Rn",
    "or Rm,Rn", "or #imm,R0", "or.b #imm,@(R0,GBR)", "tas.b @Rn", "tst Rm,Rn",
    "tst #imm,R0", "tst.b #imm,@(R0,GBR)", "xor Rm,Rn", "xor #imm,R0",
    "xor.b #imm,@(R0,GBR)", "rotl Rn", "rotr Rn", "rotcl Rn", "rotcr Rn", "shad Rm,Rn",
    "shal Rn", "shar Rn", "shld Rm,Rn", "shll Rn", "shlr Rn", "shll2 Rn", "shlr2 Rn",
    "shll8 Rn", "shlr8 Rn", "shll16 Rn", "shlr16 Rn", "bf label", "bf/s label",
    "bt label", "bt/s label", "bra label", "braf Rn", "bsr label", "bsrf Rn", "jmp @Rn",
    "jsr @Rn", "rts", "clrmac", "clrs", "clrt", "ldc Rm,SR", "ldc Rm,GBR", "ldc Rm,VBR",
    "ldc Rm,SSR", "ldc Rm,SPC", "ldc Rm,DBR", "ldc Rm,Rn_BANK", "ldc.l @Rm+,SR",
    "ldc.l @Rm+,GBR", "ldc.l @Rm+,VBR", "ldc.l @Rm+,SSR", "ldc.l @Rm+,SPC",
    "ldc.l @Rm+,DBR", "ldc.l @Rm+,Rn_BANK", "lds Rm,MACH", "lds Rm,MACL", "lds Rm,PR",
    "lds.l @Rm+,MACH", "lds.l @Rm+,MACL", "lds.l @Rm+,PR", "ldtlb", "movca.l R0,@Rn",
    "nop", "ocbi @Rn", "ocbp @Rn", "ocbwb @Rn", "pref @Rn", "rte", "sets", "sett",
    "sleep", "stc SR,Rn", "stc GBR,Rn", "stc VBR,Rn", "stc SSR,Rn", "stc SPC,Rn",
    "stc SGR,Rn", "stc DBR,Rn", "stc Rm_BANK,Rn", "stc.l SR,@-Rn", "stc.l GBR,@-Rn",
    "stc.l VBR,@-Rn", "stc.l SSR,@-Rn", "stc.l SPC,@-Rn", "stc.l SGR,@-Rn",
    "stc.l DBR,@-Rn", "stc.l Rm_BANK,@-Rn", "sts MACH,Rn", "sts MACL,Rn", "sts PR,Rn",
    "sts.l MACH,@-Rn", "sts.l MACL,@-Rn", "sts.l PR,@-Rn", "trapa #imm", "fldi0 FRn",
    "fldi1 FRn", "fmov FRm,FRn", "fmov.s @Rm,FRn", "fmov.s @(R0,Rm),FRn",
    "fmov.s @Rm+,FRn", "fmov.s FRm,@Rn", "fmov.s FRm,@-Rn", "fmov.s FRm,@(R0,Rn)",
    "flds FRm,FPUL", "fsts FPUL,FRn", "fabs FRn", "fadd FRm,FRn", "fcmp/eq FRm,FRn",
    "fcmp/gt FRm,FRn", "fdiv FRm,FRn", "float FPUL,FRn", "fmac FR0,FRm,FRn",
    "fmul FRm,FRn", "fneg FRn", "fsqrt FRn", "fsub FRm,FRn", "ftrc FRm,FPUL",
    "fcnvds DRm,FPUL", "fcnvsd FPUL,DRn", "lds Rm,FPSCR", "lds Rm,FPUL",
    "lds.l @Rm+,FPSCR", "lds.l @Rm+,FPUL", "sts FPSCR,Rn", "sts FPUL,Rn",
    "sts.l FPSCR,@-Rn", "sts.l FPUL,@-Rn", "fipr FVm,FVn", "ftrv XMTRX,FVn", "frchg",
    "fschg", "fsca FPUL,DRn", "fsrra FRn",
};

std::string Mnemonic(int slot) {
  std::string form = kForms[slot];
  return form.substr(0, form.find(' '));
}

std::string Operands(int slot) {
  std::string form = kForms[slot];
  size_t space = form.find(' ');
  return space == std::string::npos ? std::string() : form.substr(space + 1);
}

// The operand-field tokens of a form's operand text.
std::vector<std::string> OperandTokens(int slot) {
  // The scan tries tokens in this order at each position, so Rm_BANK and Rn_BANK are taken whole
  // before the shorter Rm or Rn can match their first two letters.
  static const char* const kTokens[] = {"Rm_BANK", "Rn_BANK", "FRm", "FRn", "DRm", "DRn",
                                        "FVm",     "FVn",     "Rm",  "Rn",  "R0"};
  std::vector<std::string> found;
  std::string ops = Operands(slot);
  // Each step either consumes a whole token or skips one character. For "mov.l @(R0,Rm),Rn" the
  // result is R0, Rm, Rn in the order they appear.
  for (size_t pos = 0; pos < ops.size();) {
    bool matched = false;
    for (const char* token : kTokens) {
      size_t len = strlen(token);
      // An R token right after an F is refused. In "fmac FR0,FRm,FRn" neither FRm nor FRn matches
      // at the first F, so the scan steps onto its R; without this check that R0 would be reported
      // as a general register.
      if (ops.compare(pos, len, token) == 0 && !(pos > 0 && ops[pos - 1] == 'F' && token[0] == 'R')) {
        found.push_back(token);
        pos += len;
        matched = true;
        break;
      }
    }
    // Characters that start no token, such as '@', '(', ',' or the letters of GBR or FPUL, are
    // passed over one at a time.
    if (!matched) ++pos;
  }
  return found;
}

// Matches whole tokens only, so asking for "Rn" is false for a form that shows just Rn_BANK or
// FRn.
bool HasToken(int slot, const char* token) {
  for (const std::string& t : OperandTokens(slot))
    if (t == token) return true;
  return false;
}

// XOR with the sign bit and then subtracting it extends the top bit. With 8 bits, 0xFF gives 0x7F
// - 0x80 = -1, and 0x7F gives 0xFF - 0x80 = 127. bits must be 1 to 32.
int32_t SignExtend(uint32_t value, int bits) {
  uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

// The count of mask bits. It is the field's width because FromPattern keeps only the first run of
// a letter, as the BitField test shows.
int FieldWidth(const TBitField& f) { return __builtin_popcount(f.mask); }

// The text binutils prints for `opcode` at byte address `pc`, built from the
// slot's form and the descriptor's operand fields.
std::string ExpectedText(int slot, uint32_t opcode, uint32_t pc, const TSh4OpDesc& d) {
  // Forms with no operand text, such as "rts" or "nop", produce the bare mnemonic with no tab.
  const std::string mnemonic = Mnemonic(slot);
  const std::string ops = Operands(slot);
  std::string out = mnemonic;
  if (ops.empty()) return out;
  out += '\t';
  // Fields the slot's pattern lacks read as 0, as OperandFieldsAfterStartUp checks, so every
  // operand kind can be extracted up front.
  const uint32_t m = d.m.Get(opcode), n = d.n.Get(opcode);
  const uint32_t disp = d.d.Get(opcode), imm = d.i.Get(opcode);
  char buf[32];
  auto starts = [&](size_t pos, const char* t) { return ops.compare(pos, strlen(t), t) == 0; };
  for (size_t pos = 0; pos < ops.size();) {
    // The PC-relative form is tested before "disp", which would otherwise match inside it.
    if (starts(pos, "@(disp,PC)")) {
      // mov.w counts from pc + 4 in words. mov.l and mova count from pc rounded down to a
      // longword, plus 4, in longwords. For example, mov.l at pc 0x1002 with disp 1 targets 0x1000
      // + 4 + 4 = 0x1008.
      uint32_t target = mnemonic == "mov.w" ? pc + 4 + disp * 2 : (pc & ~3u) + 4 + disp * 4;
      snprintf(buf, sizeof buf, "0x%x", target);
      pos += 10;
    } else if (starts(pos, "label")) {
      // Branch displacements are signed over the field's own width. A 12-bit bra field of 0xFFF is
      // -1 and targets pc + 2; an 8-bit bt field of 0x80 is -128 and targets pc + 4 - 256.
      snprintf(buf, sizeof buf, "0x%x", pc + 4 + SignExtend(disp, FieldWidth(d.d)) * 2);
      pos += 5;
    } else if (starts(pos, "disp")) {
      // The access size comes from the mnemonic's last letter: 'b' scales by 1, 'w' by 2, and
      // anything else, such as the 'l' of mov.l, by 4. So mov.w @(disp,Rm),R0 with disp 3 prints
      // 6.
      char size = mnemonic.back();
      uint32_t scale = size == 'b' ? 1 : size == 'w' ? 2 : 4;
      snprintf(buf, sizeof buf, "%u", disp * scale);
      pos += 4;
    } else if (starts(pos, "#imm")) {
      // Only the immediates of mov, add and cmp/eq are printed signed. The others, such as and,
      // or, tst, xor and trapa, print the raw 8 bits, so 0xFF gives #255 instead of #-1.
      bool isSigned = mnemonic == "mov" || mnemonic == "add" || mnemonic == "cmp/eq";
      if (isSigned)
        snprintf(buf, sizeof buf, "#%d", SignExtend(imm, 8));
      else
        snprintf(buf, sizeof buf, "#%u", imm);
      pos += 4;
    } else if (starts(pos, "Rm_BANK") || starts(pos, "Rn_BANK")) {
      // In "Rm_BANK" the letter after R picks the m or n field; binutils prints the banked
      // register as rN_bank.
      snprintf(buf, sizeof buf, "r%u_bank", ops[pos + 1] == 'm' ? m : n);
      pos += 7;
    } else if (starts(pos, "FRm") || starts(pos, "FRn")) {
      // In FRm/FRn the selecting letter is the third character.
      snprintf(buf, sizeof buf, "fr%u", ops[pos + 2] == 'm' ? m : n);
      pos += 3;
    } else if (starts(pos, "DRm") || starts(pos, "DRn")) {
      // The DR field counts register pairs, so the printed number doubles it: field 3 prints dr6.
      snprintf(buf, sizeof buf, "dr%u", 2 * (ops[pos + 2] == 'm' ? m : n));
      pos += 3;
    } else if (starts(pos, "FVm") || starts(pos, "FVn")) {
      // The FV field counts groups of four registers: field 2 prints fv8.
      snprintf(buf, sizeof buf, "fv%u", 4 * (ops[pos + 2] == 'm' ? m : n));
      pos += 3;
    } else if (starts(pos, "Rm") || starts(pos, "Rn")) {
      snprintf(buf, sizeof buf, "r%u", ops[pos + 1] == 'm' ? m : n);
      pos += 2;
    } else {
      // Anything else is copied one lowercased character at a time. This is how "R0", "GBR",
      // "FPUL" and "XMTRX" come out as r0, gbr, fpul and xmtrx, and how FR0 in fmac becomes fr0.
      buf[0] = static_cast<char>(tolower(static_cast<unsigned char>(ops[pos])));
      buf[1] = '\0';
      pos += 1;
    }
    out += buf;
  }
  return out;
}

// Where our spelling deliberately differs from binutils'.
struct TMnemonicDifference {
  const char* ours;
  const char* objdump;
};
// A difference applies only when the text starts with the whole "ours" mnemonic, as
// ObjdumpSpelling checks.
const TMnemonicDifference kMnemonicDifferences[] = {
    {"bf/s", "bf.s"},  // the manual's name against binutils' alias
    {"bt/s", "bt.s"},
    // binutils does not know FPSCR.SZ and prints the memory forms without a size.
    {"fmov.s", "fmov"},
};

// The mnemonic must end at the text's end or at the tab, so an entry is never applied to a longer
// mnemonic that merely starts with it. The operand text after it is kept unchanged.
std::string ObjdumpSpelling(const std::string& text) {
  for (const TMnemonicDifference& diff : kMnemonicDifferences) {
    size_t len = strlen(diff.ours);
    if (text.compare(0, len, diff.ours) == 0 && (text.size() == len || text[len] == '\t'))
      return diff.objdump + text.substr(len);
  }
  return text;
}

// Opcodes binutils decodes (for SH-4A) that an SH-4 does not have.
struct TDecodeDifference {
  uint16_t mask;
  uint16_t value;
  const char* objdumpMnemonic;
};
// The 0xF0FF mask leaves out bits 8 to 11, the register field, so each entry covers 16 opcodes;
// the test below expects exactly 16 hits per entry.
const TDecodeDifference kDecodeDifferences[] = {
    {0xF0FF, 0x403A, "ldc"},    // ldc Rm,SGR
    {0xF0FF, 0x4036, "ldc.l"},  // ldc.l @Rm+,SGR
};

CSh4* Cpu() { return DecodeCpu(); }

// ---------------------------------------------------------------------------

TEST(Sh4DecodeTable, AgreesWithBinutilsOnEveryOpcode) {
  if (!ToolAvailable("sh4-linux-gnu-objdump")) GTEST_SKIP() << "sh4-linux-gnu-objdump not installed";
  std::vector<std::string> texts;
  std::string error;
  // texts[op] is binutils' text for opcode op placed at byte address op * 2, which is the pc
  // passed to ExpectedText below.
  ASSERT_TRUE(DisassembleAllOpcodes(0, &texts, &error)) << error;

  CSh4* cpu = Cpu();
  int decodable = 0, undecodable = 0, mismatches = 0;
  std::map<const TDecodeDifference*, int> differenceCounts;
  for (uint32_t op = 0; op < 0x10000; ++op) {
    const std::string& theirs = texts[op];
    // binutils prints ".word" for an opcode it cannot decode.
    const bool theyDecode = theirs.compare(0, 5, ".word") != 0;
    const TSh4OpDesc* desc = cpu->GetDescriptor(op);
    // An opcode with no descriptor is fine when binutils agrees, or when binutils reports one of
    // the listed SH-4A-only forms. Anything else counts as a mismatch.
    if (!desc) {
      ++undecodable;
      if (!theyDecode) continue;
      const TDecodeDifference* known = nullptr;
      for (const TDecodeDifference& diff : kDecodeDifferences)
        if ((op & diff.mask) == diff.value) known = &diff;
      std::string theirMnemonic = theirs.substr(0, theirs.find('\t'));
      if (known && theirMnemonic == known->objdumpMnemonic) {
        ++differenceCounts[known];
        continue;
      }
      // The count keeps growing past 20 so the final check sees every mismatch, but only the first
      // 20 are printed.
      if (++mismatches <= 20)
        ADD_FAILURE() << std::hex << "opcode 0x" << op << ": undecodable here, binutils: " << theirs;
      continue;
    }
    ++decodable;
    // Our text is built in binutils' spelling and compared as a whole string, mnemonic, tab and
    // operands.
    std::string ours = ObjdumpSpelling(ExpectedText(desc->index, op, op * 2, *desc));
    if (ours != theirs && ++mismatches <= 20)
      ADD_FAILURE() << std::hex << "opcode 0x" << op << " (slot " << std::dec << desc->index
                    << "): expected \"" << ours << "\", binutils \"" << theirs << "\"";
  }
  EXPECT_EQ(mismatches, 0);
  // Together with the undecodable count these add to 65,536, one per opcode.
  EXPECT_EQ(decodable, 59001);
  EXPECT_EQ(undecodable, 6535);
  // Each SH-4A-only form covers all 16 values of its register field.
  for (const TDecodeDifference& diff : kDecodeDifferences)
    EXPECT_EQ(differenceCounts[&diff], 16) << diff.objdumpMnemonic;
}

TEST(Sh4DecodeTable, PatternsAreDisjointAndTheTableHoldsTheOnlyMatch) {
  // care holds the bits a pattern fixes with '0' or '1', and fixed holds which of those must be 1.
  // Pattern character 0 is bit 15, hence 0x8000 >> bit.
  uint32_t fixed[kSh4OpCount], care[kSh4OpCount];
  for (int s = 0; s < kSh4OpCount; ++s) {
    const char* p = g_sh4OpPatterns[s];
    ASSERT_EQ(strlen(p), 16u) << "slot " << s;
    fixed[s] = care[s] = 0;
    for (int bit = 0; bit < 16; ++bit) {
      ASSERT_TRUE(strchr("01nmid", p[bit])) << "slot " << s;
      if (p[bit] == '0' || p[bit] == '1') care[s] |= 0x8000u >> bit;
      if (p[bit] == '1') fixed[s] |= 0x8000u >> bit;
    }
  }
  CSh4* cpu = Cpu();
  int overlaps = 0, wrong = 0;
  for (uint32_t op = 0; op < 0x10000; ++op) {
    // match keeps the last matching slot and count detects overlaps. An opcode no pattern matches
    // must map to kSh4Undecodable in the table.
    int match = kSh4Undecodable, count = 0;
    for (int s = 0; s < kSh4OpCount; ++s)
      if ((op & care[s]) == fixed[s]) {
        match = s;
        ++count;
      }
    if (count > 1 && ++overlaps <= 5) ADD_FAILURE() << std::hex << "opcode 0x" << op << " matches twice";
    // The built table must hold exactly the one slot whose pattern matches, or kSh4Undecodable.
    if (cpu->decodeTable[op] != match && ++wrong <= 5)
      ADD_FAILURE() << std::hex << "decodeTable[0x" << op << "] = " << int(cpu->decodeTable[op]);
  }
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(wrong, 0);
}

TEST(Sh4DecodeTable, KnownOpcodes) {
  struct {
    uint32_t opcode;
    int slot;
  } const cases[] = {
      {0x0009, E_SH4_NOP},
      {0x000B, E_SH4_RTS},
      {0xE0FF, E_SH4_MOV_IMM},    // mov #-1,r0
      {0xFFFD, kSh4Undecodable},  // the free FPU encoding next to frchg
      {0xF3FD, E_SH4_FSCHG},
      {0xFBFD, E_SH4_FRCHG},
      {0x004B, kSh4Undecodable},  // the debugger's breakpoint opcode
      {0x0000, kSh4Undecodable},
  };
  CSh4* cpu = Cpu();
  for (const auto& c : cases) {
    EXPECT_EQ(cpu->decodeTable[c.opcode], c.slot) << std::hex << c.opcode;
    const TSh4OpDesc* desc = cpu->GetDescriptor(c.opcode);
    if (c.slot == kSh4Undecodable)
      EXPECT_EQ(desc, nullptr) << std::hex << c.opcode;
    else
      EXPECT_EQ(desc, &g_sh4OpDescs[c.slot]) << std::hex << c.opcode;
  }
}

TEST(Sh4DecodeTable, GetDescriptorLooksAtTheLowHalfwordAndRejectsBadSlots) {
  CSh4* cpu = Cpu();
  // Only the low 16 bits select the entry: 0xFFFF0009 finds nop.
  EXPECT_EQ(cpu->GetDescriptor(0xFFFF0009u), &g_sh4OpDescs[E_SH4_NOP]);
  // A table byte past the last descriptor must not index beyond the array.
  std::unique_ptr<CSh4> other(new CSh4());
  other->BuildDecodeTable();
  // kSh4OpCount is one past the last descriptor, so it must be rejected, as must 0xFE.
  other->decodeTable[0x0009] = kSh4OpCount;
  EXPECT_EQ(other->GetDescriptor(0x0009), nullptr);
  other->decodeTable[0x0009] = 0xFE;
  EXPECT_EQ(other->GetDescriptor(0x0009), nullptr);
}

TEST(Sh4DecodeTable, RebuildingChangesNothing) {
  CSh4* cpu = Cpu();
  // Snapshots of the table and the global descriptors show that rebuilding and Init rewrite them
  // to the same bytes.
  std::vector<uint8_t> table(cpu->decodeTable, cpu->decodeTable + sizeof cpu->decodeTable);
  std::vector<TSh4OpDesc> descs(g_sh4OpDescs, g_sh4OpDescs + kSh4OpCount);
  EXPECT_EQ(cpu->BuildDecodeTable(), 0);
  EXPECT_EQ(cpu->Init(), 0);
  EXPECT_EQ(memcmp(table.data(), cpu->decodeTable, table.size()), 0);
  EXPECT_EQ(memcmp(descs.data(), g_sh4OpDescs, sizeof g_sh4OpDescs), 0);
  // A second CPU object gets the same table.
  std::unique_ptr<CSh4> other(new CSh4());
  other->Init();
  EXPECT_EQ(memcmp(table.data(), other->decodeTable, table.size()), 0);
}

// ---------------------------------------------------------------------------

TEST(Sh4BitField, FromPattern) {
  struct {
    const char* pattern;
    char letter;
    uint32_t mask, shift;
  } const cases[] = {
      {"1111nn0111111101", 'n', 0x0C00, 10},  // ftrv: FV number
      {"0100mmmm1nnn1110", 'm', 0x0F00, 8},   // ldc Rm,Rn_BANK
      {"0100mmmm1nnn1110", 'n', 0x0070, 4},
      {"1110nnnniiiiiiii", 'i', 0x00FF, 0},   // a run reaching bit 0
      {"1010dddddddddddd", 'd', 0x0FFF, 0},
      {"nnnn000000000000", 'n', 0xF000, 12},  // a run starting at bit 15
      {"nn0000000000nnnn", 'n', 0xC000, 14},  // only the first run counts
      {"0110nnnnmmmm0011", 'i', 0, 0},        // no such letter
      {"0000000000001001", 'd', 0, 0},
  };
  for (const auto& c : cases) {
    // Both members start non-zero so the test also proves FromPattern clears them when the letter
    // is absent.
    TBitField f{123, 456};
    f.FromPattern(c.pattern, c.letter);
    EXPECT_EQ(f.mask, c.mask) << c.pattern << " " << c.letter;
    EXPECT_EQ(f.shift, c.shift) << c.pattern << " " << c.letter;
  }
}

TEST(Sh4OpDescs, OperandFieldsAfterStartUp) {
  // The call is made for its start-up effect, which fills the descriptors' operand fields.
  Cpu();
  const TSh4OpDesc& ftrv = g_sh4OpDescs[E_SH4_FTRV];
  EXPECT_EQ(ftrv.n.mask, 0x0C00u);
  EXPECT_EQ(ftrv.n.shift, 10u);
  const TSh4OpDesc& ldcBank = g_sh4OpDescs[E_SH4_LDC_BANK];
  EXPECT_EQ(ldcBank.m.mask, 0x0F00u);
  EXPECT_EQ(ldcBank.m.shift, 8u);
  EXPECT_EQ(ldcBank.n.mask, 0x0070u);
  EXPECT_EQ(ldcBank.n.shift, 4u);
  // 0x48DE is 0100 1000 1101 1110: bits 11 to 8 give m = 8, and bits 6 to 4 give n = 5.
  EXPECT_EQ(ldcBank.n.Get(0x48DE), 5u);  // ldc r8,r5_bank
  EXPECT_EQ(ldcBank.m.Get(0x48DE), 8u);

  // A field the pattern lacks reads 0 whatever the opcode.
  for (int s = 0; s < kSh4OpCount; ++s) {
    const TSh4OpDesc& d = g_sh4OpDescs[s];
    EXPECT_EQ(d.index, s);
    EXPECT_EQ(d.pattern, g_sh4OpPatterns[s]);
    const struct {
      char letter;
      const TBitField& field;
    } fields[] = {{'m', d.m}, {'n', d.n}, {'i', d.i}, {'d', d.d}};
    for (const auto& f : fields) {
      // Only letters absent from the pattern are checked; their mask, shift and extracted value
      // must all be 0.
      if (strchr(d.pattern, f.letter)) continue;
      EXPECT_EQ(f.field.mask, 0u) << "slot " << s << " " << f.letter;
      EXPECT_EQ(f.field.shift, 0u) << "slot " << s << " " << f.letter;
      EXPECT_EQ(f.field.Get(0xFFFF), 0u) << "slot " << s << " " << f.letter;
    }
  }
}

TEST(Sh4OpDescs, GeneralRegisterFlagsAddedAtStartUp) {
  Cpu();
  EXPECT_EQ(g_sh4OpDescs[E_SH4_MOV_L_LD_R0].flags, 0x500B8u);  // mov.l @(R0,Rm),Rn
  EXPECT_EQ(g_sh4OpDescs[E_SH4_FMOV].flags, 0x5800u);  // fmov FRm,FRn: both floating-point
  EXPECT_EQ(g_sh4OpDescs[E_SH4_NOP].flags, 0u);        // nop: no fields
  EXPECT_EQ(g_sh4OpDescs[E_SH4_FMOV_S_LD].flags, 0x45008u);  // fmov.s @Rm,FRn
  // Every slot: the flags name exactly the operand kinds its form shows.
  for (int s = 0; s < kSh4OpCount; ++s) {
    const uint32_t f = g_sh4OpDescs[s].flags;
    const bool gprN = HasToken(s, "Rn") || HasToken(s, "Rn_BANK");
    const bool gprM = HasToken(s, "Rm") || HasToken(s, "Rm_BANK");
    const bool fprN = HasToken(s, "FRn") || HasToken(s, "DRn") || HasToken(s, "FVn");
    const bool fprM = HasToken(s, "FRm") || HasToken(s, "DRm") || HasToken(s, "FVm");
    EXPECT_EQ((f & E_OP_N_GPR) != 0, gprN) << kForms[s];
    EXPECT_EQ((f & E_OP_M_GPR) != 0, gprM) << kForms[s];
    EXPECT_EQ((f & E_OP_N_FPR) != 0, fprN) << kForms[s];
    EXPECT_EQ((f & E_OP_M_FPR) != 0, fprM) << kForms[s];
  }
}

// The flag bits whose instructions the instruction set names outright.
TEST(Sh4OpDescs, FlagsMatchTheInstructionsThatHaveThem) {
  auto in = [](const std::string& mnemonic, std::set<std::string> names) {
    return names.count(mnemonic) != 0;
  };
  for (int s = 0; s < kSh4OpCount; ++s) {
    const uint32_t f = g_sh4OpDescs[s].flags;
    const std::string mn = Mnemonic(s);
    const std::string form = kForms[s];
    EXPECT_EQ((f & E_OP_DELAYED) != 0,
              in(mn, {"bf/s", "bt/s", "bra", "braf", "bsr", "bsrf", "jmp", "jsr", "rts", "rte"}))
        << form;
    EXPECT_EQ((f & E_OP_DYNAMIC_TARGET) != 0, in(mn, {"braf", "rte"})) << form;
    EXPECT_EQ((f & E_OP_ENDS_REGION) != 0,
              in(mn, {"bsr", "bsrf", "jmp", "jsr", "rts", "sleep", "trapa", "frchg", "fschg"}) ||
                  form == "lds Rm,FPSCR" || form == "lds.l @Rm+,FPSCR")
        << form;
    EXPECT_EQ((f & E_OP_R0_READ_WRITE) != 0,
              form == "and #imm,R0" || form == "or #imm,R0" || form == "xor #imm,R0")
        << form;
    EXPECT_EQ((f & E_OP_FR0) != 0, mn == "fmac") << form;
    EXPECT_EQ((f & E_OP_INDEXED) != 0,
              form.find("@(R0,Rm)") != std::string::npos || form.find("@(R0,Rn)") != std::string::npos)
        << form;
    // The Rm-write flag is set exactly when the source is post-incremented (@Rm+).
    EXPECT_EQ((f & E_OP_RM_WRITE) != 0, form.find("@Rm+") != std::string::npos) << form;
    // FR0 in fmac is not an R0 token, because OperandTokens refuses an R right after F.
    EXPECT_EQ((f & (E_OP_R0 | E_OP_R0_WRITE)) != 0, HasToken(s, "R0")) << form;
  }
}

TEST(Sh4OpDescs, CycleCounts) {
  std::map<int, int> histogram;
  std::map<int, std::set<std::string>> named;
  for (int s = 0; s < kSh4OpCount; ++s) {
    int cycles = g_sh4OpDescs[s].cycles;
    ++histogram[cycles];
    // Only slots of three or more cycles are checked by name; the rest are checked through the
    // histogram alone.
    if (cycles >= 3) named[cycles].insert(kForms[s]);
  }
  // The map covers every slot, so the expected counts add up to 209 and also pin the number of
  // slots.
  EXPECT_EQ(histogram, (std::map<int, int>{{1, 161}, {2, 26}, {3, 10}, {4, 7}, {5, 2}, {7, 1}, {9, 1}, {10, 1}}));
  EXPECT_EQ(named[3], (std::set<std::string>{"dmuls.l Rm,Rn", "dmulu.l Rm,Rn", "mac.l @Rm+,@Rn+",
                                             "mac.w @Rm+,@Rn+", "mul.l Rm,Rn", "muls.w Rm,Rn",
                                             "mulu.w Rm,Rn", "ldc Rm,GBR", "ldc.l @Rm+,GBR",
                                             "tst.b #imm,@(R0,GBR)"}));
  EXPECT_EQ(named[4], (std::set<std::string>{"and.b #imm,@(R0,GBR)", "or.b #imm,@(R0,GBR)",
                                             "xor.b #imm,@(R0,GBR)", "ldc Rm,SR", "ldc.l @Rm+,SR",
                                             "sleep", "ftrv XMTRX,FVn"}));
  EXPECT_EQ(named[5], (std::set<std::string>{"tas.b @Rn", "rte"}));
  EXPECT_EQ(named[7], (std::set<std::string>{"trapa #imm"}));
  EXPECT_EQ(named[9], (std::set<std::string>{"fsqrt FRn"}));
  EXPECT_EQ(named[10], (std::set<std::string>{"fdiv FRm,FRn"}));
}

TEST(Sh4OpDescs, SlotsThatFallBackToTheirHandler) {
  const std::set<int> fallback = {
      E_SH4_SWAP_W,    E_SH4_XTRCT,       E_SH4_ADDC,       E_SH4_ADDV,        E_SH4_SUBC,
      E_SH4_SUBV,      E_SH4_NEGC,        E_SH4_CMP_STR,    E_SH4_DIV1,        E_SH4_DIV0S,
      E_SH4_DIV0U,     E_SH4_MAC_L,       E_SH4_MAC_W,      E_SH4_AND_B,       E_SH4_OR_B,
      E_SH4_TST_B,     E_SH4_XOR_B,       E_SH4_TAS_B,      E_SH4_ROTR,        E_SH4_ROTCR,
      E_SH4_SHAD,      E_SH4_SHLD,        E_SH4_CLRMAC,     E_SH4_CLRS,        E_SH4_SETS,
      E_SH4_SETT,      E_SH4_LDTLB,       E_SH4_MOVCA_L,    E_SH4_SLEEP,       E_SH4_TRAPA,
      E_SH4_FCNVDS,    E_SH4_FCNVSD,      E_SH4_LDS_FPSCR,  E_SH4_LDS_L_FPSCR, E_SH4_LDS_L_FPUL,
      E_SH4_STS_FPSCR, E_SH4_STS_FPUL,    E_SH4_STS_L_FPSCR, E_SH4_STS_L_FPUL, E_SH4_FRCHG,
      E_SH4_FSCHG,     E_SH4_FSCA};
  // std::set drops duplicates, so this size check catches an enumerator listed twice.
  ASSERT_EQ(fallback.size(), 42u);
  for (int s = 0; s < kSh4OpCount; ++s)
    EXPECT_EQ(Sh4SlotHasTranslator(s), fallback.count(s) == 0) << kForms[s];
  // Out-of-range slot numbers, including kSh4Undecodable, have no translator and map to the
  // handler translator.
  EXPECT_FALSE(Sh4SlotHasTranslator(-1));
  EXPECT_FALSE(Sh4SlotHasTranslator(kSh4OpCount));
  EXPECT_FALSE(Sh4SlotHasTranslator(kSh4Undecodable));
  EXPECT_EQ(Sh4TranslatorOf(-1), E_SH4_TRANSLATE_HANDLER);
  EXPECT_EQ(Sh4TranslatorOf(kSh4OpCount), E_SH4_TRANSLATE_HANDLER);
}

// ---------------------------------------------------------------------------

struct TRegQueryCase {
  const char* what;
  uint32_t opcode;
  std::set<uint32_t> reads, writes, overwrites;
};

TEST(Sh4OpDescs, RegisterQueries) {
  const TRegQueryCase cases[] = {
      // R0 read as the base register of a load whose implicit R0 is a pure
      // output: reported as both read and overwritten; callers ask ReadsReg
      // first.
      {"mov.b @(5,r0),r0", 0x8405, {0}, {0}, {0}},
      {"mov.b @(5,r3),r0", 0x8435, {3}, {0}, {0}},
      {"mov.l @r4+,r1", 0x6146, {4}, {1, 4}, {1}},
      {"mov.l @r4+,r4", 0x6446, {4}, {4}, {4}},
      {"mov.l @r4,r1", 0x6142, {4}, {1}, {1}},
      {"mov.l @(4,r1),r1", 0x5111, {1}, {1}, {1}},
      // The GBR loads and MOVA carry 0x40 without 0x20: no query reports
      // their R0.
      {"mov.l @(4,gbr),r0", 0xC601, {}, {}, {}},
      {"mova @(4,pc),r0", 0xC701, {}, {}, {}},
      {"mov.b r0,@(4,gbr)", 0xC004, {0}, {}, {}},
      {"and #255,r0", 0xC9FF, {0}, {0}, {}},
      {"cmp/eq #1,r0", 0x8801, {0}, {}, {}},
      {"mov.b @(r0,r2),r1", 0x012C, {0, 2}, {1}, {1}},
      {"mov.b @(r0,r2),r0", 0x002C, {0, 2}, {0}, {0}},
      {"mov.l r3,@(r0,r5)", 0x0536, {0, 3, 5}, {}, {}},
      {"mov.l r3,@-r5", 0x2536, {3, 5}, {5}, {}},
      {"mov #-1,r3", 0xE3FF, {}, {3}, {3}},
      {"add #1,r3", 0x7301, {3}, {3}, {}},
      {"mac.l @r2+,@r1+", 0x012F, {1, 2}, {1, 2}, {}},
      {"lds.l @r3+,pr", 0x4326, {3}, {3}, {}},
      {"stc.l sr,@-r3", 0x4303, {3}, {3}, {}},
      {"sts pr,r7", 0x072A, {}, {7}, {7}},
      {"jsr @r9", 0x490B, {9}, {}, {}},
      {"fmov fr2,fr1", 0xF12C, {}, {}, {}},
      {"fmov.s @(r0,r2),fr1", 0xF126, {0, 2}, {}, {}},
      {"fmov.s fr1,@-r15", 0xFF1B, {15}, {15}, {}},
      {"fmac fr0,fr1,fr2", 0xF21E, {}, {}, {}},
      {"nop", 0x0009, {}, {}, {}},
  };
  CSh4* cpu = Cpu();
  for (const TRegQueryCase& c : cases) {
    const TSh4OpDesc* d = cpu->GetDescriptor(c.opcode);
    ASSERT_NE(d, nullptr) << c.what;
    // Each of the 16 general registers is checked both ways, so a register reported but not
    // expected fails as well.
    for (uint32_t r = 0; r < 16; ++r) {
      EXPECT_EQ(d->ReadsReg(r, c.opcode), c.reads.count(r) != 0) << c.what << " r" << r;
      EXPECT_EQ(d->WritesReg(r, c.opcode), c.writes.count(r) != 0) << c.what << " r" << r;
      EXPECT_EQ(d->OverwritesReg(r, c.opcode), c.overwrites.count(r) != 0) << c.what << " r" << r;
    }
  }
}

TEST(Sh4OpDescs, OverwritingImpliesWriting) {
  CSh4* cpu = Cpu();
  int bad = 0;
  // Checked over every decodable opcode and every register: no register may be overwritten without
  // also being written.
  for (uint32_t op = 0; op < 0x10000; ++op) {
    const TSh4OpDesc* d = cpu->GetDescriptor(op);
    if (!d) continue;
    for (uint32_t r = 0; r < 16; ++r) {
      if (d->OverwritesReg(r, op) && !d->WritesReg(r, op) && ++bad <= 5)
        ADD_FAILURE() << std::hex << "opcode 0x" << op << " r" << std::dec << r;
    }
  }
  EXPECT_EQ(bad, 0);
}

// ---------------------------------------------------------------------------

uint32_t HANDLER_FASTCALL FakeRegionReadWord(uint32_t address) {
  // The upper half must not reach the caller.
  return 0xDEAD0000u | ((address >> 4) & 0xFFFF);
}

TEST(Sh4FetchOpcode, ReadsThroughTheReadWordPageTable) {
  // The page table maps 64 KiB per entry, indexed by the address's top 16 bits (0x8C011234 falls
  // in entry 0x8C01). The array is static so its address stays valid while the table points at it.
  static uint8_t page[0x10000 + 8];
  const uint32_t hostPage = 0x8C01, handlerPage = 0xA000;
  const uint32_t savedHost = g_pageTables[ReadWord][hostPage];
  const uint32_t savedHandler = g_pageTables[ReadWord][handlerPage];
  const uint32_t pageAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(page));
  // Entries are 32 bits wide and a set top bit marks a handler entry, so the host buffer must lie
  // below 2 GB to be read as a plain page.
  ASSERT_EQ(pageAddress & 0x80000000u, 0u) << "test page above 2 GB";
  g_pageTables[ReadWord][hostPage] = pageAddress;
  // Handler entries carry the function's address with bit 31 set.
  g_pageTables[ReadWord][handlerPage] =
      0x80000000u | static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&FakeRegionReadWord));

  // Bytes 09 00 in memory form the little-endian halfword 0x0009.
  page[0x1234] = 0x09;  // little-endian nop
  page[0x1235] = 0x00;
  page[0xFFFE] = 0x0B;
  page[0xFFFF] = 0x00;
  EXPECT_EQ(FetchOpcode(0x8C011234), 0x0009u);
  EXPECT_EQ(FetchOpcode(0x8C01FFFE), 0x000Bu);
  // The fake handler returns 0xDEAD above bits 4 to 19 of the address: 0xA0001230 gives
  // 0xDEAD0123, and FetchOpcode must keep only 0x0123.
  EXPECT_EQ(FetchOpcode(0xA0001230), 0x0123u);
  EXPECT_EQ(FetchOpcode(0xA000FFF0), 0x0FFFu);

  // The page tables are global, so the saved entries are put back for later tests.
  g_pageTables[ReadWord][hostPage] = savedHost;
  g_pageTables[ReadWord][handlerPage] = savedHandler;
}

}  // namespace
