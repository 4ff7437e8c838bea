// The x86 disassembler against binutils' `objdump -m i386 -M intel`: every
// form the recompiler's emitter produces must decode to the same length and,
// after the normalisation below, the same text; every one- and two-byte
// opcode with representative ModRM, SIB, displacement and immediate bytes
// must decode to objdump's length.
//
// Normalisation (applied to both texts):
//
// | we print                          | objdump prints             |
// |-----------------------------------|----------------------------|
// | "ds:[eax]", "ss:[ebp+0x8]"        | "[eax]", "[ebp+0x8]"       | the default segment
// | "[ds:0x1000]"                     | "ds:0x1000"                | absolute addresses
// | "[ebx+0xffffffe0]"                | "[ebx-0x20]"               | displacements print signed
// | "[ebx]" for a zero disp8          | "[ebx+0x0]"                |
// | "[esi+ebx]"                       | "[esi+ebx*1]"              |
// | "opsize ", "rep ", "lock " names  | absorbed or "rep", "lock"  | prefix names are dropped
// | jz, jnb, setnbe, cmovc, ...       | je, jae, seta, cmovb, ...  | condition aliases
// | "retn "                           | "ret"                      |
// | "st(0)"                           | "st"                       |
// | "oword ptr"                       | "XMMWORD PTR"              |
// | ", "                              | ","                        |
// | "byte ptr [ds:0x1000]" (A0, A2)   | "ds:0x1000"                | the moffs forms carry no size
//
// Deliberate length differences (left out): the rows we print "(invalid)"
// (82, which objdump takes as 80; the opcodes of later processors) and the
// "unfinished" ones (62, FF /3, FF /5); "66 66", where the second prefix
// toggles the operand size back to 32 bits; 0F B9 "ud2b", which the older
// maps give no ModRM byte (objdump's "ud1" has one).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "recompiler/x86_emitter.h"
#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "x86dis/x86_disasm.h"

namespace {

// One line of objdump's listing: length is the count of byte pairs on the line, text what follows
// the tab after them.
struct TObjdumpInsn {
  uint32_t length = 0;
  std::string text;
};

// Returns objdump's instructions keyed by address. The scratch directory is the working directory
// only inside this call, so "code.bin" is written there and removed with it; every failure returns
// an empty map, which the tests assert against.
std::map<uint32_t, TObjdumpInsn> RunObjdump(const uint8_t* bytes, size_t size, uint32_t vma) {
  std::map<uint32_t, TObjdumpInsn> out;
  CScratchDir dir("x86_disasm");
  if (!dir.ok()) return out;
  FILE* f = fopen("code.bin", "wb");
  if (!f) return out;
  fwrite(bytes, 1, size, f);
  fclose(f);
  char adjust[32];
  snprintf(adjust, sizeof adjust, "--adjust-vma=0x%x", vma);
  std::string text;
  int status = 0;
  // -z lists runs of zero bytes instead of folding them, and --insn-width=16 keeps every byte of
  // an instruction on its one line, which the length count below relies on; --adjust-vma makes the
  // printed addresses the ones the caller chose.
  if (!RunChildProcess({"objdump", "-D", "-z", "-b", "binary", "-m", "i386", "-M", "intel",
                        "--insn-width=16", adjust, "code.bin"},
                       &text, &status))
    return out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // " 8000000:\t8d 05 00 10 00 00 \tlea    eax,ds:0x1000"
    const size_t colon = line.find(":\t");
    // Headers and blank lines have no colon followed by a tab and are skipped.
    if (colon == std::string::npos) continue;
    const size_t tab = line.find('\t', colon + 2);
    TObjdumpInsn d;
    const std::string hex = line.substr(colon + 2, tab == std::string::npos ? std::string::npos
                                                                             : tab - colon - 2);
    // Counts adjacent hex-digit pairs, stepping over the second of each: "8d 05 00 10 00 00 "
    // gives 6. The field starts after the colon, so the address is not counted.
    for (size_t i = 0; i + 1 < hex.size(); ++i)
      if (isxdigit(static_cast<unsigned char>(hex[i])) &&
          isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
        ++d.length;
        ++i;
      }
    if (tab != std::string::npos) d.text = line.substr(tab + 1);
    // The address is the leading hex number; strtoul stops at the colon.
    out[static_cast<uint32_t>(strtoul(line.c_str(), nullptr, 16))] = d;
  }
  return out;
}

// The search resumes after the inserted text, so a replacement is never rescanned and a `to` that
// contains `from` cannot loop.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// Brings both texts to one form as the table at the top lists. The steps run in order: aliases see
// the mnemonic with its prefixes gone, and the segment forms are rewritten before the displacement
// pass reads the brackets.
std::string Normalise(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // Collapse blanks; "a, b" -> "a,b".
  std::string t;
  for (char c : s) {
    if (c == '\t') c = ' ';
    // Drops leading blanks, repeated blanks and blanks after a comma: "mov    eax, ds:0x1000"
    // becomes "mov eax,ds:0x1000".
    if (c == ' ' && (t.empty() || t.back() == ' ' || t.back() == ',')) continue;
    t += c;
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // A blank before a comma, which the pass above keeps, goes too.
  ReplaceAll(t, " ,", ",");
  static const char* const kPrefixes[] = {"opsize ", "addrsize ", "rep ", "repne ", "repz ",
                                          "repnz ", "lock ", "data16 ", "addr16 ", "es ",
                                          "cs ", "ss ", "ds ", "fs ", "gs "};
  // Repeats until no name matches, so stacked prefixes such as "rep lock " all go, whatever their
  // order in the list.
  for (bool again = true; again;) {
    again = false;
    for (const char* p : kPrefixes)
      if (t.rfind(p, 0) == 0) {
        t.erase(0, strlen(p));
        again = true;
      }
  }
  static const std::map<std::string, std::string> kAliases = {
      {"jz", "je"},         {"jnz", "jne"},       {"jnb", "jae"},       {"jnbe", "ja"},
      {"jnl", "jge"},       {"jnle", "jg"},       {"setz", "sete"},     {"setnz", "setne"},
      {"setnb", "setae"},   {"setnbe", "seta"},   {"setnl", "setge"},   {"setnle", "setg"},
      {"cmovc", "cmovb"},   {"cmovnc", "cmovae"}, {"cmovz", "cmove"},   {"cmovnz", "cmovne"},
      {"cmovna", "cmovbe"}, {"cmovnl", "cmovge"}, {"cmovng", "cmovle"}, {"retn", "ret"},
  };
  // Only the first word is looked up, so an operand is never renamed; a text with no blank, such
  // as "retn", is replaced whole.
  const size_t space = t.find(' ');
  auto alias = kAliases.find(t.substr(0, space));
  if (alias != kAliases.end()) t = alias->second + (space == std::string::npos ? "" : t.substr(space));
  // "[ds:0x1000]" -> "ds:0x1000".
  for (const char* seg : {"[ds:", "[es:", "[cs:", "[ss:", "[fs:", "[gs:"}) {
    size_t at = t.find(seg);
    if (at != std::string::npos) {
      const size_t close = t.find(']', at);
      if (close != std::string::npos) t.erase(close, 1);
      t.erase(at, 1);
    }
  }
  ReplaceAll(t, "ds:[", "[");
  ReplaceAll(t, "ss:[", "[");
  // Order matters: "[esi+ebx*1+0x0]" loses "*1" on the "*1+" pass and then "+0x0", ending as
  // "[esi+ebx]".
  ReplaceAll(t, "*1]", "]");
  ReplaceAll(t, "*1+", "+");
  ReplaceAll(t, "*1-", "-");
  ReplaceAll(t, "+0x0]", "]");
  ReplaceAll(t, "st(0)", "st");
  ReplaceAll(t, "oword ptr", "xmmword ptr");
  // Signed displacements inside brackets.
  for (size_t at = t.find("+0x"); at != std::string::npos; at = t.find("+0x", at + 1)) {
    const size_t close = t.find(']', at);
    // A "+0x" with no bracket opening before it is not a displacement and is left alone.
    if (close == std::string::npos || t.find('[') > at) continue;
    const uint32_t v = static_cast<uint32_t>(strtoul(t.c_str() + at + 3, nullptr, 16));
    if (v >= 0x80000000u) {
      char b[16];
      // Values with the top bit set are negated: "[ebx+0xffffffe0]" gives 0 - 0xffffffe0 = 0x20
      // and becomes "[ebx-0x20]"; the closing bracket is kept.
      snprintf(b, sizeof b, "-0x%x", 0u - v);
      t.replace(at, close - at, b);
    }
  }
  return t;
}

// The emitter's forms: every method over registers, widths, memory modes,
// immediates around their boundaries, conditions and addresses.
void EmitForms(CX86Emitter& e) {
  // 0x7F/0x80 and 0xFFFFFF80/0xFFFFFF7F straddle the range a sign-extended byte covers, so both
  // immediate sizes get emitted.
  const uint32_t imms[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0xFFFFFFFF, 0xFFFFFFFE,
                           0xFFFFFF80, 0xFFFFFF7F, 0x80000000, 0x12345678};
  const uint32_t addresses[] = {0x00001000, 0x8C0FFFFC};
  std::vector<std::pair<uint32_t, uint32_t>> modes = {{kModeAbsolute, 0x1000},
                                                      {kModeAbsolute, 0x8C0FFFFC}};
  for (int r = 0; r < 8; ++r) {
    // Plain indirect through register 5 is left out: in ModRM, mod 00 with r/m 101 means an
    // absolute disp32 in 32-bit code, not [ebp].
    if (r != 5) modes.push_back({ModeIndirect(r), 0});
    for (uint32_t d : {0x0u, 0x7Fu, 0x80u}) modes.push_back({ModeDisp8(r), d});
    for (uint32_t d : {0x0u, 0x7Fu, 0x1234u, 0xFFFFFFE0u, 0x80000000u})
      modes.push_back({ModeDisp32(r), d});
    modes.push_back({ModeRegister(r), 0});
  }
  typedef void (CX86Emitter::*TRegMem)(int, int, uint32_t, uint32_t);
  const TRegMem regMem[] = {&CX86Emitter::MovMemReg, &CX86Emitter::MovRegMem,
                            &CX86Emitter::MovsxRegMem, &CX86Emitter::MovzxRegMem,
                            &CX86Emitter::AddRegMem, &CX86Emitter::SubRegMem,
                            &CX86Emitter::AndRegMem, &CX86Emitter::OrRegMem,
                            &CX86Emitter::XorRegMem};
  for (int w = 0; w < 2; ++w)
    for (int r = 0; r < 8; ++r)
      for (const auto& m : modes) {
        for (TRegMem fn : regMem) (e.*fn)(w, r, m.first, m.second);
        // Immediate stores take no register, so they run once per mode, on the r == 0 pass.
        if (r == 0)
          for (uint32_t imm : {0x5u, 0x80u, 0xFFFFFFFFu}) e.MovMemImm(w, m.first, m.second, imm);
        if (w) {
          e.Mov16MemReg(r, m.first, m.second);
          // Mode values with both top bits set are register operands, which LEA cannot take.
          if ((m.first & 0xC0) != 0xC0) e.LeaRegMem(1, r, m.first, m.second);
          e.MovssLoad(r, m.first, m.second);
          e.MovssStore(r, m.first, m.second);
        }
      }
  typedef void (CX86Emitter::*TRegReg)(int, int, int);
  const TRegReg regReg[] = {&CX86Emitter::MovRegReg, &CX86Emitter::XchgRegReg,
                            &CX86Emitter::AddRegReg, &CX86Emitter::AddRegRegD,
                            &CX86Emitter::SubRegReg, &CX86Emitter::AndRegReg,
                            &CX86Emitter::OrRegReg,  &CX86Emitter::XorRegReg,
                            &CX86Emitter::XorRegRegD, &CX86Emitter::CmpRegReg,
                            &CX86Emitter::TestRegReg, &CX86Emitter::MovsxRegReg,
                            &CX86Emitter::MovzxRegReg};
  typedef void (CX86Emitter::*TRegImm)(int, int, uint32_t);
  const TRegImm regImm[] = {&CX86Emitter::MovRegImm, &CX86Emitter::AddRegImm,
                            &CX86Emitter::SubRegImm, &CX86Emitter::AndRegImm,
                            &CX86Emitter::OrRegImm,  &CX86Emitter::XorRegImm,
                            &CX86Emitter::CmpRegImm};
  for (int w = 0; w < 2; ++w)
    for (int a = 0; a < 8; ++a) {
      for (int b = 0; b < 8; ++b)
        for (TRegReg fn : regReg) (e.*fn)(w, a, b);
      for (TRegImm fn : regImm)
        for (uint32_t imm : imms) (e.*fn)(w, a, imm);
      for (uint32_t n : {0u, 1u, 2u, 3u, 5u, 31u}) {
        if (!(a == 4 && (n == 2 || n == 3))) e.ShlRegImm(w, a, n);
        e.ShrRegImm(w, a, n);
        e.SarRegImm(w, a, n);
      }
      e.RclReg1(w, a);
      e.RolReg1(w, a);
      e.NegReg(w, a);
      e.NotReg(w, a);
      e.MulReg(w, a);
      e.ImulReg(w, a);
      e.DecReg(w, a);
    }
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      e.ImulRegReg(a, b);
      e.Mov16RegReg(a, b);
      e.LeaRegBaseIndex(a, b, a == 4 ? 0 : a);
      e.MovssRegReg(a, b);
      e.AddssRegReg(a, b);
      e.SubssRegReg(a, b);
      e.MulssRegReg(a, b);
      e.DivssRegReg(a, b);
      e.SqrtssRegReg(a, b);
      e.RsqrtssRegReg(a, b);
      e.UcomissRegReg(a, b);
      e.Cvttss2siRegReg(a, b);
      e.MovapsRegReg(a, b);
      e.AddpsRegReg(a, b);
      e.MovhlpsRegReg(a, b);
      e.ShufpsRegRegImm(a, b, 0x1B);
    }
    for (uint32_t d : {0x0u, 0x7Fu, 0x80u, 0xFFFFFF80u, 0x12345678u}) {
      e.LeaRegBaseDisp(a, a, d);
      e.CmpByteBaseDisp8Imm(a, d & 0xFF, 0x7F);
    }
    if (a != 4) e.MovRegScaledIndex(a, a, 0x1000);
    e.PushReg(a);
    e.PopReg(a);
    e.DivReg(a);
    e.IdivReg(a);
    e.CallReg(a);
    e.JmpReg(a);
    e.TestRegImm(a, 0x12345678);
    for (uint32_t address : addresses) {
      for (int w = 0; w < 2; ++w) {
        e.AddAbsReg(w, a, address);
        e.SubAbsReg(w, a, address);
        e.AndAbsReg(w, a, address);
        e.OrAbsReg(w, a, address);
        e.XorAbsReg(w, a, address);
      }
      e.TestAbsReg(a, address);
      e.CmpRegAbs(a, address);
      e.CmpAbsReg(a, address);
      e.ImulRegAbs(a, address);
      e.Mov16RegAbs(address, a);
      e.MovssLoadAbs(a, address);
      e.MovssStoreAbs(a, address);
      e.AddssRegAbs(a, address);
      e.SubssRegAbs(a, address);
      e.MulssRegAbs(a, address);
      e.DivssRegAbs(a, address);
      e.SqrtssRegAbs(a, address);
      e.UcomissRegAbs(a, address);
      e.AndpsRegAbs(a, address);
      e.XorpsRegAbs(a, address);
      e.Cvtsi2ssRegAbs(a, address);
      e.Cvttss2siRegAbs(address, a);
      e.MovapsLoadAbs(a, address);
      e.MovapsStoreAbs(a, address);
      e.MulpsRegAbs(a, address);
    }
  }
  for (uint32_t address : addresses) {
    for (uint32_t imm : imms) {
      e.AddMemImm(address, imm);
      e.AndAbsImm(address, imm);
      e.OrAbsImm(address, imm);
      e.XorAbsImm(address, imm);
      e.TestAbsImm(address, imm);
      for (int w = 0; w < 2; ++w) {
        e.TestAbsImmW(w, w ? imm : imm & 0xFF, address);
        e.CmpAbsImmW(w, address, w ? imm : imm & 0xFF);
      }
      e.CmpMemWordImm(address, imm & 0xFFFF);
    }
    for (int cc = 0; cc < 16; ++cc) e.SetccAbs(cc, address);
    for (uint32_t n : {0u, 1u, 5u}) {
      e.ShlAbsImm(address, n);
      e.ShrAbsImm(address, n);
      e.SarAbsImm(address, n);
    }
    e.RclAbs1(address);
    e.RolAbs1(address);
    for (int w = 0; w < 2; ++w) e.DecAbs(w, address);
    e.MulAbs(address);
    e.ImulAbs(address);
    e.DivAbs(address);
    e.IdivAbs(address);
    e.Prefetch(address);
    e.FldAbs(address);
    e.FildAbs(address);
    e.FstpAbs(address);
    e.FaddAbs(address);
    e.FmulAbs(address);
    e.FsubAbs(address);
    e.FdivAbs(address);
    e.FdivrAbs(address);
    e.CallAbs(address);
    e.JmpAbs(address);
  }
  e.PushImm(0x12345678);
  e.Faddp();
  e.Fsqrt();
  e.Ret();
  // Each condition gets a backward jump to offset 0, a forward jump patched to land on the next
  // instruction and a jump to a label defined right after it; label 1 is defined anew for every
  // condition.
  for (int cc = 0; cc < 16; ++cc) {
    e.JccToOffset(cc, 0);
    e.PatchRel32(e.JccForward(cc), e.codeSize);
    e.JccToLabel(cc, 1);
    e.DefineLabel(1);
  }
  e.JmpToOffset(0);
  e.CallToOffset(16);
  // The forward jump lands on the next instruction; the forward call is patched to offset 0.
  e.PatchRel32(e.JmpForward(), e.codeSize);
  e.PatchRel32(e.CallForward(), 0);
  e.JmpToLabel(2);
  e.DefineLabel(2);
  e.AlignWithInt3(16);
}

TEST(X86DisasmObjdump, EveryEmitterForm) {
  // 1 MiB is the room given to every form; bufferOverrun is asserted false so that no form was cut
  // short.
  std::vector<uint8_t> buffer(1 << 20);
  CX86Emitter e;
  e.AttachBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
  EmitForms(e);
  ASSERT_FALSE(e.bufferOverrun);
  ASSERT_GT(e.codeSize, 10000u);
  // The buffer's own address is the disassembly address on both sides, so relative branch targets
  // print alike; the cast to uint32_t needs pointers of 32 bits.
  const uint32_t vma = reinterpret_cast<uint32_t>(buffer.data());
  const std::map<uint32_t, TObjdumpInsn> theirs = RunObjdump(buffer.data(), e.codeSize, vma);
  ASSERT_FALSE(theirs.empty()) << "objdump produced nothing";
  CX86Disasm d;
  int failures = 0, count = 0;
  // Walks our instruction boundaries; each must also start one of objdump's, and the first that
  // does not stops the walk, since every later address would be out of step. At most 30 mismatches
  // are reported.
  for (uint32_t at = 0; at < e.codeSize && failures < 30;) {
    char text[256];
    const uint32_t n = d.Disassemble(1, vma + at, buffer.data() + at, text, sizeof text,
                                     e.codeSize - at);
    auto it = theirs.find(vma + at);
    if (it == theirs.end()) {
      ADD_FAILURE() << "objdump has no instruction at +" << at << " (ours: " << text << ")";
      break;
    }
    ++count;
    std::string ours = text;
    // objdump prints the moffs forms A0 and A2 without a size, so ours drops "byte ptr ".
    if (buffer[at] == 0xA0 || buffer[at] == 0xA2) ReplaceAll(ours, "byte ptr ", "");
    if (n != it->second.length || Normalise(ours) != Normalise(it->second.text)) {
      ++failures;
      char bytes[64] = {0};
      // At most 15 bytes, the x86 limit for one instruction, each as "XX " in three characters.
      for (uint32_t i = 0; i < it->second.length && i < 15; ++i)
        snprintf(bytes + 3 * i, 4, "%02X ", buffer[at + i]);
      ADD_FAILURE() << "+" << at << " " << bytes << ": ours \"" << text << "\" (" << n
                    << "), objdump \"" << it->second.text << "\" (" << it->second.length
                    << ")\n  normalised: \"" << Normalise(text) << "\" vs \""
                    << Normalise(it->second.text) << "\"";
    }
    // A zero length still advances one byte so the loop cannot stall.
    at += n ? n : 1;
  }
  EXPECT_GT(count, 10000);
}

// Each opcode in a 16-byte slot, followed by one of the representative
// tails and padded with NOPs; the lengths at the slot starts are compared.
TEST(X86DisasmObjdump, LengthsOfEveryOpcode) {
  // The first byte of each tail is a ModRM for opcodes that take one: C1 a register, 05 an
  // absolute disp32, 44 24 08 an SIB with disp8, 84 88 an SIB with disp32, 00 a plain [eax], 5C 45
  // 00 an SIB with disp8; the remaining bytes serve as immediates.
  const std::vector<std::vector<uint8_t>> tails = {
      {0xC1, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
      {0x05, 0x78, 0x56, 0x34, 0x12, 0x11, 0x22, 0x33, 0x44},
      {0x44, 0x24, 0x08, 0x11, 0x22, 0x33, 0x44},
      {0x84, 0x88, 0x78, 0x56, 0x34, 0x12, 0x11, 0x22, 0x33, 0x44},
      {0x00, 0x11, 0x22, 0x33, 0x44},
      {0x5C, 0x45, 0x00, 0xB4, 0x22, 0x33, 0x44},
  };
  std::vector<std::vector<uint8_t>> starts;
  for (uint32_t op = 0; op < 256; ++op) {
    // 0x0F is the two-byte escape, covered by the loop below.
    if (op == 0x0F) continue;
    starts.push_back({static_cast<uint8_t>(op)});
    // A second 0x66 toggles the operand size back (deliberate).
    if (op != 0x66) starts.push_back({0x66, static_cast<uint8_t>(op)});
  }
  // Every second byte with no prefix and with 66, F2 and F3: 1024 starts.
  for (uint32_t op = 0; op < 256; ++op)
    for (uint8_t prefix : {0x00, 0x66, 0xF2, 0xF3}) {
      if (prefix)
        starts.push_back({prefix, 0x0F, static_cast<uint8_t>(op)});
      else
        starts.push_back({0x0F, static_cast<uint8_t>(op)});
    }
  std::vector<uint8_t> code;
  // Each start with each tail fills one 16-byte slot: 1533 starts by 6 tails give 9198 slots. The
  // NOP padding is one byte per instruction, so wherever an instruction inside a slot ends,
  // objdump reaches the next slot start on a boundary.
  for (const auto& s : starts)
    for (const auto& t : tails) {
      std::vector<uint8_t> slot(s);
      slot.insert(slot.end(), t.begin(), t.end());
      slot.resize(16, 0x90);
      code.insert(code.end(), slot.begin(), slot.end());
    }
  const std::map<uint32_t, TObjdumpInsn> theirs = RunObjdump(code.data(), code.size(), 0);
  ASSERT_FALSE(theirs.empty()) << "objdump produced nothing";
  CX86Disasm d;
  int failures = 0, compared = 0;
  for (uint32_t at = 0; at < code.size() && failures < 40; at += 16) {
    char text[256];
    // The limit of 16 keeps our decoder within the slot; only the length at the slot start is
    // compared, not the text.
    const uint32_t n = d.Disassemble(1, at, code.data() + at, text, sizeof text, 16);
    // The rows we mark invalid or unfinished and ud2b are the deliberate length differences.
    if (n == 0 || strstr(text, "(invalid)") || strstr(text, "unfinished") ||
        strstr(text, "ud2b"))
      continue;
    auto it = theirs.find(at);
    ASSERT_NE(theirs.end(), it) << at;
    // Opcodes objdump cannot decode are not compared either.
    if (it->second.text.find("(bad)") != std::string::npos) continue;
    ++compared;
    if (n != it->second.length) {
      ++failures;
      char bytes[64] = {0};
      for (uint32_t i = 0; i < 15; ++i) snprintf(bytes + 3 * i, 4, "%02X ", code[at + i]);
      ADD_FAILURE() << bytes << ": ours \"" << text << "\" (" << n << "), objdump \""
                    << it->second.text << "\" (" << it->second.length << ")";
    }
  }
  // More than 4000 compared slots show that the skips did not swallow most of the table.
  EXPECT_GT(compared, 4000);
}

}  // namespace
