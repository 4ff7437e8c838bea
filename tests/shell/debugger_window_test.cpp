// The SH-4 debugger in its real window beside the main window (SDL's
// offscreen driver, or an X server): opened over a fixture program, F10,
// Enter with "G 8C010008" typed into the command box and Enter, then its
// close box, as events from the window system.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "boot_fixtures.h"
#include "debugger/arm7_debug_window.h"
#include "debugger/debug_window.h"
#include "debugger/sh4_debug_window.h"
#include "memory/memory_map.h"
#include "platform/close_request.h"
#include "platform/fp_control.h"
#include "sh4/sh4.h"
#include "shell/boot.h"
#include "shell/debugger_host.h"
#include "shell/main_window.h"
#include "sound/arm7.h"
#include "support/guest_runner.h"
#include "support/hang_guard.h"
#include "support/sh4_debugger_fixture.h"

using namespace boot_test;

namespace {

constexpr uint32_t kBase = kGuestLoadAddress;
const std::vector<uint16_t>& kProgram = kSh4DebuggerFixture;

Uint32 DebuggerWindowId() {
  for (Uint32 id = 1; id < 64; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w && strcmp(SDL_GetWindowTitle(w), "Tolvena Dirid debugger") == 0) return id;
  }
  return 0;
}

// The script, one event a step: the window system delivers a key's press
// and release in different frames, as a person's hand does.  The next event
// comes only once the program took the one before from the queue, and text
// for the command box only once the box runs and has drawn itself twice (two
// empty user events taken); on a slow machine several events of one timer
// period would otherwise reach the same frame, the text before the box that
// it is meant for is ready (and the box would wait for it for ever).  An
// event may also wait for the program to reach a state (`waitStart`,
// `waitOver`, which the test's loop sets): the close of the window for the
// run to its breakpoint to end, which takes several turns of the loop on a
// busy machine (a traced run gets a few milliseconds a turn).
struct TScript {
  std::vector<SDL_Event> events;
  size_t next = 0;
  size_t boxStart = SIZE_MAX;  // the first event that waits for the box
  size_t waitStart = SIZE_MAX;  // the first event that waits for waitOver
  std::atomic<bool> waitOver{false};
};

// The command box that the tests watch: whether it ran and what it gave.
TEditTextHost g_realBox = nullptr;
std::atomic<int> g_boxRuns{0};
bool g_boxResult = true;
bool WatchedBox(std::string* text, const char* caption, int x, int y, int width, int height) {
  ++g_boxRuns;
  g_boxResult = g_realBox(text, caption, x, y, width, height);
  return g_boxResult;
}

// The bound of each wait of these tests for the program, in CPU seconds of
// the test program (support/hang_guard.h): several times what the program
// needs through qemu-i386, however busy the machine.  The GL driver draws
// both windows every turn with several threads, so the CPU time can run
// ahead of the wall clock.
constexpr double kPatienceCpuSeconds = 600;

// Whether a wait that started when the process had used `startCpu` seconds
// may go on.
bool Patient(double startCpu) { return OwnCpuSeconds() - startCpu < kPatienceCpuSeconds; }

Uint32 PushNext(Uint32 interval, void* param) {
  TScript* script = static_cast<TScript*>(param);
  if (script->next >= script->events.size()) return 0;
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return interval;
  if (script->next == script->boxStart && g_boxRuns == 0) return interval;
  if (script->next == script->waitStart && !script->waitOver) return interval;
  SDL_PushEvent(&script->events[script->next++]);
  return interval;
}

// Text typed into the command box, after the box's first frames.
void TypeIntoTheBox(TScript* script, Uint32 window, const char* text) {
  script->boxStart = script->events.size();
  SDL_Event idle;
  SDL_zero(idle);
  idle.type = SDL_USEREVENT;
  script->events.push_back(idle);
  script->events.push_back(idle);
  SDL_Event typed;
  SDL_zero(typed);
  typed.type = SDL_TEXTINPUT;
  typed.text.windowID = window;
  strcpy(typed.text.text, text);
  script->events.push_back(typed);
}

SDL_Event Key(Uint32 window, Uint32 type, SDL_Keycode key, SDL_Scancode code) {
  SDL_Event e;
  SDL_zero(e);
  e.type = type;
  e.key.windowID = window;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = code;
  return e;
}

class DebuggerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBootForTests();
    // A close request of an earlier test in this process is not this one's.
    ClearCloseRequestForTests();
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER), 0) << SDL_GetError();
    RegisterMainWindowClass();
    std::string error;
    ASSERT_TRUE(CreateMainWindow(&error)) << error;
    g_running = 1;
    machine_ = std::make_unique<CGuestMachine>();
    machine_->LoadCode(kBase, kProgram);
    machine_->cpu->SetPC(kBase);
  }
  void TearDown() override {
    // The real box again, which the closing view takes away.
    if (g_editTextHost == WatchedBox) g_editTextHost = g_realBox;
    CloseSh4Debugger();
    machine_.reset();
    DestroyMainWindow();
    SDL_Quit();
    ResetBootForTests();
    g_running = 0;
    ClearCloseRequestForTests();
    SetMxcsr(kMxcsrRoundNearest);
  }
  CScratchDir dir_;
  std::unique_ptr<CGuestMachine> machine_;
};

TEST_F(DebuggerWindowTest, StepsRunsToABreakpointFromTheCommandBoxAndCloses) {
  OpenSh4Debugger();
  ASSERT_TRUE(Sh4DebuggerOpen());
  ASSERT_NE(g_activeSh4Debugger, nullptr);
  const Uint32 window = DebuggerWindowId();
  ASSERT_NE(window, 0u);
  g_realBox = g_editTextHost;
  ASSERT_NE(g_realBox, nullptr);
  g_editTextHost = WatchedBox;
  g_boxRuns = 0;

  TScript script;
  script.events.push_back(Key(window, SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10));
  script.events.push_back(Key(window, SDL_KEYUP, SDLK_F10, SDL_SCANCODE_F10));
  script.events.push_back(Key(window, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN));
  script.events.push_back(Key(window, SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN));
  TypeIntoTheBox(&script, window, "G 8C010008");
  script.events.push_back(Key(window, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN));
  script.events.push_back(Key(window, SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN));
  SDL_Event close;
  SDL_zero(close);
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = window;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  // The close once the command ran and its run stopped at the breakpoint.
  script.waitStart = script.events.size();
  script.events.push_back(close);
  const SDL_TimerID timer = SDL_AddTimer(100, PushNext, &script);
  ASSERT_NE(timer, 0);

  // The main loop's turns while the debugger is open, bounded.
  const double startCpu = OwnCpuSeconds();
  while (Sh4DebuggerOpen() && g_running && Patient(startCpu)) {
    PumpMessages();
    RunSh4DebuggerTurn();
    // The run ended (at the breakpoint, or stopped on the way).
    script.waitOver = g_boxRuns > 0 && g_activeSh4Debugger &&
                      g_activeSh4Debugger->mode() != E_SH4_DEBUG_BREAKPOINT;
    SDL_Delay(5);
  }
  SDL_RemoveTimer(timer);
  EXPECT_FALSE(Sh4DebuggerOpen());
  EXPECT_EQ(g_activeSh4Debugger, nullptr);
  EXPECT_TRUE(g_running);  // closing the debugger does not end the program
  EXPECT_EQ(g_boxRuns, 1);
  EXPECT_TRUE(g_boxResult);
  // One step, then the traced run to the breakpoint.
  CSh4* cpu = machine_->cpu;
  EXPECT_EQ(cpu->pc, kBase + 8);
  EXPECT_EQ(cpu->r[1], 5u);
  EXPECT_EQ(cpu->r[3], 0x11u);
  uint16_t word;
  memcpy(&word, RamPointer(kBase + 8), 2);
  EXPECT_EQ(word, 0x4110);
}

TEST_F(DebuggerWindowTest, AProgramCloseWhileTheCommandBoxIsOpenReachesTheMainLoop) {
  OpenSh4Debugger();
  ASSERT_TRUE(Sh4DebuggerOpen());
  const Uint32 window = DebuggerWindowId();
  g_realBox = g_editTextHost;
  ASSERT_NE(g_realBox, nullptr);
  g_editTextHost = WatchedBox;
  g_boxRuns = 0;

  TScript script;
  script.events.push_back(Key(window, SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN));
  script.events.push_back(Key(window, SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN));
  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  script.boxStart = script.events.size();  // the close comes while the box runs
  script.events.push_back(quit);
  const SDL_TimerID timer = SDL_AddTimer(100, PushNext, &script);
  ASSERT_NE(timer, 0);
  const double startCpu = OwnCpuSeconds();
  while (g_running && Patient(startCpu)) {
    PumpMessages();
    RunSh4DebuggerTurn();
    SDL_Delay(5);
  }
  SDL_RemoveTimer(timer);
  EXPECT_EQ(g_boxRuns, 1);
  EXPECT_FALSE(g_boxResult);  // a cancel, and no command
  EXPECT_EQ(g_running, 0);     // the main loop ends, with its saves
  EXPECT_EQ(machine_->cpu->pc, kBase);
}

// The ARM7 debugger opens in the same window beside the SH-4's, leaves the
// keys to the SH-4 window at first, and its fast run, ticked by the host,
// stops where it was told without writing sound RAM.
TEST_F(DebuggerWindowTest, TheArm7DebuggerSharesTheWindowAndStopsAtItsAddress) {
  // mov r0, #0; add r0, r0, #1; cmp r0, #0x100; bne 4; b .
  const uint32_t code[] = {0xe3a00000, 0xe2800001, 0xe3500c01, 0x1afffffc, 0xeafffffe};
  memset(g_waveRam, 0, 0x100);
  memcpy(g_waveRam, code, sizeof code);
  // The SH-4 after its first instruction: bra $ ; nop, a run without a stop
  // (a stop of the SH-4 would end the ARM7's run).
  machine_->LoadCode(kBase + 2, {0xAFFE, 0x0009});
  CArm7* const savedArm7 = g_arm7;
  CArm7 arm7;
  arm7.Init();
  arm7.running = 1;
  g_arm7 = &arm7;

  OpenSh4Debugger();
  ASSERT_TRUE(Sh4DebuggerOpen());
  ASSERT_NE(g_activeArm7Debugger, nullptr);
  EXPECT_EQ(g_activeArm7Debugger->title(), "DEBUG Arm7 StepOver");
  const Uint32 window = DebuggerWindowId();
  TScript script;
  script.events.push_back(Key(window, SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10));
  script.events.push_back(Key(window, SDL_KEYUP, SDLK_F10, SDL_SCANCODE_F10));
  const SDL_TimerID timer = SDL_AddTimer(100, PushNext, &script);
  ASSERT_NE(timer, 0);
  double startCpu = OwnCpuSeconds();
  while (machine_->cpu->pc == kBase && Patient(startCpu)) {
    PumpMessages();
    RunSh4DebuggerTurn();
    SDL_Delay(5);
  }
  SDL_RemoveTimer(timer);
  EXPECT_EQ(machine_->cpu->pc, kBase + 2);  // F10 went to the SH-4 window
  EXPECT_EQ(arm7.nextPC, 0u);

  g_activeArm7Debugger->ExecuteCommand("F 10");
  EXPECT_EQ(g_activeSh4Debugger->mode(), E_SH4_DEBUG_FAST_BREAKPOINT);
  startCpu = OwnCpuSeconds();
  while (g_activeArm7Debugger->mode() != E_ARM7_DEBUG_STEP && Patient(startCpu)) {
    PumpMessages();
    RunSh4DebuggerTurn();
  }
  EXPECT_EQ(g_activeArm7Debugger->mode(), E_ARM7_DEBUG_STEP);
  EXPECT_EQ(arm7.nextPC, 0x10u);
  EXPECT_EQ(arm7.regs[0], 0x100u);
  EXPECT_NE(g_activeSh4Debugger->mode(), E_SH4_DEBUG_FAST_BREAKPOINT);
  EXPECT_EQ(0, memcmp(g_waveRam, code, sizeof code));

  CloseSh4Debugger();
  EXPECT_EQ(g_activeArm7Debugger, nullptr);
  g_arm7 = savedArm7;
}

}  // namespace
