// The x86 emitter, checked against the binutils x86 disassembler: every form,
// every register, every memory-operand mode, every condition code and both
// widths is emitted, decoded by objdump and compared for meaning (mnemonic
// and operands) and length (each case must decode into exactly its own
// bytes).  Encodings that the recompiler's generated code depends on byte for
// byte are checked as golden bytes.
//
// The expected texts are written the way objdump prints the instruction.
// Where that differs from plain Intel syntax on purpose, it is listed here:
//
// | objdump prints                         | plain meaning          | why                                 |
// |----------------------------------------|------------------------|-------------------------------------|
// | mov eax,ds:0x1000                      | mov eax,[0x1000]       | the A0-A3 (and 66 A1) forms carry   |
// |                                        |                        | no operand-size text                |
// | DWORD PTR ds:0x1000                    | DWORD PTR [0x1000]     | absolute operands print a segment   |
// | [ebx+0x0]                              | [ebx] (disp8 of 0)     | an explicit zero displacement       |
// | [ebx-0x20]                             | [ebx+0xffffffe0]       | displacements print signed          |
// | lea eax,[ebx*4+0x0]                    | lea eax,[ebx*4]        | SIB without base has a disp32       |
// | lea eax,[esi+ebx*1]                    | lea eax,[esi+ebx]      | SIB index prints its scale          |
// | add ebx,0xffffffff                     | add ebx,-1             | immediates print unsigned, widened  |
// |                                        |                        | to the operand size                 |
// | shr ebx,1 / shl DWORD PTR ds:..,0x1    |                        | D0/D1 print ",1"; C0/C1 print "0x1" |
// | je 0x8041234 / call 0x8040000          | rel8/rel32 jumps       | the target is printed; objdump is   |
// |                                        |                        | told the buffer's real address      |
// | prefetcht0 BYTE PTR ds:0x1000          |                        | objdump names a byte operand        |
// | xchg ah,al                             | XCHG is symmetric      | the ModRM rm operand is printed     |
// |                                        |                        | first                               |
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recompiler/x86_emitter.h"

namespace {

// Register names indexed by the x86 register number, the same number the emitter takes and writes
// into ModRM and SIB fields. In kR8, numbers 4 to 7 are the high bytes because no REX prefix
// exists in 32-bit code. Each table is spelled the way objdump prints it, so expected texts can be
// built by plain concatenation.
const char* const kR32[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
const char* const kR16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char* const kR8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char* const kXmm[8] = {"xmm0", "xmm1", "xmm2", "xmm3",
                             "xmm4", "xmm5", "xmm6", "xmm7"};
// Condition suffixes indexed by the 4-bit x86 condition number. They use objdump's spelling (b,
// ae, e, ne rather than c, nc, z, nz), so "j" + kCc[cc] and "set" + kCc[cc] match the decoded text
// exactly.
const char* const kCc[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                             "s", "ns", "p", "np", "l", "ge", "le", "g"};

// Lowercase hex with a 0x prefix and no padding, the form objdump uses for immediates,
// displacements and targets. For example, 0xFFFFFFE0 becomes "0xffffffe0" and 0 becomes "0x0".
std::string Hex(uint32_t v) {
  char b[16];
  snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// A displacement printed with an explicit sign, as objdump prints it inside brackets: -32 gives
// "-0x20" and 0 gives "+0x0". The magnitude is negated in unsigned arithmetic, so INT32_MIN works
// too: 0u - 0x80000000 is 0x80000000, printed "-0x80000000".
std::string Signed(int32_t d) {
  return d < 0 ? "-" + Hex(0u - static_cast<uint32_t>(d)) : "+" + Hex(static_cast<uint32_t>(d));
}

// Throughout the file, w = 0 means byte operands and any other w means dword operands.
std::string RegName(int w, int r) { return w ? kR32[r] : kR8[r]; }
const char* SizeName(int w) { return w ? "DWORD" : "BYTE"; }
// A byte form prints only its low immediate byte, so 0xFFFFFFFF passed with w = 0 is expected as
// "0xff".
uint32_t Width(int w, uint32_t v) { return w ? v : (v & 0xFF); }
// True when v, read as a signed dword, fits a sign-extended imm8. For example, 0xFFFFFF80 (-128)
// and 0x7F fit, while 0x80 and 0xFFFFFF7F (-129) do not. The sweeps use this to predict when a
// dword form takes the 3-byte imm8 encoding.
bool IsInt8(uint32_t v) {
  return static_cast<int32_t>(v) >= -128 && static_cast<int32_t>(v) <= 127;
}

// With an empty size the text has no "PTR" part. That matches the moffs MOV forms and LEA, which
// objdump prints without an operand size.
std::string Abs(const char* size, uint32_t address) {
  return (size[0] ? std::string(size) + " PTR " : std::string()) + "ds:" + Hex(address);
}

// The operand that (mode, disp) means, as objdump prints it.  `regs` names
// the register operand of mode 0xC0 + r.
std::string Mem(const char* size, uint32_t mode, uint32_t disp, const char* const* regs) {
  // The mode code is a ModRM byte whose reg field is zero: mod in bits 6 and 7, rm in bits 0 to 2.
  // The caller supplies the reg field separately.
  const uint32_t mod = mode & 0xC0, rm = mode & 7;
  // Mod 3 is a register operand, named from the caller's table so that byte, word, dword and XMM
  // registers each print correctly.
  if (mod == 0xC0) return regs[rm];
  const std::string pre = size[0] ? std::string(size) + " PTR " : std::string();
  // Mod 0 with rm 5 has no base register; it is a bare disp32, which objdump shows as an absolute
  // ds: operand.
  if (mod == 0 && rm == 5) return pre + "ds:" + Hex(disp);
  // Rm 4 names ESP here. The emitter adds a SIB byte with no index, and objdump prints that as a
  // plain [esp].
  const std::string base = kR32[rm];
  if (mod == 0) return pre + "[" + base + "]";
  // A disp8 mode keeps only the low displacement byte, read signed. So ModeDisp8 with 0x80 is
  // expected as "-0x80" and with 0x7F as "+0x7f".
  if (mod == 0x40) return pre + "[" + base + Signed(static_cast<int8_t>(disp)) + "]";
  // A disp32 mode with a zero displacement is expected to shrink to [base]. EBP is the exception
  // and keeps "+0x0": mod 0 with rm 5 would mean an absolute address, so an explicit disp8 of zero
  // is needed. The golden table shows the same for [ebx+0] and [ebp+0].
  if (disp == 0) return pre + "[" + base + (rm == 5 ? "+0x0" : "") + "]";
  return pre + "[" + base + Signed(static_cast<int32_t>(disp)) + "]";
}

// Bytes of ModRM, SIB and displacement that (mode, disp) takes: the
// displacement sizes of the mode table, plus the SIB byte an ESP base needs.
uint32_t ModRmLength(uint32_t mode, uint32_t disp) {
  const uint32_t mod = mode & 0xC0, rm = mode & 7;
  // One byte for ModRM, plus the SIB byte that every ESP-based memory operand needs.
  const uint32_t modrm = 1 + (rm == 4 ? 1 : 0);
  if (mod == 0xC0) return 1;
  // An absolute operand is the ModRM byte plus its four address bytes.
  if (mod == 0 && rm == 5) return 5;
  if (mod == 0) return modrm;
  if (mod == 0x40) return modrm + 1;
  // This mirrors the zero shrink in Mem. A disp32 of zero takes no displacement, except with EBP,
  // which takes ModRM plus a zero disp8 (2 bytes); with ESP the total is ModRM plus SIB, also 2.
  // Any other disp32 keeps all four bytes, even 0x7F, because only zero is shortened.
  if (disp == 0) return rm == 5 ? 2 : modrm;
  return modrm + 4;
}

// A memory or register operand as the old-style emitter methods take it: a mode code from the
// kMode/Mode* helpers, plus a displacement, which is the address itself when the mode is
// kModeAbsolute.
struct TMem {
  uint32_t mode;
  uint32_t disp;
};

// Every mode code of the operand table with zero, small, sign-boundary and
// large displacements; ESP as a base and EBP with a zero displacement
// included.
std::vector<TMem> MemOperands(bool withRegisters) {
  // Two absolute addresses: a small one and one with the top bit set, which must still print
  // unsigned.
  std::vector<TMem> v = {{kModeAbsolute, 0x00001000}, {kModeAbsolute, 0x8C0FFFFC}};
  // EBP is left out of the indirect modes because mod 0 with rm 5 is the absolute encoding, not
  // [ebp].
  for (int r = 0; r < 8; ++r)
    if (r != 5) v.push_back({ModeIndirect(r), 0});
  // 0x80 under a disp8 mode checks that only the low byte is written and that it reads as -128.
  for (int r = 0; r < 8; ++r)
    for (uint32_t d : {0x0u, 0x7Fu, 0x80u}) v.push_back({ModeDisp8(r), d});
  // Zero checks the shrink to [base]. 0x7F checks that a small disp32 stays four bytes. 0xFFFFFFE0
  // checks negative printing, and 0x80000000 checks the sign boundary.
  for (int r = 0; r < 8; ++r)
    for (uint32_t d : {0x0u, 0x7Fu, 0x1234u, 0xFFFFFFE0u, 0x80000000u})
      v.push_back({ModeDisp32(r), d});
  // Register operands are added only for forms that accept them (LEA, for example, does not).
  if (withRegisters)
    for (int r = 0; r < 8; ++r) v.push_back({ModeRegister(r), 0});
  return v;
}

// Immediates around every boundary the forms choose by.
const uint32_t kImmediates[] = {0,          1,          2,          0x7F,       0x80,
                                0xFF,       0x100,      0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFF80,
                                0xFFFFFF7F, 0x80000000, 0x12345678};

// The absolute addresses for the abs-form sweeps: a low one and a high one whose top bit must not
// print as negative.
const uint32_t kAddresses[] = {0x00001000, 0x8C0FFFFC};

// One line of objdump output. The address is already shifted by --adjust-vma. The length counts
// the hex byte pairs on the line, and the text is the mnemonic and operands with each run of
// spaces or tabs reduced to one space.
struct TDecoded {
  uint32_t address;
  uint32_t length;
  std::string text;
};

// objdump's decode of `size` bytes placed at host address `vma`.
std::vector<TDecoded> Disassemble(const uint8_t* bytes, size_t size, uint32_t vma) {
  // The bytes go through a temporary file because objdump reads only files. If the file cannot be
  // made, the result is empty, which RunCases turns into a failure whenever code was written.
  std::vector<TDecoded> out;
  char path[] = "/tmp/x86_emitter_test_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return out;
  size_t done = 0;
  // write may store fewer bytes than asked, so the loop continues from where it stopped. An error
  // or a zero-byte write ends it, and objdump then decodes whatever reached the file.
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  char cmd[512];
  // The buffer is disassembled as a raw 32-bit image (-b binary -m i386) in Intel syntax. -z stops
  // objdump from eliding runs of zero bytes, such as unpatched rel32 fields. --insn-width=16 keeps
  // every byte of an instruction on one line, so the byte count equals the length. --adjust-vma
  // makes printed addresses and jump targets the buffer's real host address.
  snprintf(cmd, sizeof cmd,
           "objdump -D -z -b binary -m i386 -M intel --insn-width=16 --adjust-vma=0x%x %s",
           vma, path);
  FILE* pipe = popen(cmd, "r");
  if (pipe) {
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
      // " 8000000:\t8d 05 00 10 00 00 \t\tlea    eax,ds:0x1000"
      char* colon = strchr(line, ':');
      char* tab1 = strchr(line, '\t');
      // Header lines and "<.data>:" label lines also contain a colon. Only instruction lines have
      // the colon followed immediately by a tab.
      if (!colon || !tab1 || colon + 1 != tab1) continue;
      char* tab2 = strchr(tab1 + 1, '\t');
      // A line without a second tab has no mnemonic and is skipped.
      if (!tab2) continue;
      TDecoded d;
      // strtoul skips the leading spaces and reads the hex address up to the colon.
      d.address = static_cast<uint32_t>(strtoul(line, nullptr, 16));
      d.length = 0;
      // Each pair of adjacent hex digits between the two tabs is one byte. The extra ++p skips the
      // pair's second digit, so the spaces between pairs are never counted.
      for (char* p = tab1 + 1; p < tab2; ++p)
        if (isxdigit(static_cast<unsigned char>(p[0])) &&
            isxdigit(static_cast<unsigned char>(p[1]))) {
          ++d.length;
          ++p;
        }
      std::string text;
      bool space = false;
      // Whitespace is squeezed: a space is added only between two printed words, so leading and
      // trailing blanks disappear. For example, "lea    eax,ds:0x1000" becomes "lea
      // eax,ds:0x1000".
      for (char* p = tab2 + 1; *p && *p != '\n'; ++p) {
        if (*p == ' ' || *p == '\t') {
          space = !text.empty();
          continue;
        }
        if (space) text += ' ';
        space = false;
        text += *p;
      }
      d.text = text;
      out.push_back(d);
    }
    pclose(pipe);
  }
  // The temporary file is removed on every path after it was created, including when popen fails.
  unlink(path);
  return out;
}

// One emitter call or small sequence, with the instruction texts and total length expected from
// it.
struct TCase {
  std::string name;
  // Called on the shared emitter with the cursor wherever the previous case left it.
  std::function<void(CX86Emitter&)> emit;
  // Instruction texts in order; "{next}" stands for the address after the
  // case; alternatives are separated by '|'.
  std::vector<std::string> expect;
  int length;  // total bytes, -1 when the form does not fix it
};

// Tries each '|'-separated alternative in turn and replaces the first "{next}" in each with the
// hex address just after the case. For example, "lea eax,[esi+ebx*1]|lea eax,[ebx+esi*1]" accepts
// either order of base and index.
bool TextMatches(const std::string& expected, const std::string& actual, uint32_t next) {
  size_t start = 0;
  while (true) {
    size_t bar = expected.find('|', start);
    std::string alt = expected.substr(start, bar == std::string::npos ? std::string::npos
                                                                      : bar - start);
    size_t at = alt.find("{next}");
    if (at != std::string::npos) alt.replace(at, 6, Hex(next));
    if (alt == actual) return true;
    if (bar == std::string::npos) return false;
    start = bar + 1;
  }
}

// Uppercase bytes followed by spaces, used only in failure messages.
std::string HexBytes(const uint8_t* p, uint32_t n) {
  std::string s;
  for (uint32_t i = 0; i < n; ++i) {
    char b[4];
    snprintf(b, sizeof b, "%02X ", p[i]);
    s += b;
  }
  return s;
}

// Emits every case into one buffer, decodes it once and checks each case.
void RunCases(const std::vector<TCase>& cases) {
  // 24 bytes per case is more than any case here is expected to write; the longest expected case
  // is 10 bytes. The extra 64 bytes keep the emitter's room check from tripping on the last cases.
  // Zero fill means nothing stray follows the code.
  std::vector<uint8_t> buffer(cases.size() * 24 + 64, 0);
  CX86Emitter e;
  e.AttachBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
  // Each case's start and end offset. A case that writes nothing has equal ends, and its expected
  // list must then be empty.
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  for (const TCase& c : cases) {
    const uint32_t start = e.codeSize;
    c.emit(e);
    spans.push_back(std::make_pair(start, e.codeSize));
  }
  // The buffer's real address is the base for decoding, so rel32 jumps and calls to host addresses
  // print the same targets the expected texts name. The cast requires a 32-bit host pointer.
  const uint32_t vma = reinterpret_cast<uint32_t>(buffer.data());
  // Everything is decoded in one objdump run. A case that writes wrong bytes therefore also shows
  // up as a decode problem at the start of the next case.
  std::vector<TDecoded> decoded = Disassemble(buffer.data(), e.codeSize, vma);
  // When no case wrote anything, an empty decode is correct and is not treated as a failure.
  if (e.codeSize) {
    ASSERT_FALSE(decoded.empty()) << "objdump produced nothing";
  }
  std::map<uint32_t, const TDecoded*> at;
  // Indexed by buffer offset, so each case can look up the instruction that should start at its
  // own start.
  for (const TDecoded& d : decoded) at[d.address - vma] = &d;

  int failures = 0;
  // Reporting stops after 40 failed cases to keep a badly broken emitter's output readable.
  for (size_t i = 0; i < cases.size() && failures < 40; ++i) {
    const TCase& c = cases[i];
    const uint32_t start = spans[i].first, end = spans[i].second;
    std::vector<std::string> texts;
    std::string problem;
    uint32_t pos = start;
    // The walk goes from instruction to instruction. Each one must begin exactly where the
    // previous one ended; otherwise the bytes decoded as something other than what was meant.
    while (pos < end) {
      auto it = at.find(pos);
      if (it == at.end()) {
        problem = "no instruction starts at +" + std::to_string(pos - start);
        break;
      }
      texts.push_back(it->second->text);
      pos += it->second->length;
    }
    // Ending past the case means its last instruction took in bytes of the next case, for example
    // a missing or short immediate.
    if (problem.empty() && pos != end) problem = "the last instruction runs past the case";
    if (problem.empty() && texts.size() != c.expect.size()) problem = "instruction count";
    for (size_t k = 0; problem.empty() && k < texts.size(); ++k)
      if (!TextMatches(c.expect[k], texts[k], vma + end)) problem = "text";
    // A length of -1 skips this check, for forms whose size the case does not pin down.
    if (problem.empty() && c.length >= 0 && static_cast<uint32_t>(c.length) != end - start)
      problem = "length " + std::to_string(end - start) + ", expected " +
                std::to_string(c.length);
    if (!problem.empty()) {
      ++failures;
      std::string got, want;
      for (const std::string& t : texts) got += "[" + t + "] ";
      for (const std::string& t : c.expect) want += "[" + t + "] ";
      ADD_FAILURE() << c.name << ": " << problem << "\n  bytes:    "
                    << HexBytes(buffer.data() + start, end - start) << "\n  decoded:  " << got
                    << "\n  expected: " << want;
    }
  }
}

// Emitter methods of the form (w, reg, mode, disp), where reg is the register operand and
// mode/disp the other operand.
typedef void (CX86Emitter::*TRegMemFn)(int, int, uint32_t, uint32_t);

// ---------------------------------------------------------------------------
// Sweeps

TEST(X86EmitterSweep, MovesWithGeneralOperands) {
  std::vector<TCase> cases;
  // Every width, register and operand, including register-to-register through the mod 3 modes.
  for (int w = 0; w < 2; ++w)
    for (int reg = 0; reg < 8; ++reg)
      for (const TMem& m : MemOperands(true)) {
        // The register field and a mod 3 operand are both named at the case's width.
        const char* const* regs = w ? kR32 : kR8;
        const std::string mem = Mem(SizeName(w), m.mode, m.disp, regs);
        // AL or EAX with an absolute operand is expected in the short A0 to A3 form: five bytes
        // (opcode plus address), printed with no size, as the table at the top lists.
        const bool moffs = m.mode == kModeAbsolute && reg == 0;
        const std::string tag = " w" + std::to_string(w) + " r" + std::to_string(reg) +
                                " mode " + Hex(m.mode) + " disp " + Hex(m.disp);
        // The general form is one opcode byte followed by ModRM, SIB and displacement. Text and
        // length follow Mem and ModRmLength.
        cases.push_back({"MovMemReg" + tag,
                         [=](CX86Emitter& e) { e.MovMemReg(w, reg, m.mode, m.disp); },
                         {"mov " + (moffs ? Abs("", m.disp) : mem) + "," + regs[reg]},
                         static_cast<int>(moffs ? 5 : 1 + ModRmLength(m.mode, m.disp))});
        cases.push_back({"MovRegMem" + tag,
                         [=](CX86Emitter& e) { e.MovRegMem(w, reg, m.mode, m.disp); },
                         {"mov " + std::string(regs[reg]) + "," + (moffs ? Abs("", m.disp) : mem)},
                         static_cast<int>(moffs ? 5 : 1 + ModRmLength(m.mode, m.disp))});
        // MovMemImm takes no register, so only the reg == 0 pass adds these cases, which avoids
        // eight copies of each. The immediate takes four bytes or one, and the text shows it cut
        // to the width.
        for (uint32_t imm : {0x5u, 0x80u, 0xFFFFFFFFu})
          if (reg == 0)
            cases.push_back({"MovMemImm" + tag + " imm " + Hex(imm),
                             [=](CX86Emitter& e) { e.MovMemImm(w, m.mode, m.disp, imm); },
                             {"mov " + mem + "," + Hex(Width(w, imm))},
                             static_cast<int>(1 + ModRmLength(m.mode, m.disp) + (w ? 4 : 1))});
        // MOVSX/MOVZX: w picks the source size.
        const std::string src = Mem(w ? "WORD" : "BYTE", m.mode, m.disp, w ? kR16 : kR8);
        // Both extensions take a two-byte opcode, and their destination is always a dword
        // register. A mod 3 source is a word or byte register, chosen by w.
        cases.push_back({"MovsxRegMem" + tag,
                         [=](CX86Emitter& e) { e.MovsxRegMem(w, reg, m.mode, m.disp); },
                         {"movsx " + std::string(kR32[reg]) + "," + src},
                         static_cast<int>(2 + ModRmLength(m.mode, m.disp))});
        cases.push_back({"MovzxRegMem" + tag,
                         [=](CX86Emitter& e) { e.MovzxRegMem(w, reg, m.mode, m.disp); },
                         {"movzx " + std::string(kR32[reg]) + "," + src},
                         static_cast<int>(2 + ModRmLength(m.mode, m.disp))});
        if (w) {
          // The 66 operand-size prefix adds one byte to the MOV.
          cases.push_back({"Mov16MemReg" + tag,
                           [=](CX86Emitter& e) { e.Mov16MemReg(reg, m.mode, m.disp); },
                           {"mov " + Mem("WORD", m.mode, m.disp, kR16) + "," + kR16[reg]},
                           static_cast<int>(2 + ModRmLength(m.mode, m.disp))});
          // LEA has no encoding with a register operand, so only memory modes are swept. LEA
          // prints no operand size.
          if ((m.mode & 0xC0) != 0xC0)
            cases.push_back({"LeaRegMem" + tag,
                             [=](CX86Emitter& e) { e.LeaRegMem(1, reg, m.mode, m.disp); },
                             {"lea " + std::string(kR32[reg]) + "," + Mem("", m.mode, m.disp, kR32)},
                             static_cast<int>(1 + ModRmLength(m.mode, m.disp))});
          // SSE moves with a general operand (reg is the XMM register).
          const std::string xmem = Mem("DWORD", m.mode, m.disp, kXmm);
          // MOVSS takes a prefix and a two-byte opcode (3 bytes) before ModRM. A mod 3 operand
          // here names an XMM register, which is why Mem is given kXmm.
          cases.push_back({"MovssLoad" + tag,
                           [=](CX86Emitter& e) { e.MovssLoad(reg, m.mode, m.disp); },
                           {"movss " + std::string(kXmm[reg]) + "," + xmem},
                           static_cast<int>(3 + ModRmLength(m.mode, m.disp))});
          cases.push_back({"MovssStore" + tag,
                           [=](CX86Emitter& e) { e.MovssStore(reg, m.mode, m.disp); },
                           {"movss " + xmem + "," + kXmm[reg]},
                           static_cast<int>(3 + ModRmLength(m.mode, m.disp))});
        }
      }
  RunCases(cases);
}

TEST(X86EmitterSweep, ArithmeticWithGeneralOperands) {
  struct TForm {
    const char* name;
    TRegMemFn fn;
    const char* mnemonic;
  };
  // Each form puts the register first, as the destination, and has no short accumulator or moffs
  // encoding. The length is therefore always one opcode byte plus ModRmLength.
  const TForm forms[] = {{"AddRegMem", &CX86Emitter::AddRegMem, "add"},
                         {"SubRegMem", &CX86Emitter::SubRegMem, "sub"},
                         {"AndRegMem", &CX86Emitter::AndRegMem, "and"},
                         {"OrRegMem", &CX86Emitter::OrRegMem, "or"},
                         {"XorRegMem", &CX86Emitter::XorRegMem, "xor"}};
  std::vector<TCase> cases;
  for (const TForm& f : forms)
    for (int w = 0; w < 2; ++w)
      for (int reg = 0; reg < 8; ++reg)
        for (const TMem& m : MemOperands(true)) {
          const char* const* regs = w ? kR32 : kR8;
          // The member pointer is copied into a local so the lambda captures just that pointer by
          // value.
          TRegMemFn fn = f.fn;
          cases.push_back({std::string(f.name) + " w" + std::to_string(w) + " r" +
                               std::to_string(reg) + " mode " + Hex(m.mode) + " disp " +
                               Hex(m.disp),
                           [=](CX86Emitter& e) { (e.*fn)(w, reg, m.mode, m.disp); },
                           {std::string(f.mnemonic) + " " + regs[reg] + "," +
                            Mem(SizeName(w), m.mode, m.disp, regs)},
                           static_cast<int>(1 + ModRmLength(m.mode, m.disp))});
        }
  // CMP byte [r + disp8], imm8.
  for (int r = 0; r < 8; ++r)
    for (uint32_t d : {0x0u, 0x7Fu, 0x80u})
      for (uint32_t imm : {0x0u, 0x7Fu, 0xFFu})
        cases.push_back({"CmpByteBaseDisp8Imm r" + std::to_string(r) + " " + Hex(d),
                         [=](CX86Emitter& e) { e.CmpByteBaseDisp8Imm(r, d, imm); },
                         {"cmp " + Mem("BYTE", ModeDisp8(r), d, kR8) + "," + Hex(imm)},
                         static_cast<int>(1 + ModRmLength(ModeDisp8(r), d) + 1)});
  RunCases(cases);
}

// Two-register forms. Here the operand objdump prints first is the ModRM rm register.
TEST(X86EmitterSweep, RegisterRegisterForms) {
  typedef void (CX86Emitter::*TFn)(int, int, int);
  // (method, mnemonic, argument roles): "sd" = (w, s, d), "ds" = (w, d, s);
  // the text is always "mnemonic d,s".
  struct TForm {
    const char* name;
    TFn fn;
    const char* mnemonic;
    bool sFirst;
    bool noneWhenSame;
  };
  const TForm forms[] = {
      {"MovRegReg", &CX86Emitter::MovRegReg, "mov", true, true},
      {"XchgRegReg", &CX86Emitter::XchgRegReg, "xchg", true, true},
      {"AddRegReg", &CX86Emitter::AddRegReg, "add", true, false},
      {"AddRegRegD", &CX86Emitter::AddRegRegD, "add", false, false},
      {"SubRegReg", &CX86Emitter::SubRegReg, "sub", false, false},
      {"AndRegReg", &CX86Emitter::AndRegReg, "and", true, true},
      {"OrRegReg", &CX86Emitter::OrRegReg, "or", true, true},
      {"XorRegReg", &CX86Emitter::XorRegReg, "xor", true, false},
      {"XorRegRegD", &CX86Emitter::XorRegRegD, "xor", false, false},
      {"CmpRegReg", &CX86Emitter::CmpRegReg, "cmp", true, false},
  };
  std::vector<TCase> cases;
  for (const TForm& f : forms)
    for (int w = 0; w < 2; ++w)
      for (int s = 0; s < 8; ++s)
        for (int d = 0; d < 8; ++d) {
          TFn fn = f.fn;
          // MOV, XCHG, AND and OR of a register with itself are expected to write nothing. ADD,
          // SUB, XOR and CMP with the same register are still written.
          const bool none = f.noneWhenSame && s == d;
          std::vector<std::string> expect;
          if (!none) expect.push_back(std::string(f.mnemonic) + " " + RegName(w, d) + "," + RegName(w, s));
          cases.push_back({std::string(f.name) + " w" + std::to_string(w) + " s" +
                               std::to_string(s) + " d" + std::to_string(d),
                           [=](CX86Emitter& e) {
                             if (f.sFirst)
                               (e.*fn)(w, s, d);
                             else
                               (e.*fn)(w, d, s);
                           },
                           expect, none ? 0 : 2});
        }
  for (int w = 0; w < 2; ++w)
    for (int a = 0; a < 8; ++a)
      for (int b = 0; b < 8; ++b)
        cases.push_back({"TestRegReg", [=](CX86Emitter& e) { e.TestRegReg(w, a, b); },
                         {"test " + RegName(w, b) + "," + RegName(w, a)}, 2});
  for (int s = 0; s < 8; ++s)
    for (int d = 0; d < 8; ++d) {
      // IMUL r32,r/m32 uses a two-byte opcode, so with ModRM it is three bytes. The destination is
      // the first argument.
      cases.push_back({"ImulRegReg", [=](CX86Emitter& e) { e.ImulRegReg(d, s); },
                       {"imul " + std::string(kR32[d]) + "," + kR32[s]}, 3});
      // The 66 prefix makes the word MOV three bytes. The same register on both sides writes
      // nothing, as with the dword MOV.
      cases.push_back({"Mov16RegReg", [=](CX86Emitter& e) { e.Mov16RegReg(s, d); },
                       s == d ? std::vector<std::string>{}
                              : std::vector<std::string>{"mov " + std::string(kR16[d]) + "," + kR16[s]},
                       s == d ? 0 : 3});
      for (int w = 0; w < 2; ++w) {
        const std::string src = w ? kR16[s] : kR8[s];
        cases.push_back({"MovsxRegReg", [=](CX86Emitter& e) { e.MovsxRegReg(w, d, s); },
                         {"movsx " + std::string(kR32[d]) + "," + src}, 3});
        cases.push_back({"MovzxRegReg", [=](CX86Emitter& e) { e.MovzxRegReg(w, d, s); },
                         {"movzx " + std::string(kR32[d]) + "," + src}, 3});
      }
      // LEA d, [base + index]: either order of the two in the SIB is right.
      if (s != 4 || d != 4) {
        const int base = s, index = d;
        const std::string b = kR32[base], i = kR32[index];
        std::string text;
        int len = 3;
        // EBP as a SIB base needs a displacement, since with mod 0 that encoding means no base.
        // Both registers being EBP therefore add a zero disp8 and take four bytes, matching the
        // golden "lea eax,[ebp+ebp]".
        if (base == 5 && index == 5) {
          text = "lea eax,[ebp+ebp*1+0x0]";
          len = 4;
        } else {
          // Either order of the two registers in the SIB is accepted, because the emitter may swap
          // them (for example, to move ESP out of the index).
          text = "lea eax,[" + b + "+" + i + "*1]|lea eax,[" + i + "+" + b + "*1]";
        }
        cases.push_back({"LeaRegBaseIndex b" + std::to_string(base) + " i" + std::to_string(index),
                         [=](CX86Emitter& e) { e.LeaRegBaseIndex(E_X86_EAX, base, index); },
                         {text}, len});
      }
    }
  for (int d = 0; d < 8; ++d)
    for (int base = 0; base < 8; ++base)
      for (uint32_t disp : {0x0u, 0x7Fu, 0x80u, 0xFFFFFFE0u, 0x12345678u}) {
        // A displacement is always written, even zero, which prints "+0x0". Only values 0 to 127,
        // read as unsigned, take a disp8; 0xFFFFFFE0 takes a full disp32, as the golden "lea
        // ecx,[eax-32]" shows. ESP adds its SIB byte.
        const int len = (disp <= 127 ? 3 : 6) + (base == 4 ? 1 : 0);
        cases.push_back({"LeaRegBaseDisp d" + std::to_string(d) + " b" + std::to_string(base) +
                             " " + Hex(disp),
                         [=](CX86Emitter& e) { e.LeaRegBaseDisp(d, base, disp); },
                         {"lea " + std::string(kR32[d]) + ",[" + kR32[base] +
                          Signed(static_cast<int32_t>(disp)) + "]"},
                         len});
      }
  // ESP is skipped as the index because it has no SIB index encoding; the death test covers it.
  // Each case is opcode, ModRM, SIB with no base, and disp32: 7 bytes. The table address has its
  // top bit set, so it prints as a negative displacement.
  for (int r = 0; r < 8; ++r)
    for (int index = 0; index < 8; ++index)
      if (index != 4)
        cases.push_back({"MovRegScaledIndex",
                         [=](CX86Emitter& e) { e.MovRegScaledIndex(r, index, 0x8C123450); },
                         {"mov " + std::string(kR32[r]) + ",DWORD PTR [" + kR32[index] +
                          "*4" + Signed(static_cast<int32_t>(0x8C123450)) + "]"},
                         7});
  for (int r = 0; r < 8; ++r) {
    cases.push_back({"PushReg", [=](CX86Emitter& e) { e.PushReg(r); },
                     {"push " + std::string(kR32[r])}, 1});
    cases.push_back({"PopReg", [=](CX86Emitter& e) { e.PopReg(r); },
                     {"pop " + std::string(kR32[r])}, 1});
  }
  // PUSH imm is expected to take five bytes for every immediate, small ones included, so no imm8
  // form is used.
  for (uint32_t imm : kImmediates)
    cases.push_back({"PushImm", [=](CX86Emitter& e) { e.PushImm(imm); }, {"push " + Hex(imm)}, 5});
  RunCases(cases);
}

TEST(X86EmitterSweep, AbsoluteOperandForms) {
  // Emitter methods of the form (w, register, absolute address).
  typedef void (CX86Emitter::*TWRegAbs)(int, int, uint32_t);
  struct TForm {
    const char* name;
    TWRegAbs fn;
    const char* mnemonic;
  };
  const TForm forms[] = {{"AddAbsReg", &CX86Emitter::AddAbsReg, "add"},
                         {"SubAbsReg", &CX86Emitter::SubAbsReg, "sub"},
                         {"AndAbsReg", &CX86Emitter::AndAbsReg, "and"},
                         {"OrAbsReg", &CX86Emitter::OrAbsReg, "or"},
                         {"XorAbsReg", &CX86Emitter::XorAbsReg, "xor"}};
  std::vector<TCase> cases;
  for (uint32_t a : kAddresses) {
    for (const TForm& f : forms)
      for (int w = 0; w < 2; ++w)
        for (int r = 0; r < 8; ++r) {
          TWRegAbs fn = f.fn;
          // Opcode, ModRM and a four-byte address: six bytes for both widths. No accumulator short
          // form is used.
          cases.push_back({f.name, [=](CX86Emitter& e) { (e.*fn)(w, r, a); },
                           {std::string(f.mnemonic) + " " + Abs(SizeName(w), a) + "," + RegName(w, r)},
                           6});
        }
    for (int r = 0; r < 8; ++r) {
      const std::string m = Abs("DWORD", a), rn = kR32[r];
      cases.push_back({"TestAbsReg", [=](CX86Emitter& e) { e.TestAbsReg(r, a); },
                       {"test " + m + "," + rn}, 6});
      cases.push_back({"CmpRegAbs", [=](CX86Emitter& e) { e.CmpRegAbs(r, a); },
                       {"cmp " + rn + "," + m}, 6});
      cases.push_back({"CmpAbsReg", [=](CX86Emitter& e) { e.CmpAbsReg(r, a); },
                       {"cmp " + m + "," + rn}, 6});
      // IMUL takes a two-byte opcode, so this form is one byte longer than the others here.
      cases.push_back({"ImulRegAbs", [=](CX86Emitter& e) { e.ImulRegAbs(r, a); },
                       {"imul " + rn + "," + m}, 7});
      // With AX, the word load takes the 66 A1 moffs form: 6 bytes, printed without a size. Other
      // registers take 66 8B with ModRM: 7 bytes.
      cases.push_back({"Mov16RegAbs", [=](CX86Emitter& e) { e.Mov16RegAbs(a, r); },
                       {r == 0 ? "mov ax," + Abs("", a)
                               : "mov " + std::string(kR16[r]) + "," + Abs("WORD", a)},
                       r == 0 ? 6 : 7});
      // The prefix and two-byte opcode, then ModRM and the address, give 8 bytes.
      cases.push_back({"Cvttss2siRegAbs", [=](CX86Emitter& e) { e.Cvttss2siRegAbs(a, r); },
                       {"cvttss2si " + rn + "," + m}, 8});
    }
    for (uint32_t imm : kImmediates) {
      const std::string m = Abs("DWORD", a);
      // ADD to memory always writes a full imm32 (10 bytes), even for 0 or 1. There is no short
      // form and nothing is skipped.
      cases.push_back({"AddMemImm", [=](CX86Emitter& e) { e.AddMemImm(a, imm); },
                       {"add " + m + "," + Hex(imm)}, 10});
      // AND with all ones and OR with zero leave memory unchanged and are expected to write
      // nothing. XOR with zero and TEST are still written.
      cases.push_back({"AndAbsImm", [=](CX86Emitter& e) { e.AndAbsImm(a, imm); },
                       imm == 0xFFFFFFFF ? std::vector<std::string>{}
                                         : std::vector<std::string>{"and " + m + "," + Hex(imm)},
                       imm == 0xFFFFFFFF ? 0 : 10});
      cases.push_back({"OrAbsImm", [=](CX86Emitter& e) { e.OrAbsImm(a, imm); },
                       imm == 0 ? std::vector<std::string>{}
                                : std::vector<std::string>{"or " + m + "," + Hex(imm)},
                       imm == 0 ? 0 : 10});
      cases.push_back({"XorAbsImm", [=](CX86Emitter& e) { e.XorAbsImm(a, imm); },
                       {"xor " + m + "," + Hex(imm)}, 10});
      cases.push_back({"TestAbsImm", [=](CX86Emitter& e) { e.TestAbsImm(a, imm); },
                       {"test " + m + "," + Hex(imm)}, 10});
      for (int w = 0; w < 2; ++w) {
        // A byte TEST or CMP ends in an imm8, three bytes shorter than the dword form.
        cases.push_back({"TestAbsImmW", [=](CX86Emitter& e) { e.TestAbsImmW(w, imm, a); },
                         {"test " + Abs(SizeName(w), a) + "," + Hex(Width(w, imm))},
                         w ? 10 : 7});
        cases.push_back({"CmpAbsImmW", [=](CX86Emitter& e) { e.CmpAbsImmW(w, a, imm); },
                         {"cmp " + Abs(SizeName(w), a) + "," + Hex(Width(w, imm))},
                         w ? 10 : 7});
      }
      // Opcode, ModRM, the address and an imm16, plus the 66 prefix: 9 bytes. Only the low word of
      // the immediate is printed.
      cases.push_back({"CmpMemWordImm", [=](CX86Emitter& e) { e.CmpMemWordImm(a, imm); },
                       {"cmp " + Abs("WORD", a) + "," + Hex(imm & 0xFFFF)}, 9});
    }
    for (int cc = 0; cc < 16; ++cc)
      cases.push_back({std::string("SetccAbs ") + kCc[cc],
                       [=](CX86Emitter& e) { e.SetccAbs(cc, a); },
                       {"set" + std::string(kCc[cc]) + " " + Abs("BYTE", a)}, 7});
    // Memory shifts always take the imm8 form, even for counts 0 and 1, so every one is 7 bytes
    // and prints its count in hex. Register shifts, by contrast, drop count 0.
    for (uint32_t n : {0u, 1u, 2u, 31u}) {
      const std::string m = Abs("DWORD", a) + "," + Hex(n);
      cases.push_back({"ShlAbsImm", [=](CX86Emitter& e) { e.ShlAbsImm(a, n); }, {"shl " + m}, 7});
      cases.push_back({"ShrAbsImm", [=](CX86Emitter& e) { e.ShrAbsImm(a, n); }, {"shr " + m}, 7});
      cases.push_back({"SarAbsImm", [=](CX86Emitter& e) { e.SarAbsImm(a, n); }, {"sar " + m}, 7});
    }
    const std::string m = Abs("DWORD", a);
    // The by-one forms take no count byte and print ",1".
    cases.push_back({"RclAbs1", [=](CX86Emitter& e) { e.RclAbs1(a); }, {"rcl " + m + ",1"}, 6});
    cases.push_back({"RolAbs1", [=](CX86Emitter& e) { e.RolAbs1(a); }, {"rol " + m + ",1"}, 6});
    cases.push_back({"MulAbs", [=](CX86Emitter& e) { e.MulAbs(a); }, {"mul " + m}, 6});
    cases.push_back({"ImulAbs", [=](CX86Emitter& e) { e.ImulAbs(a); }, {"imul " + m}, 6});
    cases.push_back({"DivAbs", [=](CX86Emitter& e) { e.DivAbs(a); }, {"div " + m}, 6});
    cases.push_back({"IdivAbs", [=](CX86Emitter& e) { e.IdivAbs(a); }, {"idiv " + m}, 6});
    for (int w = 0; w < 2; ++w)
      cases.push_back({"DecAbs", [=](CX86Emitter& e) { e.DecAbs(w, a); },
                       {"dec " + Abs(SizeName(w), a)}, 6});
    // PREFETCHT0 uses a two-byte opcode, and objdump names its operand BYTE.
    cases.push_back({"Prefetch", [=](CX86Emitter& e) { e.Prefetch(a); },
                     {"prefetcht0 " + Abs("BYTE", a)}, 7});
  }
  RunCases(cases);
}

TEST(X86EmitterSweep, ImmediatesWithRegisters) {
  std::vector<TCase> cases;
  for (int w = 0; w < 2; ++w)
    for (int r = 0; r < 8; ++r)
      for (uint32_t imm : kImmediates) {
        const std::string rn = RegName(w, r);
        const uint32_t v = Width(w, imm);
        const std::string tag = " w" + std::to_string(w) + " " + rn + " " + Hex(imm);
        // ADD, and SUB as the ADD of the negated value.
        for (int sub = 0; sub < 2; ++sub) {
          // SUB is expected to be written as ADD of the two's complement. For example,
          // SubRegImm(1, r, 4) becomes "add r,0xfffffffc" with the imm8 0xFC.
          const uint32_t a = sub ? 0u - imm : imm;
          const uint32_t av = Width(w, a);
          std::vector<std::string> expect;
          int len = 0;
          // Nothing is written when the added value is zero at the width. For a byte form, 0x100
          // masks to 0 and also writes nothing.
          if (av != 0) {
            // A dword add of 1 or -1 becomes a one-byte INC or DEC. Byte forms always use ADD.
            if (w && a == 1) {
              expect = {"inc " + rn};
              len = 1;
            } else if (w && a == 0xFFFFFFFF) {
              expect = {"dec " + rn};
              len = 1;
            } else {
              expect = {"add " + rn + "," + Hex(av)};
              // Dword forms take imm8 (3 bytes) when the value fits, otherwise the EAX form (5
              // bytes) or the general form (6 bytes). Byte forms take the AL form (2 bytes) or the
              // general form (3 bytes).
              len = w ? (IsInt8(a) ? 3 : r == 0 ? 5 : 6) : (r == 0 ? 2 : 3);
            }
          }
          cases.push_back({(sub ? "SubRegImm" : "AddRegImm") + tag,
                           [=](CX86Emitter& e) {
                             if (sub)
                               e.SubRegImm(w, r, imm);
                             else
                               e.AddRegImm(w, r, imm);
                           },
                           expect, len});
        }
        {  // AND
          std::vector<std::string> expect;
          int len = 0;
          // AND with all ones at the width writes nothing. A dword AND with zero becomes XOR of
          // the register with itself. A byte AND with zero is still written as AND.
          if (v != Width(w, 0xFFFFFFFF)) {
            if (w && imm == 0) {
              expect = {"xor " + rn + "," + rn};
              len = 2;
            } else {
              expect = {"and " + rn + "," + Hex(v)};
              len = w ? (IsInt8(imm) ? 3 : r == 0 ? 5 : 6) : (r == 0 ? 2 : 3);
            }
          }
          cases.push_back({"AndRegImm" + tag, [=](CX86Emitter& e) { e.AndRegImm(w, r, imm); },
                           expect, len});
        }
        {  // OR
          std::vector<std::string> expect;
          int len = 0;
          if (v != 0) {
            expect = {"or " + rn + "," + Hex(v)};
            len = w ? (IsInt8(imm) ? 3 : r == 0 ? 5 : 6) : (r == 0 ? 2 : 3);
          }
          cases.push_back({"OrRegImm" + tag, [=](CX86Emitter& e) { e.OrRegImm(w, r, imm); },
                           expect, len});
        }
        {  // XOR
          std::vector<std::string> expect;
          int len = 0;
          if (v != 0) {
            expect = {"xor " + rn + "," + Hex(v)};
            // The imm8 test is applied for both widths. A byte XOR whose immediate fits a signed
            // imm8 takes the 3-byte general form even for AL, and only values such as 0x80 or 0xFF
            // use the 2-byte AL form; the golden "xor al,5" and "xor al,0x80" show both.
            len = IsInt8(imm) ? 3 : w ? (r == 0 ? 5 : 6) : (r == 0 ? 2 : 3);
          }
          cases.push_back({"XorRegImm" + tag, [=](CX86Emitter& e) { e.XorRegImm(w, r, imm); },
                           expect, len});
        }
        {  // CMP
          std::vector<std::string> expect;
          int len;
          // A dword compare with zero becomes TEST of the register with itself. A byte compare
          // with zero stays CMP.
          if (w && imm == 0) {
            expect = {"test " + rn + "," + rn};
            len = 2;
          } else {
            expect = {"cmp " + rn + "," + Hex(v)};
            // Byte CMP always takes the 3-byte general form, including for AL.
            len = w ? (IsInt8(imm) ? 3 : r == 0 ? 5 : 6) : 3;
          }
          cases.push_back({"CmpRegImm" + tag, [=](CX86Emitter& e) { e.CmpRegImm(w, r, imm); },
                           expect, len});
        }
        {  // MOV
          std::vector<std::string> expect;
          int len;
          // A byte MOV is the two-byte B0+r form.
          if (!w) {
            expect = {"mov " + rn + "," + Hex(v)};
            len = 2;
          } else if (imm == 0) {
            expect = {"xor " + rn + "," + rn};
            len = 2;
          } else if (imm == 1) {
            expect = {"xor " + rn + "," + rn, "inc " + rn};
            len = 3;
          } else if (imm == 0xFFFFFFFF) {
            expect = {"xor " + rn + "," + rn, "dec " + rn};
            len = 3;
          } else if (IsInt8(imm)) {
            expect = {"xor " + rn + "," + rn, "or " + rn + "," + Hex(imm)};
            len = 5;
          } else {
            expect = {"mov " + rn + "," + Hex(imm)};
            len = 5;
          }
          cases.push_back({"MovRegImm" + tag, [=](CX86Emitter& e) { e.MovRegImm(w, r, imm); },
                           expect, len});
        }
        // TEST with an immediate is always the six-byte general form, even for EAX and small
        // values.
        if (w)
          cases.push_back({"TestRegImm" + tag, [=](CX86Emitter& e) { e.TestRegImm(r, imm); },
                           {"test " + rn + "," + Hex(imm)}, 6});
      }
  RunCases(cases);
}

TEST(X86EmitterSweep, ShiftsAndOneOperandForms) {
  std::vector<TCase> cases;
  for (int w = 0; w < 2; ++w)
    for (int r = 0; r < 8; ++r) {
      const std::string rn = RegName(w, r), r32 = kR32[r];
      // Counts around each form boundary: 0, 1, the two LEA counts, the first shifting count and
      // the largest.
      for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 31u}) {
        std::vector<std::string> shl;
        int len = 0;
        // Counts 1-3 shift the whole dword (ESP is never shifted: it cannot
        // be a SIB index).
        if (n == 1) {
          shl = {"add " + r32 + "," + r32};
          len = 2;
        } else if ((n == 2 || n == 3) && r != 4) {
          shl = {"lea " + r32 + ",[" + r32 + (n == 2 ? "*4" : "*8") + "+0x0]"};
          len = 7;
        } else if (n > 3) {
          shl = {"shl " + rn + "," + Hex(n)};
          len = 3;
        }
        // Only ESP with count 2 or 3 has no expected form; that is a fatal case, tested
        // separately. Count 0 with an empty expected list stays and checks that nothing is
        // written.
        if (n != 0 && shl.empty()) continue;
        cases.push_back({"ShlRegImm w" + std::to_string(w) + " " + rn + " " + std::to_string(n),
                         [=](CX86Emitter& e) { e.ShlRegImm(w, r, n); }, shl, len});
        // Right shifts by 1 take the one-byte D0/D1 form and print ",1". Larger counts take C0/C1
        // with an imm8. Count 0 writes nothing.
        const std::string count = n == 1 ? "1" : Hex(n);
        cases.push_back({"ShrRegImm", [=](CX86Emitter& e) { e.ShrRegImm(w, r, n); },
                         n ? std::vector<std::string>{"shr " + rn + "," + count}
                           : std::vector<std::string>{},
                         n == 0 ? 0 : n == 1 ? 2 : 3});
        cases.push_back({"SarRegImm", [=](CX86Emitter& e) { e.SarRegImm(w, r, n); },
                         n ? std::vector<std::string>{"sar " + rn + "," + count}
                           : std::vector<std::string>{},
                         n == 0 ? 0 : n == 1 ? 2 : 3});
      }
      cases.push_back({"RclReg1", [=](CX86Emitter& e) { e.RclReg1(w, r); }, {"rcl " + rn + ",1"}, 2});
      cases.push_back({"RolReg1", [=](CX86Emitter& e) { e.RolReg1(w, r); }, {"rol " + rn + ",1"}, 2});
      cases.push_back({"NegReg", [=](CX86Emitter& e) { e.NegReg(w, r); }, {"neg " + rn}, 2});
      cases.push_back({"NotReg", [=](CX86Emitter& e) { e.NotReg(w, r); }, {"not " + rn}, 2});
      cases.push_back({"MulReg", [=](CX86Emitter& e) { e.MulReg(w, r); }, {"mul " + rn}, 2});
      cases.push_back({"ImulReg", [=](CX86Emitter& e) { e.ImulReg(w, r); }, {"imul " + rn}, 2});
      // A byte DEC is expected to write nothing; only the dword form (one byte) is written.
      cases.push_back({"DecReg w" + std::to_string(w), [=](CX86Emitter& e) { e.DecReg(w, r); },
                       w ? std::vector<std::string>{"dec " + r32} : std::vector<std::string>{},
                       w ? 1 : 0});
      if (w) {
        cases.push_back({"DivReg", [=](CX86Emitter& e) { e.DivReg(r); }, {"div " + r32}, 2});
        cases.push_back({"IdivReg", [=](CX86Emitter& e) { e.IdivReg(r); }, {"idiv " + r32}, 2});
      }
    }
  RunCases(cases);
}

TEST(X86EmitterSweep, ControlTransfer) {
  std::vector<TCase> cases;
  for (int r = 0; r < 8; ++r) {
    cases.push_back({"CallReg", [=](CX86Emitter& e) { e.CallReg(r); },
                     {"call " + std::string(kR32[r])}, 2});
    cases.push_back({"JmpReg", [=](CX86Emitter& e) { e.JmpReg(r); },
                     {"jmp " + std::string(kR32[r])}, 2});
  }
  cases.push_back({"Ret", [](CX86Emitter& e) { e.Ret(); }, {"ret"}, 1});
  // JccToTarget is given a guest address, not a host one. Its rel32 is left as zero, so it decodes
  // as a jump to the next instruction (6 bytes).
  for (int cc = 0; cc < 16; ++cc) {
    const std::string j = std::string("j") + kCc[cc] + " {next}";
    cases.push_back({std::string("JccToTarget ") + kCc[cc],
                     [=](CX86Emitter& e) { e.JccToTarget(cc, 0x8C010000); }, {j}, 6});
    // Label 1 is never defined here, so the rel8 stays zero and the jump decodes to the next
    // address.
    cases.push_back({std::string("JccToLabel ") + kCc[cc],
                     [=](CX86Emitter& e) { e.JccToLabel(cc, 1); }, {j}, 2});
  }
  cases.push_back({"JmpToTarget", [](CX86Emitter& e) { e.JmpToTarget(0x8C010000); },
                   {"jmp {next}"}, 5});
  cases.push_back({"JmpToLabel", [](CX86Emitter& e) { e.JmpToLabel(1); }, {"jmp {next}"}, 2});
  // CALL rel32 reaches its host target from wherever it is written.
  for (uint32_t target : {0x08048000u, 0x10000000u, 0xF7001234u})
    cases.push_back({"CallAbs " + Hex(target), [=](CX86Emitter& e) { e.CallAbs(target); },
                     {"call " + Hex(target)}, 5});
  for (uint32_t target : {0x08048000u, 0x10000000u, 0xF7001234u})
    cases.push_back({"JmpAbs " + Hex(target), [=](CX86Emitter& e) { e.JmpAbs(target); },
                     {"jmp " + Hex(target)}, 5});
  // Forward jumps and calls not yet patched go to the next instruction.
  for (int cc = 0; cc < 16; ++cc)
    cases.push_back({std::string("JccForward ") + kCc[cc], [=](CX86Emitter& e) { e.JccForward(cc); },
                     {std::string("j") + kCc[cc] + " {next}"}, 6});
  cases.push_back({"JmpForward", [](CX86Emitter& e) { e.JmpForward(); }, {"jmp {next}"}, 5});
  cases.push_back({"CallForward", [](CX86Emitter& e) { e.CallForward(); }, {"call {next}"}, 5});
  RunCases(cases);
}

// Jumps and calls to code offsets, backward and (patched) forward, over
// distances a rel8 could and could not hold, decoded by objdump: each must
// land on the offset it was given.
TEST(X86EmitterSweep, JumpsAndCallsToCodeOffsets) {
  // NOP fill means the 200 bytes skipped below decode as single-byte NOPs, and each jump stands at
  // a clean instruction boundary.
  std::vector<uint8_t> buffer(4096, 0x90);
  CX86Emitter e;
  e.AttachBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
  const uint32_t vma = reinterpret_cast<uint32_t>(buffer.data());
  struct TWant {
    uint32_t at;
    uint32_t length;
    std::string text;
  };
  std::vector<TWant> want;
  // Each call records where the jump starts and its expected length and text, with the target as a
  // host address (vma plus offset).
  auto jump = [&](const std::string& mnemonic, uint32_t length, uint32_t target,
                  const std::function<void()>& emit) {
    const uint32_t at = e.codeSize;
    emit();
    want.push_back({at, length, mnemonic + " " + Hex(vma + target)});
  };
  // Moving the cursor without writing leaves the NOPs in place and gives backward targets at
  // distances both within and beyond a rel8.
  e.codeSize = 200;  // NOPs before: room for backward jumps of every size
  const uint32_t backTargets[] = {0, 150, 199};
  // Each form keeps its rel32 length (6 for Jcc, 5 for JMP and CALL) whether the target is 1 byte
  // back or 200 bytes back.
  for (uint32_t t : backTargets) {
    for (int cc = 0; cc < 16; ++cc)
      jump(std::string("j") + kCc[cc], 6, t, [&] { e.JccToOffset(cc, t); });
    jump("jmp", 5, t, [&] { e.JmpToOffset(t); });
    jump("call", 5, t, [&] { e.CallToOffset(t); });
  }
  // To itself: the offset of the jump's own first byte.
  jump("jmp", 5, e.codeSize, [&] { e.JmpToOffset(e.codeSize); });
  jump("jne", 6, e.codeSize, [&] { e.JccToOffset(E_CC_NE, e.codeSize); });

  // Forward: patched once the destination is written, near and far.
  struct TPending {
    uint32_t end;
    size_t want;
  };
  std::vector<TPending> pending;
  // The Forward methods return the offset just past the rel32, so the instruction starts length
  // bytes earlier. The target text is added once the patch is known.
  auto forward = [&](const std::string& mnemonic, uint32_t length, uint32_t end) {
    pending.push_back({end, want.size()});
    want.push_back({end - length, length, mnemonic});
  };
  for (int cc = 0; cc < 16; ++cc) forward(std::string("j") + kCc[cc], 6, e.JccForward(cc));
  forward("jmp", 5, e.JmpForward());
  forward("call", 5, e.CallForward());
  // Three bytes past the end of all the forward jumps: a short distance.
  const uint32_t near = e.codeSize + 3;
  // Even-indexed pending jumps are patched near and odd-indexed ones far, so both distances are
  // checked among the Jcc forms. JMP (index 16) goes near and CALL (index 17) goes far.
  for (size_t i = 0; i < pending.size(); i += 2) {
    e.PatchRel32(pending[i].end, near);
    want[pending[i].want].text += " " + Hex(vma + near);
  }
  // This target lies beyond the code written so far. Only the patched end must lie within the
  // code.
  const uint32_t far = e.codeSize + 1000;
  for (size_t i = 1; i < pending.size(); i += 2) {
    e.PatchRel32(pending[i].end, far);
    want[pending[i].want].text += " " + Hex(vma + far);
  }
  // A patch may also point backward (the block compiler's loop edges).
  const uint32_t end = e.JmpForward();
  // The same record patched to an earlier offset gives a negative rel32.
  e.PatchRel32(end, 7);
  want.push_back({end - 5, 5, "jmp " + Hex(vma + 7)});

  // Decoded at the buffer's real address, so the printed targets are vma plus the offsets recorded
  // above.
  std::vector<TDecoded> decoded = Disassemble(buffer.data(), e.codeSize, vma);
  std::map<uint32_t, const TDecoded*> at;
  for (const TDecoded& d : decoded) at[d.address - vma] = &d;
  for (const TWant& w : want) {
    auto it = at.find(w.at);
    ASSERT_NE(it, at.end()) << "nothing decoded at +" << w.at << " (" << w.text << ")";
    EXPECT_EQ(it->second->text, w.text) << "at +" << w.at;
    EXPECT_EQ(it->second->length, w.length) << w.text;
  }
}

// The padding between generated pieces: INT3 up to the alignment, nothing
// when the cursor is aligned already.
TEST(X86EmitterSweep, AlignWithInt3) {
  // Starts already aligned (0 and 16), one short of alignment (15), and just past it (1 and 17,
  // which pad to 16 and 32).
  for (uint32_t start : {0u, 1u, 15u, 16u, 17u}) {
    std::vector<uint8_t> buffer(64, 0x00);
    CX86Emitter e;
    e.AttachBuffer(buffer.data(), 64);
    e.codeSize = start;
    e.AlignWithInt3(16);
    // The next multiple of 16 at or above start. For example, 17 gives 32 and 16 stays 16.
    const uint32_t aligned = (start + 15) & ~15u;
    EXPECT_EQ(e.codeSize, aligned) << start;
    for (uint32_t i = start; i < aligned; ++i) EXPECT_EQ(buffer[i], 0xCC) << start << " +" << i;
    // The byte at the aligned offset must be untouched, so the padding stops exactly there.
    EXPECT_EQ(buffer[aligned], 0x00) << start;
    if (aligned > start) {
      // Each INT3 is one byte, so the decode has one instruction per pad byte. The vma is
      // arbitrary because no target is printed.
      std::vector<TDecoded> d = Disassemble(buffer.data() + start, aligned - start, 0x1000);
      ASSERT_EQ(d.size(), aligned - start);
      EXPECT_EQ(d[0].text, "int3");
    }
  }
}

TEST(X86EmitterSweep, SseForms) {
  typedef void (CX86Emitter::*TRR)(int, int);
  typedef void (CX86Emitter::*TRA)(int, uint32_t);
  struct TRegForm {
    const char* name;
    TRR fn;
    const char* mnemonic;
    // Total bytes: the scalar forms with their prefix are 4, and the unprefixed ones (UCOMISS and
    // the packed forms) are 3.
    int length;
  };
  const TRegForm regForms[] = {
      {"AddssRegReg", &CX86Emitter::AddssRegReg, "addss", 4},
      {"SubssRegReg", &CX86Emitter::SubssRegReg, "subss", 4},
      {"MulssRegReg", &CX86Emitter::MulssRegReg, "mulss", 4},
      {"DivssRegReg", &CX86Emitter::DivssRegReg, "divss", 4},
      {"SqrtssRegReg", &CX86Emitter::SqrtssRegReg, "sqrtss", 4},
      {"RsqrtssRegReg", &CX86Emitter::RsqrtssRegReg, "rsqrtss", 4},
      {"UcomissRegReg", &CX86Emitter::UcomissRegReg, "ucomiss", 3},
      {"AddpsRegReg", &CX86Emitter::AddpsRegReg, "addps", 3},
      {"MovhlpsRegReg", &CX86Emitter::MovhlpsRegReg, "movhlps", 3},
  };
  struct TAbsForm {
    const char* name;
    TRA fn;
    const char* text;  // %s = xmm, %m = memory operand
    const char* size;
    int length;
  };
  // %x is replaced by the XMM register and %m by the absolute operand. The prefixed forms are 8
  // bytes and the unprefixed ones 7.
  const TAbsForm absForms[] = {
      {"MovssLoadAbs", &CX86Emitter::MovssLoadAbs, "movss %x,%m", "DWORD", 8},
      {"MovssStoreAbs", &CX86Emitter::MovssStoreAbs, "movss %m,%x", "DWORD", 8},
      {"AddssRegAbs", &CX86Emitter::AddssRegAbs, "addss %x,%m", "DWORD", 8},
      {"SubssRegAbs", &CX86Emitter::SubssRegAbs, "subss %x,%m", "DWORD", 8},
      {"MulssRegAbs", &CX86Emitter::MulssRegAbs, "mulss %x,%m", "DWORD", 8},
      {"DivssRegAbs", &CX86Emitter::DivssRegAbs, "divss %x,%m", "DWORD", 8},
      {"SqrtssRegAbs", &CX86Emitter::SqrtssRegAbs, "sqrtss %x,%m", "DWORD", 8},
      {"UcomissRegAbs", &CX86Emitter::UcomissRegAbs, "ucomiss %x,%m", "DWORD", 7},
      {"AndpsRegAbs", &CX86Emitter::AndpsRegAbs, "andps %x,%m", "XMMWORD", 7},
      {"XorpsRegAbs", &CX86Emitter::XorpsRegAbs, "xorps %x,%m", "XMMWORD", 7},
      {"Cvtsi2ssRegAbs", &CX86Emitter::Cvtsi2ssRegAbs, "cvtsi2ss %x,%m", "DWORD", 8},
      {"MovapsLoadAbs", &CX86Emitter::MovapsLoadAbs, "movaps %x,%m", "XMMWORD", 7},
      {"MovapsStoreAbs", &CX86Emitter::MovapsStoreAbs, "movaps %m,%x", "XMMWORD", 7},
      {"MulpsRegAbs", &CX86Emitter::MulpsRegAbs, "mulps %x,%m", "XMMWORD", 7},
  };
  std::vector<TCase> cases;
  for (int s = 0; s < 8; ++s)
    for (int d = 0; d < 8; ++d) {
      for (const TRegForm& f : regForms) {
        TRR fn = f.fn;
        // The methods take (destination, source), and the text reads "mnemonic d,s".
        cases.push_back({f.name, [=](CX86Emitter& e) { (e.*fn)(d, s); },
                         {std::string(f.mnemonic) + " " + kXmm[d] + "," + kXmm[s]}, f.length});
      }
      const bool same = s == d;
      // MOVSS and MOVAPS between registers take (source, destination), and the same register on
      // both sides writes nothing.
      cases.push_back({"MovssRegReg", [=](CX86Emitter& e) { e.MovssRegReg(s, d); },
                       same ? std::vector<std::string>{}
                            : std::vector<std::string>{"movss " + std::string(kXmm[d]) + "," + kXmm[s]},
                       same ? 0 : 4});
      cases.push_back({"MovapsRegReg", [=](CX86Emitter& e) { e.MovapsRegReg(s, d); },
                       same ? std::vector<std::string>{}
                            : std::vector<std::string>{"movaps " + std::string(kXmm[d]) + "," + kXmm[s]},
                       same ? 0 : 3});
      // The imm8 shuffle selector prints in lowercase hex after the two registers.
      cases.push_back({"ShufpsRegRegImm", [=](CX86Emitter& e) { e.ShufpsRegRegImm(d, s, 0x1B); },
                       {"shufps " + std::string(kXmm[d]) + "," + kXmm[s] + ",0x1b"}, 4});
      // CVTTSS2SI r32, xmm: s is the XMM source, d the general register.
      cases.push_back({"Cvttss2siRegReg", [=](CX86Emitter& e) { e.Cvttss2siRegReg(s, d); },
                       {"cvttss2si " + std::string(kR32[d]) + "," + kXmm[s]}, 4});
    }
  for (uint32_t a : kAddresses)
    for (int x = 0; x < 8; ++x)
      for (const TAbsForm& f : absForms) {
        std::string text = f.text;
        // Each template must hold both placeholders, because find's result is used without a
        // check.
        text.replace(text.find("%x"), 2, kXmm[x]);
        text.replace(text.find("%m"), 2, Abs(f.size, a));
        TRA fn = f.fn;
        cases.push_back({f.name, [=](CX86Emitter& e) { (e.*fn)(x, a); }, {text}, f.length});
      }
  RunCases(cases);
}

// The x87 forms the floating-point translators share with the handlers.
TEST(X86EmitterSweep, X87Forms) {
  // Emitter methods that take only an absolute address.
  typedef void (CX86Emitter::*TA)(uint32_t);
  const struct {
    const char* name;
    TA fn;
    const char* mnemonic;
  } forms[] = {{"FldAbs", &CX86Emitter::FldAbs, "fld"},     {"FstpAbs", &CX86Emitter::FstpAbs, "fstp"},
               {"FaddAbs", &CX86Emitter::FaddAbs, "fadd"},  {"FmulAbs", &CX86Emitter::FmulAbs, "fmul"},
               {"FsubAbs", &CX86Emitter::FsubAbs, "fsub"},  {"FdivAbs", &CX86Emitter::FdivAbs, "fdiv"},
               {"FdivrAbs", &CX86Emitter::FdivrAbs, "fdivr"}};
  std::vector<TCase> cases;
  for (uint32_t a : kAddresses)
    cases.push_back({"FildAbs", [=](CX86Emitter& e) { e.FildAbs(a); }, {"fild " + Abs("DWORD", a)}, 6});
  for (uint32_t a : kAddresses)
    for (const auto& f : forms) {
      TA fn = f.fn;
      // Each memory form is one opcode byte, ModRM and the address: 6 bytes. The operand prints as
      // DWORD.
      cases.push_back({f.name, [=](CX86Emitter& e) { (e.*fn)(a); },
                       {std::string(f.mnemonic) + " " + Abs("DWORD", a)}, 6});
    }
  // The register forms take two bytes and no operand. objdump spells the popping add "faddp
  // st(1),st".
  cases.push_back({"Faddp", [](CX86Emitter& e) { e.Faddp(); }, {"faddp st(1),st"}, 2});
  cases.push_back({"Fsqrt", [](CX86Emitter& e) { e.Fsqrt(); }, {"fsqrt"}, 2});
  RunCases(cases);
}

// ---------------------------------------------------------------------------
// Golden bytes: encodings that generated code depends on exactly.

struct TGolden {
  // An emitter call and the exact bytes it must write, which generated code relies on.
  const char* name;
  std::function<void(CX86Emitter&)> emit;
  std::vector<uint8_t> bytes;
};

// The returned vector holds exactly the bytes written, so a form that writes nothing yields an
// empty vector. 64 bytes leaves room for any single form beyond the emitter's 10-byte margin.
std::vector<uint8_t> Emit(const std::function<void(CX86Emitter&)>& f) {
  std::vector<uint8_t> buffer(64, 0xCC);
  CX86Emitter e;
  e.AttachBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
  f(e);
  buffer.resize(e.codeSize);
  return buffer;
}

TEST(X86EmitterGolden, FixedEncodings) {
  const uint32_t A = 0x12345678;  // an absolute operand: bytes 78 56 34 12
  const TGolden table[] = {
      // MovRegImm ladder on EBX.
      {"mov ebx,0", [](CX86Emitter& e) { e.MovRegImm(1, E_X86_EBX, 0); }, {0x33, 0xDB}},
      {"mov ebx,1", [](CX86Emitter& e) { e.MovRegImm(1, E_X86_EBX, 1); }, {0x33, 0xDB, 0x43}},
      {"mov ebx,-1", [](CX86Emitter& e) { e.MovRegImm(1, E_X86_EBX, 0xFFFFFFFF); }, {0x33, 0xDB, 0x4B}},
      {"mov ebx,0x55", [](CX86Emitter& e) { e.MovRegImm(1, E_X86_EBX, 0x55); },
       {0x31, 0xDB, 0x83, 0xCB, 0x55}},
      {"mov ebx,-128", [](CX86Emitter& e) { e.MovRegImm(1, E_X86_EBX, 0xFFFFFF80); },
       {0x31, 0xDB, 0x83, 0xCB, 0x80}},
      {"mov ebx,0x80", [](CX86Emitter& e) { e.MovRegImm(1, E_X86_EBX, 0x80); },
       {0xBB, 0x80, 0x00, 0x00, 0x00}},
      {"mov ebx,-129", [](CX86Emitter& e) { e.MovRegImm(1, E_X86_EBX, 0xFFFFFF7F); },
       {0xBB, 0x7F, 0xFF, 0xFF, 0xFF}},
      {"mov bl,0", [](CX86Emitter& e) { e.MovRegImm(0, E_X86_BL, 0); }, {0xB3, 0x00}},
      {"mov ah,0x12", [](CX86Emitter& e) { e.MovRegImm(0, E_X86_AH, 0x12); }, {0xB4, 0x12}},
      // AddRegImm ladder.
      {"add eax,0x1000", [](CX86Emitter& e) { e.AddRegImm(1, E_X86_EAX, 0x1000); },
       {0x05, 0x00, 0x10, 0x00, 0x00}},
      {"add ebx,0x80", [](CX86Emitter& e) { e.AddRegImm(1, E_X86_EBX, 0x80); },
       {0x81, 0xC3, 0x80, 0x00, 0x00, 0x00}},
      {"add ebx,0", [](CX86Emitter& e) { e.AddRegImm(1, E_X86_EBX, 0); }, {}},
      {"add ebx,1", [](CX86Emitter& e) { e.AddRegImm(1, E_X86_EBX, 1); }, {0x43}},
      {"add ebx,-1", [](CX86Emitter& e) { e.AddRegImm(1, E_X86_EBX, 0xFFFFFFFF); }, {0x4B}},
      {"add ebx,127", [](CX86Emitter& e) { e.AddRegImm(1, E_X86_EBX, 127); }, {0x83, 0xC3, 0x7F}},
      {"add eax,-128", [](CX86Emitter& e) { e.AddRegImm(1, E_X86_EAX, 0xFFFFFF80); },
       {0x83, 0xC0, 0x80}},
      {"add al,5", [](CX86Emitter& e) { e.AddRegImm(0, E_X86_AL, 5); }, {0x04, 0x05}},
      {"add bl,5", [](CX86Emitter& e) { e.AddRegImm(0, E_X86_BL, 5); }, {0x80, 0xC3, 0x05}},
      {"sub ebx,4", [](CX86Emitter& e) { e.SubRegImm(1, E_X86_EBX, 4); }, {0x83, 0xC3, 0xFC}},
      // AND, OR, XOR, CMP, TEST.
      {"and ebx,-1", [](CX86Emitter& e) { e.AndRegImm(1, E_X86_EBX, 0xFFFFFFFF); }, {}},
      {"and bl,0xff", [](CX86Emitter& e) { e.AndRegImm(0, E_X86_BL, 0xFF); }, {}},
      {"and ebx,0", [](CX86Emitter& e) { e.AndRegImm(1, E_X86_EBX, 0); }, {0x31, 0xDB}},
      {"and eax,0xff00", [](CX86Emitter& e) { e.AndRegImm(1, E_X86_EAX, 0xFF00); },
       {0x25, 0x00, 0xFF, 0x00, 0x00}},
      {"and al,0xf", [](CX86Emitter& e) { e.AndRegImm(0, E_X86_AL, 0x0F); }, {0x24, 0x0F}},
      {"or ebx,0", [](CX86Emitter& e) { e.OrRegImm(1, E_X86_EBX, 0); }, {}},
      {"or eax,0x10", [](CX86Emitter& e) { e.OrRegImm(1, E_X86_EAX, 0x10); }, {0x83, 0xC8, 0x10}},
      {"or al,0x10", [](CX86Emitter& e) { e.OrRegImm(0, E_X86_AL, 0x10); }, {0x0C, 0x10}},
      {"xor al,5", [](CX86Emitter& e) { e.XorRegImm(0, E_X86_AL, 5); }, {0x80, 0xF0, 0x05}},
      {"xor al,0x80", [](CX86Emitter& e) { e.XorRegImm(0, E_X86_AL, 0x80); }, {0x34, 0x80}},
      {"xor eax,0x80000000", [](CX86Emitter& e) { e.XorRegImm(1, E_X86_EAX, 0x80000000); },
       {0x35, 0x00, 0x00, 0x00, 0x80}},
      {"cmp ebx,0", [](CX86Emitter& e) { e.CmpRegImm(1, E_X86_EBX, 0); }, {0x85, 0xDB}},
      {"cmp al,5", [](CX86Emitter& e) { e.CmpRegImm(0, E_X86_AL, 5); }, {0x80, 0xF8, 0x05}},
      {"cmp eax,0x200000", [](CX86Emitter& e) { e.CmpRegImm(1, E_X86_EAX, 0x200000); },
       {0x3D, 0x00, 0x00, 0x20, 0x00}},
      {"test eax,imm", [](CX86Emitter& e) { e.TestRegImm(E_X86_EAX, 1); },
       {0xF7, 0xC0, 0x01, 0x00, 0x00, 0x00}},
      // Shifts.
      {"shl ebx,1", [](CX86Emitter& e) { e.ShlRegImm(1, E_X86_EBX, 1); }, {0x03, 0xDB}},
      {"shl ebx,2", [](CX86Emitter& e) { e.ShlRegImm(1, E_X86_EBX, 2); },
       {0x8D, 0x1C, 0x9D, 0x00, 0x00, 0x00, 0x00}},
      {"shl ebx,3", [](CX86Emitter& e) { e.ShlRegImm(1, E_X86_EBX, 3); },
       {0x8D, 0x1C, 0xDD, 0x00, 0x00, 0x00, 0x00}},
      {"shl ebx,4", [](CX86Emitter& e) { e.ShlRegImm(1, E_X86_EBX, 4); }, {0xC1, 0xE3, 0x04}},
      {"shr eax,1", [](CX86Emitter& e) { e.ShrRegImm(1, E_X86_EAX, 1); }, {0xD1, 0xE8}},
      {"shl [abs],1", [A](CX86Emitter& e) { e.ShlAbsImm(A, 1); },
       {0xC1, 0x25, 0x78, 0x56, 0x34, 0x12, 0x01}},
      // The memory-operand table.
      {"mov [ebx+0x1234],edx", [](CX86Emitter& e) { e.MovMemReg(1, E_X86_EDX, 0x83, 0x1234); },
       {0x89, 0x93, 0x34, 0x12, 0x00, 0x00}},
      {"mov [ebx+0],edx (disp32 0)", [](CX86Emitter& e) { e.MovMemReg(1, E_X86_EDX, 0x83, 0); },
       {0x89, 0x13}},
      {"mov [ebp+0],edx (disp32 0)", [](CX86Emitter& e) { e.MovMemReg(1, E_X86_EDX, 0x85, 0); },
       {0x89, 0x55, 0x00}},
      {"mov [ebx+0],edx (disp8 0)", [](CX86Emitter& e) { e.MovMemReg(1, E_X86_EDX, 0x43, 0); },
       {0x89, 0x53, 0x00}},
      {"mov eax,[abs]", [A](CX86Emitter& e) { e.MovRegMem(1, E_X86_EAX, kModeAbsolute, A); },
       {0xA1, 0x78, 0x56, 0x34, 0x12}},
      {"mov al,[abs]", [A](CX86Emitter& e) { e.MovRegMem(0, E_X86_AL, kModeAbsolute, A); },
       {0xA0, 0x78, 0x56, 0x34, 0x12}},
      {"mov [abs],eax", [A](CX86Emitter& e) { e.MovMemReg(1, E_X86_EAX, kModeAbsolute, A); },
       {0xA3, 0x78, 0x56, 0x34, 0x12}},
      {"mov [abs],al", [A](CX86Emitter& e) { e.MovMemReg(0, E_X86_AL, kModeAbsolute, A); },
       {0xA2, 0x78, 0x56, 0x34, 0x12}},
      {"mov edx,[abs]", [A](CX86Emitter& e) { e.MovRegMem(1, E_X86_EDX, kModeAbsolute, A); },
       {0x8B, 0x15, 0x78, 0x56, 0x34, 0x12}},
      {"mov ax,[abs]", [A](CX86Emitter& e) { e.Mov16RegAbs(A, E_X86_EAX); },
       {0x66, 0xA1, 0x78, 0x56, 0x34, 0x12}},
      {"mov eax,[esp+0x10]", [](CX86Emitter& e) { e.MovRegMem(1, E_X86_EAX, ModeDisp8(E_X86_ESP), 0x10); },
       {0x8B, 0x44, 0x24, 0x10}},
      // LEA.
      {"lea ecx,[eax-32]", [](CX86Emitter& e) { e.LeaRegBaseDisp(E_X86_ECX, E_X86_EAX, 0xFFFFFFE0); },
       {0x8D, 0x88, 0xE0, 0xFF, 0xFF, 0xFF}},
      {"lea ecx,[eax+127]", [](CX86Emitter& e) { e.LeaRegBaseDisp(E_X86_ECX, E_X86_EAX, 127); },
       {0x8D, 0x48, 0x7F}},
      {"lea eax,[ebp+ebp]", [](CX86Emitter& e) { e.LeaRegBaseIndex(E_X86_EAX, E_X86_EBP, E_X86_EBP); },
       {0x8D, 0x44, 0x2D, 0x00}},
      {"lea eax,[ebp+ecx]", [](CX86Emitter& e) { e.LeaRegBaseIndex(E_X86_EAX, E_X86_EBP, E_X86_ECX); },
       {0x8D, 0x04, 0x29}},
      {"lea eax,[ecx+edx]", [](CX86Emitter& e) { e.LeaRegBaseIndex(E_X86_EAX, E_X86_ECX, E_X86_EDX); },
       {0x8D, 0x04, 0x11}},
      {"mov eax,[eax*4+table]", [A](CX86Emitter& e) { e.MovRegScaledIndex(E_X86_EAX, E_X86_EAX, A); },
       {0x8B, 0x04, 0x85, 0x78, 0x56, 0x34, 0x12}},
      // XCHG of the byte halves (SWAP.B).
      {"xchg al,ah", [](CX86Emitter& e) { e.XchgRegReg(0, E_X86_AL, E_X86_AH); }, {0x86, 0xC4}},
      {"xchg cl,ch", [](CX86Emitter& e) { e.XchgRegReg(0, E_X86_CL, E_X86_CH); }, {0x86, 0xCD}},
      {"xchg dl,dh", [](CX86Emitter& e) { e.XchgRegReg(0, E_X86_DL, E_X86_DH); }, {0x86, 0xD6}},
      {"xchg bl,bh", [](CX86Emitter& e) { e.XchgRegReg(0, E_X86_BL, E_X86_BH); }, {0x86, 0xDF}},
      // Other fixed forms.
      {"cmp word [abs],imm16", [A](CX86Emitter& e) { e.CmpMemWordImm(A, 0xABCD); },
       {0x66, 0x81, 0x3D, 0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB}},
      {"cmp byte [ecx+72],0", [](CX86Emitter& e) { e.CmpByteBaseDisp8Imm(E_X86_ECX, 72, 0); },
       {0x80, 0x79, 0x48, 0x00}},
      {"prefetcht0 [abs]", [A](CX86Emitter& e) { e.Prefetch(A); },
       {0x0F, 0x18, 0x0D, 0x78, 0x56, 0x34, 0x12}},
      {"add [abs],imm32", [A](CX86Emitter& e) { e.AddMemImm(A, 2000); },
       {0x81, 0x05, 0x78, 0x56, 0x34, 0x12, 0xD0, 0x07, 0x00, 0x00}},
      {"sete [abs]", [A](CX86Emitter& e) { e.SetccAbs(E_CC_E, A); },
       {0x0F, 0x94, 0x05, 0x78, 0x56, 0x34, 0x12}},
      {"call eax", [](CX86Emitter& e) { e.CallReg(E_X86_EAX); }, {0xFF, 0xD0}},
      {"jmp eax", [](CX86Emitter& e) { e.JmpReg(E_X86_EAX); }, {0xFF, 0xE0}},
      {"ret", [](CX86Emitter& e) { e.Ret(); }, {0xC3}},
      {"jne label", [](CX86Emitter& e) { e.JccToLabel(E_CC_NE, 3); }, {0x75, 0x00}},
      {"jmp label", [](CX86Emitter& e) { e.JmpToLabel(3); }, {0xEB, 0x00}},
      {"jb target", [](CX86Emitter& e) { e.JccToTarget(E_CC_B, 0x8C010000); },
       {0x0F, 0x82, 0x00, 0x00, 0x00, 0x00}},
      // The dispatcher's loop closes with JE rel32 back to the buffer's
      // start: here written at offset 0, so the rel32 is -6.
      {"je to offset 0", [](CX86Emitter& e) { e.JccToOffset(E_CC_E, 0); },
       {0x0F, 0x84, 0xFA, 0xFF, 0xFF, 0xFF}},
      {"call to the next offset", [](CX86Emitter& e) { e.CallToOffset(5); },
       {0xE8, 0x00, 0x00, 0x00, 0x00}},
      {"jmp target", [](CX86Emitter& e) { e.JmpToTarget(0x8C010000); },
       {0xE9, 0x00, 0x00, 0x00, 0x00}},
      {"movss xmm0,xmm1", [](CX86Emitter& e) { e.MovssRegReg(1, 0); }, {0xF3, 0x0F, 0x11, 0xC8}},
      {"movaps xmm0,xmm1", [](CX86Emitter& e) { e.MovapsRegReg(1, 0); }, {0x0F, 0x29, 0xC8}},
      {"movss xmm2,[abs]", [A](CX86Emitter& e) { e.MovssLoadAbs(2, A); },
       {0xF3, 0x0F, 0x10, 0x15, 0x78, 0x56, 0x34, 0x12}},
      {"movaps [abs],xmm3", [A](CX86Emitter& e) { e.MovapsStoreAbs(3, A); },
       {0x0F, 0x29, 0x1D, 0x78, 0x56, 0x34, 0x12}},
      {"cvttss2si eax,xmm1", [](CX86Emitter& e) { e.Cvttss2siRegReg(1, E_X86_EAX); },
       {0xF3, 0x0F, 0x2C, 0xC1}},
  };
  // Comparing whole vectors checks both the bytes and the length, and a failure prints both sides
  // with the form's name.
  for (const TGolden& g : table) EXPECT_EQ(Emit(g.emit), g.bytes) << g.name;
}

// The forms that must write nothing (and so leave the flags alone).
TEST(X86EmitterGolden, NoOperationFormsWriteNothing) {
  // MovRegReg(0, 4, 4) is the byte register 4 (AH) with itself. Every entry must return an empty
  // vector from Emit.
  const std::function<void(CX86Emitter&)> forms[] = {
      [](CX86Emitter& e) { e.MovRegReg(1, 3, 3); },
      [](CX86Emitter& e) { e.MovRegReg(0, 4, 4); },
      [](CX86Emitter& e) { e.Mov16RegReg(2, 2); },
      [](CX86Emitter& e) { e.XchgRegReg(1, 6, 6); },
      [](CX86Emitter& e) { e.AndRegReg(1, 1, 1); },
      [](CX86Emitter& e) { e.OrRegReg(0, 2, 2); },
      [](CX86Emitter& e) { e.AndRegImm(1, 3, 0xFFFFFFFF); },
      [](CX86Emitter& e) { e.OrRegImm(1, 3, 0); },
      [](CX86Emitter& e) { e.XorRegImm(1, 3, 0); },
      [](CX86Emitter& e) { e.AddRegImm(1, 3, 0); },
      [](CX86Emitter& e) { e.SubRegImm(1, 3, 0); },
      [](CX86Emitter& e) { e.ShlRegImm(1, 3, 0); },
      [](CX86Emitter& e) { e.ShrRegImm(1, 3, 0); },
      [](CX86Emitter& e) { e.SarRegImm(1, 3, 0); },
      [](CX86Emitter& e) { e.DecReg(0, 3); },
      [](CX86Emitter& e) { e.AndAbsImm(0x1000, 0xFFFFFFFF); },
      [](CX86Emitter& e) { e.OrAbsImm(0x1000, 0); },
      [](CX86Emitter& e) { e.MovssRegReg(5, 5); },
      [](CX86Emitter& e) { e.MovapsRegReg(7, 7); },
  };
  int i = 0;
  // The index in the message identifies which lambda wrote something.
  for (const auto& f : forms) EXPECT_TRUE(Emit(f).empty()) << "form " << i++;
}

// A CALL (or JMP) written at buffer address B to host address X holds
// X - (B + 5).
TEST(X86EmitterGolden, CallDisplacementFromTheRealBufferAddress) {
  // Both CALL rel32 and JMP rel32 are computed the same way.
  for (const uint8_t opcode : {0xE8, 0xE9}) {
    std::vector<uint8_t> buffer(64, 0);
    CX86Emitter e;
    e.AttachBuffer(buffer.data(), 64);
    // One NOP first, so the first instruction sits at an odd address, one past the buffer's start.
    e.Put8(0x90);
    const uint32_t b = reinterpret_cast<uint32_t>(buffer.data()) + 1;
    // A low fixed address; b, the first instruction's own address, which gives rel -5; a target a
    // megabyte back; and one near the top of the address space, where the subtraction wraps modulo
    // 2^32.
    for (uint32_t x : {0x08049000u, b, b - 0x100000u, 0xFFFFFFF0u}) {
      // The instruction is read at the emitter's current write position, taken as a host address.
      const uint32_t at = reinterpret_cast<uint32_t>(e.Cursor());
      if (opcode == 0xE8)
        e.CallAbs(x);
      else
        e.JmpAbs(x);
      int32_t rel;
      // The rel32 is the four bytes after the opcode byte.
      memcpy(&rel, buffer.data() + (at - reinterpret_cast<uint32_t>(buffer.data())) + 1, 4);
      EXPECT_EQ(static_cast<uint32_t>(rel), x - (at + 5));
      EXPECT_EQ(buffer[at - reinterpret_cast<uint32_t>(buffer.data())], opcode);
    }
  }
}

// ---------------------------------------------------------------------------
// Fix-up and label records

TEST(X86EmitterRecords, JumpsToGuestTargetsLeaveFixups) {
  std::vector<uint8_t> buffer(64, 0xCC);
  CX86Emitter e;
  e.AttachBuffer(buffer.data(), 64);
  int8_t snapshot[16];
  // A recognizable register map: -1 at every third entry and small values elsewhere, so a copied
  // map can be told from the default all -1.
  for (int i = 0; i < 16; ++i) snapshot[i] = static_cast<int8_t>(i % 3 == 0 ? -1 : i % 8);
  e.JccToTarget(E_CC_NE, 0x8C010020, snapshot);
  e.JmpToTarget(kCommonExitKey);
  e.JmpToTarget(0x8C010000);
  // One record per distinct target, keyed by target in an ordered map.
  ASSERT_EQ(e.fixupMap.size(), 3u);
  auto it = e.fixupMap.begin();
  // Ascending target order; the common exit last.
  EXPECT_EQ(it->first, 0x8C010000u);
  // The stored offset is the end of the rel32. The third jump starts at 11 after a 6-byte and a
  // 5-byte jump, so it ends at 16.
  EXPECT_EQ(it->second.offset, 16);
  // A jump recorded without a snapshot carries an all -1 map.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(it->second.regMap[i], -1);
  ++it;
  EXPECT_EQ(it->first, 0x8C010020u);
  EXPECT_EQ(it->second.offset, 6);
  // The snapshot is stored as a copy of all 16 entries.
  EXPECT_EQ(0, memcmp(it->second.regMap, snapshot, 16));
  ++it;
  EXPECT_EQ(it->first, kCommonExitKey);
  EXPECT_EQ(it->second.offset, 11);  // behind the first JMP's rel32
  for (int i = 0; i < 16; ++i) EXPECT_EQ(it->second.regMap[i], -1);
  // Every rel32 is written as 0.
  for (int at : {2, 7, 12}) {
    uint32_t rel;
    memcpy(&rel, buffer.data() + at, 4);
    EXPECT_EQ(rel, 0u);
  }
}

TEST(X86EmitterRecords, LabelsResolveToTheExactByte) {
  std::vector<uint8_t> buffer(512, 0x90);
  CX86Emitter e;
  e.AttachBuffer(buffer.data(), 512);
  e.JccToLabel(E_CC_E, 1);   // rel8 at 1, behind it 2
  e.JmpToLabel(2);           // rel8 at 3, behind it 4
  e.JccToLabel(E_CC_NE, 1);  // rel8 at 5, behind it 6
  e.MovRegImm(1, E_X86_EAX, 0x12345678);  // 5 bytes: 6..10
  e.DefineLabel(1);  // at 11
  // A rel8 is the label's offset minus the end of the jump: 11 - 2 = 9 and 11 - 6 = 5.
  EXPECT_EQ(buffer[1], 11 - 2);
  EXPECT_EQ(buffer[5], 11 - 6);
  // An unresolved label reference keeps its rel8 as zero.
  EXPECT_EQ(buffer[3], 0);  // label 2 still pending
  // The map holds only labels still awaited. Defining label 1 resolves both of its jumps and
  // removes the entry.
  EXPECT_EQ(e.labelMap.count(1), 0u);
  EXPECT_EQ(e.labelMap.count(2), 1u);
  // A label exactly 127 bytes on still fits.
  while (e.codeSize < 4 + 127) e.Put8(0x90);
  e.DefineLabel(2);
  EXPECT_EQ(buffer[3], 127);
  EXPECT_TRUE(e.labelMap.empty());
  // A label right behind its jump has distance 0.
  e.JmpToLabel(7);
  e.DefineLabel(7);
  EXPECT_EQ(buffer[e.codeSize - 1], 0);
  // Defining a label nobody jumps to is harmless.
  const uint32_t before = e.codeSize;
  // A label with no pending jumps writes nothing and leaves no entry.
  e.DefineLabel(9);
  EXPECT_EQ(e.codeSize, before);
  // The decoded jumps land on the label.
  std::vector<TDecoded> d = Disassemble(buffer.data(), 12, reinterpret_cast<uint32_t>(buffer.data()));
  ASSERT_GE(d.size(), 3u);
  const uint32_t label = reinterpret_cast<uint32_t>(buffer.data()) + 11;
  EXPECT_EQ(d[0].text, "je " + Hex(label));
  EXPECT_EQ(d[2].text, "jne " + Hex(label));
}

// A rel32 patch rewrites exactly the four bytes before its end, and a patch
// outside the code written stops the program rather than write there.
TEST(X86EmitterRecords, PatchRel32WritesOnlyItsDisplacement) {
  std::vector<uint8_t> buffer(64, 0x90);
  CX86Emitter e;
  e.AttachBuffer(buffer.data(), 64);
  // The three bytes skipped stay as NOPs, so the CALL starts at offset 3.
  e.codeSize = 3;
  // The CALL takes five bytes from offset 3, so its rel32 ends at 8.
  const uint32_t end = e.CallForward();
  EXPECT_EQ(end, 8u);
  e.Ret();
  // The target is just past the RET at offset 9, so the rel32 is 9 - 8 = 1.
  e.PatchRel32(end, e.codeSize);
  const std::vector<uint8_t> want = {0x90, 0x90, 0x90, 0xE8, 0x01, 0x00, 0x00, 0x00, 0xC3, 0x90};
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10), want);
  // Patched again, backward: -8 reaches offset 0.
  e.PatchRel32(end, 0);
  EXPECT_EQ(buffer[4], 0xF8);
  EXPECT_EQ(buffer[7], 0xFF);
}

TEST(X86EmitterRecordsDeathTest, PatchOutsideTheCodeIsFatal) {
  // Ten bytes are written. Ends 0 and 3 leave no room for four bytes before them, and 11 lies past
  // the code, so each must end the program with status 255 and a message naming rel32.
  for (uint32_t end : {0u, 3u, 11u}) {
    EXPECT_EXIT(
        {
          std::vector<uint8_t> buffer(64, 0x90);
          CX86Emitter e;
          e.AttachBuffer(buffer.data(), 64);
          e.JmpForward();
          e.JmpForward();  // 10 bytes written
          e.PatchRel32(end, 0);
        },
        ::testing::ExitedWithCode(255), "rel32")
        << end;
  }
}

// A label beyond the reach of rel8 must stop the program, never write a
// wrong displacement.
TEST(X86EmitterRecordsDeathTest, LabelOutOfReachIsFatal) {
  // The JMP ends at offset 2. Padding to 130 puts the label 128 bytes past it, one beyond rel8
  // reach, so the program must exit instead of writing a truncated displacement.
  EXPECT_EXIT(
      {
        std::vector<uint8_t> buffer(512, 0x90);
        CX86Emitter e;
        e.AttachBuffer(buffer.data(), 512);
        e.JmpToLabel(4);
        while (e.codeSize < 2 + 128) e.Put8(0x90);
        e.DefineLabel(4);
      },
      ::testing::ExitedWithCode(255), "label 4 lies 128 bytes");
}

// ESP has no encoding as a SIB index: the forms that would need it stop the
// program instead of writing an instruction that means something else.
TEST(X86EmitterRecordsDeathTest, EspAsAnIndexIsFatal) {
  // ShlRegImm by 2 would need LEA with ESP as the index. LeaRegBaseIndex with ESP twice cannot
  // place ESP as the base for both, so it too is fatal.
  const std::function<void(CX86Emitter&)> forms[] = {
      [](CX86Emitter& e) { e.MovRegScaledIndex(E_X86_EAX, E_X86_ESP, 0x1000); },
      [](CX86Emitter& e) { e.ShlRegImm(1, E_X86_ESP, 2); },
      [](CX86Emitter& e) { e.LeaRegBaseIndex(E_X86_EAX, E_X86_ESP, E_X86_ESP); },
  };
  for (const auto& f : forms)
    EXPECT_EXIT(Emit(f), ::testing::ExitedWithCode(255), "ESP");
}

// ---------------------------------------------------------------------------
// The group encoders over typed operands: every placement a group encodes
// (register with register, with memory, memory with register; immediates
// with either), each register, absolute operands and [base + disp] with
// the displacements that pick [base], disp8 and disp32.

// The memory operands of the typed sweeps.
std::vector<THostOperand> TypedMemoryOperands() {
  // Besides the absolute addresses, the displacements are: zero, which becomes [base]; 0x7F and
  // 0xFFFFFF80 (-128), the two ends of disp8; and 0x80 and 0x12345678, which need disp32.
  std::vector<THostOperand> v;
  for (uint32_t a : kAddresses) v.push_back(X86Abs(a));
  for (int r = 0; r < 8; ++r)
    for (uint32_t d : {0x0u, 0x7Fu, 0xFFFFFF80u, 0x80u, 0x12345678u}) v.push_back(X86BaseDisp(r, d));
  return v;
}

// The operand as objdump prints it (`size` for memory, `regs` for registers).
std::string Text(const char* size, THostOperand o, const char* const* regs) {
  // A typed operand carries the same mode and displacement as the older TMem, so Mem prints it.
  return Mem(size, o.mode, o.disp, regs);
}

// [base + disp] takes its shortest form.
TEST(X86EmitterTyped, BaseDisplacementPicksTheShortestForm) {
  // Zero is kept as a disp32 mode and shrinks to [ebx] when written. 0x7F and -128 choose disp8,
  // and 0x80 needs disp32.
  EXPECT_EQ(X86BaseDisp(E_X86_EBX, 0).mode, ModeDisp32(E_X86_EBX));  // written as [ebx]
  EXPECT_EQ(X86BaseDisp(E_X86_EBX, 0x7F).mode, ModeDisp8(E_X86_EBX));
  EXPECT_EQ(X86BaseDisp(E_X86_EBX, 0xFFFFFF80u).mode, ModeDisp8(E_X86_EBX));
  EXPECT_EQ(X86BaseDisp(E_X86_EBX, 0x80).mode, ModeDisp32(E_X86_EBX));
  EXPECT_TRUE(X86Reg(E_X86_ESI).IsRegister());
  EXPECT_EQ(X86Reg(E_X86_ESI).Reg(), E_X86_ESI);
  EXPECT_TRUE(X86Abs(0x1000).IsMemory());
}

TEST(X86EmitterTyped, MovesAndTheAluGroupInEveryPlacement) {
  // Indexed by the numeric TX86AluOp value. The loops cast 0 to 7 straight to TX86AluOp, so the
  // array follows the enum's order.
  const char* const aluNames[8] = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
  std::vector<TCase> cases;
  for (int w = 0; w < 2; ++w) {
    const char* const* regs = w ? kR32 : kR8;
    const char* size = SizeName(w);
    for (int r = 0; r < 8; ++r) {
      const THostOperand reg = X86Reg(r);
      const std::string tag = " w" + std::to_string(w) + " r" + std::to_string(r);
      // Register with register.
      const int other = (r + 3) & 7;
      cases.push_back({"Mov reg,reg" + tag,
                       [=](CX86Emitter& e) { e.Mov(w, reg, X86Reg(other)); },
                       {"mov " + std::string(regs[r]) + "," + regs[other]}, 2});
      for (uint32_t op = 0; op < 8; ++op)
        cases.push_back({std::string(aluNames[op]) + " reg,reg" + tag,
                         [=](CX86Emitter& e) { e.Alu(TX86AluOp(op), w, reg, X86Reg(other)); },
                         {std::string(aluNames[op]) + " " + regs[r] + "," + regs[other]}, 2});
      // With memory, both ways.
      for (const THostOperand& m : TypedMemoryOperands()) {
        const std::string mem = Text(size, m, regs);
        // As with the older MovMemReg, AL or EAX with an absolute address takes the five-byte
        // moffs form, for MOV only.
        const bool moffs = r == 0 && m.mode == kModeAbsolute;
        const std::string mtag = tag + " mode " + Hex(m.mode) + " disp " + Hex(m.disp);
        const int modrm = static_cast<int>(ModRmLength(m.mode, m.disp));
        cases.push_back({"Mov mem,reg" + mtag, [=](CX86Emitter& e) { e.Mov(w, m, reg); },
                         {"mov " + (moffs ? Abs("", m.disp) : mem) + "," + regs[r]},
                         moffs ? 5 : 1 + modrm});
        cases.push_back({"Mov reg,mem" + mtag, [=](CX86Emitter& e) { e.Mov(w, reg, m); },
                         {"mov " + std::string(regs[r]) + "," + (moffs ? Abs("", m.disp) : mem)},
                         moffs ? 5 : 1 + modrm});
        for (uint32_t op = 0; op < 8; ++op) {
          const TX86AluOp alu = TX86AluOp(op);
          cases.push_back({std::string(aluNames[op]) + " mem,reg" + mtag,
                           [=](CX86Emitter& e) { e.Alu(alu, w, m, reg); },
                           {std::string(aluNames[op]) + " " + mem + "," + regs[r]}, 1 + modrm});
          cases.push_back({std::string(aluNames[op]) + " reg,mem" + mtag,
                           [=](CX86Emitter& e) { e.Alu(alu, w, reg, m); },
                           {std::string(aluNames[op]) + " " + regs[r] + "," + mem}, 1 + modrm});
        }
        // The immediate forms ignore the register, so they are swept only with r == 0.
        if (r == 0)
          for (uint32_t imm : kImmediates)
            for (uint32_t op = 0; op < 8; ++op) {
              const TX86AluOp alu = TX86AluOp(op);
              // A dword immediate that fits imm8 takes one byte, and a byte form always takes one.
              // Otherwise the immediate takes four bytes.
              const bool short8 = w && IsInt8(imm);
              cases.push_back({std::string(aluNames[op]) + " mem,imm" + mtag + " " + Hex(imm),
                               [=](CX86Emitter& e) { e.AluImm(alu, w, m, imm); },
                               {std::string(aluNames[op]) + " " + mem + "," + Hex(Width(w, imm))},
                               1 + modrm + (short8 || !w ? 1 : 4)});
            }
      }
      // Immediates with the register: imm8 for dwords that fit, then the
      // accumulator form for AL/EAX.
      for (uint32_t imm : kImmediates)
        for (uint32_t op = 0; op < 8; ++op) {
          const TX86AluOp alu = TX86AluOp(op);
          const bool short8 = w && IsInt8(imm);
          // CMP with zero at the width becomes TEST of the register with itself, for byte width as
          // well. For example, 0x100 with w = 0 masks to 0 and gives "test al,al". CmpRegImm
          // differs: its byte compare with zero stays CMP.
          const bool test = alu == E_X86_CMP && Width(w, imm) == 0;
          // AluImm does use the AL/EAX accumulator form, with only the opcode byte before the
          // immediate, for both widths. So "cmp al,5" is 2 bytes here, where CmpRegImm writes 3.
          const int length = test ? 2 : short8 ? 3 : (r == 0 ? 1 : 2) + (w ? 4 : 1);
          cases.push_back({std::string(aluNames[op]) + " reg,imm" + tag + " " + Hex(imm),
                           [=](CX86Emitter& e) { e.AluImm(alu, w, reg, imm); },
                           {test ? "test " + std::string(regs[r]) + "," + regs[r]
                                 : std::string(aluNames[op]) + " " + regs[r] + "," +
                                       Hex(Width(w, imm))},
                           length});
        }
    }
  }
  RunCases(cases);
}

TEST(X86EmitterTyped, OtherGroupsInEveryPlacement) {
  // Indexed by TX86ShiftOp value. Slot 6 is empty and skipped by the op list below.
  const char* const shiftNames[8] = {"rol", "ror", "rcl", "rcr", "shl", "shr", "", "sar"};
  const struct {
    TX86UnaryOp op;
    const char* name;
  } unary[] = {{E_X86_INC, "inc"}, {E_X86_DEC, "dec"}, {E_X86_NOT, "not"},   {E_X86_NEG, "neg"},
               {E_X86_MUL, "mul"}, {E_X86_IMUL, "imul"}, {E_X86_DIV, "div"}, {E_X86_IDIV, "idiv"}};
  std::vector<THostOperand> places = TypedMemoryOperands();
  for (int r = 0; r < 8; ++r) places.push_back(X86Reg(r));
  std::vector<TCase> cases;
  for (const THostOperand& o : places) {
    const std::string tag = " mode " + Hex(o.mode) + " disp " + Hex(o.disp);
    for (int w = 0; w < 2; ++w) {
      const char* const* regs = w ? kR32 : kR8;
      const std::string text = Text(SizeName(w), o, regs);
      for (uint32_t op : {0u, 1u, 2u, 3u, 4u, 5u, 7u})
        for (uint32_t count : {1u, 5u}) {
          const TX86ShiftOp shift = TX86ShiftOp(op);
          // SHL by one of a register becomes ADD of the register to itself at the case's width. In
          // memory it stays SHL. A count of 1 prints as "1" (the D0/D1 form), and other counts
          // print in hex.
          const bool add = shift == E_X86_SHL && count == 1 && o.IsRegister();
          cases.push_back({std::string(shiftNames[op]) + tag,
                           [=](CX86Emitter& e) { e.Shift(shift, w, o, count); },
                           {add ? "add " + text + "," + text
                                : std::string(shiftNames[op]) + " " + text + "," +
                                      (count == 1 ? std::string("1") : Hex(count))},
                           -1});
        }
      // Each one-operand group form is checked on every placement and width. The lengths are not
      // pinned.
      for (const auto& u : unary) {
        const TX86UnaryOp op = u.op;
        cases.push_back({std::string(u.name) + tag, [=](CX86Emitter& e) { e.Unary(op, w, o); },
                         {std::string(u.name) + " " + text}, -1});
      }
      for (uint32_t imm : {0x5u, 0x80u, 0x12345678u})
        cases.push_back({"TestImm" + tag, [=](CX86Emitter& e) { e.TestImm(w, o, imm); },
                         {"test " + text + "," + Hex(Width(w, imm))}, -1});
      for (int r = 0; r < 8; ++r) {
        const THostOperand reg = X86Reg(r);
        // The register operand is printed second, the other first.
        cases.push_back({"Test" + tag, [=](CX86Emitter& e) { e.Test(w, o, reg); },
                         {"test " + text + "," + regs[r]}, -1});
        // A memory TEST with the arguments swapped is the same instruction and must print the
        // same. Two registers in the other order would name different registers, so that case
        // applies to memory only.
        if (o.IsMemory())
          cases.push_back({"Test reg,mem" + tag, [=](CX86Emitter& e) { e.Test(w, reg, o); },
                           {"test " + text + "," + regs[r]}, -1});
        // w picks the source width, word or byte, and the destination is always a dword register.
        const std::string src = Text(w ? "WORD" : "BYTE", o, w ? kR16 : kR8);
        cases.push_back({"MovExtend sign" + tag, [=](CX86Emitter& e) { e.MovExtend(true, w, r, o); },
                         {"movsx " + std::string(kR32[r]) + "," + src}, -1});
        cases.push_back({"MovExtend zero" + tag, [=](CX86Emitter& e) { e.MovExtend(false, w, r, o); },
                         {"movzx " + std::string(kR32[r]) + "," + src}, -1});
        if (w) {
          cases.push_back({"Imul" + tag, [=](CX86Emitter& e) { e.Imul(r, o); },
                           {"imul " + std::string(kR32[r]) + "," + text}, -1});
          // Like the older form, LEA is swept only on memory operands and prints no size.
          if (o.IsMemory())
            cases.push_back({"Lea" + tag, [=](CX86Emitter& e) { e.Lea(r, o); },
                             {"lea " + std::string(kR32[r]) + "," + Text("", o, kR32)}, -1});
        }
      }
    }
    // SETcc always writes a byte, so a register place prints a byte register, once per operand
    // with no width loop.
    for (int cc = 0; cc < 16; ++cc)
      cases.push_back({"Setcc" + tag, [=](CX86Emitter& e) { e.Setcc(cc, o); },
                       {"set" + std::string(kCc[cc]) + " " + Text("BYTE", o, kR8)}, -1});
  }
  RunCases(cases);
}

TEST(X86EmitterTyped, SseAndX87InEveryPlacement) {
  const struct {
    TX86SseOp op;
    const char* name;
    const char* size;
  } sse[] = {{E_SSE_ADDSS, "addss", "DWORD"},   {E_SSE_SUBSS, "subss", "DWORD"},
             {E_SSE_MULSS, "mulss", "DWORD"},   {E_SSE_DIVSS, "divss", "DWORD"},
             {E_SSE_SQRTSS, "sqrtss", "DWORD"}, {E_SSE_RSQRTSS, "rsqrtss", "DWORD"},
             {E_SSE_UCOMISS, "ucomiss", "DWORD"}, {E_SSE_ANDPS, "andps", "XMMWORD"},
             {E_SSE_XORPS, "xorps", "XMMWORD"}, {E_SSE_MULPS, "mulps", "XMMWORD"},
             {E_SSE_ADDPS, "addps", "XMMWORD"}};
  const struct {
    TX87Op op;
    const char* name;
  } x87[] = {{E_X87_FLD, "fld"},   {E_X87_FILD, "fild"}, {E_X87_FSTP, "fstp"},
             {E_X87_FADD, "fadd"}, {E_X87_FMUL, "fmul"}, {E_X87_FSUB, "fsub"},
             {E_X87_FDIV, "fdiv"}, {E_X87_FDIVR, "fdivr"}};
  std::vector<TCase> cases;
  for (int x = 0; x < 8; ++x) {
    // X86Reg numbers are also used for XMM registers; the method decides the register file.
    const THostOperand xmm = X86Reg(x);
    // A register five numbers on, never equal to x.
    const int other = (x + 5) & 7;
    cases.push_back({"Movss reg,reg", [=](CX86Emitter& e) { e.Movss(xmm, X86Reg(other)); },
                     {"movss " + std::string(kXmm[x]) + "," + kXmm[other]}, 4});
    for (const auto& f : sse) {
      const TX86SseOp op = f.op;
      // Ops whose value has bits above the low byte are expected to take one more byte. The
      // register forms are then 4 bytes instead of 3, and the memory forms 3 instead of 2 before
      // ModRM and displacement.
      const int length = (op >> 8) ? 4 : 3;
      cases.push_back({std::string(f.name) + " reg", [=](CX86Emitter& e) { e.Sse(op, x, X86Reg(other)); },
                       {std::string(f.name) + " " + kXmm[x] + "," + kXmm[other]}, length});
    }
    cases.push_back({"movhlps", [=](CX86Emitter& e) { e.Sse(E_SSE_MOVHLPS, x, X86Reg(other)); },
                     {"movhlps " + std::string(kXmm[x]) + "," + kXmm[other]}, 3});
    for (const THostOperand& m : TypedMemoryOperands()) {
      const int modrm = static_cast<int>(ModRmLength(m.mode, m.disp));
      const std::string tag = " mode " + Hex(m.mode) + " disp " + Hex(m.disp);
      cases.push_back({"Movss load" + tag, [=](CX86Emitter& e) { e.Movss(xmm, m); },
                       {"movss " + std::string(kXmm[x]) + "," + Text("DWORD", m, kXmm)}, 3 + modrm});
      cases.push_back({"Movss store" + tag, [=](CX86Emitter& e) { e.Movss(m, xmm); },
                       {"movss " + Text("DWORD", m, kXmm) + "," + kXmm[x]}, 3 + modrm});
      // Four bytes are read as a dword integer, so the operand prints as DWORD.
      cases.push_back({"cvtsi2ss" + tag, [=](CX86Emitter& e) { e.Sse(E_SSE_CVTSI2SS, x, m); },
                       {"cvtsi2ss " + std::string(kXmm[x]) + "," + Text("DWORD", m, kXmm)}, 3 + modrm});
      for (const auto& f : sse) {
        const TX86SseOp op = f.op;
        cases.push_back({std::string(f.name) + tag, [=](CX86Emitter& e) { e.Sse(op, x, m); },
                         {std::string(f.name) + " " + kXmm[x] + "," + Text(f.size, m, kXmm)},
                         ((op >> 8) ? 3 : 2) + modrm});
      }
      // The x87 forms take no XMM register, so they are swept only once, on the first XMM pass.
      // Each is one opcode byte plus the memory operand.
      if (x == 0)
        for (const auto& f : x87) {
          const TX87Op op = f.op;
          cases.push_back({std::string(f.name) + tag, [=](CX86Emitter& e) { e.X87(op, m); },
                           {std::string(f.name) + " " + Text("DWORD", m, kXmm)}, 1 + modrm});
        }
    }
  }
  RunCases(cases);
}

// Two memory operands have no encoding: nothing that means something else is
// written, the program stops.
TEST(X86EmitterTypedDeathTest, TwoMemoryOperandsAreFatal) {
  // One absolute operand and one [base + disp]. Each form given both must end the program with
  // status 255 and a message naming two memory operands.
  const THostOperand a = X86Abs(0x1000), b = X86BaseDisp(E_X86_EBX, 4);
  const std::function<void(CX86Emitter&)> forms[] = {
      [=](CX86Emitter& e) { e.Mov(1, a, b); },
      [=](CX86Emitter& e) { e.Alu(E_X86_ADD, 1, a, b); },
      [=](CX86Emitter& e) { e.Test(0, a, b); },
      [=](CX86Emitter& e) { e.Movss(a, b); },
  };
  for (const auto& f : forms)
    EXPECT_EXIT(Emit(f), ::testing::ExitedWithCode(255), "two memory operands");
}

// ---------------------------------------------------------------------------
// A full buffer

class CCountingEmitter : public CX86Emitter {
 public:
  // The number of times the overrun was reported.
  int reports = 0;

 protected:
  // This replaces the default report with a count, so the test can check that the report is raised
  // once and not again while the flag stays set.
  void ReportBufferOverrun() override { ++reports; }
};

TEST(X86EmitterRoom, OverrunSetsTheFlagAndNeverWritesPastCapacity) {
  const uint32_t capacity = 64;
  // The 32 bytes past the capacity are guard bytes set to 0xEE. They must never change.
  std::vector<uint8_t> buffer(capacity + 32, 0xEE);
  CCountingEmitter e;
  e.AttachBuffer(buffer.data(), capacity);
  uint32_t written = 0;
  for (int i = 0; i < 100 && !e.bufferOverrun; ++i) {
    e.MovRegImm(1, E_X86_EBX, 0x12345678);
    // The cursor after the last MovRegImm that completed without raising the flag.
    if (!e.bufferOverrun) written = e.codeSize;
  }
  EXPECT_TRUE(e.bufferOverrun);
  EXPECT_EQ(e.reports, 1);
  // The check runs before each unit: at most a dword lands after the last
  // passing check, so the cursor stops at capacity - 6 or before.
  EXPECT_LE(e.codeSize, capacity - 6);
  // The room check keeps a margin of 10 bytes, and each instruction is 5 bytes, so the last
  // complete one ends no earlier than 64 - 10 - 5 = 49.
  EXPECT_GE(written, capacity - 10 - 5);
  for (uint32_t i = capacity; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
  // Once overrun, nothing more is written, no record is kept and the box is
  // not shown again -- even with the cursor moved back to the start, as an
  // owner's cleanup does.
  std::vector<uint8_t> before(buffer);
  // The cursor is moved back to the start as cleanup code would. The flag must still block every
  // write.
  e.codeSize = 0;
  e.MovRegImm(1, E_X86_EBX, 0x12345678);
  e.JccToLabel(E_CC_E, 1);
  e.JmpToTarget(0x8C010000);
  e.DefineLabel(1);
  // With the flag set, the patch returns without writing and without the fatal stop that an end
  // past the code (5 > 0) would otherwise cause.
  e.PatchRel32(5, 0);  // a forward jump of before the overrun: not patched
  e.AlignWithInt3(16);
  EXPECT_EQ(e.codeSize, 0u);
  EXPECT_EQ(buffer, before);
  EXPECT_TRUE(e.labelMap.empty());
  EXPECT_TRUE(e.fixupMap.empty());
  EXPECT_EQ(e.reports, 1);
  // Cleared, it writes again.
  e.ClearBufferOverrun();
  e.Put8(0x90);
  EXPECT_EQ(e.codeSize, 1u);
  EXPECT_EQ(buffer[0], 0x90);
  // The room test is codeSize + 10 > capacity: exactly 10 bytes left still
  // takes a byte.
  CCountingEmitter f;
  f.AttachBuffer(buffer.data(), capacity);
  // Ten bytes left is exactly the margin: 54 + 10 = 64 is not above the capacity, so one byte is
  // written. At 55 the next byte fails the check and the cursor stays.
  f.codeSize = capacity - 10;
  f.Put8(0x90);
  EXPECT_FALSE(f.bufferOverrun);
  EXPECT_EQ(f.codeSize, capacity - 9);
  f.Put8(0x90);
  EXPECT_TRUE(f.bufferOverrun);
  EXPECT_EQ(f.codeSize, capacity - 9);
  // The second emitter counts its own report, once.
  EXPECT_EQ(f.reports, 1);
  // A new buffer starts without the flag.
  f.AttachBuffer(buffer.data(), capacity);
  EXPECT_FALSE(f.bufferOverrun);
}

}  // namespace
