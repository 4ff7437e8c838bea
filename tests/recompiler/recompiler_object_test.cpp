// The recompiler object: its buffers, the block map, node allocation,
// flushing when full, the recovery from a full code buffer and the choice of
// the memory that a block's self-check reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"

namespace {

CSh4* TestCpu() {
  static CSh4* cpu = new CSh4;
  return cpu;
}

// One recompiler per process (its object never moves and generated code
// holds its addresses); every test starts from an empty cache.
class RecompilerObject : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_recompiler.initialised) {
      ASSERT_EQ(g_recompiler.Init(TestCpu()), 0);
    }
    g_recompiler.FlushCodeCache();
  }
  CRecompiler& r = g_recompiler;
};

typedef uint32_t (*TGeneratedFn)();

// A block that returns `value` in EAX, entered into the block map at pc.
uint8_t* CompileConstantBlock(CRecompiler& r, uint32_t pc, uint32_t value) {
  TBlockNode* node = r.AllocateBlockNode();
  node->startPc = pc;
  r.MovRegImm(1, E_X86_EAX, value);
  r.Ret();
  node->codeLength = r.codeSize - node->codeOffset;
  r.AlignCodeSize();
  uint8_t* code = r.codeBuffer + node->codeOffset;
  r.SetBlock(pc, code);
  return code;
}

TEST_F(RecompilerObject, InitBuildsTheBuffers) {
  EXPECT_EQ(r.initialised, 1);
  EXPECT_EQ(r.sh4, TestCpu());
  EXPECT_EQ(r.capacity, kCodeCapacity);
  EXPECT_EQ(r.codeSize, 0u);
  EXPECT_EQ(r.nodeSize, 0u);
  EXPECT_EQ(r.newestNode, nullptr);
  ASSERT_NE(r.codeBuffer, nullptr);
  ASSERT_NE(r.nodeBuffer, nullptr);
  ASSERT_NE(r.blockMap, nullptr);
  EXPECT_EQ(reinterpret_cast<uint32_t>(r.codeBuffer) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uint32_t>(r.nodeBuffer) % 16, 0u);
  EXPECT_EQ(r.analyzer.initialised, 1);
  EXPECT_EQ(r.resetRequested, 0);
  EXPECT_EQ(r.hostFpActive, 0);
}

// Code written into the code buffer runs: the buffer is executable memory.
TEST_F(RecompilerObject, GeneratedCodeRunsFromTheCodeBuffer) {
  uint8_t* code = CompileConstantBlock(r, 0x8C010000, 0x12345678);
  EXPECT_EQ(reinterpret_cast<TGeneratedFn>(code)(), 0x12345678u);
  // The last bytes below the capacity are executable too.
  r.codeSize = kCodeCapacity - 16;
  r.MovRegImm(1, E_X86_EAX, 0xFFFFFFFF);
  r.Ret();
  EXPECT_EQ(reinterpret_cast<TGeneratedFn>(r.codeBuffer + kCodeCapacity - 16)(), 0xFFFFFFFFu);
}

TEST_F(RecompilerObject, ReInitKeepsTheTablesAndEmptiesThem) {
  uint8_t* nodes = r.nodeBuffer;
  uint32_t* map = r.blockMap;
  CompileConstantBlock(r, 0x8C020000, 1);
  ASSERT_NE(r.LookupBlock(0x8C020000), nullptr);
  ASSERT_EQ(r.Init(TestCpu()), 0);
  EXPECT_EQ(r.nodeBuffer, nodes);
  EXPECT_EQ(r.blockMap, map);
  EXPECT_EQ(r.LookupBlock(0x8C020000), nullptr);
  EXPECT_EQ(r.codeSize, 0u);
  EXPECT_EQ(r.nodeSize, 0u);
  r.Teardown();
  EXPECT_EQ(r.initialised, 0);
  EXPECT_EQ(r.codeBuffer, nullptr);
  r.Teardown();  // a second teardown does nothing
  ASSERT_EQ(r.Init(TestCpu()), 0);
  r.AfterInit();
  EXPECT_NE(r.codeBuffer, nullptr);
}

TEST_F(RecompilerObject, BlockMapIndex) {
  struct {
    uint32_t pc;
    uint32_t index;
  } const table[] = {
      {0x0C000000, 0x100000},  // system RAM in every region
      {0x8C000000, 0x100000},
      {0xAC000000, 0x100000},
      {0x2C000000, 0x100000},
      {0xCC000000, 0x100000},
      {0x8C000002, 0x100001},
      {0x8CFFFFFE, 0x8FFFFF},  // the last RAM slot
      {0x0D000000, 0x100000},  // RAM mirror: low 24 bits
      {0xA0000000, 0},         // the reset vector: system ROM through P2
      {0x80000000, 0},
      {0x801FFFFE, 0xFFFFF},   // the last ROM slot
      {0x001FFFFE, 0xFFFFF},
      {0xA1000000, 0},         // 0x1CFFFFFF drops address bits 24-25
      {0x00200000, 0x200000},  // flash shares the slot of 0x0C200000
      {0x0C200000, 0x200000},
      {0x04000000, 0x100000},  // video memory: RAM slots too
  };
  for (const auto& t : table) EXPECT_EQ(CRecompiler::BlockMapIndex(t.pc), t.index) << std::hex << t.pc;
  // For RAM the index is the one the code invalidation uses:
  // 0x100000 + ((address >> 1) & 0x7FFFFF).
  uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) {
    x = x * 1103515245u + 12345u;
    const uint32_t pc = 0x0C000000 | (x & 0xE0FFFFFE) | ((x >> 7) & 0x0C000000);
    if ((pc & 0x1CFFFFFF) < 0x200000) continue;
    ASSERT_EQ(CRecompiler::BlockMapIndex(pc), 0x100000 + ((pc >> 1) & 0x7FFFFF)) << std::hex << pc;
  }
  // Every index lies inside the map.
  for (uint64_t pc = 0; pc <= 0xFFFFFFFFu; pc += 0x1FFFE)
    ASSERT_LT(CRecompiler::BlockMapIndex(static_cast<uint32_t>(pc)), kBlockMapEntries);
}

TEST_F(RecompilerObject, BlockMapInsertLookupRemove) {
  EXPECT_EQ(r.LookupBlock(0x8C010000), nullptr);
  uint8_t* code = CompileConstantBlock(r, 0x8C010000, 5);
  // Every region mirror of the RAM address finds the same block.
  for (uint32_t pc : {0x0C010000u, 0x8C010000u, 0xAC010000u, 0x2C010000u, 0x0D010000u})
    EXPECT_EQ(r.LookupBlock(pc), code) << std::hex << pc;
  EXPECT_EQ(r.LookupBlock(0x8C010002), nullptr);
  EXPECT_EQ(r.BlockMapEntryAddress(0x8C010000),
            reinterpret_cast<uint32_t>(r.blockMap + 0x100000 + 0x8000));
  uint8_t* rom = CompileConstantBlock(r, 0xA0000000, 6);
  EXPECT_EQ(r.LookupBlock(0x80000000), rom);
  EXPECT_EQ(r.LookupBlock(0x8C000000), nullptr);
  r.SetBlock(0xAC010000, nullptr);
  EXPECT_EQ(r.LookupBlock(0x8C010000), nullptr);
  EXPECT_EQ(r.LookupBlock(0xA0000000), rom);
}

TEST_F(RecompilerObject, NodesAndBlockHeaders) {
  TBlockNode* first = r.AllocateBlockNode();
  EXPECT_EQ(reinterpret_cast<uint8_t*>(first), r.nodeBuffer);
  EXPECT_EQ(first->codeOffset, kBlockHeaderSize);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(r.newestNode, first);
  r.Put8(0x90);
  r.Put8(0x90);
  r.Put8(0xC3);
  r.AlignCodeSize();
  EXPECT_EQ(r.codeSize, 48u);
  TBlockNode* second = r.AllocateBlockNode();
  EXPECT_EQ(r.nodeSize, 2 * kNodeSize);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(second), r.nodeBuffer + kNodeSize);
  EXPECT_EQ(second->codeOffset, 48 + kBlockHeaderSize);
  EXPECT_EQ(second->next, first);
  EXPECT_EQ(r.newestNode, second);
  // The prologue finds the node as the dword 32 bytes before its entry; the
  // rest of the header is zero.
  for (TBlockNode* n : {first, second}) {
    const uint8_t* header = r.codeBuffer + n->codeOffset - kBlockHeaderSize;
    uint32_t p;
    memcpy(&p, header, 4);
    EXPECT_EQ(p, reinterpret_cast<uint32_t>(n));
    for (uint32_t i = 4; i < kBlockHeaderSize; ++i) EXPECT_EQ(header[i], 0) << i;
    EXPECT_EQ(n->codeOffset % 16, 0u);
  }
  // A block that starts at an unaligned cursor is aligned first.
  r.Put8(0xC3);
  TBlockNode* third = r.AllocateBlockNode();
  EXPECT_EQ((third->codeOffset - kBlockHeaderSize) % 16, 0u);
  // The node is zeroed apart from the fields set here.
  EXPECT_EQ(third->kind, 0u);
  EXPECT_EQ(third->numExecute, 0u);
  EXPECT_EQ(third->reserved16, 0u);
}

TEST_F(RecompilerObject, FlushWhenFull) {
  CompileConstantBlock(r, 0x8C010000, 1);
  // Enough code space for one more compile: nothing happens.
  r.codeSize = kCodeCapacity - kCompileCodeMargin - 16;
  r.nodeSize = kNodeBufferSize - kCompileNodeMargin - 16;
  r.FlushCodeCacheIfFull();
  EXPECT_NE(r.LookupBlock(0x8C010000), nullptr);
  EXPECT_NE(r.newestNode, nullptr);
  // Exactly the margin left: everything goes.
  r.codeSize = kCodeCapacity - kCompileCodeMargin;
  r.FlushCodeCacheIfFull();
  EXPECT_EQ(r.codeSize, 0u);
  EXPECT_EQ(r.nodeSize, 0u);
  EXPECT_EQ(r.newestNode, nullptr);
  EXPECT_EQ(r.LookupBlock(0x8C010000), nullptr);
  // Node space alone triggers it as well.
  CompileConstantBlock(r, 0x8C010000, 1);
  r.nodeSize = kNodeBufferSize - kCompileNodeMargin;
  r.FlushCodeCacheIfFull();
  EXPECT_EQ(r.codeSize, 0u);
  EXPECT_EQ(r.nodeSize, 0u);
  EXPECT_EQ(r.LookupBlock(0x8C010000), nullptr);
  // After a flush the whole map is empty and the next block starts at 0.
  r.SetBlock(0xA0000000, r.codeBuffer);
  r.SetBlock(0x8CFFFFFE, r.codeBuffer);
  r.codeSize = kCodeCapacity;
  r.FlushCodeCacheIfFull();
  uint32_t nonzero = 0;
  for (uint32_t i = 0; i < kBlockMapEntries; ++i) nonzero += r.blockMap[i] != 0;
  EXPECT_EQ(nonzero, 0u);
  TBlockNode* n = r.AllocateBlockNode();
  EXPECT_EQ(reinterpret_cast<uint8_t*>(n), r.nodeBuffer);
  EXPECT_EQ(n->codeOffset, kBlockHeaderSize);
}

// The documented compile protocol: after an overrun the cache has been
// discarded and the compile starts again in the empty buffer.
uint8_t* CompileWithRestart(CRecompiler& r, uint32_t pc, int instructions, int* attempts) {
  for (*attempts = 1;; ++*attempts) {
    TBlockNode* node = r.AllocateBlockNode();
    node->startPc = pc;
    for (int i = 0; i < instructions; ++i) r.MovRegImm(1, E_X86_EAX, 0x1000 + i);
    r.Ret();
    if (r.bufferOverrun) {
      r.ClearBufferOverrun();
      if (*attempts > 1) return nullptr;
      continue;
    }
    node->codeLength = r.codeSize - node->codeOffset;
    r.AlignCodeSize();
    uint8_t* code = r.codeBuffer + node->codeOffset;
    r.SetBlock(pc, code);
    return code;
  }
}

TEST_F(RecompilerObject, OverrunDiscardsTheCacheAndTheCompileRestarts) {
  CompileConstantBlock(r, 0x8C010000, 7);
  // The slack past the capacity must stay untouched.
  memset(r.codeBuffer + kCodeCapacity, 0xEE, kCodeBufferSize - kCodeCapacity);

  // A compile that begins 20 bytes before the end, past the margin check.
  r.codeSize = kCodeCapacity - 20;
  r.JccToLabel(E_CC_E, 1);
  r.JmpToTarget(0x8C010100);
  testing::internal::CaptureStderr();
  int attempts = 0;
  uint8_t* code = CompileWithRestart(r, 0x8C020000, 100, &attempts);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(attempts, 2);
  EXPECT_NE(log.find("dynaBufferOverrun: chungo"), std::string::npos) << log;
  // Every old block is gone; the new one sits at the start of the buffer.
  EXPECT_EQ(r.LookupBlock(0x8C010000), nullptr);
  EXPECT_EQ(code, r.codeBuffer + kBlockHeaderSize);
  EXPECT_EQ(r.newestNode, reinterpret_cast<TBlockNode*>(r.nodeBuffer));
  EXPECT_EQ(r.newestNode->next, nullptr);
  EXPECT_TRUE(r.labelMap.empty());
  EXPECT_TRUE(r.fixupMap.empty());
  EXPECT_EQ(reinterpret_cast<TGeneratedFn>(code)(), 0x1000u + 99);
  for (uint32_t i = kCodeCapacity; i < kCodeBufferSize; ++i)
    ASSERT_EQ(r.codeBuffer[i], 0xEE) << "written past the capacity at " << i;
}

// When the cursor overruns, emission stops at once: nothing more is written,
// in particular not from offset 0 over code that was live a moment before.
TEST_F(RecompilerObject, OverrunWritesNothingAfterTheCheck) {
  CompileConstantBlock(r, 0x8C010000, 7);
  std::vector<uint8_t> before(r.codeBuffer, r.codeBuffer + 64);
  r.codeSize = kCodeCapacity - 12;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 10; ++i) r.MovRegImm(1, E_X86_EBX, 0x12345678);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(r.bufferOverrun);
  EXPECT_EQ(std::vector<uint8_t>(r.codeBuffer, r.codeBuffer + 64), before);
  EXPECT_EQ(r.codeSize, 0u);
  EXPECT_EQ(r.LookupBlock(0x8C010000), nullptr);
  r.ClearBufferOverrun();
}

// Node space running out under a compile behaves like a full code buffer.
TEST_F(RecompilerObject, NodeSpaceOverrun) {
  CompileConstantBlock(r, 0x8C010000, 1);
  r.nodeSize = kNodeBufferSize - kNodeSize + 16;
  testing::internal::CaptureStderr();
  TBlockNode* scratch = r.AllocateBlockNode();
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(r.bufferOverrun);
  // The node handed out meanwhile lies outside the node buffer.
  EXPECT_TRUE(reinterpret_cast<uint8_t*>(scratch) < r.nodeBuffer ||
              reinterpret_cast<uint8_t*>(scratch) >= r.nodeBuffer + kNodeBufferSize);
  EXPECT_EQ(r.nodeSize, 0u);
  EXPECT_EQ(r.codeSize, 0u);
  EXPECT_EQ(r.LookupBlock(0x8C010000), nullptr);
  r.ClearBufferOverrun();
  // The last node that fits is still handed out.
  r.nodeSize = kNodeBufferSize - kNodeSize;
  TBlockNode* n = r.AllocateBlockNode();
  EXPECT_FALSE(r.bufferOverrun);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(n) + kNodeSize, r.nodeBuffer + kNodeBufferSize);
}

// The self-check reads the halfword from the memory the block map's mask
// names, and always inside it.
TEST_F(RecompilerObject, SelfCheckHalfwordSource) {
  uint8_t* savedRam = g_ram;
  uint8_t* savedRom = g_systemRom;
  std::vector<uint8_t> ram(kRamSize), rom(kSystemRomSize);
  g_ram = ram.data();
  g_systemRom = rom.data();
  struct {
    uint32_t pc;
    bool inRom;
    uint32_t offset;
  } const table[] = {
      {0xA0000000, true, 0},          {0x80001234, true, 0x1234},
      {0x801FFFFE, true, 0x1FFFFE},   {0x001FFFFE, true, 0x1FFFFE},
      {0xA1000000, true, 0},          {0xA1000100, true, 0x100},
      {0x8C010000, false, 0x10000},   {0xAC010000, false, 0x10000},
      {0x0C010000, false, 0x10000},   {0x00200000, false, 0x200000},
      {0x8CFFFFFE, false, 0xFFFFFE},  {0x8C000001, false, 0},
      {0x80200000, false, 0x200000},  {0x04123456, false, 0x123456},
  };
  for (const auto& t : table) {
    const uint8_t* want = (t.inRom ? rom.data() : ram.data()) + t.offset;
    EXPECT_EQ(CRecompiler::SelfCheckHalfwordAddress(t.pc), want) << std::hex << t.pc;
  }
  rom[0x1FFFFE] = 0x34;
  rom[0x1FFFFF] = 0x12;
  ram[0x10000] = 0x0B;
  ram[0x10001] = 0x00;
  EXPECT_EQ(CRecompiler::SelfCheckHalfword(0x801FFFFE), 0x1234u);
  EXPECT_EQ(CRecompiler::SelfCheckHalfword(0xAC010000), 0x000Bu);
  // Over the whole address space: inside the named memory, and the ROM
  // exactly for the ROM slots of the block map.
  for (uint64_t a = 0; a <= 0xFFFFFFFFu; a += 0x3FFF) {
    const uint32_t pc = static_cast<uint32_t>(a);
    const uint8_t* p = CRecompiler::SelfCheckHalfwordAddress(pc);
    const bool romSlot = CRecompiler::BlockMapIndex(pc) < 0x100000;
    const uint8_t* base = romSlot ? rom.data() : ram.data();
    const uint32_t size = romSlot ? kSystemRomSize : kRamSize;
    ASSERT_GE(p, base) << std::hex << pc;
    ASSERT_LE(p + 2, base + size) << std::hex << pc;
  }
  g_ram = savedRam;
  g_systemRom = savedRom;
}

// The fields generated code addresses keep their documented order.
TEST_F(RecompilerObject, FieldOrder) {
  const uintptr_t a[] = {
      reinterpret_cast<uintptr_t>(&r.initialised),   reinterpret_cast<uintptr_t>(&r.nodeBuffer),
      reinterpret_cast<uintptr_t>(&r.nodeSize),      reinterpret_cast<uintptr_t>(&r.sh4),
      reinterpret_cast<uintptr_t>(&r.intCache),      reinterpret_cast<uintptr_t>(&r.blockMap),
      reinterpret_cast<uintptr_t>(&r.fpCache),       reinterpret_cast<uintptr_t>(&r.positionMap),
      reinterpret_cast<uintptr_t>(&r.analyzer),      reinterpret_cast<uintptr_t>(&r.translationPc),
      reinterpret_cast<uintptr_t>(&r.pendingCycles), reinterpret_cast<uintptr_t>(&r.region),
      reinterpret_cast<uintptr_t>(&r.branchScratch), reinterpret_cast<uintptr_t>(&r.translators),
      reinterpret_cast<uintptr_t>(&r.newestNode),    reinterpret_cast<uintptr_t>(&r.flags),
      reinterpret_cast<uintptr_t>(&r.lastBlock),     reinterpret_cast<uintptr_t>(&r.inDelaySlot),
      reinterpret_cast<uintptr_t>(&r.loopMode),      reinterpret_cast<uintptr_t>(&r.hostFpActive),
      reinterpret_cast<uintptr_t>(&r.resetRequested)};
  for (size_t i = 1; i < sizeof a / sizeof a[0]; ++i) EXPECT_LT(a[i - 1], a[i]) << i;
}

}  // namespace
