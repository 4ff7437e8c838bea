/*
 * Turns the program's key numbers into SDL keycodes, then into scancodes for the current layout,
 * and reads them from SDL's keyboard state array; the input window is also kept here for focus
 * checks.
 */
#include "platform/host_keyboard.h"

#include <SDL.h>

namespace {
SDL_Window* g_inputWindow = nullptr;
}  // namespace

bool IsHostKeyDown(int key) {
  SDL_Keycode code;
  switch (key) {
    case E_HOST_KEY_UP: code = SDLK_UP; break;
    case E_HOST_KEY_DOWN: code = SDLK_DOWN; break;
    case E_HOST_KEY_LEFT: code = SDLK_LEFT; break;
    case E_HOST_KEY_RIGHT: code = SDLK_RIGHT; break;
    case E_HOST_KEY_ENTER: code = SDLK_RETURN; break;
    default:
      // A letter is passed through unchanged because SDL's keycode for a lower-case letter is its
      // character.
      if (key < 'a' || key > 'z') return false;
      code = key;
      break;
  }
  const SDL_Scancode s = SDL_GetScancodeFromKey(code);
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  // The bounds test keeps the lookup inside the array that SDL returned.
  return s != SDL_SCANCODE_UNKNOWN && s < count && state[s] != 0;
}

void SetInputWindow(SDL_Window* window) { g_inputWindow = window; }

bool InputWindowHasKeyboardFocus() {
  return g_inputWindow && SDL_GetKeyboardFocus() == g_inputWindow;
}
