#include "shell/debugger_host.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "debugger/arm7_debug_window.h"
#include "debugger/sh4_debug_window.h"
#include "platform/fp_control.h"
#include "sh4/sh4.h"
#include "sound/arm7.h"
#include "shell/debug_view.h"
#include "shell/main_window.h"

namespace {

// Made on the heap and ended by CloseSh4Debugger, never by a static
// destructor: putting a breakpoint's halfword back needs guest RAM.
CSh4DebugWindow* g_sh4Debugger = nullptr;
// The ARM7's, in the same desktop (when the machine has the sound processor).
CArm7DebugWindow* g_arm7Debugger = nullptr;
constexpr Uint32 kTracedRunMilliseconds = 10;

// A run of one instruction per tick in either window: ticked for about
// kTracedRunMilliseconds per turn.
bool TracedRun() {
  return g_sh4Debugger->mode() == E_SH4_DEBUG_BREAKPOINT ||
         (g_arm7Debugger && g_arm7Debugger->mode() == E_ARM7_DEBUG_BREAKPOINT);
}

// One tick of each window; a stop in one may end the other's run.
void TickWindows() {
  g_sh4Debugger->RunTick();
  if (g_arm7Debugger) g_arm7Debugger->RunTick();
}

}  // namespace

void OpenSh4Debugger() {
  if (g_sh4Debugger || !g_sh4) return;
  std::string error;
  if (!OpenDebugView(&error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return;
  }
  g_sh4Debugger = new CSh4DebugWindow();
  g_sh4Debugger->Create(g_sh4, "sh4", 0, 0, 580, 780);
  g_sh4Debugger->Show();
  g_activeSh4Debugger = g_sh4Debugger;
  if (g_arm7) {
    g_arm7Debugger = new CArm7DebugWindow();
    g_arm7Debugger->Create(g_arm7, "arm7", 600, 0, 480, 190);
    g_arm7Debugger->Show();
    g_activeArm7Debugger = g_arm7Debugger;
    // Keys go to the SH-4 window until the user picks another: the ARM7
    // window gives up the focus its opening asked for.
    g_arm7Debugger->TakeFocusRequest();
  }
}

bool Sh4DebuggerOpen() { return g_sh4Debugger != nullptr; }

void RunSh4DebuggerTurn() {
  if (!g_sh4Debugger) return;
  DeliverDebugViewKeys();
  if (!g_sh4Debugger) return;  // ended meanwhile (the program closing)
  if (DebugViewCloseRequested() || !g_sh4Debugger->visible()) {
    g_sh4Debugger->Close();
    if (g_arm7Debugger) g_arm7Debugger->Close();
    CloseSh4Debugger();
    return;
  }
  // An ARM7 window closed by its own box leaves its run.
  if (g_arm7Debugger && !g_arm7Debugger->visible() && g_arm7Debugger->mode() != E_ARM7_DEBUG_STEP)
    g_arm7Debugger->Close();
  if (TracedRun()) {
    const Uint32 start = SDL_GetTicks();
    while (TracedRun() && SDL_GetTicks() - start < kTracedRunMilliseconds) TickWindows();
  } else {
    TickWindows();
  }
  // The interpreter leaves the guest's rounding; the windows draw with the
  // host's.
  SetMxcsr(kMxcsrRoundNearest);
  SetX87Control(kHostX87Control);
  DrawDebugView();
  // Nothing runs until a key: the turn waits for events, as the main loop
  // does before Init.
  const bool sh4Waits = g_sh4Debugger->mode() == E_SH4_DEBUG_STEP || g_sh4Debugger->mode() == E_SH4_DEBUG_BACK_TRACE;
  if (sh4Waits && (!g_arm7Debugger || g_arm7Debugger->mode() == E_ARM7_DEBUG_STEP)) WaitForEvents();
}

void CloseSh4Debugger() {
  if (!g_sh4Debugger) return;
  CSh4DebugWindow* debugger = g_sh4Debugger;
  g_sh4Debugger = nullptr;
  if (g_arm7Debugger) {
    CArm7DebugWindow* arm7 = g_arm7Debugger;
    g_arm7Debugger = nullptr;
    arm7->Destroy();
    delete arm7;
    g_activeArm7Debugger = nullptr;
  }
  debugger->Destroy();
  delete debugger;
  g_activeSh4Debugger = nullptr;
  CloseDebugView();
}
