// Every test program runs without a display or a sound card unless its
// caller chose drivers: SDL's offscreen video and dummy audio.  ctest sets
// them as well, but a test program started by hand, or a list property that
// the test discovery splits, must not fall back to X11 or ALSA.
#include <cstdlib>

namespace {

struct TDefaultDrivers {
  TDefaultDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
} g_defaultDrivers;

}  // namespace
