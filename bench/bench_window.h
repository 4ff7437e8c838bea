// The program's main window on SDL's video (offscreen where there is no
// display), for benchmarks that draw with OpenGL: false, with the reason
// printed, when there is none.
#pragma once
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/gl_device.h"
#include "shell/main_window.h"

inline bool OpenBenchWindow(TPresentWindow* window) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    printf("no video: %s\n", SDL_GetError());
    return false;
  }
  RegisterMainWindowClass();
  std::string error;
  if (!CreateMainWindow(&error)) {
    printf("no window: %s\n", error.c_str());
    return false;
  }
  window->window = g_hWnd;
  window->glContext = g_glContext;
  window->pictureFramebuffer = PictureTargetFramebuffer();
  return true;
}
