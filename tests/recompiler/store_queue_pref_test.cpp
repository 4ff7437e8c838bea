// PREF in generated code: a store-queue address writes the queue back, any
// other address does nothing, and the guest registers the code keeps in ECX
// and EDX survive the call.
#include <gtest/gtest.h>

#include <vector>

#include "memory/memory_map.h"
#include "memory/render_input_hooks.h"
#include "recompiler_machine.h"
#include "sh4/mapped_io.h"
#include "sh4/store_queues.h"

namespace {

constexpr uint32_t kPc = 0x8C002000;

std::vector<uint32_t> g_firstWords;  // word 0 of each block the sink took

void RecordFirstWord(const uint32_t block[kTaInputBlockWords]) {
  g_firstWords.push_back(block[0]);
}

TEST(StoreQueuePref, GeneratedPrefFlushesOnlyTheStoreQueueArea) {
  CRecompilerMachine m;
  g_taWriteBlockHook = RecordFirstWord;
  // add #1,r1; add #1,r2; pref @r3; add #1,r1; add #1,r2
  m.LoadCode(kPc, {0x7101, 0x7201, 0x0383, 0x7101, 0x7201});
  g_mappedIo.qacr0 = 0x10;
  g_mappedIo.qacr1 = 0x10;
  g_storeQueues[0] = 0x51;
  g_storeQueues[8] = 0x52;
  const struct {
    uint32_t address;
    std::vector<uint32_t> blocks;
  } cases[] = {
      {0xE0000000, {0x51}},  {0xE07FFFFC, {0x52}}, {0xE0000020, {0x52}},
      {0xE3FFFFFC, {}},  // 0x13FFFFE0: past the tile accelerator's input
      {0xE4000000, {}},      {0xDFFFFFE0, {}},     {0x8C000000, {}},
      {0x00000000, {}},      {0xE0000000, {0x51}},
  };
  uint32_t runs = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    g_firstWords.clear();
    m.cpu->r[1] = 100;
    m.cpu->r[2] = 200;
    m.cpu->r[3] = c.address;
    m.RunBlockAt(kPc);
    ++runs;
    EXPECT_EQ(g_firstWords, c.blocks);
    EXPECT_EQ(m.cpu->r[1], 102u);
    EXPECT_EQ(m.cpu->r[2], 202u);
    EXPECT_EQ(m.cpu->r[3], c.address);
    EXPECT_EQ(m.cpu->pc, kPc + 10);
  }
  // The same through the profiled and the recompiled blocks.
  for (; runs < 14; ++runs) {
    g_firstWords.clear();
    m.cpu->r[1] = 1;
    m.cpu->r[3] = 0xE0000020;
    m.RunBlockAt(kPc);
    EXPECT_EQ(g_firstWords, std::vector<uint32_t>{0x52});
    EXPECT_EQ(m.cpu->r[1], 3u);
  }
  g_taWriteBlockHook = nullptr;
}

}  // namespace
