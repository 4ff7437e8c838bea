// The ARM7 debugger on a fixture in sound RAM, driven as the host drives it
// (keys, commands, ticks) beside an open SH-4 debugger, and read back
// through its recorded cells, its mode, the processor and sound RAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/arm7_debug_window.h"
#include "debugger/sh4_debug_window.h"
#include "memory/memory_map.h"
#include "sh4/sh4.h"
#include "sound/arm7.h"
#include "support/guest_runner.h"

namespace {

// Assembled with arm-none-eabi-as -mcpu=arm7tdmi (objdump's reading beside):
//   00 e3a00000 mov r0, #0
//   04 e2800001 add r0, r0, #1
//   08 e3500003 cmp r0, #3
//   0c 1afffffc bne 4
//   10 e28f1001 add r1, pc, #1      r1 = 0x19: Thumb at 0x18
//   14 e12fff11 bx r1
//   18 2207      movs r2, #7
//   1a f000 f803 bl 24
//   1e e7fe      b.n 1e
//   20 46c0 46c0 nop, nop
//   24 3201      adds r2, #1
//   26 4770      bx lr
const std::vector<uint8_t> kArm7Fixture = {
    0x00, 0x00, 0xa0, 0xe3, 0x01, 0x00, 0x80, 0xe2, 0x03, 0x00, 0x50, 0xe3, 0xfc, 0xff, 0xff, 0x1a,
    0x01, 0x10, 0x8f, 0xe2, 0x11, 0xff, 0x2f, 0xe1, 0x07, 0x22, 0x00, 0xf0, 0x03, 0xf8, 0xfe, 0xe7,
    0xc0, 0x46, 0xc0, 0x46, 0x01, 0x32, 0x70, 0x47};

// The SH-4 meanwhile: bra $ ; nop.
const std::vector<uint16_t> kSh4Loop = {0xAFFE, 0x0009};

class Arm7DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<CGuestMachine>();
    machine_->LoadCode(kGuestLoadAddress, kSh4Loop);
    machine_->cpu->SetPC(kGuestLoadAddress);
    savedArm7_ = g_arm7;
    memset(g_waveRam, 0, kWaveRamSize);
    memcpy(g_waveRam, kArm7Fixture.data(), kArm7Fixture.size());
    arm7_.Init();
    arm7_.running = 1;
    g_arm7 = &arm7_;
    sh4Window_.Create(machine_->cpu, "sh4", 0, 0, 580, 300);
    sh4Window_.Show();
    g_activeSh4Debugger = &sh4Window_;
    window_.Create(&arm7_, "arm7", 0, 0, 600, 300);  // 18 lines of 16 pixels
    window_.Show();
    g_activeArm7Debugger = &window_;
  }
  void TearDown() override {
    window_.Destroy();
    sh4Window_.Destroy();
    g_activeSh4Debugger = nullptr;
    g_arm7 = savedArm7_;
    machine_.reset();
  }

  // Sound RAM holds the fixture as loaded (it writes no memory itself).
  void ExpectSoundRamIntact() {
    EXPECT_EQ(0, memcmp(g_waveRam, kArm7Fixture.data(), kArm7Fixture.size()));
    for (uint32_t a = static_cast<uint32_t>(kArm7Fixture.size()); a < kWaveRamSize; ++a)
      if (g_waveRam[a] != 0) {
        ADD_FAILURE() << "sound RAM written at " << std::hex << a;
        break;
      }
  }
  int TickUntilStep(int limit) {
    int ticks = 0;
    while (window_.mode() != E_ARM7_DEBUG_STEP && ticks < limit) {
      window_.RunTick();
      ++ticks;
    }
    return ticks;
  }
  static const TDebugCell* CellAt(CDebugWindow& w, int column, int row) {
    for (const TDebugCell& c : w.Cells())
      if (c.column == column && c.row == row) return &c;
    return nullptr;
  }
  int BarRow() {
    for (const TDebugCell& c : window_.Cells())
      if (c.bar == kDebugGreen) return c.row;
    return -1;
  }

  std::unique_ptr<CGuestMachine> machine_;
  CArm7* savedArm7_ = nullptr;
  CArm7 arm7_;
  CSh4DebugWindow sh4Window_;
  CArm7DebugWindow window_;
};

TEST_F(Arm7DebuggerTest, OpensInStepModeWithTheNextPcInTheMiddle) {
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_STEP);
  EXPECT_EQ(window_.title(), "DEBUG Arm7 StepOver");
  EXPECT_EQ(window_.top(), 0u - 4u * 9u);
  EXPECT_EQ(BarRow(), 9);
  EXPECT_EQ(CellAt(window_, 0, 9)->text, "00000000 mov r0, #0x0");
  EXPECT_EQ(CellAt(window_, 0, 12)->text, "0000000c bne $00000004");
  // Below address 0 the listing wraps to the top of the address space.
  EXPECT_EQ(CellAt(window_, 0, 8)->text, "Unknown");
  ASSERT_NE(window_.registers(), nullptr);
  EXPECT_EQ(window_.registers()->caption(), "registers arm7");
  EXPECT_TRUE(window_.registers()->visible());
}

TEST_F(Arm7DebuggerTest, F10StepsThroughArmIntoThumbAndColoursTheChangedRegisters) {
  CArm7RegisterWindow& regs = *window_.registers();
  window_.KeyDown(E_DEBUG_KEY_F10);  // mov r0, #0
  EXPECT_EQ(arm7_.nextPC, 4u);
  EXPECT_EQ(CellAt(regs, 0, 0)->text, "R0: ");
  EXPECT_EQ(CellAt(regs, 0, 0)->colour, kDebugCyan);
  EXPECT_EQ(CellAt(regs, 6, 0)->text, "00000000");
  EXPECT_EQ(CellAt(regs, 6, 0)->colour, kDebugCyan);  // 0 before and after
  EXPECT_EQ(CellAt(regs, 6, 15)->text, "00000008");   // the slot: next + 4
  EXPECT_EQ(CellAt(regs, 6, 15)->colour, kDebugRed);
  window_.KeyDown(E_DEBUG_KEY_F10);  // add r0, r0, #1
  EXPECT_EQ(CellAt(regs, 6, 0)->text, "00000001");
  EXPECT_EQ(CellAt(regs, 6, 0)->colour, kDebugRed);
  EXPECT_EQ(CellAt(regs, 6, 1)->colour, kDebugCyan);
  EXPECT_EQ(window_.top(), 8u - 4u * 9u);
  EXPECT_EQ(BarRow(), 9);
  // On through the loop and the BX: the listing turns to Thumb.
  for (int i = 0; i < 10; ++i) window_.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(arm7_.nextPC, 0x18u);
  EXPECT_EQ(arm7_.flags.armState, 0);
  EXPECT_EQ(CellAt(window_, 0, 9)->text, "00000018 mov r2, #0x7");
  EXPECT_EQ(BarRow(), 9);
  ExpectSoundRamIntact();
  // A stopped processor does not step.
  arm7_.running = 0;
  window_.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(arm7_.nextPC, 0x18u);
  EXPECT_EQ(CellAt(regs, 6, 15)->colour, kDebugCyan);
}

TEST_F(Arm7DebuggerTest, GRunsOneInstructionPerTickToItsAddress) {
  window_.ExecuteCommand("g 10");
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_BREAKPOINT);
  EXPECT_EQ(window_.title(), "DEBUG Arm7 Breakpoint");
  EXPECT_EQ(arm7_.breakpoint, 0x10u);
  // The SH-4 window runs alongside.
  EXPECT_EQ(sh4Window_.mode(), E_SH4_DEBUG_BREAKPOINT);
  // mov, then three rounds of add, cmp, bne: 10 instructions, and the tick
  // that finds the address.
  EXPECT_EQ(TickUntilStep(100), 11);
  EXPECT_EQ(arm7_.nextPC, 0x10u);
  EXPECT_EQ(arm7_.regs[0], 3u);
  EXPECT_EQ(window_.title(), "DEBUG Arm7 StepOver");
  EXPECT_EQ(sh4Window_.mode(), E_SH4_DEBUG_STEP);
  // "G 0" with the next PC there: back without executing.
  arm7_.Init();
  arm7_.running = 1;
  window_.ExecuteCommand("G 0");
  window_.RunTick();
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_STEP);
  EXPECT_EQ(arm7_.nextPC, 0u);
  EXPECT_EQ(arm7_.regs[15], 4u);
  // F5: a run to no address, until F10.
  window_.KeyDown(E_DEBUG_KEY_F5);
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_BREAKPOINT);
  EXPECT_EQ(TickUntilStep(200), 200);
  EXPECT_EQ(arm7_.nextPC, 0x1Eu);  // the Thumb loop
  EXPECT_EQ(arm7_.regs[2], 8u);
  window_.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_STEP);
  ExpectSoundRamIntact();
}

TEST_F(Arm7DebuggerTest, FRunsFastToItsAddressAndStopsBothWindows) {
  window_.ExecuteCommand("f 24");
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(window_.title(), "DEBUG Arm7 Fast Breakpoint");
  EXPECT_EQ(arm7_.breakpoint, 0x24u);
  EXPECT_EQ(sh4Window_.mode(), E_SH4_DEBUG_FAST_BREAKPOINT);
  ExpectSoundRamIntact();  // nothing planted
  EXPECT_EQ(TickUntilStep(10), 1);
  EXPECT_EQ(arm7_.nextPC, 0x24u);
  EXPECT_EQ(arm7_.regs[2], 7u);
  EXPECT_EQ(arm7_.regs[14], 0x1Fu);  // the return, Thumb bit set
  EXPECT_EQ(sh4Window_.mode(), E_SH4_DEBUG_STEP);
  EXPECT_EQ(CellAt(window_, 0, 9)->text, "00000024 add r2, #0x1");

  // The SH-4 window's own fast run stops at the ARM7's breakpoint as well.
  arm7_.Init();
  arm7_.running = 1;
  window_.ExecuteCommand("F 1A");
  sh4Window_.RunTick();
  EXPECT_EQ(arm7_.nextPC, 0x1Au);
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_STEP);
  EXPECT_EQ(sh4Window_.mode(), E_SH4_DEBUG_STEP);
  ExpectSoundRamIntact();
}

TEST_F(Arm7DebuggerTest, FastRunsToNoAddressLastUntilF10) {
  // Outside sound RAM: never reached.
  window_.ExecuteCommand("F 200000");
  EXPECT_EQ(window_.breakpoint(), kArm7NoStop);
  for (int i = 0; i < 5; ++i) window_.RunTick();
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(arm7_.nextPC, 0x1Eu);
  window_.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_STEP);
  ExpectSoundRamIntact();
  // Ctrl+F5 stops at address 0: here after "bx r1" with r1 = 0.
  arm7_.Init();
  arm7_.running = 1;
  arm7_.nextPC = 0x14;
  arm7_.regs[15] = 0x18;
  window_.KeyDown(E_DEBUG_KEY_F5, true);
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(window_.breakpoint(), 0u);
  EXPECT_EQ(TickUntilStep(10), 1);
  EXPECT_EQ(arm7_.nextPC, 0u);
  EXPECT_EQ(arm7_.flags.armState, 1);
  ExpectSoundRamIntact();
}

TEST_F(Arm7DebuggerTest, AStopOfTheSh4EndsTheArm7Run) {
  // An undecodable SH-4 instruction under the SH-4 window's fast run.
  machine_->LoadCode(kGuestLoadAddress, {0x0009, 0xFFFD});
  window_.ExecuteCommand("F 200000");
  ASSERT_EQ(sh4Window_.mode(), E_SH4_DEBUG_FAST_BREAKPOINT);
  sh4Window_.RunTick();
  EXPECT_EQ(sh4Window_.mode(), E_SH4_DEBUG_BACK_TRACE);
  EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_STEP);
  EXPECT_EQ(window_.title(), "DEBUG Arm7 StepOver");
  ExpectSoundRamIntact();
}

TEST_F(Arm7DebuggerTest, CommandsReachTheSh4WindowAndOddTextsAreIgnored) {
  window_.ExecuteCommand("D 1000");
  EXPECT_EQ(sh4Window_.memory()->top(), 0x00801000u);
  window_.ExecuteCommand("d 1fffff");
  EXPECT_EQ(sh4Window_.memory()->top(), 0x009FFFF0u);
  for (const char* text : {"", "G", "G1", "X 10", "G zz", "g10"}) {
    window_.ExecuteCommand(text);
    EXPECT_EQ(window_.mode(), E_ARM7_DEBUG_STEP) << text;
  }
  // Without an SH-4 window "D" shows nothing and the runs go alone.
  g_activeSh4Debugger = nullptr;
  window_.ExecuteCommand("D 2000");
  EXPECT_EQ(sh4Window_.memory()->top(), 0x009FFFF0u);
  window_.ExecuteCommand("G 8");
  EXPECT_EQ(TickUntilStep(10), 3);
  EXPECT_EQ(sh4Window_.mode(), E_SH4_DEBUG_STEP);
  ExpectSoundRamIntact();
}

TEST_F(Arm7DebuggerTest, LinesAtTheEndOfSoundRam) {
  arm7_.nextPC = 0x1FFFFC;
  window_.EnterStepMode();
  window_.Refresh();
  EXPECT_EQ(CellAt(window_, 0, 9)->text, "001ffffc andeq r0, r0, r0");
  EXPECT_EQ(CellAt(window_, 0, 9)->bar, kDebugGreen);
  EXPECT_EQ(CellAt(window_, 0, 10)->text, "Unknown");
  EXPECT_EQ(CellAt(window_, 0, 17)->text, "Unknown");
  // Scrolling moves by whole 4-byte lines.
  window_.KeyDown(E_DEBUG_KEY_DOWN);
  EXPECT_EQ(window_.top(), 0x1FFFFCu - 4u * 9u + 4u);
}

TEST_F(Arm7DebuggerTest, DestroyFreesTheRegisterWindowAndLeavesTheActivePointer) {
  const size_t windows = CDebugWindow::All().size();
  window_.Destroy();
  EXPECT_EQ(window_.registers(), nullptr);
  EXPECT_EQ(g_activeArm7Debugger, nullptr);
  EXPECT_EQ(CDebugWindow::All().size(), windows - 2);
}

}  // namespace
