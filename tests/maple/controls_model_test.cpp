// The controller dialog's binding model: waiting for a control, binding it
// as the action needs, clearing, defaults.
#include <SDL.h>
#include <gtest/gtest.h>

#include "maple/controls_model.h"

namespace {

TInputControl Key(SDL_Scancode s) { return {E_CONTROL_KEY, 0, 0, static_cast<int16_t>(s)}; }
TInputControl Axis(SDL_GameControllerAxis a, int8_t sign) {
  return {E_CONTROL_AXIS, sign, 0, static_cast<int16_t>(a)};
}

class ControlsModelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};

TEST_F(ControlsModelTest, BindingTextsAndDefaults) {
  CControlsModel m(DefaultInputBindings());
  EXPECT_EQ(m.BindingText(2), "keyboard A, controller1 a");
  EXPECT_EQ(m.BindingText(10), "controller1 leftx");
  EXPECT_EQ(m.BindingText(19), "controller2 a");
  EXPECT_EQ(m.BindingText(31), "-");  // P2 JOYX Left: nothing by default
  m.Clear(2);
  EXPECT_EQ(m.BindingText(2), "-");
  m.Defaults();
  EXPECT_EQ(m.bindings(), DefaultInputBindings());
}

TEST_F(ControlsModelTest, BindWhatPressedForTheWaitingAction) {
  CControlsModel m({});
  EXPECT_FALSE(m.Bind(kInputKeyboard, Key(SDL_SCANCODE_Q))) << "nothing waits";
  m.StartBinding(35);
  EXPECT_EQ(m.waiting(), 0) << "no such action";
  m.StartBinding(3);
  EXPECT_EQ(m.waiting(), 3);
  EXPECT_TRUE(m.Bind(kInputKeyboard, Key(SDL_SCANCODE_Q)));
  EXPECT_EQ(m.waiting(), 0);
  EXPECT_EQ(m.BindingText(3), "keyboard Q");
  // The same key for another action moves there.
  m.StartBinding(20);
  EXPECT_TRUE(m.Bind(kInputKeyboard, Key(SDL_SCANCODE_Q)));
  EXPECT_EQ(m.BindingText(3), "-");
  EXPECT_EQ(m.BindingText(20), "keyboard Q");
  // A stick pushed one way presses a button action; a trigger presses.
  m.StartBinding(4);
  EXPECT_TRUE(m.Bind(2, Axis(SDL_CONTROLLER_AXIS_LEFTY, -1)));
  m.StartBinding(13);
  EXPECT_TRUE(m.Bind(1, Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0)));
  EXPECT_EQ(m.BindingText(4), "controller2 lefty-");
  EXPECT_EQ(m.BindingText(13), "controller1 lefttrigger");
  // An analog action takes only a stick axis, as a whole.
  m.StartBinding(27);
  EXPECT_FALSE(m.Bind(kInputKeyboard, Key(SDL_SCANCODE_W)));
  EXPECT_FALSE(m.Bind(1, {E_CONTROL_BUTTON, 0, 0, SDL_CONTROLLER_BUTTON_A}));
  EXPECT_FALSE(m.Bind(1, Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0)));
  EXPECT_EQ(m.waiting(), 27);
  EXPECT_TRUE(m.Bind(3, Axis(SDL_CONTROLLER_AXIS_RIGHTX, 1)));
  m.StartBinding(28);
  EXPECT_TRUE(m.Bind(3, {E_CONTROL_JOY_AXIS, -1, 0, 3}));
  EXPECT_EQ(m.BindingText(27), "controller3 rightx");
  EXPECT_EQ(m.BindingText(28), "controller3 axis 3");
  // Clearing the waiting action ends the wait; the bindings survive a save.
  m.StartBinding(5);
  m.Clear(5);
  EXPECT_EQ(m.waiting(), 0);
  for (const TInputBinding& b : m.bindings()) {
    TInputBinding back;
    ASSERT_TRUE(ParseInputBindingLine(FormatInputBindingLine(b), &back));
    EXPECT_EQ(back, b);
  }
}

}  // namespace
