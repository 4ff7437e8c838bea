// The SH-4 debugger's DYNAREC mode: F6 runs frames through the recompiler,
// one a tick, and F10 takes the processor back into step mode where the
// interpreter carries on from the state the generated code left.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "debugger/sh4_debug_window.h"
#include "recompiler_machine.h"
#include "sh4/sh4.h"
#include "memory/memory_map.h"
#include "pvr/renderer.h"

#include <cstring>

namespace {

constexpr uint32_t kBase = kGuestLoadAddress;

// Sums 100 + 99 + ... + 1 into R2, then spins (hand-assembled, checked with
// sh4-linux-gnu-objdump).
const std::vector<uint16_t> kSum = {
    0xE164,  // 00 mov #100,R1
    0xE200,  // 02 mov #0,R2
    0x321C,  // 04 loop: add R1,R2
    0x4110,  // 06 dt R1
    0x8BFC,  // 08 bf loop
    0xAFFE,  // 0A spin: bra spin
    0x0009,  // 0C   nop
};

TEST(Sh4DebuggerDynarec, F6RunsFramesThroughTheRecompilerUntilF10) {
  CRecompilerMachine machine;
  machine.LoadCode(kBase, kSum);
  machine.cpu->SetPC(kBase);
  CSh4DebugWindow window;
  window.Create(machine.cpu, "sh4", 0, 0, 600, 300);
  window.Show();

  window.KeyDown(E_DEBUG_KEY_F6);
  EXPECT_EQ(window.mode(), E_SH4_DEBUG_DYNAREC);
  EXPECT_EQ(window.title(), "DYNAREC");
  const uint32_t frames = machine.cpu->frameCount;
  window.RunTick();
  window.RunTick();
  EXPECT_EQ(machine.cpu->frameCount, frames + 2);  // one frame a tick
  EXPECT_EQ(window.mode(), E_SH4_DEBUG_DYNAREC);   // only F10 ends it

  window.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_EQ(window.mode(), E_SH4_DEBUG_STEP);
  EXPECT_EQ(machine.cpu->r[1], 0u);
  EXPECT_EQ(machine.cpu->r[2], 5050u);
  const uint32_t pc = machine.cpu->pc;
  EXPECT_TRUE(pc == kBase + 0xA || pc == kBase + 0xC) << std::hex << pc;
  // The interpreter steps on from there, inside the spin loop.
  window.KeyDown(E_DEBUG_KEY_F10);
  EXPECT_TRUE(machine.cpu->pc == kBase + 0xA || machine.cpu->pc == kBase + 0xC);
  EXPECT_EQ(machine.cpu->r[2], 5050u);
  window.Destroy();
}

// "P" flushes every compiled block and patches the two words the command
// is for; "D" asks the renderer to flip the drawing of the display lists.
TEST(Sh4DebuggerDynarec, PatchAndDrawListCommands) {
  CRecompilerMachine machine;
  machine.LoadCode(kBase, kSum);
  machine.cpu->SetPC(kBase);
  g_recompiler.Run();
  const uint32_t compiled = g_recompiler.codeSize;
  CSh4DebugWindow window;
  window.Create(machine.cpu, "sh4", 0, 0, 600, 300);
  window.ExecuteCommand("P");
  EXPECT_LT(g_recompiler.codeSize, compiled);  // the blocks are gone
  uint16_t sleep = 0, nop = 0;
  memcpy(&sleep, RamPointer(0x8C641F9A), 2);
  memcpy(&nop, RamPointer(0x8C641F9C), 2);
  EXPECT_EQ(sleep, 0x001B);
  EXPECT_EQ(nop, 0x0009);
  g_drawListsToggle = 0;
  window.ExecuteCommand("D");
  EXPECT_EQ(g_drawListsToggle, 1);
  g_drawListsToggle = 0;
  window.Destroy();
}

}  // namespace
