// The block-profile dump: off by default, and with it on one compiled block
// as its region's SH-4 text and the x86 listing of exactly its code.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "debugger/sh4_disasm.h"
#include "debugger/x86_disasm.h"
#include "recompiler_machine.h"
#include "sh4/sh4.h"
#include "support/scratch_dir.h"

namespace {

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  EXPECT_EQ(g_sh4Disasm, nullptr);  // the dump leaves the trace as it was
  FILE* listing = fopen("listing.txt", "w");
  ASSERT_NE(listing, nullptr);
  DumpX86Listing(r.codeBuffer + node->codeOffset, node->codeLength, listing);
  fclose(listing);
  const std::string x86 = ReadFile("listing.txt");
  ASSERT_FALSE(x86.empty());
  EXPECT_EQ(x86.compare(0, 10, "00000000: "), 0);
  expected += x86 + "\nend block\n";
  EXPECT_EQ(ReadFile("raw.bin"), expected);
}

}  // namespace
