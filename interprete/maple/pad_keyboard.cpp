/*
 * Reads the host keyboard, through the replaceable g_keyboardProvider, into a condition record for
 * the single g_keyboardPad instance.
 */
#include "maple/pad_keyboard.h"

#include "platform/host_keyboard.h"

TKeyboardProvider g_keyboardProvider = {InputWindowHasKeyboardFocus, IsHostKeyDown};

CPadKeyboard g_keyboardPad;

int CPadKeyboard::GetState(TPadCondition* c) {
  *c = kIdlePadCondition;
  if (!g_keyboardProvider.hasFocus()) return 0;
  const struct {
    int key;
    int bit;
  } buttons[] = {{E_HOST_KEY_UP, 4}, {E_HOST_KEY_DOWN, 5}, {E_HOST_KEY_LEFT, 6},
                 {E_HOST_KEY_RIGHT, 7}, {E_HOST_KEY_ENTER, 3}, {'a', 2}, {'s', 1}, {'d', 0},
                 {'z', 10}, {'x', 9}, {'c', 8}};
  auto down = g_keyboardProvider.isDown;
  // Each held key clears its own bit, so keys held together press their buttons together.
  for (const auto& b : buttons)
    if (down(b.key)) c->buttons = static_cast<uint16_t>(c->buttons & ~(1u << b.bit));
  c->stickY = down('k') ? 0xFF : down('i') ? 0x00 : 0x80;
  c->stickX = down('j') ? 0x00 : down('l') ? 0xFF : 0x80;
  c->leftTrigger = down('w') ? 0xFF : 0;
  c->rightTrigger = down('e') ? 0xFF : 0;
  return 0;
}
