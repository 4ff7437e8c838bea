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
    for (size_t k = 0; k < code.size() && cpu->pc != kCodePc + 2 * code.size(); ++k)
      cpu->DebugStep();
    return Take();
  }

  TOutcome Recompile(const std::vector<uint16_t>& code, const TSh4State& start,
                     const std::vector<uint8_t>& window, TBlockKind kind) {
    Load(code, start, window);
    uint8_t* block = g_recompiler.CompileBlock(kind);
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

std::vector<int> TranslatedSlots(bool (*family)(int)) {
  std::vector<int> slots;
  for (int slot = 0; slot < kSh4OpCount; ++slot)
    if (family(slot)) slots.push_back(slot);
  return slots;
}

// Every placement of every translated data-move and arithmetic slot.
void RunPlacements(bool (*family)(int)) {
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
          for (int values = 0; values < 3; ++values) {
            TSh4State start = bench.RandomState();
            // RAM; for the page-table kinds also a handler page (the
            // on-chip registers, reads 0 and stores dropped) and an
            // unmapped area.
            uint32_t base = kPointer;
            if (kind != E_BLOCK_SYSTEM_MEM_ACCESS && values == 1) base = 0xFF000100;
            if (kind != E_BLOCK_SYSTEM_MEM_ACCESS && values == 2) base = 0x0A000100;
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
            char what[160];
            snprintf(what, sizeof what, "%s %04X (slot %d) placement %d kind %u values %d",
                     d.pattern, op, slot, placement, kind, values);
            bench.Compare(body, start, window, kind, what);
            if (::testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

TEST(TranslatorDifferential, DataMovesInEveryPlacement) { RunPlacements(&CRecompiler::IsMoveSlot); }

TEST(TranslatorDifferential, ArithmeticInEveryPlacement) { RunPlacements(&CRecompiler::IsAluSlot); }

// Straight-line sequences that mix translated and handler instructions:
// the cache's evictions, stores of changed registers and reloads after
// handler calls.  R14 and R15 stay pointers into the window (no generated
// instruction writes them except by stepping).
TEST(TranslatorDifferential, RandomSequencesMixingTranslatedAndHandlerSlots) {
  CTranslatorBench bench;
  std::mt19937& rng = bench.rng();
  std::vector<int> slots;
  for (int slot = 0; slot < kSh4OpCount; ++slot) {
    const TSh4OpDesc& d = g_sh4OpDescs[slot];
    if (CRecompiler::IsBranchSlot(slot) || (d.flags & E_OP_ENDS_REGION)) continue;
    if (d.flags & (E_OP_N_FPR | E_OP_M_FPR | E_OP_FR0)) continue;
    if (slot >= E_SH4_CLRMAC && slot != E_SH4_CLRT && slot != E_SH4_SETT) continue;
    if (d.flags & E_OP_INDEXED) continue;  // R0 is data here
    // The memory forms whose address is not a pointer register here.
    const int kOut[] = {E_SH4_TAS_B, E_SH4_MAC_L, E_SH4_MAC_W, E_SH4_AND_B,
                        E_SH4_OR_B,  E_SH4_TST_B, E_SH4_XOR_B};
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
      if (d.flags & E_OP_STORE_RN) n = 14 + (rng() & 1);
      if (d.flags & E_OP_LOAD_RM) m = 14 + (rng() & 1);
      if ((d.flags & E_OP_LOAD_RM) && n >= 14) n = rng() % 14;
      code.push_back(Encode(slot, n, m, rng() & 0xFF));
    }
    TSh4State start = bench.RandomState();
    start.r[14] = kPointer;
    start.r[15] = kPointer + 0x100;
    const std::vector<uint8_t> window = bench.RandomWindow();
    const TBlockKind kind = seed % 3 == 0   ? E_BLOCK_SYSTEM_MEM_ACCESS
                            : seed % 3 == 1 ? E_BLOCK_MULTI_ACCESS
                                            : E_BLOCK_PROFILER;
    bench.Compare(code, start, window, kind, "seed " + std::to_string(seed));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
