#include "shell/main_window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/close_request.h"
#include "platform/cpu_features.h"
#include "platform/fp_control.h"
#include "platform/input_devices.h"
#include "platform/message_box.h"
#include "shell/boot.h"
#include "shell/controls_dialog.h"
#include "shell/debug_view.h"
#include "shell/dialogs.h"
#include "shell/menu_keys.h"
#include "shell/pictures.h"

const char kMainWindowTitle[] = "Tolvena Dirid v0.1";

SDL_Window* g_hWnd = nullptr;
void* g_glContext = nullptr;
unsigned g_hSplashBitmap = 0;
uint8_t g_running = 0;

namespace {

// The window's ground (the system's window colour): white.
constexpr float kBackground[3] = {1.0f, 1.0f, 1.0f};
// ImGui's built-in font at its own size; the menu bar is this plus the
// frame padding above and below.
constexpr float kMenuFontPixels = 13.0f;
// How long a turn without an emulated frame waits for events.
constexpr unsigned kIdleWaitMilliseconds = 15;

struct TWindowState {
  bool imgui = false;      // the ImGui context exists
  bool imguiSdl = false;   // its SDL2 back end is set up
  bool imguiGl = false;    // its OpenGL 3 back end is set up
  GLuint pictureTexture = 0;
  GLuint pictureFramebuffer = 0;
  GLuint splashFramebuffer = 0;
  bool pictureCleared = false;  // the picture area turned black at "Init"
  bool drawing = false;         // between ImGui's NewFrame and its Render
  bool fences = false;          // the context has fence objects (OpenGL 3.2)
  GLsync presentedFrame = nullptr;  // the GL work of the last shown frame
  float menuBarHeight = 0;
  // The menu bar's keyboard state: the menu open (its index, -1 none, as the
  // last frame left it and the keys since changed it), the menu a key asked
  // to open at the next frame (-1 none), and a key's request to close it.
  int openMenu = -1;
  int menuToOpen = -1;
  bool closeMenu = false;
  SDL_Surface* icon = nullptr;
  // The floating-point state of the host code (SDL, ImGui, OpenGL), put back
  // after guest code set its own.
  uint32_t hostMxcsr = kMxcsrRoundNearest;
  uint16_t hostX87 = 0x037F;
};

TWindowState g_window;
std::deque<int> g_postedCommands;
// The test switches' turns: the turns of the main loop and of message boxes
// counted, the turn at which the program is asked to close and the one it
// reports on stdout (0: never).
long g_eventTurns = 0;
long g_quitAfterTurns = 0;
long g_markTurn = 0;
// A message box is open (its turns count towards the quit).
bool g_messageBoxOpen = false;

void RestoreHostFpState() {
  SetMxcsr(g_window.hostMxcsr);
  SetX87Control(g_window.hostX87);
}

const char* BootKindText(TBootKind kind) {
  switch (kind) {
    case E_BOOT_PROGRAM_FILE: return "program file";
    case E_BOOT_DISC_IMAGE: return "disc image";
    case E_BOOT_DRIVE: return "drive";
    default: return "nothing";
  }
}

// One line on stdout telling what "Init" booted.
void PrintBootSummary() {
  const TBootReport& r = g_bootReport;
  printf("booted %s %s", BootKindText(r.kind), r.source.c_str());
  if (r.kind == E_BOOT_PROGRAM_FILE) {
    printf(": %u bytes at 0x%08X", r.loadedBytes, kLoadAddress);
    if (r.headerSkipped) printf(" (header skipped)");
  } else if (r.kind == E_BOOT_DISC_IMAGE) {
    if (r.loadedBytes)
      printf(": 1ST_READ.BIN, %u bytes at 0x%08X", r.loadedBytes, kLoadAddress);
    else
      printf(": nothing loaded");
  }
  if (r.ipBinLoaded) printf(", IP.BIN %u bytes at 0x%08X", r.ipBinBytes, kIpBinAddress);
  printf(", start PC 0x%08X\n", r.startPc);
  fflush(stdout);
}

// The menu bar: "&Options" and "&Help", their letters underlined.
const std::vector<TMenu>& MenuBar() {
  static const std::vector<TMenu> bar = {
      {"&Options",
       {{"Init", E_CMD_INIT},
        {"ConfigureControls", E_CMD_CONFIGURE_CONTROLS},
        {"ConfigureDrive", E_CMD_CONFIGURE_DRIVE},
        {"E&xit", E_CMD_EXIT}}},
      {"&Help", {{"&About ...", E_CMD_ABOUT}}},
  };
  return bar;
}

// A key pressed on the main window, for the menu bar's access keys: the
// menu opens at the next frame; an item picked is carried out after it.
void HandleMenuKey(const SDL_KeyboardEvent& key) {
  if (key.repeat || !g_hWnd || key.windowID != SDL_GetWindowID(g_hWnd)) return;
  const TMenuKeyAction action =
      MenuKeyAction(MenuBar(), g_window.openMenu, key.keysym.sym,
                    (key.keysym.mod & KMOD_ALT) != 0, (key.keysym.mod & KMOD_CTRL) != 0);
  if (action.openMenu >= 0) {
    g_window.menuToOpen = g_window.openMenu = action.openMenu;
    g_window.closeMenu = false;
  }
  if (action.closeMenu) {
    g_window.closeMenu = true;
    g_window.openMenu = -1;
  }
  if (action.command) PostCommand(action.command);
}

bool IsCloseRequest(const SDL_Event& e) {
  if (e.type == SDL_QUIT) return true;
  return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
         g_hWnd && e.window.windowID == SDL_GetWindowID(g_hWnd);
}

// One more turn of the main loop or of a message box for the test switches'
// mark and quit.
void CountTurnTowardsQuit() {
  if (g_markTurn <= 0 && g_quitAfterTurns <= 0) return;
  if (g_markTurn > 0 && g_eventTurns == g_markTurn) {
    printf("turn %ld\n", g_markTurn);
    fflush(stdout);
  }
  if (g_quitAfterTurns > 0 && g_eventTurns == g_quitAfterTurns) RequestClose();
  ++g_eventTurns;
}

// One turn of an event loop (the main loop's or a dialog's): reads every
// pending event.  A close event becomes the program's close request.  False
// once the program is asked to end, by an event or otherwise (a signal, the
// test switch's count of turns).  `menuKeys`: the menu bar takes its access
// keys (not while a dialog is open).
bool ReadEvents(bool menuKeys) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The debugger's window has its own ImGui and its own keys.
    if (DebugViewTakesEvent(e)) continue;
    if (g_window.imguiSdl) ImGui_ImplSDL2_ProcessEvent(&e);
    if (menuKeys && e.type == SDL_KEYDOWN) HandleMenuKey(e.key);
    HandleInputEvent(e);
    if (IsCloseRequest(e)) {
      RequestClose();
      break;
    }
  }
  return !CloseRequested();
}

int OpenGlMajorVersion() {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return version ? atoi(version) : 0;
}

// A texture of `width` x `height` with a framebuffer object drawing into it.
bool CreateTextureTarget(int width, int height, GLenum format,
                         const void* pixels, GLuint* texture,
                         GLuint* framebuffer) {
  glGenTextures(1, texture);
  glBindTexture(GL_TEXTURE_2D, *texture);
  // Scaled by whole pixels.  (Mesa's llvmpipe run through qemu-i386 faults
  // when it filters large quads of these textures linearly.)
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RGB ? GL_RGB8 : GL_RGBA8, width,
               height, 0, format, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                         *texture, 0);
  bool complete =
      glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

// The picture area's content while the renderer does not draw it: the
// splash picture on the window's ground until "Init", then black.  The
// splash texture holds its top row first, which is OpenGL's bottom row, so
// it is copied upside down.
void PaintPictureArea() {
  if (g_started && g_window.pictureCleared) return;
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_window.pictureFramebuffer);
  glViewport(0, 0, kScreenWidth, kScreenHeight);
  if (g_started) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    g_window.pictureCleared = true;
  } else {
    glClearColor(kBackground[0], kBackground[1], kBackground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const int top = kScreenHeight - kSplashY;  // in OpenGL's upward rows
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g_window.splashFramebuffer);
    glBlitFramebuffer(0, 0, kSplashWidth, kSplashHeight, kSplashX, top,
                      kSplashX + kSplashWidth, top - kSplashHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The window's ground.  The picture area is then drawn by ImGui as an image
// scaled into the window below the menu bar: a textured quad, which the
// rasteriser clips to the real drawable even while a resize is under way.
void ClearWindow() {
  int drawW = 0, drawH = 0;
  SDL_GL_GetDrawableSize(g_hWnd, &drawW, &drawH);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawW, drawH);
  glClearColor(kBackground[0], kBackground[1], kBackground[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// The picture area behind every ImGui window.  The target's first row is
// OpenGL's bottom row, so the image is taken upside down.
void DrawPictureArea() {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  const float top = g_window.menuBarHeight;
  if (size.x <= 0 || size.y <= top) return;
  ImGui::GetBackgroundDrawList()->AddImage(
      reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_window.pictureTexture)),
      ImVec2(0, top), ImVec2(size.x, size.y), ImVec2(0, 1), ImVec2(1, 0));
}

// The menu bar, with the access keys' letters underlined.  A menu that a
// key opened is opened here as ImGui opens one on a click: as the bar's
// popup of that label.
void DrawMenuBar() {
  if (!ImGui::BeginMainMenuBar()) return;
  g_window.menuBarHeight = ImGui::GetWindowSize().y;
  const std::vector<TMenu>& bar = MenuBar();
  int open = -1;
  for (size_t m = 0; m < bar.size(); ++m) {
    if (g_window.menuToOpen == static_cast<int>(m))
      ImGui::OpenPopup(ShownLabel(bar[m].label).c_str());
    if (!BeginMenuWithAccessKey(bar[m].label)) continue;
    if (g_window.closeMenu)
      ImGui::CloseCurrentPopup();
    else
      open = static_cast<int>(m);
    for (const TMenuItem& item : bar[m].items)
      if (MenuItemWithAccessKey(item.label)) PostCommand(item.command);
    ImGui::EndMenu();
  }
  g_window.openMenu = open;
  g_window.menuToOpen = -1;
  g_window.closeMenu = false;
  ImGui::EndMainMenuBar();
}

// Waits until the GL work of the last shown frame is done.  Nothing else
// waits for it: without a display's refresh to wait for (swap interval 0,
// or Mesa's software rasteriser under the offscreen driver), quick turns of
// the main loop would queue frames without bound.
void WaitForPresentedFrame() {
  if (!g_window.presentedFrame) return;
  // Bounded, so that a stuck driver cannot stop the program from ending.
  constexpr GLuint64 kTimeoutNanoseconds = 1000000000;
  glClientWaitSync(g_window.presentedFrame, GL_SYNC_FLUSH_COMMANDS_BIT, kTimeoutNanoseconds);
  glDeleteSync(g_window.presentedFrame);
  g_window.presentedFrame = nullptr;
}

// Shows the frame drawn; the next frame waits for its GL work.
void PresentFrame() {
  SDL_GL_SwapWindow(g_hWnd);
  if (g_window.fences)
    g_window.presentedFrame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  else
    glFinish();
}

// One frame: the menu bar and `dialog` (if any) as ImGui windows, drawn over
// the picture area.
void DrawFrame(const std::function<void()>& dialog, bool present) {
  WaitForPresentedFrame();
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  g_window.drawing = true;
  DrawMenuBar();
  DrawPictureArea();
  if (dialog) dialog();
  ImGui::Render();
  g_window.drawing = false;
  PaintPictureArea();
  ClearWindow();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (present) PresentFrame();
}

void DispatchPostedCommands() {
  while (g_running && !g_postedCommands.empty()) {
    int command = g_postedCommands.front();
    g_postedCommands.pop_front();
    DispatchCommand(command);
  }
}

}  // namespace

uint32_t GetCpuFeatures() {
  // Linux saves the SSE registers of every process that has them, so the
  // processor's word is the whole answer.
  return CpuHasSse() ? kCpuFeatureSse : 0;
}

void RequireSse(uint32_t features) {
  if (!(features & kCpuFeatureSse)) FatalError("your cpu doesn't support SSE");
}

void RegisterMainWindowClass() {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  if (!g_window.icon) {
    const TPicture& icon = IconPicture();
    g_window.icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(icon.data.data()), icon.width, icon.height, 32,
        icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  }
}

bool CreateMainWindow(std::string* error) {
  g_window.hostMxcsr = GetMxcsr();
  g_window.hostX87 = GetX87Control();

  // ImGui first: the menu bar's height sets the window's.
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  g_window.imgui = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the working directory
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImFontConfig font;
  font.SizePixels = kMenuFontPixels;
  io.Fonts->AddFontDefault(&font);
  g_window.menuBarHeight = kMenuFontPixels + 2.0f * ImGui::GetStyle().FramePadding.y;

  g_hWnd = SDL_CreateWindow(
      kMainWindowTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
      kScreenWidth, kScreenHeight + static_cast<int>(g_window.menuBarHeight),
      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!g_hWnd) {
    *error = std::string("can't create the main window: ") + SDL_GetError();
    return false;
  }
  if (g_window.icon) SDL_SetWindowIcon(g_hWnd, g_window.icon);

  g_glContext = SDL_GL_CreateContext(g_hWnd);
  if (!g_glContext || SDL_GL_MakeCurrent(g_hWnd, g_glContext) != 0) {
    *error = std::string("can't create the OpenGL context: ") + SDL_GetError();
    return false;
  }
  // Frames are shown as soon as they are drawn, without waiting for the
  // display's refresh.
  SDL_GL_SetSwapInterval(0);
  if (OpenGlMajorVersion() < 3) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    *error = std::string("can't create the OpenGL context: OpenGL 3.0 is "
                         "needed, the driver gives ") +
             (version ? version : "none");
    return false;
  }

  int minor = 0;
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  g_window.fences = OpenGlMajorVersion() > 3 || minor >= 2;

  g_window.imguiSdl = ImGui_ImplSDL2_InitForOpenGL(g_hWnd, g_glContext);
  g_window.imguiGl = g_window.imguiSdl && ImGui_ImplOpenGL3_Init("#version 130");
  if (!g_window.imguiGl) {
    *error = "can't create the OpenGL context: the menu's drawing cannot start";
    return false;
  }

  GLuint splash = 0;
  const TPicture& picture = SplashPicture();
  bool targets =
      CreateTextureTarget(kScreenWidth, kScreenHeight, GL_RGBA, nullptr,
                          &g_window.pictureTexture, &g_window.pictureFramebuffer) &&
      CreateTextureTarget(picture.width, picture.height, GL_RGB,
                          picture.data.data(), &splash,
                          &g_window.splashFramebuffer);
  g_hSplashBitmap = splash;
  if (!targets) {
    *error = "can't create the OpenGL context: no off-screen picture target";
    return false;
  }
  g_window.pictureCleared = false;

  SDL_ShowWindow(g_hWnd);
  return true;
}

void DestroyMainWindow() {
  if (g_window.imguiGl) ImGui_ImplOpenGL3_Shutdown();
  if (g_window.imguiSdl) ImGui_ImplSDL2_Shutdown();
  if (g_window.imgui) ImGui::DestroyContext();
  g_window.imgui = g_window.imguiSdl = g_window.imguiGl = false;

  if (g_glContext) {
    SDL_GL_MakeCurrent(g_hWnd, g_glContext);
    WaitForPresentedFrame();
    if (g_window.pictureFramebuffer) glDeleteFramebuffers(1, &g_window.pictureFramebuffer);
    if (g_window.splashFramebuffer) glDeleteFramebuffers(1, &g_window.splashFramebuffer);
    if (g_window.pictureTexture) glDeleteTextures(1, &g_window.pictureTexture);
    GLuint splash = g_hSplashBitmap;
    if (splash) glDeleteTextures(1, &splash);
    SDL_GL_MakeCurrent(g_hWnd, nullptr);
    SDL_GL_DeleteContext(g_glContext);
  }
  g_window.pictureFramebuffer = g_window.splashFramebuffer = 0;
  g_window.pictureTexture = 0;
  g_hSplashBitmap = 0;
  g_glContext = nullptr;

  if (g_hWnd) SDL_DestroyWindow(g_hWnd);
  g_hWnd = nullptr;
  if (g_window.icon) SDL_FreeSurface(g_window.icon);
  g_window.icon = nullptr;
  g_postedCommands.clear();
  g_window.openMenu = g_window.menuToOpen = -1;
  g_window.closeMenu = false;
}

void PostCommand(int command) { g_postedCommands.push_back(command); }

void DispatchCommand(int command) {
  switch (command) {
    case E_CMD_ABOUT:
      RunAboutDialog();
      break;
    case E_CMD_EXIT:
      // The loop ends at once, as for the close box; the window itself goes
      // last, at teardown.
      RequestClose();
      g_running = 0;
      break;
    case E_CMD_INIT: {
      const bool wasStarted = g_started != 0;
      FrontEndInit();
      // The CPU's reset loads the guest's rounding mode; the host's code
      // (ImGui, OpenGL) runs in its own.
      RestoreHostFpState();
      // The picture turns black now, not at the next frame, which would
      // paint over a picture the renderer presented meanwhile.
      PaintPictureArea();
      if (!wasStarted && g_started) PrintBootSummary();
      break;
    }
    case E_CMD_CONFIGURE_CONTROLS:
      ConfigureControls();
      break;
    case E_CMD_CONFIGURE_DRIVE:
      RunSelectDriveDialog();
      break;
    default:
      break;
  }
}

void PumpMessages() {
  if (!g_running) return;
  CountTurnTowardsQuit();
  if (!ReadEvents(true)) {
    g_running = 0;
    return;
  }
  DrawFrame(nullptr, true);
  DispatchPostedCommands();
}

void WaitForEvents() { SDL_WaitEventTimeout(nullptr, kIdleWaitMilliseconds); }

void SetQuitAfterTurns(long turns) {
  g_quitAfterTurns = turns;
  g_eventTurns = 0;
}

void SetMarkTurn(long turn) { g_markTurn = turn; }

int RunModal(const char* title, const std::function<int()>& dialogProc) {
  int result = 0;
  bool opened = false;
  while (!result) {
    if (g_messageBoxOpen) CountTurnTowardsQuit();
    if (!ReadEvents(false)) g_running = 0;
    if (!g_running) return E_ID_CANCEL;
    DrawFrame(
        [&] {
          if (!opened) {
            ImGui::OpenPopup(title);
            opened = true;
          }
          ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(),
                                  ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
          bool open = true;
          if (ImGui::BeginPopupModal(title, &open,
                                     ImGuiWindowFlags_AlwaysAutoResize |
                                         ImGuiWindowFlags_NoSavedSettings)) {
            int id = dialogProc();
            if (id) {
              result = id;
              ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
          } else if (!open || !ImGui::IsPopupOpen(title)) {
            result = E_ID_CANCEL;  // the dialog's close box
          }
        },
        true);
    if (!result) WaitForEvents();
  }
  return result;
}

bool ShowMessageInWindow(const char* caption, const char* text, int icon) {
  if (!g_hWnd || !g_window.imguiGl || g_window.drawing) return false;
  const uint32_t callerMxcsr = GetMxcsr();
  const uint16_t callerX87 = GetX87Control();
  RestoreHostFpState();
  // The box opens also after the loop ended (a failed save at exit); a close
  // request while it is open ends it, and the program then ends as well.
  const uint8_t running = g_running;
  const bool nested = g_messageBoxOpen;
  g_running = 1;
  g_messageBoxOpen = true;
  RunMessageDialog(caption, text, icon);
  g_messageBoxOpen = nested;
  g_running = running && g_running;
  SetMxcsr(callerMxcsr);
  SetX87Control(callerX87);
  return true;
}

void DrawMainWindow(bool present) { DrawFrame(nullptr, present); }

bool ReadWindowPixels(std::vector<uint8_t>* rgb, int* width, int* height) {
  if (!g_hWnd || !g_glContext) return false;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(g_hWnd, &w, &h);
  if (w <= 0 || h <= 0) return false;
  std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 3);
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
  rgb->resize(rows.size());
  const size_t stride = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y)
    std::copy(rows.begin() + (h - 1 - y) * stride,
              rows.begin() + (h - y) * stride, rgb->begin() + y * stride);
  *width = w;
  *height = h;
  return glGetError() == GL_NO_ERROR;
}

int MenuBarHeight() { return static_cast<int>(g_window.menuBarHeight + 0.5f); }

unsigned PictureTargetFramebuffer() { return g_window.pictureFramebuffer; }
