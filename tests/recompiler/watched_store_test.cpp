// A guest store from generated code into a write-watched page of texture
// memory: the fault is taken inside the region handler the block calls, the
// watch fires once, and the block goes on with its registers and the SSE
// control word exactly as the interpreter leaves them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/fault_signal.h"
#include "platform/fp_control.h"
#include "recompiler_machine.h"

namespace {

constexpr uint32_t kCodePc = 0x8C020000;
constexpr uint32_t kTexels = 0xA4010000;  // texture memory offset 0x10000

int g_faults = 0;
int g_fired = 0;
bool CountingFilter(int code, const void* address) {
  ++g_faults;
  return HandleAccessViolation(code, address);
}
void CountFired(void*, uint32_t) { ++g_fired; }

TEST(WatchedStore, GeneratedStoreFiresOnceWithStateAsInterpreted) {
  CWriteWatchRegistry registry;
  registry.Open();
  CWriteWatchRegistry* saved = g_writeWatchRegistry;
  g_writeWatchRegistry = &registry;
  ASSERT_TRUE(InstallFaultSignalHandler(CountingFilter));
  {
    CRecompilerMachine machine;  // its memory map joins the registry
    // mov.l R1,@R2; mov.l R3,@R4; add #1,R5; then the stop halfword.
    const std::vector<uint16_t> code = {0x2212, 0x2432, 0x7501, 0x0000};
    machine.LoadCode(kCodePc, code);
    TSh4State start = *machine.cpu;
    for (int i = 0; i < 16; ++i) start.r[i] = 0x01010101u * i;
    start.r[1] = 0x11223344;
    start.r[2] = kTexels;
    start.r[3] = 0x55667788;
    start.r[4] = kTexels + 4;
    start.sr = 0x700000F0;
    start.pc = kCodePc;
    start.stopCode = 0;
    const uint32_t end = kCodePc + 6;

    static_cast<TSh4State&>(*machine.cpu) = start;
    for (int k = 0; k < 3 && machine.cpu->pc != end; ++k) machine.cpu->DebugStep();
    const TSh4State interpreted = *machine.cpu;
    uint8_t interpretedTexels[8];
    memcpy(interpretedTexels, g_textureMemory64 + 0x10000, 8);

    memset(g_textureMemory64 + 0x10000, 0, 8);
    ASSERT_NE(g_textureMemoryArena.AddWatch(g_textureMemory64 + 0x10000, 8, CountFired, nullptr,
                                            0, nullptr),
              nullptr);
    g_faults = g_fired = 0;
    static_cast<TSh4State&>(*machine.cpu) = start;
    uint8_t* block = g_recompiler.CompileBlock(E_BLOCK_MULTI_ACCESS);
    const uint32_t hostMxcsr = GetMxcsr();
    SetMxcsr(kMxcsrRoundToZero);
    CallBlockWithEax(block);
    const uint32_t mxcsrAfter = GetMxcsr();
    SetMxcsr(hostMxcsr);
    __asm__ __volatile__("" ::: "memory");

    EXPECT_EQ(g_fired, 1);
    EXPECT_EQ(g_faults, 1);
    EXPECT_EQ(mxcsrAfter, kMxcsrRoundToZero);
    const TSh4State& compiled = *machine.cpu;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(compiled.r[i], interpreted.r[i]) << "R" << i;
    EXPECT_EQ(compiled.pc, interpreted.pc);
    EXPECT_EQ(compiled.sr, interpreted.sr);
    EXPECT_EQ(memcmp(g_textureMemory64 + 0x10000, interpretedTexels, 8), 0);
    EXPECT_EQ(Read32(kTexels), 0x11223344u);
  }
  g_writeWatchRegistry = saved;
  InstallFaultSignalHandler(HandleAccessViolation);
}

}  // namespace
