// ARM-state instructions where qemu-arm is no oracle (system modes, the
// departures from the hardware this processor keeps, undefined encodings)
// and the cycle cost of every family.  The words were checked with
// arm-none-eabi-objdump.
#include "sound/arm7_fixture.h"

namespace {

using Arm7ArmTest = Arm7Test;

TEST_F(Arm7ArmTest, DataProcessingShifterAndFlags) {
  RunCases(this, true, {
      {"adds r1, r2, r3", 0xE0921003, {{2, 0xFFFFFFFF}, {3, 1}}, 0, {{1, 0}}, 0x6, 0},
      {"subs r0, r1, r2 (borrow)", 0xE0510002, {{1, 0}, {2, 1}}, 0, {{0, 0xFFFFFFFF}}, 0x8, 0},
      {"movs r1, r2, ror r3 (0)", 0xE1B01372, {{2, 0x80000001}, {3, 0}}, 0x2,
       {{1, 0x80000001}}, 0xA, 1},
      {"movs r1, r2, ror r3 (32)", 0xE1B01372, {{2, 0x80000001}, {3, 32}}, 0,
       {{1, 0x80000001}}, 0xA, 1},
      {"movs r1, r2, ror r3 (256)", 0xE1B01372, {{2, 0x00000001}, {3, 256}}, 0x2,
       {{1, 1}}, 0x2, 1},
      {"movs r1, r2, ror r3 (33)", 0xE1B01372, {{2, 0x00000003}, {3, 33}}, 0,
       {{1, 0x80000001}}, 0xA, 1},
      {"movs r1, r2, lsl r3 (32)", 0xE1B01312, {{2, 0x00000001}, {3, 32}}, 0, {{1, 0}}, 0x6, 1},
      {"movs r1, r2, lsl r3 (33)", 0xE1B01312, {{2, 0xFFFFFFFF}, {3, 33}}, 0x2, {{1, 0}}, 0x4, 1},
      {"movs r1, r2, lsr r3 (32)", 0xE1B01332, {{2, 0x80000000}, {3, 32}}, 0, {{1, 0}}, 0x6, 1},
      {"movs r1, r2, lsr r3 (33)", 0xE1B01332, {{2, 0x80000000}, {3, 33}}, 0x2, {{1, 0}}, 0x4, 1},
      {"movs r1, r2, asr r3 (255)", 0xE1B01352, {{2, 0x80000000}, {3, 255}}, 0,
       {{1, 0xFFFFFFFF}}, 0xA, 1},
      {"movs r1, r2, lsr #32", 0xE1B01022, {{2, 0x80000000}}, 0, {{1, 0}}, 0x6, 0},
      {"movs r1, r2, asr #32", 0xE1B01042, {{2, 0x80000000}}, 0, {{1, 0xFFFFFFFF}}, 0xA, 0},
      {"movs r1, r2, rrx", 0xE1B01062, {{2, 1}}, 0x2, {{1, 0x80000000}}, 0xA, 0},
      {"movs r1, r2, lsl #0 keeps C", 0xE1B01002, {{2, 5}}, 0x3, {{1, 5}}, 0x3, 0},
      {"movs r1, #0x80000000", 0xE3B01102, {}, 0x1, {{1, 0x80000000}}, 0xB, 0},
      {"movs r1, #1 keeps C", 0xE3B01001, {}, 0x2, {{1, 1}}, 0x2, 0},
      {"add r0, pc, r1, lsl r2 (pc + 8)", 0xE08F0211, {{1, 1}, {2, 0}}, 0, {{0, 0x109}}, 0, 1},
      {"rscs r0, r1, r2", 0xE0F10002, {{1, 1}, {2, 5}}, 0, {{0, 3}}, 0x2, 0},
      {"teq r1, r2 writes nothing", 0xE1310002, {{0, 7}, {1, 3}, {2, 3}}, 0, {{0, 7}}, 0x4, 0},
      {"addeq not taken", 0x02800001, {{0, 7}}, 0, {{0, 7}}, 0, 0},
      {"cond 0xf skipped", 0xF3A00001, {{0, 7}}, 0xF, {{0, 7}}, 0xF, 0},
  });
}

TEST_F(Arm7ArmTest, TestOperationWithRd15ReturnsAndSkipsAnInstruction) {
  // cmp r0, r1 with Rd = 15 in Supervisor mode: flags from the compare, then
  // the CPSR from SPSR_svc, on at the address + 8.
  cpu_.SwitchMode(0x13, true);
  R(E_ARM7_SPSR) = 0x2000001F;  // System, C
  Code(0x100, {0xE150F001});
  Jump(0x100);
  R(0) = 1;
  R(1) = 1;
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(Cpsr(), 0x2000001Fu);
  EXPECT_EQ(cpu_.nextPC, 0x108u);
}

TEST_F(Arm7ArmTest, SubsPcLrReturnsIntoThumbState) {
  cpu_.SwitchMode(0x12, true);
  R(E_ARM7_SPSR) = 0x8000003F;  // System, Thumb, N
  R(14) = 0x2005;
  Code(0x100, {0xE25EF004});  // subs pc, lr, #4
  Jump(0x100);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(cpu_.flags.armState, 0);
  EXPECT_EQ(cpu_.mode, 0x1Fu);
  EXPECT_EQ(cpu_.nextPC, 0x2000u);
  EXPECT_EQ(R(15), 0x2002u);
  EXPECT_EQ(Nzcv(), 0x8u);
}

TEST_F(Arm7ArmTest, StatusRegisterTransfers) {
  // User mode: MSR writes only the flags.
  cpu_.SwitchMode(0x10, false);
  Code(0x100, {0xE321F0D1,    // msr cpsr_c, #0xd1
               0xE328F206,    // msr cpsr_f, #0x60000000
               0xE16FF000,    // msr spsr_fsxc, r0
               0xE14F2000});  // mrs r2, spsr
  Jump(0x100);
  R(0) = 0x12345678;
  R(E_ARM7_SPSR) = 0xAB;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(Cpsr(), 0x50u);  // FIQs stay masked as after reset
  Step();
  EXPECT_EQ(Cpsr(), 0x60000050u);
  Step();  // does nothing in User mode
  Step();
  // Every MSR to the CPSR re-banks User mode, whose SPSR slot then holds
  // the CPSR from before the switch.
  EXPECT_EQ(R(2), 0x50u);
  // Supervisor: the SPSR takes the fields named; a changed T bit switches the
  // state for the next fetch without moving the PC.
  cpu_.SwitchMode(0x13, false);
  Code(0x200, {0xE169F000,    // msr spsr_fc, r0
               0xE129F001});  // msr cpsr_fc, r1
  Jump(0x200);
  R(E_ARM7_SPSR) = 0;
  Step();
  EXPECT_EQ(R(E_ARM7_SPSR), 0x12000078u);
  R(1) = 0x0000003F;  // System, Thumb
  Step();
  EXPECT_EQ(cpu_.mode, 0x1Fu);
  EXPECT_EQ(cpu_.flags.armState, 0);
  EXPECT_EQ(cpu_.nextPC, 0x208u);
  EXPECT_EQ(R(15), 0x20Cu);
  // A mode value below 0x10 cannot be written: bit 4 is forced.
  Code(0x300, {0xE321F003});  // msr cpsr_c, #3
  Jump(0x300);
  Step();
  EXPECT_EQ(cpu_.mode, 0x13u);
}

TEST_F(Arm7ArmTest, MultiplyResultsFlagsAndCycles) {
  RunCases(this, true, {
      {"mul r0, r1, r2 (rs all ones)", 0xE0000291, {{1, 3}, {2, 0xFFFFFFFF}}, 0,
       {{0, 0xFFFFFFFD}}, 0, 2},
      {"muls r0, r1, r2 (rs 0x100)", 0xE0100291, {{1, 0}, {2, 0x100}}, 0x3, {{0, 0}}, 0x7, 3},
      {"mla r0, r1, r2, r3 (rs 0x12345678)", 0xE0203291, {{1, 2}, {2, 0x12345678}, {3, 1}}, 0,
       {{0, 0x2468ACF1}}, 0, 6},
      {"umull r0, r1, r2, r3 (rs all ones)", 0xE0810392, {{2, 2}, {3, 0xFFFFFFFF}}, 0,
       {{0, 0xFFFFFFFE}, {1, 1}}, 0, 5},
      {"smull r0, r1, r2, r3 (rs all ones)", 0xE0C10392, {{2, 2}, {3, 0xFFFFFFFF}}, 0,
       {{0, 0xFFFFFFFE}, {1, 0xFFFFFFFF}}, 0, 2},
      {"umlals r0, r1, r2, r3", 0xE0B10392, {{0, 1}, {1, 0}, {2, 0x80000000}, {3, 2}}, 0x3,
       {{0, 1}, {1, 1}}, 0x3, 3},
      {"smlals r0, r1, r2, r3 (to zero)", 0xE0F10392,
       {{0, 2}, {1, 0}, {2, 0xFFFFFFFE}, {3, 1}}, 0x8, {{0, 0}, {1, 0}}, 0x4, 3},
      {"umull r0, r0 (hi wins)", 0xE0800392, {{2, 0x10000}, {3, 0x10000}}, 0, {{0, 1}}, 0, 4},
  });
}

TEST_F(Arm7ArmTest, SingleTransfersKeepTheirDepartures) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
  RunCases(this, true, {
      {"ldr r1, [r1], #4 (loaded wins)", 0xE4911004, {{1, 0x800}}, 0, {{1, 0}}, 0, 4},
      {"strb r0, [r1, #1]! ", 0xE5E10001, {{0, 0x1FF}, {1, 0x800}}, 0, {{1, 0x801}}, 0, 3},
      {"ldrsh r0, [r1, #-2]", 0xE15100F2, {{1, 0x302}}, 0, {{0, 0}}, 0, 4},
      {"ldrh r0, [r1] from 0x300000", 0xE1D100B0, {{1, 0x300000}}, 0, {{0, 0xFFFF}}, 0, 4},
      {"ldrsh r0, [r1] from 0x300000", 0xE1D100F0, {{1, 0x300000}}, 0, {{0, 0xFFFFFFFF}}, 0, 4},
      {"ldrsb r0, [r1], r2", 0xE09100D2, {{1, 0x300000}, {2, 4}}, 0,
       {{0, 0xFFFFFFFF}, {1, 0x300004}}, 0, 4},
      {"strh r0, [r1, -r2] (H 0x10)", 0xE10100B2, {{0, 0xABCD}, {1, 0x810}, {2, 0x10}}, 0,
       {{1, 0x810}}, 0, 5},
      {"strh r0, [r1, -r2]! (H 0x12)", 0xE12100B2, {{0, 0xABCD}, {1, 0x810}, {2, 0x10}}, 0,
       {{1, 0x800}}, 0, 5},
      {"ldrh r0, [r1, -r2]! (H 0x13)", 0xE13100B2, {{1, 0x810}, {2, 0x10}}, 0, {{1, 0x800}}, 0, 4},
  });
  // Unaligned word loads are not rotated.
  SetUp();
  memcpy(g_waveRam, bytes, sizeof bytes);
  Code(0x100, {0xE5910000});  // ldr r0, [r1]
  Jump(0x100);
  R(1) = 1;
  EXPECT_EQ(Step(), 4u);
  EXPECT_EQ(R(0), 0x55443322u);
  // The store forms with Rn = Rd.
  struct {
    uint32_t opcode;
    uint32_t at, mask, stored;
  } const stores[] = {
      {0xE5A11004, 0x804, ~0u, 0x804},    // str r1, [r1, #4]!: the new address
      {0xE4811004, 0x800, ~0u, 0x800},    // str r1, [r1], #4: the old
      {0xE1E110B4, 0x804, 0xFFFF, 0x800},  // strh r1, [r1, #4]!: the old
  };
  for (const auto& c : stores) {
    SetUp();
    Code(0x100, {c.opcode});
    Jump(0x100);
    R(1) = 0x800;
    Step();
    EXPECT_EQ(Get32(c.at) & c.mask, c.stored) << std::hex << c.opcode;
    EXPECT_EQ(R(1), 0x804u);
  }
  // STR of pc stores the address + 8.
  SetUp();
  Code(0x100, {0xE581F000});  // str pc, [r1]
  Jump(0x100);
  R(1) = 0x800;
  Step();
  EXPECT_EQ(Get32(0x800), 0x108u);
  // A12: strh in H 0x10 stores.
  SetUp();
  Code(0x100, {0xE10100B2});
  Jump(0x100);
  R(0) = 0xABCD;
  R(1) = 0x810;
  R(2) = 0x10;
  Step();
  EXPECT_EQ(Get32(0x800), 0xABCDu);
}

TEST_F(Arm7ArmTest, LoadsIntoPc) {
  Put32(0x800, 0x1003);
  struct {
    uint32_t opcode;
    uint32_t nextPC, slot, cycles;
  } const cases[] = {
      {0xE591F000, 0x1000, 0x1004, 6},  // ldr pc, [r1]: ARM branch, bits cleared
      {0xE8918000, 0x1003, 0x1007, 5},  // ldmia r1, {pc}: taken as it is
      {0xE4B1F000, 0x104, 0x1003, 4},   // ldrt pc, [r1], #0: the slot alone
      {0xE5D1F000, 0x104, 0x03, 4},     // ldrb pc, [r1]: the slot alone
      {0xE1D1F0B0, 0x104, 0x1003, 4},   // ldrh pc, [r1]: the slot alone
  };
  for (const auto& c : cases) {
    SetUp();
    Put32(0x800, 0x1003);
    Code(0x100, {c.opcode});
    Jump(0x100);
    R(1) = 0x800;
    EXPECT_EQ(Step(), c.cycles) << std::hex << c.opcode;
    EXPECT_EQ(cpu_.nextPC, c.nextPC) << std::hex << c.opcode;
    EXPECT_EQ(R(15), c.slot) << std::hex << c.opcode;
    EXPECT_EQ(cpu_.flags.armState, 1);
  }
}

TEST_F(Arm7ArmTest, BlockTransfers) {
  // stmia r1!, {r1, r2}: r1 first gives the old base.
  Code(0x100, {0xE8A10006});
  Jump(0x100);
  R(1) = 0x800;
  R(2) = 0x22;
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(Get32(0x800), 0x800u);
  EXPECT_EQ(R(1), 0x808u);
  // stmia r1!, {r0-r2}: r1 later gives the new base.
  SetUp();
  Code(0x100, {0xE8A10007});
  Jump(0x100);
  R(1) = 0x800;
  Step();
  EXPECT_EQ(Get32(0x804), 0x80Cu);
  // stmia r0!, {pc}: the address + 12; an unaligned base stores aligned.
  SetUp();
  Code(0x100, {0xE8A08000});
  Jump(0x100);
  R(0) = 0x802;
  Step();
  EXPECT_EQ(Get32(0x800), 0x10Cu);
  EXPECT_EQ(R(0), 0x806u);
  // stmdb sp!, {r0-r12, lr} costs 30; ldmia sp!, {r0-r12, pc} 31.
  SetUp();
  Code(0x100, {0xE92D5FFF, 0xE8BD9FFF});
  Jump(0x100);
  R(13) = 0x1000;
  R(14) = 0x400;
  for (int k = 0; k < 13; ++k) R(k) = 100 + k;
  EXPECT_EQ(Step(), 30u);
  EXPECT_EQ(R(13), 0x1000u - 56);
  EXPECT_EQ(Get32(0x1000 - 56), 100u);
  EXPECT_EQ(Get32(0x1000 - 4), 0x400u);
  for (int k = 0; k < 13; ++k) R(k) = 0;
  EXPECT_EQ(Step(), 31u);
  EXPECT_EQ(R(12), 112u);
  EXPECT_EQ(R(13), 0x1000u);
  EXPECT_EQ(cpu_.nextPC, 0x400u);
  // An empty list: nothing, no write-back, 2 cycles.
  SetUp();
  Code(0x100, {0xE8B00000});  // ldmia r0!, {}
  Jump(0x100);
  R(0) = 0x800;
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(R(0), 0x800u);
  // Decrement-after and increment-before addresses.
  SetUp();
  Code(0x100, {0xE8300003, 0xE9B00003});  // ldmda r0!, {r0, r1}; ldmib r0!, {r0, r1}
  Put32(0x7FC, 0xA);
  Put32(0x800, 0xB);
  Jump(0x100);
  R(0) = 0x800;
  Step();
  EXPECT_EQ(R(0), 0xAu);  // loaded wins over write-back
  EXPECT_EQ(R(1), 0xBu);
}

TEST_F(Arm7ArmTest, BlockTransfersWithTheUserView) {
  // In IRQ mode: stmfd sp, {r13, r14}^ stores the User/System r13 and r14.
  cpu_.SwitchMode(0x12, true);
  R(E_ARM7_USER_BANK) = 0x1111;
  R(E_ARM7_USER_BANK + 1) = 0x2222;
  R(13) = 0x900;
  R(14) = 0x3333;
  Code(0x100, {0xE94D6000,    // stmdb sp, {sp, lr}^
               0xE8FD2000});  // ldmia sp!, {sp}^
  Jump(0x100);
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(Get32(0x8F8), 0x1111u);
  EXPECT_EQ(Get32(0x8FC), 0x2222u);
  // Rn in the list, loaded into the User bank: the IRQ sp keeps its value.
  Put32(0x900, 0x5555);
  Step();
  EXPECT_EQ(R(E_ARM7_USER_BANK), 0x5555u);
  EXPECT_EQ(R(13), 0x900u);
  // ldmia r0, {r0, pc}^ returns from the exception into the SPSR's state.
  R(E_ARM7_SPSR) = 0x30;  // User, Thumb
  Put32(0xA00, 7);
  Put32(0xA04, 0x2001);
  Code(0x108, {0xE8D08001});
  R(0) = 0xA00;
  EXPECT_EQ(Step(), 7u);
  EXPECT_EQ(cpu_.mode, 0x10u);
  EXPECT_EQ(cpu_.flags.armState, 0);
  EXPECT_EQ(cpu_.nextPC, 0x2000u);
  EXPECT_EQ(R(0), 7u);
}

TEST_F(Arm7ArmTest, BranchesSwapAndSwi) {
  Code(0x100, {0xEB000001});  // bl 0x10c
  Jump(0x100);
  EXPECT_EQ(Step(), 3u);
  EXPECT_EQ(cpu_.nextPC, 0x10Cu);
  EXPECT_EQ(R(14), 0x104u);
  Code(0x10C, {0xEAFFFFFC});  // b 0x104
  EXPECT_EQ(Step(), 3u);
  EXPECT_EQ(cpu_.nextPC, 0x104u);
  // bx r0 into Thumb, and into ARM.
  Code(0x104, {0xE12FFF10});
  R(0) = 0x1001;
  EXPECT_EQ(Step(), 3u);
  EXPECT_EQ(cpu_.flags.armState, 0);
  EXPECT_EQ(cpu_.nextPC, 0x1000u);
  EXPECT_EQ(R(15), 0x1002u);
  Jump(0x104);
  R(0) = 0x1006;
  Step();
  EXPECT_EQ(cpu_.flags.armState, 1);
  EXPECT_EQ(cpu_.nextPC, 0x1004u);
  // swp r0, r2, [r1] unaligned, 0 cycles; swpb.
  Code(0x200, {0xE1010092, 0xE1413092});
  Put32(0x800, 0x44332211);
  Put32(0x804, 0x88776655);
  Jump(0x200);
  R(1) = 0x801;
  R(2) = 0xAABBCCDD;
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(R(0), 0x55443322u);
  EXPECT_EQ(Get32(0x800), 0xBBCCDD11u);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(R(3), 0xDDu);
  EXPECT_EQ(g_waveRam[0x801], 0xDD);
}

TEST_F(Arm7ArmTest, UndefinedEncodingsEnterTheUndefinedMode) {
  const uint32_t undefined[] = {
      0xE1C000D0,  // ldrd
      0xE1C000F0,  // strd
      0xE16F0F10,  // clz
      0xE12FFF30,  // blx r0
      0xE1200070,  // bkpt
      0xE1000050,  // qadd
      0xE1000080,  // smlabb
      0xE0400090,  // multiply space, H 0x04
      0xE0E00090 & 0xFF7FFFFF,  // H 0x06
      0xE1100090,  // H 0x11
      0xE1F00090,  // H 0x1F
      0xE3000000,  // H 0x30 (movw of later architectures)
      0xE3400000,  // H 0x34 (movt)
      0xE7900010,  // ldr with a register offset and bit 4 set
      0xEE100F10,  // mrc
      0xEE000F10,  // mcr
      0xEE000000,  // cdp
      0xED900000,  // ldc
      0xEC800000,  // stc
      0xE1000000 | (0x2 << 4),  // H 0x10, L 2
      0xE1600010,  // H 0x16, L 1
  };
  for (uint32_t op : undefined) {
    SetUp();
    Code(0x100, {op});
    Jump(0x100);
    SetFlags(0, 1, 0, 1);
    EXPECT_EQ(Step(), 0u) << std::hex << op;
    EXPECT_EQ(cpu_.mode, 0x1Bu) << std::hex << op;
    EXPECT_EQ(R(14), 0x104u) << std::hex << op;
    EXPECT_EQ(cpu_.nextPC, 0x04u) << std::hex << op;
    EXPECT_EQ(R(E_ARM7_SPSR), 0x5000005Fu) << std::hex << op;
    EXPECT_EQ(Nzcv(), 0x5u);
    // With condition 0xF the same word is skipped.
    SetUp();
    Code(0x100, {op | 0xF0000000});
    Jump(0x100);
    EXPECT_EQ(Step(), 0u);
    EXPECT_EQ(cpu_.mode, 0x1Fu) << std::hex << op;
    EXPECT_EQ(cpu_.nextPC, 0x104u);
  }
}

}  // namespace
