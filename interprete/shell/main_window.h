// The main window: an SDL window with an OpenGL context, the menu bar drawn
// with Dear ImGui, the 640 x 480 picture area below it, the message pump and
// the modal loop of the dialogs.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

// The menu commands.  The menu posts them; DispatchCommand carries them out
// after the frame in which they were picked.
enum TMenuCommand {
  E_CMD_ABOUT = 104,                // "&Help" > "&About ..."
  E_CMD_EXIT = 105,                 // "&Options" > "E&xit"
  E_CMD_INIT = 32771,               // "&Options" > "Init"
  E_CMD_CONFIGURE_CONTROLS = 32772, // "&Options" > "ConfigureControls"
  E_CMD_CONFIGURE_DRIVE = 32774,    // "&Options" > "ConfigureDrive"
};

extern const char kMainWindowTitle[];  // "Tolvena Dirid v0.1"

// The emulated screen: the picture area's size before any resizing.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// Where the splash picture sits in the picture area until "Init".
constexpr int kSplashX = 60;
constexpr int kSplashY = 100;

// The main window and its OpenGL context (an SDL_GLContext); null until
// CreateMainWindow and after DestroyMainWindow.
extern SDL_Window* g_hWnd;
extern void* g_glContext;
// The splash picture as an OpenGL texture, painted into the picture area
// until "Init" and shown in the About box.
extern unsigned g_hSplashBitmap;
// The main loop runs while this is 1.
extern uint8_t g_running;

// Processor features; only kCpuFeatureSse is used.
constexpr uint32_t kCpuFeatureSse = 1u << 10;
uint32_t GetCpuFeatures();
// Ends the program (status 255) with "your cpu doesn't support SSE" when
// `features` lacks kCpuFeatureSse.
void RequireSse(uint32_t features);

// The window's look: its icon and the OpenGL attributes of its context.
void RegisterMainWindowClass();

// Creates the window "Tolvena Dirid v0.1" with a client area of 640 x 480
// below the menu bar, its OpenGL context, ImGui (which writes no ini file)
// and the picture area.  Needs SDL's video.  Returns false with a message
// in `error` when the window or a usable OpenGL context cannot be had; what
// was made is freed by DestroyMainWindow.
bool CreateMainWindow(std::string* error);

// Frees, in order, ImGui, the OpenGL objects, the context and the window.
// Safe to call at any stage, and more than once.
void DestroyMainWindow();

// Queues a menu command for DispatchCommand.
void PostCommand(int command);
// Carries out a menu command: the boot, the dialogs, leaving the loop.
void DispatchCommand(int command);

// Handles every pending event without waiting, draws the window once and
// carries out the commands picked meanwhile.  A close request (the close
// box, Exit, SIGINT or SIGTERM: platform/close_request.h) clears g_running.
void PumpMessages();

// Waits a little for events; the main loop calls it on turns without an
// emulated frame.
void WaitForEvents();

// The test switch TOLVENA_QUIT_AFTER: the program is asked to close at the
// turn after `turns` turns of the main loop and of message boxes (so that an
// open box, such as a fatal error's, gives way as well; a dialog's turns do
// not count); 0: never.
void SetQuitAfterTurns(long turns);

// The test switch TOLVENA_MARK_TURN: "turn N" on stdout at the turn after
// `turn` turns, counted as SetQuitAfterTurns counts them (a test's warm-up
// counted in frames); 0: never.
void SetMarkTurn(long turn);

// Runs a modal dialog as a nested loop of events and frames, with no
// emulation meanwhile.  `dialogProc` draws the dialog's contents each frame
// and returns 0 while it stays open, else the button id that ends it.  The
// dialog's close box, and a close request of the program (which also clears
// g_running), end it as Cancel (2).  Returns the ending id.
int RunModal(const char* title, const std::function<int()>& dialogProc);

// The message-box presenter of the window (see platform/message_box.h): the
// box runs as a modal dialog of the window, from anywhere outside the
// drawing of a frame, also inside an emulated frame (the host's
// floating-point state is put in place for it and the caller's put back) and
// after the main loop ended.  A close request while it is open ends it and
// clears g_running.  False when the window cannot show it now.
bool ShowMessageInWindow(const char* caption, const char* text, int icon);

// Draws one frame of the window: the picture area (the splash picture until
// "Init", then the emulated picture) and the menu bar; `present` shows it.
void DrawMainWindow(bool present);

// The window's current picture as rows of R, G, B from the top, read back
// after DrawMainWindow(false).
bool ReadWindowPixels(std::vector<uint8_t>* rgb, int* width, int* height);

// The height of the menu bar in window pixels.
int MenuBarHeight();

// The off-screen 640 x 480 target of the emulated picture (an OpenGL
// framebuffer object): the renderer draws here and the window scales it
// into the area below the menu bar.
unsigned PictureTargetFramebuffer();
