// The SH-4 disassembler against binutils' over every opcode at both halves of
// a longword, through the table of the spellings in which we deliberately
// differ; the edge cases of operand rendering.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "debugger/sh4_disasm.h"
#include "sh4/sh4.h"
#include "support/sh4_objdump.h"

namespace {

CSh4* Cpu() { return DecodeCpu(); }

std::string Text(const CSh4Disasm& disasm, uint32_t opcode, uint32_t pc) {
  char text[kSh4DisasmTextSize];
  int len = disasm.Disassemble(opcode, text, pc);
  EXPECT_EQ(len, static_cast<int>(strlen(text)));
  return text;
}

// --- the spellings in which we differ from binutils --------------------------

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Replaces each register of `prefix` (lower case, followed by its decimal
// number) by the number times `factor`.
std::string ScaleRegisterNumbers(const std::string& s, const char* prefix, unsigned factor) {
  std::string out;
  size_t len = strlen(prefix);
  for (size_t pos = 0; pos < s.size();) {
    if (s.compare(pos, len, prefix) == 0 && pos + len < s.size() && isdigit(static_cast<unsigned char>(s[pos + len]))) {
      char* end;
      unsigned long k = strtoul(s.c_str() + pos + len, &end, 10);
      out += prefix + std::to_string(k * factor);
      pos = static_cast<size_t>(end - s.c_str());
    } else {
      out += s[pos++];
    }
  }
  return out;
}

struct TSpelling {
  const char* what;
  std::function<std::string(const std::string&)> toObjdump;
};

// Applied in order to our line (after "unknown" lines, which map whole).
const TSpelling kSpellings[] = {
    {"size suffix of the memory forms of lds (ours none, binutils .l)",
     [](const std::string& s) { return StartsWith(s, "lds @") ? "lds.l @" + s.substr(5) : s; }},
    {"bf/s and bt/s are binutils' bf.s and bt.s",
     [](const std::string& s) {
       return StartsWith(s, "bf/s ") || StartsWith(s, "bt/s ") ? s.substr(0, 2) + ".s" + s.substr(4) : s;
     }},
    {"fmov.s is binutils' fmov (it does not know FPSCR.SZ)",
     [](const std::string& s) { return StartsWith(s, "fmov.s ") ? "fmov" + s.substr(6) : s; }},
    {"register names in upper case", [](const std::string& s) { return Lower(s); }},
    {"a tab after the mnemonic",
     [](const std::string& s) {
       std::string t = s;
       size_t blank = t.find(' ');
       if (blank != std::string::npos) t[blank] = '\t';
       return t;
     }},
    {"branch targets without 0x",
     [](const std::string& s) {
       for (const char* m : {"bf\t", "bt\t", "bf.s\t", "bt.s\t", "bra\t", "bsr\t"})
         if (StartsWith(s, m)) return std::string(m) + "0x" + s.substr(strlen(m));
       return s;
     }},
    {"PC-relative data as @(ADDRESS), binutils 0xaddress",
     [](const std::string& s) {
       size_t open = s.find("@(");
       if (open == std::string::npos) return s;
       size_t close = s.find(')', open);
       std::string inner = s.substr(open + 2, close - open - 2);
       if (inner.find(',') != std::string::npos) return s;
       return s.substr(0, open) + "0x" + inner + s.substr(close + 1);
     }},
    {"displacements as encoded, binutils scales by the access size",
     [](const std::string& s) {
       size_t open = s.find("@(");
       if (open == std::string::npos || !isdigit(static_cast<unsigned char>(s[open + 2]))) return s;
       size_t dot = s.find('.');
       unsigned scale = dot != std::string::npos && s[dot + 1] == 'w' ? 2 : dot != std::string::npos && s[dot + 1] == 'l' ? 4 : 1;
       char* end;
       unsigned long d = strtoul(s.c_str() + open + 2, &end, 10);
       return s.substr(0, open + 2) + std::to_string(d * scale) + std::string(end);
     }},
    {"DRk by its pair number, binutils by its first register", [](const std::string& s) { return ScaleRegisterNumbers(s, "dr", 2); }},
    {"FVk by its vector number, binutils by its first register", [](const std::string& s) { return ScaleRegisterNumbers(s, "fv", 4); }},
};

// The SH-4A-only forms binutils decodes and an SH-4 does not.
bool IsSgrLoad(uint32_t op) { return (op & 0xF0FF) == 0x403A || (op & 0xF0FF) == 0x4036; }

std::string ToObjdumpSpelling(const std::string& ours) {
  if (StartsWith(ours, "unknown ")) {
    char buf[16];
    snprintf(buf, sizeof buf, ".word 0x%04lx", strtoul(ours.c_str() + 8, nullptr, 16));
    return buf;
  }
  std::string s = ours;
  for (const TSpelling& spelling : kSpellings) s = spelling.toObjdump(s);
  return s;
}

class Sh4DisasmOverEveryOpcode : public testing::TestWithParam<uint32_t> {};

TEST_P(Sh4DisasmOverEveryOpcode, AgreesWithBinutilsUpToTheDeliberateSpellings) {
  if (!ToolAvailable("sh4-linux-gnu-objdump")) GTEST_SKIP() << "sh4-linux-gnu-objdump not installed";
  const uint32_t vma = GetParam();
  std::vector<std::string> theirs;
  std::string error;
  ASSERT_TRUE(DisassembleAllOpcodes(vma, &theirs, &error)) << error;

  CSh4Disasm disasm;
  disasm.Init(Cpu());
  int mismatches = 0, sgr = 0, unknown = 0;
  for (uint32_t op = 0; op < 0x10000; ++op) {
    const uint32_t pc = vma + 2 * op;
    const std::string ours = Text(disasm, op, pc);
    ASSERT_LT(ours.size(), kSh4DisasmTextSize);
    if (IsSgrLoad(op)) {
      EXPECT_EQ(ours, "unknown " + [&] { char b[8]; snprintf(b, sizeof b, "%x", op); return std::string(b); }());
      ++sgr;
      continue;
    }
    if (StartsWith(ours, "unknown ")) ++unknown;
    const std::string expected = ToObjdumpSpelling(ours);
    if (expected != theirs[op] && ++mismatches <= 20)
      ADD_FAILURE() << std::hex << "opcode 0x" << op << " at 0x" << pc << ": ours \"" << ours
                    << "\" (as binutils would spell it \"" << expected << "\"), binutils \"" << theirs[op] << "\"";
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(sgr, 32);
  EXPECT_EQ(unknown, 65536 - 59001 - 32);
}

// Every opcode sits once at a pc that is a multiple of 4 and once at one that
// is 2 more; at 0 the negative branches wrap below address 0.
INSTANTIATE_TEST_SUITE_P(BothHalvesOfALongword, Sh4DisasmOverEveryOpcode,
                         testing::Values(0u, 0x8C010002u));

// --- edge cases ----------------------------------------------------------------

TEST(Sh4Disasm, RendersTheOperandEdgeCases) {
  struct TCase {
    uint16_t opcode;
    uint32_t pc;
    const char* text;
  };
  const TCase cases[] = {
      {0xFFFF, 0x8C010000, "unknown ffff"},
      {0x0009, 0x8C010000, "nop"},
      // Immediates: signed for mov, add and cmp/eq, unsigned bytes otherwise.
      {0xE380, 0x8C010000, "mov #-128,R3"},
      {0x7EFF, 0x8C010000, "add #-1,R14"},
      {0x88FF, 0x8C010000, "cmp/eq #-1,R0"},
      {0xC9FF, 0x8C010000, "and #255,R0"},
      {0xC380, 0x8C010000, "trapa #128"},
      // PC-relative data: longword forms from pc rounded down to 4.
      {0x9205, 0x8C010002, "mov.w @(8C010010),R2"},
      {0xD205, 0x8C010002, "mov.l @(8C010018),R2"},
      {0xC7FF, 0x8C010002, "mova @(8C010400),R0"},
      // Branches: sign-extended displacements, 32-bit wrap.
      {0x8BFF, 0x8C010002, "bf 8c010004"},
      {0x8B80, 0x8C010002, "bf 8c00ff06"},
      {0xA880, 0x8C010002, "bra 8c00f106"},
      {0xBFFF, 0x8C010002, "bsr 8c010004"},
      {0xA800, 0x00000000, "bra fffff004"},
      {0x8F80, 0x00000002, "bf/s ffffff06"},
      // Displacements as encoded.
      {0x1EFF, 0x8C010000, "mov.l R15,@(15,R14)"},
      {0xC2FF, 0x8C010000, "mov.l R0,@(255,GBR)"},
      {0x85FF, 0x8C010000, "mov.w @(15,R15),R0"},
      {0x5EF3, 0x8C010000, "mov.l @(3,R15),R14"},
      // The bank register takes its place in the text's order.
      {0x4FEE, 0x8C010000, "ldc R15,R6_BANK"},
      {0x0EF2, 0x8C010000, "stc R7_BANK,R14"},
      // Vector and pair numbers.
      {0xF9ED, 0x8C010000, "fipr FV1,FV2"},
      {0xFCFD, 0x8C010000, "fsca FPUL,DR6"},
      {0xFEBD, 0x8C010000, "fcnvds DR7,FPUL"},
      {0xF4AD, 0x8C010000, "fcnvsd FPUL,DR2"},
      {0xFDFD, 0x8C010000, "ftrv XMTRX,FV3"},
      {0xF12E, 0x8C010000, "fmac FR0,FR2,FR1"},
      // Memory forms of lds without a size, floating-point moves always single.
      {0x4F26, 0x8C010000, "lds @R15+,PR"},
      {0xF218, 0x8C010000, "fmov.s @R1,FR2"},
      // The SH-4A's SGR loads are not SH-4 instructions.
      {0x403A, 0x8C010000, "unknown 403a"},
  };
  CSh4Disasm disasm;
  disasm.Init(Cpu());
  for (const TCase& c : cases)
    EXPECT_EQ(Text(disasm, c.opcode, c.pc), c.text) << std::hex << "opcode 0x" << c.opcode;
  // Only the low halfword is the instruction.
  EXPECT_EQ(Text(disasm, 0xABCD0009, 0), "nop");
  EXPECT_EQ(Text(disasm, 0x1FFFF, 0), "unknown ffff");
}

TEST(Sh4Disasm, DoubleFromPairJoinsHighAndLowWords) {
  EXPECT_EQ(DoubleFromPair(0x3FF00000, 0), 1.0);
  EXPECT_EQ(DoubleFromPair(0xC0000000, 0), -2.0);
  // The low word is the low half of the mantissa: 1 + 2^-52.
  EXPECT_EQ(DoubleFromPair(0x3FF00000, 1), 1.0 + 1.0 / 4503599627370496.0);
}

}  // namespace
