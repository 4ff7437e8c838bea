// Block compilation: the kinds a block is compiled as and how it changes
// kind, the self-check of its code, its exits, the loop path, undecodable
// code, the handler fallback's calls, the room one compile needs and the
// recovery from a full code buffer.
//
// Guest code is written as halfwords here; the encodings were checked with
// sh4-linux-gnu-objdump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "memory/memory_map.h"
#include "platform/debug_log.h"
#include "recompiler_machine.h"
#include "support/scratch_dir.h"

namespace {

uint32_t Address(const void* p) { return reinterpret_cast<uint32_t>(p); }

// SH-4 encodings.
constexpr uint16_t kNop = 0x0009;
constexpr uint16_t kRts = 0x000B;
constexpr uint16_t kSleep = 0x001B;
constexpr uint16_t kClrmac = 0x0028;
uint16_t AddImm(int n, int imm) { return static_cast<uint16_t>(0x7000 | n << 8 | (imm & 0xFF)); }
uint16_t MovImm(int n, int imm) { return static_cast<uint16_t>(0xE000 | n << 8 | (imm & 0xFF)); }
uint16_t Disp(uint32_t from, uint32_t to, uint32_t mask) {
  return static_cast<uint16_t>(((to - from - 4) / 2) & mask);
}
uint16_t Bsr(uint32_t from, uint32_t to) { return 0xB000 | Disp(from, to, 0xFFF); }
uint16_t Bra(uint32_t from, uint32_t to) { return 0xA000 | Disp(from, to, 0xFFF); }
uint16_t Bf(uint32_t from, uint32_t to) { return 0x8B00 | Disp(from, to, 0xFF); }
uint16_t MovWStore(int m, int n) { return static_cast<uint16_t>(0x2001 | n << 8 | m << 4); }
uint16_t MovLPostInc(int m, int n) { return static_cast<uint16_t>(0x6006 | n << 8 | m << 4); }
uint16_t Dt(int n) { return static_cast<uint16_t>(0x4010 | n << 8); }

constexpr uint32_t kPc = 0x8C020000;

uint32_t NodeCount() {
  uint32_t n = 0;
  for (const TBlockNode* p = g_recompiler.newestNode; p; p = p->next) ++n;
  return n;
}

const TBlockNode* NodeOf(const uint8_t* code) {
  uint32_t node;
  memcpy(&node, code - kBlockHeaderSize, 4);
  return reinterpret_cast<const TBlockNode*>(node);
}

// ---------------------------------------------------------------------------
// Kinds

TEST(BlockKinds, KindAtTheFirstCompile) {
  struct {
    uint32_t pc;
    TBlockKind requested;
    TBlockKind kind;
  } const table[] = {
      {0x8C010002, E_BLOCK_PROFILER, E_BLOCK_PROFILER},
      {0x0C010002, E_BLOCK_PROFILER, E_BLOCK_PROFILER},
      {0x8C010000, E_BLOCK_PROFILER, E_BLOCK_MULTI_ACCESS},  // the usual load address
      {0xAC010000, E_BLOCK_PROFILER, E_BLOCK_MULTI_ACCESS},
      {0x8C00FFFE, E_BLOCK_PROFILER, E_BLOCK_MULTI_ACCESS},
      {0xA0000000, E_BLOCK_PROFILER, E_BLOCK_MULTI_ACCESS},  // system ROM
      {0x8C010002, E_BLOCK_SYSTEM_MEM_ACCESS, E_BLOCK_SYSTEM_MEM_ACCESS},
      {0x8C010002, E_BLOCK_MULTI_ACCESS, E_BLOCK_MULTI_ACCESS},
  };
  CRecompilerMachine m;
  for (const auto& t : table) {
    SCOPED_TRACE(std::to_string(t.pc) + " " + std::to_string(t.requested));
    if ((t.pc & 0x1CFFFFFF) >= 0x0C000000) m.LoadCode(t.pc, {AddImm(1, 1)});
    m.cpu->pc = t.pc;
    uint8_t* code = g_recompiler.CompileBlock(t.requested);
    EXPECT_EQ(g_recompiler.newestNode->kind, static_cast<uint32_t>(t.kind));
    EXPECT_EQ(NodeOf(code), g_recompiler.newestNode);
    EXPECT_EQ(g_recompiler.LookupBlock(t.pc), code);
  }
}

// A profiler block counts eleven runs; the twelfth entry recompiles it to
// reach system RAM directly.
TEST(BlockKinds, ProfilerBlockRecompilesAfterElevenRuns) {
  CRecompilerMachine m;
  m.LoadCode(kPc, {AddImm(1, 1)});
  m.cpu->r[1] = 0;
  m.RunBlockAt(kPc);
  uint8_t* first = g_recompiler.LookupBlock(kPc);
  const TBlockNode* node = NodeOf(first);
  ASSERT_EQ(node->kind, static_cast<uint32_t>(E_BLOCK_PROFILER));
  for (uint32_t run = 2; run <= 11; ++run) m.RunBlockAt(kPc);
  EXPECT_EQ(node->numExecute & 0xFF, 11u);
  EXPECT_EQ(g_recompiler.LookupBlock(kPc), first);
  EXPECT_EQ(m.cpu->r[1], 11u);
  m.RunBlockAt(kPc);
  uint8_t* second = g_recompiler.LookupBlock(kPc);
  ASSERT_NE(second, first);
  EXPECT_EQ(NodeOf(second)->kind, static_cast<uint32_t>(E_BLOCK_SYSTEM_MEM_ACCESS));
  EXPECT_EQ(m.cpu->r[1], 12u);  // the new block ran in the same entry
  m.RunBlockAt(kPc);
  EXPECT_EQ(g_recompiler.LookupBlock(kPc), second);
  EXPECT_EQ(m.cpu->r[1], 13u);
  EXPECT_EQ(m.cpu->pc, kPc + 2);
}

Sh4Handler g_addHandler;
void HANDLER_THISCALL AddThroughARegionHandler(CSh4* cpu, uint32_t op, const TSh4OpDesc* desc) {
  cpu->handlerAccess = 1;  // as the page-table code notes a region handler
  g_addHandler(cpu, op, desc);
}

// A profiled run that used a region handler: the next entry recompiles the
// block for page-table access throughout.
TEST(BlockKinds, HandlerAccessRecompilesAsMultiAccess) {
  CRecompilerMachine m;
  const int slot = m.cpu->decodeTable[AddImm(1, 1)];
  g_addHandler = m.cpu->handlers[slot];
  m.cpu->handlers[slot] = &AddThroughARegionHandler;
  RunThroughHandlers(m.cpu, {AddImm(1, 1)});
  m.LoadCode(kPc, {AddImm(1, 1)});
  m.cpu->r[1] = 0;
  m.RunBlockAt(kPc);
  uint8_t* first = g_recompiler.LookupBlock(kPc);
  EXPECT_EQ(NodeOf(first)->kind, static_cast<uint32_t>(E_BLOCK_MULTI_ACCESS));  // marked
  m.RunBlockAt(kPc);
  uint8_t* second = g_recompiler.LookupBlock(kPc);
  ASSERT_NE(second, first);
  EXPECT_EQ(NodeOf(second)->kind, static_cast<uint32_t>(E_BLOCK_MULTI_ACCESS));
  EXPECT_EQ(m.cpu->r[1], 2u);
  m.cpu->handlers[slot] = g_addHandler;
}

// ---------------------------------------------------------------------------
// Self-check

TEST(BlockSelfCheck, RewrittenFirstOrLastHalfwordRecompiles) {
  CRecompilerMachine m;
  const uint32_t pc = 0x8C000200;  // a multi-access block: no profiling
  m.LoadCode(pc, {AddImm(1, 1), AddImm(1, 2), AddImm(1, 4)});
  m.cpu->r[1] = 0;
  m.RunBlockAt(pc);
  EXPECT_EQ(m.cpu->r[1], 7u);
  // The middle rewritten: the old translation keeps running.
  m.LoadCode(pc + 2, {AddImm(1, 8)});
  m.RunBlockAt(pc);
  EXPECT_EQ(m.cpu->r[1], 14u);
  // The first halfword: the block is compiled again, with the new middle.
  m.LoadCode(pc, {AddImm(1, 16)});
  m.RunBlockAt(pc);
  EXPECT_EQ(m.cpu->r[1], 14u + 16 + 8 + 4);
  // The last one.
  m.LoadCode(pc + 4, {AddImm(1, 32)});
  m.RunBlockAt(pc);
  EXPECT_EQ(m.cpu->r[1], 42u + 16 + 8 + 32);
  EXPECT_EQ(NodeCount(), 3u);
}

// A guest store over code that already ran, found by the self-check when
// the block is entered again:
//   start: bsr f; nop; mov.w r2,@r3 (f's first halfword := add #16,r1);
//          bsr f; nop; sleep
//   f:     add #1,r1; rts; nop
TEST(BlockSelfCheck, GuestWriteOverCompiledCode) {
  CRecompilerMachine m;
  const uint32_t start = 0x8C020000, f = 0x8C020010;
  m.LoadCode(start, {Bsr(start, f), kNop, MovWStore(2, 3), Bsr(start + 6, f), kNop, kSleep});
  m.LoadCode(f, {AddImm(1, 1), kRts, kNop});
  m.cpu->pc = start;
  m.cpu->r[1] = 0;
  m.cpu->r[2] = AddImm(1, 16);
  m.cpu->r[3] = f;
  m.RunFramesUntil([&m] { return m.cpu->sleeping != 0; }, 3);
  ASSERT_EQ(m.cpu->sleeping, 1);
  EXPECT_EQ(m.cpu->r[1], 17u);
}

// The pc, PR and R0 that one step-through of `count` instructions from
// `entry` leaves in the interpreter (the oracle of the region tests below).
struct TRegionResult {
  uint32_t pc, pr, r0, r1;
};

TRegionResult Interpret(CSh4* cpu, uint32_t entry, int count) {
  cpu->pc = entry;
  cpu->r[0] = cpu->r[1] = cpu->pr = 0;
  for (int i = 0; i < count; ++i) cpu->DebugStep();
  return {cpu->pc, cpu->pr, cpu->r[0], cpu->r[1]};
}

TRegionResult Recompiled(CRecompilerMachine& m, uint32_t entry) {
  m.cpu->r[0] = m.cpu->r[1] = m.cpu->pr = 0;
  m.RunBlockAt(entry);
  return {m.cpu->pc, m.cpu->pr, m.cpu->r[0], m.cpu->r[1]};
}

// One routine in RAM entered through its mirrors, which share its block-map
// slot: each region must see its own addresses, as in the interpreter and
// on the hardware, not those of the region it was compiled at.
//   X+0: mova @(1,pc),r0   (r0 = X+8)
//   X+2: bsr X+0x20        (pr = X+6)
//   X+4: nop
TEST(BlockSelfCheck, EachRegionSeesItsOwnAddresses) {
  CRecompilerMachine m;
  const uint32_t offset = 0x030000;
  m.LoadCode(0x8C000000 + offset, {0xC701, Bsr(0x8C000002 + offset, 0x8C000020 + offset), kNop});
  const uint32_t entries[] = {0x8C000000, 0xAC000000, 0x0C000000, 0xAC000000, 0x8C000000};
  for (uint32_t region : entries) {
    const uint32_t entry = region + offset;
    SCOPED_TRACE(testing::Message() << std::hex << "entry " << entry);
    const TRegionResult got = Recompiled(m, entry);
    const TRegionResult want = Interpret(m.cpu, entry, 3);
    EXPECT_EQ(want.r0, entry + 8) << "the oracle";
    EXPECT_EQ(want.pr, entry + 6) << "the oracle";
    EXPECT_EQ(want.pc, entry + 0x20) << "the oracle";
    EXPECT_EQ(got.r0, want.r0) << "MOVA";
    EXPECT_EQ(got.pr, want.pr) << "PR";
    EXPECT_EQ(got.pc, want.pc) << "pc";
  }
  // A block entered again through its own region is not compiled again.
  const uint8_t* code = g_recompiler.LookupBlock(0x8C000000 + offset);
  const uint32_t nodes = NodeCount();
  Recompiled(m, 0x8C000000 + offset);
  EXPECT_EQ(g_recompiler.LookupBlock(0x8C000000 + offset), code);
  EXPECT_EQ(NodeCount(), nodes);
}

// A routine compiled in RAM, then another placed at the same low 24 bits
// of a memory outside RAM: entering the other must run the other (or, where
// that memory serves no instruction fetch, do what the interpreter does
// there), never the RAM routine.
//   RAM:   mov #1,r1; rts; nop
//   other: mov #2,r1; rts; nop
TEST(BlockSelfCheck, CodeAtTheSameLow24BitsInAnotherMemory) {
  struct {
    const char* what;
    uint32_t ram;               // the RAM routine, at the low 24 bits of `entries`
    uint32_t entries[2];        // the other routine, through two regions
    uint8_t* (*pointer)(uint32_t);
  } const table[] = {
      // Flash serves word reads: the copy runs and returns 2.
      {"flash", 0x8C200000, {0xA0200000, 0x00200000}, nullptr},
      // Sound RAM answers word reads (instruction fetches too) with 0: the
      // CPU stays at the undecodable halfword, as in the interpreter.
      {"sound RAM", 0x8C800000, {0xA0800000, 0x00800000}, &WaveRamPointer},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.what);
    CRecompilerMachine m;
    const std::vector<uint16_t> ramCode = {MovImm(1, 1), kRts, kNop};
    const uint16_t other[3] = {MovImm(1, 2), kRts, kNop};
    m.LoadCode(t.ram, ramCode);
    uint8_t* copy = t.pointer ? t.pointer(t.entries[0]) : g_flashRom;
    ASSERT_NE(copy, nullptr);
    uint8_t saved[sizeof other];
    memcpy(saved, copy, sizeof other);
    memcpy(copy, other, sizeof other);
    m.cpu->pr = 0x8C000100;

    // The RAM routine compiled and run first.
    EXPECT_EQ(Recompiled(m, t.ram).r1, 1u);
    for (uint32_t entry : t.entries) {
      SCOPED_TRACE(testing::Message() << std::hex << "entry " << entry);
      m.cpu->pr = 0x8C000100;
      const TRegionResult got = Recompiled(m, entry);
      const uint32_t stopCode = m.cpu->stopCode;
      m.cpu->pr = 0x8C000100;
      const TRegionResult want = Interpret(m.cpu, entry, 3);
      m.cpu->stopCode = stopCode;
      EXPECT_NE(got.r1, 1u) << "the RAM routine ran";
      EXPECT_EQ(got.r1, want.r1);
      EXPECT_EQ(got.pc, want.pc);
    }
    // And the RAM routine still runs as itself.
    EXPECT_EQ(Recompiled(m, t.ram).r1, 1u);
    memcpy(copy, saved, sizeof other);
  }
}

// ---------------------------------------------------------------------------
// Exits

TEST(BlockExits, NextPcAfterABlock) {
  struct {
    const char* what;
    std::vector<uint16_t> code;
    uint32_t pc;
  } const table[] = {
      {"one instruction, then nothing that decodes", {AddImm(1, 1)}, kPc + 2},
      {"three", {AddImm(1, 1), AddImm(1, 1), AddImm(1, 1)}, kPc + 6},
      {"a branch and its slot", {AddImm(1, 1), Bra(kPc + 2, kPc + 0x40), kNop}, kPc + 0x40},
      {"a branch, a slot that does not decode", {Bra(kPc, kPc + 0x20), 0x0000}, kPc + 0x20},
      {"SLEEP ends the block after it", {AddImm(1, 1), kSleep, AddImm(1, 1)}, kPc + 4},
      // A branch in a delay slot takes the target: the second branch's.
      {"a branch in a delay slot", {Bra(kPc, kPc + 0x20), Bra(kPc + 2, kPc + 0x60)}, kPc + 0x60},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.what);
    {
      CRecompilerMachine m;
      m.LoadCode(kPc, t.code);
      m.RunBlockAt(kPc);
      EXPECT_EQ(m.cpu->pc, t.pc);
      EXPECT_EQ(m.cpu->delayPending, 0);
    }
    // The interpreter agrees where it can: it stops on an undecodable slot.
    if (t.code.size() >= 2 && t.code[1] == 0x0000) continue;
    CGuestMachine reference;
    reference.LoadCode(kPc, t.code);
    reference.cpu->pc = kPc;
    for (int i = 0; i < 8 && reference.cpu->pc != t.pc && !reference.cpu->sleeping; ++i)
      reference.cpu->DebugStep();
    EXPECT_EQ(reference.cpu->pc, t.pc);
  }
}

// ---------------------------------------------------------------------------
// The loop path

uintptr_t g_lastLoadCaller;
Sh4Handler g_loadHandler;
void HANDLER_THISCALL LoadNotingItsCaller(CSh4* cpu, uint32_t op, const TSh4OpDesc* desc) {
  g_lastLoadCaller = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  g_loadHandler(cpu, op, desc);
}

// L: mov.l @r4+,r3; dt r5; bf L.  R4 is a loop pointer.  The loop path
// (compiled first) runs only when R4 points into system RAM at entry.
TEST(BlockLoopPath, TakenOnlyWithEveryPointerInRam) {
  CRecompilerMachine m;
  const int slot = m.cpu->decodeTable[MovLPostInc(4, 3)];
  g_loadHandler = m.cpu->handlers[slot];
  m.cpu->handlers[slot] = &LoadNotingItsCaller;
  RunThroughHandlers(m.cpu, {MovLPostInc(4, 3), Bf(kPc + 4, kPc)});
  m.LoadCode(kPc, {MovLPostInc(4, 3), Dt(5), Bf(kPc + 4, kPc), kNop});
  memcpy(RamPointer(0x8C100000), "\x78\x56\x34\x12", 4);
  m.cpu->r[4] = 0x8C100000;
  m.cpu->r[5] = 3;
  m.RunBlockAt(kPc);
  const uint8_t* code = g_recompiler.LookupBlock(kPc);
  const TBlockNode* node = NodeOf(code);
  EXPECT_EQ(node->flags & 1, 1u);
  EXPECT_EQ(node->loopPointerMask, 1u << 4);
  const uintptr_t loopCaller = g_lastLoadCaller;
  EXPECT_EQ(m.cpu->r[3], 0x12345678u);
  EXPECT_EQ(m.cpu->r[4], 0x8C100004u);
  EXPECT_EQ(m.cpu->pc, kPc);  // BF taken: back to the loop's start
  // Outside system RAM: the normal path, laid out after the loop path.
  m.cpu->r[4] = 0x80000000;
  m.RunBlockAt(kPc);
  EXPECT_EQ(g_recompiler.LookupBlock(kPc), code);
  const uintptr_t normalCaller = g_lastLoadCaller;
  EXPECT_LT(loopCaller, normalCaller);
  EXPECT_GT(loopCaller, reinterpret_cast<uintptr_t>(code));
  EXPECT_LT(normalCaller, reinterpret_cast<uintptr_t>(code) + node->codeLength);
  // Back in RAM: the loop path again.
  m.cpu->r[4] = 0x8C100000;
  m.RunBlockAt(kPc);
  EXPECT_EQ(g_lastLoadCaller, loopCaller);
  m.cpu->handlers[slot] = g_loadHandler;
}

// ---------------------------------------------------------------------------
// Direct accesses that meet an address outside main RAM

constexpr uint16_t kMovL_R5_AtR4 = 0x2452;    // mov.l r5,@r4
constexpr uint16_t kMovL_R5_AtR0R4 = 0x0456;  // mov.l r5,@(r0,r4)
constexpr uint16_t kDtR7 = 0x4710;            // dt r7
constexpr uint16_t kAdd_R6_R4 = 0x346C;       // add r6,r4
constexpr uint16_t kAdd_R6_R0 = 0x306C;       // add r6,r0
uint16_t Bfs(uint32_t from, uint32_t to) { return 0x8F00 | Disp(from, to, 0xFF); }
constexpr uint32_t kVram = 0xA5200000;  // video RAM offset 0x200000

uint32_t Word(const uint8_t* p) {
  uint32_t w;
  memcpy(&w, p, 4);
  return w;
}

// A block that reached only main RAM while profiled meets video RAM: the
// store lands there, and its next entry compiles it for the page tables for
// good -- later runs with main RAM keep that block.
TEST(BlockDirectAccess, SystemMemoryBlockLeavesMainRam) {
  CRecompilerMachine m;
  m.LoadCode(kPc, {kRts, kMovL_R5_AtR4});
  m.cpu->pr = kPc + 0x100;
  for (uint32_t run = 0; run < 13; ++run) {
    m.cpu->r[4] = 0x8C300000 + 4 * run;
    m.cpu->r[5] = run;
    m.RunBlockAt(kPc);
  }
  const uint8_t* direct = g_recompiler.LookupBlock(kPc);
  ASSERT_EQ(NodeOf(direct)->kind, static_cast<uint32_t>(E_BLOCK_SYSTEM_MEM_ACCESS));
  EXPECT_EQ(Word(RamPointer(0x8C300030)), 12u);

  memset(g_vram + 0x200000, 0, 4);
  memset(g_ram + 0x200000, 0x5A, 4);
  m.cpu->r[4] = kVram;
  m.cpu->r[5] = 0x11223344;
  m.RunBlockAt(kPc);
  EXPECT_EQ(Word(g_vram + 0x200000), 0x11223344u);
  EXPECT_EQ(Word(g_ram + 0x200000), 0x5A5A5A5Au);
  EXPECT_EQ(NodeOf(direct)->kind & 0xFF, static_cast<uint32_t>(E_BLOCK_NO_DIRECT_ACCESS));
  EXPECT_EQ(g_recompiler.LookupBlock(kPc), direct);  // replaced at its next entry

  for (uint32_t run = 0; run < 20; ++run) {
    m.cpu->r[4] = 0x8C300100;
    m.cpu->r[5] = 0x100 + run;
    m.RunBlockAt(kPc);
  }
  const uint8_t* paged = g_recompiler.LookupBlock(kPc);
  ASSERT_NE(paged, direct);
  EXPECT_EQ(NodeOf(paged)->kind, static_cast<uint32_t>(E_BLOCK_NO_DIRECT_ACCESS));
  EXPECT_EQ(Word(RamPointer(0x8C300100)), 0x113u);
  m.cpu->r[4] = kVram + 4;
  m.RunBlockAt(kPc);
  EXPECT_EQ(g_recompiler.LookupBlock(kPc), paged);
  EXPECT_EQ(Word(g_vram + 0x200004), 0x113u);
}

// Loops entered with their pointer in main RAM whose step takes it into
// video RAM: the second store lands there, and the block, of any kind, is
// compiled at its next entry without its loop path.  With the address formed
// as R4 + R0, both the stepping of R0 and a base that is not in main RAM
// are caught.  In a profiler block the loop path's store also called a
// region handler: the mark of the loop path is the one that stays.
TEST(BlockDirectAccess, LoopPointerStepsOutOfMainRam) {
  struct TCase {
    const char* what;
    uint16_t store, step;
    TBlockKind kind;
    uint32_t r0, r4, r6;  // R6: the step
    uint32_t first, second;  // the two addresses stored to
  } const cases[] = {
      {"@R4, ADD R6,R4", kMovL_R5_AtR4, kAdd_R6_R4, E_BLOCK_MULTI_ACCESS, 0, 0x8C600000,
       kVram + 0x10 - 0x8C600000, 0x8C600000, kVram + 0x10},
      {"@R4, profiler", kMovL_R5_AtR4, kAdd_R6_R4, E_BLOCK_PROFILER, 0, 0x8C600000,
       kVram + 0x10 - 0x8C600000, 0x8C600000, kVram + 0x10},
      {"@R4, system memory", kMovL_R5_AtR4, kAdd_R6_R4, E_BLOCK_SYSTEM_MEM_ACCESS, 0, 0x8C600000,
       kVram + 0x10 - 0x8C600000, 0x8C600000, kVram + 0x10},
      {"@(R0,R4), ADD R6,R0", kMovL_R5_AtR0R4, kAdd_R6_R0, E_BLOCK_MULTI_ACCESS, 0x8C600000, 8,
       kVram + 0x20 - 0x8C600008, 0x8C600008, kVram + 0x20},
      {"@(R0,R4), the base outside", kMovL_R5_AtR0R4, kAdd_R6_R0, E_BLOCK_MULTI_ACCESS,
       0x8C600000, kVram + 0x30 - 0x8C600000, 4, kVram + 0x30, kVram + 0x34},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    CRecompilerMachine m;
    m.LoadCode(kPc, {c.store, kDtR7, Bfs(kPc + 4, kPc), c.step, kRts, kNop});
    for (uint32_t a : {c.first, c.second}) {
      memset(RamPointer(0x8C000000 | (a & 0xFFFFFF)), 0x5A, 4);
      if (!IsRamAddress(a)) memset(g_vram + (a & 0x7FFFFF), 0, 4);
    }
    m.cpu->r[0] = c.r0;
    m.cpu->r[4] = c.r4;
    m.cpu->r[5] = 0x13572468;
    m.cpu->r[6] = c.r6;
    m.cpu->r[7] = 2;
    m.cpu->pc = kPc;
    const uint8_t* loop = g_recompiler.CompileBlock(c.kind);
    ASSERT_NE(NodeOf(loop)->loopPointerMask, 0u);
    CallBlockWithEax(loop);
    EXPECT_EQ(m.cpu->r[7], 0u);
    for (uint32_t a : {c.first, c.second}) {
      SCOPED_TRACE(a);
      const uint8_t* shadow = RamPointer(0x8C000000 | (a & 0xFFFFFF));
      if (IsRamAddress(a)) {
        EXPECT_EQ(Word(shadow), 0x13572468u);
      } else {
        EXPECT_EQ(Word(g_vram + (a & 0x7FFFFF)), 0x13572468u);
        EXPECT_EQ(Word(shadow), 0x5A5A5A5Au);
      }
    }
    EXPECT_EQ(NodeOf(loop)->kind & 0xFF, static_cast<uint32_t>(E_BLOCK_NO_DIRECT_ACCESS));
    m.cpu->r[0] = c.r0;
    m.cpu->r[4] = c.r4;
    m.cpu->r[7] = 2;
    m.RunBlockAt(kPc);
    const uint8_t* paged = g_recompiler.LookupBlock(kPc);
    ASSERT_NE(paged, loop);
    EXPECT_EQ(NodeOf(paged)->kind, static_cast<uint32_t>(E_BLOCK_NO_DIRECT_ACCESS));
    EXPECT_EQ(m.cpu->r[7], 0u);
  }
}

// A loop pointer that is not in main RAM at entry takes the normal path:
// the block keeps its kind.  Area 3 seen through P3 is not main RAM for the
// page tables.
TEST(BlockDirectAccess, LoopEnteredOutsideMainRamKeepsItsKind) {
  CRecompilerMachine m;
  m.LoadCode(kPc, {kMovL_R5_AtR4, kDtR7, Bfs(kPc + 4, kPc), kAdd_R6_R4, kRts, kNop});
  m.cpu->r[4] = 0x8C600000;
  m.cpu->r[5] = 7;
  m.cpu->r[6] = 4;
  m.cpu->r[7] = 2;
  m.cpu->pc = kPc;
  const uint8_t* loop = g_recompiler.CompileBlock(E_BLOCK_MULTI_ACCESS);
  ASSERT_EQ(NodeOf(loop)->loopPointerMask, 1u << 4);
  for (uint32_t start : {kVram + 0x40, 0xCC600000u, 0x8C600000u}) {
    SCOPED_TRACE(start);
    memset(RamPointer(0x8C600000), 0x5A, 8);
    m.cpu->r[4] = start;
    m.cpu->r[7] = 2;
    m.RunBlockAt(kPc);
    EXPECT_EQ(g_recompiler.LookupBlock(kPc), loop);
    EXPECT_EQ(NodeOf(loop)->kind, static_cast<uint32_t>(E_BLOCK_MULTI_ACCESS));
    EXPECT_EQ(Word(RamPointer(0x8C600000)), start == 0x8C600000u ? 7u : 0x5A5A5A5Au);
  }
  EXPECT_EQ(Word(g_vram + 0x200040), 7u);
}

// ---------------------------------------------------------------------------
// Undecodable code

// Zero-filled memory holds nothing that decodes: the CPU stays there, each
// dispatcher turn counts a slice, frames end, and the log says why.
TEST(BlockUndecodable, ZeroFilledMemoryEndsItsFrames) {
  CScratchDir dir("tolvena_recompiler");
  const uint8_t oldLog = g_logEnabled;
  g_logEnabled = 1;
  LogRestart("log.txt");
  {
    CRecompilerMachine m;
    m.cpu->pc = 0x8C100000;
    const uint32_t frames = m.RunFramesUntil([] { return false; }, 3);
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(m.cpu->frameCount, 3u);
    EXPECT_EQ(m.cpu->pc, 0x8C100000u);
    // Compiled as a profiler block, and once more for direct access after
    // its counted runs; entered 2,700 times.
    EXPECT_EQ(NodeCount(), 2u);
  }
  LogRestart();
  g_logEnabled = oldLog;
  std::ifstream log(dir.path() + "/log.txt");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("WARNING_L1::Recompiler::CompileBlock undecodable 0000 at 8C100000"),
            std::string::npos)
      << text.str();
}

// The same for a jump into undecodable code.  And for a jump to an odd
// address: its block-map slot is the even address's, so the stall compiled
// for it is never entered there, where it would stop the real code.
TEST(BlockUndecodable, JumpsIntoNothing) {
  CRecompilerMachine m;
  m.LoadCode(kPc, {AddImm(1, 1), Bra(kPc + 2, kPc + 0x100), kNop});
  m.cpu->pc = kPc;
  m.RunFramesUntil([] { return false; }, 2);
  EXPECT_EQ(m.cpu->pc, kPc + 0x100);
  EXPECT_EQ(m.cpu->frameCount, 2u);
  EXPECT_EQ(m.cpu->r[1], 1u);

  const uint32_t even = kPc + 0x200;
  m.LoadCode(even, {AddImm(1, 1)});
  m.cpu->pc = even + 1;
  g_recompiler.Run();
  EXPECT_EQ(m.cpu->pc, even + 1);
  EXPECT_EQ(m.cpu->frameCount, 3u);
  EXPECT_EQ(g_recompiler.LookupBlock(even), nullptr);
  m.cpu->pc = even;
  g_recompiler.Run();
  EXPECT_EQ(m.cpu->r[1], 2u);
  EXPECT_EQ(m.cpu->pc, even + 2);
}

// The other order: the even address's block exists when the guest jumps to
// the odd one.  The dispatcher's lookup must not hand it the even block (it
// would run instructions the guest never jumped to); the odd pc stalls as
// above, in system RAM as in the system ROM.
TEST(BlockUndecodable, OddPcNeverRunsTheEvenBlock) {
  struct {
    const char* what;
    uint32_t even;
  } const table[] = {
      {"system RAM", kPc + 0x300},
      {"system ROM", 0xA0000100},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.what);
    CRecompilerMachine m;
    if ((t.even & 0x1CFFFFFF) < 0x200000) {
      const uint16_t op = AddImm(1, 1);
      memcpy(g_systemRom + (t.even & 0x1FFFFE), &op, 2);
    } else {
      m.LoadCode(t.even, {AddImm(1, 1)});
    }
    m.cpu->r[1] = 0;
    m.cpu->pc = t.even;
    g_recompiler.Run();
    ASSERT_EQ(m.cpu->r[1], 1u);
    uint8_t* evenCode = g_recompiler.LookupBlock(t.even);
    ASSERT_NE(evenCode, nullptr);

    m.cpu->pc = t.even + 1;
    g_recompiler.Run();
    EXPECT_EQ(m.cpu->r[1], 1u);
    EXPECT_EQ(m.cpu->pc, t.even + 1);
    EXPECT_EQ(g_recompiler.LookupBlock(t.even), evenCode);
    if ((t.even & 0x1CFFFFFF) < 0x200000) memset(g_systemRom + (t.even & 0x1FFFFE), 0, 2);
  }
}

// ---------------------------------------------------------------------------
// The handler fallback

std::vector<uint8_t> Bytes(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The exact sequences of the two simplest cases.
TEST(HandlerFallback, CallSequences) {
  CRecompilerMachine m;
  CRecompiler& r = g_recompiler;
  CSh4* cpu = m.cpu;
  struct {
    const char* what;
    uint16_t opcode;
    int rn;  // host register of Rn, or -1
  } const table[] = {
      {"CLRMAC: no general register", kClrmac, -1},
      {"MOV #1,R5 with R5 in ECX", MovImm(5, 1), E_X86_ECX},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.what);
    int8_t regMap[16];
    memset(regMap, -1, sizeof regMap);
    if (t.rn >= 0) regMap[5] = static_cast<int8_t>(t.rn);
    const TSh4OpDesc* desc = cpu->GetDescriptor(t.opcode);
    r.translationPc = 0x8C012340;
    const uint32_t start = r.codeSize;
    r.EmitHandlerCall(t.opcode, desc, regMap);
    const std::vector<uint8_t> got(r.codeBuffer + start, r.codeBuffer + r.codeSize);
    const uint32_t callEnd = Address(r.codeBuffer) + start + (t.rn >= 0 ? 1 : 2) + 10 + 5 + 5 + 5 + 5;
    const uint32_t rel = Address(reinterpret_cast<void*>(cpu->handlers[desc->index])) - callEnd;
    std::vector<uint8_t> want = Concat({
        t.rn >= 0 ? std::vector<uint8_t>{0x52} : std::vector<uint8_t>{0x51, 0x52},
        {0xC7, 0x05}, Bytes(Address(&cpu->pc)), Bytes(0x8C012340),
        {0x68}, Bytes(Address(desc)),
        {0x68}, Bytes(t.opcode),
        {0xB9}, Bytes(Address(cpu)),
        {0xE8}, Bytes(rel),
        t.rn >= 0 ? std::vector<uint8_t>{0x5A} : std::vector<uint8_t>{0x5A, 0x59},
    });
    if (t.rn >= 0) want = Concat({want, {0x8B, 0x0D}, Bytes(Address(&cpu->r[5]))});
    EXPECT_EQ(got, want);
    EXPECT_EQ(r.translationPc, 0x8C012340u);
  }
}

// The save and reload protocol, run: guest registers placed in host
// registers (or in memory), the handler called, the host registers read
// back; ESP and the registers the instruction does not write survive.
TEST(HandlerFallback, RegistersAroundTheCall) {
  struct {
    const char* what;
    uint16_t opcode;  // n = 2, m = 3
    int8_t hn, hm;    // host registers of R2 and R3, -1: memory
    uint32_t r2, r3;  // before
    uint32_t wantR2, wantR3;
  } const table[] = {
      {"xtrct, both in memory", 0x223D, -1, -1, 0x11223344, 0xAABBCCDD, 0xCCDD1122, 0xAABBCCDD},
      {"xtrct, Rn in ECX, Rm in EDX", 0x223D, E_X86_ECX, E_X86_EDX, 0x11223344, 0xAABBCCDD,
       0xCCDD1122, 0xAABBCCDD},
      {"xtrct, Rn in ESI, Rm in ECX", 0x223D, E_X86_ESI, E_X86_ECX, 0x11223344, 0xAABBCCDD,
       0xCCDD1122, 0xAABBCCDD},
      {"xtrct, Rn in EDX, Rm in memory", 0x223D, E_X86_EDX, -1, 0x11223344, 0xAABBCCDD,
       0xCCDD1122, 0xAABBCCDD},
      {"mov.l @r3+,r2 in EBX and EBP", 0x6236, E_X86_EBX, E_X86_EBP, 0, 0x8C100000, 0xCAFEF00D,
       0x8C100004},
      {"mov.l @r3+,r2 in ECX and EDX", 0x6236, E_X86_ECX, E_X86_EDX, 0, 0x8C100000, 0xCAFEF00D,
       0x8C100004},
      {"swap.w r3,r2 in EDI, r3 in EDX", 0x6239, E_X86_EDI, E_X86_EDX, 0, 0x12345678, 0x56781234,
       0x12345678},
  };
  static uint32_t results[8];  // ECX EDX EBX EBP ESI EDI, ESP before, ESP after
  for (const auto& t : table) {
    SCOPED_TRACE(t.what);
    CRecompilerMachine m;
    CRecompiler& r = g_recompiler;
    memcpy(RamPointer(0x8C100000), "\x0D\xF0\xFE\xCA", 4);
    // Host registers that hold no guest register get a sentinel.
    const int order[6] = {E_X86_ECX, E_X86_EDX, E_X86_EBX, E_X86_EBP, E_X86_ESI, E_X86_EDI};
    int8_t regMap[16];
    memset(regMap, -1, sizeof regMap);
    regMap[2] = t.hn;
    regMap[3] = t.hm;
    m.cpu->r[2] = t.hn >= 0 ? 0xDEAD0002 : t.r2;  // a held register's memory word is stale
    m.cpu->r[3] = t.hm >= 0 ? 0xDEAD0003 : t.r3;
    TBlockNode* node = r.AllocateBlockNode();
    for (int h : order) {
      uint32_t v = 0x5E000000u + h;
      if (h == t.hn) v = t.r2;
      if (h == t.hm) v = t.r3;
      r.MovRegImm(1, h, v);
    }
    r.MovMemReg(1, E_X86_ESP, kModeAbsolute, Address(&results[6]));
    r.translationPc = kPc;
    r.EmitHandlerCall(t.opcode, m.cpu->GetDescriptor(t.opcode), regMap);
    r.MovMemReg(1, E_X86_ESP, kModeAbsolute, Address(&results[7]));
    for (int i = 0; i < 6; ++i) r.MovMemReg(1, order[i], kModeAbsolute, Address(&results[i]));
    r.Ret();
    CallBlockWithEax(r.codeBuffer + node->codeOffset);
    EXPECT_EQ(results[6], results[7]) << "ESP moved";
    for (int i = 0; i < 6; ++i) {
      const int h = order[i];
      uint32_t want = 0x5E000000u + h;
      if (h == t.hn) want = t.wantR2;
      if (h == t.hm) want = t.wantR3;
      EXPECT_EQ(results[i], want) << "host register " << h;
    }
    EXPECT_EQ(m.cpu->r[2], t.wantR2);
    EXPECT_EQ(m.cpu->r[3], t.wantR3);
    EXPECT_EQ(m.cpu->pc, kPc + 2);  // the handler ran at the address given
  }
}

// The GBR loads and MOVA write R0 although their descriptors name no R0
// operand: a host register holding R0 must come back with the handler's
// value (and the CSh4 keep it), or the stale value is used and stored later.
TEST(HandlerFallback, ImplicitR0OutputsAreReloaded) {
  struct {
    const char* what;
    uint16_t opcode;
    int8_t host;  // host register of R0
    uint32_t want;
  } const table[] = {
      {"mova @(1,pc),r0 in ECX", 0xC701, E_X86_ECX, kPc + 8},
      {"mova @(1,pc),r0 in ESI", 0xC701, E_X86_ESI, kPc + 8},
      {"mov.l @(0,gbr),r0 in EDX", 0xC600, E_X86_EDX, 0xCAFEF00D},
      {"mov.w @(2,gbr),r0 in EBX", 0xC502, E_X86_EBX, 0xFFFFBEEF},
      {"mov.b @(7,gbr),r0 in EDI", 0xC407, E_X86_EDI, 0xFFFFFF80},
  };
  static uint32_t result;
  for (const auto& t : table) {
    SCOPED_TRACE(t.what);
    CRecompilerMachine m;
    CRecompiler& r = g_recompiler;
    memcpy(RamPointer(0x8C100000), "\x0D\xF0\xFE\xCA\xEF\xBE\x00\x80", 8);
    m.cpu->gbr = 0x8C100000;
    m.cpu->r[0] = 0xDEAD0000;  // the held register's memory word is stale
    int8_t regMap[16];
    memset(regMap, -1, sizeof regMap);
    regMap[0] = t.host;
    TBlockNode* node = r.AllocateBlockNode();
    r.MovRegImm(1, t.host, 0x5E000000);
    r.translationPc = kPc;
    r.EmitHandlerCall(t.opcode, m.cpu->GetDescriptor(t.opcode), regMap);
    r.MovMemReg(1, t.host, kModeAbsolute, Address(&result));
    r.Ret();
    CallBlockWithEax(r.codeBuffer + node->codeOffset);
    EXPECT_EQ(result, t.want);
    EXPECT_EQ(m.cpu->r[0], t.want);
  }
}

// The same in a loop region, whose static cache holds R0 from the entry and
// stores it at every exit: mova; cmp/eq #0x55,r0; bf back.
TEST(HandlerFallback, ImplicitR0OutputSurvivesTheLoopExit) {
  CRecompilerMachine m;
  RunThroughHandlers(m.cpu, {0xC701, 0x8855, Bf(kPc + 4, kPc)});
  m.LoadCode(kPc, {0xC701, 0x8855, Bf(kPc + 4, kPc), kNop});
  m.cpu->r[0] = 0x12345678;
  m.RunBlockAt(kPc);
  const uint8_t* code = g_recompiler.LookupBlock(kPc);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(NodeOf(code)->flags & 1, 1u);
  EXPECT_EQ(m.cpu->r[0], kPc + 8);
  EXPECT_EQ(m.cpu->pc, kPc);  // R0 is not 0x55: BF taken
}

// Every slot has a translator: the moves, the integer arithmetic, the
// branches, the system instructions and the floating-point unit their own
// (37, 43, 12, 48 and 27 kinds, every one the instruction table marks as
// translated), every other kind the handler call.
TEST(HandlerFallback, EverySlotTranslates) {
  CRecompilerMachine m;
  int moves = 0, alu = 0, branches = 0, system = 0, fpu = 0;
  for (int slot = 0; slot < kSh4OpCount; ++slot) {
    const TSh4OpDesc& d = g_sh4OpDescs[slot];
    const TSh4Translator t = g_recompiler.translators[slot];
    if (t == &CRecompiler::TranslateMove) {
      ++moves;
    } else if (t == &CRecompiler::TranslateAlu) {
      ++alu;
    } else if (t == &CRecompiler::TranslateBranch) {
      ++branches;
    } else if (t == &CRecompiler::TranslateSystem) {
      ++system;
    } else if (t == &CRecompiler::TranslateFloat) {
      ++fpu;
    } else {
      EXPECT_TRUE(t == &CRecompiler::EmitHandlerFallback) << slot << " " << d.pattern;
    }
    if (t != &CRecompiler::EmitHandlerFallback) {
      EXPECT_TRUE(Sh4SlotHasTranslator(slot)) << slot;
    }
    EXPECT_NE(m.cpu->handlers[slot], nullptr) << slot;
  }
  EXPECT_EQ(moves, 37);
  EXPECT_EQ(alu, 43);
  EXPECT_EQ(branches, 12);
  EXPECT_EQ(system, 48);
  EXPECT_EQ(fpu, 27);
}

// A translator given an instruction it has no code for (the table and the
// translators disagree) stops the program instead of quietly calling the
// handler.
TEST(HandlerFallbackDeathTest, ATranslatorWithoutCodeForTheSlotIsFatal) {
  const struct {
    TSh4Translator translator;
    uint16_t opcode;
  } cases[] = {
      {&CRecompiler::TranslateAlu, 0x6129},     // swap.w r2,r1
      {&CRecompiler::TranslateMove, 0x3128},    // sub r2,r1
      {&CRecompiler::TranslateSystem, 0x0019},  // div0u
      {&CRecompiler::TranslateFloat, 0xF0FD},   // fsca fpul,dr0
      {&CRecompiler::TranslateBranch, 0x0009},  // nop
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          CRecompilerMachine m;
          m.LoadCode(kPc, {c.opcode, 0x001B});
          m.cpu->pc = kPc;
          g_recompiler.translators[m.cpu->decodeTable[c.opcode]] = c.translator;
          g_recompiler.CompileBlock(E_BLOCK_MULTI_ACCESS);
        },
        ::testing::ExitedWithCode(255), "has no code for it")
        << std::hex << c.opcode;
  }
}

// ---------------------------------------------------------------------------
// Room in the code buffer

// Every instruction kind, in a straight region and in a loop region with a
// loop pointer (both paths compiled), the loop also as a block whose every
// access is direct (guarded), each filled with as many of that instruction
// as a region takes; `visit` sees each compiled block.
struct TCompiledBlock {
  std::string what;
  const uint8_t* code;
  uint32_t length;  // codeLength
  uint32_t bytes;   // all the compile wrote, header included
};

template <typename TVisit>
void CompileEveryKind(CRecompilerMachine& m, TVisit visit) {
  constexpr uint32_t kBase = 0x8C040000;
  constexpr int kFill = 96;
  for (int slot = 0; slot < kSh4OpCount; ++slot) {
    const TSh4OpDesc& d = g_sh4OpDescs[slot];
    uint32_t fixed = 0;
    for (int i = 0; i < 16; ++i)
      if (d.pattern[i] == '1') fixed |= 0x8000u >> i;
    // Every operand field set (R15, FR15, the largest displacement), then
    // every one clear.
    for (uint32_t operands : {0xFFFFu, 0x0000u}) {
      const uint16_t x = static_cast<uint16_t>(
          fixed | (operands & (d.m.mask | d.n.mask | d.i.mask | d.d.mask)));
      ASSERT_EQ(m.cpu->decodeTable[x], slot);
      for (int variant = 0; variant < 3; ++variant) {
        // A straight profiler block, a profiler loop (a loop path with R4
        // as its pointer), and a loop whose every access is direct.
        const bool loop = variant > 0;
        const TBlockKind kind = variant == 2 ? E_BLOCK_SYSTEM_MEM_ACCESS : E_BLOCK_PROFILER;
        std::vector<uint16_t> code;
        if (loop) code.push_back(MovLPostInc(4, 3));
        for (int i = 0; i < kFill; ++i) code.push_back(x);
        if (loop) {
          code.push_back(0x8F00 | Disp(kBase + 2 * code.size(), kBase, 0xFF));  // bf/s
          code.push_back(x);
        }
        code.push_back(0);
        m.LoadCode(kBase, code);
        m.cpu->r[4] = 0x8C100000;
        g_recompiler.largestCompile = 0;
        m.cpu->pc = kBase;
        const uint8_t* block = g_recompiler.CompileBlock(kind);
        char what[64];
        snprintf(what, sizeof what, "%s %04X (%s)", d.pattern, x,
                 variant == 2 ? "direct loop" : loop ? "loop" : "straight");
        visit(TCompiledBlock{what, block, NodeOf(block)->codeLength, g_recompiler.largestCompile});
      }
    }
  }
}

// The largest compile, over every instruction kind: the margin kept before
// each compile must hold twice that.
TEST(BlockRoom, MarginCoversTheLargestCompile) {
  CRecompilerMachine m;
  uint32_t largest = 0;
  std::string largestWhat;
  CompileEveryKind(m, [&](const TCompiledBlock& b) {
    if (b.bytes > largest) {
      largest = b.bytes;
      largestWhat = b.what;
    }
  });
  RecordProperty("LargestCompileBytes", static_cast<int>(largest));
  RecordProperty("LargestCompileOf", largestWhat);
  printf("largest compile: %u bytes, %s\n", largest, largestWhat.c_str());
  EXPECT_GT(largest, 0u);
  EXPECT_GE(kCompileCodeMargin, 2 * largest) << largestWhat;
}

// The same blocks decoded by objdump: exactly codeLength bytes of valid
// instructions, and every jump inside a block lands on an instruction.
TEST(BlockCode, EveryBlockDecodesWithItsJumpsOnInstructions) {
  CRecompilerMachine m;
  CScratchDir dir("tolvena_blocks");
  ASSERT_TRUE(dir.ok());
  std::vector<TCompiledBlock> blocks;
  std::string files;
  CompileEveryKind(m, [&](const TCompiledBlock& b) {
    const std::string name = "b" + std::to_string(blocks.size()) + ".bin";
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(b.code, 1, b.length, f);
    fclose(f);
    blocks.push_back(b);
    files += " " + name;
  });
  const std::string command =
      "objdump -D -z -b binary -m i386 -M intel --insn-width=16" + files + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // Per file: the instruction starts, the end of the last instruction, the
  // jump targets and anything objdump could not decode.
  struct TDecoded {
    std::vector<uint32_t> starts;
    std::vector<uint32_t> targets;
    uint32_t end = 0;
    std::string bad;
  };
  std::vector<TDecoded> decoded(blocks.size());
  int current = -1;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    unsigned index;
    if (sscanf(line, "b%u.bin:", &index) == 1 && index < blocks.size()) {
      current = static_cast<int>(index);
      continue;
    }
    unsigned offset;
    int used = 0;
    if (current < 0 || sscanf(line, " %x:%n", &offset, &used) != 1 || used == 0) continue;
    TDecoded& d = decoded[current];
    // "  off:\tbytes\tmnemonic operands"
    const char* bytes = strchr(line, '\t');
    if (!bytes) continue;
    const char* text = strchr(bytes + 1, '\t');
    // The byte column is padded to the instruction width: count the bytes.
    uint32_t length = 0;
    for (const char* c = bytes + 1; *c && c != text; ++c)
      if (isxdigit(static_cast<unsigned char>(c[0])) && isxdigit(static_cast<unsigned char>(c[1]))) {
        ++length;
        ++c;
      }
    d.starts.push_back(offset);
    d.end = offset + length;
    if (!text || strstr(text, "(bad)")) d.bad += line;
    if (text && (text[1] == 'j' || strncmp(text + 1, "call", 4) == 0)) {
      unsigned target;
      const char* hex = strstr(text, "0x");
      if (hex && sscanf(hex, "%x", &target) == 1) d.targets.push_back(target);
    }
  }
  pclose(pipe);
  uint32_t inside = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const TDecoded& d = decoded[i];
    SCOPED_TRACE(blocks[i].what);
    EXPECT_EQ(d.bad, "");
    EXPECT_EQ(d.end, blocks[i].length);
    for (uint32_t target : d.targets) {
      if (target >= blocks[i].length) continue;  // host code, the stub
      ++inside;
      EXPECT_TRUE(std::binary_search(d.starts.begin(), d.starts.end(), target))
          << "a jump to 0x" << std::hex << target << " is inside an instruction";
    }
  }
  // Prologues, pointer checks and exits jump inside every block.
  EXPECT_GT(inside, 4 * blocks.size());
}

// A compile that reaches the end of the code buffer: the box, every block
// discarded, and the block compiled again at the start of the buffer -- it
// runs correctly, and nothing was written past the capacity.
TEST(BlockRoom, OverrunFlushesAndCompilesAgain) {
  CRecompilerMachine m;
  CRecompiler& r = g_recompiler;
  m.LoadCode(0x8C000200, {AddImm(1, 1)});
  m.RunBlockAt(0x8C000200);
  ASSERT_NE(r.LookupBlock(0x8C000200), nullptr);
  memset(r.codeBuffer + kCodeCapacity, 0xEE, kCodeBufferSize - kCodeCapacity);

  std::vector<uint16_t> code(40, AddImm(1, 2));
  m.LoadCode(kPc, code);
  m.cpu->r[1] = 0;
  r.compileCodeMargin = 0;  // compile where the margin would have flushed
  r.codeSize = kCodeCapacity - 200;
  testing::internal::CaptureStderr();
  m.RunBlockAt(kPc);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("dynaBufferOverrun: chungo"), std::string::npos) << log;
  EXPECT_FALSE(r.bufferOverrun);
  EXPECT_EQ(m.cpu->r[1], 80u);
  EXPECT_EQ(m.cpu->pc, kPc + 80);
  EXPECT_EQ(r.LookupBlock(0x8C000200), nullptr);
  EXPECT_EQ(r.LookupBlock(kPc), r.codeBuffer + kBlockHeaderSize);
  EXPECT_EQ(NodeCount(), 1u);
  for (uint32_t i = kCodeCapacity; i < kCodeBufferSize; ++i)
    ASSERT_EQ(r.codeBuffer[i], 0xEE) << "written past the capacity at " << i;
  // And it keeps running.
  m.RunBlockAt(kPc);
  EXPECT_EQ(m.cpu->r[1], 160u);
}

// A prologue that has its block recompiled while the cache is full: the
// compile flushes and writes the new block from the start of the buffer,
// over the old block and its prologue.  The jump to the new code is made
// from the stub in the dispatcher's buffer, so nothing still to run is
// overwritten.
TEST(BlockRoom, PrologueRecompileSurvivesAFlush) {
  CRecompilerMachine m;
  CRecompiler& r = g_recompiler;
  // A first block, so that the one under test does not start the buffer.
  m.LoadCode(0x8C000300, {AddImm(1, 0)});
  m.RunBlockAt(0x8C000300);
  const uint32_t pc = 0x8C000200;  // multi-access: the self-check prologue only
  // Handler calls make the rewritten block long enough to cover the prologue.
  RunThroughHandlers(m.cpu, {AddImm(1, 1)});
  m.LoadCode(pc, {AddImm(1, 1), AddImm(1, 1)});
  m.cpu->r[1] = 0;
  m.RunBlockAt(pc);
  uint8_t* code = r.LookupBlock(pc);
  ASSERT_GT(code, r.codeBuffer + kBlockHeaderSize);
  // Its prologue sends a recompile to the stub: a JMP rel32 there.
  const uint8_t* jump = nullptr;
  for (const uint8_t* p = code; p < code + 64 && !jump; ++p) {
    int32_t rel;
    memcpy(&rel, p + 1, 4);
    if (*p == 0xE9 && p + 5 + rel == g_recompileStub) jump = p;
  }
  ASSERT_NE(jump, nullptr) << "no jump to the recompile stub in the prologue";

  // Guest code rewritten, longer now, and the buffer so full that the
  // recompile flushes first.
  m.LoadCode(pc, {AddImm(1, 16), AddImm(1, 1), AddImm(1, 1), AddImm(1, 1), AddImm(1, 1),
                  AddImm(1, 1)});
  r.codeSize = kCodeCapacity - r.compileCodeMargin;
  m.RunBlockAt(pc);
  EXPECT_EQ(m.cpu->r[1], 2u + 16 + 5);
  uint8_t* fresh = r.LookupBlock(pc);
  EXPECT_EQ(fresh, r.codeBuffer + kBlockHeaderSize);  // the buffer starts again
  // The new code covers the old prologue's jump.
  EXPECT_GT(fresh + NodeOf(fresh)->codeLength, jump + 5);
  EXPECT_EQ(NodeCount(), 1u);
  m.RunBlockAt(pc);
  EXPECT_EQ(m.cpu->r[1], 2u + 2 * (16 + 5));
}

}  // namespace
