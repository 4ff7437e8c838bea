// The emulated controllers fed from the host's input devices: set up once
// after the main window exists, polled at frame ends.
#pragma once

struct SDL_Window;

// Both controllers idle; the input devices opened with the bindings of
// "tolvena_controls.cfg" (or the defaults); `window` is the main window,
// whose focus the keyboard controller follows.  Called once, before the
// shell reads its configuration file.
void InitInput(SDL_Window* window);

// Takes at most 10 buffered records of each input device, in device order,
// and applies them to the controllers' condition.  Runs inside the frame's
// tick: it calls no SDL function.
void PollInput();

// Whether a frame-end poll reads input: on frames whose count has bit 2
// set, 4 of every 8.
inline bool IsInputPollFrame(unsigned frameTicks) { return (frameTicks & 4) != 0; }
