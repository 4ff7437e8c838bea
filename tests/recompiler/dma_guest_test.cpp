// The guest program dma_paths under the interpreter and the recompiler:
// the pattern carried by the store queues (through QACR and through the
// UTLB), by channel-2 DMA into texture memory and by G2 DMA into sound RAM
// must read back as qemu-sh4's plain copies of it, and the transfers must
// have interrupted as the hardware does.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "both_engines.h"
#include "recompiler_machine.h"
#include "support/guest_runner.h"
#include "support/timer_guest.h"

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

// The guest program bus_wait_timer times with the timer unit how long the
// CPU waits after starting a transfer, and both engines make it wait the
// bus's time: a G2 DMA of 256 KB at 50 MB/s is 566,232 cycles (262,144 x
// 108,000,000 / 50,000,000, rounded up), a channel-2 DMA of 1 MB at 800 MB/s
// 141,558; an empty transfer, none.  The timer advances once per 2,000-cycle
// slice, so each reading is good to two slices, plus the few instructions
// between the readings.
TEST(DmaGuest, BothEnginesWaitForTheBus) {
  std::vector<uint32_t> interpreted, recompiled;
  TBothEnginesLimits limits;
  limits.interpreterSlices = 2000;
  limits.recompilerFrames = 10;
  RunGuestOnBothEngines("bus_wait_timer", [] {}, &interpreted, &recompiled, nullptr, limits);
  const double kTolerance = 2 * 2000 + 300;
  for (const auto* report : {&interpreted, &recompiled}) {
    SCOPED_TRACE(report == &interpreted ? "interpreter" : "recompiler");
    ASSERT_EQ(report->size(), 3u);
    const double cycles[3] = {(*report)[0] * double(kTimerGuestCyclesPerCount),
                              (*report)[1] * double(kTimerGuestCyclesPerCount),
                              (*report)[2] * double(kTimerGuestCyclesPerCount)};
    EXPECT_NEAR(cycles[0], 0, kTolerance);
    EXPECT_NEAR(cycles[1], 566232, kTolerance);
    EXPECT_NEAR(cycles[2], 141558, kTolerance);
  }
}

}  // namespace
