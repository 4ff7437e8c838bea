// The floating-point translators on edge values, against results worked
// out by hand from IEEE 754 and the SH-4's definitions (the instruction-by-
// instruction comparison with the interpreter is translator_differential_
// test.cpp's).  Each case compiles a few instructions under its FPSCR, runs
// the block once under that FPSCR's MXCSR image and the x87 rounding of a
// time slice (toward zero), and checks the registers it names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "recompiler_machine.h"

namespace {

constexpr uint32_t kCodePc = 0x8C020000;
constexpr uint32_t kData = 0x8C100000;
constexpr uint32_t kRoundToZero = 0x00040001;  // single precision, SZ = 0
constexpr uint32_t kRoundToNearest = 0x00040000;
constexpr uint32_t kPairs = 0x00140001;     // SZ = 1
constexpr uint32_t kDoubles = 0x000C0001;   // PR = 1

// The x87 stack-top field of the status word.
uint32_t X87StackTop() {
  uint16_t status;
  __asm__ __volatile__("fnstsw %0" : "=m"(status));
  return (status >> 11) & 7;
}

class CFloatBench {
 public:
  CRecompilerMachine machine;

  // Compiles `code` (a stop halfword is added) under the CPU's state, as
  // `prepare` leaves it, and runs it once.
  void Run(const std::vector<uint16_t>& code, uint32_t fpscr,
           const std::function<void(CSh4&)>& prepare) {
    std::vector<uint16_t> all = code;
    all.push_back(0x0000);
    machine.LoadCode(kCodePc, all);
    CSh4& cpu = *machine.cpu;
    cpu.pc = kCodePc;
    cpu.sr = 0x700000F0;
    cpu.sliceCycles = 0;
    SetFpscr(fpscr);
    if (prepare) prepare(cpu);
    block = g_recompiler.CompileBlock(E_BLOCK_MULTI_ACCESS);
    CallAgain();
  }

  // Runs the compiled block again under the CPU's present FPSCR.
  void CallAgain() {
    CSh4& cpu = *machine.cpu;
    cpu.pc = kCodePc;
    const uint16_t x87 = GetX87Control();
    const uint32_t mxcsr = GetMxcsr();
    SetX87Control(X87RoundTowardZero(kHostX87Control));
    SetMxcsr(cpu.mxcsrImage);
    const uint32_t top = X87StackTop();
    CallBlockWithEax(block);
    stackTopMoved = X87StackTop() != top;
    SetX87Control(x87);
    SetMxcsr(mxcsr);
  }

  void SetFpscr(uint32_t fpscr) {
    CSh4& cpu = *machine.cpu;
    cpu.fpscr = fpscr;
    cpu.mxcsrImage = (fpscr & 3) == 0 ? kMxcsrRoundNearest : kMxcsrRoundToZero;
  }

  const uint8_t* block = nullptr;
  bool stackTopMoved = false;
};

struct TBinaryCase {
  uint16_t opcode;  // FRn = FR2, FRm = FR1
  uint32_t fpscr;
  uint32_t fr2, fr1;
  uint32_t expected;  // FR2, or T for the comparisons
  const char* what;
};

// FADD, FSUB, FMUL, FDIV, FCMP/EQ and FCMP/GT with FR1 as FRm and FR2 as FRn.
TEST(FloatTranslators, ArithmeticAndComparisonsOnEdgeValues) {
  CFloatBench bench;
  const uint16_t fadd = 0xF210, fsub = 0xF211, fmul = 0xF212, fdiv = 0xF213;
  const uint16_t fcmpEq = 0xF214, fcmpGt = 0xF215;
  const TBinaryCase cases[] = {
      // 1 + (2^-24 + 2^-47): past the halfway point
      {fadd, kRoundToZero, 0x3F800000, 0x33800001, 0x3F800000, "1 + a bit over half an ulp, toward zero"},
      {fadd, kRoundToNearest, 0x3F800000, 0x33800001, 0x3F800001, "1 + a bit over half an ulp, to nearest"},
      {fadd, kRoundToZero, 0x00000000, 0x80000000, 0x00000000, "+0 + -0"},
      {fadd, kRoundToZero, 0x7F800000, 0xFF800000, 0xFFC00000, "inf + -inf: the default NaN"},
      {fadd, kRoundToZero, 0x7F800001, 0x3F800000, 0x7FC00001, "signalling NaN + 1: quieted"},
      // Two NaNs: the handlers' x87 keeps the larger significand.
      {fadd, kRoundToZero, 0x7FC00001, 0x7FC00002, 0x7FC00002, "NaN + NaN"},
      {fadd, kRoundToZero, 0x00000001, 0x00000001, 0x00000002, "denormals"},
      {fsub, kRoundToZero, 0x3F800000, 0x3F800000, 0x00000000, "1 - 1"},
      {fsub, kRoundToZero, 0x40000000, 0x3F800000, 0x3F800000, "FRn - FRm"},
      {fmul, kRoundToZero, 0x7F7FFFFF, 0x40000000, 0x7F7FFFFF, "overflow toward zero: the largest"},
      {fmul, kRoundToNearest, 0x7F7FFFFF, 0x40000000, 0x7F800000, "overflow to nearest: infinity"},
      {fmul, kRoundToZero, 0x00800000, 0x3F000000, 0x00400000, "into the denormals"},
      {fdiv, kRoundToZero, 0x3F800000, 0x00000000, 0x7F800000, "1 / +0"},
      {fdiv, kRoundToZero, 0xBF800000, 0x00000000, 0xFF800000, "-1 / +0"},
      {fdiv, kRoundToZero, 0x3F800000, 0x80000000, 0xFF800000, "1 / -0"},
      {fdiv, kRoundToZero, 0x00000000, 0x00000000, 0xFFC00000, "0 / 0"},
      {fdiv, kRoundToZero, 0x3F800000, 0x40400000, 0x3EAAAAAA, "1 / 3 toward zero"},
      {fdiv, kRoundToNearest, 0x3F800000, 0x40400000, 0x3EAAAAAB, "1 / 3 to nearest"},
      {fcmpEq, kRoundToZero, 0x7FC00000, 0x7FC00000, 0, "NaN == NaN"},
      {fcmpEq, kRoundToZero, 0x3F800000, 0x7FC00000, 0, "1 == NaN"},
      {fcmpEq, kRoundToZero, 0x00000000, 0x80000000, 1, "+0 == -0"},
      {fcmpEq, kRoundToZero, 0x3F800000, 0x3F800000, 1, "1 == 1"},
      {fcmpEq, kRoundToZero, 0x3F800000, 0x40000000, 0, "1 == 2"},
      {fcmpGt, kRoundToZero, 0x40000000, 0x3F800000, 1, "2 > 1"},
      {fcmpGt, kRoundToZero, 0x3F800000, 0x40000000, 0, "1 > 2"},
      {fcmpGt, kRoundToZero, 0x7FC00000, 0x3F800000, 0, "NaN > 1"},
      {fcmpGt, kRoundToZero, 0x3F800000, 0xFFC00000, 0, "1 > -NaN"},
      {fcmpGt, kRoundToZero, 0x00000000, 0x80000000, 0, "+0 > -0"},
  };
  for (const TBinaryCase& c : cases) {
    for (uint32_t t : {0u, 1u}) {
      bench.Run({c.opcode}, c.fpscr, [&](CSh4& cpu) {
        cpu.fr[2] = c.fr2;
        cpu.fr[1] = c.fr1;
        cpu.t = t;
      });
      const bool compare = c.opcode == fcmpEq || c.opcode == fcmpGt;
      const CSh4& cpu = *bench.machine.cpu;
      EXPECT_EQ(compare ? cpu.t : cpu.fr[2], c.expected) << c.what << std::hex << " got " << cpu.fr[2];
      if (compare) {
        EXPECT_EQ(cpu.fr[2], c.fr2) << c.what;
      }
      EXPECT_EQ(cpu.fr[1], c.fr1) << c.what;
    }
  }
}

// FTRC truncates and saturates; FLOAT rounds as the handler does (toward
// zero in a fresh slice); FSQRT, FSRRA and FMAC.
TEST(FloatTranslators, ConversionsAndRootsOnEdgeValues) {
  CFloatBench bench;
  const struct {
    uint32_t in, out;
  } ftrc[] = {
      {0x406CCCCD, 3},          {0xC06CCCCD, 0xFFFFFFFD}, {0x4F000000, 0x7FFFFFFF},
      {0xCF000000, 0x80000000}, {0x4EFFFFFF, 0x7FFFFF80}, {0xCF000001, 0x80000000},
      {0x7FC00000, 0x80000000}, {0xFFC00000, 0x80000000}, {0x7F800001, 0x80000000},
      {0x7F800000, 0x7FFFFFFF}, {0xFF800000, 0x80000000}, {0x80000000, 0},
      {0x00000001, 0},          {0x3F7FFFFF, 0},          {0xBF800000, 0xFFFFFFFF},
  };
  for (const auto& c : ftrc)
    for (uint32_t fpscr : {kRoundToZero, kRoundToNearest}) {
      bench.Run({0xF13D}, fpscr, [&](CSh4& cpu) { cpu.fr[1] = c.in; });  // ftrc fr1,fpul
      EXPECT_EQ(bench.machine.cpu->fpul, c.out) << std::hex << "ftrc " << c.in;
    }
  const struct {
    uint32_t in, out;
  } floats[] = {
      {0x7FFFFFFF, 0x4EFFFFFF}, {0x01000003, 0x4B800001}, {0x80000000, 0xCF000000},
      {0xFFFFFFFF, 0xBF800000}, {0, 0},                   {0x00FFFFFF, 0x4B7FFFFF},
  };
  for (const auto& c : floats) {
    bench.Run({0xF22D}, kRoundToZero, [&](CSh4& cpu) { cpu.fpul = c.in; });  // float fpul,fr2
    EXPECT_EQ(bench.machine.cpu->fr[2], c.out) << std::hex << "float " << c.in;
  }
  const struct {
    uint16_t opcode;
    uint32_t in, out;
    const char* what;
  } unary[] = {
      {0xF26D, 0x40800000, 0x40000000, "fsqrt 4"},
      {0xF26D, 0x40000000, 0x3FB504F3, "fsqrt 2"},
      {0xF26D, 0xBF800000, 0xFFC00000, "fsqrt -1"},
      {0xF26D, 0x80000000, 0x80000000, "fsqrt -0"},
      {0xF26D, 0x7F800000, 0x7F800000, "fsqrt inf"},
      {0xF27D, 0x40800000, 0x3F000000, "fsrra 4"},
      {0xF27D, 0x3E800000, 0x40000000, "fsrra 0.25"},
      {0xF27D, 0x00000000, 0x7F800000, "fsrra 0"},
  };
  for (const auto& c : unary) {
    bench.Run({c.opcode}, kRoundToZero, [&](CSh4& cpu) { cpu.fr[2] = c.in; });
    EXPECT_EQ(bench.machine.cpu->fr[2], c.out) << c.what;
  }
  // fmac fr0,fr1,fr2: one rounding.  (1 + 2^-12)^2 - (1 + 2^-11) is 2^-24
  // exactly; a product rounded first would lose it.
  const struct {
    uint32_t fr0, fr1, fr2, out;
  } fmac[] = {
      {0x40000000, 0x40400000, 0x3F800000, 0x40E00000},
      {0x3F800800, 0x3F800800, 0xBF801000, 0x33800000},
  };
  for (const auto& c : fmac) {
    bench.Run({0xF21E}, kRoundToZero, [&](CSh4& cpu) {
      cpu.fr[0] = c.fr0;
      cpu.fr[1] = c.fr1;
      cpu.fr[2] = c.fr2;
    });
    EXPECT_EQ(bench.machine.cpu->fr[2], c.out) << std::hex << "fmac " << c.fr1;
  }
}

// FIPR writes only FR[4n + 3]; FTRV transforms all four elements from the
// old vector; the x87 stack is left as found.
TEST(FloatTranslators, VectorInstructions) {
  CFloatBench bench;
  const uint32_t one = 0x3F800000, two = 0x40000000, three = 0x40400000, four = 0x40800000;
  bench.Run({0xF4ED}, kRoundToZero, [&](CSh4& cpu) {  // fipr fv0,fv4
    const uint32_t fv0[4] = {one, two, three, four};
    const uint32_t fv4[4] = {0x40A00000, 0x40C00000, 0x40E00000, 0x41000000};  // 5 6 7 8
    memcpy(&cpu.fr[0], fv0, 16);
    memcpy(&cpu.fr[4], fv4, 16);
  });
  const CSh4& cpu = *bench.machine.cpu;
  EXPECT_EQ(cpu.fr[7], 0x428C0000u);  // 70
  EXPECT_EQ(cpu.fr[4], 0x40A00000u);
  EXPECT_EQ(cpu.fr[5], 0x40C00000u);
  EXPECT_EQ(cpu.fr[6], 0x40E00000u);
  EXPECT_EQ(cpu.fr[3], four);
  EXPECT_FALSE(bench.stackTopMoved);

  // XMTRX element (row i, column j) is XF[i + 4j]: 2 on the diagonal and
  // i + 1 in column 3, so FV4 = (1, 2, 3, 4) becomes (6, 12, 18, 8).
  bench.Run({0xF5FD, 0xF5FD}, kRoundToZero, [&](CSh4& c) {  // ftrv xmtrx,fv4 twice
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float v = i == j ? 2.0f : j == 3 ? static_cast<float>(i + 1) : 0.0f;
        memcpy(&c.xf[i + 4 * j], &v, 4);
      }
    const uint32_t fv4[4] = {one, two, three, four};
    memcpy(&c.fr[4], fv4, 16);
  });
  // Twice: (6, 12, 18, 8) -> (20, 40, 60, 16).
  const uint32_t expected[4] = {0x41A00000, 0x42200000, 0x42700000, 0x41800000};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cpu.fr[4 + i], expected[i]) << "FR" << 4 + i;
  EXPECT_FALSE(bench.stackTopMoved);
}

// The moves: FNEG with PR = 1 flips DR2's sign, FABS, FLDI0/1, and the pair
// moves with SZ = 1 to and from XD.
TEST(FloatTranslators, MovesAndSignsInEitherMode) {
  CFloatBench bench;
  const CSh4& cpu = *bench.machine.cpu;
  bench.Run({0xF24D, 0xF35D, 0xF59D, 0xF68D}, kDoubles, [](CSh4& c) {  // fneg fr2; fabs fr3; fldi1 fr5; fldi0 fr6
    c.fr[2] = 0x3FF00000;
    c.fr[3] = 0x80000001;
    c.fr[6] = 0x12345678;
  });
  EXPECT_EQ(cpu.fr[2], 0xBFF00000u);
  EXPECT_EQ(cpu.fr[3], 0x00000001u);
  EXPECT_EQ(cpu.fr[5], 0x3F800000u);
  EXPECT_EQ(cpu.fr[6], 0u);

  // fmov dr2,xd4; fmov xd2,@-r15
  bench.Run({0xF52C, 0xFF3B}, kPairs, [](CSh4& c) {
    c.fr[2] = 0x11111111;
    c.fr[3] = 0x22222222;
    c.xf[2] = 0x33333333;
    c.xf[3] = 0x44444444;
    c.r[15] = kData + 0x100;
  });
  EXPECT_EQ(cpu.xf[4], 0x11111111u);
  EXPECT_EQ(cpu.xf[5], 0x22222222u);
  EXPECT_EQ(cpu.r[15], kData + 0xF8);
  uint32_t stored[2];
  memcpy(stored, RamPointer(kData + 0xF8), 8);
  EXPECT_EQ(stored[0], 0x33333333u);
  EXPECT_EQ(stored[1], 0x44444444u);
}

// The precision is the one the block was compiled under: FADD compiled at
// PR = 1 adds doubles (through its handler); compiled at PR = 0 it keeps
// adding singles when the guest has set PR since.
TEST(FloatTranslators, PrecisionIsCompiledIntoTheBlock) {
  CFloatBench bench;
  const CSh4& cpu = *bench.machine.cpu;
  auto operands = [](CSh4& c) {
    c.fr[2] = 0x3FF00000;  // DR2 = 1.0, FR2 = 1.875
    c.fr[3] = 0;
    c.fr[0] = 0x40000000;  // DR0 = 2.0, FR0 = 2.0
    c.fr[1] = 0;
  };
  bench.Run({0xF200}, kDoubles, operands);  // fadd dr0,dr2
  EXPECT_EQ(cpu.fr[2], 0x40080000u);       // 3.0 as a double
  EXPECT_EQ(cpu.fr[3], 0u);

  bench.Run({0xF200}, kRoundToZero, operands);  // fadd fr0,fr2
  EXPECT_EQ(cpu.fr[2], 0x40780000u);           // 1.875 + 2
  operands(*bench.machine.cpu);
  bench.SetFpscr(kDoubles);
  bench.CallAgain();
  EXPECT_EQ(cpu.fr[2], 0x40780000u);
  EXPECT_EQ(cpu.fr[3], 0u);
}

}  // namespace
