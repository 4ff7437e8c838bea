// The sound chip's registers: key on and off, retuning, the play position,
// the timers and both processors' interrupt bits, the sound clock, and
// accesses at the edge of the register store.
#include <gtest/gtest.h>

#include <cstring>

#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "platform/debug_log.h"
#include "platform/fp_control.h"
#include "sound/aica.h"
#include "sound/arm7.h"
#include "sound/sound_mixer.h"
#include "sound_test_support.h"
#include "support/scratch_dir.h"

#include <fstream>
#include <sstream>

namespace {

uint32_t g_frame = 0;

const TCpuPort kClockPort = {
    [] {}, [](uint32_t) {}, [] { return g_frame; }, [] { return 0u; }, nullptr, nullptr,
    nullptr, 0, nullptr, nullptr, nullptr};

CSoundOut* MakeCapture() { return new CCaptureOut(true); }

class AicaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldPort_ = g_cpuPort;
    g_cpuPort = nullptr;
    AICA::RegisterRegisters();
    ASSERT_EQ(MemoryMap::Init(), 0);
    g_cpuPort = &kClockPort;
    memset(g_waveRam, 0, kWaveRamSize);
    g_frame = 0;
    AICA::SetOutputFactory(MakeCapture, 0);
    ASSERT_EQ(AICA::Reset(), 0);
  }
  void TearDown() override {
    g_soundMixer.Stop();
    AICA::SetOutputFactory(nullptr, 1);
    g_cpuPort = oldPort_;
  }
  // Time slices of 2,000 cycles, as the CPU ticks; the frame count wraps.
  static void Ticks(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      g_frame = (g_frame + 2000) % 1800000;
      AICA::Tick();
    }
  }
  static bool SoundInterruptPending() {
    return (HWRegisters::RawReadDword(kAsicStatus1) & 2) != 0;
  }
  static uint32_t Produced() {
    return g_soundMixer.ReadyCount() * kSoundBufferFrames + g_soundMixer.CurrentFrames();
  }
  const TCpuPort* oldPort_ = nullptr;
};

TEST_F(AicaTest, ResetState) {
  EXPECT_EQ(AICA::ReadDword(kAicaScieb), 0x40u);
  for (uint32_t off : {0x0u, 0x2890u, 0x2894u, 0x2898u, 0x28A0u, 0x28B4u, 0x2C00u})
    EXPECT_EQ(AICA::ReadDword(off), 0u) << off;
  for (uint32_t c = 0; c < 64; ++c) EXPECT_FALSE(g_soundMixer.Voice(c).active);
  Ticks(1);
  EXPECT_EQ(AICA::ReadDword(kAicaBusy), 0x100u);
}

// A 32-bit 0x4000 at 0x280 starts channel 5 as 16-bit PCM from 0 without a
// loop; rewriting the same value by word starts nothing, by dword restarts.
TEST_F(AicaTest, KeyOnAndOff) {
  CSoundVoice& v = g_soundMixer.Voice(5);
  AICA::WriteDword(0x280, 0x4000);
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.start, 0u);
  EXPECT_EQ(v.format, uint32_t{E_SOUND_PCM16});
  EXPECT_EQ(v.loopStart, -1);
  EXPECT_EQ(v.step, kSoundStepOne);
  EXPECT_EQ(v.level, 255);
  v.position = 37;
  AICA::WriteWord(0x280, 0x4000);
  EXPECT_EQ(v.position, 37u);
  AICA::WriteByte(0x281, 0x40);
  EXPECT_EQ(v.position, 37u);
  AICA::WriteDword(0x280, 0x4000);
  EXPECT_EQ(v.position, 0u);
  v.position = 37;
  AICA::WriteWord(0x284, 0);  // unchanged: nothing
  EXPECT_EQ(v.position, 37u);
  AICA::WriteWord(0x284, 0x10);  // the start's low word: restarts there
  EXPECT_EQ(v.position, 0u);
  EXPECT_EQ(v.start, 0x10u);
  AICA::WriteDword(0x280, 0);
  EXPECT_FALSE(v.active);
}

// Every field of a key-on: start bits 16-21 and 0-15, format, loop, end,
// pitch, level and pan (channel 63, the last).
TEST_F(AicaTest, KeyOnTakesEveryField) {
  const uint32_t b = 63 * 0x80;
  AICA::WriteDword(b + 0x04, 0xFFFF1234);
  AICA::WriteDword(b + 0x08, 300);
  AICA::WriteDword(b + 0x0C, 700);
  AICA::WriteDword(b + 0x18, 1u << 11);   // OCT 1
  AICA::WriteDword(b + 0x24, 0x1F);       // left only
  AICA::WriteDword(b + 0x28, 0x1000);     // TL 0x10
  AICA::WriteDword(b, 0x4000 | 0x200 | (2 << 7) | 0x3F | 0xFFFF0000);
  const CSoundVoice& v = g_soundMixer.Voice(63);
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.start, 0x3F1234u);
  EXPECT_EQ(v.format, uint32_t{E_SOUND_ADPCM});
  EXPECT_EQ(v.loopStart, 301);  // format 2: one later
  EXPECT_EQ(v.end, 700u);
  EXPECT_EQ(v.step, 0x80000u);
  EXPECT_EQ(v.level, 127);
  EXPECT_EQ(v.leftGain, 255);
  EXPECT_EQ(v.rightGain, 0);
}

// Pitch, pan and level written while a channel plays retune it at once; a
// byte write reaches its dword's effect.
TEST_F(AicaTest, RetuneWhilePlaying) {
  AICA::WriteDword(0x280, 0x4000);
  CSoundVoice& v = g_soundMixer.Voice(5);
  AICA::WriteDword(0x298, 15u << 11);
  EXPECT_EQ(v.step, 0x20000u);
  AICA::WriteWord(0x2A4, 0x0F);
  EXPECT_EQ(v.leftGain, 0);
  EXPECT_EQ(v.rightGain, 255);
  AICA::WriteByte(0x2A9, 0x20);
  EXPECT_EQ(v.level, 64);
  AICA::WriteDword(0x2A8, 0xFF00);
  EXPECT_EQ(v.level, 0);
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.position, 0u);
}

// 0x280C = 0x0500 selects channel 5; 0x2814 gives the low 16 bits of its
// position while it plays, 0 after it stopped.
TEST_F(AicaTest, PlayPosition) {
  AICA::WriteDword(kAicaPositionSelect, 0x0500);
  AICA::WriteDword(0x280, 0x4000);
  AICA::WriteDword(0x28C, 0xFFFFFFFF);
  g_soundMixer.Voice(5).position = 0x12345;
  EXPECT_EQ(AICA::ReadDword(kAicaPlayPosition), 0x2345u);
  EXPECT_EQ(AICA::ReadWord(kAicaPlayPosition), 0x2345u);
  EXPECT_EQ(AICA::ReadByte(kAicaPlayPosition), 0x45u);
  EXPECT_EQ(AICA::ReadByte(kAicaPlayPosition + 1), 0x23u);
  AICA::WriteDword(0x280, 0);
  EXPECT_EQ(AICA::ReadDword(kAicaPlayPosition), 0u);
  EXPECT_EQ(AICA::ReadByte(kAicaPlayPosition + 1), 0u);
}

// Timer A at 0xF0: 36 slices (15.9 samples) count to 0xFF, the 37th
// overflows.  Both pending registers gain 0x40, the count restarts at 0 with
// bits 8-23 kept and 24-31 cleared; the ARM7's reason register reads 2 (SCIEB
// 0x40 from reset); the SH-4 interrupt only with MCIEB 0x40.
TEST_F(AicaTest, TimerOverflow) {
  for (bool shEnabled : {false, true}) {
    AICA::Reset();
    HWRegisters::RawWriteLong(kAsicStatus1, 0);
    AICA::WriteDword(kAicaMcieb, shEnabled ? 0x40 : 0);
    AICA::WriteDword(kAicaTimerA, 0xFFABCDF0);
    Ticks(36);
    EXPECT_EQ(AICA::ReadDword(kAicaTimerA), 0x00ABCDFFu);
    EXPECT_EQ(AICA::ReadDword(kAicaScipd), 0u);
    Ticks(1);
    EXPECT_EQ(AICA::ReadDword(kAicaTimerA), 0x00ABCD00u);
    EXPECT_EQ(AICA::ReadDword(kAicaScipd), 0x40u);
    EXPECT_EQ(AICA::ReadDword(kAicaMcipd), 0x40u);
    EXPECT_EQ(AICA::ReadDword(kAicaFiqReason), 2u);
    EXPECT_EQ(SoundInterruptPending(), shEnabled);
  }
}

// Timers B and C count too, with their own bits; SCIRE clears SCIPD bits.
TEST_F(AicaTest, TimersBAndC) {
  AICA::WriteDword(kAicaScieb, 0);
  AICA::WriteDword(kAicaTimerA + 4, 0xFF);
  AICA::WriteDword(kAicaTimerA + 8, 0xFF);
  Ticks(3);  // 1.3 samples
  EXPECT_EQ(AICA::ReadDword(kAicaScipd), 0x180u);
  EXPECT_EQ(AICA::ReadDword(kAicaMcipd), 0x180u);
  EXPECT_EQ(AICA::ReadDword(kAicaFiqReason), 0u);  // not enabled for the ARM7
  AICA::WriteDword(kAicaScire, 0x80);
  EXPECT_EQ(AICA::ReadDword(kAicaScipd), 0x100u);
}

// MCIRE clears MCIPD bits; the SH-4's request goes only when no enabled bit
// stays pending.  A write of bit 5 to MCIPD raises it when enabled.
TEST_F(AicaTest, ShInterruptRequests) {
  struct {
    uint32_t pending, enabled, clear;
    bool stays;
  } rows[] = {
      {0x20, 0x20, 0x20, false},
      {0x60, 0x60, 0x20, true},
      {0x60, 0x20, 0x20, false},  // 0x40 pending but not enabled
  };
  for (const auto& r : rows) {
    HWRegisters::RawWriteLong(kAsicStatus1, 0);
    AICA::WriteDword(kAicaMcieb, r.enabled);
    AICA::WriteDword(kAicaMcipd, r.pending);
    ASSERT_TRUE(SoundInterruptPending());
    AICA::WriteDword(kAicaMcire, r.clear);
    EXPECT_EQ(AICA::ReadDword(kAicaMcipd), r.pending & ~r.clear);
    EXPECT_EQ(SoundInterruptPending(), r.stays) << r.pending << " " << r.enabled;
  }
  HWRegisters::RawWriteLong(kAsicStatus1, 0);
  AICA::WriteDword(kAicaMcieb, 0);
  AICA::WriteWord(kAicaMcipd, 0x20);
  EXPECT_FALSE(SoundInterruptPending());
  AICA::WriteDword(kAicaMcieb, 0x20);
  AICA::WriteByte(kAicaMcipd, 0x20);
  EXPECT_TRUE(SoundInterruptPending());
}

// Only a 32-bit write that changes bit 0 acts; a release restarts the
// sound clock's count from the CPU's current cycle.  Every 32-bit write is
// logged, acting or not.
TEST_F(AicaTest, ArmControl) {
  CScratchDir dir("aica_log");
  ASSERT_TRUE(dir.ok());
  const uint8_t oldSwitch = g_logEnabled;
  LogRestart();
  g_logEnabled = 1;
  g_frame = 5000;
  AICA::WriteDword(kAicaArmControl, 1);
  EXPECT_EQ(g_aicaClockBase, 0u);
  AICA::WriteDword(kAicaArmControl, 1);
  EXPECT_EQ(g_aicaClockBase, 0u);
  g_frame = 7000;
  AICA::WriteDword(kAicaArmControl, 0);
  EXPECT_EQ(g_aicaClockBase, 7000u);
  EXPECT_EQ(AICA::ReadDword(kAicaArmControl), 0u);
  // A word write stores bit 0 without acting; the next dword compares
  // against it.
  AICA::WriteWord(kAicaArmControl, 1);
  g_frame = 9000;
  AICA::WriteDword(kAicaArmControl, 1);
  EXPECT_EQ(g_aicaClockBase, 7000u);
  LogRestart();
  g_logEnabled = oldSwitch;
  std::ifstream log("kk2.txt");
  std::stringstream text;
  text << log.rdbuf();
  const std::string line = "WARNING_L1::AICA::WriteDword ";
  EXPECT_EQ(text.str(), line + "0001 at 00002C00\n" + line + "0001 at 00002C00\n" + line +
                            "0000 at 00002C00\n" + line + "0001 at 00002C00\n");
}

// The sound chip drives the ARM7: 0x2C00 stops and resets it or releases it,
// a timer overflow enabled in SCIEB raises its FIQ, and the ARM7's stores to
// 0x800000 and up land in the chip's registers.
TEST_F(AicaTest, DrivesTheArm7) {
  CArm7* const oldArm7 = g_arm7;
  CArm7 arm7;
  g_arm7 = &arm7;
  ASSERT_EQ(arm7.Init(), 0);
  AICA::Init();
  // mov r0,#0x800000; mov r1,#0x2D00; add r0,r0,r1; mov r2,#0x5A;
  // str r2,[r0,#4]; b . (checked with arm-none-eabi-objdump)
  const uint32_t program[] = {0xE3A00502, 0xE3A01C2D, 0xE0800001,
                              0xE3A0205A, 0xE5802004, 0xEAFFFFFE};
  memcpy(g_waveRam, program, sizeof program);
  EXPECT_EQ(arm7.running, 0);
  AICA::WriteDword(kAicaArmControl, 1);
  EXPECT_EQ(arm7.running, 0);
  AICA::WriteDword(kAicaArmControl, 0);
  EXPECT_EQ(arm7.running, 1);
  for (int i = 0; i < 4; ++i) arm7.Run(kArm7CyclesPerTick);
  EXPECT_EQ(AICA::ReadDword(kAicaFiqReason + 4), 0x5Au);
  AICA::WriteDword(kAicaArmControl, 1);
  EXPECT_EQ(arm7.running, 0);

  arm7.fiqPending = 0;
  AICA::WriteDword(kAicaScieb, 0);
  AICA::WriteDword(kAicaTimerA, 0xFFABCDFF);
  Ticks(2);
  EXPECT_EQ(arm7.fiqPending, 0);
  AICA::WriteDword(kAicaScieb, 0x40);
  AICA::WriteDword(kAicaTimerA, 0xFFABCDFF);
  Ticks(2);
  EXPECT_EQ(arm7.fiqPending, 1);
  EXPECT_EQ(AICA::ReadDword(kAicaFiqReason), 2u);
  g_arm7 = oldArm7;
}

// One frame at rate 1.0 is 396.9 samples.  The mixer runs only once 128 are
// due: after 291 slices, not 290.
TEST_F(AicaTest, SoundClock) {
  Ticks(290);
  EXPECT_EQ(Produced(), 0u);
  Ticks(1);
  EXPECT_EQ(Produced(), 128u);
  Ticks(900 - 291);
  EXPECT_NEAR(Produced() + g_aicaSampleAcc, 396.9, 1e-6);
  EXPECT_EQ(g_frame, 0u);
  EXPECT_EQ(g_aicaClockBase, 0u);
  // A jump of the frame count backwards (a CPU reset) counts as the rest of
  // the frame: one large step, no hang.
  g_frame = 1000;
  AICA::Tick();
  g_frame = 500;
  AICA::Tick();
  EXPECT_EQ(g_aicaClockBase, 500u);
  EXPECT_NEAR(Produced() + g_aicaSampleAcc, 396.9 + (1000 + 1799500) * 0.0002205, 1e-5);
}

// The sound clock counts the same under the guest's round-toward-zero
// words as under the host's, and gives the guest its words back.
TEST_F(AicaTest, SoundClockIgnoresTheGuestRounding) {
  double acc[2];
  uint32_t produced[2];
  for (int guest = 0; guest < 2; ++guest) {
    g_frame = 0;
    AICA::Reset();
    const uint16_t x87 = GetX87Control();
    const uint32_t mxcsr = GetMxcsr();
    const uint16_t x87Guest = guest ? X87RoundTowardZero(kX87DefaultControl) : x87;
    const uint32_t mxcsrGuest = guest ? kMxcsrRoundToZero : mxcsr;
    for (int i = 0; i < 1777; ++i) {
      SetX87Control(x87Guest);
      SetMxcsr(mxcsrGuest);
      g_frame = (g_frame + 1999) % 1800000;
      AICA::Tick();
      ASSERT_EQ(GetX87Control(), x87Guest);
      ASSERT_EQ(GetMxcsr(), mxcsrGuest);
    }
    SetX87Control(x87);
    SetMxcsr(mxcsr);
    acc[guest] = g_aicaSampleAcc;
    produced[guest] = Produced();
  }
  EXPECT_EQ(acc[0], acc[1]);
  EXPECT_EQ(produced[0], produced[1]);
}

// Accesses that start at 0xFFFD-0xFFFF keep their bytes inside the store:
// the bytes past it read 0 and are not stored, from the SH-4's page too.
TEST_F(AicaTest, AccessesAtTheEndOfTheStore) {
  AICA::WriteDword(0xFFFD, 0xAABBCCDD);
  EXPECT_EQ(g_aicaRegs[0xFFFD], 0xDD);
  EXPECT_EQ(g_aicaRegs[0xFFFF], 0xBB);
  EXPECT_EQ(AICA::ReadDword(0xFFFD), 0x00BBCCDDu);
  EXPECT_EQ(AICA::ReadDword(0xFFFE), 0x0000BBCCu);
  AICA::WriteWord(0xFFFF, 0x1122);
  EXPECT_EQ(AICA::ReadWord(0xFFFF), 0x22u);
  EXPECT_EQ(AICA::ReadDword(0x10000), 0u);
  EXPECT_EQ(AICA::ReadByte(0xFFFFFFFF), 0u);
  AICA::WriteDword(0x10000, 0x55);
  AICA::WriteByte(0xFFFFFFFF, 0x55);
  EXPECT_EQ(AICA::ReadDword(0xFFFC), 0x22CCDD00u | g_aicaRegs[0xFFFC]);
  Write32(0xA070FFFE, 0x77665544);
  EXPECT_EQ(Read32(0x0070FFFC) >> 16, 0x5544u);
  EXPECT_EQ(Read16(0xA070FFFF), 0x55u);
  EXPECT_EQ(Read8(0x0070FFFF), 0x55u);
}

// Register values that must neither hang the sound clock nor read outside
// sound RAM: an end of 0xFFFFFFFF from a 4 MB start, a loop start equal to
// the end, and one above it.
TEST_F(AicaTest, HostileChannelRegisters) {
  struct {
    uint32_t start, loop, end, format;
    bool plays;
  } rows[] = {
      {0x3FFFF0, 0, 0xFFFFFFFF, E_SOUND_PCM16, true},
      {0x3FFFF0, 0, 0xFFFFFFFF, E_SOUND_ADPCM, true},
      {0x1000, 100, 100, E_SOUND_PCM16, false},
      {0x1000, 200, 100, E_SOUND_PCM8, false},
      {0x1000, 99, 100, E_SOUND_ADPCM, false},
      {0x1000, 0, 0, E_SOUND_ADPCM_STREAM, false},
  };
  for (const auto& r : rows) {
    AICA::Reset();
    AICA::WriteDword(0x04, r.start & 0xFFFF);
    AICA::WriteDword(0x08, r.loop);
    AICA::WriteDword(0x0C, r.end);
    AICA::WriteDword(0x18, 7u << 11);  // 64 times
    AICA::WriteDword(0x00, 0x4000 | 0x200 | r.format << 7 | r.start >> 16);
    Ticks(900);
    EXPECT_EQ(g_soundMixer.Voice(0).active, r.plays) << r.start << " " << r.loop;
  }
}

}  // namespace
