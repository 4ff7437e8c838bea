// Interrupt requests: priorities, the queue, and acceptance.
#include <gtest/gtest.h>

#include <vector>

#include "current_cpu_fixture.h"
#include "machine/time_slice.h"
#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "sh4/sh4.h"
#include "sh4/sh4_cpu_port.h"
#include "sh4/sh4_handlers.h"
#include "sh4/sh4_intc.h"
#include "support/guest_runner.h"

namespace {

struct TIntevtWrite {
  uint32_t address, value;
};
std::vector<TIntevtWrite> g_intevtWrites;

void HANDLER_FASTCALL RecordIntevt(uint32_t address, uint32_t value) {
  g_intevtWrites.push_back({address, value});
}

std::vector<uint32_t> QueuedCodes(const CSh4& cpu) {
  std::vector<uint32_t> codes;
  for (const TSh4IrqRequest& q : cpu.irqQueue) codes.push_back(q.code);
  return codes;
}

// The system bus with vertical blank in pending under the masks of all
// three of its levels, so that requests for 0x320, 0x360 and 0x3A0 stay
// live until a test clears the bit.
void AssertEveryBusLevel() {
  HWRegisters::Reset();
  const uint32_t bit = 1u << (E_ASIC_VBLANK_IN & 0xFF);
  HWRegisters::RawWriteLong(kAsicStatus0, bit);
  for (uint32_t mask : {kAsicMaskLevel2, kAsicMaskLevel4, kAsicMaskLevel6})
    HWRegisters::RawWriteLong(mask, bit);
}

// A CPU in its reset state, the on-chip page of the WriteLong table
// pointed at a recorder standing in for the INTEVT register, and every
// system-bus level asserted.
class Sh4Interrupts : public CCurrentCpuTest {
 protected:
  void SetUp() override {
    CCurrentCpuTest::SetUp();
    g_intevtWrites.clear();
    oldEntry_ = g_pageTables[WriteLong][0x1F00];
    g_pageTables[WriteLong][0x1F00] =
        reinterpret_cast<uint32_t>(&RecordIntevt) | 0x80000000u;
    AssertEveryBusLevel();
  }
  void TearDown() override {
    HWRegisters::Reset();
    g_pageTables[WriteLong][0x1F00] = oldEntry_;
    CCurrentCpuTest::TearDown();
  }
  uint32_t oldEntry_ = 0;
};

TEST_F(Sh4Interrupts, PriorityOfEachCode) {
  g_sh4Intc.ipra = 0x5230;
  g_sh4Intc.iprc = 0x0300;
  struct TRow {
    uint32_t code, level;
  } rows[] = {
      {0x200, 15}, {0x220, 14}, {0x320, 6}, {0x360, 4}, {0x3A0, 2}, {0x3C0, 1},
      {0x1E0, 0},  {0x3E0, 0},  {0x000, 0},
      {0x400, 5},  {0x420, 2},  {0x440, 3}, {0x460, 0}, {0x410, 0},
      {0x640, 3},  {0x660, 3},  {0x680, 3}, {0x6A0, 3}, {0x620, 0}, {0x6C0, 0},
      {0x5C0, 0},  {0xFFFFFFFF, 0},
  };
  for (const TRow& r : rows)
    EXPECT_EQ(g_sh4Intc.GetPriority(r.code), r.level) << std::hex << r.code;
  // IPRB and IPRD give no level to anything.
  g_sh4Intc.ipra = 0;
  g_sh4Intc.iprb = 0xFFFF;
  g_sh4Intc.iprc = 0;
  g_sh4Intc.iprd = 0xFFFF;
  for (uint32_t code : {0x400u, 0x420u, 0x440u, 0x640u, 0x6A0u})
    EXPECT_EQ(g_sh4Intc.GetPriority(code), 0u) << std::hex << code;
}

TEST_F(Sh4Interrupts, ControllerReset) {
  g_sh4Intc = CSh4Intc{1, 2, 3, 4, 5};
  g_sh4Intc.Reset();
  EXPECT_EQ(g_sh4Intc.icr, 0u);
  EXPECT_EQ(g_sh4Intc.ipra, 0u);
  EXPECT_EQ(g_sh4Intc.iprb, 0u);
  EXPECT_EQ(g_sh4Intc.iprc, 0u);
  EXPECT_EQ(g_sh4Intc.iprd, 0xDA74u);
}

TEST_F(Sh4Interrupts, QueueIsOrderedByLevelThenArrival) {
  g_sh4Intc.ipra = 0x6000;  // timer 0 at level 6, as the bus's 0x320
  g_sh4Intc.iprc = 0x0400;  // DMA at level 4, as the bus's 0x360
  struct TStep {
    uint32_t code;
    std::vector<uint32_t> queue;
  } steps[] = {
      {0x3A0, {0x3A0}},
      {0x320, {0x320, 0x3A0}},
      {0x360, {0x320, 0x360, 0x3A0}},
      {0x400, {0x320, 0x400, 0x360, 0x3A0}},
      {0x660, {0x320, 0x400, 0x360, 0x660, 0x3A0}},
      {0x200, {0x200, 0x320, 0x400, 0x360, 0x660, 0x3A0}},
      // Already queued: no change, not even of its place.
      {0x3A0, {0x200, 0x320, 0x400, 0x360, 0x660, 0x3A0}},
      {0x320, {0x200, 0x320, 0x400, 0x360, 0x660, 0x3A0}},
  };
  for (const TStep& s : steps) {
    cpu_->irqPending = 0;
    EXPECT_EQ(cpu_->RaiseInterrupt(s.code), 0);
    EXPECT_EQ(cpu_->irqPending, 1) << std::hex << s.code;
    EXPECT_EQ(QueuedCodes(*cpu_), s.queue) << std::hex << s.code;
  }
  std::vector<uint32_t> levels;
  for (const TSh4IrqRequest& q : cpu_->irqQueue) levels.push_back(q.level);
  EXPECT_EQ(levels, (std::vector<uint32_t>{15, 6, 6, 4, 4, 2}));
}

TEST_F(Sh4Interrupts, PriorityZeroIsDroppedForGood) {
  EXPECT_EQ(cpu_->RaiseInterrupt(0x400), 0);  // IPRA = 0
  EXPECT_EQ(cpu_->RaiseInterrupt(0x6C0), 0);  // no such source
  EXPECT_EQ(cpu_->RaiseInterrupt(0x100), 0);
  EXPECT_TRUE(cpu_->irqQueue.empty());
  EXPECT_EQ(cpu_->irqPending, 0);
  // Raising the field later does not bring the request back.
  g_sh4Intc.ipra = 0x5000;
  EXPECT_TRUE(cpu_->irqQueue.empty());
  EXPECT_EQ(cpu_->RaiseInterrupt(0x400), 0);
  ASSERT_EQ(cpu_->irqQueue.size(), 1u);
  EXPECT_EQ(cpu_->irqQueue.front().level, 5u);
}

TEST_F(Sh4Interrupts, QueueHoldsAtMostSixtyRequests) {
  for (uint32_t i = 0; i < 60; ++i) ASSERT_EQ(cpu_->RaiseInterrupt(0x200 + i), 0) << i;
  cpu_->irqPending = 0;
  EXPECT_EQ(cpu_->RaiseInterrupt(0x200 + 60), 1);
  EXPECT_EQ(cpu_->irqPending, 1);
  EXPECT_EQ(cpu_->irqQueue.size(), 60u);
  // A code already queued is still no refusal.
  EXPECT_EQ(cpu_->RaiseInterrupt(0x200), 0);
  // Nor is a dropped one.
  EXPECT_EQ(cpu_->RaiseInterrupt(0x6C0), 0);
  EXPECT_EQ(cpu_->irqQueue.size(), 60u);
}

TEST_F(Sh4Interrupts, AcceptanceSavesStateAndJumpsToTheVector) {
  cpu_->sr = 0x40000000;  // MD = 1, BL = 0, IMASK 0
  cpu_->UpdateSR();
  cpu_->t = 1;
  cpu_->vbr = 0x8C000000;
  cpu_->pc = 0x8C010000;
  cpu_->r[15] = 0x8C00F000;
  cpu_->sleeping = 1;
  cpu_->RaiseInterrupt(0x320);
  cpu_->CheckInterrupts();
  EXPECT_EQ(cpu_->ssr, 0x40000001u);
  EXPECT_EQ(cpu_->spc, 0x8C010000u);
  EXPECT_EQ(cpu_->sgr, 0x8C00F000u);
  EXPECT_EQ(cpu_->sr, 0x70000001u);
  EXPECT_EQ(cpu_->t, 1u);
  EXPECT_EQ(cpu_->pc, 0x8C000600u);
  EXPECT_EQ(cpu_->sleeping, 0);
  EXPECT_EQ(cpu_->irqPending, 0);
  EXPECT_TRUE(cpu_->irqQueue.empty());
  ASSERT_EQ(g_intevtWrites.size(), 1u);
  EXPECT_EQ(g_intevtWrites[0].address, 0x1F000028u);
  EXPECT_EQ(g_intevtWrites[0].value, 0x320u);
}

TEST_F(Sh4Interrupts, AcceptanceSwitchesToBank1) {
  cpu_->sr = 0x40000000;  // RB = 0
  cpu_->UpdateSR();
  for (int i = 0; i < 8; ++i) {
    cpu_->r[i] = i + 1;
    cpu_->rBank[i] = 100 + i;
  }
  cpu_->r[8] = 0x88;
  cpu_->RaiseInterrupt(0x360);
  cpu_->CheckInterrupts();
  EXPECT_EQ(cpu_->gprBank, 1u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(cpu_->r[i], 100u + i);
    EXPECT_EQ(cpu_->rBank[i], i + 1u);
  }
  EXPECT_EQ(cpu_->r[8], 0x88u);
}

// Whether the front request is taken: (SR, sleeping, delay slot pending).
TEST_F(Sh4Interrupts, AcceptanceConditions) {
  struct TRow {
    uint32_t sr;
    uint8_t sleeping, delayPending;
    uint32_t code;
    bool accepted;
  } rows[] = {
      {0x40000000, 0, 0, 0x3A0, true},
      // The level must exceed IMASK.
      {0x400000F0, 0, 0, 0x200, false},
      {0x40000060, 0, 0, 0x320, false},
      {0x40000050, 0, 0, 0x320, true},
      // BL blocks an awake CPU, not a sleeping one.
      {0x50000000, 0, 0, 0x320, false},
      {0x50000000, 1, 0, 0x320, true},
      {0x500000F0, 1, 0, 0x200, false},
      // Never between a delayed branch and its slot.
      {0x40000000, 0, 1, 0x320, false},
      {0x40000000, 1, 1, 0x320, false},
  };
  for (const TRow& r : rows) {
    cpu_->Reset();
    cpu_->irqQueue.clear();
    g_intevtWrites.clear();
    cpu_->sr = r.sr;
    cpu_->UpdateSR();
    cpu_->sleeping = r.sleeping;
    cpu_->delayPending = r.delayPending;
    cpu_->pc = 0x8C001000;
    cpu_->vbr = 0x8C100000;
    cpu_->RaiseInterrupt(r.code);
    cpu_->CheckInterrupts();
    int row = &r - rows;
    if (r.accepted) {
      EXPECT_EQ(cpu_->pc, 0x8C100600u) << row;
      EXPECT_TRUE(cpu_->irqQueue.empty()) << row;
      EXPECT_EQ(cpu_->sleeping, 0) << row;
      EXPECT_EQ(cpu_->irqPending, 0) << row;
      EXPECT_EQ(g_intevtWrites.size(), 1u) << row;
    } else {
      EXPECT_EQ(cpu_->pc, 0x8C001000u) << row;
      EXPECT_EQ(cpu_->irqQueue.size(), 1u) << row;
      EXPECT_EQ(cpu_->sleeping, r.sleeping) << row;
      EXPECT_EQ(cpu_->irqPending, 1) << row;
      EXPECT_EQ(cpu_->sr, r.sr & ~1u) << row;
      EXPECT_TRUE(g_intevtWrites.empty()) << row;
    }
  }
}

TEST_F(Sh4Interrupts, RequestDuringDelaySlotIsTakenAfterTheBranch) {
  cpu_->sr = 0x40000000;
  cpu_->UpdateSR();
  cpu_->vbr = 0x8C000000;
  cpu_->delayPending = 1;
  cpu_->delayTarget = 0x8C002000;
  cpu_->pc = 0x8C001002;
  cpu_->RaiseInterrupt(0x320);
  cpu_->CheckInterrupts();
  EXPECT_EQ(cpu_->pc, 0x8C001002u);
  // The slot runs and the branch completes.
  cpu_->pc = cpu_->delayTarget;
  cpu_->delayPending = 0;
  cpu_->CheckInterrupts();
  EXPECT_EQ(cpu_->spc, 0x8C002000u);
  EXPECT_EQ(cpu_->pc, 0x8C000600u);
}

TEST_F(Sh4Interrupts, OneRequestPerCallHighestFirst) {
  cpu_->sr = 0x40000000;
  cpu_->UpdateSR();
  cpu_->RaiseInterrupt(0x3A0);
  cpu_->RaiseInterrupt(0x320);
  cpu_->CheckInterrupts();
  ASSERT_EQ(g_intevtWrites.size(), 1u);
  EXPECT_EQ(g_intevtWrites[0].value, 0x320u);
  EXPECT_EQ(QueuedCodes(*cpu_), std::vector<uint32_t>{0x3A0});
  // Now BL is set: the next one waits until SR is written (RTE, LDC), which
  // marks the queue pending again.
  cpu_->CheckInterrupts();
  EXPECT_EQ(g_intevtWrites.size(), 1u);
  EXPECT_EQ(cpu_->irqPending, 0);
  cpu_->sr = cpu_->ssr;
  cpu_->UpdateSR();
  EXPECT_EQ(cpu_->irqPending, 1);
  Sh4CheckInterrupts();
  ASSERT_EQ(g_intevtWrites.size(), 2u);
  EXPECT_EQ(g_intevtWrites[1].value, 0x3A0u);
  // An empty queue leaves the pending flag as it is after an SR write.
  cpu_->sr = cpu_->ssr;
  cpu_->irqPending = 0;
  cpu_->UpdateSR();
  EXPECT_EQ(cpu_->irqPending, 0);
}

// The bus's codes are levels: a request whose level has no unmasked
// pending bit left when it reaches the front is dropped, and the next one
// is considered in the same call.  Other sources are not affected.
TEST_F(Sh4Interrupts, WithdrawnSystemBusRequestsAreDropped) {
  const uint32_t vblank = 1u << (E_ASIC_VBLANK_IN & 0xFF);
  struct TRow {
    const char* name;
    std::vector<uint32_t> raised;
    // Applied after the requests are queued: status word 0, and the masks
    // of word 0 at levels 6, 4 and 2.
    uint32_t status, mask6, mask4, mask2;
    uint32_t taken;  // 0: none
    std::vector<uint32_t> left;
  } rows[] = {
      {"still pending", {0x320}, vblank, vblank, vblank, vblank, 0x320, {}},
      {"status cleared", {0x320}, 0, vblank, vblank, vblank, 0, {}},
      {"masked", {0x320}, vblank, 0, vblank, vblank, 0, {}},
      // Another bit under the level keeps it asserted.
      {"other bit", {0x320}, 1u << 4, 1u << 4, 0, 0, 0x320, {}},
      {"level 4 cleared", {0x360}, vblank, vblank, 0, vblank, 0, {}},
      {"level 2 cleared", {0x3A0}, 0, 0, 0, 0, 0, {}},
      // Level 6 gone, level 4 still there: 0x360 is taken in the same call.
      {"next level taken", {0x320, 0x360}, vblank, 0, vblank, 0, 0x360, {}},
      // Only the front is looked at: a withdrawn request behind it waits.
      {"behind the front", {0x320, 0x3A0}, vblank, vblank, 0, 0, 0x320, {0x3A0}},
      // A timer request is no level of the bus: taken; the withdrawn bus
      // request behind it waits for its turn at the front.
      {"timer", {0x400, 0x320}, 0, 0, 0, 0, 0x400, {0x320}},
  };
  g_sh4Intc.ipra = 0x7000;  // timer 0 at level 7
  for (const TRow& r : rows) {
    AssertEveryBusLevel();
    cpu_->irqQueue.clear();
    g_intevtWrites.clear();
    cpu_->sr = 0x40000000;
    cpu_->UpdateSR();
    cpu_->sleeping = 1;
    cpu_->pc = 0x8C001000;
    cpu_->vbr = 0x8C100000;
    for (uint32_t code : r.raised) cpu_->RaiseInterrupt(code);
    HWRegisters::RawWriteLong(kAsicStatus0, r.status);
    HWRegisters::RawWriteLong(kAsicMaskLevel6, r.mask6);
    HWRegisters::RawWriteLong(kAsicMaskLevel4, r.mask4);
    HWRegisters::RawWriteLong(kAsicMaskLevel2, r.mask2);
    cpu_->CheckInterrupts();
    if (r.taken) {
      ASSERT_EQ(g_intevtWrites.size(), 1u) << r.name;
      EXPECT_EQ(g_intevtWrites[0].value, r.taken) << r.name;
      EXPECT_EQ(cpu_->pc, 0x8C100600u) << r.name;
      EXPECT_EQ(cpu_->sleeping, 0) << r.name;
    } else {
      EXPECT_TRUE(g_intevtWrites.empty()) << r.name;
      EXPECT_EQ(cpu_->pc, 0x8C001000u) << r.name;
      EXPECT_EQ(cpu_->sleeping, 1) << r.name;  // nothing woke it
      EXPECT_EQ(cpu_->sr, 0x40000000u) << r.name;
    }
    EXPECT_EQ(QueuedCodes(*cpu_), r.left) << r.name;
  }
}

// The tick that falls inside the vertical-blank handler, before the
// handler clears its status bit, queues the level again; once the handler
// has cleared the bit and returned, that request is not taken.
TEST_F(Sh4Interrupts, TickInsideTheHandlerDoesNotEnterItAgain) {
  const TCpuPort* oldPort = g_cpuPort;
  g_cpuPort = &kSh4CpuPort;
  RegisterAsicInterruptRegisters();
  HWRegisters::Reset();
  HWRegisters::RawWriteLong(kAsicMaskLevel6, 1u << (E_ASIC_VBLANK_IN & 0xFF));
  cpu_->sr = 0x40000000;
  cpu_->UpdateSR();
  cpu_->sleeping = 1;
  cpu_->vbr = 0x8C000000;
  cpu_->pc = 0x8C010000;
  RaiseAsicInterrupt(E_ASIC_VBLANK_IN);
  UpdateAsicIrl();
  cpu_->CheckInterrupts();
  ASSERT_EQ(g_intevtWrites.size(), 1u);
  EXPECT_EQ(cpu_->pc, 0x8C000600u);
  // In the handler (BL set): a tick offers the level again.
  UpdateAsicIrl();
  EXPECT_EQ(QueuedCodes(*cpu_), std::vector<uint32_t>{0x320});
  // The handler clears the bit with a guest store and returns (RTE) to the
  // sleep.
  HWRegisters::WriteLong(0xA0000000 | kAsicStatus0, 1u << (E_ASIC_VBLANK_IN & 0xFF));
  cpu_->sr = cpu_->ssr;
  cpu_->UpdateSR();
  cpu_->pc = cpu_->spc;
  cpu_->sleeping = 1;
  EXPECT_EQ(cpu_->irqPending, 1);
  cpu_->CheckInterrupts();
  EXPECT_EQ(g_intevtWrites.size(), 1u);
  EXPECT_EQ(cpu_->sleeping, 1);
  EXPECT_EQ(cpu_->pc, 0x8C010000u);
  EXPECT_TRUE(cpu_->irqQueue.empty());
  // The next vertical blank is taken as usual.
  RaiseAsicInterrupt(E_ASIC_VBLANK_IN);
  UpdateAsicIrl();
  cpu_->CheckInterrupts();
  EXPECT_EQ(g_intevtWrites.size(), 2u);
  g_cpuPort = oldPort;
}

TEST_F(Sh4Interrupts, ResetKeepsTheQueue) {
  cpu_->RaiseInterrupt(0x360);
  cpu_->Reset();
  EXPECT_EQ(QueuedCodes(*cpu_), std::vector<uint32_t>{0x360});
  EXPECT_EQ(cpu_->irqPending, 0);
}

// A guest program that sleeps with vertical blank in unmasked at level 6
// and counts its handler's entries that find the vertical blank's code in
// INTEVT: one per emulated frame.
TEST(Sh4InterruptsGuest, VerticalBlankWakesTheSleepingCpuOncePerFrame) {
  constexpr uint32_t kFrames = 12;
  CGuestMachine machine;
  machine.LoadProgram("vblank_irq");
  CSh4* cpu = machine.cpu;
  // The integer and memory families are all the program uses.
  Sh4InstallIntegerHandlers(cpu->handlers);
  Sh4InstallMemoryHandlers(cpu->handlers);
  uint32_t slices = 0;
  while (cpu->frameCount < kFrames) {
    ASSERT_LT(++slices, kFrames * 1000) << "frames do not advance";
    // Acceptance stores INTEVT in the on-chip block, not on an unmapped
    // page: no slice stops.
    uint32_t code = RunMachineSlice();
    ASSERT_EQ(code, 0u) << std::hex << "pc " << cpu->pc;
  }
  std::vector<uint32_t> report = machine.ReadReport();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_GE(report[0], kFrames - 1);
  EXPECT_LE(report[0], kFrames + 1);
  // Back asleep in the main loop, in bank 0, with the bit acknowledged.
  EXPECT_EQ(cpu->sleeping, 1);
  EXPECT_EQ(cpu->gprBank, 0u);
  EXPECT_EQ(cpu->sr & 0x700000F0, 0x40000000u);
}

}  // namespace
