// The register effects of the instructions (Sh4RegEffects) against what the
// interpreter's handlers do to a CPU whose registers hold distinct addresses
// in system RAM:
// - every decodable opcode changes exactly the registers in `writes` (a few
//   listed cases may leave a declared write at its value);
// - a register outside `reads` does not matter: giving it another value
//   changes nothing else, and a register in `overwrites` ends the same
//   whatever it held.
// LDTLB is not run: it ends the program (the MMU is not emulated).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "memory/memory_map.h"
#include "sh4/sh4.h"
#include "sh4/sh4_opdesc.h"
#include "support/guest_runner.h"
#include "support/reg_text.h"

namespace {

// Register values, chosen so that every address an instruction forms from
// them lies in one of the windows below.  R0 is small, so that R0 + Rm stays
// in RAM; every value has low bits set, so that no shift amount taken from a
// register is 0, and the two low bytes differ (SWAP.B).
constexpr uint32_t kData = 0x8C100000;
constexpr uint32_t kR0 = 0x00080105;
constexpr uint32_t kGbr = kData + 0x8000;
constexpr uint32_t kPc = kData + 0xC000;
constexpr uint32_t kStep = 0x40;  // what the second test adds to a register

uint32_t RegValue(int n) { return n == 0 ? kR0 : kData + 0x400u * n + 0x105 + 5 * n; }

struct TWindow {
  uint32_t address, size;
};
const TWindow kWindows[] = {
    {kData, 0x4800},        // @Rn, @(disp,Rn), @-Rn, @Rm+
    {kData + kR0, 0x4800},  // @(R0,Rn)
    {kGbr, 0x400},          // @(disp,GBR)
    {kGbr + kR0, 0x100},    // @(R0,GBR)
    {kPc, 0x408},           // @(disp,PC)
};

uint8_t* Ram(uint32_t address) { return g_ram + (address & (kRamSize - 1)); }

// The CPU state before every run.  Memory bytes have bit 6 clear, so a word
// loaded into SR selects bank 0: every bank-switching instruction below
// switches from bank 1 to bank 0.
void Prepare(CSh4* cpu) {
  for (const TWindow& w : kWindows)
    for (uint32_t k = 0; k < w.size; ++k)
      *Ram(w.address + k) = static_cast<uint8_t>(((w.address + k) * 13 + 0x5B) & 0xBF);
  for (int n = 0; n < 16; ++n) cpu->r[n] = RegValue(n);
  for (int n = 0; n < 8; ++n) cpu->rBank[n] = 0x7E000000u + 0x1111u * n;
  for (int n = 0; n < 16; ++n) {
    cpu->fr[n] = 0x3F800000u + (n << 16);
    cpu->xf[n] = 0x40000000u + (n << 16);
  }
  cpu->sr = 0x70000001;  // MD, RB, BL: privileged, bank 1, no interrupts
  cpu->gprBank = 1;
  cpu->t = 1;
  cpu->gbr = kGbr;
  cpu->ssr = 0;  // RTE returns to user mode, bank 0
  cpu->spc = kPc + 0x40;
  cpu->sgr = 0x5A5A0001;
  cpu->vbr = 0x8C000000;
  cpu->pr = kPc + 0x80;
  cpu->dbr = 0x8C000100;
  cpu->macl = 0x12345678;
  cpu->mach = 0x0000ABCD;
  cpu->fpul = 0x3F800001;
  cpu->fpscr = 0x00040001;
  cpu->fprBank = 0;
  cpu->pc = kPc;
  cpu->delayPending = 0;
  cpu->delayTarget = 0;
  cpu->sleeping = 0;
  cpu->stopCode = 0;
}

void RunHandler(CSh4* cpu, uint32_t opcode) {
  const uint8_t slot = cpu->decodeTable[opcode];
  cpu->handlers[slot](cpu, opcode, &g_sh4OpDescs[slot]);
}

uint32_t Mask(const uint32_t* before, const uint32_t* after) {
  uint32_t changed = 0;
  for (int n = 0; n < 16; ++n)
    if (before[n] != after[n]) changed |= 1u << n;
  return changed;
}

// Declared writes that keep the register's value with the values above:
// the result happens to equal the operand.  Each case says when.
bool MayKeepValue(const TSh4OpDesc* d, uint32_t op, uint32_t r, const uint32_t* before) {
  const uint32_t n = d->n.Get(op), m = d->m.Get(op), i = d->i.Get(op);
  switch (d->index) {
    case E_SH4_MOV:  // mov Rn,Rn
      return n == m;
    case E_SH4_AND:  // Rm has every bit of Rn
      return r == n && (before[m] & before[n]) == before[n];
    case E_SH4_OR:  // Rn has every bit of Rm
      return r == n && (before[m] | before[n]) == before[n];
    case E_SH4_AND_IMM:
      return (before[0] & i) == before[0];
    case E_SH4_OR_IMM:
      return (before[0] | i) == before[0];
    case E_SH4_XOR_IMM:
    case E_SH4_ADD_IMM:
      return i == 0;
    default:
      return false;
  }
}

TEST(Sh4RegEffects, WritesAreTheRegistersEveryOpcodeChanges) {
  CGuestMachine machine;
  CSh4* cpu = machine.cpu;
  int checked = 0, failures = 0;
  for (uint32_t op = 0; op < 0x10000 && failures < 20; ++op) {
    const TSh4OpDesc* d = cpu->GetDescriptor(op);
    if (!d || d->index == E_SH4_LDTLB) continue;
    Prepare(cpu);
    uint32_t before[16];
    memcpy(before, cpu->r, sizeof before);
    RunHandler(cpu, op);
    const uint32_t changed = Mask(before, cpu->r);
    const TSh4RegEffects e = Sh4RegEffects(d, op);
    uint32_t kept = e.writes & ~changed;
    for (uint32_t r = 0; r < 16; ++r)
      if (((kept >> r) & 1) && MayKeepValue(d, op, r, before)) kept &= ~(1u << r);
    if ((changed & ~e.writes) || kept) {
      ++failures;
      ADD_FAILURE() << std::hex << "opcode 0x" << op << std::dec << " (slot " << d->index
                    << "): changed " << RegText(changed) << ", declared " << RegText(e.writes);
    }
    if (e.switchesBank) {
      EXPECT_EQ(cpu->gprBank, 0u) << std::hex << "opcode 0x" << op;
    }
    EXPECT_EQ(e.overwrites & ~e.writes, 0u) << std::hex << "opcode 0x" << op;
    ++checked;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(checked, 59001 - 1);  // every decodable opcode but LDTLB
}

// Everything a handler can leave behind: the CPU fields and the memory
// windows.
std::vector<uint8_t> Snapshot(const CSh4* cpu) {
  std::vector<uint8_t> s;
  auto add = [&s](const void* p, size_t size) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    s.insert(s.end(), b, b + size);
  };
  add(cpu->rBank, sizeof cpu->rBank);
  add(cpu->fr, sizeof cpu->fr);
  add(cpu->xf, sizeof cpu->xf);
  const uint32_t words[] = {cpu->pc,    cpu->gbr,   cpu->sr,       cpu->ssr,      cpu->spc,
                            cpu->sgr,   cpu->vbr,   cpu->pr,       cpu->dbr,      cpu->macl,
                            cpu->mach,  cpu->fpul,  cpu->fpscr,    cpu->gprBank,  cpu->fprBank,
                            cpu->t,     cpu->stopCode, cpu->delayTarget, cpu->delayPending,
                            cpu->sleeping};
  add(words, sizeof words);
  for (const TWindow& w : kWindows) add(Ram(w.address), w.size);
  return s;
}

// One opcode of the slot with the given operand fields (each cut to the
// field's width).
uint32_t Compose(const TSh4OpDesc& d, uint32_t n, uint32_t m, uint32_t imm) {
  uint32_t op = 0;
  for (int k = 0; k < 16; ++k)
    if (d.pattern[k] == '1') op |= 0x8000u >> k;
  op |= (n << d.n.shift) & d.n.mask;
  op |= (m << d.m.shift) & d.m.mask;
  op |= (imm << d.i.shift) & d.i.mask;
  op |= (imm << d.d.shift) & d.d.mask;
  return op;
}

TEST(Sh4RegEffects, RegistersNotReadDoNotMatterAndOverwrittenOnesEndTheSame) {
  CGuestMachine machine;
  CSh4* cpu = machine.cpu;
  // Register fields equal, zero, and apart; small and large displacements.
  const uint32_t fields[][3] = {{0, 0, 0x05}, {5, 5, 0x83}, {2, 9, 0x7F}, {0, 7, 0x01}, {12, 0, 0xF0}};
  int failures = 0;
  for (int slot = 0; slot < kSh4OpCount && failures < 20; ++slot) {
    const TSh4OpDesc& d = g_sh4OpDescs[slot];
    if (slot == E_SH4_LDTLB) continue;
    for (const auto& f : fields) {
      const uint32_t op = Compose(d, f[0], f[1], f[2]);
      ASSERT_EQ(cpu->decodeTable[op], slot);
      const TSh4RegEffects e = Sh4RegEffects(&d, op);
      Prepare(cpu);
      RunHandler(cpu, op);
      uint32_t base[16];
      memcpy(base, cpu->r, sizeof base);
      const std::vector<uint8_t> baseRest = Snapshot(cpu);
      for (int r = 0; r < 16; ++r) {
        if ((e.reads >> r) & 1) continue;
        Prepare(cpu);
        cpu->r[r] += kStep;
        RunHandler(cpu, op);
        uint32_t want[16];
        memcpy(want, base, sizeof want);
        // Not written: it keeps the other value; overwritten: it ends as
        // in the first run.
        if (!((e.writes >> r) & 1)) want[r] = RegValue(r) + kStep;
        const bool same = memcmp(want, cpu->r, sizeof want) == 0 && Snapshot(cpu) == baseRest;
        EXPECT_TRUE(!((e.writes >> r) & 1) || ((e.overwrites >> r) & 1))
            << std::hex << "opcode 0x" << op << ": r" << std::dec << r
            << " written in place but not read";
        if (!same && ++failures <= 20)
          ADD_FAILURE() << std::hex << "opcode 0x" << op << std::dec << " (slot " << slot
                        << "): the value of r" << r << ", not declared read, made a difference";
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// The cases the fallback and the analysis depend on, by hand (opcodes checked
// with sh4-linux-gnu-objdump).
TEST(Sh4RegEffects, ImplicitR0BanksAndBankedFields) {
  CGuestMachine machine;
  CSh4* cpu = machine.cpu;
  struct {
    const char* what;
    uint16_t opcode;
    const char *reads, *writes, *overwrites;
  } const cases[] = {
      {"mova @(4,pc),r0", 0xC701, "-", "r0", "r0"},
      {"mov.l @(4,gbr),r0", 0xC601, "-", "r0", "r0"},
      {"mov.b @(5,r0),r0", 0x8405, "r0", "r0", "r0"},  // read as the base, then replaced
      {"and #255,r0", 0xC9FF, "r0", "r0", "-"},
      {"mov.l @r4+,r4", 0x6446, "r4", "r4", "r4"},
      {"ldc r9,sr", 0x490E, "r0,r1,r2,r3,r4,r5,r6,r7,r9", "r0,r1,r2,r3,r4,r5,r6,r7",
       "r0,r1,r2,r3,r4,r5,r6,r7"},
      {"ldc.l @r9+,sr", 0x4907, "r0,r1,r2,r3,r4,r5,r6,r7,r9", "r0,r1,r2,r3,r4,r5,r6,r7,r9",
       "r0,r1,r2,r3,r4,r5,r6,r7"},
      {"rte", 0x002B, "r0,r1,r2,r3,r4,r5,r6,r7", "r0,r1,r2,r3,r4,r5,r6,r7",
       "r0,r1,r2,r3,r4,r5,r6,r7"},
      {"ldc r3,r5_bank", 0x43DE, "r3", "-", "-"},
      {"ldc.l @r3+,r5_bank", 0x43D7, "r3", "r3", "-"},
      {"stc r6_bank,r7", 0x07E2, "-", "r7", "r7"},
      {"stc.l r6_bank,@-r7", 0x47E3, "r7", "r7", "-"},
      {"trapa #1", 0xC301, "-", "-", "-"},
  };
  for (const auto& c : cases) {
    const TSh4OpDesc* d = cpu->GetDescriptor(c.opcode);
    ASSERT_NE(d, nullptr) << c.what;
    const TSh4RegEffects e = Sh4RegEffects(d, c.opcode);
    EXPECT_EQ(RegText(e.reads), c.reads) << c.what;
    EXPECT_EQ(RegText(e.writes), c.writes) << c.what;
    EXPECT_EQ(RegText(e.overwrites), c.overwrites) << c.what;
    EXPECT_EQ(e.switchesBank, std::string(c.what).find(",sr") != std::string::npos ||
                                  std::string(c.what) == "rte")
        << c.what;
  }
}

}  // namespace
