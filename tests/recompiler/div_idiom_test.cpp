// The division idiom (DIV0U or DIV0S, then 32 pairs of ROTCL q and
// DIV1 d,h) compiled as a whole, against the interpreter's 65 steps.
//
// Each case runs the same code from the same registers stepped by the
// interpreter and as one compiled block; R0-R15, T and SR (Q and M
// included) must come out equal.  Where q, h and d sit decides the code the
// replacement writes, so the cases run with each of them first used (ECX),
// second (EDX) or third (EBX) in a straight region, and in a loop region,
// whose static cache gives the most used registers EBX, ECX and EDX.  No
// input may reach a host division that faults: a SIGFPE ends this program.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler/div_idiom.h"
#include "recompiler_machine.h"

namespace {

constexpr uint32_t kCodePc = 0x8C030000;  // above the profiler floor
constexpr uint16_t kStop = 0x0000;        // does not decode: the interpreter stops
constexpr uint16_t kNop = 0x0009;
constexpr uint16_t kDiv0u = 0x0019;
constexpr uint32_t kSrBlocked = 0x700000F0;  // MD, RB, BL: no interrupt is taken

uint16_t Div0s(int m, int n) { return static_cast<uint16_t>(0x2007 | n << 8 | m << 4); }
uint16_t Div1(int m, int n) { return static_cast<uint16_t>(0x3004 | n << 8 | m << 4); }
uint16_t Rotcl(int n) { return static_cast<uint16_t>(0x4024 | n << 8); }
uint16_t Mov(int m, int n) { return static_cast<uint16_t>(0x6003 | n << 8 | m << 4); }
// BT and BF back to kCodePc from the halfword at `at` (bytes past kCodePc).
uint16_t BranchBack(bool onTrue, uint32_t at) {
  const int32_t disp = (-static_cast<int32_t>(at) - 4) / 2;
  return static_cast<uint16_t>((onTrue ? 0x8900 : 0x8B00) | (disp & 0xFF));
}

// The idiom with `pairs` pairs (32 makes it whole).
std::vector<uint16_t> Idiom(bool isSigned, int q, int h, int d, int pairs = 32) {
  std::vector<uint16_t> code = {isSigned ? Div0s(d, h) : kDiv0u};
  for (int i = 0; i < pairs; ++i) {
    code.push_back(Rotcl(q));
    code.push_back(Div1(d, h));
  }
  return code;
}

struct TInputs {
  uint32_t h, q, d;
};

struct TResult {
  uint32_t r[16];
  uint32_t t, sr;
};

class CDivIdiomBench {
 public:
  CRecompilerMachine machine;

  void Load(const std::vector<uint16_t>& code, const TInputs& in, int q, int h, int d,
            uint32_t seed) {
    std::vector<uint16_t> all = code;
    all.push_back(kStop);
    machine.LoadCode(kCodePc, all);
    CSh4* cpu = machine.cpu;
    std::mt19937 rng(seed);
    for (uint32_t& r : cpu->r) r = rng();
    cpu->r[q] = in.q;
    cpu->r[h] = in.h;
    cpu->r[d] = in.d;
    // Q, M and T as something before left them: the idiom sets all three.
    cpu->sr = kSrBlocked | (rng() & 0x300);
    cpu->t = rng() & 1;
    cpu->pc = kCodePc;
    cpu->stopCode = 0;
    cpu->delayPending = 0;
  }

  TResult Take() const {
    TResult out;
    memcpy(out.r, machine.cpu->r, sizeof out.r);
    out.t = machine.cpu->t;
    out.sr = machine.cpu->sr & ~1u;
    return out;
  }

  TResult Interpret(const std::vector<uint16_t>& code, const TInputs& in, int q, int h, int d,
                    uint32_t seed) {
    Load(code, in, q, h, d, seed);
    const uint32_t end = kCodePc + 2 * static_cast<uint32_t>(code.size());
    for (size_t k = 0; k < 4 * code.size() && machine.cpu->pc != end; ++k)
      machine.cpu->DebugStep();
    EXPECT_EQ(machine.cpu->pc, end);
    return Take();
  }

  // Compiled as one block and called once; the code length of that block.
  TResult Recompile(const std::vector<uint16_t>& code, const TInputs& in, int q, int h, int d,
                    uint32_t seed, TBlockKind kind, uint32_t* codeLength = nullptr) {
    Load(code, in, q, h, d, seed);
    uint8_t* block = g_recompiler.CompileBlock(kind);
    if (codeLength) *codeLength = g_recompiler.newestNode->codeLength;
    CallBlockWithEax(block);
    return Take();
  }

  // Both engines; the comparison names the case.
  void Compare(const std::vector<uint16_t>& code, const TInputs& in, int q, int h, int d,
               uint32_t seed, TBlockKind kind, const char* what) {
    const TResult a = Interpret(code, in, q, h, d, seed);
    const TResult b = Recompile(code, in, q, h, d, seed, kind);
    SCOPED_TRACE(::testing::Message() << what << std::hex << " h=" << in.h << " q=" << in.q
                                      << " d=" << in.d << " regs q" << q << " h" << h << " d" << d);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(a.r[i], b.r[i]) << "R" << i;
    ASSERT_EQ(a.t, b.t) << "T";
    ASSERT_EQ(a.sr, b.sr) << "SR (Q and M)";
  }
};

// The placements of a straight region: which of q, h and d is used first,
// second and third (ECX, EDX, EBX), by MOVs before the idiom.
struct TPlacement {
  int q, h, d;
  std::vector<uint16_t> prefix;
};

std::vector<TPlacement> StraightPlacements() {
  std::vector<TPlacement> out;
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    TPlacement p;
    p.q = 3, p.h = 5, p.d = 9;
    const int regs[3] = {p.q, p.h, p.d};
    for (int k : order) p.prefix.push_back(Mov(regs[k], regs[k]));
    out.push_back(p);
  }
  // Two others first: the idiom's registers land in EBX, EBP, ESI.
  out.push_back({4, 1, 7, {Mov(12, 12), Mov(13, 13)}});
  // Nothing pinned, R0 among them.
  out.push_back({0, 14, 15, {}});
  return out;
}

std::vector<uint16_t> WithPrefix(const TPlacement& p, bool isSigned) {
  std::vector<uint16_t> code = p.prefix;
  const std::vector<uint16_t> idiom = Idiom(isSigned, p.q, p.h, p.d);
  code.insert(code.end(), idiom.begin(), idiom.end());
  return code;
}

// Every input class: quotients that fit, the divisor 0, a high word not
// below the divisor (equal, above, all ones), mixed signs, the most negative
// value by -1.
const TInputs kInputs[] = {
    {0x00000000, 0x00000007, 2},          {0x00000000, 0x00000000, 1},
    {0x00000000, 0xFFFFFFFF, 1},          {0x00000001, 0x00000000, 2},
    {0x12345677, 0x9ABCDEF0, 0x12345678}, {0x00000000, 0x12345678, 0},
    {0x00000005, 0x00000000, 0},          {0x00000002, 0x00000000, 2},
    {0x00000007, 0x00000001, 3},          {0xFFFFFFFF, 0xFFFFFFFF, 1},
    {0xFFFFFFFF, 0x80000000, 0xFFFFFFFF}, {0x00000000, 0x80000000, 0xFFFFFFFF},
    {0xFFFFFFFF, 0xFFFFFF9C, 7},          {0x00000000, 0x00000064, 0xFFFFFFF9},
    {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000}, {0x80000000, 0x00000000, 0x80000001},
    {0x00000000, 0x00000001, 0x80000000}, {0xFFFFFFFE, 0x00000003, 0xFFFFFFFF},
};

// The example worked by hand: 7 / 2 = 3 rest 1, so T = 1, q = 3 >> 1 = 1,
// h = 1; after DIV0U and 32 steps M = 0 and Q = !T = 0.
TEST(DivIdiom, TheUnsignedExampleByHand) {
  CDivIdiomBench bench;
  const TResult r =
      bench.Recompile(Idiom(false, 3, 5, 9), {0, 7, 2}, 3, 5, 9, 1, E_BLOCK_MULTI_ACCESS);
  EXPECT_EQ(r.t, 1u);
  EXPECT_EQ(r.r[3], 1u);
  EXPECT_EQ(r.r[5], 1u);
  EXPECT_EQ(r.r[9], 2u);
  EXPECT_EQ(r.sr & 0x300, 0u);
}

TEST(DivIdiom, EveryInputClassInEveryStraightPlacement) {
  CDivIdiomBench bench;
  uint32_t seed = 1;
  for (bool isSigned : {false, true})
    for (const TPlacement& p : StraightPlacements())
      for (const TInputs& in : kInputs)
        for (TBlockKind kind : {E_BLOCK_MULTI_ACCESS, E_BLOCK_PROFILER})
          bench.Compare(WithPrefix(p, isSigned), in, p.q, p.h, p.d, ++seed, kind,
                        isSigned ? "signed" : "unsigned");
}

TEST(DivIdiom, SeededRandomInputs) {
  CDivIdiomBench bench;
  std::mt19937 rng(0xD1F1D10u);
  const std::vector<TPlacement> placements = StraightPlacements();
  for (int i = 0; i < 3000; ++i) {
    TInputs in = {rng(), rng(), rng()};
    // Small divisors and high words below the divisor are what code divides.
    if (i % 3 == 0) in.d >>= rng() % 32;
    if (i % 2 == 0 && in.d) in.h %= in.d;
    if (i % 5 == 0) in.h = static_cast<uint32_t>(static_cast<int32_t>(in.q) >> 31);
    const TPlacement& p = placements[i % placements.size()];
    const bool isSigned = i % 4 == 3;
    bench.Compare(WithPrefix(p, isSigned), in, p.q, p.h, p.d, rng(), E_BLOCK_MULTI_ACCESS,
                  isSigned ? "signed" : "unsigned");
  }
}

// A loop region: the idiom, then a branch back to its start that is not
// taken this once.  The static cache counts 32 uses of each
// of q, h and d and breaks ties by the lower number: R1, R2, R3 get EBX,
// ECX, EDX, so with q = R3 the quotient's register is EDX, the register DIV
// writes the remainder into.
TEST(DivIdiom, LoopRegionsWithEachRegisterInEdx) {
  CDivIdiomBench bench;
  const int layouts[3][3] = {{3, 1, 2}, {1, 3, 2}, {1, 2, 3}};  // q, h, d
  uint32_t seed = 100;
  for (bool isSigned : {false, true}) {
    for (const auto& l : layouts) {
      for (const TInputs& in : kInputs) {
        std::vector<uint16_t> code = Idiom(isSigned, l[0], l[1], l[2]);
        // T after the idiom decides which branch falls through.
        const TResult first = bench.Interpret(code, in, l[0], l[1], l[2], ++seed);
        code.push_back(BranchBack(first.t == 0, 2 * static_cast<uint32_t>(code.size())));
        bench.machine.LoadCode(kCodePc, code);
        ASSERT_TRUE(g_recompiler.analyzer.BuildRegion(kCodePc)->IsLoopRegion());
        bench.Compare(code, in, l[0], l[1], l[2], seed, E_BLOCK_MULTI_ACCESS,
                      isSigned ? "signed loop" : "unsigned loop");
      }
    }
  }
}

// Only the whole idiom with one q, h and d is replaced; the rest runs step
// by step, with the same results.  The replaced block is short; 65 steps
// translated one by one are not.
TEST(DivIdiom, OnlyTheWholeUniformSequenceIsReplaced) {
  CDivIdiomBench bench;
  CDivIdiomMatcher& matcher = *g_recompiler.analyzer.divMatcher;

  struct TCase {
    const char* what;
    std::vector<uint16_t> code;
    bool replaced;
  } cases[] = {
      {"unsigned", Idiom(false, 3, 5, 9), true},
      {"signed", Idiom(true, 3, 5, 9), true},
      {"31 pairs", Idiom(false, 3, 5, 9, 31), false},
      {"31 pairs then a nop", Idiom(false, 3, 5, 9, 31), false},
      {"q = h", Idiom(false, 5, 5, 9), false},
      {"h = d", Idiom(false, 3, 9, 9), false},
      {"another h in the last pair", Idiom(false, 3, 5, 9), false},
      {"another q in a middle pair", Idiom(false, 3, 5, 9), false},
      {"another divisor in the second pair", Idiom(false, 3, 5, 9), false},
      {"div0s of other registers", Idiom(true, 3, 5, 9), false},
      {"div0s with its operands swapped", Idiom(true, 3, 5, 9), false},
  };
  cases[3].code.push_back(kNop);
  cases[3].code.push_back(kNop);
  cases[6].code[64] = Div1(9, 6);
  cases[7].code[31] = Rotcl(4);
  cases[8].code[4] = Div1(8, 5);
  cases[9].code[0] = Div0s(8, 5);
  cases[10].code[0] = Div0s(5, 9);

  uint32_t seed = 500;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> loaded = c.code;
    loaded.push_back(kStop);
    bench.machine.LoadCode(kCodePc, loaded);
    EXPECT_EQ(matcher.Match(kCodePc), c.replaced ? kDivIdiomInstructions : 0u);
    for (const TInputs& in : {TInputs{0, 7, 2}, TInputs{0x80000000, 5, 3}, TInputs{4, 4, 0}}) {
      bench.Compare(c.code, in, 3, 5, 9, ++seed, E_BLOCK_MULTI_ACCESS, c.what);
      uint32_t length = 0;
      bench.Recompile(c.code, in, 3, 5, 9, seed, E_BLOCK_MULTI_ACCESS, &length);
      if (c.replaced)
        EXPECT_LT(length, 400u);
      else
        EXPECT_GT(length, 1000u);
    }
  }
}

// The walk takes the idiom whole even where it runs past the region's
// instruction limit, so the block still replaces it.
TEST(DivIdiom, AnIdiomAcrossTheRegionLimitIsTakenWhole) {
  CDivIdiomBench bench;
  std::vector<uint16_t> code;
  for (int i = 0; i < 90; ++i) code.push_back(Mov(12, 13));
  const std::vector<uint16_t> idiom = Idiom(false, 3, 5, 9);
  code.insert(code.end(), idiom.begin(), idiom.end());
  bench.machine.LoadCode(kCodePc, code);
  const TCodeRegion* region = g_recompiler.analyzer.BuildRegion(kCodePc);
  EXPECT_EQ(region->endPc, kCodePc + 2 * static_cast<uint32_t>(code.size()) - 2);
  bench.Compare(code, {0x11, 0x22334455, 0x1234}, 3, 5, 9, 7, E_BLOCK_MULTI_ACCESS, "limit");
}

}  // namespace
