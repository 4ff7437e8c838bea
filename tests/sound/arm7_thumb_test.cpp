// Thumb-state instructions where qemu-arm is no oracle: the masked loads
// relative to PC and SP, the block transfers' write-back rules, the
// undefined high bytes, the halves of BL around a FIQ, and the cycle cost of
// every row of the Thumb table.  The halfwords were checked with
// arm-none-eabi-objdump -M force-thumb.
#include "sound/arm7_fixture.h"

namespace {

using Arm7ThumbTest = Arm7Test;

TEST_F(Arm7ThumbTest, ArithmeticShiftsAndFlags) {
  RunCases(this, false, {
      {"lsrs r0, r1, #32", 0x0808, {{1, 0x80000000}}, 0, {{0, 0}}, 0x6, 1},
      {"lsls r0, r1, #0 keeps C", 0x0008, {{1, 5}}, 0x2, {{0, 5}}, 0x2, 1},
      {"asrs r0, r1, #32", 0x1008, {{1, 0x80000000}}, 0, {{0, 0xFFFFFFFF}}, 0xA, 1},
      {"lsls r0, r1, #31", 0x07C8, {{1, 3}}, 0, {{0, 0x80000000}}, 0xA, 1},
      {"rors r2, r1 (0)", 0x41CA, {{1, 0x100}, {2, 0x80000001}}, 0, {{2, 0x80000001}}, 0x8, 2},
      {"rors r2, r1 (32)", 0x41CA, {{1, 32}, {2, 0x80000001}}, 0, {{2, 0x80000001}}, 0xA, 2},
      {"lsls r2, r1 (33)", 0x408A, {{1, 33}, {2, 0xFFFFFFFF}}, 0x2, {{2, 0}}, 0x4, 2},
      {"lsrs r2, r1 (32)", 0x40CA, {{1, 32}, {2, 0x80000000}}, 0, {{2, 0}}, 0x6, 2},
      {"asrs r2, r1 (200)", 0x410A, {{1, 200}, {2, 0x80000000}}, 0, {{2, 0xFFFFFFFF}}, 0xA, 2},
      {"adds r0, r1, r2", 0x1888, {{1, 0x7FFFFFFF}, {2, 1}}, 0, {{0, 0x80000000}}, 0x9, 1},
      {"subs r0, r1, #7", 0x1FC8, {{1, 7}}, 0, {{0, 0}}, 0x6, 1},
      {"movs r3, #0 keeps C and V", 0x2300, {{3, 9}}, 0x3, {{3, 0}}, 0x7, 1},
      {"cmp r3, #1", 0x2B01, {{3, 0}}, 0, {{3, 0}}, 0x8, 1},
      {"adds r7, #255", 0x37FF, {{7, 0xFFFFFF01}}, 0, {{7, 0}}, 0x6, 1},
      {"subs r6, #1", 0x3E01, {{6, 0x80000000}}, 0, {{6, 0x7FFFFFFF}}, 0x3, 1},
      {"negs r0, r1", 0x4248, {{1, 1}}, 0, {{0, 0xFFFFFFFF}}, 0x8, 1},
      {"negs r0, r1 (0)", 0x4248, {{1, 0}}, 0, {{0, 0}}, 0x6, 1},
      {"adcs r0, r1", 0x4148, {{0, 1}, {1, 1}}, 0x2, {{0, 3}}, 0, 1},
      {"sbcs r0, r1", 0x4188, {{0, 5}, {1, 1}}, 0, {{0, 3}}, 0x2, 1},
      {"cmn r0, r1", 0x42C8, {{0, 1}, {1, 0xFFFFFFFF}}, 0, {{0, 1}}, 0x6, 1},
      {"tst r0, r1", 0x4208, {{0, 1}, {1, 2}}, 0x3, {}, 0x7, 1},
      {"bics r0, r1", 0x4388, {{0, 0xF}, {1, 3}}, 0, {{0, 0xC}}, 0, 1},
      {"mvns r0, r1", 0x43C8, {{1, 0}}, 0x1, {{0, 0xFFFFFFFF}}, 0x9, 1},
      {"muls r0, r1 (m on r1 = 1)", 0x4348, {{0, 3}, {1, 0xFFFFFFFF}}, 0x3,
       {{0, 0xFFFFFFFD}}, 0xB, 2},
      {"muls r0, r1 (m = 4)", 0x4348, {{0, 1}, {1, 0x12345678}}, 0, {{0, 0x12345678}}, 0, 5},
      {"add r8, r1 (high)", 0x4488, {{8, 1}, {1, 2}}, 0x5, {{8, 3}}, 0x5, 1},
      {"cmp r0, r1 as high form", 0x4508, {{0, 1}, {1, 1}}, 0, {}, 0x6, 1},
      {"mov r9, pc", 0x46F9, {}, 0, {{9, 0x104}}, 0, 1},
      {"add r0, pc, #4", 0xA001, {}, 0, {{0, 0x108}}, 0, 3},
      {"add r0, sp, #4", 0xA801, {{13, 0x1001}}, 0, {{0, 0x1005}}, 0, 3},
      {"sub sp, #4", 0xB081, {{13, 0x1000}}, 0, {{13, 0xFFC}}, 0, 1},
      {"add sp, #508", 0xB07F, {{13, 0x1000}}, 0, {{13, 0x11FC}}, 0, 1},
  });
}

TEST_F(Arm7ThumbTest, BranchesThroughHighRegistersAndBx) {
  struct {
    uint16_t opcode;
    uint32_t r0;
    uint32_t nextPC;
    uint8_t arm;
    uint32_t cycles;
  } const cases[] = {
      {0x4687, 0x1001, 0x1000, 0, 2},  // mov pc, r0
      {0x4487, 0x0F01, 0x1004, 0, 2},  // add pc, r0 (r15 = 0x104)
      {0x4700, 0x1001, 0x1000, 0, 3},  // bx r0
      {0x4700, 0x1002, 0x1000, 1, 3},  // bx r0 into ARM
      {0x4778, 0, 0x104, 1, 3},        // bx pc: ARM at the address + 4
  };
  for (const auto& c : cases) {
    SetUp();
    Thumb(0x100, {c.opcode});
    Jump(0x100, false);
    R(0) = c.r0;
    EXPECT_EQ(Step(), c.cycles) << std::hex << c.opcode;
    EXPECT_EQ(cpu_.nextPC, c.nextPC) << std::hex << c.opcode;
    EXPECT_EQ(cpu_.flags.armState, c.arm) << std::hex << c.opcode;
    EXPECT_EQ(R(15), c.nextPC + (c.arm ? 4 : 2)) << std::hex << c.opcode;
  }
}

TEST_F(Arm7ThumbTest, LoadsRelativeToPcAndSpReadSoundRamThroughTheMask) {
  g_arm7SoundPort = &kRecordingPort;
  Put32(0x108, 0xAABBCCDD);
  Put32(0x10, 0x11223344);
  Thumb(0x102, {0x4801});  // ldr r0, [pc, #4]
  Jump(0x102, false);
  EXPECT_EQ(Step(), 4u);
  EXPECT_EQ(R(0), 0xAABBCCDDu);
  Thumb(0x104, {0x9900,    // ldr r1, [sp, #0]
                0x9000});  // str r0, [sp, #0]
  R(13) = 0x00800010;
  EXPECT_EQ(Step(), 4u);
  EXPECT_EQ(R(1), 0x11223344u);
  EXPECT_EQ(Step(), 3u);
  ASSERT_EQ(g_portLog.size(), 1u);
  EXPECT_EQ(g_portLog[0].kind, 'd');
  EXPECT_EQ(g_portLog[0].offset, 0x10u);
  // The other loads and stores go through the bus, unaligned as given.
  RunCases(this, false, {
      {"ldr r0, [r1, r2]", 0x5888, {{1, 0x300000}, {2, 1}}, 0, {{0, 0xFFFFFFFF}}, 0, 4},
      {"ldrsb r0, [r1, r2]", 0x5688, {{1, 0x300000}, {2, 1}}, 0, {{0, 0xFFFFFFFF}}, 0, 4},
      {"ldrsh r0, [r1, r2]", 0x5E88, {{1, 0x300000}, {2, 1}}, 0, {{0, 0xFFFFFFFF}}, 0, 4},
      {"ldrh r0, [r1, r2]", 0x5A88, {{1, 0x300000}, {2, 1}}, 0, {{0, 0xFFFF}}, 0, 4},
      {"ldrb r0, [r1, r2]", 0x5C88, {{1, 0x300000}, {2, 1}}, 0, {{0, 0xFF}}, 0, 4},
      {"str r0, [r1, r2]", 0x5088, {{1, 0x800}}, 0, {}, 0, 3},
      {"strh r0, [r1, r2]", 0x5288, {{1, 0x800}}, 0, {}, 0, 3},
      {"strb r0, [r1, r2]", 0x5488, {{1, 0x800}}, 0, {}, 0, 3},
      {"ldr r0, [r1, #124]", 0x6FC8, {{1, 0x300000}}, 0, {{0, 0xFFFFFFFF}}, 0, 4},
      {"ldrb r0, [r1, #31]", 0x7FC8, {{1, 0x300000}}, 0, {{0, 0xFF}}, 0, 4},
      {"ldrh r0, [r1, #62]", 0x8FC8, {{1, 0x300000}}, 0, {{0, 0xFFFF}}, 0, 4},
      {"str r0, [r1, #4]", 0x6048, {{1, 0x800}}, 0, {}, 0, 3},
      {"strb r0, [r1, #4]", 0x7108, {{1, 0x800}}, 0, {}, 0, 3},
      {"strh r0, [r1, #4]", 0x8088, {{1, 0x800}}, 0, {}, 0, 3},
  });
  SetUp();
  Thumb(0x100, {0x6048, 0x7148, 0x8108});  // str r0, [r1, #4]; strb r0, [r1, #5]; strh r0, [r1, #8]
  Jump(0x100, false);
  R(0) = 0x44332211;
  R(1) = 0x801;
  Step();
  Step();
  Step();
  EXPECT_EQ(Get32(0x804), 0x33111100u);  // strb at 0x806 over the word's 0x22
  EXPECT_EQ(Get32(0x808), 0x00221144u);
}

TEST_F(Arm7ThumbTest, PushPopAndMultipleTransfers) {
  Thumb(0x100, {0xB501,    // push {r0, lr}
                0xBD00});  // pop {pc}
  Jump(0x100, false);
  R(13) = 0x1002;
  R(0) = 0xA;
  R(14) = 0x2003;
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(R(13), 0x0FFAu);
  EXPECT_EQ(Get32(0x0FF8), 0xAu);
  EXPECT_EQ(Get32(0x0FFC), 0x2003u);
  R(13) = 0x0FFC;
  EXPECT_EQ(Step(), 5u);
  EXPECT_EQ(cpu_.nextPC, 0x2002u);
  EXPECT_EQ(cpu_.flags.armState, 0);
  EXPECT_EQ(R(13), 0x1000u);
  // pop {r0-r2}: 2 + 3 per register.
  SetUp();
  Thumb(0x100, {0xBC07, 0xB400, 0xBC00, 0xC000, 0xC800});  // then four empty lists
  Jump(0x100, false);
  R(13) = 0x800;
  Put32(0x800, 1);
  Put32(0x804, 2);
  Put32(0x808, 3);
  EXPECT_EQ(Step(), 11u);
  EXPECT_EQ(R(2), 3u);
  EXPECT_EQ(R(13), 0x80Cu);
  R(0) = 0x900;
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(R(13), 0x80Cu);
  EXPECT_EQ(R(0), 0x900u);
  // stmia r0!, {r0, r1} stores the old r0; stmia r1!, {r0, r1} the new r1.
  SetUp();
  Thumb(0x100, {0xC003, 0xC103});
  Jump(0x100, false);
  R(0) = 0x801;  // the base's low bits are cleared for the addresses only
  R(1) = 0x900;
  EXPECT_EQ(Step(), 6u);
  EXPECT_EQ(Get32(0x800), 0x801u);
  EXPECT_EQ(R(0), 0x809u);
  Step();
  EXPECT_EQ(Get32(0x900), 0x809u);
  EXPECT_EQ(Get32(0x904), 0x908u);
  // ldmia r0!, {r0, r1}: the loaded r0 wins; ldmia r2!, {r0}: write-back.
  SetUp();
  Thumb(0x100, {0xC803, 0xCA01});
  Jump(0x100, false);
  Put32(0x800, 0x55);
  Put32(0x804, 0x66);
  R(0) = 0x800;
  R(2) = 0x804;
  EXPECT_EQ(Step(), 8u);
  EXPECT_EQ(R(0), 0x55u);
  EXPECT_EQ(R(1), 0x66u);
  Step();
  EXPECT_EQ(R(0), 0x66u);
  EXPECT_EQ(R(2), 0x808u);
}

TEST_F(Arm7ThumbTest, BranchesSwiAndBl) {
  Thumb(0x100, {0xD001,    // beq +2
                0xE7FE});  // b .
  Jump(0x100, false);
  EXPECT_EQ(Step(), 1u);  // not taken
  EXPECT_EQ(cpu_.nextPC, 0x102u);
  Jump(0x100, false);
  cpu_.flags.Z = 1;
  EXPECT_EQ(Step(), 3u);
  EXPECT_EQ(cpu_.nextPC, 0x106u);
  Jump(0x102, false);
  EXPECT_EQ(Step(), 3u);
  EXPECT_EQ(cpu_.nextPC, 0x102u);
  // bl 0x2000 from 0x100 in two halves, with a FIQ between them.
  Code(0x1C, {0xE25EF004});  // subs pc, lr, #4
  Thumb(0x100, {0xF001, 0xFF7E});
  Jump(0x100, false);
  cpu_.flags.fiqEnabled = 1;
  cpu_.RaiseFIQ();
  cpu_.Run(2);
  EXPECT_EQ(cpu_.mode, 0x11u);
  EXPECT_EQ(Step(), 1u);  // the return
  EXPECT_EQ(cpu_.nextPC, 0x102u);
  EXPECT_EQ(Step(), 2u);
  EXPECT_EQ(cpu_.nextPC, 0x2000u);
  EXPECT_EQ(R(14), 0x105u);
  // swi 0x12: Supervisor, ARM, r14 the next instruction.
  Thumb(0x2000, {0xDF12});
  EXPECT_EQ(Step(), 3u);
  EXPECT_EQ(cpu_.mode, 0x13u);
  EXPECT_EQ(cpu_.flags.armState, 1);
  EXPECT_EQ(R(14), 0x2002u);
  EXPECT_EQ(R(E_ARM7_SPSR) & 0x20, 0x20u);
  EXPECT_EQ(cpu_.nextPC, 0x08u);
}

TEST_F(Arm7ThumbTest, UndefinedHighBytesAndForms) {
  std::vector<uint16_t> undefined = {0xDE00, 0xBE00, 0xBF00, 0x4408, 0x4780, 0x47C8};
  for (uint32_t h : {0xB1, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB}) undefined.push_back(uint16_t(h << 8));
  for (uint32_t h = 0xE8; h <= 0xEF; ++h) undefined.push_back(uint16_t(h << 8 | 0x12));
  for (uint16_t op : undefined) {
    SetUp();
    Thumb(0x100, {op});
    Jump(0x100, false);
    const uint32_t base = (op >> 8) >= 0xE8 || (op >> 8) == 0x47 ? 3 : 1;
    EXPECT_EQ(Step(), base) << std::hex << op;
    EXPECT_EQ(cpu_.mode, 0x1Bu) << std::hex << op;
    EXPECT_EQ(R(14), 0x102u) << std::hex << op;
    EXPECT_EQ(cpu_.nextPC, 0x04u) << std::hex << op;
    EXPECT_EQ(cpu_.flags.armState, 1);
  }
}

TEST_F(Arm7ThumbTest, BaseCostOfEveryHighByte) {
  struct {
    uint32_t first, last, cost;
  } const rows[] = {
      {0x00, 0x46, 1}, {0x47, 0x47, 3}, {0x48, 0x4F, 3}, {0x50, 0x55, 2}, {0x56, 0x5F, 3},
      {0x60, 0x67, 2}, {0x68, 0x6F, 3}, {0x70, 0x77, 2}, {0x78, 0x7F, 3}, {0x80, 0x87, 2},
      {0x88, 0x8F, 3}, {0x90, 0x97, 2}, {0x98, 0x9F, 3}, {0xA0, 0xAF, 3}, {0xB0, 0xB3, 1},
      {0xB4, 0xB5, 2}, {0xB6, 0xBB, 1}, {0xBC, 0xBC, 2}, {0xBD, 0xBD, 4}, {0xBE, 0xBF, 1},
      {0xC0, 0xCF, 2}, {0xD0, 0xDE, 1}, {0xDF, 0xEF, 3}, {0xF0, 0xFF, 2},
  };
  uint32_t next = 0;
  for (const auto& r : rows) {
    EXPECT_EQ(r.first, next);
    for (uint32_t h = r.first; h <= r.last; ++h) EXPECT_EQ(g_thumbCycles[h], r.cost) << std::hex << h;
    next = r.last + 1;
  }
  EXPECT_EQ(next, 0x100u);
}

}  // namespace
