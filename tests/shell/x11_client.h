// A client of the X server named by $DISPLAY, for the tests that drive the
// real program's window as a user does: it finds the window of a process,
// gives it the keyboard focus, sends it keys and reads its pixels.  The X
// headers stay in its source: their macros (None, Bool, Status) clash with
// the test framework's names.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class CX11Client {
 public:
  CX11Client();
  ~CX11Client();
  CX11Client(const CX11Client&) = delete;
  CX11Client& operator=(const CX11Client&) = delete;

  bool connected() const { return display_ != nullptr; }

  // Looks for the viewable top-level window of process `pid` (its
  // _NET_WM_PID); true once found.
  bool FindWindowOf(pid_t pid);
  // Gives the window the keyboard focus.
  void Focus();
  // A key pressed or let go in the window, named as X names its symbol
  // ("o", "Alt_L"); `alt`: Alt is held.  Sent as the server would send it
  // to the focused window.
  void Key(const char* keysym, bool down, bool alt);
  // The window's pixels as rows of R, G, B from the top.
  bool Grab(std::vector<uint8_t>* rgb, int* width, int* height);

 private:
  struct _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long time_ = 1;
};
