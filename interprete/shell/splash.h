// The splash picture shown for a few seconds before anything else.
#pragma once

// How long the splash stays up.
constexpr unsigned kSplashMilliseconds = 4000;

// Shows the splash picture in a borderless window centred on the screen,
// waits `waitMilliseconds` without handling any input, and closes it.  Needs
// SDL's video; when the window cannot be made, nothing is shown.
void ShowSplash(unsigned waitMilliseconds);
