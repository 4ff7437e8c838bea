/*
 * Defines both ports' action table and turns one input record into a change of a controller's
 * condition. ApplyInputRecord looks the number up, derives a bit or a byte from the action's kind,
 * then stores it in the field the action names.
 */
#include "maple/input_actions.h"

namespace {
// The data that counts as a press for button, stick-button and trigger actions; any other value is
// a release.
constexpr int kPressed = 0x80;
}  // namespace

// One expansion gives a port's seventeen actions, numbered first+1 to first+17 but listed out of
// number order; with first = 17 the second port's numbers run 18 to 34.
#define ACTIONS(P, N, first)                                                          \
  {first + 2, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 2, N " Button A"},                 \
  {first + 1, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 1, N " Button B"},                 \
  {first + 3, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 3, N " Button START"},             \
  {first + 8, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 9, N " Button Y"},                 \
  {first + 9, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 10, N " Button X"},                \
  {first + 4, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 4, N " DPad UP"},                  \
  {first + 5, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 5, N " DPad DOWN"},                \
  {first + 6, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 6, N " DPad LEFT"},                \
  {first + 7, P, E_ACTION_BUTTON, E_FIELD_BUTTONS, 7, N " DPad RIGHT"},               \
  {first + 14, P, E_ACTION_STICK_BUTTON, E_FIELD_STICK_X, 0x00, N " JOYX Left"},      \
  {first + 15, P, E_ACTION_STICK_BUTTON, E_FIELD_STICK_X, 0xFF, N " JOYX Right"},     \
  {first + 16, P, E_ACTION_STICK_BUTTON, E_FIELD_STICK_Y, 0x00, N " JOYY Up"},        \
  {first + 17, P, E_ACTION_STICK_BUTTON, E_FIELD_STICK_Y, 0xFF, N " JOYY Down"},      \
  {first + 12, P, E_ACTION_TRIGGER, E_FIELD_RIGHT_TRIGGER, 0xFF, N " R Trigger"},     \
  {first + 13, P, E_ACTION_TRIGGER, E_FIELD_LEFT_TRIGGER, 0xFF, N " L Trigger"},      \
  {first + 10, P, E_ACTION_AXIS, E_FIELD_STICK_X, 0, N " Analog X"},                  \
  {first + 11, P, E_ACTION_AXIS, E_FIELD_STICK_Y, 0, N " Analog Y"}

const TInputAction kInputActions[kInputActionCount] = {ACTIONS(0, "P1", 0), ACTIONS(1, "P2", 17)};

#undef ACTIONS

const TInputAction* FindInputAction(uint32_t number) {
  for (const TInputAction& a : kInputActions)
    if (a.number == number) return &a;
  return nullptr;
}

uint8_t AxisByte(int32_t d) {
  // For example, d = 50 gives 128 + 64 = 192, d = -1 gives 127, d = 100 gives 256, clamped to 255,
  // and d = -100 gives 0.
  int32_t v = 128 + 128 * d / 100;
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  return static_cast<uint8_t>(v);
}

void ApplyInputRecord(TPadCondition pads[2], uint32_t number, int32_t data) {
  const TInputAction* a = FindInputAction(number);
  if (!a) return;
  TPadCondition& pad = pads[a->port];
  const bool pressed = data == kPressed;
  uint8_t byte = 0;
  switch (a->kind) {
    case E_ACTION_BUTTON:
      // Active low: a press clears only this action's bit and a release sets it again.
      if (pressed)
        pad.buttons = static_cast<uint16_t>(pad.buttons & ~(1u << a->value));
      else
        pad.buttons = static_cast<uint16_t>(pad.buttons | 1u << a->value);
      return;
    case E_ACTION_STICK_BUTTON:
      // A release puts the stick back at 0x80, whatever the opposite action on the same axis is
      // doing.
      byte = pressed ? a->value : 0x80;
      break;
    case E_ACTION_TRIGGER:
      byte = pressed ? 0xFF : 0;
      break;
    case E_ACTION_AXIS:
      byte = AxisByte(data);
      break;
  }
  // Only the non-button kinds reach here; a byte bound for E_FIELD_BUTTONS changes nothing.
  switch (a->field) {
    case E_FIELD_RIGHT_TRIGGER: pad.rightTrigger = byte; break;
    case E_FIELD_LEFT_TRIGGER: pad.leftTrigger = byte; break;
    case E_FIELD_STICK_X: pad.stickX = byte; break;
    case E_FIELD_STICK_Y: pad.stickY = byte; break;
    case E_FIELD_BUTTONS: break;
  }
}
