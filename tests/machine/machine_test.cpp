// The machine layer: a build, a reset and a second build give the same
// machine (nothing of a first run survives the reset), the reset leaves no
// device behind, and the disc source the build is given is ready at once.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cd_rom/cd_drive.h"
#include "gdrom/gdrom.h"
#include "machine/machine.h"
#include "machine/time_slice.h"
#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/hw_registers.h"
#include "memory/machine_ticks.h"
#include "memory/memory_map.h"
#include "memory/render_input_hooks.h"
#include "platform/fp_control.h"
#include "pvr/render_device.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"
#include "sh4/sh4_cpu_port.h"
#include "sh4/sh4_tmu.h"
#include "sound/aica.h"
#include "sound/arm7.h"
#include "sound/sound_mixer.h"
#include "sound/sound_test_support.h"
#include "support/guest_runner.h"
#include "support/scratch_dir.h"
#include "support/timer_guest.h"

namespace {

CSoundOut* MakeCapture() { return new CCaptureOut(true); }

// Everything of a machine that a build sets and a run changes: the CPU's
// registers, the timer unit, the page tables, the system-bus registers, the
// sound chip's registers, the drive's status, and main RAM.
struct TMachineState {
  std::vector<uint32_t> cpu;
  std::vector<uint32_t> timer;
  std::vector<uint32_t> pageTables;
  std::vector<uint8_t> busRegisters;
  std::vector<uint8_t> soundRegisters;
  std::vector<uint8_t> drive;
  std::vector<uint8_t> ram;
};

TMachineState Snapshot() {
  TMachineState s;
  const CSh4& c = *g_sh4;
  s.cpu.assign(c.r, c.r + 16);
  s.cpu.insert(s.cpu.end(), c.rBank, c.rBank + 8);
  s.cpu.insert(s.cpu.end(), c.fr, c.fr + 16);
  s.cpu.insert(s.cpu.end(), c.xf, c.xf + 16);
  for (uint32_t v : {c.pc, c.gbr, c.sr, c.ssr, c.spc, c.sgr, c.vbr, c.pr, c.dbr, c.macl, c.mach,
                     c.fpul, c.fpscr, c.gprBank, c.fprBank, c.frameCycles, c.frameCount,
                     static_cast<uint32_t>(c.sleeping), static_cast<uint32_t>(c.irqPending),
                     static_cast<uint32_t>(c.irqQueue.size())})
    s.cpu.push_back(v);
  s.timer = {g_sh4Tmu.tocr, g_sh4Tmu.tstr};
  for (int n = 0; n < 3; ++n)
    s.timer.insert(s.timer.end(), {g_sh4Tmu.tcnt[n], g_sh4Tmu.tcor[n], g_sh4Tmu.tcr[n]});
  s.pageTables.assign(&g_pageTables[0][0], &g_pageTables[0][0] + 6 * 65536);
  s.busRegisters.assign(g_hwRegShadow, g_hwRegShadow + kHwRegSize);
  s.soundRegisters.assign(g_aicaRegs, g_aicaRegs + kAicaRegSize);
  s.drive = {g_gdrom.driveStatus, g_gdrom.status};
  s.ram.assign(g_ram, g_ram + kRamSize);
  return s;
}

void ExpectSameState(const TMachineState& a, const TMachineState& b) {
  EXPECT_EQ(a.cpu, b.cpu);
  EXPECT_EQ(a.timer, b.timer);
  EXPECT_TRUE(a.pageTables == b.pageTables);
  EXPECT_TRUE(a.busRegisters == b.busRegisters);
  EXPECT_TRUE(a.soundRegisters == b.soundRegisters);
  EXPECT_EQ(a.drive, b.drive);
  EXPECT_TRUE(a.ram == b.ram);
}

// The whole machine except the host's audio device and the fault handler:
// the sound chip plays into a capture.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    AICA::SetOutputFactory(MakeCapture, 0);
    config_.parts = kMachineAllParts & ~E_PART_WRITE_WATCH;
  }
  void TearDown() override {
    ResetMachine();
    AICA::SetOutputFactory(nullptr, 1);
    SetMxcsr(kMxcsrRoundNearest);
  }
  // Runs the timer program for `frames` frames on the interpreter.
  void RunTimerProgram(uint32_t frames) {
    const std::vector<uint8_t> image = ReadGuestFile(GuestProgramPath("timer_irq", ".bin"));
    ASSERT_FALSE(image.empty());
    memcpy(RamPointer(kGuestLoadAddress), image.data(), image.size());
    g_sh4->SetPC(kGuestLoadAddress);
    g_sh4->r[kTimerGuestReloadRegister] = kTimerGuestReload;
    uint32_t slices = 0;
    while (g_sh4->frameCount < frames) {
      ASSERT_LT(++slices, frames * 1000u) << "frames do not advance";
      ASSERT_EQ(RunMachineSlice(), 0u) << std::hex << "pc " << g_sh4->pc;
    }
  }

  CScratchDir dir_{"tolvena_machine"};
  TMachineConfig config_;
};

TEST_F(MachineTest, BuildResetBuildGivesTheSameMachine) {
  BuildMachine(config_);
  ASSERT_TRUE(MachineBuilt());
  const TMachineState fresh = Snapshot();

  // A run changes RAM, the timer, the CPU; none of it survives the reset.
  RunTimerProgram(3);
  const std::vector<uint32_t> firstReport(
      reinterpret_cast<const uint32_t*>(RamPointer(kGuestReportAddress)),
      reinterpret_cast<const uint32_t*>(RamPointer(kGuestReportAddress)) + 3);
  ASSERT_GT(firstReport[1], 0u) << "no timer interrupt taken";

  ResetMachine();
  EXPECT_FALSE(MachineBuilt());
  BuildMachine(config_);
  ExpectSameState(fresh, Snapshot());

  // And the same program gives the same report again.
  RunTimerProgram(3);
  const std::vector<uint32_t> secondReport(
      reinterpret_cast<const uint32_t*>(RamPointer(kGuestReportAddress)),
      reinterpret_cast<const uint32_t*>(RamPointer(kGuestReportAddress)) + 3);
  EXPECT_EQ(firstReport, secondReport);
}

TEST_F(MachineTest, ResetLeavesNoDeviceBehind) {
  config_.engine = E_ENGINE_RECOMPILER;
  config_.systemCalls = true;
  BuildMachine(config_);
  EXPECT_NE(g_sh4, nullptr);
  EXPECT_EQ(g_cpuPort, &kSh4CpuPort);
  EXPECT_NE(g_arm7, nullptr);
  EXPECT_NE(g_renderDevice, nullptr);
  EXPECT_NE(g_taWriteBlockHook, nullptr);
  EXPECT_TRUE(InFrameTicks(DriveStatusFrameTick));
  EXPECT_TRUE(InSliceTicks(Sh4TmuTick));
  EXPECT_NE(g_machineSliceTick, nullptr);
  EXPECT_EQ(g_recompiler.initialised, 1);
  EXPECT_EQ(g_recompiler.sh4, g_sh4);
  EXPECT_EQ(g_biosHle, 1);

  ResetMachine();
  EXPECT_EQ(g_sh4, nullptr);
  EXPECT_EQ(g_cpuPort, nullptr);
  EXPECT_EQ(g_arm7, nullptr);
  EXPECT_EQ(g_renderDevice, nullptr);
  EXPECT_EQ(g_taWriteBlockHook, nullptr);
  EXPECT_EQ(g_convertYuv420Hook, nullptr);
  EXPECT_EQ(g_framebufferDisplayCheck, nullptr);
  EXPECT_FALSE(InFrameTicks(DriveStatusFrameTick));
  EXPECT_FALSE(InSliceTicks(Sh4TmuTick));
  EXPECT_EQ(g_machineSliceTick, nullptr);
  EXPECT_EQ(g_drive, nullptr);
  EXPECT_EQ(g_recompiler.initialised, 0);
  EXPECT_EQ(g_biosHle, 0);

  // A machine of fewer parts brings only those.
  BuildMachine(GuestMachineConfig());
  EXPECT_NE(g_sh4, nullptr);
  EXPECT_EQ(g_arm7, nullptr);
  EXPECT_EQ(g_renderDevice, nullptr);
  EXPECT_EQ(g_recompiler.initialised, 0);
}

// The built devices answer their fixed reads through their registrations:
// the store keeps what the guest wrote, the read answers the device's value.
// The tile accelerator's pointers read their bases, as nothing was received.
TEST_F(MachineTest, DevicesAnswerTheirFixedReads) {
  BuildMachine(config_);
  HWRegisters::WriteLong(0xA05F8124, 0x00200000);
  HWRegisters::WriteLong(0xA05F8128, 0x00123400);
  struct TRow {
    uint32_t address;
    uint32_t answer;
  } rows[] = {
      {0x5F6C18, 0},           // Maple DMA start: a transfer is never seen running
      {0x5F8000, 0x17FD11DB},  // PowerVR identity
      {0x5F8004, 0x11},        // and revision
      {0x5F8134, 0x00200000},  // the stored 0x5F8124
      {0x5F8138, 0x00123400},  // the stored 0x5F8128
      {0x5F8144, 0},           // list init
  };
  for (const TRow& r : rows) {
    HWRegisters::WriteLong(0xA0000000 | r.address, 0x12345678);
    EXPECT_EQ(HWRegisters::ReadDword(0xA0000000 | r.address), r.answer)
        << std::hex << r.address;
    EXPECT_EQ(HWRegisters::ReadDword(r.address), r.answer) << std::hex << r.address;
    EXPECT_EQ(HWRegisters::RawReadDword(r.address), 0x12345678u) << std::hex << r.address;
  }
}

// --- the system bus's dword-write effects on the whole machine ------------

uint32_t Stored(uint32_t reg) { return HWRegisters::RawReadDword(reg); }

// What the guest writes and reads of the system-bus block, through the page
// tables' handlers as a store of the CPU reaches them.
void GuestWrite(uint32_t address, uint32_t value) { HWRegisters::WriteLong(address, value); }

// Every register of the system bus's dword-write effects, as the hardware
// documents them: each has a device whose dword write is its effect.  The
// GD-ROM drive's DMA registers also log their writes twice; the direction
// register's second line is all it does.
TEST_F(MachineTest, EveryDwordWriteEffectIsRegistered) {
  BuildMachine(config_);
  struct TRow {
    uint32_t address;
    const char* effect;
    bool acts;         // a dword write calls the device
    bool tracedTwice;  // and is logged before it as well
  } rows[] = {
      {0x5F6808, "channel-2 DMA start", true, false},
      {0x5F6820, "sort DMA start (a message box)", true, false},
      {0x5F6890, "CPU reset request", true, false},
      {0x5F6900, "normal interrupt status: write 1 to clear", true, false},
      {0x5F6904, "external interrupt status: bits 0-1 clear", true, false},
      {0x5F6908, "error interrupt status: write 1 to clear", true, false},
      {0x5F6C18, "Maple DMA start", true, false},
      {0x5F740C, "GD-ROM DMA direction: its extra log line", false, true},
      {0x5F7414, "GD-ROM DMA enable", true, true},
      {0x5F7418, "GD-ROM DMA start", true, true},
      {0x5F7814, "G2 DMA channel 0 enable", true, false},
      {0x5F7818, "G2 DMA channel 0 start", true, false},
      {0x5F7834, "G2 DMA channel 1 enable", true, false},
      {0x5F7838, "G2 DMA channel 1 start", true, false},
      {0x5F7854, "G2 DMA channel 2 enable", true, false},
      {0x5F7858, "G2 DMA channel 2 start", true, false},
      {0x5F7874, "G2 DMA channel 3 enable", true, false},
      {0x5F7878, "G2 DMA channel 3 start", true, false},
      {0x5F8008, "tile accelerator soft reset", true, false},
      {0x5F8014, "STARTRENDER", true, false},
      {0x5F8144, "tile accelerator list init", true, false},
      {0x5F8160, "tile accelerator list continue", true, false},
  };
  for (const TRow& r : rows) {
    // The P0 address and its P2 mirror reach the same callbacks.
    for (uint32_t address : {r.address, 0xA0000000u | r.address}) {
      const HWRegisters::TDeviceCallbacks* device = HWRegisters::DeviceAt(address);
      ASSERT_NE(device, nullptr) << std::hex << address << ": " << r.effect << " is plain storage";
      EXPECT_EQ(device->writeDword != nullptr, r.acts) << std::hex << address << ": " << r.effect;
      EXPECT_EQ(device->traceWritesTwice, r.tracedTwice) << std::hex << address << ": " << r.effect;
    }
  }
  // FB_R_SOF1 (0x5F8050): the renderer's hook for its writes does nothing;
  // the display reads the register when it draws, so the store is all it
  // needs.
  GuestWrite(0xA05F8050, 0x00200000);
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F8050), 0x00200000u);
}

// A few of the effects, as the guest sees them.
TEST_F(MachineTest, DwordWritesDoWhatTheRegistersSay) {
  BuildMachine(config_);
  // The CPU reset: only the key asks for it, at any of the block's mirrors;
  // the store keeps the value either way.
  g_recompiler.resetRequested = 0;
  for (uint32_t value : {0x7610u, 0x7612u, 0x17611u, 0u, 0xFFFFFFFFu}) {
    GuestWrite(0xA05F6890, value);
    EXPECT_EQ(g_recompiler.resetRequested, 0) << std::hex << value;
    EXPECT_EQ(Stored(0x5F6890), value);
  }
  GuestWrite(0x005F6890, 0x7611);
  EXPECT_EQ(g_recompiler.resetRequested, 1);
  EXPECT_EQ(Stored(0x5F6890), 0x7611u);
  g_recompiler.resetRequested = 0;
  GuestWrite(0xA05F6890, 0x7611);
  EXPECT_EQ(g_recompiler.resetRequested, 1);
  g_recompiler.resetRequested = 0;

  // The status words: write 1 to clear, the external word only its bits
  // 0 and 1.
  HWRegisters::RawWriteLong(0x5F6900, 0x0008001C);
  GuestWrite(0xA05F6900, 0x00080004);
  EXPECT_EQ(Stored(0x5F6900), 0x00000018u);
  HWRegisters::RawWriteLong(0x5F6904, 0x0000000F);
  GuestWrite(0xA05F6904, 0xFFFFFFFF);
  EXPECT_EQ(Stored(0x5F6904), 0x0000000Cu);

  // G2 channel 2: enable and start set, main RAM to sound RAM, the end bit
  // (status word 0, bit 15) raised, the channel's registers cleared.
  const uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  memcpy(RamPointer(0x8C100000), pattern, sizeof pattern);
  memset(g_waveRam + 0x1000, 0, sizeof pattern);
  HWRegisters::RawWriteLong(0x5F6900, 0);
  GuestWrite(0xA05F7840, 0x00801000);
  GuestWrite(0xA05F7844, 0x0C100000);
  GuestWrite(0xA05F7848, sizeof pattern);
  GuestWrite(0xA05F7854, 1);
  EXPECT_NE(memcmp(g_waveRam + 0x1000, pattern, sizeof pattern), 0)
      << "the enable alone started the channel";
  GuestWrite(0xA05F7858, 1);
  EXPECT_EQ(memcmp(g_waveRam + 0x1000, pattern, sizeof pattern), 0);
  EXPECT_EQ(Stored(0x5F6900) & (1u << 15), 1u << 15);
  EXPECT_EQ(Stored(0x5F7854), 0u);
  EXPECT_EQ(Stored(0x5F7858), 0u);
}

// An ARM7 that a test made current is the test's: the reset leaves it.
TEST_F(MachineTest, ResetDeletesOnlyWhatTheBuildMade) {
  BuildMachine(GuestMachineConfig());
  CArm7 own;
  g_arm7 = &own;
  ResetMachine();
  EXPECT_EQ(g_arm7, &own);
  g_arm7 = nullptr;
}

// A disc whose table of contents holds one data track, or none.
class CTocDisc : public CDrive {
 public:
  explicit CTocDisc(bool present) : present_(present) { open = true; }
  int ReadTOCHW(TDriveTOC* toc) override {
    ++tocReads;
    if (!present_) return -1;
    memset(toc, 0xFF, sizeof *toc);
    const uint8_t track[4] = {0x41, 0x00, 0x00, 0x96};
    const uint8_t points[3][4] = {{0x41, 1, 0, 0}, {0x41, 1, 0, 0}, {0x41, 0, 0x10, 0}};
    memcpy(toc->entry[0], track, 4);
    memcpy(toc->entry[99], points, sizeof points);
    return 0;
  }
  int tocReads = 0;

 private:
  bool present_;
};

// The build's first drive-status poll sees the disc it was given: ready at
// once (a data disc, 0x11), not settling; no disc reads 6.
TEST_F(MachineTest, TheDiscGivenIsReadyAtOnce) {
  struct TCase {
    bool present;
    uint8_t status;
  };
  for (const TCase& c : {TCase{true, 0x11}, TCase{false, 6}}) {
    CTocDisc disc(c.present);
    TMachineConfig config = GuestMachineConfig(E_PART_GDROM);
    config.disc = &disc;
    BuildMachine(config);
    EXPECT_EQ(g_drive, &disc);
    EXPECT_EQ(g_gdrom.driveStatus, c.status) << "present " << c.present;
    EXPECT_GT(disc.tocReads, 0);
    ResetMachine();
    EXPECT_EQ(g_drive, nullptr);
  }
}

}  // namespace
