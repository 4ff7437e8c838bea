// The translators against the interpreter, instruction by instruction.
//
// Each case is a short piece of guest code run twice from one start state:
// stepped by the interpreter's handlers, and compiled as one block and
// called once.  R0-R15, the other bank, T, MACH, MACL, PR, GBR, pc, the stop
// code and a window of memory must come out the same.
//
// What decides the code a translator writes is where its operands are, so
// each instruction runs in many placements:
// - straight regions (the dynamic cache, which hands out ECX, EDX, EBX,
//   EBP, ESI, EDI in first-use order): a prefix of MOV Rx,Rx pins chosen
//   registers first, so the operands land in each host register, or are
//   evicted and mapped again;
// - loop regions (the static cache, most used registers first): fillers
//   used more often than the operands push them out into memory;
// - the three block kinds: page tables, direct system RAM (RAM addresses
//   only), profiler.
// A loop region needs a back edge: the code ends in BT or BF to its start,
// chosen (from a first interpreter run) so that it falls through.
//
// The interpreter stops on the halfword 0x0000 after the code (it does not
// decode); the compiled region ends before it and leaves pc there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "recompiler_machine.h"

namespace {

constexpr uint32_t kCodePc = 0x8C020000;  // above the profiler floor
constexpr uint32_t kData = 0x8C100000;    // the compared memory window
constexpr uint32_t kWindow = 0x800;
constexpr uint32_t kPointer = kData + 0x200;  // address registers point here
constexpr uint16_t kStop = 0x0000;

const uint32_t kBoundary[] = {0,          1,          0x7F,       0x80,      0x7FFF,
                              0x8000,     0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFF,
                              0xFFFF,     0xFFFFFF80, 0xFFFF8000, 0x12345678, 2};

// Floating-point register contents: zeros, ones, infinities, quiet and
// signalling NaNs of both signs, denormals, the largest finite value, the
// edges of the 32-bit integer range and values that round.
const uint32_t kFloatBoundary[] = {
    0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x7F800000, 0xFF800000, 0x7FC00000,
    0xFFC00000, 0x7F800001, 0xFFA00000, 0x00000001, 0x807FFFFF, 0x00800000, 0x7F7FFFFF,
    0xFF7FFFFF, 0x4F000000, 0xCF000000, 0x4EFFFFFF, 0xCF000001, 0x406CCCCD, 0xC06CCCCD,
    0x3EAAAAAB, 0x4B7FFFFF, 0x3F000000, 0x00FFFFFF};

// The x87 word of a time slice and the guest's MXCSR image while one engine
// runs; the host's words are back afterwards.
class CGuestFpControl {
 public:
  explicit CGuestFpControl(const TSh4State& s) : x87_(GetX87Control()), mxcsr_(GetMxcsr()) {
    SetX87Control(X87RoundTowardZero(kHostX87Control));
    SetMxcsr(s.mxcsrImage);
  }
  ~CGuestFpControl() {
    SetX87Control(x87_);
    SetMxcsr(mxcsr_);
  }

 private:
  uint16_t x87_;
  uint32_t mxcsr_;
};

uint16_t Mov(int m, int n) { return static_cast<uint16_t>(0x6003 | (n << 8) | (m << 4)); }

// The fixed bits of a slot with its operand fields filled.
uint16_t Encode(int slot, uint32_t n, uint32_t m, uint32_t imm) {
  const TSh4OpDesc& d = g_sh4OpDescs[slot];
  uint32_t op = 0;
  for (int i = 0; i < 16; ++i)
    if (d.pattern[i] == '1') op |= 0x8000u >> i;
  op |= (n << d.n.shift) & d.n.mask;
  op |= (m << d.m.shift) & d.m.mask;
  op |= (imm << d.i.shift) & d.i.mask;
  op |= (imm << d.d.shift) & d.d.mask;
  return static_cast<uint16_t>(op);
}

struct TOutcome {
  TSh4State cpu;
  std::vector<uint8_t> window;
};

class CTranslatorBench {
 public:
  CTranslatorBench() : rng_(20240601) {}

  CRecompilerMachine machine;

  // Runs `code` (the stop halfword is added) from `start` through both
  // engines and compares; `steps` instructions run before the stop.
  void Compare(const std::vector<uint16_t>& code, const TSh4State& start,
               const std::vector<uint8_t>& window, TBlockKind kind, const std::string& what) {
    const TOutcome interpreted = Interpret(code, start, window);
    const TOutcome compiled = Recompile(code, start, window, kind);
    Check(interpreted, compiled, what);
  }

  TOutcome Interpret(const std::vector<uint16_t>& code, const TSh4State& start,
                     const std::vector<uint8_t>& window) {
    Load(code, start, window);
    CSh4* cpu = machine.cpu;
    CGuestFpControl fp(start);
    for (size_t k = 0; k < code.size() && cpu->pc != kCodePc + 2 * code.size(); ++k)
      cpu->DebugStep();
    return Take();
  }

  TOutcome Recompile(const std::vector<uint16_t>& code, const TSh4State& start,
                     const std::vector<uint8_t>& window, TBlockKind kind) {
    Load(code, start, window);
    uint8_t* block = g_recompiler.CompileBlock(kind);
    CGuestFpControl fp(start);
    CallBlockWithEax(block);
    return Take();
  }

  void Check(const TOutcome& a, const TOutcome& b, const std::string& what) {
    SCOPED_TRACE(what);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(a.cpu.r[i], b.cpu.r[i]) << "R" << i;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(a.cpu.rBank[i], b.cpu.rBank[i]) << "R" << i << "_BANK";
    ASSERT_EQ(a.cpu.t, b.cpu.t) << "T";
    ASSERT_EQ(a.cpu.mach, b.cpu.mach) << "MACH";
    ASSERT_EQ(a.cpu.macl, b.cpu.macl) << "MACL";
    ASSERT_EQ(a.cpu.pr, b.cpu.pr) << "PR";
    ASSERT_EQ(a.cpu.gbr, b.cpu.gbr) << "GBR";
    const struct {
      const char* name;
      uint32_t TSh4State::*word;
    } words[] = {{"VBR", &TSh4State::vbr},   {"SSR", &TSh4State::ssr},
                 {"SPC", &TSh4State::spc},   {"SGR", &TSh4State::sgr},
                 {"DBR", &TSh4State::dbr},   {"bank", &TSh4State::gprBank},
                 {"FPUL", &TSh4State::fpul}, {"FPSCR", &TSh4State::fpscr}};
    for (const auto& w : words) ASSERT_EQ(a.cpu.*w.word, b.cpu.*w.word) << w.name;
    for (int i = 0; i < 16; ++i) ASSERT_EQ(a.cpu.fr[i], b.cpu.fr[i]) << "FR" << i;
    for (int i = 0; i < 16; ++i) ASSERT_EQ(a.cpu.xf[i], b.cpu.xf[i]) << "XF" << i;
    ASSERT_EQ(a.cpu.sr & ~1u, b.cpu.sr & ~1u) << "SR";
    ASSERT_EQ(a.cpu.pc, b.cpu.pc) << "pc";
    ASSERT_EQ(a.cpu.stopCode, b.cpu.stopCode) << "stop code";
    for (uint32_t i = 0; i < kWindow; ++i)
      ASSERT_EQ(a.window[i], b.window[i]) << "byte at " << std::hex << kData + i;
  }

  // A start state: random registers from the boundary values and others,
  // SR.BL set (no interrupt), nothing pending.
  TSh4State RandomState() {
    TSh4State s = *machine.cpu;
    for (uint32_t& r : s.r) r = Value();
    for (uint32_t& r : s.rBank) r = Value();
    s.t = rng_() & 1;
    s.mach = Value();
    s.macl = Value();
    s.pr = Value();
    s.gbr = kData + 0x40;
    s.vbr = Value();
    s.ssr = Value();
    s.spc = Value();
    s.sgr = Value();
    s.dbr = Value();
    for (uint32_t& f : s.fr) f = FloatValue();
    for (uint32_t& f : s.xf) f = FloatValue();
    s.fpul = rng_() & 1 ? Value() : FloatValue();
    SetFpscr(s, 0x00040001);  // round toward zero, single precision, SZ = 0
    s.sr = 0x700000F0;
    s.gprBank = 1;
    s.sliceCycles = 0;
    s.stopCode = 0;
    s.sleeping = 0;
    s.delayPending = 0;
    return s;
  }

  std::vector<uint8_t> RandomWindow() {
    std::vector<uint8_t> w(kWindow);
    for (uint8_t& b : w) b = static_cast<uint8_t>(rng_());
    return w;
  }

  // FPSCR with the FR bank and the MXCSR image that go with it.
  static void SetFpscr(TSh4State& s, uint32_t fpscr) {
    s.fpscr = fpscr;
    s.fprBank = (fpscr >> 21) & 1;
    s.mxcsrImage = (fpscr & 3) == 0 ? kMxcsrRoundNearest : kMxcsrRoundToZero;
  }

  uint32_t FloatValue() {
    const uint32_t pick = rng_() % 3;
    if (pick == 0) {  // a finite value of moderate size
      return (rng_() & 0x807FFFFF) | ((0x60 + rng_() % 0x40) << 23);
    }
    return kFloatBoundary[rng_() % (sizeof kFloatBoundary / sizeof kFloatBoundary[0])];
  }

  uint32_t Value() {
    const uint32_t pick = rng_() % 3;
    if (pick == 0) return rng_();
    return kBoundary[rng_() % (sizeof kBoundary / sizeof kBoundary[0])];
  }

  std::mt19937& rng() { return rng_; }

 private:
  void Load(const std::vector<uint16_t>& code, const TSh4State& start,
            const std::vector<uint8_t>& window) {
    std::vector<uint16_t> all = code;
    all.push_back(kStop);
    machine.LoadCode(kCodePc, all);
    static_cast<TSh4State&>(*machine.cpu) = start;
    machine.cpu->pc = kCodePc;
    memcpy(RamPointer(kData), window.data(), kWindow);
  }

  TOutcome Take() {
    TOutcome o;
    o.cpu = *machine.cpu;
    o.window.assign(RamPointer(kData), RamPointer(kData) + kWindow);
    return o;
  }

  std::mt19937 rng_;
};

// The registers an instruction names, and where they must point.
struct TOperands {
  int n, m;
  bool usesN, usesM, usesR0;
  bool pointerN, pointerM, indexR0;
};

TOperands OperandsOf(int slot, int n, int m) {
  const TSh4OpDesc& d = g_sh4OpDescs[slot];
  TOperands o;
  o.n = n;
  o.m = m;
  o.usesN = d.n.mask != 0;
  o.usesM = d.m.mask != 0;
  o.usesR0 = (d.flags & (E_OP_R0 | E_OP_R0_WRITE | E_OP_R0_READ_WRITE | E_OP_INDEXED)) != 0;
  o.pointerN = (d.flags & E_OP_STORE_RN) != 0;
  o.pointerM = (d.flags & E_OP_LOAD_RM) != 0;
  // The control-register stores and loads step their address register.
  if ((Sh4TranslatorOf(slot) == E_SH4_TRANSLATE_SYSTEM)) {
    o.pointerN = (d.flags & E_OP_RN_READ_WRITE) != 0;
    o.pointerM = (d.flags & E_OP_RM_WRITE) != 0;
  }
  o.indexR0 = (d.flags & E_OP_INDEXED) != 0;
  return o;
}

// Points the address registers of `o` at `base` (R0 as a small index).
void AimPointers(TSh4State& s, const TOperands& o, uint32_t base) {
  if (o.indexR0) s.r[0] = 0x24;
  if (o.pointerN) s.r[o.n] = base;
  if (o.pointerM) s.r[o.m] = base;
  if (o.indexR0 && ((o.pointerN && o.n == 0) || (o.pointerM && o.m == 0))) s.r[0] = base / 2;
}

std::vector<int> TranslatedSlots(TSh4TranslatorKind family) {
  std::vector<int> slots;
  for (int slot = 0; slot < kSh4OpCount; ++slot)
    if (Sh4TranslatorOf(slot) == family) slots.push_back(slot);
  return slots;
}

// Every placement of every translated data-move and arithmetic slot.
void RunPlacements(TSh4TranslatorKind family, std::vector<uint32_t> fpscrModes = {0x00040001}) {
  CTranslatorBench bench;
  std::mt19937& rng = bench.rng();
  const TBlockKind kinds[] = {E_BLOCK_MULTI_ACCESS, E_BLOCK_SYSTEM_MEM_ACCESS, E_BLOCK_PROFILER};
  for (int slot : TranslatedSlots(family)) {
    const TSh4OpDesc& d = g_sh4OpDescs[slot];
    // Operand choices: distinct, equal, R0 in either place, random.
    const int pairs[][2] = {{3, 5}, {5, 3}, {4, 4}, {0, 6}, {6, 0}, {0, 0}, {13, 14}, {1, 2}};
    for (const auto& pair : pairs) {
      const int n = d.n.mask ? pair[0] : 0;
      const int m = d.m.mask ? pair[1] : 0;
      const TOperands o = OperandsOf(slot, n, m);
      std::vector<int> operands;
      if (o.usesN) operands.push_back(n);
      if (o.usesM && (!o.usesN || m != n)) operands.push_back(m);
      if (o.usesR0 && n != 0 && m != 0) operands.push_back(0);
      std::vector<int> fillers;
      for (int r = 1; r < 16; ++r) {
        bool operand = false;
        for (int x : operands) operand |= x == r;
        if (!operand) fillers.push_back(r);
      }
      for (int placement = 0; placement < 16; ++placement) {
        const uint32_t imm = placement == 0 ? 0 : placement == 1 ? 0xFF : placement == 2 ? 1 : rng() & 0xFF;
        const uint16_t op = Encode(slot, n, m, imm);
        std::vector<uint16_t> code;
        const bool loop = placement >= 9;
        if (!loop) {
          // Straight: 0-8 fillers first (past 6 they evict), then the
          // operands in one order or the other.
          const int f = placement;
          for (int k = 0; k < f && k < static_cast<int>(fillers.size()); ++k)
            code.push_back(Mov(fillers[k], fillers[k]));
          std::vector<int> order = operands;
          if (placement & 1) std::reverse(order.begin(), order.end());
          if (placement != 4)  // and once the instruction maps them itself
            for (int x : order) code.push_back(Mov(x, x));
        } else {
          // Loop: 0-6 fillers used three times each outrank the operands.
          const int f = placement - 9;
          for (int k = 0; k < f && k < static_cast<int>(fillers.size()); ++k)
            for (int u = 0; u < 3; ++u) code.push_back(Mov(fillers[k], fillers[k]));
        }
        code.push_back(op);
        for (TBlockKind kind : kinds) {
          for (int values = 0; values < 3 * static_cast<int>(fpscrModes.size()); ++values) {
            TSh4State start = bench.RandomState();
            CTranslatorBench::SetFpscr(start, fpscrModes[values / 3]);
            // RAM; for the page-table kinds also a handler page (the
            // on-chip registers, reads 0 and stores dropped) and an
            // unmapped area.
            uint32_t base = kPointer;
            if (kind != E_BLOCK_SYSTEM_MEM_ACCESS && values % 3 == 1) base = 0xFF000100;
            if (kind != E_BLOCK_SYSTEM_MEM_ACCESS && values % 3 == 2) base = 0x0A000100;
            AimPointers(start, o, base);
            const std::vector<uint8_t> window = bench.RandomWindow();
            std::vector<uint16_t> body = code;
            if (loop) {
              // A back edge that falls through: BF when T ends 1, else BT.
              const TOutcome first = bench.Interpret(body, start, window);
              const uint32_t branchPc = kCodePc + 2 * static_cast<uint32_t>(body.size());
              const uint32_t disp = ((kCodePc - (branchPc + 4)) / 2) & 0xFF;
              body.push_back(static_cast<uint16_t>((first.cpu.t ? 0x8B00 : 0x8900) | disp));
            }
            char what[192];
            snprintf(what, sizeof what, "%s %04X (slot %d) placement %d kind %u values %d FPSCR %08X",
                     d.pattern, op, slot, placement, kind, values, start.fpscr);
            bench.Compare(body, start, window, kind, what);
            if (::testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

TEST(TranslatorDifferential, DataMovesInEveryPlacement) { RunPlacements(E_SH4_TRANSLATE_MOVE); }

TEST(TranslatorDifferential, ArithmeticInEveryPlacement) { RunPlacements(E_SH4_TRANSLATE_ALU); }

TEST(TranslatorDifferential, SystemInstructionsInEveryPlacement) {
  RunPlacements(E_SH4_TRANSLATE_SYSTEM);
}

// The floating-point unit rounding toward zero, where every translator
// gives the handlers' bits: FMOV in both transfer sizes (every DR/XD
// pairing comes from the operand pairs), the FR bank in either place, and
// the arithmetic in single precision and (through the handlers) double.
TEST(TranslatorDifferential, FloatingPointInEveryPlacement) {
  RunPlacements(E_SH4_TRANSLATE_FLOAT, {0x00040001, 0x00140001, 0x00340001, 0x000C0001});
}

// Runs `body` straight (R0-R5 held first, in ECX ... EDI) and as a loop
// region (the static cache, R0-R7 the most used), in every block kind.
void CompareInBothCaches(CTranslatorBench& bench, const std::vector<uint16_t>& body,
                         const TSh4State& start, const std::string& what) {
  const std::vector<uint8_t> window = bench.RandomWindow();
  for (TBlockKind kind : {E_BLOCK_MULTI_ACCESS, E_BLOCK_SYSTEM_MEM_ACCESS, E_BLOCK_PROFILER}) {
    std::vector<uint16_t> straight;
    for (int r = 0; r < 6; ++r) straight.push_back(Mov(r, r));
    straight.insert(straight.end(), body.begin(), body.end());
    bench.Compare(straight, start, window, kind, what + " straight");
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<uint16_t> loop;
    for (int u = 0; u < 2; ++u)
      for (int r = 0; r < 8; ++r) loop.push_back(Mov(r, r));
    loop.insert(loop.end(), body.begin(), body.end());
    const TOutcome first = bench.Interpret(loop, start, window);
    const uint32_t branchPc = kCodePc + 2 * static_cast<uint32_t>(loop.size());
    const uint32_t disp = ((kCodePc - (branchPc + 4)) / 2) & 0xFF;
    loop.push_back(static_cast<uint16_t>((first.cpu.t ? 0x8B00 : 0x8900) | disp));
    bench.Compare(loop, start, window, kind, what + " loop");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// SR written while R0-R7 are held: the held values go to the bank they
// belong to, and the registers read afterwards come from the bank now in
// place (MD and RB toggled both ways, and unchanged).
TEST(TranslatorDifferential, SrWritesSwitchBanksUnderHeldRegisters) {
  CTranslatorBench bench;
  const uint32_t srValues[] = {0x500000F0, 0x700000F1, 0x300000F0, 0x100000F1, 0x600000F0};
  const uint32_t startSr[] = {0x700000F0, 0x500000F1};
  // After the write: R0-R7 read and written, R9 and R15 stepped.
  const std::vector<uint16_t> after = {0x7001, 0x6213, 0x3738, 0x6453, 0x7601, 0x0029};
  for (uint32_t from : startSr) {
    for (uint32_t value : srValues) {
      TSh4State start = bench.RandomState();
      start.sr = from;
      start.gprBank = (from >> 29) & 1;
      start.r[1] = 0x1111;
      start.r[9] = value;
      start.r[15] = kPointer;
      memcpy(RamPointer(kPointer), &value, 4);
      char what[64];
      snprintf(what, sizeof what, "SR %08X -> %08X", from, value);
      std::vector<uint16_t> ldc = {0x7101, 0x490E};  // add #1,r1; ldc r9,sr
      ldc.insert(ldc.end(), after.begin(), after.end());
      CompareInBothCaches(bench, ldc, start, std::string("ldc ") + what);
      if (::testing::Test::HasFatalFailure()) return;
      // ldc.l @r15+,sr: R15 steps in the old bank (it is never banked).
      std::vector<uint16_t> ldcl = {0x7101, 0x4F07, 0x6F03};
      ldcl.insert(ldcl.end(), after.begin(), after.end());
      CompareInBothCaches(bench, ldcl, start, std::string("ldc.l ") + what);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// STC SR carries T in bit 0 whatever SR's stale bit 0 says; STC.L SR,@-Rn
// and STS.L PR,@-R15 step Rn down by 4 and store there.
TEST(TranslatorDifferential, StcSrCarriesTAndStoresStepDown) {
  CTranslatorBench bench;
  for (uint32_t t : {0u, 1u}) {
    TSh4State start = bench.RandomState();
    start.t = t;
    start.sr = 0x700000F0 | (t ^ 1);
    start.r[15] = kPointer;
    start.pr = 0xCAFEF00D;
    // stc sr,r0; stc.l sr,@-r15; sts.l pr,@-r15
    const std::vector<uint16_t> code = {0x0002, 0x4F03, 0x4F22};
    const std::vector<uint8_t> window = bench.RandomWindow();
    const TOutcome out = bench.Recompile(code, start, window, E_BLOCK_MULTI_ACCESS);
    EXPECT_EQ(out.cpu.r[0], 0x700000F0u | t);
    EXPECT_EQ(out.cpu.r[15], kPointer - 8);
    uint32_t stored[2];
    memcpy(stored, &out.window[kPointer - 8 - kData], 8);
    EXPECT_EQ(stored[0], 0xCAFEF00Du);
    EXPECT_EQ(stored[1], 0x700000F0u | t);
    CompareInBothCaches(bench, code, start, "stc sr, T=" + std::to_string(t));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Straight-line sequences that mix translated and handler instructions:
// the cache's evictions, stores of changed registers and reloads after
// handler calls and SR writes, with the floating-point translators among
// them in both transfer sizes.  R14 and R15 stay pointers into the window (no generated
// instruction writes them except by stepping).
TEST(TranslatorDifferential, RandomSequencesMixingTranslatedAndHandlerSlots) {
  CTranslatorBench bench;
  std::mt19937& rng = bench.rng();
  std::vector<int> slots;
  for (int slot = 0; slot < kSh4OpCount; ++slot) {
    const TSh4OpDesc& d = g_sh4OpDescs[slot];
    if ((Sh4TranslatorOf(slot) == E_SH4_TRANSLATE_BRANCH) || (d.flags & E_OP_ENDS_REGION)) continue;
    const bool fpu = (Sh4TranslatorOf(slot) == E_SH4_TRANSLATE_FLOAT);
    if ((d.flags & (E_OP_N_FPR | E_OP_M_FPR | E_OP_FR0)) && !fpu) continue;
    if (slot >= E_SH4_CLRMAC && slot != E_SH4_SETT && !(Sh4TranslatorOf(slot) == E_SH4_TRANSLATE_SYSTEM) && !fpu)
      continue;
    if (d.flags & E_OP_INDEXED) continue;  // R0 is data here
    // The memory forms whose address is not a pointer register here, and
    // the GBR loads (GBR stays a pointer into the window).
    const int kOut[] = {E_SH4_TAS_B, E_SH4_MAC_L, E_SH4_MAC_W,   E_SH4_AND_B,    E_SH4_OR_B,
                        E_SH4_TST_B, E_SH4_XOR_B, E_SH4_LDC_GBR, E_SH4_LDC_L_GBR};
    if (std::find(std::begin(kOut), std::end(kOut), slot) != std::end(kOut)) continue;
    slots.push_back(slot);
  }
  for (uint32_t seed = 0; seed < 1500; ++seed) {
    std::vector<uint16_t> code;
    const int length = 4 + static_cast<int>(rng() % 24);
    for (int k = 0; k < length; ++k) {
      const int slot = slots[rng() % slots.size()];
      const TSh4OpDesc& d = g_sh4OpDescs[slot];
      uint32_t n = rng() % 14;
      uint32_t m = rng() % 16;
      // The control-register stores and loads step their address register.
      const bool system = (Sh4TranslatorOf(slot) == E_SH4_TRANSLATE_SYSTEM);
      const bool pointerN = (d.flags & E_OP_STORE_RN) || (system && (d.flags & E_OP_RN_READ_WRITE));
      const bool pointerM = (d.flags & E_OP_LOAD_RM) || (system && (d.flags & E_OP_RM_WRITE));
      if (pointerN) n = 14 + (rng() & 1);
      if (pointerM) m = 14 + (rng() & 1);
      if (pointerM && n >= 14) n = rng() % 14;
      code.push_back(Encode(slot, n, m, rng() & 0xFF));
    }
    TSh4State start = bench.RandomState();
    start.r[14] = kPointer;
    start.r[15] = kPointer + 0x100;
    // SZ = 1 or 0, PR = 1 or 0 (the double-precision handlers leave the x87
    // rounding to nearest for the x87 code after them).
    CTranslatorBench::SetFpscr(start, 0x00040001 | (seed & 4 ? 0x00100000 : 0) | (seed & 8 ? 0x00080000 : 0));
    const std::vector<uint8_t> window = bench.RandomWindow();
    const TBlockKind kind = seed % 3 == 0   ? E_BLOCK_SYSTEM_MEM_ACCESS
                            : seed % 3 == 1 ? E_BLOCK_MULTI_ACCESS
                                            : E_BLOCK_PROFILER;
    bench.Compare(code, start, window, kind, "seed " + std::to_string(seed));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace

namespace {

// Branch cases: the block runs once; the interpreter steps from the same
// state until it stands where the block left pc (its delayed branch done).
struct TBranchCase {
  const char* what;
  std::vector<uint16_t> code;
  void (*setup)(TSh4State& s);
};

void RunBranchCase(CTranslatorBench& bench, const TBranchCase& c, bool pinned) {
  std::vector<uint16_t> code;
  if (pinned)  // R0-R5 held in host registers before the branch
    for (int r = 0; r < 6; ++r) code.push_back(Mov(r, r));
  for (uint16_t op : c.code) code.push_back(op);
  TSh4State start = bench.RandomState();
  start.r[2] = 0x20;                 // BRAF / BSRF offset
  start.r[3] = kCodePc + 0x100;      // JMP / JSR target
  start.pr = kCodePc + 0x140;        // RTS target
  start.spc = kCodePc + 0x180;       // RTE target
  if (c.setup) c.setup(start);
  const std::vector<uint8_t> window = bench.RandomWindow();
  const TOutcome compiled = bench.Recompile(code, start, window, E_BLOCK_MULTI_ACCESS);
  // The interpreter, stepped to the same place.
  CSh4* cpu = bench.machine.cpu;
  bench.machine.LoadCode(kCodePc, code);
  static_cast<TSh4State&>(*cpu) = start;
  cpu->pc = kCodePc;
  memcpy(RamPointer(kData), window.data(), kWindow);
  for (int k = 0; k < 64 && (k == 0 || cpu->pc != compiled.cpu.pc || cpu->delayPending); ++k)
    cpu->DebugStep();
  TOutcome interpreted;
  interpreted.cpu = *cpu;
  interpreted.window.assign(RamPointer(kData), RamPointer(kData) + kWindow);
  bench.Check(interpreted, compiled, std::string(c.what) + (pinned ? " (R0-R5 held)" : ""));
}

// Branch displacements to kCodePc + 2 * slotTo from the instruction at
// kCodePc + 2 * slotFrom (pins are added in front of both).
uint16_t Disp8To(uint16_t base, int from, int to) {
  return static_cast<uint16_t>(base | (((to - from - 2)) & 0xFF));
}
uint16_t Disp12To(uint16_t base, int from, int to) {
  return static_cast<uint16_t>(base | (((to - from - 2)) & 0xFFF));
}

TEST(TranslatorDifferential, BranchesTakeTheirDecisionsBeforeTheSlot) {
  CTranslatorBench bench;
  const TBranchCase cases[] = {
      {"BF not taken, T=1", {0x3120, Disp8To(0x8B00, 1, 6), 0x7301}, [](TSh4State& s) { s.r[1] = s.r[2]; }},
      {"BF taken", {0x3120, Disp8To(0x8B00, 1, 6), 0x7301}, [](TSh4State& s) { s.r[1] = s.r[2] + 1; }},
      {"BT taken", {0x3120, Disp8To(0x8900, 1, 6), 0x7301}, [](TSh4State& s) { s.r[1] = s.r[2]; }},
      // BF/S and BT/S whose slot is CMP/EQ: the T from before the slot decides.
      {"BF/S, slot sets T", {Disp8To(0x8F00, 0, 6), 0x3120, 0x7301}, [](TSh4State& s) { s.t = 0; s.r[1] = s.r[2]; }},
      {"BF/S, slot clears T", {Disp8To(0x8F00, 0, 6), 0x3120, 0x7301}, [](TSh4State& s) { s.t = 1; s.r[1] = s.r[2] + 1; }},
      {"BT/S, slot clears T", {Disp8To(0x8D00, 0, 6), 0x3120, 0x7301}, [](TSh4State& s) { s.t = 1; s.r[1] = s.r[2] + 1; }},
      {"BT/S not taken", {Disp8To(0x8D00, 0, 6), 0x7401, 0x7301}, [](TSh4State& s) { s.t = 0; }},
      {"BRA, slot moves", {Disp12To(0xA000, 0, 20), 0x6133}, nullptr},
      {"BRA backward out of the region", {Disp12To(0xA000, 0, -40), 0x7101}, nullptr},
      // BSR: PR = its address + 4; a slot reading PR sees it.
      {"BSR", {0x0009, Disp12To(0xB000, 1, 30), 0x7101}, nullptr},
      {"BSR, slot writes PR", {Disp12To(0xB000, 0, 30), 0x4C2A}, nullptr},  // lds r12,pr
      {"BRAF", {0x0223, 0x7201}, nullptr},                                 // braf r2; add #1,r2
      {"BSRF", {0x0203, 0x0009}, nullptr},
      {"JMP, slot changes Rn", {0x432B, 0xE300}, nullptr},                // jmp @r3; mov #0,r3
      {"JSR, slot writes PR", {0x430B, 0x4C2A}, nullptr},                 // jsr @r3; lds r12,pr
      {"RTS, slot writes PR", {0x000B, 0x4C2A}, nullptr},                 // rts; lds r12,pr
      {"RTS, slot reads memory", {0x000B, 0x6142}, [](TSh4State& s) { s.r[4] = kPointer; }},
      // RTE: SR from SSR before the slot; the slot runs in the new bank.
      {"RTE switching banks", {0x002B, 0x7001}, [](TSh4State& s) { s.ssr = 0x600000F0; }},
      {"RTE to bank 0", {0x002B, 0x6103}, [](TSh4State& s) { s.ssr = 0x400000F1; }},
      {"RTE, slot changes SPC", {0x002B, 0x4C4E}, [](TSh4State& s) { s.ssr = 0x700000F0; }},
      // A branch in a delay slot runs through its handler.
      {"BRA in the slot of BRA", {Disp12To(0xA000, 0, 20), Disp12To(0xA000, 1, 40)}, nullptr},
  };
  for (const TBranchCase& c : cases) {
    for (bool pinned : {false, true}) {
      RunBranchCase(bench, c, pinned);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  // An undecodable slot translates as the branch alone (the interpreter
  // stops on the slot instead): RTS still reaches PR.
  TSh4State start = bench.RandomState();
  start.pr = kCodePc + 0x140;
  const TOutcome out = bench.Recompile({0x000B, 0xFFFF}, start, bench.RandomWindow(),
                                       E_BLOCK_MULTI_ACCESS);
  EXPECT_EQ(out.cpu.pc, kCodePc + 0x140);
}

// The slice check of a loop's back edge: L: add #1,r1; dt r5; bf L.  P = 3
// cycles per turn.  With 1,999 counted the block returns at the BF with
// 2,002; with 1,990 and r5 = 1 it goes on and leaves with 1,993.
TEST(TranslatorDifferential, LoopBackEdgeEndsTheSliceWhenFull) {
  CTranslatorBench bench;
  const std::vector<uint16_t> code = {0x7101, 0x4510, Disp8To(0x8B00, 2, 0)};
  struct {
    uint32_t counted, r5, pc, cycles;
  } const rows[] = {
      {1999, 5, kCodePc + 4, 2002},
      {1990, 1, kCodePc + 6, 1993},
      {1990, 4, kCodePc + 4, 2002},  // 1993, 1996, 1999, then full
  };
  for (const auto& row : rows) {
    TSh4State start = bench.RandomState();
    start.r[5] = row.r5;
    start.r[1] = 7;
    start.sliceCycles = row.counted;
    const TOutcome out = bench.Recompile(code, start, bench.RandomWindow(), E_BLOCK_MULTI_ACCESS);
    EXPECT_EQ(out.cpu.pc, row.pc) << row.counted << " " << row.r5;
    EXPECT_EQ(out.cpu.sliceCycles, row.cycles) << row.counted << " " << row.r5;
    const uint32_t turns = row.r5 == 4 ? 4 : 1;
    EXPECT_EQ(out.cpu.r[1], 7 + turns);
    EXPECT_EQ(out.cpu.r[5], row.r5 - turns);
  }
}

}  // namespace

namespace {

// The encodings the translators fix, with the guest register held in ECX:
// the bytes of one translated instruction, from after the register's load.
std::vector<uint8_t> TranslatedBytes(CRecompilerMachine& m, uint16_t opcode, int held) {
  CRecompiler& r = g_recompiler;
  BeginRoutine(E_BLOCK_MULTI_ACCESS);
  r.intCache->Allocate(held, -1, -1, 0);  // into ECX, the first register handed out
  EXPECT_EQ(r.intCache->GetHostReg(held), E_X86_ECX);
  const uint32_t from = r.codeSize;
  r.translationPc = kCodePc;
  r.TranslateInstruction(opcode, m.cpu->GetDescriptor(opcode));
  return std::vector<uint8_t>(r.codeBuffer + from, r.codeBuffer + r.codeSize);
}

// `head`, the little-endian host address of `field`, then `tail`.
std::vector<uint8_t> Abs(std::vector<uint8_t> head, const void* field,
                         std::vector<uint8_t> tail = {}) {
  const uint32_t a = CX86Emitter::Address(field);
  for (int k = 0; k < 4; ++k) head.push_back(static_cast<uint8_t>(a >> (8 * k)));
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(TranslatorBytes, ShortFormsOfHeldRegisters) {
  CRecompilerMachine m;
  const uint32_t t = CX86Emitter::Address(&m.cpu->t);
  const uint8_t t0 = t & 0xFF, t1 = (t >> 8) & 0xFF, t2 = (t >> 16) & 0xFF, t3 = t >> 24;
  struct {
    const char* what;
    uint16_t opcode;
    int held;
    std::vector<uint8_t> bytes;
  } const rows[] = {
      {"xor r3,r3: xor ecx,ecx", 0x233A, 3, {0x31, 0xC9}},
      {"mov #-1,r3: xor ecx,ecx; dec ecx", 0xE3FF, 3, {0x33, 0xC9, 0x49}},
      {"add #0,r3: nothing", 0x7300, 3, {}},
      {"and r3,r3: nothing", 0x2339, 3, {}},
      {"or r3,r3: nothing", 0x233B, 3, {}},
      {"cmp/eq #0,r0: test ecx,ecx; sete [t]", 0x8800, 0,
       {0x85, 0xC9, 0x0F, 0x94, 0x05, t0, t1, t2, t3}},
      {"shll r3: add ecx,ecx; setb [t]", 0x4300, 3, {0x03, 0xC9, 0x0F, 0x92, 0x05, t0, t1, t2, t3}},
      {"dt r3: dec ecx; sete [t]", 0x4310, 3, {0x49, 0x0F, 0x94, 0x05, t0, t1, t2, t3}},
      {"clrt: mov byte [t],0", 0x0008, 3, {0xC6, 0x05, t0, t1, t2, t3, 0x00}},
      {"lds r3,macl: mov [macl],ecx", 0x431A, 3, Abs({0x89, 0x0D}, &m.cpu->macl)},
      {"sts macl,r3: mov ecx,[macl]", 0x031A, 3, Abs({0x8B, 0x0D}, &m.cpu->macl)},
      {"lds r3,fpul: mov [fpul],ecx", 0x435A, 3, Abs({0x89, 0x0D}, &m.cpu->fpul)},
      {"fneg fr2: xor dword [fr2],0x80000000", 0xF24D, 3,
       Abs({0x81, 0x35}, &m.cpu->fr[2], {0x00, 0x00, 0x00, 0x80})},
      {"fabs fr2: and dword [fr2],0x7FFFFFFF", 0xF25D, 3,
       Abs({0x81, 0x25}, &m.cpu->fr[2], {0xFF, 0xFF, 0xFF, 0x7F})},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TranslatedBytes(m, row.opcode, row.held), row.bytes) << row.what;
  // mov.b @(0,r5),r0: the address by LEA EAX,[ECX], no displacement.
  const std::vector<uint8_t> load = TranslatedBytes(m, 0x8450, 5);
  ASSERT_GE(load.size(), 2u);
  EXPECT_EQ(load[0], 0x8D);
  EXPECT_EQ(load[1], 0x01);
}

}  // namespace
