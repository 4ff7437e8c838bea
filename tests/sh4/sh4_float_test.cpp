// The floating-point instruction handlers, called one at a time.
//
// Expected values are worked out by hand (exact binary arithmetic, rounded
// once with the stated rounding direction), or computed here by an exact
// integer reference; the results that qemu-sh4 can check are compared with it
// at the end of this file.  Every handler runs with an x87 control word
// set by the test, because the handlers round with whatever the unit holds:
//   0x0F7F  64-bit precision, toward zero (the Linux word after RunSlice)
//   0x0E7F  53-bit precision, toward zero
//   0x037F  64-bit precision, to nearest (the Linux start-up word)
//   0x027F  53-bit precision, to nearest (the default the double-precision
//           handlers leave)
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/guest_runner.h"
#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "sh4/sh4.h"
#include "sh4/sh4_handlers.h"

namespace {

constexpr uint16_t kRZ64 = 0x0F7F;
constexpr uint16_t kRZ53 = 0x0E7F;
constexpr uint16_t kRN64 = 0x037F;
constexpr uint16_t kRN53 = 0x027F;
constexpr uint16_t kNearestWords[] = {kRN64, kRN53};
constexpr uint16_t kZeroWords[] = {kRZ64, kRZ53};

constexpr uint32_t kFpscrPR = 1u << 19;
constexpr uint32_t kFpscrSZ = 1u << 20;
constexpr uint32_t kFpscrFR = 1u << 21;

// Scratch RAM for the memory forms.
constexpr uint32_t kData = 0x8C100000;

// --- opcodes ----------------------------------------------------------------------

uint16_t Fnm(uint32_t n, uint32_t m, uint32_t low) {
  return static_cast<uint16_t>(0xF000 | (n << 8) | (m << 4) | low);
}
uint16_t Fadd(int n, int m) { return Fnm(n, m, 0x0); }
uint16_t Fsub(int n, int m) { return Fnm(n, m, 0x1); }
uint16_t Fmul(int n, int m) { return Fnm(n, m, 0x2); }
uint16_t Fdiv(int n, int m) { return Fnm(n, m, 0x3); }
uint16_t FcmpEq(int n, int m) { return Fnm(n, m, 0x4); }
uint16_t FcmpGt(int n, int m) { return Fnm(n, m, 0x5); }
uint16_t FmovLoadIndexed(int n, int m) { return Fnm(n, m, 0x6); }
uint16_t FmovStoreIndexed(int n, int m) { return Fnm(n, m, 0x7); }
uint16_t FmovLoad(int n, int m) { return Fnm(n, m, 0x8); }
uint16_t FmovLoadPostInc(int n, int m) { return Fnm(n, m, 0x9); }
uint16_t FmovStore(int n, int m) { return Fnm(n, m, 0xA); }
uint16_t FmovStorePreDec(int n, int m) { return Fnm(n, m, 0xB); }
uint16_t Fmov(int n, int m) { return Fnm(n, m, 0xC); }
uint16_t Fmac(int n, int m) { return Fnm(n, m, 0xE); }

uint16_t Fn(uint32_t n, uint32_t low8) {
  return static_cast<uint16_t>(0xF000 | (n << 8) | low8);
}
uint16_t Fsts(int n) { return Fn(n, 0x0D); }
uint16_t Flds(int m) { return Fn(m, 0x1D); }
uint16_t Float(int n) { return Fn(n, 0x2D); }
uint16_t Ftrc(int m) { return Fn(m, 0x3D); }
uint16_t Fneg(int n) { return Fn(n, 0x4D); }
uint16_t Fabs(int n) { return Fn(n, 0x5D); }
uint16_t Fsqrt(int n) { return Fn(n, 0x6D); }
uint16_t Fsrra(int n) { return Fn(n, 0x7D); }
uint16_t Fldi0(int n) { return Fn(n, 0x8D); }
uint16_t Fldi1(int n) { return Fn(n, 0x9D); }
uint16_t Fcnvsd(int dr) { return Fn(2 * dr, 0xAD); }
uint16_t Fcnvds(int dr) { return Fn(2 * dr, 0xBD); }
uint16_t Fsca(int dr) { return Fn(2 * dr, 0xFD); }
uint16_t Fipr(int n, int m) {
  return static_cast<uint16_t>(0xF0ED | (n << 10) | (m << 8));
}
uint16_t Ftrv(int n) { return static_cast<uint16_t>(0xF1FD | (n << 10)); }
constexpr uint16_t kFrchg = 0xFBFD;
constexpr uint16_t kFschg = 0xF3FD;

uint16_t Op4(uint32_t high, uint32_t r, uint32_t low8) {
  return static_cast<uint16_t>((high << 12) | (r << 8) | low8);
}
uint16_t LdsFpscr(int m) { return Op4(4, m, 0x6A); }
uint16_t LdsFpul(int m) { return Op4(4, m, 0x5A); }
uint16_t LdsFpscrPostInc(int m) { return Op4(4, m, 0x66); }
uint16_t LdsFpulPostInc(int m) { return Op4(4, m, 0x56); }
uint16_t StsFpscr(int n) { return Op4(0, n, 0x6A); }
uint16_t StsFpul(int n) { return Op4(0, n, 0x5A); }
uint16_t StsFpscrPreDec(int n) { return Op4(4, n, 0x62); }
uint16_t StsFpulPreDec(int n) { return Op4(4, n, 0x52); }

// --- host helpers ------------------------------------------------------------------

uint32_t X87Top() {
  uint16_t sw;
  __asm__ __volatile__("fnstsw %0" : "=m"(sw));
  return (sw >> 11) & 7;
}

// A long double rounded to single by the x87 store, with control word cw.
uint32_t RoundToSingle(long double v, uint16_t cw) {
  uint16_t old = GetX87Control();
  uint32_t r;
  __asm__ __volatile__(
      "fldcw %2\n\t"
      "fldt %1\n\t"
      "fstps %0\n\t"
      "fldcw %3"
      : "=m"(r)
      : "m"(v), "m"(cw), "m"(old)
      : "st");
  return r;
}

long double SingleValue(uint32_t bits) {
  float f;
  memcpy(&f, &bits, 4);
  return f;
}

// Distance in units in the last place between two finite singles.
int64_t UlpDistance(uint32_t a, uint32_t b) {
  auto line = [](uint32_t x) -> int64_t {
    return (x & 0x80000000u) ? -static_cast<int64_t>(x & 0x7FFFFFFF)
                             : static_cast<int64_t>(x);
  };
  int64_t d = line(a) - line(b);
  return d < 0 ? -d : d;
}

std::string Hex(uint64_t v) {
  char text[24];
  snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// --- exact reference for dot products ------------------------------------------------

// A finite non-zero single as mantissa * 2^exponent (the mantissa carrying
// the sign).  Normal numbers only.
struct TExact {
  int64_t mantissa;
  int exponent;
};
TExact Split(uint32_t bits) {
  int64_t m = (bits & 0x7FFFFF) | 0x800000;
  int e = static_cast<int>((bits >> 23) & 0xFF) - 127 - 23;
  return {(bits >> 31) ? -m : m, e};
}

// sum * 2^exponent rounded once to single (toward zero or to nearest, ties
// to even).  The result must be a normal number.
uint32_t RoundExact(int64_t sum, int exponent, bool toNearest) {
  if (sum == 0) return 0;
  uint32_t sign = sum < 0 ? 0x80000000u : 0;
  uint64_t mag = sum < 0 ? static_cast<uint64_t>(-sum) : static_cast<uint64_t>(sum);
  int top = 63;
  while (!(mag >> top)) --top;
  if (top > 23) {
    int shift = top - 23;
    uint64_t kept = mag >> shift;
    uint64_t rest = mag & ((1ull << shift) - 1);
    uint64_t half = 1ull << (shift - 1);
    if (toNearest && (rest > half || (rest == half && (kept & 1)))) ++kept;
    if (kept >> 24) {
      kept >>= 1;
      ++shift;
    }
    mag = kept;
    exponent += shift;
  } else {
    mag <<= 23 - top;
    exponent -= 23 - top;
  }
  int biased = exponent + 23 + 127;
  EXPECT_GT(biased, 0);
  EXPECT_LT(biased, 255);
  return sign | (static_cast<uint32_t>(biased) << 23) | static_cast<uint32_t>(mag & 0x7FFFFF);
}

// sum of a[k] * b[k] over k, exact, then rounded once.  The products' exponents
// lie within a few bits of each other (the generator below sees to it), so
// the aligned sum fits 62 bits.
uint32_t ExactDot(const uint32_t* a, const uint32_t* b, bool toNearest) {
  TExact p[4];
  int low = 1 << 20;
  for (int k = 0; k < 4; ++k) {
    TExact x = Split(a[k]), y = Split(b[k]);
    p[k] = {x.mantissa * y.mantissa, x.exponent + y.exponent};
    if (p[k].exponent < low) low = p[k].exponent;
  }
  int64_t sum = 0;
  for (int k = 0; k < 4; ++k) {
    EXPECT_LE(p[k].exponent - low, 8);
    sum += p[k].mantissa * (int64_t{1} << (p[k].exponent - low));
  }
  return RoundExact(sum, low, toNearest);
}

uint32_t g_seed = 0x2545F491;
uint32_t Random() {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 17;
  g_seed ^= g_seed << 5;
  return g_seed;
}
// A random single in +-[1, 2) * 2^scale.
uint32_t RandomSingle(int scale) {
  return (Random() & 0x80000000u) | (static_cast<uint32_t>(127 + scale) << 23) |
         (Random() & 0x7FFFFF);
}

// --- the fixture --------------------------------------------------------------------

class FpuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<CGuestMachine>();
    cpu = machine_->cpu;
    Sh4InstallFloatHandlers(slots_);
    cpu->pc = 0x8C010000;
    cpu->fpscr = 0x00040001;  // DN, round to zero, PR = SZ = FR = 0
    SetX87Control(kRZ64);
  }
  // The machine gives the host its x87 and SSE words back.
  void TearDown() override { machine_.reset(); }

  // Runs one instruction through the handler of its slot.
  void Exec(uint16_t op) {
    uint8_t slot = cpu->decodeTable[op];
    ASSERT_GE(slot, E_SH4_FLDI0) << "opcode " << Hex(op) << " decodes to slot " << int(slot);
    ASSERT_LE(slot, E_SH4_FSRRA) << "opcode " << Hex(op);
    ASSERT_NE(slots_[slot], nullptr);
    uint32_t pc = cpu->pc;
    uint32_t top = X87Top();
    slots_[slot](cpu, op, &g_sh4OpDescs[slot]);
    EXPECT_EQ(cpu->pc, pc + 2) << "opcode " << Hex(op);
    EXPECT_EQ(X87Top(), top) << "opcode " << Hex(op) << " left the x87 stack unbalanced";
  }

  void SetPR(bool on) { cpu->fpscr = on ? (cpu->fpscr | kFpscrPR) : (cpu->fpscr & ~kFpscrPR); }
  void SetSZ(bool on) { cpu->fpscr = on ? (cpu->fpscr | kFpscrSZ) : (cpu->fpscr & ~kFpscrSZ); }

  uint64_t Dr(int k) const {
    return (static_cast<uint64_t>(cpu->fr[2 * k]) << 32) | cpu->fr[2 * k + 1];
  }
  void SetDr(int k, uint64_t v) {
    cpu->fr[2 * k] = static_cast<uint32_t>(v >> 32);
    cpu->fr[2 * k + 1] = static_cast<uint32_t>(v);
  }

  uint32_t Peek(uint32_t address) const { return Read32(address); }
  void Poke(uint32_t address, uint32_t v) { Write32(address, v); }

  std::unique_ptr<CGuestMachine> machine_;
  CSh4* cpu = nullptr;
  Sh4Handler slots_[256] = {};
};

// --- installation ---------------------------------------------------------------------

TEST_F(FpuTest, InstallsExactlyTheFloatingPointSlots) {
  for (int slot = 0; slot < 256; ++slot) {
    if (slot >= E_SH4_FLDI0 && slot <= E_SH4_FSRRA)
      EXPECT_NE(slots_[slot], nullptr) << "slot " << slot;
    else
      EXPECT_EQ(slots_[slot], nullptr) << "slot " << slot;
  }
}

// --- single-precision arithmetic ----------------------------------------------------------

struct TBinaryCase {
  const char* what;
  uint16_t (*encode)(int, int);
  uint32_t n, m;         // FRn, FRm before
  uint32_t nearest, zero;  // FRn after, rounding to nearest / toward zero
};

const TBinaryCase kSingleCases[] = {
    // 1 + 0.75 ulp
    {"fadd", Fadd, 0x3F800000, 0x33C00000, 0x3F800001, 0x3F800000},
    // 1 - half an ulp of the binade below: a tie, to even
    {"fsub", Fsub, 0x3F800000, 0x33000000, 0x3F800000, 0x3F7FFFFF},
    // (1 + 2^-23) * 1.75 = 1.75 + 1.75 ulp
    {"fmul", Fmul, 0x3F800001, 0x3FE00000, 0x3FE00002, 0x3FE00001},
    // (1 + 2^-23) * 1.5 = 1.5 + 1.5 ulp: a tie, to even
    {"fmul tie", Fmul, 0x3F800001, 0x3FC00000, 0x3FC00002, 0x3FC00001},
    {"fdiv 1/3", Fdiv, 0x3F800000, 0x40400000, 0x3EAAAAAB, 0x3EAAAAAA},
    {"fdiv 1/10", Fdiv, 0x3F800000, 0x41200000, 0x3DCCCCCD, 0x3DCCCCCC},
    {"fdiv -1/3", Fdiv, 0xBF800000, 0x40400000, 0xBEAAAAAB, 0xBEAAAAAA},
    // overflow: infinity to nearest, the largest finite value toward zero
    {"fadd overflow", Fadd, 0x7F7FFFFF, 0x7F7FFFFF, 0x7F800000, 0x7F7FFFFF},
    {"fmul overflow", Fmul, 0xFF7FFFFF, 0x40000000, 0xFF800000, 0xFF7FFFFF},
    // denormal operands and results are kept, not flushed
    {"fadd denormals", Fadd, 0x00000001, 0x00000001, 0x00000002, 0x00000002},
    {"fmul to denormal", Fmul, 0x00800000, 0x3F000000, 0x00400000, 0x00400000},
    {"fmul denormal tie", Fmul, 0x00000003, 0x3F000000, 0x00000002, 0x00000001},
    {"fsub to -0", Fsub, 0x80000000, 0x00000000, 0x80000000, 0x80000000},
};

TEST_F(FpuTest, SingleArithmeticRoundsOnceWithTheX87RoundingControl) {
  for (const TBinaryCase& c : kSingleCases) {
    for (bool nearest : {true, false}) {
      for (uint16_t cw : nearest ? kNearestWords : kZeroWords) {
        SetX87Control(cw);
        cpu->fr[5] = c.n;
        cpu->fr[9] = c.m;
        Exec(c.encode(5, 9));
        EXPECT_EQ(cpu->fr[5], nearest ? c.nearest : c.zero)
            << c.what << " with control word " << Hex(cw);
        EXPECT_EQ(cpu->fr[9], c.m) << c.what;
        EXPECT_EQ(GetX87Control(), cw) << c.what << ": single precision keeps the word";
      }
    }
  }
}

TEST_F(FpuTest, SingleSquareRoot) {
  struct {
    uint32_t in, nearest, zero;
  } cases[] = {
      {0x40000000, 0x3FB504F3, 0x3FB504F3},  // sqrt 2 (the nearest is below)
      {0x40A00000, 0x400F1BBD, 0x400F1BBC},  // sqrt 5 (the nearest is above)
      {0x40800000, 0x40000000, 0x40000000},  // exact
      {0x80000000, 0x80000000, 0x80000000},  // sqrt -0 = -0
      {0x7F800000, 0x7F800000, 0x7F800000},
      {0xBF800000, 0xFFC00000, 0xFFC00000},  // invalid: the x87 default NaN
  };
  for (const auto& c : cases) {
    for (bool nearest : {true, false}) {
      for (uint16_t cw : nearest ? kNearestWords : kZeroWords) {
        SetX87Control(cw);
        cpu->fr[3] = c.in;
        Exec(Fsqrt(3));
        EXPECT_EQ(cpu->fr[3], nearest ? c.nearest : c.zero) << Hex(c.in) << " cw " << Hex(cw);
      }
    }
  }
}

// fdiv by zero gives the IEEE result, as the hardware does with its
// exceptions disabled; 0/0 and inf - inf give the x87's default NaN.
TEST_F(FpuTest, DivisionByZeroAndInvalidOperations) {
  struct {
    uint16_t (*encode)(int, int);
    uint32_t n, m, result;
  } cases[] = {
      {Fdiv, 0x3F800000, 0x00000000, 0x7F800000},
      {Fdiv, 0x3F800000, 0x80000000, 0xFF800000},
      {Fdiv, 0xBF800000, 0x00000000, 0xFF800000},
      {Fdiv, 0xBF800000, 0x80000000, 0x7F800000},
      {Fdiv, 0x7F800000, 0x00000000, 0x7F800000},
      {Fdiv, 0x00000000, 0x00000000, 0xFFC00000},
      {Fdiv, 0x80000000, 0x00000000, 0xFFC00000},
      {Fdiv, 0x3F800000, 0x7FC00000, 0x7FC00000},  // a NaN divisor divides
      {Fsub, 0x7F800000, 0x7F800000, 0xFFC00000},
      {Fmul, 0x00000000, 0xFF800000, 0xFFC00000},
      {Fadd, 0x7FC12345, 0x3F800000, 0x7FC12345},  // a quiet NaN passes through
      {Fadd, 0x7F812345, 0x3F800000, 0x7FC12345},  // a signalling NaN is quieted
  };
  for (uint16_t cw : {kRZ64, kRN53}) {
    for (const auto& c : cases) {
      SetX87Control(cw);
      cpu->fr[0] = c.n;
      cpu->fr[1] = c.m;
      Exec(c.encode(0, 1));
      EXPECT_EQ(cpu->fr[0], c.result) << Hex(c.n) << " op " << Hex(c.m);
    }
  }

  SetPR(true);
  const uint64_t zero = 0, one = 0x3FF0000000000000ull;
  const struct {
    uint64_t n, m, result;
  } doubles[] = {
      {one, zero, 0x7FF0000000000000ull},
      {one, 0x8000000000000000ull, 0xFFF0000000000000ull},
      {zero, zero, 0xFFF8000000000000ull},
  };
  for (const auto& c : doubles) {
    SetDr(1, c.n);
    SetDr(2, c.m);
    Exec(Fdiv(2, 4));
    EXPECT_EQ(Dr(1), c.result) << Hex(c.n) << " / " << Hex(c.m);
  }
}

// --- double-precision arithmetic and the control word it leaves -----------------------------

const struct TDoubleCase {
  const char* what;
  uint16_t (*encode)(int, int);
  uint64_t n, m, nearest, zero;
} kDoubleCases[] = {
    {"fdiv 1/10", Fdiv, 0x3FF0000000000000ull, 0x4024000000000000ull, 0x3FB999999999999Aull,
     0x3FB9999999999999ull},
    // 1 + 0.75 ulp
    {"fadd", Fadd, 0x3FF0000000000000ull, 0x3CA8000000000000ull, 0x3FF0000000000001ull,
     0x3FF0000000000000ull},
    // 1 - 2^-54: a tie below 1, to even
    {"fsub", Fsub, 0x3FF0000000000000ull, 0x3C90000000000000ull, 0x3FF0000000000000ull,
     0x3FEFFFFFFFFFFFFFull},
    // (1 + 2^-52) * 1.75
    {"fmul", Fmul, 0x3FF0000000000001ull, 0x3FFC000000000000ull, 0x3FFC000000000002ull,
     0x3FFC000000000001ull},
    // 1 + (2^-53 + 2^-78): rounded once at 53 bits it goes up; a 64-bit sum
    // rounded again would fall on a tie and come back to 1.
    {"fadd 53-bit", Fadd, 0x3FF0000000000000ull, 0x3CA0000008000000ull, 0x3FF0000000000001ull,
     0x3FF0000000000000ull},
};

TEST_F(FpuTest, DoubleArithmeticRunsAt53BitsAndLeavesTheDefaultWord) {
  SetPR(true);
  for (const TDoubleCase& c : kDoubleCases) {
    for (bool nearest : {true, false}) {
      for (uint16_t cw : nearest ? kNearestWords : kZeroWords) {
        SetX87Control(cw);
        SetDr(3, c.n);
        SetDr(6, c.m);
        Exec(c.encode(6, 12));
        EXPECT_EQ(Dr(3), nearest ? c.nearest : c.zero) << c.what << " cw " << Hex(cw);
        EXPECT_EQ(Dr(6), c.m);
        EXPECT_EQ(GetX87Control(), kX87DefaultControl) << c.what;
      }
    }
  }
  // The low bit of the register fields is ignored: fadd FR13,FR7 is DR6 + DR6
  // into DR3.
  SetDr(3, 0x4000000000000000ull);
  SetDr(6, 0x3FF0000000000000ull);
  Exec(Fadd(7, 13));
  EXPECT_EQ(Dr(3), 0x4008000000000000ull);
}

// With PR = 1 fsqrt takes the double root of DRn, like the other
// double-precision arithmetic.
TEST_F(FpuTest, DoubleSquareRoot) {
  SetPR(true);
  const struct {
    uint64_t in, nearest, zero;
  } cases[] = {
      {0x4000000000000000ull, 0x3FF6A09E667F3BCDull, 0x3FF6A09E667F3BCCull},
      {0x4010000000000000ull, 0x4000000000000000ull, 0x4000000000000000ull},
      {0xBFF0000000000000ull, 0xFFF8000000000000ull, 0xFFF8000000000000ull},
  };
  for (const auto& c : cases) {
    for (bool nearest : {true, false}) {
      for (uint16_t cw : nearest ? kNearestWords : kZeroWords) {
        SetX87Control(cw);
        SetDr(2, c.in);
        Exec(Fsqrt(5));  // the low bit is ignored: DR2
        EXPECT_EQ(Dr(2), nearest ? c.nearest : c.zero) << Hex(c.in) << " cw " << Hex(cw);
        EXPECT_EQ(GetX87Control(), kX87DefaultControl);
      }
    }
  }
}

// A slice starts rounding toward zero; the first double-precision operation
// leaves round-to-nearest for the rest of it.
TEST_F(FpuTest, SliceRoundingChangesAfterDoublePrecisionArithmetic) {
  SetX87Control(static_cast<uint16_t>((kRN64 & ~kX87RoundMask) | kX87RoundToZero));
  cpu->fpul = 0x01000003;
  Exec(Float(0));
  EXPECT_EQ(cpu->fr[0], 0x4B800001u);  // 16,777,218.0

  SetPR(true);
  SetDr(2, 0x3FF0000000000000ull);
  Exec(Fadd(4, 4));
  EXPECT_EQ(GetX87Control(), 0x027F);
  SetPR(false);

  Exec(Float(0));
  EXPECT_EQ(cpu->fr[0], 0x4B800002u);  // 16,777,220.0
}

// The operations that do not round (and the single-precision ones) keep the
// control word, whatever PR is.
TEST_F(FpuTest, OnlyDoubleArithmeticTouchesTheControlWord) {
  const uint16_t ops[] = {Float(2), Ftrc(2), FcmpEq(2, 4), FcmpGt(2, 4), Fcnvsd(1),
                          Fcnvds(1), Fabs(2), Fneg(2), Fmac(2, 4), Fsrra(6), Fsca(3),
                          Fipr(1, 0), Ftrv(1)};
  for (bool pr : {false, true}) {
    for (uint16_t op : ops) {
      SetPR(pr);
      for (int k = 0; k < 16; ++k) cpu->fr[k] = cpu->xf[k] = 0x3F800000;
      SetX87Control(kRZ64);
      Exec(op);
      EXPECT_EQ(GetX87Control(), kRZ64) << Hex(op) << " PR " << pr;
    }
  }
}

// --- multiply-accumulate ------------------------------------------------------------

TEST_F(FpuTest, MultiplyAccumulateRoundsOnce) {
  struct {
    uint32_t fr0, m, n, nearest, zero;
  } cases[] = {
      // (1 + 2^-12)^2 - 1 = 2^-11 + 2^-24: exact; a product rounded to single
      // first would lose the 2^-24.
      {0x3F800800, 0x3F800800, 0xBF800000, 0x3A000400, 0x3A000400},
      // (1/3 rounded up) * 3 - 1 = 2^-25 exactly; in single the product is 1.
      {0x3EAAAAAB, 0x40400000, 0xBF800000, 0x33000000, 0x33000000},
      // the rounding at the store follows the rounding control
      {0x3F800001, 0x3FE00000, 0x00000000, 0x3FE00002, 0x3FE00001},
  };
  for (bool pr : {false, true}) {  // a single-precision operation either way
    SetPR(pr);
    for (const auto& c : cases) {
      for (bool nearest : {true, false}) {
        for (uint16_t cw : nearest ? kNearestWords : kZeroWords) {
          SetX87Control(cw);
          cpu->fr[0] = c.fr0;
          cpu->fr[4] = c.m;
          cpu->fr[7] = c.n;
          cpu->fr[6] = 0x12345678;
          Exec(Fmac(7, 4));
          EXPECT_EQ(cpu->fr[7], nearest ? c.nearest : c.zero) << Hex(c.fr0) << " cw " << Hex(cw);
          EXPECT_EQ(cpu->fr[6], 0x12345678u) << "PR = 1 still writes only FR[n]";
        }
      }
    }
  }
}

// --- sign operations and constants -----------------------------------------------------

TEST_F(FpuTest, SignOperationsAndConstants) {
  cpu->fr[2] = 0xFFC00001;
  Exec(Fabs(2));
  EXPECT_EQ(cpu->fr[2], 0x7FC00001u);  // NaN payload untouched
  Exec(Fneg(2));
  EXPECT_EQ(cpu->fr[2], 0xFFC00001u);
  cpu->fr[3] = 0x00000000;
  Exec(Fneg(3));
  EXPECT_EQ(cpu->fr[3], 0x80000000u);

  // With PR = 1 the sign of DR0 is bit 31 of FR0.
  SetPR(true);
  cpu->fr[0] = 0xBFF00000;
  cpu->fr[1] = 0x00000000;
  Exec(Fabs(0));
  EXPECT_EQ(cpu->fr[0], 0x3FF00000u);
  EXPECT_EQ(cpu->fr[1], 0u);
  cpu->fr[4] = 0x3FF00000;
  cpu->fr[5] = 0x80000001;
  Exec(Fneg(4));
  EXPECT_EQ(cpu->fr[4], 0xBFF00000u);
  EXPECT_EQ(cpu->fr[5], 0x80000001u);
  SetPR(false);

  cpu->fr[14] = 0x12345678;
  Exec(Fldi1(14));
  EXPECT_EQ(cpu->fr[14], 0x3F800000u);
  Exec(Fldi0(14));
  EXPECT_EQ(cpu->fr[14], 0u);
}

// --- comparisons ---------------------------------------------------------------------

TEST_F(FpuTest, ComparisonsTreatNaNAsUnorderedAndZerosAsEqual) {
  const uint32_t nan = 0x7FC00000;
  struct {
    uint32_t n, m;
    uint32_t eq, gt;  // T for FRn == FRm, FRn > FRm
  } cases[] = {
      {0x3F800000, 0x3F800000, 1, 0}, {0x40000000, 0x3F800000, 0, 1},
      {0x3F800000, 0x40000000, 0, 0}, {0x00000000, 0x80000000, 1, 0},
      {0x80000000, 0x00000000, 1, 0}, {nan, 0x3F800000, 0, 0},
      {0x3F800000, nan, 0, 0},        {nan, nan, 0, 0},
      {0xFFC00000, 0xFFC00000, 0, 0}, {0x7F800000, 0x7F7FFFFF, 0, 1},
      {0xFF800000, 0xFF800000, 1, 0}, {0x00000001, 0x00000000, 0, 1},
      {0xBF800000, 0xC0000000, 0, 1}, {0xC0000000, 0xBF800000, 0, 0},
  };
  for (const auto& c : cases) {
    for (uint32_t t0 : {0u, 1u}) {
      cpu->fr[8] = c.n;
      cpu->fr[11] = c.m;
      cpu->t = t0;
      Exec(FcmpEq(8, 11));
      EXPECT_EQ(cpu->t, c.eq) << "fcmp/eq " << Hex(c.n) << ", " << Hex(c.m);
      cpu->t = t0;
      Exec(FcmpGt(8, 11));
      EXPECT_EQ(cpu->t, c.gt) << "fcmp/gt " << Hex(c.n) << ", " << Hex(c.m);
    }
  }

  // PR = 1: the same relations on the doubles, low words included.
  SetPR(true);
  struct {
    uint64_t n, m;
    uint32_t eq, gt;
  } doubles[] = {
      {0x3FF0000000000001ull, 0x3FF0000000000000ull, 0, 1},
      {0x3FF0000000000000ull, 0x3FF0000000000001ull, 0, 0},
      {0x3FF0000000000001ull, 0x3FF0000000000001ull, 1, 0},
      {0x8000000000000000ull, 0x0000000000000000ull, 1, 0},
      {0x7FF8000000000000ull, 0x7FF8000000000000ull, 0, 0},
      {0x7FF0000000000001ull, 0x3FF0000000000000ull, 0, 0},
      {0xC000000000000000ull, 0xBFF0000000000000ull, 0, 0},
  };
  for (const auto& c : doubles) {
    SetDr(4, c.n);
    SetDr(1, c.m);
    Exec(FcmpEq(9, 3));  // low bits ignored: DR4, DR1
    EXPECT_EQ(cpu->t, c.eq) << "fcmp/eq " << Hex(c.n) << ", " << Hex(c.m);
    Exec(FcmpGt(8, 2));
    EXPECT_EQ(cpu->t, c.gt) << "fcmp/gt " << Hex(c.n) << ", " << Hex(c.m);
  }
}

// --- conversions ----------------------------------------------------------------------

TEST_F(FpuTest, FloatFromInteger) {
  struct {
    uint32_t in, nearest, zero;
  } cases[] = {
      {0x01000003, 0x4B800002, 0x4B800001},  {0xFEFFFFFD, 0xCB800002, 0xCB800001},
      {0x00000000, 0x00000000, 0x00000000},  {0xFFFFFFFF, 0xBF800000, 0xBF800000},
      {0x80000000, 0xCF000000, 0xCF000000},  {0x7FFFFFFF, 0x4F000000, 0x4EFFFFFF},
  };
  for (const auto& c : cases) {
    for (bool nearest : {true, false}) {
      for (uint16_t cw : nearest ? kNearestWords : kZeroWords) {
        SetX87Control(cw);
        cpu->fpul = c.in;
        Exec(Float(13));
        EXPECT_EQ(cpu->fr[13], nearest ? c.nearest : c.zero) << Hex(c.in) << " cw " << Hex(cw);
      }
    }
  }
  // PR = 1: exact, into DR(n/2).
  SetPR(true);
  struct {
    uint32_t in;
    uint64_t out;
  } doubles[] = {{0x7FFFFFFF, 0x41DFFFFFFFC00000ull},
                 {0x80000000, 0xC1E0000000000000ull},
                 {0xFFFFFFFF, 0xBFF0000000000000ull},
                 {0x01000003, 0x4170000030000000ull}};
  for (const auto& c : doubles) {
    cpu->fpul = c.in;
    Exec(Float(11));
    EXPECT_EQ(Dr(5), c.out) << Hex(c.in);
  }
}

// ftrc truncates whatever the rounding control says and saturates like the
// hardware: 0x7FFFFFFF above the range, 0x80000000 below it and for NaN.
TEST_F(FpuTest, TruncationSaturates) {
  struct {
    uint32_t in, out;
  } singles[] = {
      {0x40200000, 2},          {0xC0200000, 0xFFFFFFFE}, {0x3F7FBE77, 0},
      {0xBF7FBE77, 0},          {0x80000000, 0},          {0x00000001, 0},
      {0x4EFFFFFF, 0x7FFFFF80}, {0x4F000000, 0x7FFFFFFF}, {0xCF000000, 0x80000000},
      {0xCF000001, 0x80000000}, {0x4F32D05E, 0x7FFFFFFF}, {0xCF32D05E, 0x80000000},
      {0x60AD78EC, 0x7FFFFFFF}, {0xE0AD78EC, 0x80000000}, {0x5F000000, 0x7FFFFFFF},
      {0xDF000000, 0x80000000}, {0x7149F2CA, 0x7FFFFFFF}, {0x7F800000, 0x7FFFFFFF},
      {0xFF800000, 0x80000000}, {0x7FC00000, 0x80000000}, {0xFFC00000, 0x80000000},
      {0x7F800001, 0x80000000},
  };
  struct {
    uint64_t in;
    uint32_t out;
  } doubles[] = {
      {0x41DFFFFFFFF9999Aull, 0x7FFFFFFF},  // 2147483647.9
      {0x41DFFFFFFFC00000ull, 0x7FFFFFFF},  // 2147483647
      {0x41E0000000000000ull, 0x7FFFFFFF},  // 2^31
      {0xC1E0000000000000ull, 0x80000000},  // -2^31
      {0xC1E00000001CCCCDull, 0x80000000},  // -2147483648.9
      {0xC1E0000000200000ull, 0x80000000},  // -2147483649
      {0xBFF8000000000000ull, 0xFFFFFFFF},  // -1.5
      {0x40C81CFEB851EB85ull, 12345},       // 12345.99
      {0x7E37E43C8800759Cull, 0x7FFFFFFF},  // 1e300
      {0xFE37E43C8800759Cull, 0x80000000},  // -1e300
      {0x43E02207973F6440ull, 0x7FFFFFFF},  // 9.3e18, beyond 2^63
      {0x7FF8000000000000ull, 0x80000000},  {0xFFF8000000000001ull, 0x80000000},
      {0x7FF0000000000000ull, 0x7FFFFFFF},  {0x01A56E1FC2F8F359ull, 0},
  };
  // every rounding direction: nearest, down, up, toward zero
  for (uint16_t cw : {kRN53, uint16_t{0x077F}, uint16_t{0x0B7F}, kRZ64}) {
    SetPR(false);
    for (const auto& c : singles) {
      SetX87Control(cw);
      cpu->fr[6] = c.in;
      Exec(Ftrc(6));
      EXPECT_EQ(cpu->fpul, c.out) << Hex(c.in) << " cw " << Hex(cw);
      EXPECT_EQ(GetX87Control(), cw);
    }
    SetPR(true);
    for (const auto& c : doubles) {
      SetX87Control(cw);
      SetDr(7, c.in);
      Exec(Ftrc(15));
      EXPECT_EQ(cpu->fpul, c.out) << Hex(c.in) << " cw " << Hex(cw);
      EXPECT_EQ(GetX87Control(), cw);
    }
  }
}

TEST_F(FpuTest, ConversionsBetweenSingleAndDouble) {
  struct {
    uint32_t in;
    uint64_t out;
  } widen[] = {
      {0x3F800000, 0x3FF0000000000000ull}, {0x00000001, 0x36A0000000000000ull},
      {0xFF800000, 0xFFF0000000000000ull}, {0x3EAAAAAB, 0x3FD5555560000000ull},
      {0x80000000, 0x8000000000000000ull},
  };
  for (const auto& c : widen) {
    cpu->fpul = c.in;
    cpu->fr[4] = cpu->fr[5] = 0xDEADBEEF;
    Exec(Fcnvsd(2));
    EXPECT_EQ(Dr(2), c.out) << Hex(c.in);
  }

  struct {
    uint64_t in;
    uint32_t nearest, zero;
  } narrow[] = {
      {0x3FD5555555555555ull, 0x3EAAAAAB, 0x3EAAAAAA},  // 1/3
      {0x3FB999999999999Aull, 0x3DCCCCCD, 0x3DCCCCCC},  // 0.1
      {0x7E37E43C8800759Cull, 0x7F800000, 0x7F7FFFFF},  // 1e300 overflows
      {0xFE37E43C8800759Cull, 0xFF800000, 0xFF7FFFFF},
      {0x01A56E1FC2F8F359ull, 0x00000000, 0x00000000},  // 1e-300 underflows
      {0x36A0000000000000ull, 0x00000001, 0x00000001},  // the smallest denormal
      {0x7FF8000000000000ull, 0x7FC00000, 0x7FC00000},
      {0x4170000030000000ull, 0x4B800002, 0x4B800001},  // 16777219
  };
  for (const auto& c : narrow) {
    for (bool nearest : {true, false}) {
      for (uint16_t cw : nearest ? kNearestWords : kZeroWords) {
        SetX87Control(cw);
        SetDr(6, c.in);
        cpu->fpul = 0xDEADBEEF;
        Exec(Fcnvds(6));
        EXPECT_EQ(cpu->fpul, nearest ? c.nearest : c.zero) << Hex(c.in) << " cw " << Hex(cw);
      }
    }
  }
}

// --- FSCA and FSRRA ---------------------------------------------------------------------

TEST_F(FpuTest, SineCosineTable) {
  // Worked out from the angle k * 0x38C90FDB exactly, rounded once.
  struct {
    uint32_t fpul;
    uint32_t sinNearest, cosNearest, sinZero, cosZero;
  } cases[] = {
      {0x0000, 0x00000000, 0x3F800000, 0x00000000, 0x3F800000},
      {0x4000, 0x3F800000, 0xB33BBD2E, 0x3F7FFFFF, 0xB33BBD2E},
      {0x00014000, 0x3F800000, 0xB33BBD2E, 0x3F7FFFFF, 0xB33BBD2E},  // high bits ignored
      {0x8000, 0x33BBBD2E, 0xBF800000, 0x33BBBD2E, 0xBF7FFFFF},      // -pi: signed
      {0xC000, 0xBF800000, 0xB33BBD2E, 0xBF7FFFFF, 0xB33BBD2E},
      {0x2000, 0x3F3504F3, 0x3F3504F3, 0x3F3504F3, 0x3F3504F2},
      {0x0001, 0x38C90FDB, 0x3F800000, 0x38C90FDA, 0x3F7FFFFF},
      {0xFFFF, 0xB8C90FDB, 0x3F800000, 0xB8C90FDA, 0x3F7FFFFF},
      {0x1234, 0x3EDD3684, 0x3F66DF6A, 0x3EDD3684, 0x3F66DF69},
  };
  for (const auto& c : cases) {
    for (bool nearest : {true, false}) {
      for (uint16_t cw : nearest ? kNearestWords : kZeroWords) {
        SetX87Control(cw);
        cpu->fpul = c.fpul;
        Exec(Fsca(3));
        EXPECT_EQ(cpu->fr[6], nearest ? c.sinNearest : c.sinZero) << Hex(c.fpul) << " cw " << Hex(cw);
        EXPECT_EQ(cpu->fr[7], nearest ? c.cosNearest : c.cosZero) << Hex(c.fpul) << " cw " << Hex(cw);
        EXPECT_EQ(GetX87Control(), cw);
      }
    }
  }
}

// Every angle against sinl/cosl, rounded with the same control word, within
// one unit in the last place; and the result does not depend on the x87
// precision control (the angle is formed at 64 bits).
TEST_F(FpuTest, SineCosineSweep) {
  const long double step = SingleValue(0x38C90FDB);
  for (uint16_t cw : {kRN64, kRZ53}) {
    int worst = 0;
    for (uint32_t k = 0; k < 0x10000; ++k) {
      SetX87Control(cw);
      cpu->fpul = k | 0xABCD0000;
      Exec(Fsca(0));
      const uint32_t s = cpu->fr[0], c = cpu->fr[1];

      const long double angle = static_cast<int16_t>(k) * step;
      const uint32_t rs = RoundToSingle(sinl(angle), cw);
      const uint32_t rc = RoundToSingle(cosl(angle), cw);
      const int ds = static_cast<int>(UlpDistance(s, rs));
      const int dc = static_cast<int>(UlpDistance(c, rc));
      ASSERT_LE(ds, 1) << "sin of " << Hex(k) << ": " << Hex(s) << " against " << Hex(rs);
      ASSERT_LE(dc, 1) << "cos of " << Hex(k) << ": " << Hex(c) << " against " << Hex(rc);
      worst = std::max(worst, std::max(ds, dc));

      // Same result at 24-bit precision with the same rounding.
      SetX87Control(static_cast<uint16_t>(cw & ~0x0300));
      Exec(Fsca(0));
      ASSERT_EQ(cpu->fr[0], s) << Hex(k);
      ASSERT_EQ(cpu->fr[1], c) << Hex(k);
    }
    EXPECT_LE(worst, 1);
  }
}

TEST_F(FpuTest, ReciprocalSquareRoot) {
  struct {
    uint32_t in, out;
  } cases[] = {
      {0x40800000, 0x3F000000},  // 4 -> 0.5
      {0x3F800000, 0x3F800000},  {0x3E800000, 0x40000000},
      {0x40000000, 0x3F3504F3},  {0x40400000, 0x3F13CD3A},
      {0x41200000, 0x3EA1E89B},  {0x00000001, 0x64B504F3},  // a denormal input
      {0x7F7FFFFF, 0x1F800000},  {0x00000000, 0x7F800000},
      {0x80000000, 0xFF800000},  {0x7F800000, 0x00000000},
      {0xBF800000, 0xFFC00000},
  };
  for (uint16_t cw : {kRN64, kRN53, kRZ64, kRZ53}) {
    for (const auto& c : cases) {
      SetX87Control(cw);
      cpu->fr[12] = c.in;
      Exec(Fsrra(12));
      EXPECT_EQ(cpu->fr[12], c.out) << Hex(c.in) << " cw " << Hex(cw);
    }
  }
  // Random normal inputs: within one unit of the correctly rounded value.
  g_seed = 0x1234567;
  for (int k = 0; k < 20000; ++k) {
    uint32_t in = RandomSingle(static_cast<int>(Random() % 200) - 100) & 0x7FFFFFFF;
    SetX87Control(kRN64);
    cpu->fr[1] = in;
    Exec(Fsrra(1));
    const uint32_t ref = RoundToSingle(1.0L / sqrtl(SingleValue(in)), kRN64);
    ASSERT_LE(UlpDistance(cpu->fr[1], ref), 1) << Hex(in);
  }
}

// --- FIPR and FTRV ------------------------------------------------------------------------

TEST_F(FpuTest, InnerProductOrderAndPrecision) {
  auto put = [&](int fv, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    cpu->fr[4 * fv] = a;
    cpu->fr[4 * fv + 1] = b;
    cpu->fr[4 * fv + 2] = c;
    cpu->fr[4 * fv + 3] = d;
  };
  // (1, 1, 2^30, -2^30) . (1, 1, 1, 1): the sums are kept beyond single
  // precision, so the two ones survive.
  SetX87Control(kRZ64);
  put(1, 0x3F800000, 0x3F800000, 0x4E800000, 0xCE800000);
  put(2, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000);
  Exec(Fipr(2, 1));
  EXPECT_EQ(cpu->fr[11], 0x40000000u);
  EXPECT_EQ(cpu->fr[8], 0x3F800000u);
  EXPECT_EQ(cpu->fr[7], 0xCE800000u) << "FVm is not written";

  // (-2^60, 1, 2^60, 0) . (1, 1, 1, 1): 2^60 + 1 first.  At 53 bits the one is
  // lost (0), at 64 bits it is kept (1).
  for (uint16_t cw : {kRN53, kRN64}) {
    SetX87Control(cw);
    put(0, 0xDD800000, 0x3F800000, 0x5D800000, 0x00000000);
    put(3, 0x3F800000, 0x3F800000, 0x3F800000, 0x3F800000);
    Exec(Fipr(3, 0));
    EXPECT_EQ(cpu->fr[15], cw == kRN53 ? 0u : 0x3F800000u) << Hex(cw);
  }

  // FVn . FVn
  SetX87Control(kRN53);
  put(2, 0x3F800000, 0x40000000, 0x40400000, 0x40800000);
  Exec(Fipr(2, 2));
  EXPECT_EQ(cpu->fr[11], 0x41F00000u);  // 1 + 4 + 9 + 16 = 30
}

TEST_F(FpuTest, InnerProductAgainstExactReference) {
  g_seed = 0xC0FFEE;
  for (uint16_t cw : {kRN53, kRN64, kRZ53, kRZ64}) {
    const bool nearest = (cw & kX87RoundMask) == 0;
    for (int k = 0; k < 3000; ++k) {
      const int sa = static_cast<int>(Random() % 41) - 20, sb = static_cast<int>(Random() % 41) - 20;
      uint32_t a[4], b[4];
      for (int j = 0; j < 4; ++j) {
        a[j] = RandomSingle(sa + static_cast<int>(Random() % 2));
        b[j] = RandomSingle(sb + static_cast<int>(Random() % 2));
      }
      const int n = static_cast<int>(Random() % 4);
      const int m = (n + 1 + static_cast<int>(Random() % 3)) % 4;
      memcpy(&cpu->fr[4 * m], a, sizeof a);
      memcpy(&cpu->fr[4 * n], b, sizeof b);
      SetX87Control(cw);
      Exec(Fipr(n, m));
      ASSERT_EQ(cpu->fr[4 * n + 3], ExactDot(a, b, nearest)) << "vector " << k << " cw " << Hex(cw);
    }
  }
}

TEST_F(FpuTest, TransformVector) {
  // XMTRX element (row i, column j) is XF[i + 4j].
  auto single = [](int v) -> uint32_t {
    float f = static_cast<float>(v);
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
  };
  int matrix[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      matrix[i][j] = (i + 1) * 10 + j - 3 * (i == j);
      cpu->xf[i + 4 * j] = single(matrix[i][j]);
    }
  const int v[4] = {1, -2, 3, 5};
  for (int j = 0; j < 4; ++j) cpu->fr[8 + j] = single(v[j]);
  cpu->fr[4] = 0x11111111;
  SetX87Control(kRZ64);
  Exec(Ftrv(2));
  for (int i = 0; i < 4; ++i) {
    int r = 0;
    for (int j = 0; j < 4; ++j) r += matrix[i][j] * v[j];
    EXPECT_EQ(cpu->fr[8 + i], single(r)) << "row " << i << ": every row uses the old FVn";
  }
  EXPECT_EQ(cpu->fr[4], 0x11111111u);

  // The order of the sum: the product with V[3] first.  Row 0 = 1 + 2^60 -
  // 2^60 + 0 gives 0 at 53 bits; summed from V[0] it would give 1.
  for (int k = 0; k < 16; ++k) cpu->xf[k] = 0;
  cpu->xf[12] = 0x3F800000;
  cpu->xf[8] = 0x5D800000;
  cpu->xf[4] = 0xDD800000;
  for (int j = 0; j < 4; ++j) cpu->fr[j] = 0x3F800000;
  SetX87Control(kRN53);
  Exec(Ftrv(0));
  EXPECT_EQ(cpu->fr[0], 0u);

  // Random matrices against the exact reference, rounded once per row.
  g_seed = 0xBADC0DE;
  for (uint16_t cw : {kRN53, kRZ64}) {
    for (int k = 0; k < 1000; ++k) {
      const int sm = static_cast<int>(Random() % 21) - 10, sv = static_cast<int>(Random() % 21) - 10;
      uint32_t vec[4], row[4][4];
      for (int j = 0; j < 4; ++j) vec[j] = RandomSingle(sv + static_cast<int>(Random() % 2));
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          row[i][j] = RandomSingle(sm + static_cast<int>(Random() % 2));
          cpu->xf[i + 4 * j] = row[i][j];
        }
      memcpy(&cpu->fr[12], vec, sizeof vec);
      SetX87Control(cw);
      Exec(Ftrv(3));
      for (int i = 0; i < 4; ++i)
        ASSERT_EQ(cpu->fr[12 + i], ExactDot(row[i], vec, cw == kRN53)) << "matrix " << k << " row " << i;
    }
  }
}

// --- FMOV ---------------------------------------------------------------------------------

TEST_F(FpuTest, MovesWithSingleTransfers) {
  cpu->fr[3] = 0xAAAA0003;
  Exec(Fmov(12, 3));
  EXPECT_EQ(cpu->fr[12], 0xAAAA0003u);

  cpu->r[1] = kData;
  Poke(kData, 0x11111111);
  Poke(kData + 4, 0x22222222);
  Exec(FmovLoad(5, 1));
  EXPECT_EQ(cpu->fr[5], 0x11111111u);
  EXPECT_EQ(cpu->r[1], kData);

  Exec(FmovLoadPostInc(6, 1));
  EXPECT_EQ(cpu->fr[6], 0x11111111u);
  EXPECT_EQ(cpu->r[1], kData + 4);

  cpu->r[0] = 8;
  cpu->r[2] = kData - 4;
  Exec(FmovLoadIndexed(7, 2));
  EXPECT_EQ(cpu->fr[7], 0x22222222u);

  cpu->r[4] = kData + 0x100;
  Exec(FmovStore(4, 3));
  EXPECT_EQ(Peek(kData + 0x100), 0xAAAA0003u);
  Exec(FmovStorePreDec(4, 5));
  EXPECT_EQ(cpu->r[4], kData + 0xFC);
  EXPECT_EQ(Peek(kData + 0xFC), 0x11111111u);
  cpu->r[0] = 0x40;
  Exec(FmovStoreIndexed(4, 7));
  EXPECT_EQ(Peek(kData + 0x13C), 0x22222222u);
  EXPECT_EQ(Peek(kData + 0x140), 0u) << "a single transfer writes one longword";
}

TEST_F(FpuTest, MovesWithPairTransfers) {
  SetSZ(true);
  for (int k = 0; k < 16; ++k) {
    cpu->fr[k] = 0xF0000000 | k;
    cpu->xf[k] = 0xE0000000 | k;
  }
  // Register to register: even = DR of this bank, odd = XD of the other.
  Exec(Fmov(2, 4));  // (FR2, FR3) = (FR4, FR5)
  EXPECT_EQ(cpu->fr[2], 0xF0000004u);
  EXPECT_EQ(cpu->fr[3], 0xF0000005u);
  Exec(Fmov(6, 9));  // (FR6, FR7) = (XF8, XF9)
  EXPECT_EQ(cpu->fr[6], 0xE0000008u);
  EXPECT_EQ(cpu->fr[7], 0xE0000009u);
  Exec(Fmov(11, 0));  // (XF10, XF11) = (FR0, FR1)
  EXPECT_EQ(cpu->xf[10], 0xF0000000u);
  EXPECT_EQ(cpu->xf[11], 0xF0000001u);
  Exec(Fmov(13, 15));  // (XF12, XF13) = (XF14, XF15)
  EXPECT_EQ(cpu->xf[12], 0xE000000Eu);
  EXPECT_EQ(cpu->xf[13], 0xE000000Fu);
  EXPECT_EQ(cpu->fr[12], 0xF000000Cu);

  // fmov.s @R1+,FR3 with SZ = 1 loads XF2 and XF3 and adds 8 to R1.
  Poke(kData, 0x01010101);
  Poke(kData + 4, 0x02020202);
  Poke(kData + 8, 0x03030303);
  cpu->r[1] = kData;
  Exec(FmovLoadPostInc(3, 1));
  EXPECT_EQ(cpu->xf[2], 0x01010101u);
  EXPECT_EQ(cpu->xf[3], 0x02020202u);
  EXPECT_EQ(cpu->fr[3], 0xF0000005u) << "FR3 itself is not loaded";
  EXPECT_EQ(cpu->r[1], kData + 8);
  Exec(FmovLoad(8, 1));
  EXPECT_EQ(cpu->fr[8], 0x03030303u);
  EXPECT_EQ(cpu->fr[9], 0u);
  cpu->r[0] = 4;
  cpu->r[5] = kData;
  Exec(FmovLoadIndexed(14, 5));
  EXPECT_EQ(cpu->fr[14], 0x02020202u);
  EXPECT_EQ(cpu->fr[15], 0x03030303u);

  // Stores: the register with the lower number goes to the lower address,
  // and loads take it from there.  (qemu-sh4 moves a pair as one
  // little-endian 64-bit value instead, FR[n+1] at the lower address; the
  // guest program against it compares pairs without their order.)
  cpu->r[6] = kData + 0x200;
  Exec(FmovStorePreDec(6, 12));  // (FR12, FR13)
  EXPECT_EQ(cpu->r[6], kData + 0x1F8);
  EXPECT_EQ(Peek(kData + 0x1F8), 0xF000000Cu);
  EXPECT_EQ(Peek(kData + 0x1FC), 0xF000000Du);
  Exec(FmovStore(6, 1));  // XD0: (XF0, XF1)
  EXPECT_EQ(Peek(kData + 0x1F8), 0xE0000000u);
  EXPECT_EQ(Peek(kData + 0x1FC), 0xE0000001u);
  cpu->r[0] = 0x10;
  Exec(FmovStoreIndexed(6, 5));  // XD4: (XF4, XF5)
  EXPECT_EQ(Peek(kData + 0x208), 0xE0000004u);
  EXPECT_EQ(Peek(kData + 0x20C), 0xE0000005u);
}

// --- FPUL, FPSCR and the bank switches -----------------------------------------------------

TEST_F(FpuTest, FpulMoves) {
  cpu->fr[9] = 0x40490FDB;
  Exec(Flds(9));
  EXPECT_EQ(cpu->fpul, 0x40490FDBu);
  Exec(Fsts(10));
  EXPECT_EQ(cpu->fr[10], 0x40490FDBu);

  cpu->r[4] = 0x7FC00001;  // raw bits: no conversion, no quieting
  Exec(LdsFpul(4));
  EXPECT_EQ(cpu->fpul, 0x7FC00001u);
  Exec(StsFpul(5));
  EXPECT_EQ(cpu->r[5], 0x7FC00001u);

  Poke(kData, 0x7F800001);
  cpu->r[6] = kData;
  Exec(LdsFpulPostInc(6));
  EXPECT_EQ(cpu->fpul, 0x7F800001u);
  EXPECT_EQ(cpu->r[6], kData + 4);
  cpu->r[7] = kData + 0x20;
  Exec(StsFpulPreDec(7));
  EXPECT_EQ(cpu->r[7], kData + 0x1C);
  EXPECT_EQ(Peek(kData + 0x1C), 0x7F800001u);
}

TEST_F(FpuTest, FpscrLoadAfterResetSwapsBanksAndKeepsTheImage) {
  cpu->Reset();
  for (int k = 0; k < 16; ++k) {
    cpu->fr[k] = 0x100 + k;
    cpu->xf[k] = 0x200 + k;
  }
  EXPECT_EQ(cpu->mxcsrImage, 0x7F80u);
  cpu->r[3] = 0xFFFFFFFF;
  Exec(LdsFpscr(3));
  EXPECT_EQ(cpu->fpscr, 0x003FFFFFu);
  EXPECT_EQ(cpu->fprBank, 1u);
  EXPECT_EQ(cpu->fr[0], 0x200u);
  EXPECT_EQ(cpu->xf[15], 0x10Fu);
  EXPECT_EQ(cpu->mxcsrImage, 0x7F80u);
  EXPECT_EQ(GetMxcsr(), 0x7F80u);
}

TEST_F(FpuTest, FpscrLoadsSetTheSseImage) {
  const struct {
    uint32_t value, image;
  } cases[] = {{0x00000000, 0x1F80}, {0x00000001, 0x7F80}, {0x00080002, 0x7F80},
               {0x00040003, 0x7F80}, {0xFFC00000, 0x1F80}};
  for (const auto& c : cases) {
    cpu->r[2] = c.value;
    Exec(LdsFpscr(2));
    EXPECT_EQ(cpu->fpscr, c.value & 0x003FFFFF);
    EXPECT_EQ(cpu->mxcsrImage, c.image) << Hex(c.value);
    EXPECT_EQ(GetMxcsr(), c.image) << "loaded into the host at once";
  }

  // lds.l @Rm+,FPSCR: post-increment, masked, image and banks.
  cpu->r[2] = 0;
  Exec(LdsFpscr(2));
  for (int k = 0; k < 16; ++k) cpu->fr[k] = k;
  Poke(kData, 0xFFE00001);  // FR set, RM = 1
  cpu->r[8] = kData;
  Exec(LdsFpscrPostInc(8));
  EXPECT_EQ(cpu->r[8], kData + 4);
  EXPECT_EQ(cpu->fpscr, 0x00200001u);
  EXPECT_EQ(cpu->mxcsrImage, 0x7F80u);
  EXPECT_EQ(cpu->xf[5], 5u) << "the banks changed places";
}

TEST_F(FpuTest, FpscrStoresKeepBits0To21) {
  cpu->fpscr = 0xFFC80001;  // stray high bits, never stored by the handlers
  Exec(StsFpscr(9));
  EXPECT_EQ(cpu->r[9], 0x00080001u);
  cpu->r[10] = kData + 0x40;
  Exec(StsFpscrPreDec(10));
  EXPECT_EQ(cpu->r[10], kData + 0x3C);
  EXPECT_EQ(Peek(kData + 0x3C), 0x00080001u);
}

TEST_F(FpuTest, BankAndSizeSwitches) {
  for (int k = 0; k < 16; ++k) {
    cpu->fr[k] = 0x100 + k;
    cpu->xf[k] = 0x200 + k;
  }
  const uint32_t fpscr = cpu->fpscr, image = cpu->mxcsrImage;
  Exec(kFrchg);
  EXPECT_EQ(cpu->fpscr, fpscr ^ kFpscrFR);
  EXPECT_EQ(cpu->fr[3], 0x203u);
  EXPECT_EQ(cpu->xf[3], 0x103u);
  Exec(kFrchg);
  EXPECT_EQ(cpu->fpscr, fpscr);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(cpu->fr[k], 0x100u + k);
    EXPECT_EQ(cpu->xf[k], 0x200u + k);
  }

  Exec(kFschg);
  EXPECT_EQ(cpu->fpscr, fpscr ^ kFpscrSZ);
  EXPECT_EQ(cpu->fr[0], 0x100u) << "fschg does not touch the banks";
  Exec(kFschg);
  EXPECT_EQ(cpu->fpscr, fpscr);
  EXPECT_EQ(cpu->mxcsrImage, image);
}

// --- against qemu-sh4 ------------------------------------------------------------------------

// The operation numbers of guest/sh4fp/fp_vectors.c.
enum TVectorOp {
  E_VEC_FADD_S = 1, E_VEC_FSUB_S, E_VEC_FMUL_S, E_VEC_FDIV_S, E_VEC_FSQRT_S, E_VEC_FCMPEQ_S,
  E_VEC_FCMPGT_S, E_VEC_FLOAT_S, E_VEC_FTRC_S, E_VEC_FCNVSD, E_VEC_FCNVDS, E_VEC_FADD_D,
  E_VEC_FSUB_D, E_VEC_FMUL_D, E_VEC_FDIV_D, E_VEC_FSQRT_D, E_VEC_FCMPEQ_D, E_VEC_FCMPGT_D,
  E_VEC_FLOAT_D, E_VEC_FTRC_D, E_VEC_COUNT
};

bool SameSingle(uint32_t a, uint32_t b) {
  const bool nanA = (a & 0x7FFFFFFF) > 0x7F800000, nanB = (b & 0x7FFFFFFF) > 0x7F800000;
  return nanA || nanB ? nanA == nanB : a == b;
}
bool SameDouble(uint64_t a, uint64_t b) {
  const uint64_t inf = 0x7FF0000000000000ull, abs = 0x7FFFFFFFFFFFFFFFull;
  const bool nanA = (a & abs) > inf, nanB = (b & abs) > inf;
  return nanA || nanB ? nanA == nanB : a == b;
}

// qemu-sh4 computes every operation of fp_vectors with FPSCR.RM; each record
// is replayed here on the handlers with the x87 rounding of the same
// direction, at both precisions the interpreter can meet.
TEST_F(FpuTest, HandlersMatchQemuOnGeneratedOperands) {
  const std::vector<uint32_t> words = RunGuestOnQemu("fp_vectors");
  ASSERT_EQ(words.size() % 8, 0u);
  ASSERT_GE(words.size(), 8u * 2 * (E_VEC_COUNT - 1) * 50);
  int mismatches = 0, seen[E_VEC_COUNT] = {};
  for (size_t at = 0; at < words.size(); at += 8) {
    const uint32_t* rec = &words[at];
    const uint32_t op = rec[0], fpscr = rec[1];
    ASSERT_TRUE(op >= 1 && op < E_VEC_COUNT) << "record " << at / 8;
    ++seen[op];
    const bool zero = (fpscr & 3) != 0;
    for (uint16_t cw : zero ? kZeroWords : kNearestWords) {
      cpu->fpscr = fpscr;
      SetX87Control(cw);
      const uint64_t x = (static_cast<uint64_t>(rec[2]) << 32) | rec[3];
      const uint64_t y = (static_cast<uint64_t>(rec[4]) << 32) | rec[5];
      const uint64_t want64 = (static_cast<uint64_t>(rec[6]) << 32) | rec[7];
      bool same = true;
      uint64_t got = 0;
      switch (op) {
        case E_VEC_FADD_S: case E_VEC_FSUB_S: case E_VEC_FMUL_S: case E_VEC_FDIV_S: {
          static uint16_t (*const enc[])(int, int) = {Fadd, Fsub, Fmul, Fdiv};
          cpu->fr[2] = rec[2];
          cpu->fr[3] = rec[3];
          Exec(enc[op - E_VEC_FADD_S](2, 3));
          got = cpu->fr[2];
          same = SameSingle(cpu->fr[2], rec[6]);
          break;
        }
        case E_VEC_FSQRT_S:
          cpu->fr[2] = rec[2];
          Exec(Fsqrt(2));
          got = cpu->fr[2];
          same = SameSingle(cpu->fr[2], rec[6]);
          break;
        case E_VEC_FCMPEQ_S: case E_VEC_FCMPGT_S:
          cpu->fr[2] = rec[2];
          cpu->fr[3] = rec[3];
          cpu->t = 7;
          Exec(op == E_VEC_FCMPEQ_S ? FcmpEq(2, 3) : FcmpGt(2, 3));
          got = cpu->t;
          same = cpu->t == rec[6];
          break;
        case E_VEC_FLOAT_S:
          cpu->fpul = rec[2];
          Exec(Float(2));
          got = cpu->fr[2];
          same = cpu->fr[2] == rec[6];
          break;
        case E_VEC_FTRC_S:
          cpu->fr[2] = rec[2];
          Exec(Ftrc(2));
          got = cpu->fpul;
          same = cpu->fpul == rec[6];
          break;
        case E_VEC_FCNVSD:
          cpu->fpul = rec[2];
          Exec(Fcnvsd(1));
          got = Dr(1);
          same = SameDouble(got, want64);
          break;
        case E_VEC_FCNVDS:
          SetDr(1, x);
          Exec(Fcnvds(1));
          got = cpu->fpul;
          same = SameSingle(cpu->fpul, rec[6]);
          break;
        case E_VEC_FADD_D: case E_VEC_FSUB_D: case E_VEC_FMUL_D: case E_VEC_FDIV_D: {
          static uint16_t (*const enc[])(int, int) = {Fadd, Fsub, Fmul, Fdiv};
          SetDr(1, x);
          SetDr(2, y);
          Exec(enc[op - E_VEC_FADD_D](2, 4));
          got = Dr(1);
          same = SameDouble(got, want64);
          break;
        }
        case E_VEC_FSQRT_D:
          SetDr(1, x);
          Exec(Fsqrt(2));
          got = Dr(1);
          same = SameDouble(got, want64);
          break;
        case E_VEC_FCMPEQ_D: case E_VEC_FCMPGT_D:
          SetDr(1, x);
          SetDr(2, y);
          cpu->t = 7;
          Exec(op == E_VEC_FCMPEQ_D ? FcmpEq(2, 4) : FcmpGt(2, 4));
          got = cpu->t;
          same = cpu->t == rec[6];
          break;
        case E_VEC_FLOAT_D:
          cpu->fpul = rec[2];
          Exec(Float(2));
          got = Dr(1);
          same = got == want64;
          break;
        case E_VEC_FTRC_D:
          SetDr(1, x);
          Exec(Ftrc(2));
          got = cpu->fpul;
          same = cpu->fpul == rec[6];
          break;
      }
      if (!same && ++mismatches <= 20)
        ADD_FAILURE() << "operation " << op << " FPSCR " << Hex(fpscr) << " cw " << Hex(cw)
                      << " operands " << Hex(rec[2]) << " " << Hex(rec[3]) << " " << Hex(rec[4])
                      << " " << Hex(rec[5]) << ": " << Hex(got) << ", qemu "
                      << Hex(rec[6]) << " " << Hex(rec[7]);
    }
  }
  EXPECT_EQ(mismatches, 0);
  for (int op = 1; op < E_VEC_COUNT; ++op) EXPECT_GT(seen[op], 0) << "operation " << op;
}

// The whole road: guest/sh4fp/fp_diff on the interpreter (decoder, step
// loop, slices, page tables and these handlers) against qemu-sh4.
TEST(FpuGuest, ProgramMatchesQemu) {
  std::vector<uint32_t> ours;
  TGuestRunStats stats;
  {
    CGuestMachine machine;
    Sh4InstallIntegerHandlers(machine.cpu->handlers);
    Sh4InstallMemoryHandlers(machine.cpu->handlers);
    Sh4InstallFloatHandlers(machine.cpu->handlers);
    machine.LoadProgram("fp_diff");
    const uint32_t code = machine.RunUntilStop(kGuestDefaultMaxSlices, &stats);
    ASSERT_EQ(code, E_STOP_TRAP) << "pc " << Hex(machine.cpu->pc);
    ours = machine.ReadReport();
  }
  const std::vector<uint32_t> theirs = RunGuestOnQemu("fp_diff");
  ASSERT_FALSE(theirs.empty());
  ASSERT_EQ(ours.size(), theirs.size());
  int shown = 0;
  for (size_t k = 0; k < ours.size(); ++k)
    if (ours[k] != theirs[k] && ++shown <= 20)
      ADD_FAILURE() << "word " << k << ": " << Hex(ours[k]) << ", qemu " << Hex(theirs[k]);
  EXPECT_EQ(ours.back(), 0u) << "probe waits that never saw a slice start";
  // The double-precision part toward zero waits for a new slice before each
  // of its 200 instructions.
  EXPECT_GE(stats.slices, 200u);
}

// --- the translation unit uses no SSE arithmetic --------------------------------------------

// The handlers must compute on the x87: SSE arithmetic would run under the
// guest's MXCSR rounding and single precision throughout.  Look at the
// compiled object for any scalar or packed SSE arithmetic or conversion.
TEST(FpuObjectCode, HandlersUseNoSseArithmetic) {
  const std::string object = std::string(TOLVENA_GUEST_DIR) +
                             "/../interprete/CMakeFiles/tolvena_cpu.dir/sh4/"
                             "sh4_float_handlers.cpp.o";
  ASSERT_EQ(access(object.c_str(), R_OK), 0) << "cannot read " << object;
  const std::string command = "objdump -d --no-show-raw-insn " + object;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  static const char* const kSse[] = {
      "addss", "subss", "mulss", "divss", "sqrtss", "addsd", "subsd", "mulsd", "divsd",
      "sqrtsd", "addps", "mulps", "rsqrtss", "rcpss", "minss", "maxss", "minsd", "maxsd",
      "cvtsi2ss", "cvtsi2sd", "cvtss2sd", "cvtsd2ss", "cvttss2si", "cvttsd2si", "cvtss2si",
      "cvtsd2si", "ucomiss", "comiss", "ucomisd", "comisd"};
  char line[512];
  int x87 = 0;
  std::vector<std::string> bad;
  while (fgets(line, sizeof line, pipe)) {
    if (strstr(line, "fadds") || strstr(line, "fsincos") || strstr(line, "fistpll")) ++x87;
    for (const char* m : kSse)
      if (strstr(line, m)) bad.push_back(line);
  }
  ASSERT_EQ(pclose(pipe), 0) << command;
  EXPECT_GT(x87, 0) << "no x87 arithmetic found: wrong object?";
  for (const std::string& b : bad) ADD_FAILURE() << "SSE instruction: " << b;
}

}  // namespace
