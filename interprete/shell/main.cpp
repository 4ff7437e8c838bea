// The program: splash, processor check, main window, configuration, main
// loop, saves and teardown.
//
// Test switches (environment variables; a user never needs them):
//   TOLVENA_NO_SPLASH_DELAY=1  show the splash picture without the wait
//   TOLVENA_AUTOINIT=1         pick "Init" once the main loop starts
//   TOLVENA_QUIT_AFTER=N       ask the program to close after N turns of the
//                              main loop (or of an open message box), as the
//                              close box does
//   TOLVENA_MARK_TURN=N        print "turn N" on stdout after N such turns
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine/machine.h"
#include "maple/input.h"
#include "memory/memory_map.h"
#include "platform/close_request.h"
#include "platform/host_files.h"
#include "platform/input_devices.h"
#include "platform/message_box.h"
#include "platform/signal_return.h"
#include "recompiler/recompiler.h"
#include "shell/boot.h"
#include "shell/config_file.h"
#include "shell/controls_dialog.h"
#include "shell/debugger_host.h"
#include "shell/main_window.h"
#include "shell/splash.h"

namespace {

void PrintUsage(const char* path) {
  const char* program = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
  printf(
      "usage: %s [\"OPTIONS\" [VALUE]]\n"
      "\n"
      "Opens the window \"Tolvena Dirid v0.1\"; Options > Init boots the\n"
      "machine as the options say.\n"
      "\n"
      "Only the first argument is searched for options; quote it to give\n"
      "several, e.g.  %s \"-file x.bin -ip_bin 1\"\n"
      "\n"
      "  -file NAME    boot a program file at 0x8C010000 (a 4096-byte header\n"
      "                is skipped when the file starts with DEADDEAD DEADDEAD);\n"
      "                a NAME ending in .iso is a disc image\n"
      "  -ip_bin 1     with -file: also load IP.BIN of the working directory\n"
      "                at 0x8C008000 and start at 0x8C008300\n"
      "  -drive L      without -file: boot the system ROM (dc_bios.bin) with\n"
      "                the CD drive L: (default from Options > ConfigureDrive)\n"
      "                as the disc source\n"
      "\n"
      "An option is written -NAME followed by one blank, colon or minus sign\n"
      "and its value (-file:x.bin); when NAME ends the first argument, the\n"
      "second argument is the value (%s -file \"my game.bin\").\n",
      program, program, program);
}

// True while guest code runs: a fatal stop then comes from what the guest
// did, and the flash and memory card are saved before the program ends.
bool g_inEmulationSlice = false;

// One emulated frame: guest code runs until the frame is complete.  Run puts
// the host's floating-point control words back before it returns.
void RunEmulationSlice() {
  g_inEmulationSlice = true;
  g_recompiler.Run();
  g_inEmulationSlice = false;
}

bool SwitchOn(const char* name) {
  const char* v = getenv(name);
  return v && *v && strcmp(v, "0") != 0;
}

long SwitchNumber(const char* name) {
  const char* v = getenv(name);
  return v ? strtol(v, nullptr, 10) : 0;
}

// One line (and a box where a display exists) naming the file and the
// reason; false when the save failed.
bool CheckSave(const char* name, int error) {
  if (!error) return true;
  std::string text = std::string("can't save ") + name + ": " + FileErrorText(error);
  ShowMessageBox("ERROR", text.c_str(), E_MESSAGE_ERROR);
  return false;
}

// The flash and the memory card (both are tried); false when one failed.
bool SaveImages() {
  const bool flash = CheckSave("dc_flash.bin", MemoryMap::SaveFlash());
  const bool card = CheckSave("vms.bin", MemoryMap::SaveMemoryCard());
  return flash && card;
}

// A fatal stop that the guest caused keeps the guest's flash and memory
// card, as the orderly exit does; a fatal boot error saves nothing.
void SaveBeforeFatalExit() {
  if (g_inEmulationSlice && g_started) SaveImages();
}

// The teardown, in an order that does not depend on static destructors: the
// debugger's windows, the emulated machine (its sound output first, whose
// thread ends before anything it reads goes, then the render device while
// its context exists), then ImGui, the OpenGL objects, the context, the
// window, the input devices, and SDL last.
void Teardown() {
  g_beforeFatalExit = nullptr;
  g_messageBoxPresenter = nullptr;
  CloseSh4Debugger();
  ResetMachine();
  DestroyMainWindow();
  CloseInputDevices();
  ReleaseSignalHandler(SIGINT);
  ReleaseSignalHandler(SIGTERM);
  SDL_Quit();
}

}  // namespace

int WinMain(const char* arg1, const char* arg2) {
  SetCommandLine(arg1, arg2);

  // SIGINT and SIGTERM become the close request, so that a kill ends the
  // loop through the orderly path, with the saves; the emulation and the
  // message boxes give way to it at once (SDL's own handlers would only
  // queue an event that the main loop reads between frames).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!CatchCloseSignals()) fprintf(stderr, "warning: SIGINT and SIGTERM are not caught\n");
  const bool video = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  // Their handlers return into the loop: with the thread's own storage.
  KeepThreadPointerInHandler(SIGINT);
  KeepThreadPointerInHandler(SIGTERM);
  const std::string videoError = video ? "" : SDL_GetError();
  if (video) ShowSplash(SwitchOn("TOLVENA_NO_SPLASH_DELAY") ? 0 : kSplashMilliseconds);

  RequireSse(GetCpuFeatures());

  RegisterMainWindowClass();
  std::string error;
  if (!video) error = "can't create the main window: " + videoError;
  if (!video || !CreateMainWindow(&error)) {
    ShowMessageBox("ERROR", error.c_str(), E_MESSAGE_ERROR);
    Teardown();
    return -1;
  }

  // From here on the window runs (its dialogs need g_running); a close
  // request clears it, also during the first start's dialog, and nothing
  // sets it back.
  g_running = 1;
  g_beforeFatalExit = SaveBeforeFatalExit;
  g_messageBoxPresenter = [](const char* caption, const char* text, TMessageIcon icon) {
    return ShowMessageInWindow(caption, text, icon);
  };

  // The input devices are set up here, and a first run (no configuration
  // file) opens the controller configuration, once input exists.
  InitInput(g_hWnd);
  const bool firstRun = !ReadConfigFile(kConfigFileName, g_driveName);
  if (firstRun && !SwitchOn("TOLVENA_NO_CONTROLS_DIALOG")) ConfigureControls();

  if (SwitchOn("TOLVENA_AUTOINIT")) PostCommand(E_CMD_INIT);
  SetQuitAfterTurns(SwitchNumber("TOLVENA_QUIT_AFTER"));
  SetMarkTurn(SwitchNumber("TOLVENA_MARK_TURN"));
  // TOLVENA_DEBUGGER=1: Init opens the SH-4 debugger.
  const bool debugger = SwitchOn("TOLVENA_DEBUGGER");
  bool debuggerOpened = false;

  // No frame limiter: once the machine runs, one emulated frame per turn,
  // as fast as frames complete.
  for (;;) {
    PumpMessages();
    if (!g_running) break;
    // One emulated frame per turn once the machine runs; until the boot has
    // built the recompiler a turn only waits for events.
    if (g_started && debugger && !debuggerOpened) {
      debuggerOpened = true;
      OpenSh4Debugger();
    }
    if (g_started && Sh4DebuggerOpen()) {
      // The debugger runs the processor: no frames meanwhile.
      g_inEmulationSlice = true;
      RunSh4DebuggerTurn();
      g_inEmulationSlice = false;
    } else if (g_started && g_recompiler.initialised) {
      RunEmulationSlice();
    } else {
      WaitForEvents();
    }
  }

  // Flash and memory card only for a booted machine; the configuration byte
  // always.  A save that fails is reported and makes the status 1.
  bool saved = true;
  if (g_started) saved = SaveImages();
  int configError = 0;
  WriteConfigFile(kConfigFileName, g_driveName, &configError);
  saved = CheckSave(kConfigFileName, configError) && saved;

  Teardown();
  return saved ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--help") == 0) {
    PrintUsage(argv[0]);
    return 0;
  }
  return WinMain(argc > 1 ? argv[1] : nullptr, argc > 2 ? argv[2] : nullptr);
}
