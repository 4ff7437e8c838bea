/*
 * Converts program texts from code page 1252 to UTF-8, writes each message to stderr, and shows a
 * dialog only when a display seems present and no close was requested. ShowMessageBox tries the
 * installed presenter first and falls back to SDL's simple box; AskYesNo uses SDL's two-button
 * box; FatalError runs its one-shot hook, shows its box and exits.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/close_request.h"

namespace {

// Code points of 0x80-0x9F in code page 1252 (0 where it has none).
const unsigned short kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The offscreen or dummy driver means no display; otherwise an X11 or Wayland display variable
// must be set and non-empty.
bool DisplayAvailable() {
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")))
    return false;
  const char* x = getenv("DISPLAY");
  const char* w = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace

TMessageBoxPresenter g_messageBoxPresenter = nullptr;
void (*g_beforeFatalExit)() = nullptr;

// Bytes 0x80-0x9F go through the table, with unmapped ones written as '?'; every other byte is
// taken as the same code point, so at most 3 UTF-8 bytes come from each input byte.
void Cp1252ToUtf8(const char* in, char* out, unsigned outSize) {
  if (outSize == 0) return;
  unsigned o = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(in); *p;
       ++p) {
    unsigned cp = *p;
    if (cp >= 0x80 && cp < 0xA0) cp = kCp1252High[cp - 0x80] ? kCp1252High[cp - 0x80] : '?';
    char buf[3];
    unsigned n;
    if (cp < 0x80) {
      buf[0] = static_cast<char>(cp);
      n = 1;
    } else if (cp < 0x800) {
      buf[0] = static_cast<char>(0xC0 | (cp >> 6));
      buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 2;
    } else {
      buf[0] = static_cast<char>(0xE0 | (cp >> 12));
      buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 3;
    }
    // The >= keeps one byte for the terminator and cuts only at whole characters: with outSize 4,
    // one 3-byte character fits and out[3] ends it.
    if (o + n >= outSize) break;
    memcpy(out + o, buf, n);
    o += n;
  }
  out[o] = 0;
}

namespace {

// Caption and text in UTF-8, written to stderr on the way.
struct TUtf8Message {
  std::string caption, text;
};

TUtf8Message Prepare(const char* caption, const char* text) {
  TUtf8Message m;
  // Three bytes per input byte plus the terminator is the most the conversion needs, so nothing is
  // cut; c_str stops at the written terminator.
  m.caption.assign(strlen(caption) * 3 + 1, '\0');
  m.text.assign(strlen(text) * 3 + 1, '\0');
  Cp1252ToUtf8(caption, &m.caption[0], m.caption.size());
  Cp1252ToUtf8(text, &m.text[0], m.text.size());
  fprintf(stderr, "%s: %s\n", m.caption.c_str(), m.text.c_str());
  fflush(stderr);
  return m;
}

}  // namespace

void ShowMessageBox(const char* caption, const char* text, TMessageIcon icon) {
  TUtf8Message m = Prepare(caption, text);
  // Once the program is asked to end, nothing waits for a click any more.
  if (!DisplayAvailable() || CloseRequested()) return;
  // A presenter that returns false falls through to SDL's box.
  if (g_messageBoxPresenter && g_messageBoxPresenter(m.caption.c_str(), m.text.c_str(), icon))
    return;
  Uint32 flags = icon == E_MESSAGE_ERROR ? SDL_MESSAGEBOX_ERROR
                                         : SDL_MESSAGEBOX_INFORMATION;
  SDL_ShowSimpleMessageBox(flags, m.caption.c_str(), m.text.c_str(), nullptr);
}

bool AskYesNo(const char* caption, const char* text) {
  TUtf8Message m = Prepare(caption, text);
  if (!DisplayAvailable() || CloseRequested()) return false;
  const SDL_MessageBoxButtonData buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  SDL_MessageBoxData box = {};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.window = nullptr;
  box.title = m.caption.c_str();
  box.message = m.text.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = 0;
  // A box that fails to show reads as No.
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return false;
  return pressed == 1;
}

void FatalError(const char* text) {
  // Cleared first: a fatal error inside it must not run it again.
  if (void (*before)() = g_beforeFatalExit) {
    g_beforeFatalExit = nullptr;
    before();
  }
  ShowMessageBox("ERROR", text, E_MESSAGE_ERROR);
  exit(-1);
}
