// SDL's virtual game controllers (SDL maps them itself) feeding the input
// devices, for the tests that drive the emulated controllers end to end.
// Under the offscreen driver no window has focus, so joystick events are
// allowed in the background.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include "maple/pad_condition.h"
#include "platform/input_devices.h"

// Every pending SDL event to the input devices.
inline void PumpInputEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleInputEvent(e);
}

// The subsystems, idle controllers and the default bindings.
inline void StartVirtualControllers() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
  ResetPadConditions();
  OpenInputDevices(DefaultInputBindings());
  PumpInputEvents();
}

// Detaches every virtual controller and puts everything back.
inline void StopVirtualControllers() {
  for (int index = SDL_NumJoysticks() - 1; index >= 0; --index)
    if (SDL_JoystickIsVirtual(index)) SDL_JoystickDetachVirtual(index);
  PumpInputEvents();
  CloseInputDevices();
  SetInputBindings({});
  ResetPadConditions();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// A new virtual controller; returns its joystick (null on failure), opened
// by the input devices through the arrival event.
inline SDL_Joystick* AttachVirtualController() {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  EXPECT_GE(index, 0) << SDL_GetError();
  if (index < 0) return nullptr;
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  PumpInputEvents();
  return SDL_JoystickFromInstanceID(id);
}
