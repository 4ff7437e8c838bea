// The guest's CPU reset (0x7611 written to 0x5F6890), which both engines
// make at the start of the next frame, run by a guest program
// (guest/shell/cpu_reset.c) that counts its starts in flash.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/time_slice.h"
#include "memory/memory_map.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"
#include "support/guest_runner.h"
#include "support/sh4_power_on.h"

namespace {

// The program's flash words (guest/shell/cpu_reset.c).
enum : uint32_t {
  kFlashStarts = 0,
  kFlashAfterPlainValue = 1,
  kFlashAfterKey = 2,
  kFlashLoopTurns = 3,
  kFlashDone = 4,
  kFlashRecord = 16,
};
constexpr uint32_t kAfterPlainValue = 0x7610600D;
constexpr uint32_t kAfterKey = 0x7611AF7E;
constexpr uint32_t kDone = 0x600DF00D;
constexpr uint32_t kResetVector = 0xA0000000;

uint32_t Flash(uint32_t word) {
  uint32_t v;
  memcpy(&v, g_flashRom + 4 * word, 4);
  return v;
}

// The same state as the system ROM recorded it at the reset vector, in the
// program's flash: r0-r15, SR, GBR, VBR, SSR, SPC, SGR, DBR, MACH, MACL, PR,
// FPSCR, FPUL, the other bank's R0-R7, FR0-FR15.
std::vector<uint32_t> PowerOnRecord() {
  std::vector<uint32_t> r(52, 0);
  r[15] = 0x8C00F400;
  r[16] = 0x700000F0;
  r[25] = 0x8C000004;
  r[26] = 0x00040001;
  return r;
}

std::vector<uint32_t> FlashRecord() {
  std::vector<uint32_t> r;
  for (uint32_t i = 0; i < 52; ++i) r.push_back(Flash(kFlashRecord + i));
  return r;
}

struct TEngineCase {
  const char* name;
  TMachineEngine engine;
};

void PrintTo(const TEngineCase& c, std::ostream* os) { *os << c.name; }

class CpuResetTest : public ::testing::TestWithParam<TEngineCase> {
 protected:
  void SetUp() override {
    program_ = ReadGuestFile(GuestProgramPath("cpu_reset", ".bin"));
    ASSERT_FALSE(program_.empty());
    config_ = GuestMachineConfig();
    config_.engine = GetParam().engine;
  }
  bool Recompiled() const { return GetParam().engine == E_ENGINE_RECOMPILER; }
  bool InProgram(uint32_t pc) const {
    return pc >= kGuestLoadAddress && pc < kGuestLoadAddress + program_.size();
  }
  // One frame: the recompiler's Run, or the interpreter's slices up to the
  // end of the frame, `each` called after every slice.  False when a slice
  // stopped or the frame did not end.
  template <typename TEach>
  bool RunFrame(TEach each) {
    if (Recompiled()) {
      g_recompiler.Run();
      return true;
    }
    const uint32_t frame = g_sh4->frameCount;
    for (uint32_t slices = 0; g_sh4->frameCount == frame; ++slices) {
      if (slices > 2 * kSh4FrameCycles / kSh4SliceCycles) return false;
      if (RunMachineSlice() != E_STOP_NONE) return false;
      each();
    }
    return true;
  }
  bool RunFrame() {
    return RunFrame([] {});
  }

  std::vector<uint8_t> program_;
  TMachineConfig config_;
};

// The key written in the middle of a frame: the frame runs to its end on
// the program, and the next one starts at the reset vector with the
// power-on registers, once.  No system ROM: nothing there decodes, so the
// CPU stays where the reset put it.  The value 0x7610 before it changed
// nothing over a frame's start.
TEST_P(CpuResetTest, TheNextFrameStartsFromTheReset) {
  CGuestMachine machine(config_);
  CSh4* cpu = machine.cpu;
  machine.LoadProgram("cpu_reset");

  // Until the key is written: whole frames on the recompiler, slices on
  // the interpreter, whose frame goes on below.
  bool frameEnded = true;
  if (Recompiled()) {
    for (uint32_t frames = 0; Flash(kFlashAfterKey) != kAfterKey; ++frames) {
      ASSERT_LT(frames, 20u) << std::hex << "no key written, pc " << cpu->pc;
      g_recompiler.Run();
    }
  } else {
    const uint32_t limit = 20 * kSh4FrameCycles / kSh4SliceCycles;
    for (uint32_t slices = 0; Flash(kFlashAfterKey) != kAfterKey; ++slices) {
      ASSERT_LT(slices, limit) << std::hex << "no key written, pc " << cpu->pc;
      const uint32_t frame = cpu->frameCount;
      ASSERT_EQ(RunMachineSlice(), 0u) << std::hex << "pc " << cpu->pc;
      frameEnded = cpu->frameCount != frame;
    }
  }
  EXPECT_EQ(Flash(kFlashStarts), 1u);
  EXPECT_EQ(Flash(kFlashAfterPlainValue), kAfterPlainValue);
  EXPECT_GE(cpu->frameCount, 1u) << "the plain value's wait spans a frame's start";
  EXPECT_EQ(g_recompiler.resetRequested, 1);

  // The rest of that frame runs the program: no slice is cut, no reset in
  // between.
  if (!frameEnded) {
    ASSERT_TRUE(RunFrame([&] { EXPECT_TRUE(InProgram(cpu->pc)) << std::hex << cpu->pc; }));
  }
  EXPECT_TRUE(InProgram(cpu->pc)) << std::hex << cpu->pc;
  EXPECT_EQ(g_recompiler.resetRequested, 1);
  const uint32_t turns = Flash(kFlashLoopTurns);
  EXPECT_GT(turns, 0u);

  // The next frame starts from the reset.
  if (Recompiled()) {
    g_recompiler.Run();
    EXPECT_EQ(cpu->frameCount, 1u);  // counted from the reset
  } else {
    EXPECT_EQ(RunMachineSlice(), static_cast<uint32_t>(E_STOP_UNDECODABLE));
    EXPECT_EQ(cpu->frameCount, 0u);
    EXPECT_EQ(cpu->frameCycles, 0u);
  }
  EXPECT_EQ(g_recompiler.resetRequested, 0);
  ExpectPowerOnRegisters(*cpu);
  EXPECT_EQ(Flash(kFlashLoopTurns), turns);
  EXPECT_EQ(Flash(kFlashStarts), 1u);

  // Once: later frames count on from it.
  if (Recompiled()) {
    g_recompiler.Run();
    EXPECT_EQ(cpu->frameCount, 2u);
    EXPECT_EQ(cpu->pc, kResetVector);
  }
}

// With a system ROM whose reset code records the registers and jumps back
// to the program: the program starts a second time, finds 2 starts, asks
// for no reset and ends.  The ROM found the power-on registers.
TEST_P(CpuResetTest, TheProgramStartsAgainThroughTheSystemRom) {
  const std::vector<uint8_t> rom = ReadGuestFile(GuestProgramPath("reset_rom", ".rom"));
  ASSERT_FALSE(rom.empty());
  ASSERT_LT(rom.size(), 0x1000u);
  CGuestMachine machine(config_);
  CSh4* cpu = machine.cpu;
  memcpy(g_systemRom, rom.data(), rom.size());
  machine.LoadProgram("cpu_reset");

  if (Recompiled()) {
    for (uint32_t frames = 0; Flash(kFlashDone) != kDone; ++frames) {
      ASSERT_LT(frames, 30u) << std::hex << "pc " << cpu->pc;
      g_recompiler.Run();
    }
  } else {
    // The final trapa of the second start ends the run.
    ASSERT_EQ(machine.RunUntilStop(30 * kSh4FrameCycles / kSh4SliceCycles),
              static_cast<uint32_t>(E_STOP_TRAP))
        << std::hex << "pc " << cpu->pc;
  }
  EXPECT_EQ(Flash(kFlashStarts), 2u);
  EXPECT_EQ(Flash(kFlashAfterPlainValue), kAfterPlainValue);
  EXPECT_EQ(Flash(kFlashAfterKey), kAfterKey);
  EXPECT_GT(Flash(kFlashLoopTurns), 0u);
  EXPECT_EQ(FlashRecord(), PowerOnRecord());
  EXPECT_EQ(g_recompiler.resetRequested, 0);

  // No second reset: more frames leave the count alone.
  if (Recompiled()) {
    for (int frame = 0; frame < 3; ++frame) g_recompiler.Run();
  } else {
    cpu->stopCode = E_STOP_NONE;
    for (int frame = 0; frame < 3; ++frame) RunFrame();
  }
  EXPECT_EQ(Flash(kFlashStarts), 2u);
  EXPECT_EQ(g_recompiler.resetRequested, 0);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, CpuResetTest,
                         ::testing::Values(TEngineCase{"Interpreter", E_ENGINE_INTERPRETER},
                                           TEngineCase{"Recompiler", E_ENGINE_RECOMPILER}),
                         [](const ::testing::TestParamInfo<TEngineCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
