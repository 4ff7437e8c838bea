// The ARM7's reset state, run loop, FIQ timing, modes and banking, the
// exception entries and returns, and the two faults: the processor
// stopping itself through its control register, and a loop of
// instructions that cost nothing.
#include "sound/arm7_fixture.h"

namespace {

constexpr uint32_t kNop = 0xE1A00000;          // mov r0, r0
constexpr uint32_t kBranchSelf = 0xEAFFFFFE;   // b .
constexpr uint32_t kSubsPcLr4 = 0xE25EF004;    // subs pc, lr, #4
constexpr uint32_t kMovPcR0 = 0xE1A0F000;      // mov pc, r0
constexpr uint32_t kLdrR0R1 = 0xE5910000;      // ldr r0, [r1]

using Arm7StateTest = Arm7Test;

TEST_F(Arm7StateTest, ResetState) {
  // Dirty everything, then reset.
  for (auto& w : cpu_.regs) w = 0xDEADBEEF;
  cpu_.mode = E_ARM7_FIQ;
  cpu_.flags = TArm7Flags{1, 0, 1, 1, 1, 1, 0};
  cpu_.breakpoint = 0x1234;
  cpu_.cycles = 77;
  cpu_.status = 9;
  cpu_.fiqPending = 1;
  cpu_.Reset();
  EXPECT_EQ(cpu_.running, 0);
  EXPECT_EQ(cpu_.initialised, 1);
  EXPECT_EQ(cpu_.breakpoint, 0x1234u);
  EXPECT_EQ(cpu_.cycles, 77u);
  EXPECT_EQ(cpu_.status, 0u);
  EXPECT_EQ(cpu_.fiqPending, 0);
  EXPECT_EQ(cpu_.nextPC, 0u);
  EXPECT_EQ(cpu_.mode, 0x1Fu);
  for (int k = 0; k < E_ARM7_SLOT_COUNT; ++k) {
    uint32_t want = 0;
    if (k == 13) want = 0x03007F00;
    if (k == 15) want = 4;
    if (k == E_ARM7_CPSR) want = 0x5F;
    if (k == E_ARM7_IRQ_BANK) want = 0x03007FA0;
    if (k == E_ARM7_SVC_BANK) want = 0x03007FE0;
    EXPECT_EQ(cpu_.regs[k], want) << "slot " << k;
  }
  EXPECT_EQ(Cpsr(), 0x5Fu);
  // Init: breakpoint 0xFFFFFFFF, the bit counts.
  CArm7 fresh;
  fresh.Init();
  EXPECT_EQ(fresh.breakpoint, 0xFFFFFFFFu);
  EXPECT_EQ(g_bitCount[0], 0);
  EXPECT_EQ(g_bitCount[0xFF], 8);
  EXPECT_EQ(g_bitCount[0xA5], 4);
}

TEST_F(Arm7StateTest, FirstInstructionComesFromAddressZeroInSystemMode) {
  Code(0, {0xE1A0000D,    // mov r0, sp
           0xE10F1000});  // mrs r1, cpsr
  Step();
  Step();
  EXPECT_EQ(R(0), 0x03007F00u);
  EXPECT_EQ(R(1), 0x5Fu);
  EXPECT_EQ(cpu_.nextPC, 8u);
}

TEST_F(Arm7StateTest, RunOvershootsItsBudgetAndTheNextRunCountsFromZero) {
  // 31 loads of 4 cycles make 124; a store of five registers costs 12.
  for (uint32_t k = 0; k < 31; ++k) Put32(4 * k, kLdrR0R1);
  Put32(31 * 4, 0xE889001F);  // stmia r9, {r0-r4}
  for (uint32_t k = 32; k < 80; ++k) Put32(4 * k, kLdrR0R1);
  R(9) = 0x1000;
  cpu_.Run(125);
  EXPECT_EQ(cpu_.nextPC, 32u * 4);
  EXPECT_EQ(cpu_.cycles, 12u);
  cpu_.Run(125);  // 32 loads reach 128
  EXPECT_EQ(cpu_.nextPC, 64u * 4);
}

TEST_F(Arm7StateTest, RunOfZeroTakesAPendingFiqOnlyWhenEnabled) {
  cpu_.RaiseFIQ();
  cpu_.Run(0);  // FIQs are masked after reset
  EXPECT_EQ(cpu_.mode, 0x1Fu);
  EXPECT_EQ(cpu_.nextPC, 0u);
  EXPECT_EQ(cpu_.fiqPending, 1);
  cpu_.flags.fiqEnabled = 1;
  SetFlags(1, 0, 1, 0);
  cpu_.Run(0);
  EXPECT_EQ(cpu_.fiqPending, 0);
  EXPECT_EQ(cpu_.mode, 0x11u);
  EXPECT_EQ(cpu_.nextPC, 0x1Cu);
  EXPECT_EQ(R(15), 0x20u);
  EXPECT_EQ(R(14), 4u);  // the next instruction (0) + 4
  EXPECT_EQ(R(E_ARM7_SPSR), 0xA000001Fu);
  EXPECT_EQ(Cpsr(), 0xA00000D1u);
  // Step never takes the FIQ.
  cpu_.RaiseFIQ();
  cpu_.flags.fiqEnabled = 1;
  Code(0x1C, {kNop});
  Step();
  EXPECT_EQ(cpu_.nextPC, 0x20u);
  EXPECT_EQ(cpu_.fiqPending, 1);
}

TEST_F(Arm7StateTest, FiqRaisedTwiceWhileMaskedIsTakenOnce) {
  Code(0x1C, {0xE2888001,  // add r8, r8, #1 (the FIQ's own r8)
              kSubsPcLr4});
  Code(0x200, {kBranchSelf});
  Jump(0x200);
  cpu_.RaiseFIQ();
  cpu_.RaiseFIQ();
  cpu_.Run(125);
  EXPECT_EQ(cpu_.mode, 0x1Fu);
  cpu_.flags.fiqEnabled = 1;
  cpu_.Run(125);
  EXPECT_EQ(cpu_.mode, 0x11u);
  for (int k = 0; k < 4; ++k) cpu_.Run(125);
  EXPECT_EQ(cpu_.mode, 0x1Fu);
  EXPECT_EQ(cpu_.flags.fiqEnabled, 1);
  EXPECT_EQ(cpu_.nextPC, 0x200u);
  EXPECT_EQ(R(E_ARM7_INACTIVE_R8), 1u);
  EXPECT_EQ(R(8), 0u);
}

TEST_F(Arm7StateTest, FiqInThumbStateReturnsToThumb) {
  Code(0x1C, {kSubsPcLr4});
  Thumb(0x300, {0x2001,    // movs r0, #1
                0x2102});  // movs r1, #2
  Jump(0x300, false);
  cpu_.flags.fiqEnabled = 1;
  cpu_.RaiseFIQ();
  cpu_.Run(1);
  EXPECT_EQ(R(0), 1u);
  EXPECT_EQ(cpu_.mode, 0x11u);
  EXPECT_EQ(cpu_.flags.armState, 1);
  EXPECT_EQ(R(14), 0x306u);  // the next instruction + 4
  EXPECT_EQ(R(E_ARM7_SPSR) & 0x20, 0x20u);
  Step();  // subs pc, lr, #4
  EXPECT_EQ(cpu_.flags.armState, 0);
  EXPECT_EQ(cpu_.mode, 0x1Fu);
  EXPECT_EQ(cpu_.nextPC, 0x302u);
  Step();
  EXPECT_EQ(R(1), 2u);
}

TEST_F(Arm7StateTest, SwiInsideTheSupervisorHandlerKeepsTheFlags) {
  Code(0x400, {0xEF000000});  // swi 0
  Code(0x08, {0xEF000012});   // swi 0x12, in the handler
  Jump(0x400);
  SetFlags(1, 0, 1, 0);
  EXPECT_EQ(Step(), 3u);
  EXPECT_EQ(cpu_.mode, 0x13u);
  EXPECT_EQ(R(14), 0x404u);
  EXPECT_EQ(R(E_ARM7_SPSR), 0xA000005Fu);
  EXPECT_EQ(R(13), 0x03007FE0u);
  EXPECT_EQ(cpu_.nextPC, 0x08u);
  EXPECT_EQ(Step(), 3u);
  EXPECT_EQ(R(14), 0x0Cu);
  EXPECT_EQ(R(E_ARM7_SPSR), 0xA00000D3u);
  EXPECT_EQ(Nzcv(), 0xAu);
  EXPECT_EQ(cpu_.flags.irqEnabled, 0);
}

TEST_F(Arm7StateTest, MsrToFiqAndBackExchangesR8ToR12Twice) {
  Code(0, {0xE321F0D1,    // msr cpsr_c, #0xd1
           0xE3A08063,    // mov r8, #99
           0xE3A0D011,    // mov sp, #17
           0xE321F01F});  // msr cpsr_c, #0x1f
  for (int k = 0; k < 5; ++k) R(8 + k) = k + 1;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(cpu_.mode, 0x11u);
  EXPECT_EQ(cpu_.flags.fiqEnabled, 0);
  EXPECT_EQ(cpu_.flags.irqEnabled, 0);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(R(8 + k), 0u);
  Step();
  Step();
  Step();
  EXPECT_EQ(cpu_.mode, 0x1Fu);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(R(8 + k), uint32_t(k + 1));
  EXPECT_EQ(R(13), 0x03007F00u);
  EXPECT_EQ(R(E_ARM7_INACTIVE_R8), 99u);
  EXPECT_EQ(R(E_ARM7_FIQ_BANK), 17u);
  EXPECT_EQ(Cpsr(), 0x1Fu);
}

TEST_F(Arm7StateTest, ReturnFromAnExceptionInUserOrSystemModeChangesOnlyTheMode) {
  Code(0, {kSubsPcLr4});
  R(14) = 0x104;
  R(E_ARM7_SPSR) = 0xF0000030;  // only the mode bits are taken
  SetFlags(0, 1, 0, 1);
  Step();
  EXPECT_EQ(cpu_.mode, 0x10u);
  EXPECT_EQ(Cpsr(), 0x50000050u);
  EXPECT_EQ(cpu_.flags.armState, 1);
  EXPECT_EQ(cpu_.nextPC, 0x100u);
  // After reset the SPSR slot is 0: the return leaves for mode 0, which
  // has no bank.
  cpu_.Reset();
  R(14) = 0x204;
  R(13) = 0x55;
  Step();
  EXPECT_EQ(cpu_.mode, 0u);
  EXPECT_EQ(R(13), 0x55u);
  EXPECT_EQ(cpu_.nextPC, 0x200u);
}

TEST_F(Arm7StateTest, LateR15WriteThenFiq) {
  // ldrh pc, [r1] writes the r15 slot alone: the next instruction is still
  // fetched from 0x104, reading r15 as 0x504; the one after comes from 0x500.
  Code(0x100, {0xE1D1F0B0,    // ldrh pc, [r1]
               0xE1A0200F});  // mov r2, pc
  Code(0x800, {0x0500});
  R(1) = 0x800;
  Jump(0x100);
  EXPECT_EQ(Step(), 4u);
  EXPECT_EQ(cpu_.nextPC, 0x104u);
  Step();
  EXPECT_EQ(R(2), 0x504u);
  EXPECT_EQ(cpu_.nextPC, 0x500u);
  // A FIQ taken right after the write gets r14 = the written value: its
  // return goes to 0x4FC, skipping the late instruction.
  Jump(0x100);
  Code(0x1C, {kSubsPcLr4});
  cpu_.flags.fiqEnabled = 1;
  Step();
  cpu_.RaiseFIQ();
  cpu_.Run(0);
  EXPECT_EQ(R(14), 0x500u);
  Step();
  EXPECT_EQ(cpu_.nextPC, 0x4FCu);
}

TEST_F(Arm7StateTest, SelfResetThroughTheControlRegisterLeavesTheResetState) {
  g_arm7SoundPort = &kRecordingPort;
  Code(0, {0xE3A00001,    // mov r0, #1
           0xE3A01502,    // mov r1, #0x800000
           0xE2811B0B,    // add r1, r1, #0x2c00
           0xE3A0D000,    // mov sp, #0
           0xE4810004,    // str r0, [r1], #4: the base write-back must not survive
           0xE3A02007,    // mov r2, #7: never executed
           kBranchSelf});
  cpu_.breakpoint = 0x1234;
  cpu_.Run(125);
  EXPECT_EQ(cpu_.running, 0);
  EXPECT_EQ(cpu_.nextPC, 0u);
  EXPECT_EQ(cpu_.breakpoint, 0x1234u);
  for (int k = 0; k < 13; ++k) EXPECT_EQ(R(k), 0u) << "r" << k;
  EXPECT_EQ(R(13), 0x03007F00u);
  EXPECT_EQ(R(15), 4u);
  EXPECT_EQ(Cpsr(), 0x5Fu);
  ASSERT_EQ(g_portLog.size(), 1u);
  EXPECT_EQ(g_portLog[0].offset, 0x2C00u);
  // Released again, it starts from 0.
  Arm7WriteWord(0x802C00, 0);
  EXPECT_EQ(cpu_.running, 1);
  cpu_.Step();
  EXPECT_EQ(R(0), 1u);
}

TEST_F(Arm7StateTest, StmThatStopsTheProcessorFinishesOnTheOldRegisters) {
  g_arm7SoundPort = &kRecordingPort;
  // stmia r1!, {r2, r3}: r2 = 1 stops and resets the processor, r3 is still
  // stored from the old register file, and the write-back is lost.
  Code(0, {0xE8A1000C});  // stmia r1!, {r2, r3}
  R(1) = 0x802C00;
  R(2) = 1;
  R(3) = 0x77;
  cpu_.Run(125);
  EXPECT_EQ(cpu_.running, 0);
  EXPECT_EQ(R(1), 0u);
  EXPECT_EQ(R(3), 0u);
  ASSERT_EQ(g_portLog.size(), 2u);
  EXPECT_EQ(g_portLog[1].offset, 0x2C04u);
  EXPECT_EQ(g_portLog[1].value, 0x77u);
}

TEST_F(Arm7StateTest, ZeroCostLoopsReturnFromRun) {
  // Zeroed RAM is andeq r0, r0, r0 (0 cycles): one run walks 4,096 words.
  cpu_.Run(125);
  EXPECT_EQ(cpu_.nextPC, 4096u * 4);
  // mov pc, r0 to itself costs nothing in sound RAM.
  Code(0x100, {kMovPcR0});
  R(0) = 0x100;
  Jump(0x100);
  cpu_.Run(125);
  EXPECT_EQ(cpu_.nextPC, 0x100u);
}

TEST_F(Arm7StateTest, FetchWaitByAddressBits24To27) {
  const uint8_t arm[16] = {0, 0, 6, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 0};
  const uint8_t thumb[16] = {0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0};
  Code(0x40, {kNop});
  Thumb(0x60, {0x2001});  // movs r0, #1: base cost 1
  for (uint32_t k = 0; k < 16; ++k) {
    Jump((k << 24) | 0x40);
    EXPECT_EQ(Step(), arm[k]) << k;
    EXPECT_EQ(cpu_.nextPC, ((k << 24) | 0x44)) << k;
    Jump((k << 24) | 0x60, false);
    EXPECT_EQ(Step(), thumb[k] + 1u) << k;
  }
}

TEST_F(Arm7StateTest, ModeSwitchBanksEveryMode) {
  // Give every mode its own r13, r14 and SPSR through the switch itself.
  const uint32_t modes[] = {0x11, 0x12, 0x13, 0x17, 0x1B};
  for (uint32_t m : modes) {
    cpu_.SwitchMode(m, true);
    R(13) = 0x1000 + m;
    R(14) = 0x2000 + m;
    R(E_ARM7_SPSR) = 0x3000 + m;
    R(8) = 0x4000 + m;
  }
  cpu_.SwitchMode(0x1F, false);
  EXPECT_EQ(R(13), 0x03007F00u);
  for (uint32_t m : modes) {
    cpu_.SwitchMode(m, false);
    EXPECT_EQ(R(13), 0x1000 + m) << m;
    EXPECT_EQ(R(14), 0x2000 + m) << m;
    EXPECT_EQ(R(E_ARM7_SPSR), 0x3000 + m) << m;
    // r8 is the FIQ's own in FIQ mode, shared by all the others.
    EXPECT_EQ(R(8), m == 0x11 ? 0x4011u : 0x401Bu) << m;
  }
  // An invalid mode banks nothing: it keeps the registers of the mode
  // before it, and leaving it saves nothing.
  cpu_.SwitchMode(0x13, false);
  cpu_.SwitchMode(0x14, false);
  EXPECT_EQ(cpu_.mode, 0x14u);
  EXPECT_EQ(R(13), 0x1013u);
  R(13) = 0xBAD;
  cpu_.SwitchMode(0x12, false);
  cpu_.SwitchMode(0x13, false);
  EXPECT_EQ(R(13), 0x1013u);
}

}  // namespace
