// The ARM and Thumb disassembler against binutils: arm-none-eabi-objdump
// prints UAL text, so the two lines are compared by their registers and
// numbers (branch targets, literal addresses, immediates, register lists).
// Every Thumb halfword and many random ARM words are decoded in one objdump
// run each.
//
// Deliberate differences (the instruction is left out of the comparison):
//
// | instructions                                  | we print            | objdump prints          |
// |-----------------------------------------------|---------------------|-------------------------|
// | ARM condition 15 (nv)                         | "addnv" etc.        | UNDEFINED or ARMv5 forms|
// | ARM coprocessor forms (cdp, ldc, stc, mcr, mrc)| "p15, c1", LDC "[ ??? ]" | decimal numbers, ldc |
// | ARM tst/teq/cmp/cmn without S, ARM msr/mrs    | "tst r0, r1"        | UNDEFINED or other forms|
// |   spaces that ARMv4 leaves open               |                     |                         |
// | ARM halfword stores with the S bit (ldrd/strd | "strsh"             | later-architecture forms|
// |   space) and the swp space of "[ ??? ]"       |                     |                         |
// | ARM ldr/str of one register at sp!            | "ldr r4, [sp], #0x4"| "pop {r4}"              |
// | ARM forms with should-be-zero fields set     | the instruction     | UNDEFINED               |
// |   (mov/mvn Rn, tst..cmn Rd, halfword SBZ,    |                     |                         |
// |   halfword post-index with W, multiply space)|                     |                         |
// | Thumb lsr and asr with an amount of 0       | "#0x00"             | "#32"                   |
// | Thumb add/cmp/mov of two low registers        | "[ ??? ]"           | the instruction         |
// | Thumb 0xB1xx-0xBFxx but push, pop, add sp,  | "[ ??? ]"           | cbz, sxth, rev, cps, it |
// |   bkpt                                       |                     |                         |
// | ARM swp and multiply space beyond our rows   | "[ ??? ]", "strb"   | ldrex, stlex            |
// | ARM undefined space                          | "[ undefined ]"     | "udf"                   |
// | Thumb blx (0x4780-0x47FF)                    | "[ ??? ]"           | "blx"                   |
// | Thumb b with condition 14                     | "b $..."            | "udf"                   |
// | Thumb halfwords 0xE800-0xFFFF but the bl pair | "blh", "[ ??? ]"    | 32-bit Thumb-2 forms    |
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "debugger/arm_disasm.h"
#include "memory/memory_map.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"

namespace {

struct TObjdumpLine {
  std::string mnemonic;
  std::string operands;
  std::string comment;
  bool undefined = false;
};

// objdump's lines by address.
std::map<uint32_t, TObjdumpLine> RunObjdump(const std::vector<uint8_t>& bytes, bool thumb) {
  std::map<uint32_t, TObjdumpLine> lines;
  CScratchDir dir("arm_disasm");
  if (!dir.ok()) return lines;
  FILE* f = fopen("code.bin", "wb");
  if (!f) return lines;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  std::vector<std::string> argv = {"arm-none-eabi-objdump", "-D", "-z", "-b", "binary",
                                   "-m", "armv4t"};
  if (thumb) argv.push_back("-Mforce-thumb");
  argv.push_back("code.bin");
  std::string out;
  int status = 0;
  if (!RunChildProcess(argv, &out, &status)) return lines;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    // "   1c:\te59f1004 \tldr\tr1, [pc, #4]\t@ 0x28"
    const size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    const size_t bytesEnd = line.find('\t', colon + 2);
    if (bytesEnd == std::string::npos) continue;
    TObjdumpLine d;
    std::string rest = line.substr(bytesEnd + 1);
    const size_t at = rest.find('@');
    if (at != std::string::npos) {
      d.comment = rest.substr(at + 1);
      rest = rest.substr(0, at);
    }
    d.undefined = d.comment.find("UNDEFINED") != std::string::npos ||
                  d.comment.find("undefined") != std::string::npos ||
                  rest.find("undefined") != std::string::npos ||
                  d.comment.find("illegal shifter operand") != std::string::npos;
    const size_t tab = rest.find('\t');
    d.mnemonic = rest.substr(0, tab);
    if (tab != std::string::npos) d.operands = rest.substr(tab + 1);
    lines[static_cast<uint32_t>(strtoul(line.c_str(), nullptr, 16))] = d;
  }
  return lines;
}

int RegisterNumber(const std::string& name) {
  static const char* const kNames[] = {"r0", "r1", "r2",  "r3",  "r4",  "r5", "r6", "r7",
                                       "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc"};
  for (int i = 0; i < 16; ++i)
    if (name == kNames[i]) return i;
  if (name == "sb") return 9;
  if (name == "sl") return 10;
  if (name == "fp") return 11;
  if (name == "ip") return 12;
  return -1;
}

// Registers as "rN" and nonzero numbers as hex, in order; a register range
// "r2-r4" is expanded.  Numbers are "$hex", "#0xhex", "#decimal" or a bare
// "0xhex", negated after a "-" (modulo 2^32); bare decimals (coprocessor
// numbers) and other words are ignored.
std::vector<std::string> Tokens(const std::string& s) {
  std::vector<std::string> tokens;
  int lastRegister = -1;
  bool range = false;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (isalpha(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && isalnum(static_cast<unsigned char>(s[j]))) ++j;
      const int r = RegisterNumber(s.substr(i, j - i));
      if (r >= 0) {
        if (range && lastRegister >= 0)
          for (int k = lastRegister + 1; k < r; ++k) tokens.push_back("r" + std::to_string(k));
        tokens.push_back("r" + std::to_string(r));
        lastRegister = r;
      }
      range = false;
      i = j;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && isalpha(static_cast<unsigned char>(s[i + 1]))) {
      range = lastRegister >= 0 && i > 0 && isalnum(static_cast<unsigned char>(s[i - 1]));
      ++i;
      continue;
    }
    bool negative = false;
    size_t j = i;
    bool number = false;
    uint32_t value = 0;
    if (c == '$' || c == '#' || c == '-' || c == '0') {
      if (s[j] == '-') {
        negative = true;
        ++j;
      }
      const bool dollar = j < s.size() && s[j] == '$';
      const bool hash = j < s.size() && s[j] == '#';
      if (dollar || hash) ++j;
      if (j < s.size() && s[j] == '-') {
        negative = !negative;
        ++j;
      }
      if (j + 1 < s.size() && s[j] == '0' && s[j + 1] == 'x') {
        char* end = nullptr;
        value = static_cast<uint32_t>(strtoull(s.c_str() + j + 2, &end, 16));
        j = static_cast<size_t>(end - s.c_str());
        number = true;
      } else if (dollar && j < s.size() && isxdigit(static_cast<unsigned char>(s[j]))) {
        char* end = nullptr;
        value = static_cast<uint32_t>(strtoull(s.c_str() + j, &end, 16));
        j = static_cast<size_t>(end - s.c_str());
        number = true;
      } else if (hash && j < s.size() && isdigit(static_cast<unsigned char>(s[j]))) {
        char* end = nullptr;
        value = static_cast<uint32_t>(strtoull(s.c_str() + j, &end, 10));
        j = static_cast<size_t>(end - s.c_str());
        number = true;
      }
    }
    if (number) {
      if (negative) value = 0u - value;
      if (value) {
        char b[16];
        snprintf(b, sizeof b, "0x%x", value);
        tokens.push_back(b);
      }
      range = false;
      i = j;
      continue;
    }
    if (isdigit(static_cast<unsigned char>(c))) {
      while (i < s.size() && isalnum(static_cast<unsigned char>(s[i]))) ++i;
      continue;
    }
    ++i;
  }
  return tokens;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& t : v) s += t + " ";
  return s;
}

// Our line's tokens: the mnemonic and the literal's value "(=$...)" left out.
std::vector<std::string> OurTokens(const std::string& text) {
  std::string s = text.substr(std::min(text.find(' '), text.size()));
  const size_t literal = s.find(" (=$");
  if (literal != std::string::npos) s = s.substr(0, literal);
  return Tokens(s);
}

// objdump names a rotated immediate that has another encoding as
// "#imm8, rotation"; it is replaced by its value.
std::string RotatedImmediate(const std::string& operands) {
  const size_t hash = operands.rfind('#');
  if (hash == std::string::npos) return operands;
  unsigned imm = 0, rotation = 0;
  int used = 0;
  if (sscanf(operands.c_str() + hash, "#%u, %u%n", &imm, &rotation, &used) != 2 ||
      hash + used != operands.size())
    return operands;
  const uint32_t value = rotation ? (imm >> rotation) | (imm << (32 - rotation)) : imm;
  char b[16];
  snprintf(b, sizeof b, "#0x%x", value);
  return operands.substr(0, hash) + b;
}

// Fields that ARMv4 wants zero (or one) but that our table does not look at.
bool ArmShouldBeZeroSet(uint32_t op) {
  const uint32_t opcode = (op >> 21) & 15;
  if ((op & 0x0C000000) == 0 && !((op & 0x02000000) == 0 && (op & 0x90) == 0x90)) {
    if ((opcode == 13 || opcode == 15) && (op & 0x000F0000)) return true;
    if (opcode >= 8 && opcode <= 11 && (op & 0x0000F000) != 0) return true;
  }
  if ((op & 0x0E000090) == 0x00000090) {
    if ((op & 0x60) == 0) return true;
    if (!(op & 0x00400000) && (op & 0x00000F00)) return true;
    if (!(op & 0x01000000) && (op & 0x00200000)) return true;
  }
  return false;
}

// objdump's tokens: a pc-relative literal "[pc, #N]" is replaced by the
// address of its comment when we print the address; "nop" is read from its
// comment "(mov r0, r0)"; an ARM push or pop names its base sp.
std::vector<std::string> ObjdumpTokens(const TObjdumpLine& d, const std::string& ours,
                                       bool thumb) {
  std::string operands = d.operands;
  if (d.mnemonic == "nop") {
    const size_t open = d.comment.find('(');
    if (open != std::string::npos) operands = d.comment.substr(d.comment.find(' ', open));
  }
  if (thumb && d.mnemonic == "svc") operands = "#" + operands;  // decimal
  if (ours.find("[$") != std::string::npos) {
    const size_t pc = operands.find("[pc");
    const size_t close = operands.find(']', pc);
    std::string address = d.comment;
    for (char& ch : address)
      if (ch == '(' || ch == ')') ch = ' ';
    if (pc != std::string::npos && close != std::string::npos)
      operands = operands.substr(0, pc) + address + operands.substr(close + 1);
  }
  std::vector<std::string> tokens = Tokens(RotatedImmediate(operands.substr(0, operands.find_last_not_of(" \t") + 1)));
  if (!thumb && (d.mnemonic.rfind("push", 0) == 0 || d.mnemonic.rfind("pop", 0) == 0))
    tokens.insert(tokens.begin(), "r13");
  // Thumb "add sp, -#0x4" is objdump's "sub sp, #4".
  if (thumb && d.mnemonic == "sub" && ours.rfind("add sp, -", 0) == 0 && !tokens.empty() &&
      tokens.back().rfind("0x", 0) == 0) {
    const uint32_t v = static_cast<uint32_t>(strtoul(tokens.back().c_str() + 2, nullptr, 16));
    char b[16];
    snprintf(b, sizeof b, "0x%x", 0u - v);
    tokens.back() = b;
  }
  return tokens;
}

bool OursUnknown(const std::string& text) { return text == "[ ??? ]" || text == "[ undefined ]"; }

// The deliberate differences of the table at the top.
bool ArmDeliberate(uint32_t op, const std::string& ours, const TObjdumpLine& d) {
  if ((op >> 28) == 15) return true;
  if ((op & 0x0C000000) == 0x0C000000) return true;  // coprocessor space
  if ((op & 0x0D900000) == 0x01000000) return true;  // tst/teq/cmp/cmn without S
  if ((op & 0x0E100090) == 0x00000090 && (op & 0x40)) return true;  // ldrd/strd space
  // The swp and multiply space beyond our rows: objdump decodes ldrex and
  // stlex forms of later architectures there.
  if ((op & 0x0E0000F0) == 0x00000090 && ours.rfind("mul", 0) != 0 &&
      ours.rfind("mla", 0) != 0 && ours.find("mull") == std::string::npos &&
      ours.find("mlal") == std::string::npos && ours.rfind("swp", 0) != 0)
    return true;
  if (ours == "[ undefined ]" && d.mnemonic.rfind("udf", 0) == 0) return true;
  if ((ours.rfind("ldr", 0) == 0 || ours.rfind("str", 0) == 0) &&
      (d.mnemonic == "push" || d.mnemonic == "pop"))
    return true;
  return false;
}

bool ThumbDeliberate(uint32_t op) {
  if (op < 0x1800 && op >= 0x0800 && (op & 0x07C0) == 0) return true;  // lsr/asr #0 is 32
  if ((op & 0xFC00) == 0x4400 && (op & 0xC0) == 0 && (op & 0xFF00) != 0x4700) return true;
  if ((op & 0xFF00) == 0xDE00) return true;
  if ((op & 0xFF80) == 0x4780) return true;  // blx
  // Miscellaneous forms of later architectures (cbz, sxth, rev, cps, it).
  if ((op & 0xF000) == 0xB000 && !((op & 0xFF00) == 0xB000 || (op & 0xF600) == 0xB400 ||
                                   (op & 0xFF00) == 0xBE00))
    return true;
  if (op >= 0xE800 && !(op >= 0xF000 && op < 0xF800)) return true;
  return false;
}

class ArmDisasmObjdumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_waveRam;
    ram_.assign(kWaveRamSize, 0);
    g_waveRam = ram_.data();
  }
  void TearDown() override { g_waveRam = saved_; }

  uint8_t* saved_ = nullptr;
  std::vector<uint8_t> ram_;
};

// Every halfword at 4 x h, followed by the second half of a bl (offset 0)
// after a bl prefix, else by a nop ("mov r8, r8").
TEST_F(ArmDisasmObjdumpTest, EveryThumbHalfword) {
  std::vector<uint8_t> bytes(0x40000);
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const uint32_t next = (h >= 0xF000 && h < 0xF800) ? 0xF800 : 0x46C0;
    const uint32_t v = h | next << 16;
    memcpy(&bytes[h * 4], &v, 4);
  }
  const std::map<uint32_t, TObjdumpLine> lines = RunObjdump(bytes, true);
  ASSERT_GT(lines.size(), 0x10000u) << "arm-none-eabi-objdump produced nothing";
  memcpy(g_waveRam, bytes.data(), bytes.size());
  int failures = 0, compared = 0;
  for (uint32_t h = 0; h < 0x10000 && failures < 30; ++h) {
    if (ThumbDeliberate(h)) continue;
    const uint32_t address = h * 4;
    auto it = lines.find(address);
    ASSERT_NE(lines.end(), it) << std::hex << h;
    char text[kArmDisasmLineSize];
    DisassembleThumb(address, text, sizeof text, 0);
    const TObjdumpLine& d = it->second;
    bool ok;
    if (d.undefined || OursUnknown(text)) {
      ok = d.undefined && OursUnknown(text);
    } else {
      ok = OurTokens(text) == ObjdumpTokens(d, text, true);
    }
    ++compared;
    if (!ok) {
      ++failures;
      ADD_FAILURE() << std::hex << h << ": ours \"" << text << "\" [" << Join(OurTokens(text))
                    << "], objdump \"" << d.mnemonic << " " << d.operands << " @" << d.comment
                    << "\" [" << Join(ObjdumpTokens(d, text, true)) << "]";
    }
  }
  EXPECT_GT(compared, 55000);
}

TEST_F(ArmDisasmObjdumpTest, RandomArmWords) {
  const uint32_t kWords = 0x40000;  // 1 MB of sound RAM
  std::mt19937 random(20261214);
  std::vector<uint8_t> bytes(kWords * 4);
  for (uint32_t i = 0; i < kWords; ++i) {
    uint32_t v = random();
    // Mostly condition "always", as real code is.
    if (i & 1) v = (v & 0x0FFFFFFF) | 0xE0000000;
    memcpy(&bytes[i * 4], &v, 4);
  }
  const std::map<uint32_t, TObjdumpLine> lines = RunObjdump(bytes, false);
  ASSERT_GE(lines.size(), kWords) << "arm-none-eabi-objdump produced nothing";
  memcpy(g_waveRam, bytes.data(), bytes.size());
  int failures = 0, compared = 0;
  for (uint32_t i = 0; i < kWords && failures < 30; ++i) {
    const uint32_t address = i * 4;
    uint32_t op;
    memcpy(&op, &bytes[address], 4);
    auto it = lines.find(address);
    ASSERT_NE(lines.end(), it) << std::hex << address;
    char text[kArmDisasmLineSize];
    DisassembleArm(address, text, sizeof text, 0);
    const TObjdumpLine& d = it->second;
    if (ArmDeliberate(op, text, d)) continue;
    if (d.undefined && !OursUnknown(text) && ArmShouldBeZeroSet(op)) continue;
    bool ok;
    if (d.undefined || OursUnknown(text)) {
      ok = d.undefined && OursUnknown(text);
    } else {
      ok = OurTokens(text) == ObjdumpTokens(d, text, false);
    }
    ++compared;
    if (!ok) {
      ++failures;
      ADD_FAILURE() << std::hex << op << " at " << address << ": ours \"" << text << "\" ["
                    << Join(OurTokens(text)) << "], objdump \"" << d.mnemonic << " "
                    << d.operands << " @" << d.comment << "\" ["
                    << Join(ObjdumpTokens(d, text, false)) << "]";
    }
  }
  EXPECT_GT(compared, static_cast<int>(kWords / 3));
}

}  // namespace
