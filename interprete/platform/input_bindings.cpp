/*
 * Builds the default bindings, converts single bindings to and from the file's text lines, and
 * loads and saves the whole file. Parsing and formatting share InputControlName: a parsed line is
 * kept only when formatting its control gives back the same text, so each control has one
 * spelling. LoadInputBindings reads through OpenRegularFile and falls back to DefaultInputBindings
 * on any failure, while SaveInputBindings writes one formatted line per binding through
 * ReplaceFile.
 */
#include "platform/input_bindings.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host_files.h"

namespace {

// Action numbers of player 1; player 2's are 17 more.
enum : int {
  // Player 1 uses the numbers 1 to 17 in this order: E_ACT_START is 3, so player 2's start is 3 +
  // 17 = 20.
  E_ACT_B = 1, E_ACT_A, E_ACT_START, E_ACT_UP, E_ACT_DOWN, E_ACT_LEFT, E_ACT_RIGHT,
  E_ACT_Y, E_ACT_X, E_ACT_ANALOG_X, E_ACT_ANALOG_Y, E_ACT_R_TRIGGER, E_ACT_L_TRIGGER,
  E_ACT_JOYX_LEFT, E_ACT_JOYX_RIGHT, E_ACT_JOYY_UP, E_ACT_JOYY_DOWN,
};
// Player 2's last action is 17 + 17 = 34, which is kInputLastAction.
constexpr int kPlayerActions = 17;

// These helpers fill only the kind and code, so sign and direction are zero.
TInputControl Key(SDL_Scancode s) { return {E_CONTROL_KEY, 0, 0, static_cast<int16_t>(s)}; }
TInputControl Button(SDL_GameControllerButton b) {
  return {E_CONTROL_BUTTON, 0, 0, static_cast<int16_t>(b)};
}
TInputControl Axis(SDL_GameControllerAxis a) { return {E_CONTROL_AXIS, 0, 0, static_cast<int16_t>(a)}; }

// Only the four single directions have names; a combined value such as a diagonal gives null.
const char* HatDirectionName(uint8_t d) {
  switch (d) {
    case SDL_HAT_UP: return "up";
    case SDL_HAT_DOWN: return "down";
    case SDL_HAT_LEFT: return "left";
    case SDL_HAT_RIGHT: return "right";
    default: return nullptr;
  }
}

// A whole decimal number of at most four digits.
bool ParseSmall(const std::string& s, int* value) {
  // At most four digits keep atoi away from overflow, and the largest value, 9999, still fits the
  // int16_t code.
  if (s.empty() || s.size() > 4) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *value = atoi(s.c_str());
  return true;
}

// "N", "N+" or "N-" after a joystick word, or an axis name with its sign.
bool SplitSign(std::string* s, int8_t* sign) {
  *sign = 0;
  // A trailing sign is removed first: "3+" leaves "3" with sign +1, and a lone "+" leaves an empty
  // string, which fails.
  if (!s->empty() && (s->back() == '+' || s->back() == '-')) {
    *sign = s->back() == '+' ? 1 : -1;
    s->pop_back();
  }
  return !s->empty();
}

// Tries the joystick forms by prefix, then SDL's controller button names, then SDL's axis names
// with an optional sign.
bool ParseControllerControl(std::string text, TInputControl* c) {
  int n;
  if (text.compare(0, 7, "button ") == 0 && ParseSmall(text.substr(7), &n)) {
    *c = {E_CONTROL_JOY_BUTTON, 0, 0, static_cast<int16_t>(n)};
    return true;
  }
  if (text.compare(0, 5, "axis ") == 0) {
    std::string rest = text.substr(5);
    int8_t sign;
    if (!SplitSign(&rest, &sign) || !ParseSmall(rest, &n)) return false;
    *c = {E_CONTROL_JOY_AXIS, sign, 0, static_cast<int16_t>(n)};
    return true;
  }
  if (text.compare(0, 4, "hat ") == 0) {
    // The hat index ends at the next blank: "hat 0 up" gives index 0 and the direction text "up".
    const size_t blank = text.find(' ', 4);
    if (blank == std::string::npos || !ParseSmall(text.substr(4, blank - 4), &n)) return false;
    const std::string dir = text.substr(blank + 1);
    // HatDirectionName returns a name for each of these four values, so the comparison never meets
    // a null.
    for (uint8_t d : {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT})
      if (dir == HatDirectionName(d)) {
        *c = {E_CONTROL_JOY_HAT, 0, d, static_cast<int16_t>(n)};
        return true;
      }
    return false;
  }
  // A name such as "a" or "dpup" becomes a game-controller button.
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(text.c_str());
  if (b != SDL_CONTROLLER_BUTTON_INVALID) {
    *c = Button(b);
    return true;
  }
  // A final sign selects half of an axis: "lefty-" gives the left Y axis with sign -1. Only the
  // local copy of the text is changed.
  int8_t sign;
  if (!SplitSign(&text, &sign)) return false;
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(text.c_str());
  if (a == SDL_CONTROLLER_AXIS_INVALID) return false;
  *c = Axis(a);
  c->sign = sign;
  return true;
}

// Sign 0 adds no suffix, so a whole axis is written by its bare name.
const char* SignText(int8_t sign) { return sign > 0 ? "+" : sign < 0 ? "-" : ""; }

}  // namespace

// Only game-controller trigger axes count; joystick axes are never triggers.
bool IsTriggerControl(const TInputControl& c) {
  return c.kind == E_CONTROL_AXIS && (c.code == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
                                      c.code == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
}

std::vector<TInputBinding> DefaultInputBindings() {
  std::vector<TInputBinding> b;
  // The keyboard: the arrows, Enter, and letters where the keyboard layout
  // puts them, as the keyboard controller reads them.
  const struct {
    int action;
    SDL_Keycode key;
  } keys[] = {
      {E_ACT_UP, SDLK_UP},         {E_ACT_DOWN, SDLK_DOWN},      {E_ACT_LEFT, SDLK_LEFT},
      {E_ACT_RIGHT, SDLK_RIGHT},   {E_ACT_START, SDLK_RETURN},   {E_ACT_A, SDLK_a},
      {E_ACT_B, SDLK_s},           {E_ACT_X, SDLK_z},            {E_ACT_Y, SDLK_x},
      {E_ACT_JOYY_DOWN, SDLK_k},   {E_ACT_JOYY_UP, SDLK_i},      {E_ACT_JOYX_LEFT, SDLK_j},
      {E_ACT_JOYX_RIGHT, SDLK_l},  {E_ACT_L_TRIGGER, SDLK_w},    {E_ACT_R_TRIGGER, SDLK_e},
  };
  // A key that the current layout cannot reach gets no binding.
  for (const auto& k : keys) {
    const SDL_Scancode s = SDL_GetScancodeFromKey(k.key);
    if (s != SDL_SCANCODE_UNKNOWN) b.push_back({k.action, kInputKeyboard, Key(s)});
  }
  const struct {
    int action;
    TInputControl control;
  } pad[] = {
      {E_ACT_A, Button(SDL_CONTROLLER_BUTTON_A)},
      {E_ACT_B, Button(SDL_CONTROLLER_BUTTON_B)},
      {E_ACT_X, Button(SDL_CONTROLLER_BUTTON_X)},
      {E_ACT_Y, Button(SDL_CONTROLLER_BUTTON_Y)},
      {E_ACT_START, Button(SDL_CONTROLLER_BUTTON_START)},
      {E_ACT_UP, Button(SDL_CONTROLLER_BUTTON_DPAD_UP)},
      {E_ACT_DOWN, Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
      {E_ACT_LEFT, Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)},
      {E_ACT_RIGHT, Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
      {E_ACT_ANALOG_X, Axis(SDL_CONTROLLER_AXIS_LEFTX)},
      {E_ACT_ANALOG_Y, Axis(SDL_CONTROLLER_AXIS_LEFTY)},
      {E_ACT_L_TRIGGER, Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT)},
      {E_ACT_R_TRIGGER, Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT)},
  };
  // The same pad table serves both players: player 1's A is action 2 on device 1, and player 2's A
  // is 2 + 17 = 19 on device 2.
  for (int player = 0; player < 2; ++player)
    for (const auto& p : pad) b.push_back({p.action + player * kPlayerActions, 1 + player, p.control});
  return b;
}

// Slot 0 is "keyboard" and slots 1 to 4 are "controller1" to "controller4"; any other number gives
// an empty name, which no device line can match.
std::string InputDeviceName(int device) {
  if (device == kInputKeyboard) return "keyboard";
  if (device > 0 && device < kInputDeviceCount) return "controller" + std::to_string(device);
  return "";
}

std::string InputControlName(int device, const TInputControl& c) {
  switch (c.kind) {
    case E_CONTROL_KEY: {
      const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(c.code));
      // A scancode is named only on the keyboard, so a key bound to a controller slot gets an
      // empty name.
      return device == kInputKeyboard && name ? name : "";
    }
    case E_CONTROL_BUTTON: {
      const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(c.code));
      return name ? name : "";
    }
    case E_CONTROL_AXIS: {
      const char* name = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(c.code));
      return name ? std::string(name) + SignText(c.sign) : "";
    }
    case E_CONTROL_JOY_BUTTON:
      return "button " + std::to_string(c.code);
    case E_CONTROL_JOY_AXIS:
      return "axis " + std::to_string(c.code) + SignText(c.sign);
    case E_CONTROL_JOY_HAT: {
      const char* d = HatDirectionName(c.direction);
      return d ? "hat " + std::to_string(c.code) + " " + d : "";
    }
  }
  // This return is reached only for a kind outside the enum.
  return "";
}

// The line is split at its first two blanks, so the control keeps any blanks of its own, as in "1
// controller2 hat 0 up".
bool ParseInputBindingLine(const std::string& line, TInputBinding* binding) {
  const size_t a = line.find(' ');
  if (a == std::string::npos) return false;
  const size_t d = line.find(' ', a + 1);
  if (d == std::string::npos) return false;
  int action;
  if (!ParseSmall(line.substr(0, a), &action) || action < kInputFirstAction ||
      action > kInputLastAction)
    return false;
  const std::string device = line.substr(a + 1, d - a - 1);
  const std::string control = line.substr(d + 1);
  int index = -1;
  // The device names are distinct, so at most one slot matches.
  for (int i = 0; i < kInputDeviceCount; ++i)
    if (device == InputDeviceName(i)) index = i;
  if (index < 0 || control.empty()) return false;
  // Zero-initialised, so the unused sign and direction fields compare equal in the round-trip and
  // in operator==.
  TInputControl c{};
  if (index == kInputKeyboard) {
    const SDL_Scancode s = SDL_GetScancodeFromName(control.c_str());
    if (s == SDL_SCANCODE_UNKNOWN) return false;
    c = Key(s);
  } else if (!ParseControllerControl(control, &c)) {
    return false;
  }
  *binding = {action, index, c};
  // Only names that come back the same: a control is written one way.
  return InputControlName(index, c) == control;
}

// This is the inverse of ParseInputBindingLine for a binding whose device and control both have
// names.
std::string FormatInputBindingLine(const TInputBinding& b) {
  return std::to_string(b.action) + " " + InputDeviceName(b.device) + " " +
         InputControlName(b.device, b.control);
}

// The defaults are returned whole on any failure: a missing file returns them silently, an
// unreadable one warns first, and one bad line discards every binding already read.
std::vector<TInputBinding> LoadInputBindings(const char* path) {
  int error = 0;
  FILE* f = OpenRegularFile(path, nullptr, &error);
  if (!f) {
    WarnUnreadableFile(path, error);
    return DefaultInputBindings();
  }
  std::vector<TInputBinding> bindings;
  bool good = true;
  // fgets returns at most 255 characters; a piece without a newline is too long unless it ends the
  // file.
  char buffer[256];
  while (good && fgets(buffer, sizeof buffer, f)) {
    std::string line(buffer);
    if (line.empty() || line.back() != '\n') {
      if (!feof(f)) good = false;  // a line too long for any binding
    } else {
      line.pop_back();
    }
    // CRLF line endings are accepted.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    TInputBinding b;
    if (ParseInputBindingLine(line, &b))
      bindings.push_back(b);
    else
      good = false;
  }
  fclose(f);
  // A file holding only comments or empty lines is still good, so it gives no bindings at all
  // rather than the defaults.
  return good ? bindings : DefaultInputBindings();
}

int SaveInputBindings(const char* path, const std::vector<TInputBinding>& bindings) {
  // The header starts with '#', so LoadInputBindings skips it when reading the file back.
  std::string text = "# action device control\n";
  for (const TInputBinding& b : bindings) text += FormatInputBindingLine(b) + "\n";
  return ReplaceFile(path, text.data(), text.size());
}
