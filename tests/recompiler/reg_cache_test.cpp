// The guest register caches: the dynamic cache's mapping rules, the static
// assignment of loop regions, and generated code that keeps guest registers
// in every host register (and in memory) compared with the interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler/reg_cache.h"
#include "recompiler_machine.h"

namespace {

constexpr uint32_t kCodePc = 0x8C020000;
constexpr uint32_t kData = 0x8C100000;


// Maps guest `guest` into host register `host` of the dynamic cache:
// registers handed out before it are taken by guests from `spare` first.
void Pin(int guest, int host, std::vector<int>* spare) {
  CRegCache* c = g_recompiler.intCache;
  for (int h : kCacheRegs) {
    if (h == host) break;
    if (c->IsHostRegUsed(h)) continue;
    const int dummy = spare->back();
    spare->pop_back();
    c->Allocate(dummy, -1, -1, 0);
  }
  c->Allocate(guest, -1, -1, 0);
  ASSERT_EQ(c->GetHostReg(guest), host);
}

// Pins Rn (or leaves it in memory for host -1) and gives it `value` in its
// host register, the CSh4 word left stale.
void Place(int guest, int host, uint32_t value, std::vector<int>* spare) {
  CRecompiler& r = g_recompiler;
  if (host < 0) {
    r.sh4->r[guest] = value;
    return;
  }
  Pin(guest, host, spare);
  r.MovRegImm(1, host, value);
  r.intCache->MarkDirty(guest);
  r.sh4->r[guest] = 0xDEAD0000u + guest;
}

TEST(DynamicRegCache, MappingRules) {
  CRecompilerMachine m;
  CRecompiler& r = g_recompiler;
  BeginRoutine(E_BLOCK_MULTI_ACCESS);
  CRegCache* c = r.intCache;
  EXPECT_EQ(c->GetScratchReg(), -1);

  // Three operands, three different registers, handed out from ECX on.
  c->Allocate(4, 5, 6, 0);
  EXPECT_EQ(c->GetHostReg(4), E_X86_ECX);
  EXPECT_EQ(c->GetHostReg(5), E_X86_EDX);
  EXPECT_EQ(c->GetHostReg(6), E_X86_EBX);
  c->Allocate(7, 8, 9, 0);
  EXPECT_EQ(c->GetHostReg(7), E_X86_EBP);
  EXPECT_EQ(c->GetHostReg(8), E_X86_ESI);
  EXPECT_EQ(c->GetHostReg(9), E_X86_EDI);
  EXPECT_EQ(c->GetLocation(9), E_REG_IN_GPR);
  EXPECT_EQ(c->GetLocation(10), E_REG_IN_MEMORY);
  // The operands the translators take: the host register, or the word R(n).
  EXPECT_TRUE(c->OperandOf(9).IsRegister());
  EXPECT_EQ(c->OperandOf(9).Reg(), E_X86_EDI);
  EXPECT_EQ(c->OperandOf(10).mode, kModeAbsolute);
  EXPECT_EQ(c->OperandOf(10).disp, CX86Emitter::Address(&m.cpu->r[10]));

  // All six in use: the lowest register not holding an operand is evicted.
  c->Allocate(10, -1, -1, 0);
  EXPECT_EQ(c->GetHostReg(10), E_X86_ECX);
  EXPECT_EQ(c->GetHostReg(4), -1);
  c->Allocate(11, 10, 5, 0);  // ECX and EDX hold operands: EBX goes
  EXPECT_EQ(c->GetHostReg(11), E_X86_EBX);
  EXPECT_NE(c->GetHostReg(10), c->GetHostReg(11));
  EXPECT_NE(c->GetHostReg(5), c->GetHostReg(11));

  // A register named twice is loaded even when marked write-only.
  c->FlushAll();
  const uint32_t before = r.codeSize;
  c->Allocate(3, 3, -1, kAllocWriteOnlyA);
  EXPECT_EQ(r.codeSize - before, 6u) << "one MOV reg,[R3]";
  const uint32_t afterLoad = r.codeSize;
  c->Allocate(12, -1, -1, kAllocWriteOnlyA);
  EXPECT_EQ(r.codeSize, afterLoad) << "a written-only register is not loaded";
  c->FlushAll();
  for (int h = 0; h < 8; ++h) EXPECT_FALSE(c->IsHostRegUsed(h));
}

// An evicted register that was changed reaches the CSh4; so do the dirty
// ones at the flush, and clean ones are never stored.
TEST(DynamicRegCache, EvictionStoresChangedRegisters) {
  CRecompilerMachine m;
  CRecompiler& r = g_recompiler;
  uint8_t* code = BeginRoutine(E_BLOCK_MULTI_ACCESS);
  CRegCache* c = r.intCache;
  for (int n = 0; n < 16; ++n) m.cpu->r[n] = 0x1000u + n;
  c->Allocate(1, -1, -1, kAllocWriteOnlyA);
  r.MovRegImm(1, c->GetHostReg(1), 0xABCD0001);
  c->MarkDirty(1);
  for (int n = 2; n <= 7; ++n) c->Allocate(n, -1, -1, 0);  // R1 is evicted
  EXPECT_EQ(c->GetHostReg(1), -1);
  r.MovRegImm(1, c->GetHostReg(7), 0xABCD0007);
  c->MarkDirty(7);
  // A clean register whose host copy is changed behind the cache's back is
  // not stored: only dirty ones are.
  r.MovRegImm(1, c->GetHostReg(3), 0x0BAD0003);
  c->FlushAll();
  r.Ret();
  CallBlockWithEax(code);
  EXPECT_EQ(m.cpu->r[1], 0xABCD0001u);
  EXPECT_EQ(m.cpu->r[7], 0xABCD0007u);
  EXPECT_EQ(m.cpu->r[3], 0x1003u);
  for (int n : {2, 4, 5, 6}) EXPECT_EQ(m.cpu->r[n], 0x1000u + n);
}

// Instructions run through their handlers with their operands held in every
// host register and in memory, against the interpreter on the same state.
TEST(RegCachePlacement, HandlerFallbackWithPinnedOperands) {
  const struct {
    const char* what;
    uint16_t opcode;  // n = 2, m = 3
  } forms[] = {
      {"add r3,r2", 0x323C},       {"addc r3,r2", 0x323E},   {"xtrct r3,r2", 0x223D},
      {"neg r3,r2", 0x623B},       {"shll r2", 0x4200},      {"movt r2", 0x0229},
      {"mov.l @r3+,r2", 0x6236},   {"mov.b r3,@-r2", 0x2324}, {"mov.l @(r0,r3),r2", 0x023E},
      {"mov.w r2,@(r0,r3)", 0x0325}, {"cmp/hi r3,r2", 0x3236}, {"div1 r3,r2", 0x3234},
  };
  const int places[7] = {-1, E_X86_ECX, E_X86_EDX, E_X86_EBX, E_X86_EBP, E_X86_ESI, E_X86_EDI};
  CRecompilerMachine m;
  CRecompiler& r = g_recompiler;
  CSh4* cpu = m.cpu;
  for (const auto& f : forms) {
    for (int hn : places) {
      for (int hm : places) {
        if (hn >= 0 && hn == hm) continue;
        for (int h0 : {-1, static_cast<int>(E_X86_EBP)}) {
          if (h0 >= 0 && (h0 == hn || h0 == hm)) continue;
          SCOPED_TRACE(testing::Message() << f.what << " R2 in " << hn << ", R3 in " << hm
                                          << ", R0 in " << h0);
          // The state both engines start from.
          uint32_t regs[16];
          for (int n = 0; n < 16; ++n) regs[n] = 0x5A5A0000u + n * 0x111;
          regs[0] = 0x10;
          regs[2] = kData + 0x40;
          regs[3] = kData + 0x80;
          for (uint32_t i = 0; i < 0x100; ++i) RamPointer(kData)[i] = static_cast<uint8_t>(i * 7 + 3);
          const uint32_t t0 = 1;

          // The interpreter.
          uint16_t op = f.opcode;
          memcpy(RamPointer(kCodePc), &op, 2);
          memcpy(cpu->r, regs, sizeof regs);
          cpu->t = t0;
          cpu->pc = kCodePc;
          cpu->ExecuteOne();
          uint32_t wantR[16];
          memcpy(wantR, cpu->r, sizeof wantR);
          const uint32_t wantT = cpu->t;
          std::vector<uint8_t> wantRam(RamPointer(kData), RamPointer(kData) + 0x100);

          // The recompiler, with the operands placed.
          for (uint32_t i = 0; i < 0x100; ++i) RamPointer(kData)[i] = static_cast<uint8_t>(i * 7 + 3);
          memcpy(cpu->r, regs, sizeof regs);
          cpu->t = t0;
          r.FlushCodeCacheIfFull();
          uint8_t* code = BeginRoutine(E_BLOCK_MULTI_ACCESS);
          std::vector<int> spare = {15, 14, 13, 12, 11, 10, 9, 8};
          // Highest host register first, so pinning one never takes
          // another's place.
          struct P { int guest, host; } ps[3] = {{2, hn}, {3, hm}, {0, h0}};
          std::sort(ps, ps + 3, [](const P& a, const P& b) { return a.host < b.host; });
          for (const P& p : ps) Place(p.guest, p.host, regs[p.guest], &spare);
          r.translationPc = kCodePc;
          r.flags = 0;
          r.EmitHandlerFallback(f.opcode, cpu->GetDescriptor(f.opcode));
          r.intCache->FlushAll();
          r.Ret();
          CallBlockWithEax(code);
          for (int n : {0, 2, 3}) EXPECT_EQ(cpu->r[n], wantR[n]) << "R" << n;
          EXPECT_EQ(cpu->t, wantT);
          EXPECT_TRUE(memcmp(RamPointer(kData), wantRam.data(), 0x100) == 0) << "memory";
        }
      }
    }
  }
}

// --- loop regions ---

// Loads `code` at kCodePc and builds its region.
TCodeRegion* RegionOf(CGuestMachine& m, const std::vector<uint16_t>& code) {
  m.LoadCode(kCodePc, code);
  TCodeRegion* region = g_recompiler.analyzer.BuildRegion(kCodePc);
  g_recompiler.analyzer.Analyze(region);
  return region;
}

TEST(StaticRegCache, AssignmentByUseCount) {
  CRecompilerMachine m;
  CRecompiler& r = g_recompiler;
  // loop: mov #0,r7; add r7,r7; mov r7,r0; shll r7; dt r6; bf loop; nop
  // R7: five uses, not live in; R6: one use, live in (6); R0 named as Rn is
  // not counted (only its implicit uses are).
  TCodeRegion* region = RegionOf(m, {0xE700, 0x377C, 0x6073, 0x4700, 0x4610, 0x8BF9, 0x0009});
  ASSERT_TRUE(region->IsLoopRegion());
  r.intCache = &g_staticRegCache;
  g_staticRegCache.BeginRegion(region, kBeginRegionNoLoads);
  EXPECT_EQ(g_staticRegCache.GetHostReg(6), E_X86_EBX);
  EXPECT_EQ(g_staticRegCache.GetHostReg(7), E_X86_ECX);
  EXPECT_EQ(g_staticRegCache.GetHostReg(0), -1);
  EXPECT_TRUE(g_staticRegCache.IsHostRegDirty(E_X86_EBX));

  // Equal counts: the lower register number first, every time.
  // loop: add r4,r5; add r5,r4; dt r9; bf loop -> R4 = R5 = 2 + 5
  region = RegionOf(m, {0x354C, 0x345C, 0x4910, 0x8BFB, 0x0009});
  ASSERT_TRUE(region->IsLoopRegion());
  for (int i = 0; i < 2; ++i) {
    g_staticRegCache.BeginRegion(region, kBeginRegionNoLoads);
    EXPECT_EQ(g_staticRegCache.GetHostReg(4), E_X86_EBX);
    EXPECT_EQ(g_staticRegCache.GetHostReg(5), E_X86_ECX);
    EXPECT_EQ(g_staticRegCache.GetHostReg(9), E_X86_EDX);
  }
  // Seven registers used: the six most used get EBX, ECX, EDX, ESI, EDI, EBP.
  // loop: add r1,r1 (x2 for R1), add r2,r3, add r4,r5, add r6,r8, dt r9, bf
  region = RegionOf(m, {0x311C, 0x311C, 0x332C, 0x354C, 0x386C, 0x4910, 0x8BF8, 0x0009});
  ASSERT_TRUE(region->IsLoopRegion());
  const uint32_t before = r.codeSize;
  g_staticRegCache.BeginRegion(region, 0);
  EXPECT_EQ(r.codeSize - before, 6u * 6) << "every assigned register is loaded";
  int assigned = 0;
  for (int n = 0; n < 16; ++n) assigned += g_staticRegCache.GetHostReg(n) >= 0;
  EXPECT_EQ(assigned, 6);
  EXPECT_EQ(g_staticRegCache.GetHostReg(1), E_X86_EBX);
  r.intCache = r.dynamicIntCache;
}

// Runs `code` at kCodePc under the interpreter until pc reaches `endPc`
// (at most `maxSteps` steps) and returns R0-R15 and T.
std::vector<uint32_t> Interpret(const std::vector<uint16_t>& code, const uint32_t* regs,
                                std::vector<uint32_t> ends, uint32_t maxSteps = 10000) {
  CGuestMachine m;
  m.LoadCode(kCodePc, code);
  memcpy(m.cpu->r, regs, 64);
  m.cpu->pc = kCodePc;
  auto atEnd = [&] { return std::find(ends.begin(), ends.end(), m.cpu->pc) != ends.end(); };
  for (uint32_t i = 0; i < maxSteps && !atEnd(); ++i) m.cpu->DebugStep();
  std::vector<uint32_t> out(m.cpu->r, m.cpu->r + 16);
  out.push_back(m.cpu->t);
  out.push_back(m.cpu->pc);
  return out;
}

// The same under the recompiler, block by block.
std::vector<uint32_t> Recompile(const std::vector<uint16_t>& code, const uint32_t* regs,
                                std::vector<uint32_t> ends, uint32_t maxBlocks = 10000) {
  CRecompilerMachine m;
  m.LoadCode(kCodePc, code);
  memcpy(m.cpu->r, regs, 64);
  m.cpu->pc = kCodePc;
  auto atEnd = [&] { return std::find(ends.begin(), ends.end(), m.cpu->pc) != ends.end(); };
  for (uint32_t i = 0; i < maxBlocks && !atEnd(); ++i) m.RunBlockAt(m.cpu->pc);
  std::vector<uint32_t> out(m.cpu->r, m.cpu->r + 16);
  out.push_back(m.cpu->t);
  out.push_back(m.cpu->pc);
  return out;
}

// Both engines run until pc is one of `ends` (block starts, since the
// recompiler is stepped block by block).
void ExpectSameRun(const std::vector<uint16_t>& code, const uint32_t* regs,
                   const std::vector<uint32_t>& ends) {
  const std::vector<uint32_t> want = Interpret(code, regs, ends);
  ASSERT_NE(std::find(ends.begin(), ends.end(), want[17]), ends.end())
      << "the interpreter did not reach the end";
  const std::vector<uint32_t> got = Recompile(code, regs, ends);
  for (int n = 0; n < 16; ++n) EXPECT_EQ(got[n], want[n]) << "R" << n;
  EXPECT_EQ(got[16], want[16]) << "T";
  EXPECT_EQ(got[17], want[17]) << "pc";
}

// A loop with nothing live into it, whose R2 is written on one path only:
// an exit taken before the write must leave R2 as it was.
TEST(StaticRegCache, RegisterWrittenOnSomePathsOnly) {
  // loop: mov #0,r3; tst r3,r3; bt skip; mov #7,r2; skip: bf loop; nop; sleep
  const std::vector<uint16_t> code = {0xE300, 0x2338, 0x8900, 0xE207, 0x8BFA, 0x0009, 0x001B};
  const uint32_t end = kCodePc + 10;
  for (uint32_t r2 : {0x12345678u, 0u, 0xFFFFFFFFu}) {
    uint32_t regs[16];
    for (int n = 0; n < 16; ++n) regs[n] = 0x0BAD0000u + n;
    regs[2] = r2;
    SCOPED_TRACE(r2);
    ExpectSameRun(code, regs, {end});
    const std::vector<uint32_t> got = Recompile(code, regs, {end});
    EXPECT_EQ(got[2], r2);
  }
}

// A loop with a computed branch in a middle block: the blocks after it keep
// the loop's register mapping.
TEST(StaticRegCache, ComputedBranchInTheMiddleOfALoop) {
  // loop: add #1,r6; cmp/eq r7,r6; bf skip; braf r0; nop;
  //       skip: dt r5; bf loop; nop ... the BRAF target at +24: add #16,r6
  const std::vector<uint16_t> code = {0x7601, 0x3670, 0x8B01, 0x0023, 0x0009,
                                      0x4510, 0x8BF8, 0x0009, 0x0009, 0x0009,
                                      0x001B, 0x0009, 0x7610, 0x001B};
  uint32_t regs[16];
  for (int n = 0; n < 16; ++n) regs[n] = 0x1000u * n;
  regs[0] = 14;  // braf at +6: +6 + 4 + 14 = +24
  regs[5] = 4;
  regs[6] = 0;
  for (uint32_t r7 : {1u, 2u, 3u, 9u}) {
    SCOPED_TRACE(r7);
    regs[7] = r7;
    ExpectSameRun(code, regs, {kCodePc + 14, kCodePc + 24});
  }
}

// A bank switch inside a loop: the cached registers follow the bank.
TEST(StaticRegCache, BankSwitchInALoop) {
  // loop: ldc r1,sr; add #1,r2; dt r9; bf loop; nop
  const std::vector<uint16_t> code = {0x410E, 0x7201, 0x4910, 0x8BFB, 0x0009, 0x001B};
  uint32_t regs[16];
  for (int n = 0; n < 16; ++n) regs[n] = 0x100u * n;
  regs[1] = 0x600000F0;  // MD and RB set: the other bank from here on
  regs[9] = 3;
  ExpectSameRun(code, regs, {kCodePc + 8});
}

}  // namespace
