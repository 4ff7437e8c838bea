// The SH-4 debugger on a fixture program, driven as the host drives it (keys,
// commands, ticks) and read back through its recorded cells, its mode and
// guest memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger/sh4_debug_window.h"
#include "memory/memory_map.h"
#include "sh4/sh4.h"
#include "support/guest_runner.h"
#include "support/sh4_debugger_fixture.h"

namespace {

constexpr uint32_t kBase = kGuestLoadAddress;  // 0x8C010000

const std::vector<uint16_t>& kProgram = kSh4DebuggerFixture;

class Sh4DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<CGuestMachine>();
    cpu_ = machine_->cpu;
    machine_->LoadCode(kBase, kProgram);
    cpu_->SetPC(kBase);
    window_.Create(cpu_, "sh4", 0, 0, 600, 300);  // 18 lines of 16 pixels
    window_.Show();
  }
  void TearDown() override {
    window_.Destroy();
    g_editTextHost = nullptr;
    machine_.reset();
  }

  uint16_t Half(uint32_t address) {
    uint16_t v;
    memcpy(&v, RamPointer(address), sizeof v);
    return v;
  }
  // RAM holds the program as loaded (it writes no memory itself).
  void ExpectImageIntact() {
    for (size_t i = 0; i < kProgram.size(); ++i)
      EXPECT_EQ(Half(kBase + 2 * i), kProgram[i]) << "at +" << 2 * i;
  }
  // Ticks until the mode changes (at most `limit` ticks); the ticks made.
  int TickUntilModeChanges(int limit = 100) {
    const TSh4DebugMode mode = window_.mode();
    int ticks = 0;
    while (window_.mode() == mode && ticks < limit) {
      window_.RunTick();
      ++ticks;
    }
    return ticks;
  }
  const TDebugCell* CellAt(CDebugWindow& w, int column, int row) {
    for (const TDebugCell& c : w.Cells())
      if (c.column == column && c.row == row) return &c;
    return nullptr;
  }
  // The row that carries the bar.
  int BarRow() {
    for (const TDebugCell& c : window_.Cells())
      if (c.bar == kDebugGreen) return c.row;
    return -1;
  }

  std::unique_ptr<CGuestMachine> machine_;
  CSh4* cpu_ = nullptr;
  CSh4DebugWindow window_;
};

TEST_F(Sh4DebuggerTest, OpensInStepModeWithThePcInTheMiddle) {
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  EXPECT_EQ(window_.title(), "DEBUG StepOver (" + std::to_string(cpu_->frameCycles) + ")");
  EXPECT_EQ(window_.VisibleLines(), 18);
  EXPECT_EQ(window_.top(), kBase - 18);
  EXPECT_EQ(BarRow(), 9);
  const TDebugCell* pcLine = CellAt(window_, 0, 9);
  ASSERT_NE(pcLine, nullptr);
  EXPECT_EQ(pcLine->text, "8C010000 mov #5,R1");
  EXPECT_EQ(CellAt(window_, 0, 11)->text, "8C010004 bsr 8c010014");
  EXPECT_EQ(CellAt(window_, 0, 15)->text, "8C01000C unknown fffd");
  ASSERT_NE(window_.registers(), nullptr);
  ASSERT_NE(window_.memory(), nullptr);
  EXPECT_EQ(window_.memory()->top(), 0x8CFFFFC0u);
}

TEST_F(Sh4DebuggerTest, F10StepsAndColoursTheChangedRegisters) {
  window_.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(cpu_->pc, kBase + 2);
  EXPECT_EQ(cpu_->r[1], 5u);
  EXPECT_EQ(window_.top(), kBase + 2 - 18);
  CSh4RegisterWindow& regs = *window_.registers();
  EXPECT_EQ(CellAt(regs, 6, 1)->text, "00000005");
  EXPECT_EQ(CellAt(regs, 6, 1)->colour, kDebugRed);
  EXPECT_EQ(CellAt(regs, 6, 0)->colour, kDebugCyan);
  EXPECT_EQ(CellAt(regs, 0, 1)->colour, kDebugCyan);  // labels
  // The next step compares with the registers before it.
  window_.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(CellAt(regs, 6, 1)->colour, kDebugCyan);
  EXPECT_EQ(CellAt(regs, 6, 2)->colour, kDebugCyan);  // R2: 0 before and after
  // "R n value" writes a register, and the view shows it as changed.
  window_.ExecuteCommand("r 4 8c010000");
  EXPECT_EQ(cpu_->r[4], 0x8C010000u);
  EXPECT_EQ(CellAt(regs, 6, 4)->text, "8C010000");
  EXPECT_EQ(CellAt(regs, 6, 4)->colour, kDebugRed);
  // The floating-point block starts below the other bank's R7 (row 17).
  EXPECT_EQ(CellAt(regs, 0, 17), nullptr);
  EXPECT_EQ(CellAt(regs, 0, 18)->text, "FR0: ");
  EXPECT_EQ(CellAt(regs, 0, 34)->text, "XF0: ");
  cpu_->fpscr |= 1u << 19;  // PR: the pairs as doubles
  cpu_->fr[2] = 0x3FF00000;
  cpu_->fr[3] = 0;
  regs.Refresh();
  EXPECT_EQ(CellAt(regs, 0, 19)->text, "DR1: ");
  EXPECT_EQ(CellAt(regs, 6, 19)->text, "1.000000e+00");
  EXPECT_EQ(CellAt(regs, 6, 19)->colour, kDebugRed);
  EXPECT_EQ(CellAt(regs, 18, 8)->text, "PR");
  EXPECT_EQ(CellAt(regs, 14, 8)->text, "fr");
}

TEST_F(Sh4DebuggerTest, ABreakpointStopsWithTheRegistersTheProgramHasComputed) {
  window_.ExecuteCommand("G 8C010008");
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_BREAKPOINT);
  EXPECT_EQ(window_.title(), "DEBUG Breakpoint");
  // mov, mov, bsr, its slot, add, rts, its slot: one instruction a tick,
  // and the eighth tick sees the PC at the breakpoint.
  EXPECT_EQ(TickUntilModeChanges(), 8);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  EXPECT_EQ(cpu_->pc, kBase + 8);
  EXPECT_EQ(cpu_->r[1], 5u);
  EXPECT_EQ(cpu_->r[2], 1u);
  EXPECT_EQ(cpu_->r[3], 0x11u);
  EXPECT_EQ(cpu_->pr, kBase + 8);
  EXPECT_EQ(BarRow(), 9);
  ExpectImageIntact();
}

TEST_F(Sh4DebuggerTest, ATracedRunToAnUndecodableWordWalksTenPcsBack) {
  window_.KeyDown(E_DEBUG_KEY_F5);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_BREAKPOINT);
  // 17 instructions, then the undecodable word at +0C.
  EXPECT_EQ(TickUntilModeChanges(), 18);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_BACK_TRACE);
  EXPECT_EQ(window_.title(), "DEBUG BackTrace");
  EXPECT_EQ(window_.shownEntry(), kBase + 0xC);
  EXPECT_EQ(BarRow(), 9);
  // Older PCs: the loop's bf and dt in turn, nine more (ten in all).
  std::vector<uint32_t> shown;
  for (int i = 0; i < 12; ++i) {
    window_.KeyDown(E_DEBUG_KEY_B);
    shown.push_back(window_.shownEntry() - kBase);
  }
  EXPECT_EQ(shown, (std::vector<uint32_t>{0xA, 0x8, 0xA, 0x8, 0xA, 0x8, 0xA, 0x8, 0xA, 0xA, 0xA, 0xA}));
  EXPECT_EQ(BarRow(), 9);
  // F5, F6, F8 and F10 do nothing here.
  for (int key : {E_DEBUG_KEY_F5, E_DEBUG_KEY_F6, E_DEBUG_KEY_F8, E_DEBUG_KEY_F10}) {
    window_.KeyDown(key);
    EXPECT_EQ(window_.mode(), E_SH4_DEBUG_BACK_TRACE) << key;
  }
  EXPECT_EQ(cpu_->stopCode, 0u);
  // "G" leaves it: at the PC already, the next tick is step mode.
  window_.ExecuteCommand("G 8C01000C");
  window_.RunTick();
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
}

TEST_F(Sh4DebuggerTest, AStopOnTheFirstTracedStepShowsThePc) {
  cpu_->SetPC(kBase + 0xC);
  window_.KeyDown(E_DEBUG_KEY_F10);  // undecodable: nothing runs
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  window_.KeyDown(E_DEBUG_KEY_F5);
  window_.RunTick();
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_BACK_TRACE);
  EXPECT_EQ(window_.shownEntry(), kBase + 0xC);
  EXPECT_TRUE(window_.backTrace().empty());
  window_.KeyDown(E_DEBUG_KEY_B);  // nothing older
  EXPECT_EQ(window_.shownEntry(), kBase + 0xC);
}

TEST_F(Sh4DebuggerTest, ATrapEndsATracedRunInStepMode) {
  cpu_->SetPC(kBase + 0xE);
  window_.KeyDown(E_DEBUG_KEY_F5);
  EXPECT_EQ(TickUntilModeChanges(), 1);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  EXPECT_EQ(cpu_->pc, kBase + 0x10);
  EXPECT_EQ(cpu_->stopCode, 0u);
}

TEST_F(Sh4DebuggerTest, F8StepsOverTheBsrAndItsSlot) {
  window_.KeyDown(E_DEBUG_KEY_F10);
  window_.KeyDown(E_DEBUG_KEY_F10);
  ASSERT_EQ(cpu_->pc, kBase + 4);
  window_.KeyDown(E_DEBUG_KEY_F8);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(window_.title(), "DEBUG Fast Breakpoint");
  EXPECT_EQ(Half(kBase + 8), kSh4BreakpointOpcode);  // after the slot
  EXPECT_EQ(TickUntilModeChanges(), 1);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  EXPECT_EQ(cpu_->pc, kBase + 8);
  EXPECT_EQ(cpu_->r[2], 1u);
  EXPECT_EQ(cpu_->r[3], 0x11u);
  ExpectImageIntact();
  // An instruction without a slot: the breakpoint goes right after it.
  window_.KeyDown(E_DEBUG_KEY_F8);
  EXPECT_EQ(Half(kBase + 0xA), kSh4BreakpointOpcode);
  window_.RunTick();
  EXPECT_EQ(cpu_->pc, kBase + 0xA);
  EXPECT_EQ(cpu_->r[1], 4u);
  ExpectImageIntact();
}

TEST_F(Sh4DebuggerTest, F8OnAnUndecodableWordIsOneStep) {
  cpu_->SetPC(kBase + 0xC);
  window_.KeyDown(E_DEBUG_KEY_F8);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  EXPECT_EQ(cpu_->pc, kBase + 0xC);
  ExpectImageIntact();
}

TEST_F(Sh4DebuggerTest, AFastRunStopsAtItsBreakpointAndPutsTheWordBack) {
  window_.ExecuteCommand("F 8C01000C");
  EXPECT_EQ(Half(kBase + 0xC), kSh4BreakpointOpcode);
  EXPECT_TRUE(window_.breakpointPlanted());
  window_.RunTick();
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  EXPECT_EQ(cpu_->pc, kBase + 0xC);
  EXPECT_EQ(cpu_->r[1], 0u);
  EXPECT_EQ(cpu_->r[2], 1u);
  EXPECT_EQ(cpu_->r[3], 0x11u);
  EXPECT_EQ(cpu_->t, 1u);
  ExpectImageIntact();
  // Ctrl+F5 runs until the interpreter stops: here on the undecodable word,
  // which is the program's own, so the back trace shows it.
  window_.KeyDown(E_DEBUG_KEY_F5, true);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_FAST_BREAKPOINT);
  window_.RunTick();
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_BACK_TRACE);
  EXPECT_EQ(window_.shownEntry(), kBase + 0xC);
  ExpectImageIntact();
}

TEST_F(Sh4DebuggerTest, RamKeepsNoBreakpointAfterAnySequenceOfRuns) {
  struct TStep {
    const char* command;  // or null for a key
    int key;
    int ticks;
  };
  const std::vector<std::vector<TStep>> sequences = {
      // "G" while a fast breakpoint is planted.
      {{"F 8C010008", 0, 0}, {"G 8C01000A", 0, 0}},
      // "F" twice: the first one is put back.
      {{"F 8C010008", 0, 0}, {"F 8C010010", 0, 0}, {nullptr, E_DEBUG_KEY_F10, 0}},
      // A traced breakpoint, then a fast one outside RAM: nothing planted.
      {{"G 8C010008", 0, 3}, {"F C0000000", 0, 1}},
      // F10 out of a fast run, F6 out of a planted one.
      {{"F 8C010012", 0, 0}, {nullptr, E_DEBUG_KEY_F10, 0}, {"F 8C010012", 0, 0}, {nullptr, E_DEBUG_KEY_F6, 0}},
      // A stop on the way to the breakpoint.
      {{"F 8C010012", 0, 1}},
  };
  for (size_t s = 0; s < sequences.size(); ++s) {
    machine_->LoadCode(kBase, kProgram);
    cpu_->SetPC(kBase);
    window_.EnterStepMode();
    for (const TStep& step : sequences[s]) {
      if (step.command)
        window_.ExecuteCommand(step.command);
      else
        window_.KeyDown(step.key);
      for (int i = 0; i < step.ticks; ++i) window_.RunTick();
    }
    window_.KeyDown(E_DEBUG_KEY_F10);
    window_.EnterStepMode();
    SCOPED_TRACE("sequence " + std::to_string(s));
    ExpectImageIntact();
    EXPECT_FALSE(window_.breakpointPlanted());
  }
}

TEST_F(Sh4DebuggerTest, AWordTheProgramWroteOverTheBreakpointIsNotReplaced) {
  window_.ExecuteCommand("F 8C010010");
  uint16_t nop = 0x0009;
  memcpy(RamPointer(kBase + 0x10), &nop, 2);  // as if the program loaded new code there
  window_.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(Half(kBase + 0x10), 0x0009);
}

TEST_F(Sh4DebuggerTest, PaintingUnmappedMemoryDoesNotStopTheNextRun) {
  window_.ExecuteCommand("D 30000000");
  EXPECT_EQ(window_.memory()->top(), 0x30000000u);
  window_.memory()->Cells();
  window_.ScrollBy((0x30000000 - window_.top()) / 2);  // the listing there too
  EXPECT_EQ(window_.Cells()[0].text.substr(0, 8), "30000000");
  EXPECT_EQ(cpu_->stopCode, 0u);
  window_.KeyDown(E_DEBUG_KEY_F5);
  window_.RunTick();
  window_.RunTick();
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_BREAKPOINT);
  EXPECT_EQ(cpu_->pc, kBase + 4);
}

TEST_F(Sh4DebuggerTest, TheMemoryDumpShowsWordsAndPrintableBytes) {
  const uint8_t bytes[16] = {'A', 'b', '\n', 0xE9, 0, 'x', 'y', 'z', '1', '2', '3', '4', 0x7F, ' ', '~', 0x20};
  memcpy(RamPointer(0x8C100000), bytes, sizeof bytes);
  window_.ExecuteCommand("D 8C100004");
  CSh4MemoryWindow& mem = *window_.memory();
  EXPECT_EQ(mem.top(), 0x8C100000u);
  EXPECT_EQ(CellAt(mem, 0, 0)->text, "8C100000: ");
  EXPECT_EQ(CellAt(mem, 9, 0)->text, "E90A6241");
  EXPECT_EQ(CellAt(mem, 41, 0)->text, "Ab..");
  EXPECT_EQ(CellAt(mem, 45, 0)->text, "");  // a zero byte ends the cell
  EXPECT_EQ(CellAt(mem, 49, 0)->text, "1234");
  EXPECT_EQ(CellAt(mem, 53, 0)->text, ". ~ ");
  mem.ScrollBy(2);
  EXPECT_EQ(mem.top(), 0x8C100020u);
}

TEST_F(Sh4DebuggerTest, CommandsThroughTheBoxAndTheTraceSwitch) {
  static std::string answer;
  g_editTextHost = [](std::string* text, const char*, int, int, int, int) {
    *text = answer;
    return true;
  };
  answer = "C";
  window_.KeyDown(E_DEBUG_KEY_ENTER);
  EXPECT_EQ(g_sh4TraceOn, 1);
  window_.KeyDown(E_DEBUG_KEY_ENTER);
  EXPECT_EQ(g_sh4TraceOn, 0);
  answer = "X";
  window_.KeyDown(E_DEBUG_KEY_ENTER);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  answer = "G 8C010004";
  window_.KeyDown(E_DEBUG_KEY_ENTER);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_BREAKPOINT);
  EXPECT_EQ(window_.breakpoint(), 0x8C010004u);
  // Closing the window turns a live trace off.
  answer = "C";
  window_.KeyDown(E_DEBUG_KEY_ENTER);
  EXPECT_EQ(g_sh4TraceOn, 1);
  window_.Destroy();
  EXPECT_EQ(g_sh4TraceOn, 0);
}

TEST_F(Sh4DebuggerTest, DynarecModeAndClosing) {
  window_.KeyDown(E_DEBUG_KEY_F6);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_DYNAREC);
  EXPECT_EQ(window_.title(), "DYNAREC");
  window_.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  window_.ExecuteCommand("F 8C010010");
  window_.Close();
  EXPECT_FALSE(window_.visible());
  EXPECT_EQ(window_.mode(), E_SH4_DEBUG_STEP);
  ExpectImageIntact();
}

}  // namespace
