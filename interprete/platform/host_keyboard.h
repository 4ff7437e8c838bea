// The host keyboard's current state, read directly (not through events), and
// the window that input belongs to.
#pragma once

struct SDL_Window;

// Keys beside the letters; a letter is its lower-case character.
enum THostKey : int {
  E_HOST_KEY_UP = 256,
  E_HOST_KEY_DOWN,
  E_HOST_KEY_LEFT,
  E_HOST_KEY_RIGHT,
  E_HOST_KEY_ENTER,
};

// Whether the key is down now, after the events were pumped.  A letter is
// found where the keyboard layout puts it.
bool IsHostKeyDown(int key);

// The main window, given once it exists (null: no window).
void SetInputWindow(SDL_Window* window);
// Whether the input window has the keyboard focus.
bool InputWindowHasKeyboardFocus();
