// SDL's virtual game controllers drive the emulated controllers end to end:
// SDL events, the bindings, the record queues and the poll.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "maple/input.h"
#include "maple/pad_condition.h"
#include "platform/input_devices.h"
#include "virtual_controllers.h"

namespace {

// Each test gets fresh virtual controllers. Every helper pumps events after its change, so the
// input layer has seen it before the next step.
class InputControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { StartVirtualControllers(); }
  void TearDown() override { StopVirtualControllers(); }
  static SDL_Joystick* Attach() { return AttachVirtualController(); }
  static void Pump() { PumpInputEvents(); }
  static void Detach(SDL_Joystick* j) {
    // SDL_JoystickDetachVirtual takes a device index, so the index whose instance id matches is
    // searched for.
    const SDL_JoystickID id = SDL_JoystickInstanceID(j);
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
    Pump();
  }
  static void Button(SDL_Joystick* j, SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0);
    Pump();
  }
  static void Axis(SDL_Joystick* j, SDL_GameControllerAxis a, int value) {
    SDL_JoystickSetVirtualAxis(j, a, static_cast<Sint16>(value));
    Pump();
  }
};

TEST_F(InputControllerTest, ButtonsSticksAndTriggersOfTwoControllers) {
  SDL_Joystick* one = Attach();
  SDL_Joystick* two = Attach();
  ASSERT_TRUE(one && two);
  // Slots count from 1 in the order of attachment.
  EXPECT_EQ(InputSlotOfInstance(SDL_JoystickInstanceID(one)), 1);
  EXPECT_EQ(InputSlotOfInstance(SDL_JoystickInstanceID(two)), 2);
  // With the triggers at their lowest raw value, the untouched right trigger reads 0 in p0 below.
  Axis(one, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
  Axis(one, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);

  Button(one, SDL_CONTROLLER_BUTTON_A, true);
  Button(one, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  Button(two, SDL_CONTROLLER_BUTTON_Y, true);
  Axis(one, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  Axis(one, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Axis(one, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  Axis(two, SDL_CONTROLLER_AXIS_LEFTX, 16384);
  Axis(two, SDL_CONTROLLER_AXIS_LEFTY, 1000);  // inside the dead zone
  PollInput();
  // Clearing A (bit 2) and DPad LEFT (bit 6) gives 0xFFBB. The left trigger is full, LEFTX full
  // right reads 0xFF, and LEFTY full up reads 0x00.
  const TPadCondition p0 = {0xFFBB, 0, 0xFF, 0xFF, 0x00, 0x80, 0x80};
  // (16384 - 1638) * 100 / (32767 - 1638) = 47; 128 + 128 * 47 / 100 = 188.
  const TPadCondition p1 = {0xFDFF, 0, 0, 188, 0x80, 0x80, 0x80};
  // 8 bytes cover the 16-bit buttons and the six single-byte fields.
  EXPECT_EQ(memcmp(&g_padCondition[0], &p0, 8), 0);
  EXPECT_EQ(memcmp(&g_padCondition[1], &p1, 8), 0);

  // A controller that leaves releases its actions; a newcomer takes the
  // lowest free slot, so it becomes player 1.
  Detach(one);
  // The detached controller's held A, DPad LEFT and trigger are all released on player 1's port.
  PollInput();
  EXPECT_EQ(memcmp(&g_padCondition[0], &kIdlePadCondition, 8), 0);
  SDL_Joystick* three = Attach();
  ASSERT_TRUE(three);
  EXPECT_EQ(InputSlotOfInstance(SDL_JoystickInstanceID(three)), 1);
  Button(three, SDL_CONTROLLER_BUTTON_START, true);
  PollInput();
  EXPECT_EQ(g_padCondition[0].buttons, 0xFFF7);
  // Player 2's Y, held since before the detach, is still pressed.
  EXPECT_EQ(g_padCondition[1].buttons, 0xFDFF);
}

TEST_F(InputControllerTest, AMovingStickKeepsOneRecordAndTheButtonsAfterIt) {
  SDL_Joystick* one = Attach();
  ASSERT_TRUE(one);
  Button(one, SDL_CONTROLLER_BUTTON_B, true);
  // This is 301 moves, far more records than the queue holds if each move took one. The B release
  // and X press queued after them still arrive.
  for (int v = 2000; v <= 32000; v += 100) Axis(one, SDL_CONTROLLER_AXIS_LEFTX, -v);
  Button(one, SDL_CONTROLLER_BUTTON_B, false);
  Button(one, SDL_CONTROLLER_BUTTON_X, true);
  PollInput();
  // X alone is pressed (bit 10), so B's release was not lost.
  EXPECT_EQ(g_padCondition[0].buttons, 0xFBFF);
  // -32000: (32000 - 1638) * 100 / 31129 = 97 -> 128 - 124 = 4.
  EXPECT_EQ(g_padCondition[0].stickX, 4);
}

// Capture for the controller dialog: the first control pressed or moved
// past half travel, with no record meanwhile.
TEST_F(InputControllerTest, CaptureTakesTheFirstControl) {
  SDL_Joystick* one = Attach();
  ASSERT_TRUE(one);
  // While capturing, controls go to the capture and not to the pads; the poll below stays idle
  // with A held.
  BeginInputCapture();
  // 8000 is under half of the 32767 travel.
  Axis(one, SDL_CONTROLLER_AXIS_LEFTY, 8000);  // not half travel yet
  int device;
  TInputControl control;
  EXPECT_FALSE(TakeCapturedInput(&device, &control));
  Axis(one, SDL_CONTROLLER_AXIS_LEFTY, -30000);
  Button(one, SDL_CONTROLLER_BUTTON_A, true);
  // The first qualifying control is the stick at -30000, not the A pressed after it. Its name
  // keeps the direction sign.
  ASSERT_TRUE(TakeCapturedInput(&device, &control));
  EXPECT_EQ(device, 1);
  EXPECT_EQ(InputControlName(device, control), "lefty-");
  PollInput();
  EXPECT_EQ(memcmp(&g_padCondition[0], &kIdlePadCondition, 8), 0);
}

}  // namespace
