// The guest programs of the interpreter's tests, run under the recompiler,
// end with the same registers and memory as under the interpreter.
//
// Each program ends in guest/start.S with TRAPA and an endless loop.  The
// interpreter stops at the TRAPA (its stop code); under the recompiler TRAPA
// does nothing, so the loop's first halfword is replaced by SLEEP for that
// run: the CPU then sleeps with every interrupt blocked (the reset state),
// and the frame ends after its sleeping turns.  The halfword is put back
// before the memories are compared.
//
// Differences that the two engines have by design, and that are therefore
// not compared:
//
//   field                       why
//   pc                          the recompiler also ran the SLEEP: pc + 2
//   sleeping                    the same SLEEP
//   frameCycles, sliceCycles,   the interpreter counts one cycle per
//   frameCount, irqPending      instruction and 2,000 per slice; the
//                               recompiler counts the descriptors' cycles
//                               and ticks between blocks
//   jumpTarget, delayTarget     each engine's own word for a delayed
//                               branch's target across its slot: the
//                               interpreter keeps it in delayTarget, the
//                               translated branches in jumpTarget
//
// Everything else of the CPU is compared, and all 16 MB of system RAM.
//
// One guest program is left out: fp_vectors records the results of single-
// precision operations made in whatever x87 rounding the interpreter
// handlers find, which is toward zero from the start of each slice and to
// nearest after a double-precision operation; slices start at other
// instructions in the two engines, so its records differ by design.
// fp_diff checks the same operations in a way that does not depend on where
// slices start.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler_machine.h"

namespace {

constexpr uint16_t kFinalTrapa = 0xC300;
constexpr uint16_t kSleep = 0x001B;

struct TCpuState {
  uint32_t r[16], rBank[8], fr[16], xf[16];
  uint32_t gbr, sr, ssr, spc, sgr, vbr, pr, dbr, macl, mach, fpul, fpscr;
  uint32_t gprBank, fprBank, t, mxcsrImage, stopCode;
  uint32_t delayPending;
  std::vector<uint8_t> ram;
};

TCpuState Snapshot(const CSh4& c) {
  TCpuState s;
  memcpy(s.r, c.r, sizeof s.r);
  memcpy(s.rBank, c.rBank, sizeof s.rBank);
  memcpy(s.fr, c.fr, sizeof s.fr);
  memcpy(s.xf, c.xf, sizeof s.xf);
  s.gbr = c.gbr;
  s.sr = c.sr & ~1u;  // T lives in `t`
  s.ssr = c.ssr;
  s.spc = c.spc;
  s.sgr = c.sgr;
  s.vbr = c.vbr;
  s.pr = c.pr;
  s.dbr = c.dbr;
  s.macl = c.macl;
  s.mach = c.mach;
  s.fpul = c.fpul;
  s.fpscr = c.fpscr;
  s.gprBank = c.gprBank;
  s.fprBank = c.fprBank;
  s.t = c.t;
  s.mxcsrImage = c.mxcsrImage;
  s.stopCode = c.stopCode;
  s.delayPending = c.delayPending;
  s.ram.assign(g_ram, g_ram + kRamSize);
  return s;
}

void ExpectSameState(const TCpuState& a, const TCpuState& b, const char* name) {
  SCOPED_TRACE(name);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.r[i], b.r[i]) << "R" << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.rBank[i], b.rBank[i]) << "R" << i << "_BANK";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.fr[i], b.fr[i]) << "FR" << i;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a.xf[i], b.xf[i]) << "XF" << i;
  const struct {
    const char* field;
    uint32_t a, b;
  } fields[] = {
      {"gbr", a.gbr, b.gbr},           {"sr", a.sr, b.sr},
      {"ssr", a.ssr, b.ssr},           {"spc", a.spc, b.spc},
      {"sgr", a.sgr, b.sgr},           {"vbr", a.vbr, b.vbr},
      {"pr", a.pr, b.pr},              {"dbr", a.dbr, b.dbr},
      {"macl", a.macl, b.macl},        {"mach", a.mach, b.mach},
      {"fpul", a.fpul, b.fpul},        {"fpscr", a.fpscr, b.fpscr},
      {"gprBank", a.gprBank, b.gprBank}, {"fprBank", a.fprBank, b.fprBank},
      {"t", a.t, b.t},
      {"mxcsrImage", a.mxcsrImage, b.mxcsrImage},
      {"stopCode", a.stopCode, b.stopCode},
      {"delayPending", a.delayPending, b.delayPending},
  };
  for (const auto& f : fields) EXPECT_EQ(f.a, f.b) << f.field;
  ASSERT_EQ(a.ram.size(), b.ram.size());
  uint32_t differing = 0;
  for (size_t i = 0; i < a.ram.size(); ++i) {
    if (a.ram[i] == b.ram[i]) continue;
    if (++differing <= 8)
      ADD_FAILURE() << "RAM at 0x" << std::hex << (0x8C000000 + i) << ": interpreter "
                    << int(a.ram[i]) << ", recompiler " << int(b.ram[i]);
  }
  EXPECT_EQ(differing, 0u) << "bytes of RAM differ";
}

struct TProgram {
  const char* name;
  uint32_t maxFrames;
};

class RecompilerDifferential : public ::testing::TestWithParam<TProgram> {};

TEST_P(RecompilerDifferential, SameRegistersAndMemoryAsTheInterpreter) {
  const TProgram& program = GetParam();

  TCpuState interpreted;
  uint32_t endPc;
  {
    CGuestMachine machine;
    machine.LoadProgram(program.name);
    ASSERT_EQ(machine.RunUntilStop(), E_STOP_TRAP);
    endPc = machine.cpu->pc;
    uint16_t before;
    memcpy(&before, RamPointer(endPc - 2), 2);
    ASSERT_EQ(before, kFinalTrapa) << std::hex << "stopped at " << endPc;
    interpreted = Snapshot(*machine.cpu);
  }

  TCpuState recompiled;
  {
    CRecompilerMachine machine;
    machine.LoadProgram(program.name);
    uint16_t original;
    memcpy(&original, RamPointer(endPc), 2);
    memcpy(RamPointer(endPc), &kSleep, 2);
    CSh4* cpu = machine.cpu;
    const uint32_t frames = machine.RunFramesUntil([cpu] { return cpu->sleeping != 0; },
                                                   program.maxFrames);
    ASSERT_EQ(cpu->sleeping, 1) << "still running after " << frames << " frames, pc "
                                << std::hex << cpu->pc;
    EXPECT_EQ(cpu->pc, endPc + 2);
    EXPECT_EQ(cpu->frameCount, frames);
    memcpy(RamPointer(endPc), &original, 2);
    recompiled = Snapshot(*cpu);
  }
  ExpectSameState(interpreted, recompiled, program.name);
}

INSTANTIATE_TEST_SUITE_P(GuestPrograms, RecompilerDifferential,
                         ::testing::Values(TProgram{"demo", 20}, TProgram{"sh4mem", 20},
                                           TProgram{"fp_diff", 100},
                                           TProgram{"int_alu", 20}, TProgram{"int_model", 50},
                                           TProgram{"int_divide", 50}, TProgram{"int_fuzz", 50},
                                           TProgram{"int_branch", 20},
                                           TProgram{"bench_checksum", 100},
                                           TProgram{"bench_sort", 100},
                                           TProgram{"bench_float", 100},
                                           TProgram{"bench_divide", 100},
                                           TProgram{"bench_empty", 5}),
                         [](const ::testing::TestParamInfo<TProgram>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
