// The host's input devices over SDL2: the keyboard and up to four game
// controllers or joysticks, their events turned into input records of the
// bound actions, one queue per device.
//
// Events arrive through the window's message pump (HandleInputEvent); the
// input poll of the emulation takes the records (TakeInputRecords, which
// calls no SDL function).  While the window has no focus no action is held:
// losing it releases every held action, and SDL sends no joystick events to
// an unfocused program by default.
#pragma once
#include <vector>

#include "platform/input_bindings.h"
#include "platform/input_queue.h"

union SDL_Event;

// Starts SDL's game-controller subsystem, takes `bindings` and opens every
// attached controller or joystick.  Again after a configuration: the
// devices are closed and opened anew, the queues emptied.
void OpenInputDevices(const std::vector<TInputBinding>& bindings);
// Closes the devices (the subsystem stays for the program's life).
void CloseInputDevices();
const std::vector<TInputBinding>& CurrentInputBindings();
// Takes `bindings` for the devices already open, the queues emptied and no
// action held (OpenInputDevices does this; tests call it alone, without SDL).
void SetInputBindings(const std::vector<TInputBinding>& bindings);

// Turns one SDL event into records: keys (repeats ignored), controller and
// joystick buttons, axes and hats, hot-plugging, focus loss.  Other events
// are left alone.
void HandleInputEvent(const SDL_Event& event);

// Moves up to `max` of device `device`'s oldest records to `out`; returns
// how many.
int TakeInputRecords(int device, TInputRecord* out, int max);

// The slot (1..kInputControllerSlots) of an SDL joystick instance, or 0.
int InputSlotOfInstance(int instanceId);

// While capturing, events of bound and unbound controls alike are not
// turned into records; the first control pressed or moved past half travel
// is kept for TakeCapturedInput (the controller dialog binds it).
void BeginInputCapture();
void EndInputCapture();
bool TakeCapturedInput(int* device, TInputControl* control);

// Axis positions: SDL's -32768..32767 as -100..100 in integers, 0 inside a
// dead zone of 5 % of the travel, the rest rescaled to reach 100.
int ScaleInputAxis(int value);
