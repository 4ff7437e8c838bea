// The main window under SDL's offscreen video driver: its size, the menu
// bar, the splash picture in the picture area before "Init" and black after,
// scaling on resize, and the modal loop of the dialogs.
//
// Setting TOLVENA_SCREENSHOT_DIR keeps each checked picture there as a PPM
// file, to be looked at.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "boot_fixtures.h"
#include "program_run.h"
#include "x11_client.h"
#include "platform/close_request.h"
#include "platform/fp_control.h"
#include "recompiler/recompiler.h"
#include "shell/boot.h"
#include "shell/dialogs.h"
#include "shell/main_window.h"
#include "shell/pictures.h"

using namespace boot_test;

namespace {

struct TShot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

void KeepScreenshot(const TShot& shot, const char* name) {
  const char* dir = getenv("TOLVENA_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  std::string path = std::string(dir) + "/" + name + ".ppm";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
  fwrite(shot.rgb.data(), 1, shot.rgb.size(), f);
  fclose(f);
}

TShot Draw(const char* name) {
  TShot shot;
  DrawMainWindow(false);
  EXPECT_TRUE(ReadWindowPixels(&shot.rgb, &shot.width, &shot.height));
  KeepScreenshot(shot, name);
  return shot;
}

int Distance(const uint8_t* a, const uint8_t* b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

// Pixels of `shot` in the rectangle that differ from `expected(x, y)` by more
// than `tolerance` in some channel.
template <typename F>
int CountMismatches(const TShot& shot, int x0, int y0, int w, int h,
                    int tolerance, F expected) {
  int bad = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (Distance(shot.At(x, y), expected(x, y)) > tolerance) ++bad;
  return bad;
}

const uint8_t kWhite[3] = {255, 255, 255};
const uint8_t kBlack[3] = {0, 0, 0};

const uint8_t* SplashPixel(int x, int y) {
  const TPicture& p = SplashPicture();
  return &p.data[(static_cast<size_t>(y) * p.width + x) * 3];
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBootForTests();
    // A close request of an earlier test in this process is not this one's.
    ClearCloseRequestForTests();
    ASSERT_TRUE(dir_.ok());
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    RegisterMainWindowClass();
    std::string error;
    ASSERT_TRUE(CreateMainWindow(&error)) << error;
    g_running = 1;
  }
  void TearDown() override {
    DestroyMainWindow();
    SDL_Quit();
    ResetBootForTests();
    SetCommandLine(nullptr, nullptr);
    strcpy(g_driveName, "g:");
    g_running = 0;
    ClearCloseRequestForTests();
    SetMxcsr(kMxcsrRoundNearest);
  }
  CScratchDir dir_;
};

TEST_F(MainWindowTest, SplashBeforeInitBlackAfter) {
  const int bar = MenuBarHeight();
  EXPECT_GT(bar, 10);
  TShot before = Draw("before_init");
  ASSERT_EQ(before.width, kScreenWidth);
  ASSERT_EQ(before.height, kScreenHeight + bar);

  // The splash picture at (60, 100) of the picture area, on the window's
  // white ground; the loose tolerance allows for the copy's filtering.
  auto splash = [&](int x, int y) { return SplashPixel(x - kSplashX, y - bar - kSplashY); };
  EXPECT_LT(CountMismatches(before, kSplashX, bar + kSplashY, kSplashWidth,
                            kSplashHeight, 24, splash),
            kSplashWidth * kSplashHeight / 100);
  auto white = [](int, int) { return kWhite; };
  EXPECT_EQ(CountMismatches(before, 0, bar, kScreenWidth, kSplashY, 8, white), 0);
  EXPECT_EQ(CountMismatches(before, 0, bar + kSplashY + kSplashHeight + 1, kScreenWidth,
                            kScreenHeight - kSplashY - kSplashHeight - 1, 8, white),
            0);

  // The menu bar: its ground is not the window's, and its labels are dark.
  int dark = 0, ground = 0;
  for (int y = 0; y < bar; ++y)
    for (int x = 0; x < 200; ++x) {
      const uint8_t* p = before.At(x, y);
      if (p[0] + p[1] + p[2] < 200) ++dark;
      if (Distance(p, kWhite) > 16) ++ground;
    }
  EXPECT_GT(dark, 40) << "no menu labels";
  EXPECT_GT(ground, 200 * bar * 3 / 4) << "no menu bar";

  ASSERT_TRUE(WriteFile("demo.bin", ReadFile(std::string(TOLVENA_GUEST_DIR) + "/demo.bin")));
  SetCommandLine("-file demo.bin", nullptr);
  const uint32_t hostMxcsr = GetMxcsr();
  const uint16_t hostX87 = GetX87Control();
  DispatchCommand(E_CMD_INIT);
  ASSERT_EQ(g_started, 1);
  // Guest code's rounding mode stays out of the host's drawing. The sticky
  // exception flags (bits 0-5) are whatever earlier floating-point work left.
  constexpr uint32_t kMxcsrControlBits = ~0x3Fu;
  EXPECT_EQ(GetMxcsr() & kMxcsrControlBits, hostMxcsr & kMxcsrControlBits);
  EXPECT_EQ(GetX87Control(), hostX87);

  TShot after = Draw("after_init");
  auto black = [](int, int) { return kBlack; };
  EXPECT_EQ(CountMismatches(after, 0, bar, kScreenWidth, kScreenHeight, 0, black), 0);
  EXPECT_GT(std::count_if(after.rgb.begin(), after.rgb.begin() + bar * after.width * 3,
                          [](uint8_t v) { return v > 100; }),
            bar * after.width) << "the menu bar is gone";
}

TEST_F(MainWindowTest, PictureAreaScalesWithTheWindow) {
  // The offscreen driver's drawing surface keeps its first size; a window
  // system (xvfb-run with SDL_VIDEODRIVER=x11) resizes it.
  if (strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0)
    GTEST_SKIP() << "the offscreen video driver does not resize its surface";
  const int bar = MenuBarHeight();
  SDL_SetWindowSize(g_hWnd, 2 * kScreenWidth, 2 * kScreenHeight + bar);
  int w = 0, h = 0;
  // Bounded by time, not turns: on a loaded machine the server may take
  // seconds to answer.
  const Uint32 start = SDL_GetTicks();
  while ((w != 2 * kScreenWidth || h != 2 * kScreenHeight + bar) &&
         SDL_GetTicks() - start < 120000) {
    SDL_Delay(20);
    SDL_PumpEvents();
    SDL_GL_GetDrawableSize(g_hWnd, &w, &h);
  }
  DrawMainWindow(true);  // the driver takes the new size at a frame's end
  TShot shot = Draw("resized");
  ASSERT_EQ(shot.width, 2 * kScreenWidth);
  ASSERT_EQ(shot.height, 2 * kScreenHeight + bar);
  // Sample the middle of each doubled pixel, away from the filter's blend
  // at the picture's edges.
  int bad = 0;
  for (int y = 4; y < kSplashHeight - 4; y += 3)
    for (int x = 4; x < kSplashWidth - 4; x += 3)
      if (Distance(shot.At(2 * (kSplashX + x) + 1, bar + 2 * (kSplashY + y) + 1),
                   SplashPixel(x, y)) > 40)
        ++bad;
  EXPECT_LT(bad, (kSplashWidth / 3) * (kSplashHeight / 3) / 50);
}

// A key event on the main window, with the modifiers held at the time.
void PushKey(SDL_Scancode code, bool down, Uint16 mod = KMOD_NONE) {
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  e.key.windowID = SDL_GetWindowID(g_hWnd);
  SDL_PushEvent(&e);
}

// A key pressed and let go.
void PushTap(SDL_Scancode code) {
  PushKey(code, true);
  PushKey(code, false);
}

// Alt held down, `letter` pressed and let go, Alt let go.
void PushAltKey(SDL_Scancode letter) {
  PushKey(SDL_SCANCODE_LALT, true, KMOD_LALT);
  PushKey(letter, true, KMOD_LALT);
  PushKey(letter, false, KMOD_LALT);
  PushKey(SDL_SCANCODE_LALT, false);
}

// The dark pixels (a menu's text) in a rectangle of `shot`.
int DarkPixels(const TShot& shot, int x0, int y0, int w, int h) {
  int dark = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint8_t* p = shot.At(x, y);
      if (p[0] + p[1] + p[2] < 300) ++dark;
    }
  return dark;
}

// Where an open menu shows its items: below its label, left of the splash
// picture and above it, an area of the window's white ground while no menu
// is open.
constexpr int kOptionsMenuX = 0;
constexpr int kHelpMenuX = 60;
constexpr int kMenuAreaWidth = 55;
constexpr int kMenuAreaHeight = 16;

// Presses Enter in every dialog that opens: the key goes down at one tick
// and up at the next, so that each press falls into a frame of its own.
Uint32 PressEnterInTurn(Uint32 interval, void*) {
  static bool down = false;
  down = !down;
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&e);
  return interval;
}

TEST_F(MainWindowTest, DialogsEndWithTheirKeysAndOnACloseRequest) {
  PushKey(SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(RunAboutDialog(), E_ID_OK);
  PushKey(SDL_SCANCODE_RETURN, false);
  DrawMainWindow(false);

  PushKey(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(RunSelectDriveDialog(), E_ID_CANCEL);
  PushKey(SDL_SCANCODE_ESCAPE, false);
  EXPECT_STREQ(g_driveName, "g:");
  EXPECT_EQ(g_running, 1);

  // The close box or a signal while a dialog is open ends the dialog as
  // Cancel and the main loop with it.
  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(RunAboutDialog(), E_ID_CANCEL);
  EXPECT_EQ(g_running, 0);
  EXPECT_EQ(RunSelectDriveDialog(), E_ID_CANCEL);
  EXPECT_STREQ(g_driveName, "g:");
}

// ConfigureControls opens its dialog; a close request while it is open (a
// timer's, as a user's click would come later) ends the dialog and the
// loop, so no later command is carried out.
TEST_F(MainWindowTest, MenuCommandsReachDispatch) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
  const SDL_TimerID timer = SDL_AddTimer(
      300,
      [](Uint32 interval, void*) -> Uint32 {
        SDL_Event quit;
        SDL_zero(quit);
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return interval;
      },
      nullptr);
  PostCommand(E_CMD_CONFIGURE_CONTROLS);
  PostCommand(E_CMD_EXIT);
  PostCommand(E_CMD_INIT);  // after "E&xit": never carried out
  PumpMessages();
  SDL_RemoveTimer(timer);
  EXPECT_EQ(g_running, 0);
  EXPECT_EQ(g_started, 0);
  SDL_FlushEvent(SDL_QUIT);
}

// With the keyboard on the window and no mouse: X alone picks nothing;
// Alt+O opens Options, and X there picks Exit, which ends the main loop as
// the menu's click does (the program then saves and ends in order).
TEST_F(MainWindowTest, AltOThenXPicksExit) {
  const int bar = MenuBarHeight();
  PushTap(SDL_SCANCODE_X);
  PumpMessages();
  EXPECT_EQ(g_running, 1);
  EXPECT_EQ(DarkPixels(Draw("no_menu"), kOptionsMenuX, bar + 2, kMenuAreaWidth, kMenuAreaHeight), 0);

  PushAltKey(SDL_SCANCODE_O);
  PumpMessages();
  EXPECT_GT(DarkPixels(Draw("options_by_key"), kOptionsMenuX, bar + 2, kMenuAreaWidth,
                       kMenuAreaHeight),
            10)
      << "Options is not open";
  EXPECT_EQ(g_running, 1);

  PushTap(SDL_SCANCODE_X);
  PumpMessages();
  EXPECT_EQ(g_running, 0);
  EXPECT_TRUE(CloseRequested());
}

// Runs of indexes in [from, to) where `dark(i)` holds, split where it fails
// for at least `gap` indexes in a row: the text's lines (rows) or words
// (columns).
template <typename F>
std::vector<std::pair<int, int>> DarkRuns(int from, int to, int gap, F dark) {
  std::vector<std::pair<int, int>> runs;
  int blank = gap;
  for (int i = from; i < to; ++i) {
    if (!dark(i)) {
      ++blank;
      continue;
    }
    if (blank >= gap)
      runs.push_back({i, i});
    else
      runs.back().second = i;
    blank = 0;
  }
  return runs;
}

bool IsDark(const TShot& shot, int x, int y) {
  const uint8_t* p = shot.At(x, y);
  return p[0] + p[1] + p[2] < 300;
}

// The words of the text in rows [y0, y1] and columns [x0, x1): the first
// and last columns of each.
std::vector<std::pair<int, int>> Words(const TShot& shot, int x0, int x1, int y0, int y1) {
  return DarkRuns(x0, x1, 8, [&](int x) {
    for (int y = y0; y <= y1; ++y)
      if (IsDark(shot, x, y)) return true;
    return false;
  });
}

// The lines of the text in rows [y0, y1) and columns [x0, x1): the first and
// last rows of each (an underline belongs to its line).
std::vector<std::pair<int, int>> Lines(const TShot& shot, int x0, int x1, int y0, int y1) {
  return DarkRuns(y0, y1, 3, [&](int y) {
    for (int x = x0; x < x1; ++x)
      if (IsDark(shot, x, y)) return true;
    return false;
  });
}

// In the word whose ink starts at column `start`, in rows [y0, y1]: letter
// `key` is underlined (the lowest dark row under it is a dark run across
// the first five columns of its ink, wider than the foot of any of the
// letters in these labels) and the letters `plain` (none with a descender)
// have nothing in that row.  The letters are ImGui's font's, all one
// advance wide.
void ExpectUnderlined(const TShot& shot, int start, int y0, int y1, int key,
                      std::initializer_list<int> plain, const char* what) {
  SCOPED_TRACE(what);
  const int advance = static_cast<int>(ImGui::CalcTextSize("M").x);
  ASSERT_GT(advance, 4);
  auto cell = [&](int letter) { return start - 1 + letter * advance; };
  int ink = -1;
  for (int x = cell(key); x < cell(key + 1) && ink < 0; ++x)
    for (int y = y0; y <= y1; ++y)
      if (IsDark(shot, x, y)) {
        ink = x;
        break;
      }
  ASSERT_GE(ink, 0) << "no letter there";
  int row = -1;
  for (int y = y1; y >= y0 && row < 0; --y)
    for (int x = ink; x < ink + 5; ++x)
      if (IsDark(shot, x, y)) row = y;
  ASSERT_GE(row, 0);
  for (int x = ink; x < ink + 5; ++x) EXPECT_TRUE(IsDark(shot, x, row)) << "no underline at " << x;
  for (int letter : plain)
    for (int x = cell(letter); x < cell(letter + 1); ++x)
      EXPECT_FALSE(IsDark(shot, x, row)) << "letter " << letter << " underlined at " << x;
}

// The access keys' letters are underlined in the picture, and only they:
// "&Options" and "&Help" in the bar, "E&xit" and "&About ..." in their
// menus.
TEST_F(MainWindowTest, AccessKeysAreUnderlined) {
  const int bar = MenuBarHeight();
  TShot shot = Draw("menu_bar");
  const auto labels = Words(shot, 0, kScreenWidth, 0, bar - 1);
  ASSERT_EQ(labels.size(), 2u);
  ExpectUnderlined(shot, labels[0].first, 0, bar - 1, 0, {2, 3, 4, 5, 6}, "Options");
  ExpectUnderlined(shot, labels[1].first, 0, bar - 1, 0, {1, 2}, "Help");

  // The menus' items, above the splash picture.
  PushAltKey(SDL_SCANCODE_O);
  PumpMessages();
  shot = Draw("options_menu");
  const int below = bar + 2, above = bar + kSplashY - 4;
  auto items = Lines(shot, 0, kSplashX - 1 + 100, below, above);
  ASSERT_EQ(items.size(), 4u) << "Init, ConfigureControls, ConfigureDrive, Exit";
  auto words = Words(shot, 0, 200, items[3].first, items[3].second);
  ASSERT_EQ(words.size(), 1u);
  ExpectUnderlined(shot, words[0].first, items[3].first, items[3].second, 1, {0, 2, 3}, "Exit");

  PushAltKey(SDL_SCANCODE_H);
  PumpMessages();
  shot = Draw("help_menu");
  items = Lines(shot, labels[1].first - 8, labels[1].first + 150, below, above);
  ASSERT_EQ(items.size(), 1u) << "About ...";
  words = Words(shot, labels[1].first - 8, labels[1].first + 150, items[0].first, items[0].second);
  ASSERT_EQ(words.size(), 2u) << "About, ...";
  ExpectUnderlined(shot, words[0].first, items[0].first, items[0].second, 0, {1, 2, 3, 4}, "About");
}

// Alt+H opens Help and A there opens the About box (ended here by Enter);
// the menu is closed when the box is gone.
TEST_F(MainWindowTest, AltHThenAOpensAbout) {
  const int bar = MenuBarHeight();
  ASSERT_EQ(ImGui::FindWindowByName("About Tolvena"), nullptr);
  PushAltKey(SDL_SCANCODE_H);
  PumpMessages();
  EXPECT_GT(DarkPixels(Draw("help_by_key"), kHelpMenuX, bar + 2, kMenuAreaWidth, kMenuAreaHeight),
            10)
      << "Help is not open";
  EXPECT_EQ(ImGui::FindWindowByName("About Tolvena"), nullptr);

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
  const SDL_TimerID timer = SDL_AddTimer(300, PressEnterInTurn, nullptr);
  PushTap(SDL_SCANCODE_A);
  PumpMessages();  // the About box's own loop runs until an Enter ends it
  SDL_RemoveTimer(timer);
  EXPECT_NE(ImGui::FindWindowByName("About Tolvena"), nullptr) << "the About box did not open";
  EXPECT_EQ(g_running, 1);
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  PumpMessages();
  EXPECT_EQ(DarkPixels(Draw("after_about"), kHelpMenuX, bar + 2, kMenuAreaWidth, kMenuAreaHeight),
            0)
      << "Help stayed open";
}

// Light pixels (an open menu's ground) in a rectangle of `rgb`, `width`
// pixels a row.
int LightPixels(const std::vector<uint8_t>& rgb, int width, int x0, int y0, int w, int h) {
  int light = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      if (p[0] + p[1] + p[2] > 600) ++light;
    }
  return light;
}

// The real program on the X server, its window focused and no mouse: Alt+O
// opens Options (seen in the window's pixels, over the black picture of a
// guest that draws nothing), and X picks Exit: the program saves the flash,
// the memory card and the configuration and ends with status 0.
TEST_F(MainWindowTest, ProgramEndsInOrderByAltOThenX) {
  if (strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0)
    GTEST_SKIP() << "needs an X server (xvfb-run with SDL_VIDEODRIVER=x11)";
  const int bar = MenuBarHeight();
  ASSERT_TRUE(WriteFile("sleep.bin", ReadFile(GuestPath("sleep_forever"))));
  CRun run({"-file sleep.bin"}, {{"SDL_VIDEODRIVER", "x11"},
                                 {"DISPLAY", getenv("DISPLAY")},
                                 {"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("booted")) << run.err();

  CX11Client x;
  ASSERT_TRUE(x.connected());
  // Hang guards only, counted in the program's CPU time (a busy machine
  // only stretches the waits).
  ASSERT_TRUE(run.WaitUntil([&] { return x.FindWindowOf(run.pid()); }))
      << "no window of the program";

  // The program takes the focus a moment after the server gives it, and
  // draws the menu a frame after the key: the keys are sent again until the
  // menu shows.
  bool open = false;
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  const double cpuLimit = run.CpuSeconds() + kCpuLimitSeconds;
  while (!open && run.CpuSeconds() < cpuLimit && !run.Ended()) {
    x.Focus();
    x.Key("Alt_L", true, false);
    x.Key("o", true, true);
    x.Key("o", false, true);
    x.Key("Alt_L", false, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    open = x.Grab(&rgb, &w, &h) && h > bar + 20 &&
           LightPixels(rgb, w, 2, bar + 4, kMenuAreaWidth - 4, kMenuAreaHeight - 4) >
               kMenuAreaWidth * kMenuAreaHeight / 4;
  }
  ASSERT_TRUE(open) << "Options did not open";
  x.Key("x", true, false);
  x.Key("x", false, false);
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_EQ(ReadFile("dc_flash.bin").size(), 0x20000u);
  EXPECT_EQ(ReadFile("vms.bin").size(), 0x20000u);
  EXPECT_EQ(ReadFile("tolvena.cfg").size(), 1u);
}

}  // namespace

namespace {

// The guest's pixel (x, y) of guest/pvr/fb_pattern.c's first picture,
// RGB565 expanded.
void FbPatternPixel(int x, int y, uint8_t out[3]) {
  out[0] = static_cast<uint8_t>((x & 31) * 255 / 31);
  out[1] = static_cast<uint8_t>((y & 63) * 255 / 63);
  out[2] = static_cast<uint8_t>(((x >> 5) & 31) * 255 / 31);
}

// Its second picture (32 bits, 320 x 240), pixel (x, y).
void FbPattern32Pixel(int x, int y, uint8_t out[3]) {
  out[0] = static_cast<uint8_t>(x & 255);
  out[1] = static_cast<uint8_t>(y);
  out[2] = static_cast<uint8_t>((x ^ y) & 255);
}

}  // namespace

// A guest that draws its 16-bit framebuffer with the CPU and turns the
// display on has it in the picture area after Init, from the eighth frame
// (the frame-rate line aside); its later 320 x 240 32-bit framebuffer is
// shown stretched to the whole area.
TEST_F(MainWindowTest, GuestFramebufferIsShownAfterInit) {
  ASSERT_TRUE(
      WriteFile("fb.bin", ReadFile(std::string(TOLVENA_GUEST_DIR) + "/fb_pattern.bin")));
  SetCommandLine("-file fb.bin", nullptr);
  DispatchCommand(E_CMD_INIT);
  ASSERT_EQ(g_started, 1);
  const int bar = MenuBarHeight();
  auto black = [](int, int) { return kBlack; };
  for (int frame = 0; frame < 7; ++frame) g_recompiler.Run();
  TShot early = Draw("fb_pattern_early");
  EXPECT_EQ(CountMismatches(early, 0, bar, kScreenWidth, 300, 0, black), 0)
      << "shown before the eighth frame";
  for (int frame = 0; frame < 3; ++frame) g_recompiler.Run();
  TShot shot = Draw("fb_pattern");
  uint8_t want[3];
  auto pattern = [&](int x, int y) {
    FbPatternPixel(x, y - bar, want);
    return want;
  };
  // Everything but the frame-rate line's rows.
  EXPECT_EQ(CountMismatches(shot, 0, bar, kScreenWidth, 396, 1, pattern), 0);
  EXPECT_EQ(CountMismatches(shot, 0, bar + 420, kScreenWidth, 60, 1, pattern), 0);

  for (int frame = 0; frame < 15; ++frame) g_recompiler.Run();
  TShot shot32 = Draw("fb_pattern_32");
  auto pattern32 = [&](int x, int y) {
    FbPattern32Pixel(x / 2, (y - bar) / 2, want);
    return want;
  };
  EXPECT_EQ(CountMismatches(shot32, 0, bar, kScreenWidth, 396, 0, pattern32), 0);
  EXPECT_EQ(CountMismatches(shot32, 0, bar + 420, kScreenWidth, 60, 0, pattern32), 0);
}

namespace {

// guest/pvr/fb_rows.c's picture as RGB565 words: the first row black, then
// the xorshift generator's low 16 bits, four steps a pixel through the first
// row and one a pixel after it.
std::vector<uint16_t> FbRowsPicture() {
  std::vector<uint16_t> words(640 * 480, 0);
  uint32_t s = 1;
  auto step = [&s] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
  };
  for (size_t i = 0; i < words.size(); ++i) {
    if (i < 640) {
      for (int k = 0; k < 4; ++k) step();
    } else {
      step();
      words[i] = static_cast<uint16_t>(s);
    }
  }
  return words;
}

}  // namespace

// A 16-bit picture drawn by one loop whose first row takes a path with no
// store: its many turns there reach no memory at all, and its stores to
// video RAM after them still land in video RAM.  The picture is shown after
// Init, the first row black.
TEST_F(MainWindowTest, FramebufferLoopWithoutStoresInItsFirstRowIsShown) {
  ASSERT_TRUE(WriteFile("fb.bin", ReadFile(std::string(TOLVENA_GUEST_DIR) + "/fb_rows.bin")));
  SetCommandLine("-file fb.bin", nullptr);
  DispatchCommand(E_CMD_INIT);
  ASSERT_EQ(g_started, 1);
  for (int frame = 0; frame < 10; ++frame) g_recompiler.Run();
  TShot shot = Draw("fb_rows");
  const int bar = MenuBarHeight();
  const std::vector<uint16_t> picture = FbRowsPicture();
  uint8_t want[3];
  auto pixel = [&](int x, int y) {
    const uint16_t v = picture[static_cast<size_t>(y - bar) * 640 + x];
    want[0] = static_cast<uint8_t>(((v >> 11) & 31) * 255 / 31);
    want[1] = static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63);
    want[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
    return want;
  };
  // Everything but the frame-rate line's rows.
  EXPECT_EQ(CountMismatches(shot, 0, bar, kScreenWidth, 396, 1, pixel), 0);
  EXPECT_EQ(CountMismatches(shot, 0, bar + 420, kScreenWidth, 60, 1, pixel), 0);
}
