// The condition of the two emulated controllers, as the guest reads it with
// a get-condition frame of the Maple bus.
#pragma once
#include <cstdint>

// Eight bytes in the order the guest receives them.  Buttons are active low.
struct TPadCondition {
  uint16_t buttons;      // bit 1 B, 2 A, 3 START, 4-7 up/down/left/right, 9 Y, 10 X
  uint8_t rightTrigger;  // 0 released .. 0xFF fully pressed
  uint8_t leftTrigger;
  uint8_t stickX;        // 0x80 centre
  uint8_t stickY;
  uint8_t stick2X;       // the second stick never moves
  uint8_t stick2Y;
};
static_assert(sizeof(TPadCondition) == 8, "the guest sees eight bytes");

// Port 0, then port 1.
extern TPadCondition g_padCondition[2];

// Buttons 0xFFFF, triggers 0, the four stick bytes 0x80.
constexpr TPadCondition kIdlePadCondition = {0xFFFF, 0, 0, 0x80, 0x80, 0x80, 0x80};

// Both records idle.
void ResetPadConditions();

// Copies the eight bytes of port 0 or 1 to `destination` (nothing for
// another port).
void GetPadCondition(int port, uint8_t* destination);
