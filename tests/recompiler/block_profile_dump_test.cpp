// The block-profile dump: off by default, and with it on one compiled block
// as its region's SH-4 text and the x86 listing of exactly its code; the
// dump of every block, in the order of the block list and by time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/sh4_disasm.h"
#include "recompiler_machine.h"
#include "sh4/sh4.h"
#include "support/file_text.h"
#include "support/scratch_dir.h"
#include "x86dis/x86_disasm.h"

namespace {

TEST(BlockProfileDump, WritesOneBlockOnlyWhenSwitchedOn) {
  CScratchDir dir;
  ASSERT_TRUE(dir.ok());
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  machine.LoadCode(0x8C020000, {0x7001, 0x7001, 0x001B});  // ADD #1,R0 twice, SLEEP
  machine.cpu->pc = 0x8C020000;
  ASSERT_EQ(g_dumpProfiles, 0);
  ASSERT_NE(r.CompileBlock(E_BLOCK_MULTI_ACCESS), nullptr);
  EXPECT_FALSE(std::ifstream("raw.bin").good());

  r.ResetCodeCacheAndPatch();
  g_dumpProfiles = 1;
  ASSERT_NE(r.CompileBlock(E_BLOCK_MULTI_ACCESS), nullptr);
  g_dumpProfiles = 0;
  EndBlockProfileDump();
  const TBlockNode* node = r.newestNode;
  ASSERT_NE(node, nullptr);

  // The expected text: the SH-4 lines by the disassembler, the x86 listing
  // of the block's bytes.
  std::string expected = "begin block\n\nE_BLOCK_MULTI_ACCESS\nnumExecute:0, time:0\n";
  {
    CSh4Disasm disasm;
    disasm.Init(machine.cpu);
    const uint16_t ops[] = {0x7001, 0x7001, 0x001B};
    ASSERT_EQ(node->startPc, 0x8C020000u);
    ASSERT_EQ(node->endPc, 0x8C020004u);
    char text[kSh4DisasmTextSize];
    char line[64 + kSh4DisasmTextSize];
    for (uint32_t i = 0; i < 3; ++i) {
      disasm.Disassemble(ops[i], text, 0x8C020000 + 2 * i);
      snprintf(line, sizeof line, "%8x %s\n", 0x8C020000 + 2 * i, text);
      expected += line;
    }
  }
  FILE* listing = fopen("listing.txt", "w");
  ASSERT_NE(listing, nullptr);
  DumpX86Listing(r.codeBuffer + node->codeOffset, node->codeLength, listing);
  fclose(listing);
  const std::string x86 = ReadFileText("listing.txt");
  ASSERT_FALSE(x86.empty());
  EXPECT_EQ(x86.compare(0, 10, "00000000: "), 0);
  expected += x86 + "\nend block\n";
  EXPECT_EQ(ReadFileText("raw.bin"), expected);
}

// The single-block dump of `node` with `totalTime`, alone in a file.
std::string OneBlock(const TBlockNode* node, uint32_t totalTime) {
  remove("raw.bin");
  g_dumpProfiles = 1;
  g_recompiler.DumpBlockProfile(node, totalTime);
  g_dumpProfiles = 0;
  EndBlockProfileDump();
  std::string text = ReadFileText("raw.bin");
  remove("raw.bin");
  return text;
}

// A small program's blocks: the entry (up to the first call), the routine,
// and the two returns from it.
//   start:  bsr f; nop; bsr f; nop; sleep
//   f:      add #1,r1; rts; nop
// Nothing measures a block's time, so the test gives them times (zero left
// for one block) to see the order and the shares.
TEST(BlockProfileDump, AllBlocksInListOrderThenByTime) {
  CScratchDir dir;
  ASSERT_TRUE(dir.ok());
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  const uint32_t start = 0x8C020000;
  machine.LoadCode(start, {0xB006, 0x0009, 0xB004, 0x0009, 0x001B});
  machine.LoadCode(start + 0x10, {0x7101, 0x000B, 0x0009});
  machine.cpu->pc = start;
  machine.RunFramesUntil([&machine] { return machine.cpu->sleeping != 0; }, 3);
  ASSERT_EQ(machine.cpu->sleeping, 1);
  ASSERT_EQ(machine.cpu->r[1], 2u);

  std::vector<TBlockNode*> nodes;  // newest first
  for (TBlockNode* node = r.newestNode; node; node = node->next) nodes.push_back(node);
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[3]->startPc, start);
  EXPECT_EQ(nodes[2]->startPc, start + 0x10);

  // Off: nothing written.
  r.DumpAllBlockProfiles();
  EXPECT_FALSE(std::ifstream("raw.bin").good());
  EXPECT_FALSE(std::ifstream("raw2.bin").good());

  // With no block timed: the total is 0 and no block has a share.
  g_dumpProfiles = 1;
  r.DumpAllBlockProfiles();
  g_dumpProfiles = 0;
  EndBlockProfileDump();
  std::string raw2 = ReadFileText("raw2.bin"), raw = ReadFileText("raw.bin");
  remove("raw2.bin");
  std::string all, untimed = "uTotalTime:0, g_uTimeRefresh:0\n";
  for (const TBlockNode* node : nodes) {
    all += OneBlock(node, 0);
    untimed += OneBlock(node, 0);
  }
  EXPECT_EQ(raw2, all);
  EXPECT_EQ(raw, untimed);

  // Timed: 10, 30, 0, 20 in list order, 60 in all; by time that is
  // nodes 1, 3, 0, 2 with 50 %, 33.3 %, 16.7 % and 0 %.
  const uint32_t times[4] = {10, 30, 0, 20};
  for (int i = 0; i < 4; ++i) nodes[i]->time = times[i];
  g_dumpProfiles = 1;
  r.DumpAllBlockProfiles();
  g_dumpProfiles = 0;
  EndBlockProfileDump();
  raw2 = ReadFileText("raw2.bin");
  raw = ReadFileText("raw.bin");
  all.clear();
  for (const TBlockNode* node : nodes) all += OneBlock(node, 0);
  EXPECT_EQ(raw2, all);
  std::string sorted = "uTotalTime:60, g_uTimeRefresh:0\n";
  for (int i : {1, 3, 0, 2}) sorted += OneBlock(nodes[i], 60);
  EXPECT_EQ(raw, sorted);
  const char* shares[4] = {"time:30 cpu:50.000000%\n", "time:20 cpu:33.333333%\n",
                           "time:10 cpu:16.666667%\n", "time:0 cpu:0.000000%\n"};
  size_t at = 0;
  for (const char* share : shares) {
    at = raw.find(share, at);
    ASSERT_NE(at, std::string::npos) << share;
  }
}

}  // namespace
