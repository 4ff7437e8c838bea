// Region analysis over small SH-4 programs placed in guest RAM.
//
// The programs are assembled at test time with binutils' SH-4 assembler, so
// every branch displacement comes from an independent encoder; the expected
// regions, blocks and register sets are worked out by hand from the SH-4
// instruction semantics.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler/region_analyzer.h"
#include "sh4/sh4.h"
#include "support/reg_text.h"
#include "support/scratch_dir.h"

namespace {

constexpr uint32_t kBase = 0x8C010000;  // where the programs are placed

// Assembles SH-4 source (little-endian) in the working directory and returns
// its .text as halfwords; empty with a message on failure.
std::vector<uint16_t> Assemble(const std::string& source, std::string* error) {
  {
    std::ofstream out("snippet.s");
    out << source << "\n";
  }
  const int rc = system(
      "sh4-linux-gnu-as -little -o snippet.o snippet.s > as.log 2>&1 && "
      "sh4-linux-gnu-objcopy -O binary -j .text snippet.o snippet.bin >> as.log 2>&1");
  std::vector<uint16_t> words;
  if (rc != 0) {
    std::ifstream log("as.log");
    std::stringstream text;
    text << log.rdbuf();
    *error = "assembler failed: " + text.str();
    return words;
  }
  std::ifstream in("snippet.bin", std::ios::binary);
  unsigned char b[2];
  while (in.read(reinterpret_cast<char*>(b), 2)) words.push_back(b[0] | b[1] << 8);
  return words;
}

// The region's reached slots from the entry to endPc: 'x' reached, '.' not.
std::string ReachedText(const TCodeRegion& g) {
  std::string s;
  for (uint32_t slot = 0; slot <= (g.endPc - g.startPc) / 2; ++slot)
    s += g.reached.test(slot) ? 'x' : '.';
  return s;
}

std::string LeaderText(const TCodeRegion& g) {
  std::string s;
  for (uint32_t slot = 0; slot <= (g.endPc - g.startPc) / 2; ++slot)
    s += g.leaders.test(slot) ? 'x' : '.';
  return s;
}

// The normal blocks: "start-end" as hex offsets from the entry, "H" for a
// loop header, "L" for a loop body, then ">" and the successors (block
// numbers in address order, X for the exit sentinel).
std::string BlockText(const TCodeRegion& g) {
  std::string s;
  char buf[64];
  for (uint32_t i = 1; i + 1 < g.blockCount; ++i) {
    const TBasicBlock* b = g.byAddress[i];
    snprintf(buf, sizeof buf, "%s%x-%x", s.empty() ? "" : " ", b->startPc - g.startPc,
             b->endPc - g.startPc);
    s += buf;
    if (b->flags & E_BASIC_BLOCK_LOOP_HEADER) s += 'H';
    if (b->flags & E_BASIC_BLOCK_IN_LOOP) s += 'L';
    s += '>';
    for (size_t k = 0; k < b->successors.size(); ++k) {
      const TBasicBlock* t = b->successors[k];
      if (k) s += ',';
      if (t->kind == E_BASIC_BLOCK_EXIT) {
        s += 'X';
      } else {
        for (uint32_t j = 0; j < g.blockCount; ++j)
          if (g.byAddress[j] == t) s += std::to_string(j);
      }
    }
  }
  return s;
}

class RegionAnalyzerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.reset(new CScratchDir("region_test"));
    ASSERT_TRUE(scratch_->ok());
    if (!g_sh4) g_sh4 = new CSh4;
    g_sh4->BuildDecodeTable();
    ASSERT_EQ(MemoryMap::Init(), 0);
    for (int r = 0; r < 16; ++r) g_sh4->r[r] = 0;
    g_sh4->stopCode = 0;
    analyzer_.reset(new CRegionAnalyzer);
    analyzer_->Init(g_sh4, 100);
  }
  void TearDown() override {
    analyzer_.reset();
    scratch_.reset();
  }

  // Assembles `source` into RAM at `at`.
  void Place(const std::string& source, uint32_t at = kBase) {
    std::string error;
    std::vector<uint16_t> words = Assemble(source, &error);
    ASSERT_FALSE(words.empty()) << error;
    for (size_t i = 0; i < words.size(); ++i) Write16(at + 2 * i, words[i]);
  }

  const TCodeRegion& Analyse(uint32_t pc = kBase) {
    TCodeRegion* g = analyzer_->BuildRegion(pc);
    analyzer_->Analyze(g);
    return *g;
  }

  // Structural invariants every region must satisfy, whatever the code.
  void CheckWellFormed(const TCodeRegion& g) {
    ASSERT_GE(g.blockCount, 2u);
    ASSERT_LE(g.blockCount, TCodeRegion::kMaxBlocks);
    ASSERT_GE(g.endPc, g.startPc);
    ASSERT_LE(g.endPc - g.startPc, analyzer_->regionLimit + 2);
    EXPECT_EQ(g.byAddress[0]->kind, E_BASIC_BLOCK_ENTRY);
    EXPECT_EQ(g.byAddress[g.blockCount - 1]->kind, E_BASIC_BLOCK_EXIT);
    std::set<const TBasicBlock*> seen;
    for (uint32_t i = 0; i < g.blockCount; ++i) {
      ASSERT_NE(g.byDfs[i], nullptr) << "byDfs " << i;
      seen.insert(g.byDfs[i]);
    }
    EXPECT_EQ(seen.size(), g.blockCount);
    // Nothing beyond the end is reached.
    const uint32_t last = (g.endPc - g.startPc) / 2;
    for (uint32_t slot = last + 1; slot < TCodeRegion::kSlots; ++slot)
      ASSERT_FALSE(g.reached.test(slot)) << "slot " << slot;
    // Every reached instruction lies in exactly one normal block, in order.
    uint32_t covered = 0;
    uint32_t previousEnd = 0;
    for (uint32_t i = 1; i + 1 < g.blockCount; ++i) {
      const TBasicBlock* b = g.byAddress[i];
      EXPECT_EQ(b->kind, E_BASIC_BLOCK_NORMAL);
      ASSERT_LE(b->startPc, b->endPc);
      if (i > 1) {
        EXPECT_GT(b->startPc, previousEnd);
      }
      previousEnd = b->endPc;
      EXPECT_TRUE(g.IsReached(b->startPc));
      EXPECT_TRUE(g.IsReached(b->endPc));
      for (uint32_t k = 0; k <= (b->endPc - b->startPc) / 2; ++k)
        covered += g.IsReached(b->startPc + 2 * k);
    }
    EXPECT_EQ(covered, g.reached.count());
    // The code of a block that can run on into the next instruction is
    // followed by the code of that instruction.
    for (uint32_t i = 1; i + 2 < g.blockCount; ++i) {
      const TBasicBlock* b = g.byAddress[i];
      uint32_t at = b->endPc;
      uint32_t op = FetchOpcode(at);
      if (at > b->startPc) {
        const TSh4OpDesc* d = g_sh4->GetDescriptor(FetchOpcode(at - 2));
        if (d && (d->flags & E_OP_DELAYED)) at -= 2;
      }
      op = FetchOpcode(at);
      const TSh4OpDesc* d = g_sh4->GetDescriptor(op);
      if (!d || d->index == E_SH4_BRA || (d->flags & (E_OP_DYNAMIC_TARGET | E_OP_ENDS_REGION)))
        continue;
      EXPECT_EQ(g.byAddress[i + 1]->startPc, b->endPc + 2)
          << "block " << i << " falls through into a hole";
    }
    // Edges are mirrored.
    for (uint32_t i = 0; i < g.blockCount; ++i) {
      const TBasicBlock* b = g.byAddress[i];
      for (const TBasicBlock* s : b->successors) {
        int back = 0;
        for (const TBasicBlock* p : s->predecessors) back += p == b;
        EXPECT_GT(back, 0);
      }
    }
    if (!g.IsLoopRegion()) {
      for (uint32_t slot = 0; slot < TCodeRegion::kSlots; ++slot)
        ASSERT_EQ(g.pointerMasks[slot], 0u);
      EXPECT_EQ(g.LoopPointers(), 0u);
    }
    for (uint32_t slot = 0; slot < TCodeRegion::kSlots; ++slot)
      ASSERT_EQ(g.pointerMasks[slot] >> 16, 0u);
  }

  std::unique_ptr<CScratchDir> scratch_;
  std::unique_ptr<CRegionAnalyzer> analyzer_;
};

// ---------------------------------------------------------------------------
// Region shapes

struct TShapeCase {
  const char* name;
  const char* source;
  bool loop;
  const char* reached;  // ReachedText
  const char* blocks;   // BlockText
};

const TShapeCase kShapes[] = {
    // Straight regions stop at the first branch, with its delay slot.
    {"bt", "mov #1,r1\n add r1,r2\n bt 1f\n mov #2,r3\n1: rts\n nop", false, "xxx", "0-4>X"},
    {"bf", "mov #1,r1\n bf 1f\n mov #2,r3\n1: rts\n nop", false, "xx", "0-2>X"},
    {"bt/s", "mov #1,r1\n bt/s 1f\n mov #4,r4\n mov #2,r3\n1: rts\n nop", false, "xxx",
     "0-4>X"},
    {"bf/s", "bf/s 1f\n mov #4,r4\n mov #2,r3\n1: rts\n nop", false, "xx", "0-2>X"},
    {"bra", "mov #1,r1\n bra 1f\n mov #4,r4\n mov #2,r3\n1: rts\n nop", false, "xxx",
     "0-4>X"},
    // Region-ending instructions end after themselves and their slots.
    {"jsr", "mov #1,r1\n jsr @r2\n nop\n mov #2,r3", false, "xxx", "0-4>X"},
    {"jmp", "jmp @r2\n nop\n mov #2,r3", false, "xx", "0-2>X"},
    {"bsr", "bsr 1f\n nop\n mov #2,r3\n1: rts\n nop", false, "xx", "0-2>X"},
    {"bsrf", "bsrf r2\n nop\n mov #2,r3", false, "xx", "0-2>X"},
    {"rts", "rts\n nop\n mov #2,r3", false, "xx", "0-2>X"},
    {"sleep", "mov #1,r1\n sleep\n mov #2,r3", false, "xx", "0-2>X"},
    {"trapa", "trapa #3\n mov #2,r3", false, "x", "0-0>X"},
    {"lds fpscr", "lds r1,fpscr\n mov #2,r3", false, "x", "0-0>X"},
    {"lds.l fpscr", "lds.l @r1+,fpscr\n mov #2,r3", false, "x", "0-0>X"},
    {"frchg", "frchg\n mov #2,r3", false, "x", "0-0>X"},
    {"fschg", "fschg\n mov #2,r3", false, "x", "0-0>X"},
    // BRAF and RTE end their path (straight here).
    {"braf", "braf r3\n nop\n mov #2,r3", false, "xx", "0-2>X"},
    {"rte", "rte\n nop\n mov #2,r3", false, "xx", "0-2>X"},
    // Loops back to the entry.
    {"self bf", "0: dt r1\n bf 0b\n rts\n nop", true, "xx", "0-2HL>X,1"},
    {"self bt at entry", "0: bt 0b\n rts\n nop", true, "x", "0-0HL>X,1"},
    {"bf/s with slot", "0: mov.l @r4+,r0\n dt r1\n bf/s 0b\n add r0,r2\n rts\n nop", true,
     "xxxx", "0-6HL>X,1"},
    {"bra back", "0: add #1,r1\n cmp/eq r1,r2\n bt 1f\n bra 0b\n nop\n1: rts\n nop", true,
     "xxxxx", "0-4HL>2,X 6-8L>1,X"},
    // Every path followed; the region ends at the furthest latch.
    {"if inside", "0: tst r0,r0\n bt 1f\n add #1,r2\n1: dt r1\n bf 0b\n rts\n nop", true,
     "xxxxx", "0-2HL>2,3 4-4L>3 6-8L>X,1"},
    {"two latches", "0: dt r1\n bt 0b\n add #1,r2\n bf 0b\n mov #3,r3\n rts\n nop", true,
     "xxxx", "0-2HL>2,1 4-6L>X,1"},
    {"bra over data",
     "0: mov.l @r4,r1\n bra 1f\n nop\n .word 0xffff\n .word 0\n1: dt r2\n bf 0b\n rts\n nop",
     true, "xxx..xx", "0-4HL>2 a-cL>X,1"},
    // BRAF ends only its path; JSR ends the region (so no loop remains).
    {"braf in loop",
     "0: tst r0,r0\n bt 1f\n braf r3\n nop\n1: dt r1\n bf 0b\n rts\n nop", true, "xxxxxx",
     "0-2HL>2,3 4-6>X 8-aL>X,1"},
    {"jsr in loop", "0: tst r0,r0\n bt 1f\n jsr @r3\n nop\n1: dt r1\n bf 0b\n rts\n nop",
     false, "xx", "0-2>X"},
    // A branch into a delay slot leaves a straight line.
    {"into delay slot", "0: bt 1f\n bra 0b\n1: nop\n rts\n nop", false, "x", "0-0>X"},
    // A conditional branch whose fall-through does not decode: the region
    // ends at the branch, so no code runs on into what lies past the hole.
    {"hole after bf",
     "0: tst r0,r0\n bt 1f\n dt r1\n bf 0b\n .word 0\n1: add #1,r2\n bra 0b\n nop", true,
     "xxxx", "0-2HL>2,X 4-6L>X,1"},
};

class RegionShapeTest : public RegionAnalyzerTest,
                        public ::testing::WithParamInterface<TShapeCase> {};

TEST_P(RegionShapeTest, ReachedBlocksEdgesAndLoopMarks) {
  const TShapeCase& c = GetParam();
  Place(c.source);
  const TCodeRegion& g = Analyse();
  CheckWellFormed(g);
  EXPECT_EQ(g.IsLoopRegion(), c.loop);
  EXPECT_EQ(analyzer_->followBranches, c.loop ? 1 : 0);
  EXPECT_EQ(ReachedText(g), c.reached);
  EXPECT_EQ(BlockText(g), c.blocks);
  EXPECT_EQ(g.startPc, kBase);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RegionShapeTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<TShapeCase>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST_F(RegionAnalyzerTest, RegionEndingInstructionsSetTheEndLimit) {
  Place("mov #1,r1\n jsr @r2\n nop\n mov #2,r3");
  EXPECT_EQ(Analyse().endLimit, kBase + 4);
  Place("mov #1,r1\n sleep\n mov #2,r3");
  EXPECT_EQ(Analyse().endLimit, kBase + 2);
  // BRAF and RTE only end the path.
  Place("braf r3\n nop\n mov #2,r3");
  EXPECT_EQ(Analyse().endLimit, 0xFFFFFFFFu);
  Place("rte\n nop\n mov #2,r3");
  EXPECT_EQ(Analyse().endLimit, 0xFFFFFFFFu);
}

TEST_F(RegionAnalyzerTest, LeadersAndDepthFirstOrder) {
  // 0 tst; 2 bt 8; 4 braf; 6 nop; 8 dt; a bf 0; c rts; e nop
  Place("0: tst r0,r0\n bt 1f\n braf r3\n nop\n1: dt r1\n bf 0b\n rts\n nop");
  const TCodeRegion& g = Analyse();
  CheckWellFormed(g);
  EXPECT_EQ(LeaderText(g), "x.x.x.");
  ASSERT_EQ(g.blockCount, 5u);
  // Depth first from the entry, successors in list order: B1 visits B2
  // (fall-through) and leaves it first, then B3.
  EXPECT_EQ(g.byAddress[0]->dfsNumber, 0);
  EXPECT_EQ(g.byAddress[1]->dfsNumber, 1);
  EXPECT_EQ(g.byAddress[3]->dfsNumber, 2);
  EXPECT_EQ(g.byAddress[2]->dfsNumber, 3);
  EXPECT_EQ(g.byAddress[4]->dfsNumber, 4);
  for (uint32_t i = 0; i < g.blockCount; ++i) EXPECT_EQ(g.byDfs[g.byAddress[i]->dfsNumber], g.byAddress[i]);
  // Block 1's predecessors begin with the entry sentinel.
  ASSERT_EQ(g.byAddress[1]->predecessors.size(), 2u);
  EXPECT_EQ(g.byAddress[1]->predecessors[0], g.byAddress[0]);
  EXPECT_EQ(g.byAddress[1]->predecessors[1], g.byAddress[3]);
}

TEST_F(RegionAnalyzerTest, FollowBranchesSwitchesTheWalk) {
  // 0 bt 6; 2 mov; 4 rts(+slot 6)... the target at 8.
  Place("bt 1f\n mov #1,r1\n rts\n nop\n1: mov #2,r2\n rts\n nop");
  analyzer_->followBranches = 1;
  analyzer_->Discover(kBase, 0xFFFFFFFF);
  // The fall-through up to RTS and its slot; the target lies past the limit
  // that RTS set.
  EXPECT_EQ(ReachedText(analyzer_->region), "xxxx");
  EXPECT_EQ(LeaderText(analyzer_->region), ".x..");
  analyzer_->followBranches = 0;
  analyzer_->Discover(kBase, 0xFFFFFFFF);
  EXPECT_EQ(ReachedText(analyzer_->region), "x");

  // BRA: followed, its target is walked; not followed, the path ends at its
  // slot.
  Place("bra 1f\n nop\n mov #1,r1\n1: mov #2,r2\n rts\n nop");
  analyzer_->followBranches = 1;
  analyzer_->Discover(kBase, 0xFFFFFFFF);
  EXPECT_EQ(ReachedText(analyzer_->region), "xx.xxx");
  analyzer_->followBranches = 0;
  analyzer_->Discover(kBase, 0xFFFFFFFF);
  EXPECT_EQ(ReachedText(analyzer_->region), "xx");
}

TEST_F(RegionAnalyzerTest, DiscoverHonoursTheEndLimit) {
  Place(".rept 20\n nop\n .endr");
  analyzer_->followBranches = 0;
  analyzer_->Discover(kBase, kBase + 10);
  EXPECT_EQ(analyzer_->region.endPc, kBase + 10);
  EXPECT_EQ(ReachedText(analyzer_->region), "xxxxxx");
  // A delayed branch whose slot lies past the limit stays out with it.
  Place("nop\n nop\n bra 0f\n nop\n0: nop");
  analyzer_->Discover(kBase, kBase + 4);
  EXPECT_EQ(ReachedText(analyzer_->region), "xx");
  EXPECT_EQ(analyzer_->region.endPc, kBase + 2);
  // A limit below the entry gives an empty region, not an inverted one.
  analyzer_->Discover(kBase, kBase - 2);
  EXPECT_FALSE(analyzer_->region.reached.any());
  EXPECT_EQ(analyzer_->region.endPc, kBase);
}

TEST_F(RegionAnalyzerTest, InstructionsAboveALoweredLimitLeaveTheRegion) {
  // 0 bra 8; 2 nop; 4 jsr; 6 nop; 8 nop; a bt 4.  The walk reaches 8 and a
  // before the JSR at 4 lowers the limit to its slot.
  Place("bra 1f\n nop\n2: jsr @r1\n nop\n1: nop\n bt 2b");
  analyzer_->followBranches = 1;
  analyzer_->Discover(kBase, 0xFFFFFFFF);
  EXPECT_EQ(analyzer_->region.endPc, kBase + 6);
  EXPECT_EQ(ReachedText(analyzer_->region), "xxxx");
  EXPECT_EQ(analyzer_->region.reached.count(), 4u);
  EXPECT_FALSE(analyzer_->region.leaders.test(4));
  // The JSR's block can now be reached only through code that left the
  // region: the blocks report it, number it -1 and still list it in byDfs.
  ASSERT_FALSE(analyzer_->BuildBlocks());
  const TCodeRegion& g = analyzer_->region;
  ASSERT_EQ(g.blockCount, 4u);
  EXPECT_EQ(BlockText(g), "0-2>X 4-6>X");
  EXPECT_EQ(g.byAddress[2]->dfsNumber, -1);
  EXPECT_EQ(g.byDfs[0], g.byAddress[2]);
  for (uint32_t i = 0; i < g.blockCount; ++i) EXPECT_NE(g.byDfs[i], nullptr);
  // So the region is compiled as a straight line.
  const TCodeRegion& h = Analyse();
  CheckWellFormed(h);
  EXPECT_EQ(ReachedText(h), "xx");
}

// ---------------------------------------------------------------------------
// Limits and hostile code

TEST_F(RegionAnalyzerTest, TwoHundredBytesPlusOneDelaySlot) {
  Place(".rept 150\n nop\n .endr");
  const TCodeRegion& g = Analyse();
  CheckWellFormed(g);
  EXPECT_EQ(g.endPc, kBase + 200);  // the instruction at exactly +200 is taken
  EXPECT_EQ(g.reached.count(), 101u);

  Place(".rept 100\n nop\n .endr\n rts\n nop\n nop");
  const TCodeRegion& h = Analyse();
  CheckWellFormed(h);
  EXPECT_EQ(h.endPc, kBase + 202);  // RTS at +200 brings its slot
  EXPECT_EQ(h.reached.count(), 102u);

  // A latch more than 200 bytes away is not seen: a straight region.
  Place("0: .rept 110\n nop\n .endr\n bf 0b");
  const TCodeRegion& k = Analyse();
  CheckWellFormed(k);
  EXPECT_FALSE(k.IsLoopRegion());
  EXPECT_EQ(k.endPc, kBase + 200);
  EXPECT_EQ(k.reached.count(), 101u);
}

TEST_F(RegionAnalyzerTest, OversizedInstructionLimitIsClamped) {
  analyzer_->Init(g_sh4, 100000);
  Place(".rept 600\n nop\n .endr");
  const TCodeRegion& g = Analyse();
  CheckWellFormed(g);
  EXPECT_LT(g.reached.count(), TCodeRegion::kMaxBlocks - 2);
}

TEST_F(RegionAnalyzerTest, ZeroFilledMemoryGivesAnEmptyWellFormedRegion) {
  // RAM is cleared by the memory map: 0x0000 decodes to nothing.
  const TCodeRegion& g = Analyse(kBase + 0x1000);
  CheckWellFormed(g);
  EXPECT_TRUE(g.IsEmpty());
  EXPECT_FALSE(g.IsLoopRegion());
  EXPECT_EQ(g.blockCount, 2u);
  EXPECT_EQ(g.startPc, kBase + 0x1000);
  EXPECT_EQ(g.endPc, kBase + 0x1000);
  EXPECT_EQ(g.FirstNormalBlock()->kind, E_BASIC_BLOCK_EXIT);
  EXPECT_EQ(g.LiveIntoRegion(), 0u);
  ASSERT_EQ(g.byAddress[0]->successors.size(), 1u);
  EXPECT_EQ(g.byAddress[0]->successors[0], g.byAddress[1]);
}

TEST_F(RegionAnalyzerTest, UndecodableCodeEndsThePath) {
  Place("mov #1,r1\n add r1,r2\n .word 0\n mov #2,r3");
  const TCodeRegion& g = Analyse();
  CheckWellFormed(g);
  EXPECT_EQ(ReachedText(g), "xx");
  // An undecodable delay slot still belongs to its branch.
  Place("mov #1,r1\n rts\n .word 0\n nop");
  const TCodeRegion& h = Analyse();
  CheckWellFormed(h);
  EXPECT_EQ(ReachedText(h), "xxx");
  EXPECT_EQ(BlockText(h), "0-4>X");
  // The breakpoint opcode decodes to nothing as well.
  Place("mov #1,r1\n .word 0x004b");
  EXPECT_EQ(ReachedText(Analyse()), "x");
}

TEST_F(RegionAnalyzerTest, OddEntryIsEmpty) {
  // 0x6666 reads the same at every byte offset and decodes (mov.l @r6+,r6).
  Place(".rept 8\n .word 0x6666\n .endr");
  const TCodeRegion& g = Analyse(kBase + 1);
  CheckWellFormed(g);
  EXPECT_TRUE(g.IsEmpty());
  EXPECT_FALSE(g.IsVerifiedPointer(0, kBase + 1));
}

TEST_F(RegionAnalyzerTest, WildBranchTargetsAreIgnored) {
  // Targets far behind and far ahead of the entry, and a backward branch to
  // just before it.
  Place("0: nop\n bt 2f\n bf 0b\n bra 3f\n nop\n .org 0x100\n2: nop\n .org 0x7f0\n3: nop");
  const TCodeRegion& g = Analyse(kBase + 2);
  CheckWellFormed(g);
  EXPECT_FALSE(g.IsLoopRegion());
  EXPECT_EQ(ReachedText(g), "x");
}

// Guest code at the very top of the address space: the walk must neither
// wrap to address 0 nor index past its sets.
TEST_F(RegionAnalyzerTest, CodeAtTheTopOfTheAddressSpaceDoesNotWrap) {
  // Point the last 64 KB of instruction fetches at a page of RAM.
  struct TRestore {
    uint32_t saved = g_pageTables[ReadWord][0xFFFF];
    ~TRestore() { g_pageTables[ReadWord][0xFFFF] = saved; }
  } restore;
  g_pageTables[ReadWord][0xFFFF] =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_ram + 0x200000));
  struct TCase {
    const char* source;
    uint32_t at;
    const char* reached;
    bool loop;
  } cases[] = {
      {"nop\n nop\n nop\n nop", 0xFFFFFFF8, "xxxx", false},
      // The BRA at 0xFFFFFFFE would have its slot at 0: left out.
      {"nop\n nop\n nop\n bra 0f\n0: nop", 0xFFFFFFF8, "xxx", false},
      {"0: nop\n dt r1\n bf 0b\n nop", 0xFFFFFFF8, "xxx", true},
      {"nop", 0xFFFFFFFE, "x", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.source);
    std::string error;
    std::vector<uint16_t> words = Assemble(c.source, &error);
    ASSERT_FALSE(words.empty()) << error;
    uint8_t* page = g_ram + 0x200000;
    memset(page, 0, 0x10000);
    for (size_t i = 0; i < words.size(); ++i) {
      const uint32_t off = (c.at + 2 * i) & 0xFFFF;
      if (c.at + 2 * i < c.at) break;  // past the top
      page[off] = words[i] & 0xFF;
      page[off + 1] = words[i] >> 8;
    }
    const TCodeRegion& g = Analyse(c.at);
    CheckWellFormed(g);
    EXPECT_EQ(ReachedText(g), c.reached);
    EXPECT_EQ(g.IsLoopRegion(), c.loop);
  }
}

TEST_F(RegionAnalyzerTest, LookAheadIntoUnmappedMemoryLeavesNoStopCode) {
  // The first page whose instruction fetches reach the unmapped handler.
  const uint32_t unmapped =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&Unmapped::Read)) | 0x80000000u;
  uint32_t page = 0;
  while (page < 0x10000 && g_pageTables[ReadWord][page] != unmapped) ++page;
  ASSERT_LT(page, 0x10000u);
  g_sh4->stopCode = 0;
  const TCodeRegion& g = Analyse(page << 16);
  CheckWellFormed(g);
  EXPECT_TRUE(g.IsEmpty());
  EXPECT_EQ(g_sh4->stopCode, 0u);
}

// Random halfwords, with branches mixed in so that loops and holes appear:
// the analysis always ends with a well-formed region.
TEST_F(RegionAnalyzerTest, RandomCodeAlwaysGivesAWellFormedRegion) {
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const uint16_t kBranchy[] = {0x8B00, 0x8900, 0x8F00, 0x8D00, 0xA000};
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    for (uint32_t i = 0; i < 160; ++i) {
      uint32_t v = next();
      uint16_t op;
      switch (v % 8) {
        case 0: op = 0; break;
        case 1:  // a branch mostly backwards, a few instructions away
        case 2: {
          const uint16_t base = kBranchy[(v >> 3) % 5];
          const int d = static_cast<int>((v >> 8) % 24) - 18;
          op = base == 0xA000 ? (0xA000 | (d & 0xFFF)) : (base | (d & 0xFF));
          break;
        }
        case 3: op = 0x0009; break;  // nop
        default: op = static_cast<uint16_t>(v >> 4); break;
      }
      Write16(kBase + 2 * i, op);
    }
    for (int r = 0; r < 16; ++r) g_sh4->r[r] = (next() & 1) ? 0x8C000000 + (next() & 0xFFFF) : next();
    const uint32_t entry = kBase + 2 * (next() % 60);
    const TCodeRegion& g = Analyse(entry);
    CheckWellFormed(g);
    if (HasFatalFailure()) return;
  }
}

// ---------------------------------------------------------------------------
// Def/use and liveness

TEST_F(RegionAnalyzerTest, DefUseAndLivenessOfASmallLoop) {
  // mov.l @r4+,r0 writes r0 first; add r0,r2 then reads it.
  Place("0: mov.l @r4+,r0\n add r0,r2\n dt r1\n bf 0b\n rts\n nop");
  const TCodeRegion& g = Analyse();
  CheckWellFormed(g);
  ASSERT_EQ(g.blockCount, 3u);
  const TBasicBlock* b = g.byAddress[1];
  EXPECT_EQ(RegText(b->defMask), "r0");
  EXPECT_EQ(RegText(b->useMask), "r1,r2,r4");
  EXPECT_EQ(RegText(b->liveIn), "r1,r2,r4");
  EXPECT_EQ(RegText(g.LiveIntoRegion()), "r1,r2,r4");
}

TEST_F(RegionAnalyzerTest, DefUseFollowsTheFlags) {
  struct TCase {
    const char* source;
    const char* def;
    const char* use;
  } cases[] = {
      {"mov r3,r5\n rts\n nop", "r5", "r3"},
      {"add r3,r5\n rts\n nop", "-", "r3,r5"},
      {"mov.l @(r0,r4),r6\n rts\n nop", "r6", "r0,r4"},
      {"and #1,r0\n rts\n nop", "-", "r0"},                // R0 in and out
      {"mov.b @(4,r3),r0\n rts\n nop", "r0", "r3"},        // R0 written only
      {"mov.l r0,@(8,gbr)\n rts\n nop", "-", "r0"},
      {"mov r3,r3\n rts\n nop", "-", "r3"},
      {"mov.l @r4+,r4\n rts\n nop", "-", "r4"},
      // The GBR loads and MOVA replace R0 (their flags mark it with the
      // output bit alone): the R0 that ADD reads is theirs, not the one
      // the block was entered with.
      {"mov.l @(4,gbr),r0\n add r0,r1\n rts\n nop", "r0", "r1"},
      {"mova 0f,r0\n add r0,r1\n rts\n .align 2\n0: nop", "r0", "r1"},
      // R0 as the base of the load that replaces it is read first.
      {"mov.b @(4,r0),r0\n rts\n nop", "-", "r0"},
      // A bank switch saves R0-R7 and brings the other bank's in.
      {"ldc r9,sr\n mov #1,r2\n rts\n nop", "-", "r0,r1,r2,r3,r4,r5,r6,r7,r9"},
      // A banked register is none of R0-R15.
      {"ldc r3,r5_bank\n stc r6_bank,r7\n rts\n nop", "r7", "r3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.source);
    Place(c.source);
    const TCodeRegion& g = Analyse();
    CheckWellFormed(g);
    ASSERT_EQ(g.blockCount, 3u);
    EXPECT_EQ(RegText(g.byAddress[1]->defMask), c.def);
    EXPECT_EQ(RegText(g.byAddress[1]->useMask), c.use);
  }
}

TEST_F(RegionAnalyzerTest, RegisterWrittenOnSomePathsIsLiveIn) {
  // No register is read before it is written, but r4 is written only when
  // the loop goes round; leaving at once keeps the old r4, so it is live
  // into the region (its stored value at the exit must be the loaded one).
  Place("0: stc sr,r0\n tst #1,r0\n bt 1f\n mov #1,r4\n bra 0b\n nop\n1: rts\n nop");
  const TCodeRegion& g = Analyse();
  CheckWellFormed(g);
  ASSERT_TRUE(g.IsLoopRegion());
  EXPECT_EQ(RegText(g.LiveIntoRegion()), "r4");
  // Registers written on every path before any exit are not.
  Place("0: stc sr,r0\n mov #1,r4\n tst #1,r0\n bt 0b\n rts\n nop");
  const TCodeRegion& h = Analyse();
  ASSERT_TRUE(h.IsLoopRegion());
  EXPECT_EQ(RegText(h.LiveIntoRegion()), "-");
}

// ---------------------------------------------------------------------------
// Loop pointers

struct TPointerCase {
  const char* name;
  const char* source;
  uint32_t regs[16];       // register values at compile time
  const char* pointers;    // LoopPointers
  int label;               // offset of the checked instruction
  const char* verified;    // registers verified before it
};

constexpr uint32_t R = 0x8C100000;    // a system-RAM address
constexpr uint32_t M = 0xAC200000;    // RAM through another mirror
constexpr uint32_t O = 0xA0000000;    // system ROM: no pointer

const TPointerCase kPointers[] = {
    {"advancing pointer",
     "0: add #4,r4\n mov.l @r4+,r0\n dt r1\n bf 0b\n rts\n nop",
     {0, 5, 0, 0, R}, "r4", 2, "r4"},
    {"dt on the pointer", "0: mov.b @r4,r1\n dt r4\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, M}, "r4", 2, "r4"},
    {"store through rn", "0: mov.l r1,@r5\n add #4,r5\n dt r2\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, 0, R}, "r5", 0, "r5"},
    {"reloaded pointer",
     "0: mov.l @r5,r4\n mov.l @r4,r1\n dt r2\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, R, R}, "r5", 2, "r5"},
    {"copy of a pointer",
     "0: mov r4,r5\n mov.l @r5,r1\n add #4,r4\n dt r2\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, R}, "r4", 2, "r4,r5"},
    {"copy of a copy",
     "0: mov r4,r5\n mov r5,r6\n mov.l @r6,r1\n add #4,r4\n dt r2\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, R}, "r4", 4, "r4,r5,r6"},
    {"value outside ram", "0: mov.l @r4+,r0\n dt r1\n bf 0b\n rts\n nop",
     {0, 5, 0, 0, O}, "-", 0, "-"},
    {"not used as an address", "0: add r4,r1\n dt r2\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, R}, "-", 0, "r4"},
    {"index register", "0: mov.l @(r0,r4),r1\n dt r2\n bf 0b\n rts\n nop",
     {8, 0, 0, 0, R}, "r4", 0, "r4"},
    {"replaced on one path",
     "0: tst r0,r0\n bt 1f\n mov.l @r5,r4\n1: mov.l @r4,r1\n dt r2\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, R, R}, "r5", 6, "r5"},
    // Two paths give r5 from different registers: at the join neither copy
    // is known, so r5 is not verified there (r4 and r6 would otherwise go
    // unchecked).
    {"copies joined",
     "0: tst r0,r0\n bt 1f\n mov r4,r5\n bra 2f\n nop\n1: mov r6,r5\n2: mov.l @r5,r1\n"
     " dt r2\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, R, 0, R}, "-", 12, "r4,r6"},
    // A copy made on one path must not rename r5 on another: there r5 is
    // the register's own, changing value.
    {"copy on another path",
     "0: tst r0,r0\n bt 1f\n mov r4,r5\n bra 2f\n nop\n1: mov.l @r5,r1\n2: dt r2\n bf 0b\n"
     " rts\n nop",
     {0, 0, 0, 0, R, R}, "-", 10, "r4"},
    // Switching the register bank replaces R0-R7.
    {"bank switch", "0: ldc r3,sr\n mov.l @r4,r1\n mov.l @r8,r1\n dt r2\n bf 0b\n rts\n nop",
     {0, 0, 0, 0, R, 0, 0, 0, R}, "r8", 2, "r8"},
    // The GBR loads and MOVA replace R0 although their flags do not say it.
    {"gbr load replaces r0",
     "0: mov.l @(4,gbr),r0\n mov.l @r0,r1\n dt r2\n bf 0b\n rts\n nop",
     {R}, "-", 2, "-"},
    {"mova replaces r0",
     "0: mova 1f,r0\n mov.l @r0,r1\n dt r2\n bf 0b\n rts\n nop\n .align 2\n1: nop",
     {R}, "-", 2, "-"},
};

class LoopPointerTest : public RegionAnalyzerTest,
                        public ::testing::WithParamInterface<TPointerCase> {};

TEST_P(LoopPointerTest, PointersAndVerifiedRegisters) {
  const TPointerCase& c = GetParam();
  for (int r = 0; r < 16; ++r) g_sh4->r[r] = c.regs[r];
  Place(c.source);
  const TCodeRegion& g = Analyse();
  CheckWellFormed(g);
  ASSERT_TRUE(g.IsLoopRegion());
  EXPECT_EQ(RegText(g.LoopPointers()), c.pointers);
  uint32_t verified = 0;
  for (uint32_t r = 0; r < 16; ++r)
    if (g.IsVerifiedPointer(r, kBase + c.label)) verified |= 1u << r;
  EXPECT_EQ(RegText(verified), c.verified);
}

INSTANTIATE_TEST_SUITE_P(Pointers, LoopPointerTest, ::testing::ValuesIn(kPointers),
                         [](const ::testing::TestParamInfo<TPointerCase>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

TEST_F(RegionAnalyzerTest, VerifiedPointerQueriesAreBounded) {
  g_sh4->r[4] = R;
  Place("0: mov.l @r4+,r0\n dt r1\n bf 0b\n rts\n nop");
  const TCodeRegion& g = Analyse();
  ASSERT_TRUE(g.IsLoopRegion());
  EXPECT_TRUE(g.IsVerifiedPointer(4, kBase));
  EXPECT_FALSE(g.IsVerifiedPointer(4, kBase - 2));       // before the region
  EXPECT_FALSE(g.IsVerifiedPointer(4, g.endPc + 2));     // after it
  EXPECT_FALSE(g.IsVerifiedPointer(4, kBase + 1));       // between halfwords
  EXPECT_FALSE(g.IsVerifiedPointer(16, kBase));
  EXPECT_FALSE(g.IsVerifiedPointer(0xFFFFFFFF, kBase));
  EXPECT_FALSE(g.IsVerifiedPointer(4, 0xFFFFFFFF));
  // A later straight region leaves nothing verified.
  Place("mov.l @r4+,r0\n rts\n nop");
  const TCodeRegion& h = Analyse();
  EXPECT_FALSE(h.IsVerifiedPointer(4, kBase));
}

}  // namespace
