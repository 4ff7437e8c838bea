// The SH-4 load, store, control-register and system instruction handlers.
//
// Opcodes are written by hand from the SH-4 instruction encodings, with their
// assembler form beside them (each checked once with sh4-linux-gnu-objdump),
// and run one at a time at pc through CSh4::ExecuteOne or DebugStep.
// Expected values are worked out by hand from the architecture; the user-mode
// forms are also compared word for word with qemu-sh4 running the guest
// program sh4mem.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/guest_runner.h"
#include "memory/memory_map.h"
#include "sh4/sh4.h"
#include "sh4/sh4_handlers.h"
#include "sh4/sh4_intc.h"

namespace {

constexpr uint32_t kCode = 0x8C008000;  // where single instructions run
constexpr uint32_t kData = 0x8C100000;  // a zeroed data window
constexpr uint32_t kDataSize = 0x500;
constexpr uint32_t kUnmapped = 0x08000000;  // area 2: nothing there

// The registers a handler may change, for whole-state comparisons.
struct TCpuState {
  uint32_t r[16], rBank[8];
  uint32_t pc, gbr, sr, ssr, spc, sgr, vbr, pr, dbr, macl, mach, fpul, fpscr, t;
  uint32_t stopCode, delayTarget, gprBank;
  uint8_t sleeping, delayPending;
};

TCpuState Capture(const CSh4* cpu) {
  TCpuState s;
  memcpy(s.r, cpu->r, sizeof s.r);
  memcpy(s.rBank, cpu->rBank, sizeof s.rBank);
  s.pc = cpu->pc;
  s.gbr = cpu->gbr;
  s.sr = cpu->sr;
  s.ssr = cpu->ssr;
  s.spc = cpu->spc;
  s.sgr = cpu->sgr;
  s.vbr = cpu->vbr;
  s.pr = cpu->pr;
  s.dbr = cpu->dbr;
  s.macl = cpu->macl;
  s.mach = cpu->mach;
  s.fpul = cpu->fpul;
  s.fpscr = cpu->fpscr;
  s.t = cpu->t;
  s.stopCode = cpu->stopCode;
  s.delayTarget = cpu->delayTarget;
  s.gprBank = cpu->gprBank;
  s.sleeping = cpu->sleeping;
  s.delayPending = cpu->delayPending;
  return s;
}

// The fields that differ, as text ("" when none do).
std::string Diff(const TCpuState& a, const TCpuState& b) {
  std::string out;
  char line[80];
  auto cmp = [&](const char* name, uint32_t x, uint32_t y) {
    if (x != y) {
      snprintf(line, sizeof line, "%s: %08X -> %08X; ", name, x, y);
      out += line;
    }
  };
  for (int i = 0; i < 16; ++i) cmp(("R" + std::to_string(i)).c_str(), a.r[i], b.r[i]);
  for (int i = 0; i < 8; ++i) cmp(("rBank" + std::to_string(i)).c_str(), a.rBank[i], b.rBank[i]);
  cmp("pc", a.pc, b.pc);
  cmp("gbr", a.gbr, b.gbr);
  cmp("sr", a.sr, b.sr);
  cmp("ssr", a.ssr, b.ssr);
  cmp("spc", a.spc, b.spc);
  cmp("sgr", a.sgr, b.sgr);
  cmp("vbr", a.vbr, b.vbr);
  cmp("pr", a.pr, b.pr);
  cmp("dbr", a.dbr, b.dbr);
  cmp("macl", a.macl, b.macl);
  cmp("mach", a.mach, b.mach);
  cmp("fpul", a.fpul, b.fpul);
  cmp("fpscr", a.fpscr, b.fpscr);
  cmp("t", a.t, b.t);
  cmp("stopCode", a.stopCode, b.stopCode);
  cmp("delayTarget", a.delayTarget, b.delayTarget);
  cmp("gprBank", a.gprBank, b.gprBank);
  cmp("sleeping", a.sleeping, b.sleeping);
  cmp("delayPending", a.delayPending, b.delayPending);
  return out;
}

class Sh4MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  void TearDown() override { machine_.reset(); }

  // A new machine: fresh memory map and a CPU in its reset state.
  void Fresh() {
    machine_.reset();
    machine_.reset(new CGuestMachine);
    cpu = machine_->cpu;
    // The handler families, in case the CPU object does not install them.
    Sh4InstallIntegerHandlers(cpu->handlers);
    Sh4InstallMemoryHandlers(cpu->handlers);
    cpu->pc = kCode;
  }

  // Places the opcodes at pc (nothing else changes).
  void Place(std::vector<uint16_t> ops) { machine_->LoadCode(cpu->pc, ops); }
  // Places `op` at pc and executes it.
  uint32_t Run(uint16_t op) {
    Place({op});
    return cpu->ExecuteOne();
  }

  // Main RAM seen directly, not through the page tables.
  uint8_t* Ram(uint32_t address) { return RamPointer(address); }
  void Poke(uint32_t address, uint32_t value, int size) {
    memcpy(Ram(address), &value, size);
  }
  uint32_t Peek(uint32_t address, int size) {
    uint32_t v = 0;
    memcpy(&v, Ram(address), size);
    return v;
  }

  std::unique_ptr<CGuestMachine> machine_;
  CSh4* cpu = nullptr;
};

// A register of the test tables: R0-R15, or GBR.
constexpr int kGbr = 16;
struct TReg {
  int reg;
  uint32_t value;
};
struct TMem {
  uint32_t address;
  uint32_t value;
  int size;  // bytes
};

void SetRegs(CSh4* cpu, const std::vector<TReg>& regs) {
  for (const TReg& r : regs) (r.reg == kGbr ? cpu->gbr : cpu->r[r.reg]) = r.value;
}
uint32_t GetReg(const CSh4* cpu, int reg) { return reg == kGbr ? cpu->gbr : cpu->r[reg]; }

// ---------------------------------------------------------------------------
// Loads: address forms, sign extension, post-increment with m = n.

struct TLoadCase {
  const char* text;
  uint16_t opcode;
  uint32_t pc;
  std::vector<TReg> before;
  std::vector<TMem> memory;
  std::vector<TReg> after;  // registers that must hold these values
};

TEST_F(Sh4MemoryTest, LoadsReadTheRightAddressAndSignExtend) {
  const uint32_t D = kData;
  const std::vector<TLoadCase> cases = {
      {"mov.b @r2,r3", 0x6320, kCode, {{2, D + 1}}, {{D + 1, 0x80, 1}}, {{3, 0xFFFFFF80}, {2, D + 1}}},
      {"mov.b @r2,r3", 0x6320, kCode, {{2, D + 1}}, {{D + 1, 0x7F, 1}}, {{3, 0x0000007F}}},
      {"mov.w @r2,r3", 0x6321, kCode, {{2, D + 2}}, {{D + 2, 0x7FFF, 2}}, {{3, 0x00007FFF}}},
      {"mov.w @r2,r3", 0x6321, kCode, {{2, D + 2}}, {{D + 2, 0x8000, 2}}, {{3, 0xFFFF8000}}},
      {"mov.l @r2,r3", 0x6322, kCode, {{2, D + 4}}, {{D + 4, 0x89ABCDEF, 4}}, {{3, 0x89ABCDEF}}},
      {"mov.b @r2+,r3", 0x6324, kCode, {{2, D + 3}}, {{D + 3, 0xFF, 1}}, {{3, 0xFFFFFFFF}, {2, D + 4}}},
      {"mov.w @r2+,r3", 0x6325, kCode, {{2, D + 6}}, {{D + 6, 0x8001, 2}}, {{3, 0xFFFF8001}, {2, D + 8}}},
      {"mov.l @r2+,r3", 0x6326, kCode, {{2, D + 8}}, {{D + 8, 0x01234567, 4}}, {{3, 0x01234567}, {2, D + 12}}},
      // m = n: the loaded value wins over the increment.
      {"mov.l @r1+,r1", 0x6116, kCode, {{1, D + 16}}, {{D + 16, 0x12345678, 4}}, {{1, 0x12345678}}},
      {"mov.w @r1+,r1", 0x6115, kCode, {{1, D + 16}}, {{D + 16, 0xFFFE, 2}}, {{1, 0xFFFFFFFE}}},
      {"mov.b @r0+,r0", 0x6004, kCode, {{0, D + 17}}, {{D + 17, 0x90, 1}}, {{0, 0xFFFFFF90}}},
      // Displacements scaled by the size; the largest one.
      {"mov.b @(15,r2),r0", 0x842F, kCode, {{2, D}}, {{D + 15, 0xC3, 1}}, {{0, 0xFFFFFFC3}}},
      {"mov.w @(30,r2),r0", 0x852F, kCode, {{2, D}}, {{D + 30, 0x9234, 2}}, {{0, 0xFFFF9234}}},
      {"mov.l @(60,r2),r3", 0x532F, kCode, {{2, D}}, {{D + 60, 0xCAFEF00D, 4}}, {{3, 0xCAFEF00D}}},
      {"mov.l @(60,r2),r2", 0x522F, kCode, {{2, D}}, {{D + 60, 0x0BADF00D, 4}}, {{2, 0x0BADF00D}}},
      // R0 as the base of a load into R0.
      {"mov.b @(5,r0),r0", 0x8405, kCode, {{0, D}}, {{D + 5, 0x41, 1}}, {{0, 0x41}}},
      {"mov.w @(6,r0),r0", 0x8503, kCode, {{0, D}}, {{D + 6, 0xA5A5, 2}}, {{0, 0xFFFFA5A5}}},
      // Indexed: R0 + Rm, modulo 2^32.
      {"mov.b @(r0,r2),r3", 0x032C, kCode, {{0, 0xFFFFFFFC}, {2, D + 8}}, {{D + 4, 0x85, 1}}, {{3, 0xFFFFFF85}}},
      {"mov.w @(r0,r2),r3", 0x032D, kCode, {{0, 6}, {2, D}}, {{D + 6, 0x1234, 2}}, {{3, 0x1234}}},
      {"mov.l @(r0,r2),r3", 0x032E, kCode, {{0, D + 0x10}, {2, 0xFFFFFFF0}}, {{D, 0x55AA33CC, 4}}, {{3, 0x55AA33CC}}},
      {"mov.l @(r0,r2),r0", 0x002E, kCode, {{0, 8}, {2, D}}, {{D + 8, 0x600DF00D, 4}}, {{0, 0x600DF00D}}},
      // GBR forms, displacements 0 and 255.
      {"mov.b @(0,gbr),r0", 0xC400, kCode, {{kGbr, D}}, {{D, 0xFE, 1}}, {{0, 0xFFFFFFFE}}},
      {"mov.b @(255,gbr),r0", 0xC4FF, kCode, {{kGbr, D}}, {{D + 255, 0x81, 1}}, {{0, 0xFFFFFF81}}},
      {"mov.w @(510,gbr),r0", 0xC5FF, kCode, {{kGbr, D}}, {{D + 510, 0x8765, 2}}, {{0, 0xFFFF8765}}},
      {"mov.l @(1020,gbr),r0", 0xC6FF, kCode, {{kGbr, D}}, {{D + 1020, 0xDEADBEEF, 4}}, {{0, 0xDEADBEEF}}},
      // PC-relative: a word from pc + 4, a longword from (pc & ~3) + 4.
      {"mov.w @(disp=1,pc),r3", 0x9301, 0x8C000002, {}, {{0x8C000008, 0x8ABC, 2}}, {{3, 0xFFFF8ABC}}},
      {"mov.l @(disp=1,pc),r3", 0xD301, 0x8C000002, {}, {{0x8C000008, 0x11223344, 4}}, {{3, 0x11223344}}},
      {"mov.l @(disp=1,pc),r3", 0xD301, 0x8C000004, {}, {{0x8C00000C, 0x55667788, 4}}, {{3, 0x55667788}}},
      {"mov.w @(disp=0,pc),r3", 0x9300, 0x8C000006, {}, {{0x8C00000A, 0x7001, 2}}, {{3, 0x7001}}},
      {"mov.w @(disp=255,pc),r4", 0x94FF, 0x8C000100, {}, {{0x8C000302, 0x9999, 2}}, {{4, 0xFFFF9999}}},
      {"mov.l @(disp=255,pc),r4", 0xD4FF, 0x8C000102, {}, {{0x8C000500, 0xA0B0C0D0, 4}}, {{4, 0xA0B0C0D0}}},
  };
  for (const TLoadCase& c : cases) {
    SCOPED_TRACE(c.text);
    Fresh();
    cpu->pc = c.pc;
    SetRegs(cpu, c.before);
    for (const TMem& m : c.memory) Poke(m.address, m.value, m.size);
    ASSERT_EQ(Run(c.opcode), 0u);
    for (const TReg& r : c.after) EXPECT_EQ(GetReg(cpu, r.reg), r.value) << "register " << r.reg;
    EXPECT_EQ(cpu->pc, c.pc + 2);
  }
}

// ---------------------------------------------------------------------------
// Stores: the bytes written, and nothing else in the data window.

struct TStoreCase {
  const char* text;
  uint16_t opcode;
  std::vector<TReg> before;
  std::vector<TMem> written;  // the window holds these and zeros elsewhere
  std::vector<TReg> after;
};

TEST_F(Sh4MemoryTest, StoresWriteExactlyTheirBytes) {
  const uint32_t D = kData;
  const uint32_t V = 0x12345687;
  const std::vector<TStoreCase> cases = {
      {"mov.b r3,@r2", 0x2230, {{2, D + 1}, {3, V}}, {{D + 1, 0x87, 1}}, {{2, D + 1}}},
      {"mov.w r3,@r2", 0x2231, {{2, D + 2}, {3, V}}, {{D + 2, 0x5687, 2}}, {}},
      {"mov.l r3,@r2", 0x2232, {{2, D + 4}, {3, V}}, {{D + 4, V, 4}}, {}},
      {"mov.b r3,@-r2", 0x2234, {{2, D + 8}, {3, V}}, {{D + 7, 0x87, 1}}, {{2, D + 7}}},
      {"mov.w r3,@-r2", 0x2235, {{2, D + 8}, {3, V}}, {{D + 6, 0x5687, 2}}, {{2, D + 6}}},
      {"mov.l r3,@-r2", 0x2236, {{2, D + 8}, {3, V}}, {{D + 4, V, 4}}, {{2, D + 4}}},
      // m = n: the old value of the register is stored.
      {"mov.l r1,@-r1", 0x2116, {{1, D + 16}}, {{D + 12, D + 16, 4}}, {{1, D + 12}}},
      {"mov.w r1,@-r1", 0x2115, {{1, D + 16}}, {{D + 14, (D + 16) & 0xFFFF, 2}}, {{1, D + 14}}},
      {"mov.b r1,@-r1", 0x2114, {{1, D + 16}}, {{D + 15, (D + 16) & 0xFF, 1}}, {{1, D + 15}}},
      {"mov.l r0,@-r0", 0x2006, {{0, D + 32}}, {{D + 28, D + 32, 4}}, {{0, D + 28}}},
      {"mov.b r0,@(15,r2)", 0x802F, {{0, V}, {2, D}}, {{D + 15, 0x87, 1}}, {}},
      {"mov.w r0,@(30,r2)", 0x812F, {{0, V}, {2, D}}, {{D + 30, 0x5687, 2}}, {}},
      {"mov.l r3,@(60,r2)", 0x123F, {{2, D}, {3, V}}, {{D + 60, V, 4}}, {}},
      {"mov.b r3,@(r0,r2)", 0x0234, {{0, 0xFFFFFFFF}, {2, D + 4}, {3, V}}, {{D + 3, 0x87, 1}}, {}},
      {"mov.w r3,@(r0,r2)", 0x0235, {{0, 10}, {2, D}, {3, V}}, {{D + 10, 0x5687, 2}}, {}},
      {"mov.l r3,@(r0,r2)", 0x0236, {{0, D + 0x20}, {2, 0xFFFFFFF0}, {3, V}}, {{D + 0x10, V, 4}}, {}},
      {"mov.l r0,@(r0,r2)", 0x0206, {{0, 0x24}, {2, D}}, {{D + 0x24, 0x24, 4}}, {}},
      {"mov.b r0,@(255,gbr)", 0xC0FF, {{0, V}, {kGbr, D}}, {{D + 255, 0x87, 1}}, {}},
      {"mov.w r0,@(510,gbr)", 0xC1FF, {{0, V}, {kGbr, D}}, {{D + 510, 0x5687, 2}}, {}},
      {"mov.l r0,@(1020,gbr)", 0xC2FF, {{0, V}, {kGbr, D}}, {{D + 1020, V, 4}}, {}},
      {"movca.l r0,@r2", 0x02C3, {{0, V}, {2, D + 0x40}}, {{D + 0x40, V, 4}}, {}},
  };
  for (const TStoreCase& c : cases) {
    SCOPED_TRACE(c.text);
    Fresh();
    SetRegs(cpu, c.before);
    ASSERT_EQ(Run(c.opcode), 0u);
    std::vector<uint8_t> expected(kDataSize, 0);
    for (const TMem& m : c.written) memcpy(&expected[m.address - kData], &m.value, m.size);
    std::vector<uint8_t> actual(Ram(kData), Ram(kData) + kDataSize);
    for (uint32_t i = 0; i < kDataSize; ++i)
      EXPECT_EQ(actual[i], expected[i]) << "byte at " << std::hex << kData + i;
    for (const TReg& r : c.after) EXPECT_EQ(GetReg(cpu, r.reg), r.value) << "register " << r.reg;
    EXPECT_EQ(cpu->pc, kCode + 2);
  }
}

// ---------------------------------------------------------------------------
// Control and system registers without side effects: the four forms each.

struct TControlCase {
  const char* name;
  uint32_t CSh4::*field;
  uint16_t load;         // ldc/lds r4,<reg>         (0: no such form)
  uint16_t loadPostInc;  // ldc.l/lds.l @r4+,<reg>   (0: no such form)
  uint16_t store;        // stc/sts <reg>,r5
  uint16_t storePreDec;  // stc.l/sts.l <reg>,@-r5
};

TEST_F(Sh4MemoryTest, ControlRegisterMovesChangeOnlyTheirOperands) {
  const std::vector<TControlCase> cases = {
      {"gbr", &CSh4::gbr, 0x441E, 0x4417, 0x0512, 0x4513},
      {"vbr", &CSh4::vbr, 0x442E, 0x4427, 0x0522, 0x4523},
      {"ssr", &CSh4::ssr, 0x443E, 0x4437, 0x0532, 0x4533},
      {"spc", &CSh4::spc, 0x444E, 0x4447, 0x0542, 0x4543},
      {"dbr", &CSh4::dbr, 0x44FA, 0x44F6, 0x05FA, 0x45F2},
      {"sgr", &CSh4::sgr, 0, 0, 0x053A, 0x4532},
      {"mach", &CSh4::mach, 0x440A, 0x4406, 0x050A, 0x4502},
      {"macl", &CSh4::macl, 0x441A, 0x4416, 0x051A, 0x4512},
      {"pr", &CSh4::pr, 0x442A, 0x4426, 0x052A, 0x4522},
  };
  const uint32_t kValue = 0x80000001;
  const uint32_t kMemValue = 0x7E5A0F3C;
  for (const TControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Distinct contents everywhere, so that a wrong register shows.
    for (int i = 0; i < 16; ++i) cpu->r[i] = 0x11111111u * (i + 1);
    for (int i = 0; i < 8; ++i) cpu->rBank[i] = 0xB0000000u + i;
    cpu->gbr = 0x6B6B0001;
    cpu->vbr = 0x6B6B0002;
    cpu->ssr = 0x6B6B0003;
    cpu->spc = 0x6B6B0004;
    cpu->dbr = 0x6B6B0005;
    cpu->sgr = 0x6B6B0006;
    cpu->mach = 0x6B6B0007;
    cpu->macl = 0x6B6B0008;
    cpu->pr = 0x6B6B0009;

    if (c.load) {  // ldc/lds r4,<reg>
      SCOPED_TRACE("register form");
      cpu->r[4] = kValue;
      TCpuState before = Capture(cpu);
      uint32_t old = cpu->*c.field;
      ASSERT_EQ(Run(c.load), 0u);
      EXPECT_EQ(cpu->*c.field, kValue);
      cpu->*c.field = old;
      cpu->pc -= 2;
      EXPECT_EQ(Diff(before, Capture(cpu)), "");
    }
    if (c.loadPostInc) {  // ldc.l/lds.l @r4+,<reg>
      SCOPED_TRACE("post-increment form");
      cpu->r[4] = kData + 8;
      Poke(kData + 8, kMemValue, 4);
      TCpuState before = Capture(cpu);
      uint32_t old = cpu->*c.field;
      ASSERT_EQ(Run(c.loadPostInc), 0u);
      EXPECT_EQ(cpu->*c.field, kMemValue);
      EXPECT_EQ(cpu->r[4], kData + 12);
      cpu->*c.field = old;
      cpu->r[4] = kData + 8;
      cpu->pc -= 2;
      EXPECT_EQ(Diff(before, Capture(cpu)), "");
    }
    {  // stc/sts <reg>,r5
      SCOPED_TRACE("register form, from");
      cpu->*c.field = kValue;
      TCpuState before = Capture(cpu);
      ASSERT_EQ(Run(c.store), 0u);
      EXPECT_EQ(cpu->r[5], kValue);
      cpu->r[5] = before.r[5];
      cpu->pc -= 2;
      EXPECT_EQ(Diff(before, Capture(cpu)), "");
    }
    {  // stc.l/sts.l <reg>,@-r5
      SCOPED_TRACE("pre-decrement form");
      cpu->*c.field = kMemValue;
      cpu->r[5] = kData + 0x24;
      TCpuState before = Capture(cpu);
      ASSERT_EQ(Run(c.storePreDec), 0u);
      EXPECT_EQ(cpu->r[5], kData + 0x20);
      EXPECT_EQ(Peek(kData + 0x20, 4), kMemValue);
      EXPECT_EQ(Peek(kData + 0x1C, 4), 0u);
      EXPECT_EQ(Peek(kData + 0x24, 4), 0u);
      cpu->r[5] = before.r[5];
      cpu->pc -= 2;
      EXPECT_EQ(Diff(before, Capture(cpu)), "");
    }
  }
}

// ---------------------------------------------------------------------------
// SR: bank switching on every write, T kept apart and merged on every read.

TEST_F(Sh4MemoryTest, SrWritesSwitchBanksAndReadsMergeT) {
  // After reset MD = RB = 1: R0-R7 are bank 1, rBank holds bank 0.
  ASSERT_EQ(cpu->gprBank, 1u);
  for (int i = 0; i < 8; ++i) {
    cpu->r[i] = 0x100 + i;
    cpu->rBank[i] = 0x200 + i;
  }
  cpu->r[8] = 0x400000F0;  // MD = 1, RB = 0
  ASSERT_EQ(Run(0x480E), 0u);  // ldc r8,sr
  EXPECT_EQ(cpu->gprBank, 0u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(cpu->r[i], 0x200u + i) << "R" << i;
    EXPECT_EQ(cpu->rBank[i], 0x100u + i) << "bank 1 R" << i;
  }
  EXPECT_EQ(cpu->t, 0u);

  // stc sr: 0x400000F0 plus T, and the merged value stays in sr.
  cpu->t = 1;
  ASSERT_EQ(Run(0x0902), 0u);  // stc sr,r9
  EXPECT_EQ(cpu->r[9], 0x400000F1u);
  EXPECT_EQ(cpu->sr, 0x400000F1u);
  cpu->t = 0;  // sr still has bit 0 set: T is the truth
  ASSERT_EQ(Run(0x0902), 0u);
  EXPECT_EQ(cpu->r[9], 0x400000F0u);

  // The source register lies in the bank being switched out: its value is
  // taken first, and it stays in its bank.
  cpu->r[1] = 0x600000F1;  // MD = 1, RB = 1, BL = 0, T = 1
  ASSERT_EQ(Run(0x410E), 0u);  // ldc r1,sr
  EXPECT_EQ(cpu->gprBank, 1u);
  EXPECT_EQ(cpu->r[1], 0x101u);
  EXPECT_EQ(cpu->rBank[1], 0x600000F1u);
  EXPECT_EQ(cpu->t, 1u);
  ASSERT_EQ(Run(0x0902), 0u);
  EXPECT_EQ(cpu->r[9], 0x600000F1u);

  // RB counts only in privileged mode.
  cpu->r[8] = 0x200000F0;  // MD = 0, RB = 1
  ASSERT_EQ(Run(0x480E), 0u);
  EXPECT_EQ(cpu->gprBank, 0u);
  EXPECT_EQ(cpu->r[0], 0x200u);

  // ldc.l @r8+,sr: the longword at the old r8; T from its bit 0.
  cpu->r[8] = kData;
  Poke(kData, 0x700000F1, 4);
  ASSERT_EQ(Run(0x4807), 0u);  // ldc.l @r8+,sr
  EXPECT_EQ(cpu->r[8], kData + 4);
  EXPECT_EQ(cpu->gprBank, 1u);
  EXPECT_EQ(cpu->r[0], 0x100u);
  EXPECT_EQ(cpu->t, 1u);
}

TEST_F(Sh4MemoryTest, StcLSrPushesSrWithT) {
  cpu->sr = 0x700000F0;
  cpu->t = 1;
  cpu->r[15] = kData + 0x100;
  ASSERT_EQ(Run(0x4F03), 0u);  // stc.l sr,@-r15
  EXPECT_EQ(cpu->r[15], kData + 0xFC);
  EXPECT_EQ(Peek(kData + 0xFC, 4), 0x700000F1u);
}

TEST_F(Sh4MemoryTest, BankedRegisterMovesReachTheInactiveBank) {
  // Bank 1 is active after reset; the _BANK forms name bank 0.
  cpu->r[8] = 0xB0B0B0B3;
  cpu->r[3] = 0x33;
  ASSERT_EQ(Run(0x48BE), 0u);  // ldc r8,r3_bank
  EXPECT_EQ(cpu->rBank[3], 0xB0B0B0B3u);
  EXPECT_EQ(cpu->r[3], 0x33u);
  ASSERT_EQ(Run(0x09B2), 0u);  // stc r3_bank,r9
  EXPECT_EQ(cpu->r[9], 0xB0B0B0B3u);

  cpu->r[8] = kData;
  Poke(kData, 0x5555AAAA, 4);
  ASSERT_EQ(Run(0x48D7), 0u);  // ldc.l @r8+,r5_bank
  EXPECT_EQ(cpu->rBank[5], 0x5555AAAAu);
  EXPECT_EQ(cpu->r[8], kData + 4);

  cpu->rBank[6] = 0x66666666;
  cpu->r[9] = kData + 0x20;
  ASSERT_EQ(Run(0x49E3), 0u);  // stc.l r6_bank,@-r9
  EXPECT_EQ(cpu->r[9], kData + 0x1C);
  EXPECT_EQ(Peek(kData + 0x1C, 4), 0x66666666u);

  // Switching to bank 0 shows what was written through the _BANK forms.
  cpu->r[8] = 0x400000F0;
  ASSERT_EQ(Run(0x480E), 0u);  // ldc r8,sr
  EXPECT_EQ(cpu->r[3], 0xB0B0B0B3u);
  EXPECT_EQ(cpu->r[5], 0x5555AAAAu);
  // ... and now the _BANK forms name bank 1.
  ASSERT_EQ(Run(0x09B2), 0u);  // stc r3_bank,r9
  EXPECT_EQ(cpu->r[9], 0x33u);
}

// ---------------------------------------------------------------------------
// System instructions.

TEST_F(Sh4MemoryTest, RteRestoresSrBeforeItsSlot) {
  // Privileged, bank 1 (reset state); return to user mode with T = 1.
  cpu->r[2] = 0x1111;
  cpu->rBank[2] = 0x2222;
  cpu->ssr = 0x00000001;
  cpu->spc = 0x8C010000;
  Place({0x002B, 0x0202});  // rte; stc sr,r2 (in the slot)
  ASSERT_EQ(cpu->DebugStep(), 0u);
  EXPECT_EQ(cpu->pc, kCode + 2);
  EXPECT_EQ(cpu->delayPending, 1u);
  EXPECT_EQ(cpu->delayTarget, 0x8C010000u);
  EXPECT_EQ(cpu->gprBank, 0u);
  EXPECT_EQ(cpu->t, 1u);
  EXPECT_EQ(cpu->r[2], 0x2222u);  // bank 0 already in place for the slot

  ASSERT_EQ(cpu->DebugStep(), 0u);
  EXPECT_EQ(cpu->r[2], 0x00000001u);  // the slot saw the restored SR
  EXPECT_EQ(cpu->rBank[2], 0x1111u);
  EXPECT_EQ(cpu->pc, 0x8C010000u);
  EXPECT_EQ(cpu->delayPending, 0u);
}

// mov.x @(disp,PC) and mova in a delay slot take the slot's own address.
struct TSlotCase {
  const char* text;
  uint32_t branchPc;
  uint16_t slotOpcode;
  uint32_t literalAddress;
  int size;
  int reg;
  uint32_t expected;
};

TEST_F(Sh4MemoryTest, PcRelativeInADelaySlotUsesTheSlotAddress) {
  const std::vector<TSlotCase> cases = {
      // bra at kCode: slot at kCode + 2 (2 mod 4)
      {"mov.l @(disp=1,pc),r1 in a slot at 2 mod 4", kCode, 0xD101, kCode + 8, 4, 1, 0xAABBCCDD},
      {"mov.w @(disp=0,pc),r1 in a slot at 2 mod 4", kCode, 0x9100, kCode + 6, 2, 1, 0xFFFF8899},
      {"mova @(disp=1,pc),r0 in a slot at 2 mod 4", kCode, 0xC701, 0, 0, 0, kCode + 8},
      // bra at kCode + 2: slot at kCode + 4 (0 mod 4)
      {"mov.l @(disp=1,pc),r1 in a slot at 0 mod 4", kCode + 2, 0xD101, kCode + 12, 4, 1, 0x01020304},
      {"mov.w @(disp=1,pc),r1 in a slot at 0 mod 4", kCode + 2, 0x9101, kCode + 10, 2, 1, 0x00007654},
      {"mova @(disp=0,pc),r0 in a slot at 0 mod 4", kCode + 2, 0xC700, 0, 0, 0, kCode + 8},
  };
  for (const TSlotCase& c : cases) {
    SCOPED_TRACE(c.text);
    Fresh();
    cpu->pc = c.branchPc;
    Place({0xA00E, c.slotOpcode});  // bra to branchPc + 32
    if (c.size) Poke(c.literalAddress, c.expected, c.size);
    ASSERT_EQ(cpu->DebugStep(), 0u);
    ASSERT_EQ(cpu->DebugStep(), 0u);
    EXPECT_EQ(cpu->r[c.reg], c.expected);
    EXPECT_EQ(cpu->pc, c.branchPc + 32);
  }
}

TEST_F(Sh4MemoryTest, SleepWakesOnAnInterruptAndResumesAfterIt) {
  const uint32_t vbr = 0x8C004000;
  const uint32_t savedIpra = g_sh4Intc.ipra;
  cpu->vbr = vbr;
  cpu->sr = 0x40000000;  // privileged, bank 0, BL = 0, IMASK = 0
  cpu->UpdateSR();
  Place({0x001B, 0xE105, 0x0009});  // sleep; mov #5,r1; nop
  machine_->LoadCode(vbr + 0x600, {0x002B, 0x0009});  // rte; nop

  ASSERT_EQ(cpu->DebugStep(), 0u);
  EXPECT_EQ(cpu->sleeping, 1u);
  EXPECT_EQ(cpu->pc, kCode + 2);
  cpu->r[1] = 0;
  ASSERT_EQ(cpu->DebugStep(), 0u);  // asleep: nothing runs
  EXPECT_EQ(cpu->pc, kCode + 2);
  EXPECT_EQ(cpu->r[1], 0u);

  g_sh4Intc.ipra = 0xF000;  // timer channel 0 at level 15
  cpu->RaiseInterrupt(0x400);
  cpu->CheckInterrupts();
  g_sh4Intc.ipra = savedIpra;
  EXPECT_EQ(cpu->stopCode, 0u);  // INTEVT is stored in the on-chip block
  EXPECT_EQ(cpu->sleeping, 0u);
  EXPECT_EQ(cpu->spc, kCode + 2);
  ASSERT_EQ(cpu->pc, vbr + 0x600);

  ASSERT_EQ(cpu->DebugStep(), 0u);  // rte
  ASSERT_EQ(cpu->DebugStep(), 0u);  // its slot
  EXPECT_EQ(cpu->pc, kCode + 2);
  ASSERT_EQ(cpu->DebugStep(), 0u);  // the instruction after the SLEEP
  EXPECT_EQ(cpu->r[1], 5u);
  EXPECT_EQ(cpu->sleeping, 0u);
}

TEST_F(Sh4MemoryTest, TrapaOnlyStopsAndAdvances) {
  for (int i = 0; i < 16; ++i) cpu->r[i] = 0x01010101u * i;
  cpu->t = 1;
  TCpuState before = Capture(cpu);
  EXPECT_EQ(Run(0xC320), 2u);  // trapa #0x20
  EXPECT_EQ(cpu->stopCode, 2u);
  EXPECT_EQ(cpu->pc, kCode + 2);
  cpu->stopCode = before.stopCode;
  cpu->pc = before.pc;
  EXPECT_EQ(Diff(before, Capture(cpu)), "");
}

TEST_F(Sh4MemoryTest, CacheHintsAndPrefetchChangeNothingButPc) {
  struct TCase {
    const char* text;
    uint16_t opcode;
    uint32_t address;
  };
  // pref on the store-queue area would write a store queue back; the store
  // queues are not emulated yet, so it too changes nothing.
  const std::vector<TCase> cases = {
      {"pref @r2 (last store-queue address)", 0x0283, 0xE3FFFFFC},
      {"pref @r2 (past the store queues)", 0x0283, 0xE4000000},
      {"pref @r2 (main RAM)", 0x0283, kData},
      {"ocbi @r2", 0x0293, kData},
      {"ocbp @r2", 0x02A3, kData},
      {"ocbwb @r2", 0x02B3, kData},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    Fresh();
    for (uint32_t i = 0; i < 64; ++i) Poke(kData + i, i * 7 + 1, 1);
    cpu->r[2] = c.address;
    TCpuState before = Capture(cpu);
    ASSERT_EQ(Run(c.opcode), 0u);
    EXPECT_EQ(cpu->pc, kCode + 2);
    cpu->pc = before.pc;
    EXPECT_EQ(Diff(before, Capture(cpu)), "");
    for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(Peek(kData + i, 1), (i * 7 + 1) & 0xFF);
  }
}

// On the hardware OCBI after MOVCA.L would drop the freshly allocated line;
// with no operand cache the store has gone to memory and stays.
TEST_F(Sh4MemoryTest, MovcaThenOcbiKeepsTheStore) {
  cpu->r[0] = 0xFEEDFACE;
  cpu->r[2] = kData + 0x20;
  Place({0x02C3, 0x0293});  // movca.l r0,@r2; ocbi @r2
  ASSERT_EQ(cpu->DebugStep(), 0u);
  ASSERT_EQ(cpu->DebugStep(), 0u);
  EXPECT_EQ(Peek(kData + 0x20, 4), 0xFEEDFACEu);
  EXPECT_EQ(cpu->pc, kCode + 4);
}

TEST_F(Sh4MemoryTest, UnmappedAccessesCompleteWithStopCode2) {
  struct TCase {
    const char* text;
    uint16_t opcode;
    std::vector<TReg> before;
    std::vector<TReg> after;
    uint32_t CSh4::*field;  // a control register that must read 0, or null
  };
  const std::vector<TCase> cases = {
      {"mov.b @r2,r3", 0x6320, {{2, kUnmapped}, {3, 0x1234}}, {{3, 0}}, nullptr},
      {"mov.w @r2,r3", 0x6321, {{2, kUnmapped}, {3, 0x1234}}, {{3, 0}}, nullptr},
      {"mov.l @r2+,r3", 0x6326, {{2, kUnmapped}, {3, 0x1234}}, {{3, 0}, {2, kUnmapped + 4}}, nullptr},
      {"mov.l r3,@-r2", 0x2236, {{2, kUnmapped + 8}, {3, 0x1234}}, {{2, kUnmapped + 4}}, nullptr},
      {"mov.b r0,@(1,r2)", 0x8021, {{2, kUnmapped}}, {}, nullptr},
      {"ldc.l @r4+,gbr", 0x4417, {{4, kUnmapped}, {kGbr, 0x55}}, {{4, kUnmapped + 4}, {kGbr, 0}}, nullptr},
      {"lds.l @r4+,pr", 0x4426, {{4, kUnmapped}}, {{4, kUnmapped + 4}}, &CSh4::pr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    Fresh();
    SetRegs(cpu, c.before);
    EXPECT_EQ(Run(c.opcode), 2u);
    for (const TReg& r : c.after) EXPECT_EQ(GetReg(cpu, r.reg), r.value) << "register " << r.reg;
    if (c.field) {
      EXPECT_EQ(cpu->*c.field, 0u);
    }
    EXPECT_EQ(cpu->pc, kCode + 2);
  }
}

TEST_F(Sh4MemoryTest, RegionHandlersGetTheFullAddressAndValue) {
  // Sound RAM through its uncached mirror: a handler region, not a host page.
  const uint32_t address = 0xA0800010;
  cpu->r[2] = address;
  cpu->r[3] = 0xC0FFEE11;
  ASSERT_EQ(Run(0x2232), 0u);  // mov.l r3,@r2
  cpu->pc = kCode;
  ASSERT_EQ(Run(0x6422), 0u);  // mov.l @r2,r4
  EXPECT_EQ(cpu->r[4], 0xC0FFEE11u);
}

// No register value may take an access outside the emulated memories: every
// load and store form with random operands, many aimed at the last bytes of
// main RAM and of its mirrors.
TEST_F(Sh4MemoryTest, RandomOperandsStayInsideTheEmulatedMemories) {
  Sh4Handler mine[256] = {};
  Sh4InstallMemoryHandlers(mine);
  std::mt19937 rng(20240601);
  static const uint32_t kEdges[] = {0x8CFFFFFC, 0x0CFFFFFE, 0xAFFFFFFF, 0xFFFFFFFF,
                                    0x00000000, 0x8C00FFFF, 0x7FFFFFFD, 0xE3FFFFFC};
  int executed = 0;
  for (int k = 0; k < 20000; ++k) {
    uint32_t op = rng() & 0xFFFF;
    uint8_t slot = cpu->decodeTable[op];
    if (slot == kSh4Undecodable || !mine[slot] || slot == E_SH4_LDTLB) continue;
    for (int i = 0; i < 16; ++i)
      cpu->r[i] = (rng() & 1) ? kEdges[rng() % 8] - (rng() & 0x3FF) : rng();
    for (int i = 0; i < 8; ++i) cpu->rBank[i] = rng();
    cpu->gbr = (rng() & 1) ? kEdges[rng() % 8] - (rng() & 0x3FF) : rng();
    cpu->pc = kCode;
    cpu->delayPending = 0;
    cpu->sleeping = 0;
    mine[slot](cpu, op, &g_sh4OpDescs[slot]);
    ASSERT_EQ(cpu->pc, kCode + 2) << std::hex << "opcode " << op;
    ++executed;
  }
  EXPECT_GT(executed, 1000);
}

TEST(Sh4MemoryHandlers, InstallExactlyTheirSlots) {
  Sh4Handler slots[256] = {};
  Sh4InstallMemoryHandlers(slots);
  auto mine = [](int s) {
    return (s >= E_SH4_MOV_W_LD_PC && s <= E_SH4_MOV_L_LD_PC) ||
           (s >= E_SH4_MOV_B_ST && s <= E_SH4_MOV_L_LD_GBR) ||
           (s >= E_SH4_LDC_SR && s <= E_SH4_MOVCA_L) || (s >= E_SH4_OCBI && s <= E_SH4_RTE) ||
           (s >= E_SH4_SLEEP && s <= E_SH4_TRAPA);
  };
  for (int s = 0; s < 256; ++s) EXPECT_EQ(slots[s] != nullptr, mine(s)) << "slot " << s;
}

// The handler alone, on a bare CPU object: LDTLB touches no memory.  The
// "threadsafe" style runs the child as a fresh process, so that its exit
// cannot disturb anything this process set up.
TEST(Sh4MemoryDeathTest, LdtlbIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Sh4Handler slots[256] = {};
  Sh4InstallMemoryHandlers(slots);
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        CSh4 cpu;
        slots[E_SH4_LDTLB](&cpu, 0x0038, &g_sh4OpDescs[E_SH4_LDTLB]);
      },
      ::testing::ExitedWithCode(255), "ERROR: mmu not supported");
}

// ---------------------------------------------------------------------------
// The user-mode forms against qemu-sh4: guest/sh4mem.

TEST(Sh4MemoryDifferential, UserModeLoadsAndStoresMatchQemu) {
  std::vector<uint32_t> ours;
  {
    CGuestMachine machine;
    // The program needs only the integer and memory families.
    Sh4InstallIntegerHandlers(machine.cpu->handlers);
    Sh4InstallMemoryHandlers(machine.cpu->handlers);
    machine.LoadProgram("sh4mem");
    ASSERT_EQ(machine.RunUntilStop(), 2u);
    uint16_t last = 0;
    memcpy(&last, RamPointer(machine.cpu->pc - 2), 2);
    ASSERT_EQ(last, 0xC300) << "did not stop at the final trapa #0";
    ours = machine.ReadReport();
  }
  std::vector<uint32_t> theirs = RunGuestOnQemu("sh4mem");
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < ours.size(); ++i)
    EXPECT_EQ(ours[i], theirs[i]) << "word " << i;

  // A few words worked out by hand from the guest source, so that the
  // comparison is known to cover the edge cases.
  ASSERT_EQ(ours.size(), 398u);
  const struct {
    size_t index;
    uint32_t value;
    const char* what;
  } anchors[] = {
      {47, 0x0000007F, "mov.b @r1+,r1"},
      {48, 0xFFFFFF80, "mov.b @r1+,r1 sign-extended"},
      {49, 0xFFFF8000, "mov.w @r1+,r1"},
      {50, 0x7FFFFFFF, "mov.l @r1+,r1"},
      {51, 0x80000000, "mov.l @r0+,r0"},
      {88, 0xFFFF8001, "mov.w @(disp,pc) sign-extended"},
      {94, 0xFFFF8765, "mov.w @(disp=255,pc)"},
      {95, 0xFEDCBA98, "mov.l @(disp=255,pc)"},
      {97, 0x13579BDF, "mov.l @(disp,pc) in a slot at 2 mod 4"},
      {98, 0x2468ACE0, "mov.l @(disp,pc) in a slot at 0 mod 4"},
      {101, 0xFFFF9ABC, "mov.w @(disp,pc) in a slot"},
      {117, 44, "mov.l r2,@-r2: r2"},
      {118, 48, "mov.l r2,@-r2: the old r2 stored"},
      {120, 56, "mov.w r2,@-r2: the old r2 stored"},
      {122, 60, "mov.b r2,@-r2: the old r2 stored"},
      {123, 64, "mov.l r0,@-r0: the old r0 stored"},
  };
  for (const auto& a : anchors) EXPECT_EQ(ours[a.index], a.value) << a.what;
}

}  // namespace
