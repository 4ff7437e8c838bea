/*
 * Runs the debugger's second SDL window with its own ImGui context over the main window's GL
 * context; every entry point switches the ImGui context and the current GL window to the
 * debugger's and back to the main ones. DebugViewTakesEvent feeds the window's events to ImGui and
 * queues debugger keys; DeliverDebugViewKeys later hands those keys to the focused debugger
 * window, and DrawDebugView draws each visible CDebugWindow from its cells. While the view is
 * open, RunEditTextBox serves as the debugger's text box through g_editTextHost.
 */
#include "shell/debug_view.h"

// Makes SDL_opengl.h declare extension functions such as glBindFramebuffer, which is called
// directly below.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <deque>
#include <utility>

#include "debugger/debug_window.h"
#include "shell/main_window.h"

namespace {

constexpr int kDesktopWidth = 1100;
constexpr int kDesktopHeight = 800;
// Debugger windows on grey, as their cells expect.
const ImVec4 kGrey(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f);

struct TDebugView {
  SDL_Window* window = nullptr;
  ImGuiContext* imgui = nullptr;
  // Whether each ImGui backend started, so that closing shuts down only the ones that did.
  bool imguiSdl = false;
  bool imguiGl = false;
  bool closeRequested = false;
  // The debugger window ImGui last reported focused; it can outlive its window, so it is checked
  // against the list before use.
  CDebugWindow* focused = nullptr;
  std::deque<std::pair<int, bool>> keys;  // key, Ctrl held
};

TDebugView g_view;

// The key codes the debugger windows act on; 0 for the others.
int DebugKeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_PAGEUP: return E_DEBUG_KEY_PAGE_UP;
    case SDLK_PAGEDOWN: return E_DEBUG_KEY_PAGE_DOWN;
    case SDLK_UP: return E_DEBUG_KEY_UP;
    case SDLK_DOWN: return E_DEBUG_KEY_DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return E_DEBUG_KEY_ENTER;
    case SDLK_ESCAPE: return E_DEBUG_KEY_ESCAPE;
    case SDLK_F5: return E_DEBUG_KEY_F5;
    case SDLK_F6: return E_DEBUG_KEY_F6;
    case SDLK_F8: return E_DEBUG_KEY_F8;
    case SDLK_F10: return E_DEBUG_KEY_F10;
    case SDLK_b: return E_DEBUG_KEY_B;
    default: return 0;
  }
}

// A COLORREF (0x00BBGGRR) as ImGui's packed colour, which has the same byte
// order with alpha on top.
ImU32 ColourOf(uint32_t colorref) { return colorref | 0xFF000000u; }

// A linear walk over the live windows, the only test that a stored pointer still names one.
bool IsListed(const CDebugWindow* w) {
  for (const CDebugWindow* listed : CDebugWindow::All())
    if (listed == w) return true;
  return false;
}

// One debugger window as an ImGui window named by its title, identified by
// its caption.
void DrawDebugWindow(CDebugWindow* w) {
  // FirstUseEver applies the window's own position and size once; later moves and resizes by the
  // user stay with ImGui.
  ImGui::SetNextWindowPos(ImVec2(static_cast<float>(w->x()), static_cast<float>(w->y())),
                          ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(w->width()), static_cast<float>(w->height())),
                           ImGuiCond_FirstUseEver);
  if (w->TakeFocusRequest()) ImGui::SetNextWindowFocus();
  // ImGui takes the part after "###" as the ID, so a changing title keeps the same window.
  const std::string name = w->title() + "###" + w->caption();
  bool open = true;
  const bool shown = ImGui::Begin(name.c_str(), &open,
                                  ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
  // Checked whatever Begin returned, so the focus follows even when nothing is drawn.
  if (ImGui::IsWindowFocused()) g_view.focused = w;
  if (shown) {
    const ImVec2 size = ImGui::GetContentRegionAvail();
    // The window learns the content area's size before its cells are read.
    w->Resize(static_cast<int>(size.x), static_cast<int>(size.y));
    // The built-in font is monospace: the width of a digit is every width.
    w->SetFont(static_cast<int>(ImGui::CalcTextSize("0").x + 0.5f),
               static_cast<int>(ImGui::GetTextLineHeight() + 0.5f), false);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (const TDebugCell& cell : w->Cells()) {
      // Rows are whole lines: row 3 with a line height of 13 starts 39 pixels below the content
      // origin.
      const float y = origin.y + static_cast<float>(cell.row * w->lineHeight());
      // A non-zero bar paints the whole line across the client width behind the text.
      if (cell.bar)
        draw->AddRectFilled(ImVec2(origin.x, y),
                            ImVec2(origin.x + static_cast<float>(w->clientWidth()), y + static_cast<float>(w->lineHeight())),
                            ColourOf(cell.bar));
      draw->AddText(ImVec2(origin.x + static_cast<float>(cell.column * w->columnWidth()), y),
                    ColourOf(cell.colour), cell.text.c_str());
    }
  }
  ImGui::End();
  // The title bar's close button only hides the window.
  if (!open) w->Hide();
}

// The command box: a blocking loop of both windows' frames, as the shell's
// dialogs are.  A close request of the program ends it as a cancel and stays
// with the main loop.
bool RunEditTextBox(std::string* text, const char* caption, int x, int y, int width, int height) {
  // InputText keeps at most 511 characters of the command.
  char buffer[512] = "";
  // -1 while the box is open, 1 on Enter, 0 on Escape or its close button.
  int result = -1;
  bool first = true;
  while (result < 0) {
    PumpMessages();
    if (!g_running || !g_view.window) return false;
    DrawDebugView([&] {
      ImGui::SetNextWindowPos(ImVec2(static_cast<float>(x), static_cast<float>(y)), ImGuiCond_Always);
      ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)), ImGuiCond_Always);
      bool open = true;
      // Focus goes to the box and its field on the first frame only, so later clicks elsewhere are
      // not undone.
      if (first) ImGui::SetNextWindowFocus();
      if (ImGui::Begin(caption, &open, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                                           ImGuiWindowFlags_NoResize)) {
        if (first) ImGui::SetKeyboardFocusHere();
        ImGui::SetNextItemWidth(-1);
        if (ImGui::InputText("##text", buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue))
          result = 1;
        else if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
          result = 0;
      }
      ImGui::End();
      if (!open) result = 0;
      first = false;
    });
    g_view.keys.clear();  // keys typed into the box are the box's
    // Blocks until the next event rather than drawing in a busy loop.
    if (result < 0) WaitForEvents();
  }
  if (result == 1) *text = buffer;
  return result == 1;
}

}  // namespace

bool DebugViewOpen() { return g_view.window != nullptr; }

bool OpenDebugView(std::string* error) {
  if (g_view.window) return true;
  if (!g_hWnd || !g_glContext) {
    *error = "the debugger needs the main window";
    return false;
  }
  g_view.window = SDL_CreateWindow("Tolvena Dirid debugger", SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, kDesktopWidth, kDesktopHeight,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (!g_view.window) {
    *error = std::string("can't create the debugger window: ") + SDL_GetError();
    return false;
  }
  // The main context is restored afterwards, since setting up this one makes it current.
  ImGuiContext* mainContext = ImGui::GetCurrentContext();
  g_view.imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(g_view.imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = kGrey;
  // The backends start with the debugger window current on the shared GL context; the main window
  // is made current again straight after.
  SDL_GL_MakeCurrent(g_view.window, g_glContext);
  g_view.imguiSdl = ImGui_ImplSDL2_InitForOpenGL(g_view.window, g_glContext);
  g_view.imguiGl = g_view.imguiSdl && ImGui_ImplOpenGL3_Init("#version 130");
  SDL_GL_MakeCurrent(g_hWnd, g_glContext);
  ImGui::SetCurrentContext(mainContext);
  if (!g_view.imguiGl) {
    *error = "can't create the debugger window: its drawing cannot start";
    // Closing undoes whatever was made, guided by the two backend flags.
    CloseDebugView();
    return false;
  }
  g_view.closeRequested = false;
  g_view.focused = nullptr;
  g_editTextHost = RunEditTextBox;
  return true;
}

void CloseDebugView() {
  // Unhooks the text box only if it is still this one.
  if (g_editTextHost == RunEditTextBox) g_editTextHost = nullptr;
  if (g_view.imgui) {
    ImGuiContext* mainContext = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(g_view.imgui);
    if (g_view.window && g_glContext) SDL_GL_MakeCurrent(g_view.window, g_glContext);
    if (g_view.imguiGl) ImGui_ImplOpenGL3_Shutdown();
    if (g_view.imguiSdl) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(g_view.imgui);
    // If the debugger context was the current one, no context is left current rather than a
    // destroyed one.
    ImGui::SetCurrentContext(mainContext == g_view.imgui ? nullptr : mainContext);
    if (g_hWnd && g_glContext) SDL_GL_MakeCurrent(g_hWnd, g_glContext);
  }
  if (g_view.window) SDL_DestroyWindow(g_view.window);
  // Every field goes back to its default, the key queue and the focus included.
  g_view = TDebugView();
}

// Returns true only for a windowed event type whose window is the debugger's; every other event is
// left to the caller.
bool DebugViewTakesEvent(const SDL_Event& e) {
  if (!g_view.window) return false;
  const Uint32 id = SDL_GetWindowID(g_view.window);
  Uint32 eventWindow = 0;
  switch (e.type) {
    case SDL_WINDOWEVENT: eventWindow = e.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: eventWindow = e.key.windowID; break;
    case SDL_TEXTINPUT: eventWindow = e.text.windowID; break;
    case SDL_MOUSEMOTION: eventWindow = e.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: eventWindow = e.button.windowID; break;
    case SDL_MOUSEWHEEL: eventWindow = e.wheel.windowID; break;
    default: return false;
  }
  if (eventWindow != id) return false;
  ImGuiContext* mainContext = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(g_view.imgui);
  ImGui_ImplSDL2_ProcessEvent(&e);
  // Read after ImGui has seen the event, so keys typed into a focused text field are not also
  // debugger keys.
  const bool typing = ImGui::GetIO().WantTextInput;
  ImGui::SetCurrentContext(mainContext);
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) g_view.closeRequested = true;
  if (e.type == SDL_KEYDOWN && !typing) {
    const int key = DebugKeyOf(e.key.keysym.sym);
    // Ctrl is sampled now, when the key is queued, not when it is delivered.
    if (key) g_view.keys.emplace_back(key, (SDL_GetModState() & KMOD_CTRL) != 0);
  }
  return true;
}

bool DebugViewCloseRequested() {
  // Reading clears the flag, so each close request is reported once.
  const bool requested = g_view.closeRequested;
  g_view.closeRequested = false;
  return requested;
}

void DeliverDebugViewKeys() {
  while (!g_view.keys.empty()) {
    const std::pair<int, bool> key = g_view.keys.front();
    g_view.keys.pop_front();
    CDebugWindow* target = g_view.focused;
    if (!target || !IsListed(target) || !target->visible()) {
      // Before ImGui has told a focus: the first window, the main one.
      target = CDebugWindow::All().empty() ? nullptr : CDebugWindow::All().front();
    }
    if (target) target->KeyDown(key.first, key.second);
    // A key can close the view, which empties the queue; nothing more is delivered.
    if (!g_view.window) return;  // the key ended the view
  }
}

// extra draws on top of the debugger windows in the same frame, as the text box does.
void DrawDebugView(const std::function<void()>& extra) {
  if (!g_view.window) return;
  ImGuiContext* mainContext = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(g_view.imgui);
  SDL_GL_MakeCurrent(g_view.window, g_glContext);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  if (g_view.focused && !IsListed(g_view.focused)) g_view.focused = nullptr;
  // A copy: drawing does not create windows, but keep the walk safe.
  const std::vector<CDebugWindow*> windows = CDebugWindow::All();
  // A window that asks for the focus comes last: a window that ImGui sees
  // for the first time takes the focus, and the last one keeps it.
  for (CDebugWindow* w : windows)
    if (w->visible() && !w->focusRequested()) DrawDebugWindow(w);
  for (CDebugWindow* w : windows)
    if (w->visible() && w->focusRequested()) DrawDebugWindow(w);
  if (extra) extra();
  ImGui::Render();
  int drawW = 0, drawH = 0;
  SDL_GL_GetDrawableSize(g_view.window, &drawW, &drawH);
  // A scissor rectangle left enabled would limit the clear to part of the window.
  glDisable(GL_SCISSOR_TEST);
  // Draws to the debugger window itself, not to a framebuffer the guest drawing may have left
  // bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The drawable size, which can differ from the window size on high-density displays.
  glViewport(0, 0, drawW, drawH);
  glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(g_view.window);
  // Guest code and the main window draw with the main window current.
  SDL_GL_MakeCurrent(g_hWnd, g_glContext);
  ImGui::SetCurrentContext(mainContext);
}
