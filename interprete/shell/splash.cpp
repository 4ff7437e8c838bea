#include "shell/splash.h"

#include <SDL.h>

#include "shell/pictures.h"

void ShowSplash(unsigned waitMilliseconds) {
  const TPicture& picture = SplashPicture();
  SDL_Window* window = SDL_CreateWindow(
      "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, picture.width,
      picture.height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
  if (!window) return;
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(picture.data.data()), picture.width, picture.height,
      24, picture.width * 3, SDL_PIXELFORMAT_RGB24);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);
  // A window system may map the window only after its events are read, and
  // drop what was drawn before: draw, read the events, draw again.
  for (int pass = 0; pass < 2 && image; ++pass) {
    SDL_PumpEvents();
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) break;
    SDL_BlitSurface(image, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window);
  }
  // Nothing is handled meanwhile; a close request or a signal waits in the
  // queue for the main loop.
  if (waitMilliseconds) SDL_Delay(waitMilliseconds);
  if (image) SDL_FreeSurface(image);
  SDL_DestroyWindow(window);
}
