#include "shell/debugger_host.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "debugger/sh4_debug_window.h"
#include "platform/debug_view.h"
#include "platform/fp_control.h"
#include "sh4/sh4.h"
#include "shell/main_window.h"

namespace {

// Made on the heap and ended by CloseSh4Debugger, never by a static
// destructor: putting a breakpoint's halfword back needs guest RAM.
CSh4DebugWindow* g_sh4Debugger = nullptr;
constexpr Uint32 kTracedRunMilliseconds = 10;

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
}

bool Sh4DebuggerOpen() { return g_sh4Debugger != nullptr; }

void RunSh4DebuggerTurn() {
  if (!g_sh4Debugger) return;
  DeliverDebugViewKeys();
  if (!g_sh4Debugger) return;  // ended meanwhile (the program closing)
  if (DebugViewCloseRequested() || !g_sh4Debugger->visible()) {
    g_sh4Debugger->Close();
    CloseSh4Debugger();
    return;
  }
  if (g_sh4Debugger->mode() == E_SH4_DEBUG_BREAKPOINT) {
    const Uint32 start = SDL_GetTicks();
    while (g_sh4Debugger->mode() == E_SH4_DEBUG_BREAKPOINT && SDL_GetTicks() - start < kTracedRunMilliseconds)
      g_sh4Debugger->RunTick();
  } else {
    g_sh4Debugger->RunTick();
  }
  // The interpreter leaves the guest's rounding; the windows draw with the
  // host's.
  SetMxcsr(kMxcsrRoundNearest);
  SetX87Control(kHostX87Control);
  DrawDebugView();
  // Nothing runs until a key: the turn waits for events, as the main loop
  // does before Init.
  if (g_sh4Debugger->mode() == E_SH4_DEBUG_STEP || g_sh4Debugger->mode() == E_SH4_DEBUG_BACK_TRACE)
    WaitForEvents();
}

void CloseSh4Debugger() {
  if (!g_sh4Debugger) return;
  CSh4DebugWindow* debugger = g_sh4Debugger;
  g_sh4Debugger = nullptr;
  debugger->Destroy();
  delete debugger;
  g_activeSh4Debugger = nullptr;
  CloseDebugView();
}
