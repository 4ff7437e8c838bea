// Dropping the compiled blocks of a range of system RAM.
#include <gtest/gtest.h>

#include <cstring>

#include "memory/device_ram_writes.h"
#include "memory/memory_map.h"
#include "platform/host_fp_section.h"
#include "recompiler_machine.h"

namespace {

uint8_t* const kFake = reinterpret_cast<uint8_t*>(0x1000);

TEST(CodeInvalidation, ClearsTheHalfwordSlotsOfTheRange) {
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  for (uint32_t a = 0x8C00FFF0; a < 0x8C010040; a += 2) r.SetBlock(a, kFake);
  r.SetBlock(0xA0000000, kFake);  // a ROM slot

  r.InvalidateCodeRange(0x8C010000, 1);
  EXPECT_EQ(r.LookupBlock(0x8C010000), kFake);
  r.InvalidateCodeRange(0x8C010000, 0x20);
  for (uint32_t a = 0x8C00FFF0; a < 0x8C010040; a += 2)
    EXPECT_EQ(r.LookupBlock(a), a >= 0x8C010000 && a < 0x8C010020 ? nullptr : kFake)
        << std::hex << a;
  // Any RAM mirror names the same slots; ROM slots are never touched.
  r.InvalidateCodeRange(0x0C010020, 4);
  EXPECT_EQ(r.LookupBlock(0x8C010020), nullptr);
  EXPECT_EQ(r.LookupBlock(0x8C010024), kFake);
  r.InvalidateCodeRange(0xA0000000, 0x100);
  EXPECT_EQ(r.LookupBlock(0xA0000000), kFake);
}

// Devices report their writes to RAM through the memory layer's hook, which
// the running recompiler fills and its teardown empties; the host-FP bracket
// of drive reads reaches the recompiler the same way.
TEST(CodeInvalidation, DeviceRamWritesAndHostFpReachTheRunningRecompiler) {
  {
    CRecompilerMachine machine;
    CRecompiler& r = g_recompiler;
    r.SetBlock(0x8C010000, kFake);
    r.SetBlock(0x8C010010, kFake);
    NoteDeviceRamWrite(0x0C010000, 4);
    EXPECT_EQ(r.LookupBlock(0x8C010000), nullptr);
    EXPECT_EQ(r.LookupBlock(0x8C010010), kFake);
    NoteDeviceRamWrite(0x8C010010, 0x100000000ull);  // capped, stops at the map's end
    EXPECT_EQ(r.LookupBlock(0x8C010010), nullptr);
    {
      CHostFpSection hostFp;
      EXPECT_EQ(r.hostFpActive, 1);
    }
    EXPECT_EQ(r.hostFpActive, 0);
    r.SetBlock(0x8C010000, kFake);
    r.Teardown();
    NoteDeviceRamWrite(0x8C010000, 4);  // no hook: nothing happens
    EXPECT_EQ(r.LookupBlock(0x8C010000), kFake);
    EnterHostFp();
    EXPECT_EQ(r.hostFpActive, 0);
    LeaveHostFp();
  }
}

// A range past the end of RAM stops at the end of the block map.
TEST(CodeInvalidation, StopsAtTheEndOfTheMap) {
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  r.SetBlock(0x8CFFFFFE, kFake);
  r.SetBlock(0x8C000000, kFake);
  r.InvalidateCodeRange(0x8CFFFFF0, 0xFFFFFFFF);
  EXPECT_EQ(r.LookupBlock(0x8CFFFFFE), nullptr);
  EXPECT_EQ(r.LookupBlock(0x8C000000), kFake);  // no wrap to the start
}

// A write that starts on an odd byte touches the halfword it starts in; every
// slot the bytes overlap is cleared, none beyond.
TEST(CodeInvalidation, OddStartsClearEveryOverlappedSlot) {
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  const struct {
    uint32_t address, count, firstCleared, endCleared;
  } cases[] = {
      {0x8C010001, 2, 0x8C010000, 0x8C010004},   // bytes 1 and 2
      {0x8C010001, 3, 0x8C010000, 0x8C010004},   // bytes 1 to 3
      {0x8C010001, 4, 0x8C010000, 0x8C010006},   // bytes 1 to 4
      {0x8C010000, 3, 0x8C010000, 0x8C010004},   // bytes 0 to 2
      {0x8C01001F, 0x21, 0x8C01001E, 0x8C010040},
  };
  for (const auto& c : cases) {
    for (uint32_t a = 0x8C00FFF0; a < 0x8C010050; a += 2) r.SetBlock(a, kFake);
    r.InvalidateCodeRange(c.address, c.count);
    for (uint32_t a = 0x8C00FFF0; a < 0x8C010050; a += 2)
      EXPECT_EQ(r.LookupBlock(a), a >= c.firstCleared && a < c.endCleared ? nullptr : kFake)
          << std::hex << c.address << " + " << c.count << ": slot " << a;
  }
  // An odd start in the last halfword of RAM with a huge count: that slot only.
  r.SetBlock(0x8CFFFFFE, kFake);
  r.SetBlock(0x8C000000, kFake);
  r.InvalidateCodeRange(0x8CFFFFFF, 0xFFFFFFFF);
  EXPECT_EQ(r.LookupBlock(0x8CFFFFFE), nullptr);
  EXPECT_EQ(r.LookupBlock(0x8C000000), kFake);
}

// The debugger's patch: every compiled block gone (a compiled one and the
// whole map), code space back to 0, and SLEEP / NOP in guest memory.
TEST(CodeInvalidation, ResetCodeCacheAndPatchEmptiesTheCacheAndPatches) {
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  machine.LoadCode(0x8C020000, {0x7001, 0x7001, 0x001B});  // ADD #1,R0 twice, SLEEP
  machine.cpu->pc = 0x8C020000;
  ASSERT_NE(r.CompileBlock(E_BLOCK_MULTI_ACCESS), nullptr);
  ASSERT_NE(r.LookupBlock(0x8C020000), nullptr);
  r.SetBlock(0xA0000000, kFake);
  r.SetBlock(0x8CFFFFFE, kFake);
  memset(RamPointer(0x8C641F98), 0xFF, 8);

  r.ResetCodeCacheAndPatch();
  uint32_t live = 0;
  for (uint32_t i = 0; i < kBlockMapEntries; ++i) live += r.blockMap[i] != 0;
  EXPECT_EQ(live, 0u);
  EXPECT_EQ(r.codeSize, 0u);
  EXPECT_EQ(r.nodeSize, 0u);
  EXPECT_EQ(r.newestNode, nullptr);
  uint16_t words[4];
  memcpy(words, RamPointer(0x8C641F98), 8);
  EXPECT_EQ(words[0], 0xFFFF);
  EXPECT_EQ(words[1], 0x001B);  // 0x8C641F9A: SLEEP
  EXPECT_EQ(words[2], 0x0009);  // 0x8C641F9C: NOP
  EXPECT_EQ(words[3], 0xFFFF);

  // The same code compiles and runs again afterwards.
  machine.cpu->r[0] = 5;
  machine.RunBlockAt(0x8C020000);
  EXPECT_EQ(machine.cpu->r[0], 7u);
}

// What a device write means for compiled code: the block whose slots the
// range covers is compiled again from the new code, even where only its
// middle changed (which its self-check cannot see); a block that starts
// before the range keeps its slot and runs its old translation until its
// own first or last halfword changes.
TEST(CodeInvalidation, RewrittenCodeRunsAfterTheRangeIsInvalidated) {
  CRecompilerMachine machine;
  CRecompiler& r = g_recompiler;
  auto addImm = [](int imm) { return static_cast<uint16_t>(0x7100 | imm); };  // ADD #imm,R1
  const uint32_t pc = 0x8C000300;  // a multi-access block: no profiling
  machine.LoadCode(pc, {addImm(1), addImm(2), addImm(4)});
  machine.cpu->r[1] = 0;
  machine.RunBlockAt(pc);
  ASSERT_EQ(machine.cpu->r[1], 7u);

  // A device rewrites the middle and says so: the block at pc starts
  // before the range, so it stays and runs as before.
  machine.LoadCode(pc + 2, {addImm(8)});
  r.InvalidateCodeRange(pc + 2, 2);
  EXPECT_NE(r.LookupBlock(pc), nullptr);
  machine.cpu->r[1] = 0;
  machine.RunBlockAt(pc);
  EXPECT_EQ(machine.cpu->r[1], 7u);

  // The range covers the block's start: the next run compiles the new code.
  r.InvalidateCodeRange(pc, 6);
  EXPECT_EQ(r.LookupBlock(pc), nullptr);
  machine.cpu->r[1] = 0;
  machine.RunBlockAt(pc);
  EXPECT_EQ(machine.cpu->r[1], 13u);
}

}  // namespace
