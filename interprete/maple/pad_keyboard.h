// Controllers read directly from a host device into a condition record.
// The keyboard's one instance is opened by the boot; the emulated
// controllers themselves are fed by the action bindings, not by it.
#pragma once
#include "maple/pad_condition.h"

class CPadInput {
 public:
  virtual ~CPadInput() { CPadInput::Close(); }
  // Closes first, then opens; 0.
  int Open() {
    Close();
    open_ = true;
    return 0;
  }
  virtual void Close() { open_ = false; }
  // Fills the condition; 0.
  virtual int GetState(TPadCondition* condition) = 0;
  bool IsOpen() const { return open_; }

 private:
  bool open_ = false;
};

// Where the keyboard controller reads the host: the focus of the main
// window and the keys (THostKey values, letters as lower-case characters).
// Tests put their own in place.
struct TKeyboardProvider {
  bool (*hasFocus)();
  bool (*isDown)(int key);
};
extern TKeyboardProvider g_keyboardProvider;

class CPadKeyboard : public CPadInput {
 public:
  ~CPadKeyboard() override { CPadKeyboard::Close(); }
  void Close() override {
    if (IsOpen()) CPadInput::Close();
  }
  // Idle, unless the main window has the focus: the arrows, Enter, A, S, D,
  // Z, X and C press buttons; K or else I push the stick down or up; J or
  // else L left or right; W and E press the left and right triggers.
  int GetState(TPadCondition* condition) override;
};

extern CPadKeyboard g_keyboardPad;
