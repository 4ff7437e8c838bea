// The interpreter loops: ExecuteOne, DebugStep, the machine slice with its delayed
// branches and frame accounting, EndOfFrame, and the instruction trace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/sh4_disasm.h"
#include "machine/time_slice.h"
#include "memory/hw_registers.h"
#include "memory/machine_ticks.h"
#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "sh4/sh4.h"
#include "support/guest_runner.h"

namespace {

// Opcodes (encodings from the SH-4 instruction set; checked with
// sh4-linux-gnu-objdump).
constexpr uint16_t kNop = 0x0009;
constexpr uint16_t kTrapa0 = 0xC300;
constexpr uint16_t kSleep = 0x001B;
constexpr uint16_t kRte = 0x002B;
constexpr uint16_t kSett = 0x0018;
constexpr uint16_t kUndecodable = 0xFFFD;  // no instruction has this pattern
uint16_t MovImm(int n, int imm) { return static_cast<uint16_t>(0xE000 | n << 8 | (imm & 0xFF)); }
uint16_t AddImm(int n, int imm) { return static_cast<uint16_t>(0x7000 | n << 8 | (imm & 0xFF)); }
uint16_t MovReg(int m, int n) { return static_cast<uint16_t>(0x6003 | n << 8 | m << 4); }
uint16_t Bra(int disp) { return static_cast<uint16_t>(0xA000 | (disp & 0xFFF)); }
uint16_t Jmp(int n) { return static_cast<uint16_t>(0x402B | n << 8); }
uint16_t Bsrf(int n) { return static_cast<uint16_t>(0x0003 | n << 8); }
uint16_t Mova(int d) { return static_cast<uint16_t>(0xC700 | d); }
uint16_t DmulsL(int m, int n) { return static_cast<uint16_t>(0x300D | n << 8 | m << 4); }
uint16_t LdcSr(int m) { return static_cast<uint16_t>(0x400E | m << 8); }
uint16_t StcSr(int n) { return static_cast<uint16_t>(0x0002 | n << 8); }

constexpr uint32_t kBase = kGuestLoadAddress;  // 0x8C010000

// `count` copies of `op`, then `tail`.
std::vector<uint16_t> Repeat(uint16_t op, size_t count, std::vector<uint16_t> tail) {
  tail.insert(tail.begin(), count, op);
  return tail;
}

class InterpreterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<CGuestMachine>();
    cpu_ = machine_->cpu;
    cpu_->SetPC(kBase);
  }
  void TearDown() override { machine_.reset(); }

  void Code(uint32_t address, const std::vector<uint16_t>& ops) { machine_->LoadCode(address, ops); }

  std::unique_ptr<CGuestMachine> machine_;
  CSh4* cpu_ = nullptr;
};

// --- single steps ---------------------------------------------------------

TEST_F(InterpreterTest, ExecuteOneRunsTheInstructionAtPc) {
  Code(kBase, {MovImm(1, -3), AddImm(1, 5)});
  EXPECT_EQ(cpu_->ExecuteOne(), 0u);
  EXPECT_EQ(cpu_->r[1], 0xFFFFFFFDu);
  EXPECT_EQ(cpu_->ExecuteOne(), 0u);
  EXPECT_EQ(cpu_->r[1], 2u);
  EXPECT_EQ(cpu_->pc, kBase + 4);
}

TEST_F(InterpreterTest, UndecodableOpcodeStopsWithCode3AndPcUnchanged) {
  Code(kBase, {kUndecodable});
  uint32_t before[16];
  memcpy(before, cpu_->r, sizeof before);
  EXPECT_EQ(cpu_->ExecuteOne(), 3u);
  EXPECT_EQ(cpu_->stopCode, 3u);
  EXPECT_EQ(cpu_->pc, kBase);
  EXPECT_EQ(memcmp(before, cpu_->r, sizeof before), 0);
}

TEST_F(InterpreterTest, TheDebuggersBreakpointOpcodeIsUndecodable) {
  Code(kBase, {0x004B});
  EXPECT_EQ(cpu_->ExecuteOne(), 3u);
  EXPECT_EQ(cpu_->pc, kBase);
}

TEST_F(InterpreterTest, DebugStepOnUndecodableReturns3AndAddsNoCycles) {
  Code(kBase, {kUndecodable});
  cpu_->sliceCycles = 100;
  EXPECT_EQ(cpu_->DebugStep(), 3u);
  EXPECT_EQ(cpu_->sliceCycles, 100u);
  EXPECT_EQ(cpu_->pc, kBase);
}

TEST_F(InterpreterTest, DebugStepAddsTheDescriptorsCycles) {
  // dmuls.l is 3 cycles, mov #imm 1, jmp 2, and the slot's own count is added
  // when the step completes the branch.
  cpu_->r[2] = kBase + 0x100;
  Code(kBase, {DmulsL(1, 1), MovImm(3, 1), Jmp(2), DmulsL(1, 1)});
  cpu_->sliceCycles = 0;
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->sliceCycles, 3u);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->sliceCycles, 4u);
  cpu_->DebugStep();  // jmp: pc moves to the slot
  EXPECT_EQ(cpu_->sliceCycles, 6u);
  EXPECT_EQ(cpu_->pc, kBase + 6);
  EXPECT_EQ(cpu_->delayPending, 1);
  cpu_->DebugStep();  // slot, then the jump
  EXPECT_EQ(cpu_->sliceCycles, 9u);
  EXPECT_EQ(cpu_->pc, kBase + 0x100);
  EXPECT_EQ(cpu_->delayPending, 0);
}

TEST_F(InterpreterTest, DebugStepWhileSleepingExecutesNothingButCountsTheCycles) {
  Code(kBase, {kSleep, MovImm(1, 7)});
  cpu_->sleeping = 1;
  cpu_->sliceCycles = 0;
  EXPECT_EQ(cpu_->DebugStep(), 0u);
  EXPECT_EQ(cpu_->pc, kBase);
  EXPECT_EQ(cpu_->sliceCycles, 4u);  // sleep's 4 cycles
  EXPECT_EQ(cpu_->r[1], 0u);
}

// --- time slices ------------------------------------------------------------

TEST_F(InterpreterTest, SliceStopsAtAnUndecodableTenthStepWithoutFrameAccounting) {
  Code(kBase, Repeat(AddImm(1, 1), 9, {kUndecodable}));
  cpu_->frameCycles = 1234;
  uint32_t frames = cpu_->frameCount;
  EXPECT_EQ(RunMachineSlice(), 3u);
  EXPECT_EQ(cpu_->r[1], 9u);
  EXPECT_EQ(cpu_->pc, kBase + 18);
  EXPECT_EQ(cpu_->frameCycles, 1234u);
  EXPECT_EQ(cpu_->frameCount, frames);
}

TEST_F(InterpreterTest, SleepingSliceMakesNoStepButAdvancesTime) {
  Code(kBase, {MovImm(1, 1)});
  cpu_->sleeping = 1;
  cpu_->frameCycles = 0;
  EXPECT_EQ(RunMachineSlice(), 0u);
  EXPECT_EQ(cpu_->pc, kBase);
  EXPECT_EQ(cpu_->r[1], 0u);
  EXPECT_EQ(cpu_->frameCycles, 2000u);
}

TEST_F(InterpreterTest, SliceRunsExactly2000Steps) {
  Code(kBase, Repeat(AddImm(1, 1), 2100, {}));
  EXPECT_EQ(RunMachineSlice(), 0u);
  EXPECT_EQ(cpu_->r[1], 2000u);
  EXPECT_EQ(cpu_->pc, kBase + 4000);
  EXPECT_EQ(cpu_->frameCycles, 2000u);
}

TEST_F(InterpreterTest, SliceWhose2000thInstructionIsABranchRunsTheSlotToo) {
  // 1,999 adds, then bra; the slot is the 2,001st instruction of the slice.
  Code(kBase, Repeat(AddImm(1, 1), 1999, {Bra(0x10), AddImm(2, 1)}));
  const uint32_t branch = kBase + 2 * 1999;
  EXPECT_EQ(RunMachineSlice(), 0u);
  EXPECT_EQ(cpu_->r[1], 1999u);
  EXPECT_EQ(cpu_->r[2], 1u);
  EXPECT_EQ(cpu_->pc, branch + 4 + 0x20);
  EXPECT_EQ(cpu_->delayPending, 0);
  EXPECT_EQ(cpu_->frameCycles, 2000u);
}

TEST_F(InterpreterTest, UndecodableDelaySlotStopsOnTheSlotWithTheBranchPending) {
  Code(kBase, Repeat(AddImm(1, 1), 1999, {Bra(0x10), kUndecodable}));
  const uint32_t branch = kBase + 2 * 1999;
  cpu_->frameCycles = 0;
  EXPECT_EQ(RunMachineSlice(), 3u);
  EXPECT_EQ(cpu_->pc, branch + 2);  // on the bad slot, not at the target
  EXPECT_EQ(cpu_->delayPending, 1);
  EXPECT_EQ(cpu_->delayTarget, branch + 4 + 0x20);
  EXPECT_EQ(cpu_->frameCycles, 0u);

  // With the slot mended, the next step finishes the branch.
  Code(branch + 2, {AddImm(2, 1)});
  cpu_->stopCode = 0;
  EXPECT_EQ(cpu_->DebugStep(), 0u);
  EXPECT_EQ(cpu_->r[2], 1u);
  EXPECT_EQ(cpu_->pc, branch + 4 + 0x20);
  EXPECT_EQ(cpu_->delayPending, 0);
}

TEST_F(InterpreterTest, UndecodableSlotInTheMiddleOfASliceAlsoStaysPending) {
  cpu_->r[4] = kBase + 0x80;
  Code(kBase, {Jmp(4), kUndecodable});
  EXPECT_EQ(RunMachineSlice(), 3u);
  EXPECT_EQ(cpu_->pc, kBase + 2);
  EXPECT_EQ(cpu_->delayPending, 1);
  EXPECT_EQ(cpu_->delayTarget, kBase + 0x80);
}

TEST_F(InterpreterTest, StaleStopCodeEndsTheSliceAfterOneStep) {
  Code(kBase, {AddImm(1, 1), AddImm(1, 1), AddImm(1, 1)});
  cpu_->stopCode = 2;
  EXPECT_EQ(RunMachineSlice(), 2u);
  EXPECT_EQ(cpu_->r[1], 1u);
}

TEST_F(InterpreterTest, TrapaEndsTheSliceAfterCompleting) {
  Code(kBase, {AddImm(1, 1), kTrapa0, AddImm(1, 1)});
  cpu_->frameCycles = 0;
  EXPECT_EQ(RunMachineSlice(), 2u);
  EXPECT_EQ(cpu_->pc, kBase + 4);
  EXPECT_EQ(cpu_->r[1], 1u);
  EXPECT_EQ(cpu_->frameCycles, 0u);
}

TEST_F(InterpreterTest, UnmappedAccessEndsTheSliceAfterTheInstruction) {
  // mov.l @r2,r3 from an unmapped page: 0 is loaded, stop code 2.
  cpu_->r[2] = 0x30000000;
  cpu_->r[3] = 0x55;
  Code(kBase, {0x6322, AddImm(1, 1)});
  EXPECT_EQ(RunMachineSlice(), 2u);
  EXPECT_EQ(cpu_->r[3], 0u);
  EXPECT_EQ(cpu_->pc, kBase + 2);
  EXPECT_EQ(cpu_->r[1], 0u);
}

// A slice that only spins: bra to itself with a nop in the slot.
class SpinningSliceTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    Code(kBase, {Bra(-2), kNop});
  }
};

TEST_F(SpinningSliceTest, FrameAccountingAcrossTheFrameEnd) {
  struct TCase {
    uint32_t before, after, frames;
  };
  const TCase cases[] = {
      {0, 2000, 0},
      {1796000, 1798000, 0},
      {1797999, 1799999, 0},
      {1798000, 0, 1},
      {1799999, 1999, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.before);
    cpu_->frameCycles = c.before;
    uint32_t frames = cpu_->frameCount;
    uint32_t ticks = g_frameTicks;
    uint32_t sinceRender = g_guestFramesSinceRender;
    uint32_t rtc = g_rtcSeconds;
    EXPECT_EQ(RunMachineSlice(), 0u);
    EXPECT_EQ(cpu_->frameCycles, c.after);
    EXPECT_EQ(cpu_->frameCount, frames + c.frames);
    EXPECT_EQ(g_frameTicks, ticks + c.frames);
    EXPECT_EQ(g_guestFramesSinceRender, sinceRender + c.frames);
    EXPECT_EQ(g_rtcSeconds, rtc + c.frames);
  }
}

TEST_F(SpinningSliceTest, FrameAccountingIsTheSameWhileSleeping) {
  cpu_->sleeping = 1;
  cpu_->frameCycles = 1798000;
  uint32_t frames = cpu_->frameCount;
  EXPECT_EQ(RunMachineSlice(), 0u);
  EXPECT_EQ(cpu_->frameCycles, 0u);
  EXPECT_EQ(cpu_->frameCount, frames + 1);
}

TEST_F(SpinningSliceTest, SliceSetsX87RoundingTowardZeroKeepingPrecisionAndMasks) {
  const uint16_t cases[][2] = {
      {0x037F, 0x0F7F},  // 64-bit precision, nearest
      {0x027F, 0x0E7F},  // 53-bit precision, nearest
      {0x007F, 0x0C7F},  // 24-bit precision, nearest
      {0x067F, 0x0E7F},  // 53-bit, downward
      {0x0F7F, 0x0F7F},  // already toward zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    SetX87Control(c[0]);
    EXPECT_EQ(RunMachineSlice(), 0u);
    EXPECT_EQ(GetX87Control(), c[1]);
  }
}

// A G2 DMA of 100,000 bytes started at the slice's 11th step: the 50 MB/s
// bus takes 216,000 cycles (100,000 x 108,000,000 / 50,000,000).  The slice
// ends after the store with 1,990 of them, the other 214,010 pass in 108
// slices that run nothing, and the 109th slice runs the CPU again.  The
// count the caller had in sliceCycles is kept.
TEST_F(InterpreterTest, BusWaitEndsTheSliceAndPassesInSlicesThatRunNothing) {
  constexpr uint32_t kG2 = 0x5F7800;
  HWRegisters::RawWriteLong(kG2 + 0x00, 0x00800000);  // sound RAM
  HWRegisters::RawWriteLong(kG2 + 0x04, 0x0C100000);  // main RAM
  HWRegisters::RawWriteLong(kG2 + 0x08, 100000);
  HWRegisters::RawWriteLong(kG2 + 0x14, 1);
  memset(RamPointer(0x8C100000), 0x5A, 100000);
  cpu_->r[0] = 1;
  cpu_->r[1] = 0xA05F7800;
  // ten nops, mov.l r0,@(24,r1) (the start), then add #1,r5 for good
  Code(kBase, Repeat(kNop, 10, {0x1106}));
  Code(kBase + 22, Repeat(AddImm(5, 1), 3000, {}));
  cpu_->sliceCycles = 777;
  cpu_->frameCycles = 0;
  EXPECT_EQ(RunMachineSlice(), 0u);
  EXPECT_EQ(cpu_->pc, kBase + 22);
  EXPECT_EQ(cpu_->busWaitCycles, 214010u);
  EXPECT_EQ(cpu_->sliceCycles, 777u);
  EXPECT_EQ(cpu_->frameCycles, 2000u);
  EXPECT_EQ(g_waveRam[99999], 0x5A);  // the copy was made at the store
  for (int slice = 0; slice < 108; ++slice) {
    EXPECT_EQ(RunMachineSlice(), 0u);
    ASSERT_EQ(cpu_->r[5], 0u) << slice;
  }
  EXPECT_EQ(cpu_->busWaitCycles, 0u);
  EXPECT_EQ(cpu_->frameCycles, 109u * 2000);
  EXPECT_EQ(RunMachineSlice(), 0u);
  EXPECT_EQ(cpu_->r[5], 2000u);
  EXPECT_EQ(cpu_->sliceCycles, 777u);
}

// A wait goes into the slice's room first; waits add up, and a count past
// 32 bits stays at the largest.
TEST_F(InterpreterTest, BusWaitFillsTheSliceFirstAndSaturates) {
  cpu_->sliceCycles = 0;
  cpu_->WaitForBus(0);
  EXPECT_EQ(cpu_->sliceCycles, 0u);
  EXPECT_EQ(cpu_->busWaitCycles, 0u);
  cpu_->WaitForBus(500);
  EXPECT_EQ(cpu_->sliceCycles, 500u);
  EXPECT_EQ(cpu_->busWaitCycles, 0u);
  cpu_->WaitForBus(0xFFFFFFF0u);
  EXPECT_EQ(cpu_->busWaitCycles, 0xFFFFFFF0u - 1500);
  cpu_->WaitForBus(0x80000000u);
  EXPECT_EQ(cpu_->busWaitCycles, 0xFFFFFFFFu);
  EXPECT_EQ(cpu_->sliceCycles, 2000u);
}

TEST(EndOfFrame, CountsFramesTicksAndTheClockButNotFrameCycles) {
  CGuestMachine machine;
  CSh4* cpu = machine.cpu;
  for (uint32_t start : {63u, 127u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(start);
    g_frameTicks = start;
    cpu->frameCycles = 1800005;
    uint32_t frames = cpu->frameCount;
    uint32_t sinceRender = g_guestFramesSinceRender;
    uint32_t rtc = g_rtcSeconds;
    cpu->EndOfFrame();
    EXPECT_EQ(g_frameTicks, start + 1);
    EXPECT_EQ(cpu->frameCount, frames + 1);
    EXPECT_EQ(g_guestFramesSinceRender, sinceRender + 1);
    EXPECT_EQ(g_rtcSeconds, rtc + 1);
    EXPECT_EQ(cpu->frameCycles, 1800005u);
  }
}

// --- delayed branches -----------------------------------------------------------

TEST_F(InterpreterTest, SlotRunsWithItsOwnPc) {
  // mova in a delay slot at kBase + 2: R0 = ((kBase + 2) & ~3) + 4 + 4 * 1.
  Code(kBase, {Bra(0x20), Mova(1)});
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->pc, kBase + 2);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->r[0], kBase + 8);
  EXPECT_EQ(cpu_->pc, kBase + 4 + 0x40);
}

TEST_F(InterpreterTest, PcRelativeLoadInASlotUsesTheSlotsAddress) {
  // bra at kBase + 2; slot mov.w @(1,PC),r3 at kBase + 4 reads kBase + 10.
  Code(kBase, {kNop, Bra(0x20), 0x9301, kNop, 0xFFFF, 0x1234});
  cpu_->DebugStep();
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->r[3], 0x1234u);
  EXPECT_EQ(cpu_->pc, kBase + 2 + 4 + 0x40);
}

TEST_F(InterpreterTest, BranchInADelaySlotTakesTheSecondTarget) {
  // bra A with bra B in its slot: the completion takes B; B's own slot (the
  // instruction after the second bra) never runs.
  Code(kBase, {Bra(0x40), Bra(0x10), AddImm(5, 1)});
  const uint32_t secondTarget = kBase + 2 + 4 + 0x20;
  Code(secondTarget, {AddImm(6, 1)});
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->pc, secondTarget);
  EXPECT_EQ(cpu_->delayPending, 0);
  EXPECT_EQ(cpu_->r[5], 0u);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->r[6], 1u);
}

TEST_F(InterpreterTest, JumpInADelaySlotTakesItsRegister) {
  cpu_->r[3] = kBase + 0x200;
  Code(kBase, {Bra(0x40), Jmp(3), AddImm(5, 1)});
  cpu_->DebugStep();
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->pc, kBase + 0x200);
  EXPECT_EQ(cpu_->delayPending, 0);
  EXPECT_EQ(cpu_->r[5], 0u);
}

TEST_F(InterpreterTest, BsrfBackToItself) {
  // bsrf r1 with r1 = -4 at 0x8C001000: PR = 0x8C001004, target 0x8C001000.
  cpu_->SetPC(0x8C001000);
  cpu_->r[1] = 0xFFFFFFFC;
  Code(0x8C001000, {Bsrf(1), AddImm(2, 1)});
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->pr, 0x8C001004u);
  EXPECT_EQ(cpu_->delayTarget, 0x8C001000u);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->pc, 0x8C001000u);
  EXPECT_EQ(cpu_->r[2], 1u);
}

// --- SR writes and reads (through the control-register handlers) -------------

TEST_F(InterpreterTest, SrWritesSwitchBanksAndSrReadsCarryT) {
  for (int i = 0; i < 8; ++i) {
    cpu_->r[i] = 0xA0 + i;
    cpu_->rBank[i] = 0xB0 + i;
  }
  ASSERT_EQ(cpu_->gprBank, 1u);  // reset: MD = 1, RB = 1
  cpu_->r[8] = 0x400000F0;       // MD = 1, RB = 0
  cpu_->r[10] = 0x200000F0;      // MD = 0, RB = 1: RB counts only when privileged
  cpu_->r[11] = 0x700000F1;      // back to bank 1, T = 1
  Code(kBase, {LdcSr(8), kSett, StcSr(9), LdcSr(8), LdcSr(10), LdcSr(11), StcSr(12)});

  cpu_->DebugStep();
  EXPECT_EQ(cpu_->gprBank, 0u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(cpu_->r[i], 0xB0u + i);
    EXPECT_EQ(cpu_->rBank[i], 0xA0u + i);
  }
  EXPECT_EQ(cpu_->t, 0u);
  cpu_->DebugStep();  // sett
  cpu_->DebugStep();  // stc sr,r9: T merged in
  EXPECT_EQ(cpu_->r[9], 0x400000F1u);
  cpu_->DebugStep();  // the same SR again: no exchange
  EXPECT_EQ(cpu_->r[0], 0xB0u);
  EXPECT_EQ(cpu_->t, 0u);  // T reloaded from the written SR
  cpu_->DebugStep();  // user mode: bank 0
  EXPECT_EQ(cpu_->gprBank, 0u);
  EXPECT_EQ(cpu_->r[0], 0xB0u);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->gprBank, 1u);
  EXPECT_EQ(cpu_->r[0], 0xA0u);
  EXPECT_EQ(cpu_->t, 1u);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->r[12], 0x700000F1u);
}

TEST_F(InterpreterTest, RteRestoresSrBeforeItsSlot) {
  cpu_->r[0] = 0x1111;      // R0 of bank 1 (active after reset)
  cpu_->rBank[0] = 0x2222;  // R0 of bank 0
  cpu_->ssr = 0x40000001;   // MD = 1, RB = 0, T = 1
  cpu_->spc = kBase + 0x300;
  Code(kBase, {kRte, MovReg(0, 9)});
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->sr, 0x40000001u);
  EXPECT_EQ(cpu_->t, 1u);
  cpu_->DebugStep();
  EXPECT_EQ(cpu_->r[9], 0x2222u);  // the slot already saw bank 0
  EXPECT_EQ(cpu_->pc, kBase + 0x300);
}

// --- the trace ----------------------------------------------------------------

class TraceTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    char pattern[] = "/tmp/tolvena-trace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    CloseTrace();
  }
  void TearDown() override {
    g_sh4TraceOn = 0;
    CloseTrace();
    EXPECT_EQ(chdir(cwd_), 0);
    remove((dir_ + "/debug.txt").c_str());
    rmdir((dir_ + "/debug.txt").c_str());
    rmdir(dir_.c_str());
    InterpreterTest::TearDown();
  }
  static void CloseTrace() {
    if (g_sh4TraceFile) fclose(g_sh4TraceFile);
    g_sh4TraceFile = nullptr;
  }
  std::string dir_;
  char cwd_[4096];
};

TEST_F(TraceTest, WritesPcOpcodeAndRegistersPerInstruction) {
  Code(kBase, {MovImm(1, 5), AddImm(1, 1), kUndecodable});
  cpu_->r[2] = 0xDEADBEEF;
  g_sh4TraceOn = 1;
  cpu_->DebugStep();
  cpu_->DebugStep();
  cpu_->DebugStep();  // undecodable: not traced
  g_sh4TraceOn = 0;
  cpu_->DebugStep();
  CloseTrace();

  std::ifstream in(dir_ + "/debug.txt");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  std::string regs1 = "R0:0 R1:0 R2:deadbeef R3:0 R4:0 R5:0 R6:0 R7:0 R8:0 R9:0 R10:0 R11:0 R12:0 R13:0 R14:0 R15:8c00f400 \n";
  std::string regs2 = "R0:0 R1:5 R2:deadbeef R3:0 R4:0 R5:0 R6:0 R7:0 R8:0 R9:0 R10:0 R11:0 R12:0 R13:0 R14:0 R15:8c00f400 \n";
  EXPECT_EQ(text.str(), "8C010000 mov #5,R1\n" + regs1 + "8C010002 add #1,R1\n" + regs2);
}

TEST_F(TraceTest, WritesTheDebuggersTextWithoutADisassemblerObject) {
  Code(kBase, {MovImm(1, 5), AddImm(1, -1), kNop});
  g_sh4TraceOn = 1;
  for (int i = 0; i < 3; ++i) cpu_->DebugStep();
  g_sh4TraceOn = 0;
  CloseTrace();

  std::ifstream in(dir_ + "/debug.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 6u);
  // The same lines as the debugger's listing (one source of texts).
  CSh4Disasm disasm;
  disasm.Init(cpu_);
  const uint16_t ops[] = {MovImm(1, 5), AddImm(1, -1), kNop};
  for (uint32_t i = 0; i < 3; ++i) {
    char text[kSh4DisasmTextSize];
    disasm.Disassemble(ops[i], text, kBase + 2 * i);
    char pc[16];
    snprintf(pc, sizeof pc, "%8X ", kBase + 2 * i);
    EXPECT_EQ(lines[2 * i], pc + std::string(text));
  }
  EXPECT_EQ(lines[0], "8C010000 mov #5,R1");
  EXPECT_EQ(lines[2], "8C010002 add #-1,R1");
  EXPECT_EQ(lines[4], "8C010004 nop");
}

TEST_F(TraceTest, ReplacesAnOldTraceOncePerRun) {
  {
    std::ofstream old(dir_ + "/debug.txt");
    old << "an older trace\n";
  }
  Code(kBase, {kNop});
  g_sh4TraceOn = 1;
  cpu_->DebugStep();
  CloseTrace();
  std::ifstream in(dir_ + "/debug.txt");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "8C010000 nop");
}

TEST_F(TraceTest, AFileThatCannotBeOpenedMeansNoTraceAndNoCrash) {
  ASSERT_EQ(mkdir("debug.txt", 0700), 0);  // a directory cannot be opened for writing
  Code(kBase, {MovImm(1, 5), AddImm(1, 1)});
  g_sh4TraceOn = 1;
  EXPECT_EQ(cpu_->DebugStep(), 0u);
  EXPECT_EQ(cpu_->DebugStep(), 0u);
  EXPECT_EQ(g_sh4TraceFile, nullptr);
  EXPECT_EQ(cpu_->r[1], 6u);
}

}  // namespace
