// The 34 actions of the two emulated controllers (17 per player) and their
// effect on the controllers' condition.
#pragma once
#include <cstdint>

#include "maple/pad_condition.h"

enum TInputActionKind : uint8_t {
  E_ACTION_BUTTON,        // a button bit, cleared while pressed
  E_ACTION_STICK_BUTTON,  // a stick byte: 0 or 0xFF while pressed, else 0x80
  E_ACTION_TRIGGER,       // a trigger byte: 0xFF while pressed, else 0
  E_ACTION_AXIS,          // a stick byte from the axis position
};

enum TInputActionField : uint8_t { E_FIELD_BUTTONS, E_FIELD_RIGHT_TRIGGER, E_FIELD_LEFT_TRIGGER, E_FIELD_STICK_X, E_FIELD_STICK_Y };

struct TInputAction {
  uint8_t number;  // 1-17 port 0, 18-34 port 1
  uint8_t port;
  TInputActionKind kind;
  TInputActionField field;
  uint8_t value;   // the button's bit, or a stick button's byte
  const char* name;
};

constexpr int kInputActionCount = 34;
constexpr int kActionsPerPort = 17;
// In table order: port 0's seventeen, then port 1's.
extern const TInputAction kInputActions[kInputActionCount];

// The action numbered `number`, or null.
const TInputAction* FindInputAction(uint32_t number);

// The stick byte of axis position d (-100..100): 128 + 128 * d / 100, the
// division toward zero, clamped to 0-255.
uint8_t AxisByte(int32_t d);

// Applies one record {number, data} to pads[0] or pads[1]: a button-like
// action counts as pressed when data is 0x80.  Numbers outside 1-34 change
// nothing.
void ApplyInputRecord(TPadCondition pads[2], uint32_t number, int32_t data);
