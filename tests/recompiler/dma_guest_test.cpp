// The guest program dma_paths under the interpreter and the recompiler:
// the pattern carried by the store queues (through QACR and through the
// UTLB), by channel-2 DMA into texture memory and by G2 DMA into sound RAM
// must read back as qemu-sh4's plain copies of it, and the transfers must
// have interrupted as the hardware does.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler_machine.h"
#include "support/guest_runner.h"

namespace {

constexpr uint16_t kSleep = 0x001B;
constexpr uint32_t kFlags = 0x8CE00000;

std::vector<uint32_t> Flags() {
  std::vector<uint32_t> f(5);
  memcpy(f.data(), RamPointer(kFlags), 20);
  return f;
}

// Handler entries 1, INTEVT 0x680, status bits 19 and 15 seen, CHCR2 with DE
// cleared and TE set.
const std::vector<uint32_t> kExpectedFlags = {1, 0x680, 1, 1, 0x12C6};

TEST(DmaGuest, PathsCarryThePatternUnderBothEngines) {
  const std::vector<uint32_t> theirs = RunGuestOnQemu("dma_paths");
  ASSERT_EQ(theirs.size(), 256u);
  uint32_t endPc;
  {
    CGuestMachine machine;
    machine.LoadProgram("dma_paths");
    ASSERT_EQ(machine.RunUntilStop(), E_STOP_TRAP);
    endPc = machine.cpu->pc;
    EXPECT_EQ(machine.ReadReport(), theirs);
    EXPECT_EQ(Flags(), kExpectedFlags);
  }
  {
    // The recompiler ignores TRAPA: the loop after it sleeps instead.
    CRecompilerMachine machine;
    machine.LoadProgram("dma_paths");
    memcpy(RamPointer(endPc), &kSleep, 2);
    CSh4* cpu = machine.cpu;
    machine.RunFramesUntil([cpu] { return cpu->sleeping != 0; }, 200);
    ASSERT_EQ(cpu->sleeping, 1) << std::hex << "pc " << cpu->pc;
    EXPECT_EQ(machine.ReadReport(), theirs);
    EXPECT_EQ(Flags(), kExpectedFlags);
  }
}

}  // namespace
