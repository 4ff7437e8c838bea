// Integer, logic, shift, multiply, division-step and branch handlers: edge
// values worked out by hand from the architecture, and guest programs run
// on the interpreter against qemu-sh4 and against a host model of the
// instructions where qemu-sh4 7.2 is itself wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../guest/sh4/int_ops.h"
#include "support/guest_runner.h"
#include "memory/memory_map.h"
#include "sh4/sh4.h"

namespace {

// Code is loaded at the guest load address, and every Step places its single opcode there and
// expects the PC to end two bytes further on.
constexpr uint32_t kBase = kGuestLoadAddress;
// The fixture tests write this scratch area directly through RamPointer before stepping. The mac
// tests put Rm's operand here and Rn's operand 0x100 above, so the two never overlap.
constexpr uint32_t kData = 0x8C020000;  // operands of the memory forms
// These are SR bit positions. T is held in the separate cpu_->t field, so tests set and check it
// there rather than in sr.
constexpr uint32_t kSrS = 1u << 1, kSrQ = 1u << 8, kSrM = 1u << 9;

// Values are compared as eight-digit upper-case hex strings, so a failing EXPECT_EQ prints
// readable hex instead of decimal.
std::string Hex(uint32_t v) {
  char text[16];
  snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Each test gets a fresh CGuestMachine. cpu_ is only borrowed from it and stays valid until
// TearDown resets machine_.
class IntegerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<CGuestMachine>();
    cpu_ = machine_->cpu;
  }
  void TearDown() override { machine_.reset(); }

  // Runs one instruction at kBase through the step loop.
  void Step(uint16_t opcode) {
    machine_->LoadCode(kBase, {opcode});
    cpu_->SetPC(kBase);
    ASSERT_EQ(cpu_->DebugStep(), 0u) << Hex(opcode);
    ASSERT_EQ(cpu_->pc, kBase + 2) << Hex(opcode);
  }
  // These helpers write guest RAM through its host pointer, bypassing the CPU's memory handlers.
  // Setting up operands this way cannot itself produce a stop code.
  void Poke32(uint32_t a, uint32_t v) { memcpy(RamPointer(a), &v, 4); }
  void Poke16(uint32_t a, uint16_t v) { memcpy(RamPointer(a), &v, 2); }
  uint8_t Peek8(uint32_t a) { return *RamPointer(a); }

  std::unique_ptr<CGuestMachine> machine_;
  CSh4* cpu_ = nullptr;
};

// --- one instruction, hand-computed results ---------------------------------

struct TAluCase {
  const char* what;
  uint16_t opcode;  // operands: n = 1, m = 2 (r1 and r1 for the m = n forms)
  // Each case sets rn, rm and t into r1, r2 and T before the step.
  uint32_t rn, rm, t;
  uint32_t q, m;  // SR.Q and SR.M before (div1)
  // expectT is compared in every case. Instructions that leave T alone, such as shad, shld and the
  // swaps, expect T to keep its input value.
  uint32_t expectRn, expectT;
};

// Worked example for addc both carries: 0xFFFFFFFF + 1 + T=1 = 0x1_00000001, so Rn becomes 1 and T
// takes the carry. For shad, a negative Rm with zero low five bits is a full arithmetic right
// shift. That yields all sign bits, 0xFFFFFFFF or 0. A positive 32 has the same low bits and
// shifts by 0. For div1 Q=0 M=0: Q takes bit 31 of 4, which is 0. Rn becomes (4<<1)|1 = 9, minus 3
// gives 6, with no borrow, so Q stays 0 and T = (Q==M) = 1.
const TAluCase kAluCases[] = {
    {"addc carry in only", 0x312E, 0xFFFFFFFF, 0, 1, 0, 0, 0x00000000, 1},
    {"addc both carries", 0x312E, 0xFFFFFFFF, 1, 1, 0, 0, 0x00000001, 1},
    {"addc none", 0x312E, 5, 7, 0, 0, 0, 12, 0},
    {"subc borrow in only", 0x312A, 0, 0, 1, 0, 0, 0xFFFFFFFF, 1},
    {"subc none", 0x312A, 9, 4, 0, 0, 0, 5, 0},
    {"negc 0 without borrow", 0x612A, 0x55, 0, 0, 0, 0, 0x00000000, 0},
    {"negc 0 with borrow", 0x612A, 0x55, 0, 1, 0, 0, 0xFFFFFFFF, 1},
    {"negc 1 with borrow", 0x612A, 0x55, 1, 1, 0, 0, 0xFFFFFFFE, 1},
    {"addv positive overflow", 0x312F, 0x7FFFFFFF, 1, 0, 0, 0, 0x80000000, 1},
    {"addv negative overflow", 0x312F, 0x80000000, 0x80000000, 0, 0, 0, 0x00000000, 1},
    {"addv mixed signs", 0x312F, 0x7FFFFFFF, 0xFFFFFFFF, 1, 0, 0, 0x7FFFFFFE, 0},
    {"subv negative overflow", 0x312B, 0x80000000, 1, 0, 0, 0, 0x7FFFFFFF, 1},
    {"subv positive overflow", 0x312B, 0x7FFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0x80000000, 1},
    {"subv none", 0x312B, 5, 3, 1, 0, 0, 2, 0},
    {"shad -32 of negative", 0x412C, 0x80000000, 0xFFFFFFE0, 0, 0, 0, 0xFFFFFFFF, 0},
    {"shad -32 of positive", 0x412C, 0x7FFFFFFF, 0xFFFFFFE0, 0, 0, 0, 0x00000000, 0},
    {"shad 32 shifts by 0", 0x412C, 0x12345678, 32, 0, 0, 0, 0x12345678, 0},
    {"shad -1", 0x412C, 0x80000002, 0xFFFFFFFF, 1, 0, 0, 0xC0000001, 1},
    {"shad 31", 0x412C, 0x00000003, 31, 0, 0, 0, 0x80000000, 0},
    {"shld -32", 0x412D, 0x80000000, 0xFFFFFFE0, 0, 0, 0, 0x00000000, 0},
    {"shld -1", 0x412D, 0x80000000, 0xFFFFFFFF, 0, 0, 0, 0x40000000, 0},
    {"shld -31", 0x412D, 0x80000000, 0xFFFFFFE1, 0, 0, 0, 0x00000001, 0},
    {"cmp/str top bytes equal", 0x212C, 0x12345678, 0x12FFFFFF, 0, 0, 0, 0x12345678, 1},
    {"cmp/str no byte equal", 0x212C, 0x12345678, 0x21436587, 1, 0, 0, 0x12345678, 0},
    {"dt from 0", 0x4110, 0, 0, 1, 0, 0, 0xFFFFFFFF, 0},
    {"dt to 0", 0x4110, 1, 0, 0, 0, 0, 0x00000000, 1},
    {"rotl", 0x4104, 0x80000001, 0, 0, 0, 0, 0x00000003, 1},
    {"rotr", 0x4105, 0x80000001, 0, 0, 0, 0, 0xC0000000, 1},
    {"rotcl", 0x4124, 0x40000000, 0, 1, 0, 0, 0x80000001, 0},
    {"rotcr", 0x4125, 0x00000001, 0, 1, 0, 0, 0x80000000, 1},
    {"shar", 0x4121, 0x80000001, 0, 0, 0, 0, 0xC0000000, 1},
    {"xtrct", 0x212D, 0x9ABCDEF0, 0x12345678, 0, 0, 0, 0x56789ABC, 0},
    {"swap.b", 0x6128, 0, 0x12345678, 0, 0, 0, 0x12347856, 0},
    {"swap.w", 0x6129, 0, 0x12345678, 0, 0, 0, 0x56781234, 0},
    {"exts.b", 0x612E, 0, 0x00000080, 0, 0, 0, 0xFFFFFF80, 0},
    {"exts.w", 0x612F, 0, 0x00017FFF, 0, 0, 0, 0x00007FFF, 0},
    {"add #-128", 0x7180, 0x00000100, 0, 0, 0, 0, 0x00000080, 0},
    {"mov #-1", 0xE1FF, 0, 0, 0, 0, 0, 0xFFFFFFFF, 0},
    {"movt", 0x0129, 7, 0, 1, 0, 0, 1, 1},
    // div1 with m = n: the divisor is Rn before the shift (the manual's
    // order): 0x80000002 - 0x40000001.
    {"div1 r1,r1", 0x3114, 0x40000001, 0, 0, 0, 0, 0x40000001, 1},
    {"div1 Q=0 M=0 subtracts", 0x3124, 0x00000004, 3, 1, 0, 0, 0x00000006, 1},
    {"div1 Q=0 M=1 adds", 0x3124, 0x00000004, 0xFFFFFFFD, 0, 0, 1, 0x00000005, 0},
    {"div1 with Rm = 0", 0x3124, 0x80000001, 0, 1, 0, 0, 0x00000003, 0},
};

// The cases share one machine, so each case sets r1, r2, T, Q and M itself; anything else a case
// changes carries over to the next.
TEST_F(IntegerTest, HandComputedResults) {
  for (const TAluCase& c : kAluCases) {
    SCOPED_TRACE(c.what);
    cpu_->r[1] = c.rn;
    cpu_->r[2] = c.rm;
    cpu_->t = c.t;
    // Q and M are cleared, then OR-ed back from the case. This relies on c.q and c.m being only 0
    // or 1, since larger values would spill into other SR bits.
    cpu_->sr = (cpu_->sr & ~(kSrQ | kSrM)) | c.q << 8 | c.m << 9;
    Step(c.opcode);
    EXPECT_EQ(Hex(cpu_->r[1]), Hex(c.expectRn));
    EXPECT_EQ(cpu_->t, c.expectT);
  }
}

// div0s sets Q from bit 31 of Rn (1), M from bit 31 of Rm (0), and T to Q xor M. div0u then clears
// all three.
TEST_F(IntegerTest, DivisionStepsSetQAndM) {
  cpu_->r[1] = 0x80000000;
  cpu_->r[2] = 0x00000001;
  Step(0x2127);  // div0s r2,r1: Q = 1, M = 0, T = 1
  EXPECT_EQ(cpu_->sr & (kSrQ | kSrM), kSrQ);
  EXPECT_EQ(cpu_->t, 1u);
  Step(0x0019);  // div0u
  EXPECT_EQ(cpu_->sr & (kSrQ | kSrM), 0u);
  EXPECT_EQ(cpu_->t, 0u);
}

// muls.w and mulu.w use only the low halfwords, 0x8000 and 0x7FFF, read as signed or unsigned.
// mul.l keeps the low 32 bits of the full product. None of the three may touch MACH, which keeps
// its 0xAAAAAAAA marker. dmulu.l of 0xFFFFFFFF squared is 0xFFFFFFFE_00000001, split across MACH
// and MACL.
TEST_F(IntegerTest, MultipliesLeaveMachAloneExceptTheDoubleForms) {
  cpu_->mach = 0xAAAAAAAA;
  cpu_->r[1] = 0xFFFF8000;  // -32768 as a word
  cpu_->r[2] = 0x00027FFF;
  Step(0x212F);  // muls.w r2,r1
  EXPECT_EQ(cpu_->macl, static_cast<uint32_t>(-32768 * 32767));
  Step(0x212E);  // mulu.w r2,r1
  EXPECT_EQ(cpu_->macl, 0x8000u * 0x7FFFu);
  Step(0x0127);  // mul.l r2,r1
  EXPECT_EQ(cpu_->macl, 0xFFFF8000u * 0x00027FFFu);
  EXPECT_EQ(cpu_->mach, 0xAAAAAAAAu);
  cpu_->r[1] = 0xFFFFFFFF;
  cpu_->r[2] = 0xFFFFFFFF;
  Step(0x312D);  // dmuls.l: (-1) * (-1)
  EXPECT_EQ(cpu_->mach, 0u);
  EXPECT_EQ(cpu_->macl, 1u);
  Step(0x3125);  // dmulu.l
  EXPECT_EQ(cpu_->mach, 0xFFFFFFFEu);
  EXPECT_EQ(cpu_->macl, 1u);
}

struct TMacCase {
  const char* what;
  uint16_t opcode;  // mac.l @r2+,@r1+ (0x012F) or mac.w @r2+,@r1+ (0x412F)
  uint32_t s;
  // a is the value at @Rm (r2) and b the value at @Rn (r1). For mac.w only their low halfwords are
  // written.
  uint32_t a, b;  // @Rm, @Rn
  uint32_t mach, macl;
  uint32_t expectMach, expectMacl;
};

// With S=1, mac.l clamps MACH:MACL to the signed 48-bit range
// 0xFFFF8000_00000000..0x00007FFF_FFFFFFFF. For example, 0x00007FFF_FFFFFFFF + 1*1 stays at the
// maximum. With S=1, mac.w instead saturates only MACL to 32 bits and leaves MACH as it was, hence
// 0x12345678 surviving. With S=0 both forms add into the full 64-bit pair, so 0xFFFFFFFF + 1
// carries into MACH. In the low-halfword case Poke16 keeps only 0x0003 and 0x0004, giving 12.
const TMacCase kMacCases[] = {
    {"mac.l S=1 sum just above the 48-bit range", 0x012F, 1, 1, 1, 0x00007FFF, 0xFFFFFFFF, 0x00007FFF, 0xFFFFFFFF},
    {"mac.l S=1 sum exactly the minimum", 0x012F, 1, 1, 0xFFFFFFFF, 0xFFFF8000, 0x00000001, 0xFFFF8000, 0x00000000},
    {"mac.l S=1 sum just below the minimum", 0x012F, 1, 1, 0xFFFFFFFF, 0xFFFF8000, 0x00000000, 0xFFFF8000, 0x00000000},
    {"mac.l S=1 large product", 0x012F, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0x00007FFF, 0xFFFFFFFF},
    {"mac.l S=1 inside the range", 0x012F, 1, 0x10000, 0x10000, 0, 5, 0x00000001, 0x00000005},
    {"mac.l S=0 carries into MACH", 0x012F, 0, 1, 1, 0x00007FFF, 0xFFFFFFFF, 0x00008000, 0x00000000},
    {"mac.l S=0 negative product", 0x012F, 0, 0xFFFFFFFF, 2, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF},
    {"mac.w S=1 positive saturation", 0x412F, 1, 1, 1, 0x12345678, 0x7FFFFFFF, 0x12345678, 0x7FFFFFFF},
    {"mac.w S=1 overflow by the sum", 0x412F, 1, 0x10, 1, 0x12345678, 0x7FFFFFF0, 0x12345678, 0x7FFFFFFF},
    {"mac.w S=1 negative saturation", 0x412F, 1, 0xFFFF, 1, 0, 0x80000000, 0, 0x80000000},
    {"mac.w S=1 no overflow", 0x412F, 1, 0x8000, 0x8000, 7, 0, 7, 0x40000000},
    {"mac.w S=0 carry into MACH", 0x412F, 0, 1, 1, 0, 0xFFFFFFFF, 1, 0},
    {"mac.w S=0 negative product", 0x412F, 0, 0xFFFF, 1, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    {"mac.w uses the low halfword", 0x412F, 0, 0xABCD0003, 0x00020004, 0, 0, 0, 12},
};

TEST_F(IntegerTest, MultiplyAccumulateSaturation) {
  for (const TMacCase& c : kMacCases) {
    SCOPED_TRACE(c.what);
    // Only the top nibble separates mac.w (0x4xxx) from mac.l (0x0xxx). It chooses both the
    // operand width written and the post-increment expected.
    bool word = (c.opcode & 0xF000) == 0x4000;
    if (word) {
      Poke16(kData, static_cast<uint16_t>(c.a));
      Poke16(kData + 0x100, static_cast<uint16_t>(c.b));
    } else {
      Poke32(kData, c.a);
      Poke32(kData + 0x100, c.b);
    }
    cpu_->r[2] = kData;
    cpu_->r[1] = kData + 0x100;
    // S is set or cleared explicitly because earlier cases leave SR as they found it.
    cpu_->sr = c.s ? (cpu_->sr | kSrS) : (cpu_->sr & ~kSrS);
    cpu_->mach = c.mach;
    cpu_->macl = c.macl;
    Step(c.opcode);
    EXPECT_EQ(Hex(cpu_->mach), Hex(c.expectMach));
    EXPECT_EQ(Hex(cpu_->macl), Hex(c.expectMacl));
    // Both pointers must advance by the operand size, 2 for mac.w and 4 for mac.l, whatever the
    // arithmetic result.
    EXPECT_EQ(cpu_->r[2], kData + (word ? 2 : 4));
    EXPECT_EQ(cpu_->r[1], kData + 0x100 + (word ? 2 : 4));
  }
}

// When both operands use r1, the second read must come after the first increment, giving 3*5 = 15
// and r1 + 8. The mac.w step then reads 0xFFFE (-2) and 7 and adds -14 to the MACL left at 15.
TEST_F(IntegerTest, MultiplyAccumulateWithOneRegisterReadsConsecutiveOperands) {
  Poke32(kData, 3);
  Poke32(kData + 4, 5);
  cpu_->r[1] = kData;
  cpu_->mach = cpu_->macl = 0;
  Step(0x011F);  // mac.l @r1+,@r1+
  EXPECT_EQ(cpu_->macl, 15u);
  EXPECT_EQ(cpu_->r[1], kData + 8);
  Poke16(kData, 0xFFFE);
  Poke16(kData + 2, 0x0007);
  cpu_->r[1] = kData;
  Step(0x411F);  // mac.w @r1+,@r1+
  EXPECT_EQ(cpu_->macl, 1u);  // 15 - 14
  EXPECT_EQ(cpu_->r[1], kData + 4);
}

TEST_F(IntegerTest, TestAndSetByte) {
  // Each row is {byte before, byte after, T}. T is 1 only when the byte was zero, and bit 7 is
  // always set afterwards.
  const uint8_t cases[][3] = {{0x00, 0x80, 1}, {0x05, 0x85, 0}, {0x80, 0x80, 0}, {0x7F, 0xFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    *RamPointer(kData + 3) = c[0];
    *RamPointer(kData + 4) = 0x11;
    cpu_->r[1] = kData + 3;
    // T is preset to the opposite of the expected value, so a handler that left T unchanged would
    // fail.
    cpu_->t = 1 - c[2];
    Step(0x411B);  // tas.b @r1
    EXPECT_EQ(Peek8(kData + 3), c[1]);
    EXPECT_EQ(cpu_->t, c[2]);
    // The neighbouring byte must stay 0x11, showing tas.b writes exactly one byte.
    EXPECT_EQ(Peek8(kData + 4), 0x11);
  }
}

// The address is r0 + GBR = kData + 0x10. The chain runs 0xF5 & 0x3C = 0x34, 0x34 | 0x81 = 0xB5,
// and 0xB5 ^ 0xFF = 0x4A.
TEST_F(IntegerTest, ByteLogicAtR0PlusGbr) {
  cpu_->gbr = kData;
  cpu_->r[0] = 0x10;
  *RamPointer(kData + 0x10) = 0xF5;
  Step(0xCD3C);  // and.b #0x3C,@(r0,gbr)
  EXPECT_EQ(Peek8(kData + 0x10), 0x34);
  Step(0xCF81);  // or.b #0x81,@(r0,gbr)
  EXPECT_EQ(Peek8(kData + 0x10), 0xB5);
  Step(0xCEFF);  // xor.b #0xFF,@(r0,gbr)
  EXPECT_EQ(Peek8(kData + 0x10), 0x4A);
  Step(0xCC35);  // tst.b #0x35,@(r0,gbr): 0x4A & 0x35 = 0
  EXPECT_EQ(cpu_->t, 1u);
  // tst.b #0x02 finds bit 1 set in 0x4A, so T becomes 0. Neither tst.b writes memory, so the byte
  // stays 0x4A.
  Step(0xCC02);
  EXPECT_EQ(cpu_->t, 0u);
  EXPECT_EQ(Peek8(kData + 0x10), 0x4A);
}

// The access at GBR 0x30000000 makes DebugStep report stop code 2. The PC must still move past the
// instruction, so the step counts as completed.
TEST_F(IntegerTest, ByteLogicOnAnUnmappedAddressCompletesWithStopCode2) {
  cpu_->gbr = 0x30000000;
  cpu_->r[0] = 0;
  machine_->LoadCode(kBase, {0xCF81});
  cpu_->SetPC(kBase);
  EXPECT_EQ(cpu_->DebugStep(), 2u);
  EXPECT_EQ(cpu_->pc, kBase + 2);
}

// mova computes (PC & ~3) + 4 + disp*4. At 0x8C000102 that is 0x8C000100 + 4 + 0 = 0x8C000104,
// because the low PC bits are dropped before the add.
TEST_F(IntegerTest, MovaUsesTheDwordAlignedPc) {
  machine_->LoadCode(0x8C000102, {0xC700, 0xC701});  // mova @(0,PC),r0; mova @(1,PC),r0
  cpu_->SetPC(0x8C000102);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->r[0], 0x8C000104u);
  cpu_->DebugStep();  // at 0x8C000104: 0x8C000104 + 4 + 4
  EXPECT_EQ(cpu_->r[0], 0x8C00010Cu);
}

struct TBranchCase {
  const char* what;
  uint16_t opcode;
  uint32_t t;
  // For non-delayed branches, expectPc is the final PC. For delayed branches it is the slot
  // address pc + 2, and the destination is checked in delayTarget instead.
  uint32_t expectPc;          // after the branch instruction
  uint32_t expectTarget;      // delayTarget (delayed branches)
  bool delayed;
};

// Displacements are sign-extended and doubled, then added to pc + 4. For example, bt 0xFE is -2*2,
// giving pc, and bf/s 0x80 is -128*2 = -0x100. The 12-bit bra field 0x800 is -2048*2 = -0x1000. A
// not-taken bf/s or bt/s still marks a pending slot, but with target pc + 4, the instruction after
// the slot.
TEST_F(IntegerTest, BranchTargets) {
  const uint32_t pc = 0x8C001000;
  const TBranchCase cases[] = {
      {"bt taken backward", 0x89FE, 1, pc, 0, false},  // pc + 4 - 4
      {"bt not taken", 0x89FE, 0, pc + 2, 0, false},
      {"bf taken", 0x8B10, 0, pc + 4 + 0x20, 0, false},
      {"bf not taken", 0x8B10, 1, pc + 2, 0, false},
      {"bf/s not taken continues after the slot", 0x8F10, 1, pc + 2, pc + 4, true},
      {"bf/s taken", 0x8F80, 0, pc + 2, pc + 4 - 0x100, true},
      {"bt/s taken", 0x8D7F, 1, pc + 2, pc + 4 + 0xFE, true},
      {"bt/s not taken", 0x8D7F, 0, pc + 2, pc + 4, true},
      {"bra most negative", 0xA800, 0, pc + 2, pc + 4 - 0x1000, true},
      {"bra most positive", 0xA7FF, 0, pc + 2, pc + 4 + 0xFFE, true},
  };
  for (const TBranchCase& c : cases) {
    SCOPED_TRACE(c.what);
    machine_->LoadCode(pc, {c.opcode});
    cpu_->SetPC(pc);
    cpu_->t = c.t;
    // The previous case may leave a branch pending, so it is cleared to make each branch run
    // outside a delay slot.
    cpu_->delayPending = 0;
    // ExecuteOne runs only the branch. The pending slot state is left in delayPending and
    // delayTarget for the checks below.
    cpu_->ExecuteOne();
    EXPECT_EQ(Hex(cpu_->pc), Hex(c.expectPc));
    EXPECT_EQ(cpu_->delayPending, c.delayed ? 1 : 0);
    if (c.delayed) {
      EXPECT_EQ(Hex(cpu_->delayTarget), Hex(c.expectTarget));
    }
  }
}

// bsrf and bsr both set PR to pc + 4, the address after the delay slot. The bsrf target is pc + 4
// + r3, where r3 = -4, so the target is pc itself.
TEST_F(IntegerTest, SubroutineBranchesSetPr) {
  const uint32_t pc = 0x8C001000;
  cpu_->r[3] = 0xFFFFFFFC;
  machine_->LoadCode(pc, {0x0303});  // bsrf r3
  cpu_->SetPC(pc);
  cpu_->ExecuteOne();
  EXPECT_EQ(cpu_->pr, pc + 4);
  EXPECT_EQ(cpu_->delayTarget, pc);
  // The pending slot is dropped by hand so the next ExecuteOne starts outside a delay slot.
  cpu_->delayPending = 0;

  machine_->LoadCode(pc, {0xB800});  // bsr -4096
  cpu_->SetPC(pc);
  cpu_->ExecuteOne();
  EXPECT_EQ(cpu_->pr, pc + 4);
  EXPECT_EQ(cpu_->delayTarget, pc + 4 - 0x1000);
  cpu_->delayPending = 0;

  cpu_->r[3] = 0x8C004000;
  machine_->LoadCode(pc, {0x430B});  // jsr @r3
  cpu_->SetPC(pc);
  cpu_->ExecuteOne();
  EXPECT_EQ(cpu_->pr, pc + 4);
  EXPECT_EQ(cpu_->delayTarget, 0x8C004000u);
  EXPECT_EQ(cpu_->pc, pc + 2);
  cpu_->delayPending = 0;

  machine_->LoadCode(pc, {0x000B});  // rts
  cpu_->SetPC(pc);
  // PR is set after loading, so rts must take its target from the PR value present at execution.
  cpu_->pr = 0x8C00ABCC;
  cpu_->ExecuteOne();
  EXPECT_EQ(cpu_->delayTarget, 0x8C00ABCCu);
  EXPECT_EQ(cpu_->pc, pc + 2);
}

TEST_F(IntegerTest, FlagInstructions) {
  cpu_->mach = cpu_->macl = 7;
  Step(0x0028);  // clrmac
  EXPECT_EQ(cpu_->mach, 0u);
  EXPECT_EQ(cpu_->macl, 0u);
  Step(0x0058);  // sets
  EXPECT_EQ(cpu_->sr & kSrS, kSrS);
  Step(0x0048);  // clrs
  EXPECT_EQ(cpu_->sr & kSrS, 0u);
  Step(0x0018);  // sett
  EXPECT_EQ(cpu_->t, 1u);
  Step(0x0008);  // clrt
  EXPECT_EQ(cpu_->t, 0u);
}

// Handler slots below kSh4OpCount must all be filled after construction. Every slot from there up
// to 256 must stay null.
TEST_F(IntegerTest, EverySlotHasAHandlerAfterInit) {
  for (int slot = 0; slot < kSh4OpCount; ++slot) EXPECT_NE(cpu_->handlers[slot], nullptr) << slot;
  for (int slot = kSh4OpCount; slot < 256; ++slot) EXPECT_EQ(cpu_->handlers[slot], nullptr) << slot;
}

// --- guest programs: records ------------------------------------------------

#define INT_OP_NAME(id, kind, text) #id,
// The X-macro stringizes each op id in list order, so an op id indexes its own name in these
// tables.
const char* const kAluNames[] = {INT_ALU_OPS(INT_OP_NAME)};
const char* const kModelNames[] = {INT_MODEL_OPS(INT_OP_NAME)};
#undef INT_OP_NAME

struct TRecord {
  // id is the low byte of word 0 and tin the rest of that word. a to d are inputs and r, t, x, y
  // are outputs. Unpack reads words 0 to 8.
  uint32_t id, tin, a, b, c, d, r, t, x, y;
};

TRecord Unpack(const uint32_t* w) {
  return {w[0] & 0xFF, w[0] >> 8, w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]};
}

std::string Describe(const char* const* names, size_t count, const TRecord& q) {
  // An id outside the name table prints as "?" rather than indexing past it.
  std::string s = q.id < count ? names[q.id] : "?";
  s += " tin=" + std::to_string(q.tin) + " a=" + Hex(q.a) + " b=" + Hex(q.b) + " c=" + Hex(q.c) +
       " d=" + Hex(q.d) + " -> r=" + Hex(q.r) + " t=" + std::to_string(q.t) + " x=" + Hex(q.x) +
       " y=" + Hex(q.y);
  return s;
}

// Compares two record streams, printing the first mismatching records.
void ExpectSameRecords(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& theirs,
                       const char* const* names, size_t count) {
  // The two streams must have the same length and hold whole records. Records are compared
  // bytewise and the first 20 mismatches are printed. differing counts every mismatch, not just
  // the ones shown.
  ASSERT_EQ(ours.size(), theirs.size());
  ASSERT_EQ(ours.size() % INT_RECORD_WORDS, 0u);
  int shown = 0, differing = 0;
  for (size_t k = 0; k < ours.size(); k += INT_RECORD_WORDS) {
    if (memcmp(&ours[k], &theirs[k], INT_RECORD_WORDS * 4) == 0) continue;
    ++differing;
    if (shown++ < 20)
      ADD_FAILURE() << "ours   " << Describe(names, count, Unpack(&ours[k])) << "\n"
                    << "theirs " << Describe(names, count, Unpack(&theirs[k]));
  }
  EXPECT_EQ(differing, 0);
}

TEST(IntegerGuest, AluInstructionsMatchQemu) {
  std::vector<uint32_t> ours = RunGuestOnInterpreter("int_alu");
  std::vector<uint32_t> theirs = RunGuestOnQemu("int_alu");
  // The run must produce more than 10000 records before the per-op coverage and record-by-record
  // comparison mean anything.
  ASSERT_GT(ours.size(), 10000u * INT_RECORD_WORDS);
  // Every operation is present, and div1 never met a zero divisor (qemu-sh4
  // is wrong for that case; int_model covers it).
  std::vector<int> seen(INT_ALU_OP_COUNT, 0);
  for (size_t k = 0; k < ours.size(); k += INT_RECORD_WORDS) {
    TRecord q = Unpack(&ours[k]);
    ASSERT_LT(q.id, static_cast<uint32_t>(INT_ALU_OP_COUNT));
    ++seen[q.id];
    if (q.id == OP_DIV1) {
      ASSERT_NE(q.b, 0u);
    }
  }
  for (int id = 0; id < INT_ALU_OP_COUNT; ++id) EXPECT_GT(seen[id], 0) << kAluNames[id];
  ExpectSameRecords(ours, theirs, kAluNames, INT_ALU_OP_COUNT);
}

// --- the host model, for the instructions qemu-sh4 7.2 gets wrong -------------

int64_t Accumulator(uint32_t hi, uint32_t lo) {
  // MACH:MACL is read as one signed 64-bit value; for example, hi 0xFFFF8000 and lo 0 give -2^47.
  return static_cast<int64_t>((static_cast<uint64_t>(hi) << 32) | lo);
}

// div1 as the architecture manual writes it out, case by case, with the
// divisor read before Rn is shifted.
void ModelDiv1(uint32_t& rn, uint32_t rm, uint32_t& q, uint32_t m, uint32_t& t) {
  // Q first takes bit 31 of the unshifted Rn. The add or subtract direction then depends on the
  // old Q and M, and tmp1 detects carry or borrow by comparing against the shifted value tmp0. For
  // example, a subtraction that wraps leaves rn > tmp0. T ends as Q == M.
  uint32_t oldQ = q;
  q = (rn & 0x80000000u) != 0;
  uint32_t divisor = rm;
  rn = (rn << 1) | t;
  uint32_t tmp0 = rn, tmp1;
  if (oldQ == 0 && m == 0) {
    rn -= divisor;
    tmp1 = rn > tmp0;
    q = q == 0 ? tmp1 : tmp1 == 0;
  } else if (oldQ == 0 && m == 1) {
    rn += divisor;
    tmp1 = rn < tmp0;
    q = q == 0 ? tmp1 == 0 : tmp1;
  } else if (oldQ == 1 && m == 0) {
    rn += divisor;
    tmp1 = rn < tmp0;
    q = q == 0 ? tmp1 : tmp1 == 0;
  } else {
    rn -= divisor;
    tmp1 = rn > tmp0;
    q = q == 0 ? tmp1 == 0 : tmp1;
  }
  t = q == m;
}

// Expected r, t, x, y of an int_model record.
TRecord Model(TRecord q) {
  const int32_t sa = static_cast<int32_t>(q.a), sb = static_cast<int32_t>(q.b);
  // Bit 1 of tin is S for the mac ops. For div1, tin bits 0, 1 and 2 instead carry T, Q and M.
  const uint32_t s = (q.tin >> 1) & 1;
  // Outputs start at zero, so ops that define no x or y expect 0 there.
  q.t = q.x = q.y = 0;
  switch (q.id) {
    case OP_M_ROTL:
      q.r = (q.a << 1) | (q.a >> 31);
      q.t = q.a >> 31;
      break;
    case OP_M_ROTR:
      q.r = (q.a >> 1) | (q.a << 31);
      q.t = q.a & 1;
      break;
    case OP_M_ADDV:
    case OP_M_ADDV_SAME: {
      int64_t other = q.id == OP_M_ADDV ? sb : sa;
      int64_t sum = static_cast<int64_t>(sa) + other;
      q.r = static_cast<uint32_t>(sum);
      q.t = sum > INT32_MAX || sum < INT32_MIN;
      // x echoes b for the two-register forms, where Rm must come back unchanged, and is 0 for the
      // same-register forms.
      q.x = q.id == OP_M_ADDV ? q.b : 0;
      break;
    }
    case OP_M_SUBV:
    case OP_M_SUBV_SAME: {
      int64_t other = q.id == OP_M_SUBV ? sb : sa;
      int64_t diff = static_cast<int64_t>(sa) - other;
      q.r = static_cast<uint32_t>(diff);
      q.t = diff > INT32_MAX || diff < INT32_MIN;
      q.x = q.id == OP_M_SUBV ? q.b : 0;
      break;
    }
    case OP_M_DIV1:
    case OP_M_DIV1_SAME: {
      uint32_t rn = q.a, t = q.tin & 1, qq = (q.tin >> 1) & 1, m = (q.tin >> 2) & 1;
      // The same-register form passes a as the divisor. That is the value before the shift,
      // matching the div1 r1,r1 fixture case.
      ModelDiv1(rn, q.id == OP_M_DIV1 ? q.b : q.a, qq, m, t);
      q.r = rn;
      q.t = t;
      q.x = q.id == OP_M_DIV1 ? q.b : 0;
      break;
    }
    case OP_M_MAC_L:
    case OP_M_MAC_L_SAME: {
      // The sum is formed in uint64 so it wraps modulo 2^64 without signed overflow. Only then is
      // it clamped to the 48-bit range when S is set.
      int64_t sum = static_cast<int64_t>(static_cast<uint64_t>(Accumulator(q.c, q.d)) +
                                         static_cast<uint64_t>(static_cast<int64_t>(sa) * sb));
      if (s) {
        if (sum > 0x00007FFFFFFFFFFFLL) sum = 0x00007FFFFFFFFFFFLL;
        if (sum < -0x0000800000000000LL) sum = -0x0000800000000000LL;
      }
      q.r = static_cast<uint32_t>(sum);
      q.x = static_cast<uint32_t>(static_cast<uint64_t>(sum) >> 32);
      // These are the same increments the fixture tests check: 4 and 4 for two mac.l pointers, 8
      // for one register used twice.
      q.y = q.id == OP_M_MAC_L ? (4 | 4 << 16) : 8;
      break;
    }
    case OP_M_MAC_W:
    case OP_M_MAC_W_SAME:
    case OP_M_MAC_W_ODD: {
      // Two int16 operands give a product of at most 0x40000000, so p never overflows int32.
      int32_t p = static_cast<int16_t>(q.a) * static_cast<int16_t>(q.b);
      if (s) {
        // With S set, only MACL accumulates and saturates to int32, and MACH is echoed through x
        // unchanged. For example, 0x7FFFFFF0 + 0x10 clamps to 0x7FFFFFFF.
        int64_t sum = static_cast<int64_t>(static_cast<int32_t>(q.d)) + p;
        if (sum > INT32_MAX) sum = INT32_MAX;
        if (sum < INT32_MIN) sum = INT32_MIN;
        q.r = static_cast<uint32_t>(sum);
        q.x = q.c;
      } else {
        int64_t sum = static_cast<int64_t>(static_cast<uint64_t>(Accumulator(q.c, q.d)) +
                                           static_cast<uint64_t>(static_cast<int64_t>(p)));
        q.r = static_cast<uint32_t>(sum);
        q.x = static_cast<uint32_t>(static_cast<uint64_t>(sum) >> 32);
      }
      // The same-register mac.w advances one pointer by 4. The other forms advance by 2 and 2,
      // matching the fixture test's r1 + 4 and the 2-byte steps.
      q.y = q.id == OP_M_MAC_W_SAME ? 4 : (2 | 2 << 16);
      break;
    }
  }
  return q;
}

TEST(IntegerGuest, InstructionsQemuGetsWrongMatchTheModel) {
  std::vector<uint32_t> ours = RunGuestOnInterpreter("int_model");
  ASSERT_GT(ours.size(), 1000u * INT_RECORD_WORDS);
  ASSERT_EQ(ours.size() % INT_RECORD_WORDS, 0u);
  // The expected stream keeps each record's word 0 and inputs and replaces only the outputs with
  // the model's. ExpectSameRecords therefore flags output differences alone.
  std::vector<uint32_t> expected(ours.size());
  std::vector<int> seen(INT_MODEL_OP_COUNT, 0);
  int saturating = 0, zeroDivisor = 0;
  for (size_t k = 0; k < ours.size(); k += INT_RECORD_WORDS) {
    TRecord in = Unpack(&ours[k]);
    ASSERT_LT(in.id, static_cast<uint32_t>(INT_MODEL_OP_COUNT));
    ++seen[in.id];
    // At least 100 records with tin bit 1 set and at least one zero-divisor div1 are required, so
    // the cases qemu-sh4 gets wrong are actually exercised.
    if (in.tin & 2) ++saturating;
    if (in.id == OP_M_DIV1 && in.b == 0) ++zeroDivisor;
    TRecord out = Model(in);
    const uint32_t words[INT_RECORD_WORDS] = {ours[k], in.a, in.b, in.c, in.d, out.r, out.t, out.x, out.y};
    memcpy(&expected[k], words, sizeof words);
  }
  for (int id = 0; id < INT_MODEL_OP_COUNT; ++id) EXPECT_GT(seen[id], 0) << kModelNames[id];
  EXPECT_GT(saturating, 100);
  EXPECT_GT(zeroDivisor, 0);
  ExpectSameRecords(ours, expected, kModelNames, INT_MODEL_OP_COUNT);
}

TEST(IntegerGuest, DivisionSequencesMatchQemuAndHostDivision) {
  std::vector<uint32_t> ours = RunGuestOnInterpreter("int_divide");
  std::vector<uint32_t> theirs = RunGuestOnQemu("int_divide");
  // There are 1120 records of six words. Word 0 and word 1 form the dividend (high:low), word 2 is
  // the divisor and word 3 the quotient.
  ASSERT_EQ(ours.size(), 1120u * 6);
  EXPECT_EQ(ours, theirs);
  // The first 548 records are unsigned 64 / 32, the rest signed 32 / 32.
  int bad = 0;
  for (size_t k = 0; k < ours.size() / 6; ++k) {
    const uint32_t* w = &ours[k * 6];
    uint32_t expected;
    if (k < 548) {
      expected = static_cast<uint32_t>(((static_cast<uint64_t>(w[0]) << 32) | w[1]) / w[2]);
    } else {
      // Widening to int64 lets -2^31 / -1 give 2^31 without host overflow; truncated back, it
      // becomes 0x80000000.
      int64_t x = static_cast<int32_t>(w[0]), d = static_cast<int32_t>(w[2]);
      expected = static_cast<uint32_t>(x / d);  // truncating, as the sequence does
    }
    // bad counts every mismatch, but only the first ten are printed.
    if (w[3] != expected && bad++ < 10) {
      ADD_FAILURE() << "record " << k << ": " << Hex(w[0]) << ":" << Hex(w[1]) << " / " << Hex(w[2])
                    << " gave " << Hex(w[3]) << ", expected " << Hex(expected);
    }
  }
  EXPECT_EQ(bad, 0);
}

// The division benchmark's kernel: the same sequences with high words not
// below the divisor and signed divisions of mixed signs, 250,000 of them
// (the recompiler's differential runs the same program against this
// interpreter).
TEST(IntegerGuest, TheDivisionKernelMatchesQemu) {
  std::vector<uint32_t> ours = RunGuestOnInterpreter("bench_divide");
  std::vector<uint32_t> theirs = RunGuestOnQemu("bench_divide");
  // The kernel's output is a four-word summary, compared whole against qemu-sh4.
  ASSERT_EQ(ours.size(), 4u);
  EXPECT_EQ(ours, theirs);
}

TEST(IntegerGuest, RandomInstructionBlocksMatchQemu) {
  std::vector<uint32_t> ours = RunGuestOnInterpreter("int_fuzz");
  std::vector<uint32_t> theirs = RunGuestOnQemu("int_fuzz");
  // Each of the 2500 blocks leaves eleven words: R0 to R7, T, MACL and MACH, in the order of
  // kNames.
  ASSERT_EQ(ours.size(), 2500u * 11);
  ASSERT_EQ(theirs.size(), ours.size());
  static const char* const kNames[11] = {"R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "T", "MACL", "MACH"};
  int shown = 0, differing = 0;
  for (size_t b = 0; b < ours.size() / 11; ++b) {
    if (memcmp(&ours[b * 11], &theirs[b * 11], 11 * 4) == 0) continue;
    ++differing;
    // Differing blocks are all counted, but only the first ten are described, each listing just
    // the registers that differ.
    if (shown++ >= 10) continue;
    std::string text = "block " + std::to_string(b) + ":";
    for (int k = 0; k < 11; ++k)
      if (ours[b * 11 + k] != theirs[b * 11 + k])
        text += std::string(" ") + kNames[k] + " ours " + Hex(ours[b * 11 + k]) + " theirs " + Hex(theirs[b * 11 + k]);
    ADD_FAILURE() << text;
  }
  EXPECT_EQ(differing, 0);
}

TEST(IntegerGuest, BranchesMatchQemuAndTheHandWorkedPaths) {
  std::vector<uint32_t> ours = RunGuestOnInterpreter("int_branch");
  std::vector<uint32_t> theirs = RunGuestOnQemu("int_branch");
  // Path sums and T of each case in int_branch.S, worked out by hand.
  const std::vector<uint32_t> expected = {
      7, 0, 4, 1, 4, 0, 7, 1,             // bt, bf with T = 0 and 1
      7, 0, 48, 5, 1, 33,                 // bt/s
      5, 0, 32, 7, 1, 49,                 // bf/s
      9,                                  // bra
      19, 0,                              // bsr / rts, PR
      16, 0,                              // jsr with Rn changed in the slot
      0,                                  // rts with PR loaded in its slot
      79, 15, 9, 1,                       // braf table
      16, 5, 16,                          // bsrf
      73,                                 // jmp
      300, 0, 1,                          // dt / bf/s loop
      40, 7};                             // bt/s backward loop, bf/s not taken
  // Both the interpreter and qemu-sh4 must reproduce the hand-worked list, so one cannot pass by
  // merely agreeing with the other.
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(theirs, expected);
}

}  // namespace
