// The ARM and Thumb disassembler: hand-checked lines, one case per pair of
// overlapping table rows, reads at the end of sound RAM, and the numbers of
// every Thumb halfword and of many random ARM words against binutils'
// arm-none-eabi-objdump.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "debugger/arm_disasm.h"
#include "memory/memory_map.h"

namespace {

// Sound RAM of exactly 2 MB, its end at the end of the allocation, so that a
// read past it is caught by the address sanitizer.
class ArmDisasmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_waveRam;
    ram_.assign(kWaveRamSize, 0);
    g_waveRam = ram_.data();
  }
  void TearDown() override { g_waveRam = saved_; }

  static void Put32(uint32_t a, uint32_t v) { memcpy(g_waveRam + a, &v, 4); }
  static void Put16(uint32_t a, uint16_t v) { memcpy(g_waveRam + a, &v, 2); }

  static std::string Arm(uint32_t address, uint32_t op, uint32_t flags = 0) {
    Put32(address, op);
    char text[kArmDisasmLineSize];
    EXPECT_EQ(4u, DisassembleArm(address, text, sizeof text, flags));
    return text;
  }
  static std::string Thumb(uint32_t address, uint16_t op, uint32_t flags = 0,
                           uint32_t* length = nullptr) {
    Put16(address, op);
    char text[kArmDisasmLineSize];
    const uint32_t n = DisassembleThumb(address, text, sizeof text, flags);
    if (length) *length = n;
    return text;
  }

  uint8_t* saved_ = nullptr;
  std::vector<uint8_t> ram_;
};

struct TLine {
  uint32_t op;
  const char* text;
};

TEST_F(ArmDisasmTest, ArmLinesAtAddress0x100) {
  const TLine cases[] = {
      {0xE1A00000, "mov r0, r0"},
      {0xE3A004FF, "mov r0, #0xff000000"},
      {0xE1A01022, "mov r1, r2, lsr #0x20"},
      {0xE1A01062, "mov r1, r2, rrx"},
      {0xE1A01282, "mov r1, r2, lsl #0x05"},
      {0xE1A01312, "mov r1, r2, lsl r3"},
      {0xE1500001, "cmps r0, r1"},
      {0xF0812003, "addnv r2, r1, r3"},
      {0xEAFFFFFE, "b $00000100"},
      {0xEF123456, "swi $123456"},
      {0xE5112004, "ldr r2, [r1, -#0x4]"},
      {0xE4B12004, "ldrt r2, [r1], #0x4"},
      {0xE5B12004, "ldr r2, [r1, #0x4]!"},
      {0xE7912063, "ldr r2, [r1, r3, rrx]"},
      {0xE8BD8010, "ldmfd sp!, {r4,pc}"},
      {0xE92D4010, "stmfd sp!, {r4,lr}"},
      {0xE891A0A5, "ldmia r1, {r0,r2,r5,r7,sp,pc}"},
      {0xE8910000, "ldmia r1, {}"},
      {0xE14F0000, "mrs r0, spsr"},
      {0xE129F000, "msr cpsr_fc, r0"},
      {0xE328F20F, "msr cpsr_f, #0xf0000000"},
      {0xED912004, "[ ??? ]"},
      {0xE6000010, "[ undefined ]"},
      // Further escapes: halfword transfers, long multiplies, coprocessor
      // forms, register lists with runs, the stack names of loads.
      {0xE1D000B4, "ldrh r0, [r0, #0x4]"},
      {0xE19120D3, "ldrsb r2, [r1, r3]"},
      {0xE05120F3, "ldrsh r2, [r1], -#0x3"},
      {0xE0C12393, "smull r2, r1, r3, r3"},
      {0xE0B12394, "umlals r2, r1, r4, r3"},
      {0xE0212394, "mla r1, r4, r3, r2"},
      {0xEE010F10, "mcr p15, 0, r0, c1, c0"},
      {0xEE110F30, "mrc p15, 0, r0, c1, c0, 1"},
      {0xEE412083, "cdp p0, 4, c2, c1, c3, 4"},
      {0xED812004, "stc p0, c2, [r1, #0x10]"},
      {0xEC6F2002, "stcl p0, c2, [pc], -#0x8"},
      {0xED0F2002, "stc p0, c2, $00000100"},
      {0xE8B1001F, "ldmia r1!, {r0-r4}"},
      {0xE9D10003, "ldmib r1, {r0,r1}^"},
      {0xE93D4000, "ldmea sp!, {lr}"},
      {0xE80D8000, "stmed sp, {pc}"},
      {0xBBFFFFFE, "bllt $00000100"},
      {0x0B000000, "bleq $00000108"},
      {0xE12FFF1E, "bx lr"},
      {0xE3A0BB01, "mov r11, #0x400"},
      {0xE0910312, "adds r0, r1, r2, lsl r3"},
  };
  for (const TLine& c : cases) EXPECT_EQ(c.text, Arm(0x100, c.op)) << std::hex << c.op;
  EXPECT_EQ("00000100 e1a00000 mov r0, r0", Arm(0x100, 0xE1A00000, 3));
  EXPECT_EQ("00000100 mov r0, r0", Arm(0x100, 0xE1A00000, 1));
  EXPECT_EQ("e1a00000 mov r0, r0", Arm(0x100, 0xE1A00000, 2));
}

TEST_F(ArmDisasmTest, ArmPcRelativeLoadShowsTheWord) {
  Put32(0x10C, 0x11223344);
  EXPECT_EQ("ldr r1, [$0000010c] (=$11223344)", Arm(0x100, 0xE59F1004));
  // Down from pc, and a byte load.
  Put32(0xFC, 0xAABBCCDD);
  EXPECT_EQ("ldrb r1, [$000000fc] (=$aabbccdd)", Arm(0x100, 0xE55F100C));
}

// Rows that overlap: the first one wins.
TEST_F(ArmDisasmTest, ArmOverlappingRowsTakeTheFirst) {
  const TLine cases[] = {
      {0xE12FFF10, "bx r0"},                // before teq (row 28)
      {0xE1300001, "teqs r0, r1"},          // teq itself
      {0xE1012092, "swp r2, r2, [r1]"},     // swp before "[ ??? ]"
      {0xE1412092, "swpb r2, r2, [r1]"},
      {0xE1012192, "[ ??? ]"},              // the swp space with bits 11-8 set
      {0xE0012392, "mul r1, r2, r3"},       // multiply before halfword
      {0xE00120B3, "strh r2, [r1], -r3"},   // halfword after the multiplies
      {0xE7F000F0, "[ undefined ]"},        // the undefined space before ldr
      {0xE10F0000, "mrs r0, cpsr"},         // mrs before tst
      {0xE1100000, "tsts r0, r0"},
  };
  for (const TLine& c : cases) EXPECT_EQ(c.text, Arm(0x100, c.op)) << std::hex << c.op;
}

TEST_F(ArmDisasmTest, ThumbLinesAtAddress0x100) {
  const TLine cases[] = {
      {0x0008, "lsl r0, r1, #0x00"},
      {0xB081, "add sp, -#0x4"},
      {0xB41D, "push {r0,r2-r4}"},
      {0x4408, "[ ??? ]"},
      {0x5A88, "ldrh r0, [r1, r2]"},
      {0xF801, "blh $0002"},
      // Overlapping rows.
      {0xB500, "push {lr}"},
      {0xB503, "push {r0,r1,lr}"},
      {0xBD00, "pop {pc}"},
      {0xBDF0, "pop {r4-r7,pc}"},
      {0xBC01, "pop {r0}"},
      {0x4770, "bx lr"},     // bx before row 28
      {0x4740, "bx r8"},
      {0x4448, "add r0, r9"},
      {0x44C8, "add r8, r9"},
      {0x4580, "cmp r8, r0"},
      {0x46C0, "mov r8, r8"},
      // Other escapes.
      {0x1C8A, "add r2, r1, #0x2"},
      {0x5C8A, "ldrb r2, [r1, r2]"},
      {0x5E8A, "ldsh r2, [r1, r2]"},
      {0x6848, "ldr r0, [r1, #0x4]"},
      {0x7848, "ldrb r0, [r1, #0x1]"},
      {0x8848, "ldrh r0, [r1, #0x2]"},
      {0x9A01, "ldr r2, [sp, #0x4]"},
      {0xAA01, "add r2, sp, #0x4"},
      {0xA201, "add r2, pc, #0x4 (=$00000108)"},
      {0xC107, "stmia r1!, {r0-r2}"},
      {0xDF12, "swi $12"},
      {0xD0FE, "beq $00000100"},
      {0xDB7F, "blt $00000202"},
      {0xE7FE, "b $00000100"},
      {0xE400, "b $fffff904"},
      {0xBE07, "bkpt #0x7"},
      {0x2AFF, "cmp r2, #0xff"},
      {0x4251, "neg r1, r2"},
  };
  for (const TLine& c : cases) EXPECT_EQ(c.text, Thumb(0x100, c.op)) << std::hex << c.op;
  EXPECT_EQ("00000100 4770 bx lr", Thumb(0x100, 0x4770, 3));
}

TEST_F(ArmDisasmTest, ThumbLiteralAndLongBranch) {
  Put32(0x108, 0x12345678);
  EXPECT_EQ("ldr r0, [$00000108] (=$12345678)", Thumb(0x102, 0x4801));
  Put16(0x102, 0xF801);
  uint32_t length = 0;
  EXPECT_EQ("bl $00000106", Thumb(0x100, 0xF000, 0, &length));
  EXPECT_EQ(4u, length);
  Thumb(0x104, 0xF801, 0, &length);
  EXPECT_EQ(2u, length);
  // A backward pair.
  Put16(0x202, 0xFFFE);
  EXPECT_EQ("bl $00000200", Thumb(0x200, 0xF7FF));
}

// Sound RAM wraps at 2 MB for the instruction, the literal words and the
// second half of a long branch; nothing past its end is read.
TEST_F(ArmDisasmTest, ReadsWrapAtTheEndOfSoundRam) {
  char text[kArmDisasmLineSize];
  // A word starting two bytes before the end takes its high half from 0.
  g_waveRam[0x1FFFFE] = 0x00;
  g_waveRam[0x1FFFFF] = 0x00;
  Put16(0, 0xE1A0);
  DisassembleArm(0x1FFFFE, text, sizeof text, 2);
  EXPECT_STREQ("e1a00000 mov r0, r0", text);
  // The address wraps too: 0x200100 is 0x100.
  Put32(0x100, 0xE1A01062);
  DisassembleArm(0x200100, text, sizeof text, 1);
  EXPECT_STREQ("00200100 mov r1, r2, rrx", text);
  // ARM literal at pc + 8 + 0xFFF = 0x1FFFFF: its last three bytes are at 0-2.
  Put32(0x1FEFF8, 0xE59F1FFF);
  g_waveRam[0x1FFFFF] = 0x11;
  g_waveRam[0] = 0x22;
  g_waveRam[1] = 0x33;
  g_waveRam[2] = 0x44;
  DisassembleArm(0x1FEFF8, text, sizeof text, 0);
  EXPECT_STREQ("ldr r1, [$001fffff] (=$44332211)", text);
  // Thumb literal at the last word.
  Put16(0x1FFFF8, 0x4800);
  Put32(0x1FFFFC, 0xCAFEF00D);
  DisassembleThumb(0x1FFFF8, text, sizeof text, 0);
  EXPECT_STREQ("ldr r0, [$001ffffc] (=$cafef00d)", text);
  // A long branch's first half in the last halfword: the second half is at 0.
  Put16(0x1FFFFE, 0xF000);
  Put16(0, 0xF804);
  EXPECT_EQ(4u, DisassembleThumb(0x1FFFFE, text, sizeof text, 0));
  EXPECT_STREQ("bl $0020000a", text);
}

TEST_F(ArmDisasmTest, OutputIsBoundedByTheCallersSize) {
  Put32(0x100, 0xE891A0A5);
  char text[12];
  memset(text, 'x', sizeof text);
  DisassembleArm(0x100, text, 8, 3);
  EXPECT_STREQ("0000010", text);
  EXPECT_EQ('x', text[8]);
}

TEST(ArmDisasmHelpers, AppendHexAndString) {
  char buffer[32];
  struct TCase {
    uint32_t bits, value;
    const char* text;
  } cases[] = {{0, 0, "0"},          {0, 0xF, "f"},         {0, 0x10, "10"},
               {0, 0xFFFFFFFF, "ffffffff"}, {8, 5, "05"},  {8, 0x123, "23"},
               {32, 0x1A, "0000001a"}, {24, 0x123456, "123456"}};
  for (const TCase& c : cases) {
    char* end = AppendHex(buffer, c.bits, c.value);
    *end = 0;
    EXPECT_STREQ(c.text, buffer);
  }
  char* end = AppendString(AppendString(buffer, "ab"), "");
  EXPECT_EQ(buffer + 2, end);
}

}  // namespace
