// The x86 disassembler: hand-checked lines at address 0x1000, the listing
// format, and the bounds (15 bytes, the caller's text size, a listing that
// never stalls).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "x86dis/x86_disasm.h"

namespace {

// One hand-checked row: the bytes given to the disassembler, the exact text expected, and the byte
// count it should report, which can be fewer than the bytes given when decoding stops early.
struct TX86Line {
  std::vector<uint8_t> bytes;
  const char* text;
  uint32_t length;
};

// Decodes one instruction from the start of bytes, passing the vector's size as the available
// length. A result of 0 means nothing decoded, and the buffer is then not read, so the function
// returns an empty string instead.
std::string Decode(const std::vector<uint8_t>& bytes, uint32_t* length,
                   uint32_t address = 0x1000) {
  CX86Disasm d;
  char text[256];
  *length = d.Disassemble(1, address, bytes.data(), text, sizeof text,
                          static_cast<uint32_t>(bytes.size()));
  return *length ? text : "";
}

TEST(X86Disasm, LinesAtAddress0x1000) {
  // Relative targets count from the end of the instruction. E8 FB FF FF FF at 0x1000 ends at
  // 0x1005, and adding -5 gives 0x1000. EB 80 ends at 0x1002, and adding -0x80 gives 0xf82. With
  // the 0x66 prefix, E9 takes a 16-bit displacement: the instruction ends at 0x1004, and FD FF
  // (-3) gives 0x1001.
  const TX86Line cases[] = {
      {{0x89, 0xC8}, "mov eax, ecx", 2},
      {{0x8B, 0x45, 0x10}, "mov eax, dword ptr ss:[ebp+0x10]", 3},
      {{0x8B, 0x0D, 0x00, 0x10, 0x00, 0x00}, "mov ecx, dword ptr [ds:0x1000]", 6},
      {{0x88, 0xC8}, "mov al, cl", 2},
      {{0x66, 0x89, 0x0B}, "opsize mov word ptr ds:[ebx], cx", 3},
      {{0x2E, 0x8B, 0x00}, "cs mov eax, dword ptr cs:[eax]", 3},
      {{0xF0, 0x0F, 0xB1, 0x0A}, "lock cmpxchg dword ptr ds:[edx], ecx", 4},
      {{0xF3, 0xA5}, "rep movs dword ptr [edi], dword ptr [esi]", 2},
      {{0xC3}, "retn ", 1},
      {{0x99}, "cwd|cdq ", 1},
      {{0x0F, 0x1F, 0x00}, "(invalid) ", 2},
      {{0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, "call 0x1000", 5},
      {{0x74, 0x05}, "jz 0x1007", 2},
      {{0xEB, 0x80}, "jmp 0xf82", 2},
      {{0x66, 0xE9, 0xFD, 0xFF}, "opsize jmp 0x1001", 4},
      {{0x8B, 0x04, 0x24}, "mov eax, dword ptr ss:[esp]", 3},
      {{0x0F, 0xAE, 0x54, 0x24, 0xFC}, "ldmxcsr dword ptr ss:[esp+0xfffffffc]", 5},
      {{0x8A, 0x45, 0xFF}, "mov al, byte ptr ss:[ebp+0xffffffff]", 3},
      {{0xFF, 0x24, 0x85, 0x78, 0x56, 0x34, 0x12}, "jmp dword ptr ds:[eax*4+0x12345678]", 7},
      {{0xF3, 0x0F, 0x10, 0xC1}, "movss xmm0, xmm1", 4},
      {{0x66, 0x0F, 0x2E, 0xC1}, "ucomisd xmm0, xmm1", 4},
      {{0x0F, 0x0F, 0xC1, 0xB4}, "pfmul mm0, mm1", 4},
      {{0x6A, 0x80}, "push 0xffffff80", 2},
      {{0x83, 0xC0, 0xFF}, "add eax, 0xffffffff", 3},
      {{0xD1, 0xE0}, "shl eax, 1", 2},
      {{0x8D, 0xC0}, "lea eax, (bad)", 2},
      {{0xFF, 0x18}, "callw *** Ep unfinished ***", 2},
      // Rows whose texts are fixed: prefix names, the old mnemonics, the
      // opcodes printed "(invalid)".
      {{0x82, 0xC0, 0x01}, "(invalid) ", 1},
      {{0x62, 0x00}, "bound eax, *** Ea unfinished ***", 2},
      {{0xDB, 0xE0}, "feni   (287 only) ", 2},
      {{0x0F, 0x0B}, "ud2a ", 2},
      {{0x0F, 0xB9}, "ud2b ", 2},
      {{0x98}, "cbw ", 1},
      {{0x66, 0x98}, "opsize cbw ", 2},
      {{0x60}, "pushad ", 1},
      {{0x9C}, "pushf ", 1},
      {{0xCF}, "iret ", 1},
      {{0xCC}, "int3 ", 1},
      {{0xF1}, "int1 ", 1},
      {{0xD6}, "salc ", 1},
      {{0x9B}, "wait ", 1},
      {{0xC2, 0x08, 0x00}, "retn 0x8", 3},
      {{0xCB}, "retf ", 1},
      {{0x0F, 0x42, 0xC1}, "cmovc eax, ecx", 3},
      {{0x0F, 0x4E, 0xC1}, "cmovng eax, ecx", 3},
      {{0x0F, 0x97, 0xC0}, "setnbe al", 3},
      {{0x0F, 0x8F, 0x00, 0x00, 0x00, 0x00}, "jnle 0x1006", 6},
      {{0xA4}, "movsb byte ptr [edi], byte ptr [esi]", 1},
      {{0xFF, 0x28}, "jmpw *** Ep unfinished ***", 2},
      // Further forms: SIB without base, 16-bit addressing, the moffs forms,
      // x87, SSE by mod.
      {{0x8D, 0x04, 0x9D, 0x00, 0x00, 0x00, 0x00}, "lea eax, ds:[ebx*4+0x0]", 7},
      {{0x67, 0x8B, 0x42, 0x02}, "addrsize mov eax, dword ptr ss:[bp+si+0x2]", 4},
      {{0x67, 0x8B, 0x06, 0x34, 0x12}, "addrsize mov eax, dword ptr [ds:0x1234]", 5},
      {{0xA1, 0x00, 0x10, 0x00, 0x00}, "mov eax, [ds:0x1000]", 5},
      {{0x64, 0xA2, 0x00, 0x10, 0x00, 0x00}, "fs mov byte ptr [fs:0x1000], al", 6},
      {{0xDE, 0xC1}, "faddp st(1), st(0)", 2},
      {{0xD9, 0xFA}, "fsqrt ", 2},
      {{0xD9, 0x05, 0x00, 0x10, 0x00, 0x00}, "fld dword ptr [ds:0x1000]", 6},
      {{0x0F, 0x12, 0xC1}, "movhlps xmm0, xmm1", 3},
      {{0x0F, 0x12, 0x00}, "movlps xmm0, qword ptr ds:[eax]", 3},
      {{0x0F, 0xC6, 0xC1, 0x1B}, "shufps xmm0, xmm1, 0x1b", 4},
      {{0x8B, 0x44, 0x2D, 0x10}, "mov eax, dword ptr ss:[ebp+ebp+0x10]", 4},
      {{0x8B, 0x04, 0x25, 0x00, 0x10, 0x00, 0x00}, "mov eax, dword ptr ds:[0x1000]", 7},
  };
  // Each row's text is streamed with both failures so that a mismatch names the row.
  for (const TX86Line& c : cases) {
    uint32_t length = 0;
    const std::string text = Decode(c.bytes, &length);
    EXPECT_EQ(c.text, text) << c.text;
    EXPECT_EQ(c.length, length) << c.text;
  }
}

// An invalid SSE prefix combination, a run of prefixes that reaches 15 bytes,
// and code that ends inside the instruction give 0.
TEST(X86Disasm, UndecodableGivesZero) {
  // Starts at a nonzero value so each zero check shows that Decode overwrote it.
  uint32_t length = 1;
  EXPECT_EQ("", Decode({0xF2, 0xF3, 0x0F, 0x10, 0xC0}, &length));
  EXPECT_EQ(0u, length);
  // Fourteen segment prefixes plus a nop make exactly 15 bytes, which is still accepted; one more
  // prefix makes 16 and is refused.
  std::vector<uint8_t> prefixes(14, 0x2E);
  prefixes.push_back(0x90);
  Decode(prefixes, &length);
  EXPECT_EQ(15u, length);
  prefixes.assign(15, 0x2E);
  prefixes.push_back(0x90);
  Decode(prefixes, &length);
  EXPECT_EQ(0u, length);
  std::vector<uint8_t> many(100, 0x66);
  Decode(many, &length);
  EXPECT_EQ(0u, length);
  // A mov with a 32-bit immediate needs five bytes, but only three are available.
  Decode({0xB8, 0x78, 0x56}, &length);
  EXPECT_EQ(0u, length);
}

TEST(X86Disasm, TextIsBoundedByTheCallersSize) {
  const uint8_t code[] = {0xFF, 0x24, 0x85, 0x78, 0x56, 0x34, 0x12};
  char text[16];
  // Fills the whole buffer so that a write past the stated size of 10 would change text[10].
  memset(text, 'x', sizeof text);
  CX86Disasm d;
  // The length is still the full 7 although the text is cut to 9 characters plus the terminating
  // NUL.
  EXPECT_EQ(7u, d.Disassemble(1, 0, code, text, 10, sizeof code));
  EXPECT_STREQ("jmp dword", text);
  EXPECT_EQ('x', text[10]);
}

std::string Listing(const std::vector<uint8_t>& code) {
  char* buffer = nullptr;
  size_t size = 0;
  // open_memstream only updates buffer and size on flush or close, so fclose must come before they
  // are read. The buffer is then freed by the caller.
  FILE* f = open_memstream(&buffer, &size);
  DumpX86Listing(code.data(), static_cast<uint32_t>(code.size()), f);
  fclose(f);
  std::string s(buffer, size);
  free(buffer);
  return s;
}

TEST(X86Disasm, ListingFormat) {
  EXPECT_EQ(
      "00000000: B8 78 56 34 12   mov eax, 0x12345678\n"
      "00000005: C3               retn \n"
      "00000006: FF 24 85 78 56 34 12 jmp dword ptr ds:[eax*4+0x12345678]\n",
      Listing({0xB8, 0x78, 0x56, 0x34, 0x12, 0xC3, 0xFF, 0x24, 0x85, 0x78, 0x56, 0x34, 0x12}));
}

// A byte that decodes to nothing is listed alone and the listing moves on,
// also for an instruction cut by the end of the code.
TEST(X86Disasm, ListingNeverStalls) {
  // F2 followed by F3 cannot decode, so F2 is listed alone and decoding resumes at F3. B8 lacks
  // its four immediate bytes, so it too is listed alone. Its leftover bytes 78 56 then decode as
  // js, with the target 0x8 + 0x56 = 0x5e.
  EXPECT_EQ(
      "00000000: F2               (invalid) \n"
      "00000001: F3 0F 10 C0      movss xmm0, xmm0\n"
      "00000005: B8               (invalid) \n"
      "00000006: 78 56            js 0x5e\n",
      Listing({0xF2, 0xF3, 0x0F, 0x10, 0xC0, 0xB8, 0x78, 0x56}));
}

// Random bytes: every length stays within what was given and 15, the text
// within its buffer, and a listing of them covers every byte once.
TEST(X86Disasm, RandomBytesStayInBounds) {
  // A fixed seed makes any failing offset reproducible.
  std::mt19937 random(28);
  std::vector<uint8_t> code(1 << 16);
  for (uint8_t& b : code) b = static_cast<uint8_t>(random());
  CX86Disasm d;
  // Stopping 16 bytes short keeps every available count, which cycles from 1 to 15, inside the
  // vector.
  for (uint32_t at = 0; at + 16 < code.size(); ++at) {
    char text[48];
    const uint32_t available = 1 + at % 15;
    const uint32_t n = d.Disassemble(1, at, code.data() + at, text, sizeof text, available);
    ASSERT_LE(n, available) << at;
    if (n) {
      ASSERT_LT(strlen(text), sizeof text);
    }
  }
  const std::string listing = Listing(code);
  uint32_t covered = 0, lines = 0;
  // Every line ends in a newline, so the last find lands on the final character, and pos becomes
  // the size, which ends the loop.
  for (size_t pos = 0; pos < listing.size(); pos = listing.find('\n', pos) + 1) {
    // Each line's address must equal the bytes counted so far, so no byte is skipped or listed
    // twice.
    ASSERT_EQ(covered, static_cast<uint32_t>(strtoul(listing.c_str() + pos, nullptr, 16)));
    // The bytes: "XX " groups after "%08x: ".
    uint32_t n = 0;
    // Skips the 8 address digits plus ": ", then counts two-hex-digit groups followed by a space.
    // Counting stops at the padding or the mnemonic.
    for (size_t i = pos + 10; i + 2 < listing.size() && listing[i + 2] == ' ' &&
                              isxdigit(static_cast<unsigned char>(listing[i])) &&
                              isxdigit(static_cast<unsigned char>(listing[i + 1]));
         i += 3)
      ++n;
    // Every line must consume at least one byte, or the listing would stall.
    ASSERT_GE(n, 1u);
    covered += n;
    ++lines;
  }
  EXPECT_EQ(code.size(), covered);
  // Guards against the parse loop ending early and passing on only a few lines.
  EXPECT_GT(lines, 10000u);
}

}  // namespace
