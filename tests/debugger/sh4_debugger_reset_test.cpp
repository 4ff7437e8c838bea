// The SH-4 debugger's fast run and the guest's CPU reset: the run goes on
// through the frame that asked for it, and the next frame starts from the
// reset, as on the main loop's engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "debugger/sh4_debug_window.h"
#include "memory/memory_map.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"
#include "support/guest_runner.h"

namespace {

uint32_t FlashWord(uint32_t index) {
  uint32_t v;
  memcpy(&v, g_flashRom + 4 * index, 4);
  return v;
}

// guest/shell/cpu_reset.c asks for the reset on its first start.  No
// system ROM: nothing at the reset vector decodes, so the run stops there,
// on the CPU as the reset left it.
TEST(Sh4DebuggerResetTest, AFastRunMakesTheGuestsResetAtTheNextFrame) {
  CGuestMachine machine;
  CSh4* cpu = machine.cpu;
  machine.LoadProgram("cpu_reset");
  CSh4DebugWindow window;
  window.Create(cpu, "sh4", 0, 0, 600, 300);
  window.Show();
  window.ExecuteCommand("F 8C0F0000");  // never reached
  for (int ticks = 0; window.mode() == E_SH4_DEBUG_FAST_BREAKPOINT && ticks < 100; ++ticks)
    window.RunTick();
  EXPECT_EQ(window.mode(), E_SH4_DEBUG_BACK_TRACE);
  EXPECT_EQ(cpu->pc, 0xA0000000u);
  EXPECT_EQ(cpu->r[15], 0x8C00F400u);
  EXPECT_EQ(cpu->sr, 0x700000F0u);
  EXPECT_EQ(cpu->fpscr, 0x00040001u);
  EXPECT_EQ(cpu->gbr, 0u);
  EXPECT_EQ(cpu->frameCount, 0u);
  EXPECT_EQ(g_recompiler.resetRequested, 0);
  // The frame that wrote the key ran on to its end.
  EXPECT_EQ(FlashWord(0), 1u);
  EXPECT_EQ(FlashWord(2), 0x7611AF7Eu);
  EXPECT_GT(FlashWord(3), 0u);
  window.Destroy();
}

}  // namespace
