// The bindings of input-device controls to the emulated controllers'
// actions (action numbers 1-34), and their file "tolvena_controls.cfg".
//
// The file holds one binding a line: the action number, the device
// ("keyboard", "controller1" .. "controller4") and the control, separated by
// one blank each; the control is the rest of the line:
//   keyboard      SDL's scancode name ("Return", "A", "Left")
//   controller    SDL's game-controller button or axis name ("a", "dpup",
//                 "leftx"), an axis with "+" or "-" for one half of it
//                 ("lefty-"), or for a joystick that SDL does not know as a
//                 game controller "button N", "axis N", "axis N+",
//                 "axis N-", "hat N up|down|left|right".
// Lines starting with '#' and empty lines are skipped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr char kInputBindingsFileName[] = "tolvena_controls.cfg";

// Devices: the keyboard, then the controller slots in order of arrival (a
// newcomer takes the lowest free slot).
constexpr int kInputKeyboard = 0;
constexpr int kInputControllerSlots = 4;
constexpr int kInputDeviceCount = 1 + kInputControllerSlots;
constexpr int kInputFirstAction = 1;
constexpr int kInputLastAction = 34;

enum TInputControlKind : uint8_t {
  E_CONTROL_KEY,         // code: SDL scancode
  E_CONTROL_BUTTON,      // code: SDL game-controller button
  E_CONTROL_AXIS,        // code: SDL game-controller axis
  E_CONTROL_JOY_BUTTON,  // code: joystick button index
  E_CONTROL_JOY_AXIS,    // code: joystick axis index
  E_CONTROL_JOY_HAT,     // code: hat index; direction: SDL_HAT_UP etc.
};

// One control of a device.  An axis with sign 0 gives its position
// (-100..100); with sign +1 or -1 it presses past half travel that way.  A
// trigger axis always presses past half travel.
struct TInputControl {
  TInputControlKind kind;
  int8_t sign;         // axes
  uint8_t direction;   // hats
  int16_t code;
  bool operator==(const TInputControl& o) const {
    return kind == o.kind && sign == o.sign && direction == o.direction && code == o.code;
  }
};

struct TInputBinding {
  int action;
  int device;
  TInputControl control;
  bool operator==(const TInputBinding& o) const {
    return action == o.action && device == o.device && control == o.control;
  }
};

// A game controller's trigger axis (it runs from rest to full press).
bool IsTriggerControl(const TInputControl& control);

// Player 1 on the keyboard and on controller 1, player 2 on controller 2.
std::vector<TInputBinding> DefaultInputBindings();

// The control's and the device's names as the file writes them; parsing
// gives false for anything else.
std::string InputControlName(int device, const TInputControl& control);
std::string InputDeviceName(int device);
bool ParseInputBindingLine(const std::string& line, TInputBinding* binding);
std::string FormatInputBindingLine(const TInputBinding& binding);

// The bindings of `path`; a missing or unreadable file, or any bad line,
// gives the defaults.
std::vector<TInputBinding> LoadInputBindings(const char* path);
// Writes through "<path>.tmp" and a rename; 0 or the errno value.
int SaveInputBindings(const char* path, const std::vector<TInputBinding>& bindings);
