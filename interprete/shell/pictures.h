// The program's own pictures, drawn by code: the splash picture (also shown
// in the main window before "Init" and in the About box) and the icon.
#pragma once
#include <cstdint>
#include <vector>

// The splash picture's size: 500 x 217 pixels, 24 bits per pixel.
constexpr int kSplashWidth = 500;
constexpr int kSplashHeight = 217;
// The icon: 32 x 32 pixels with alpha.
constexpr int kIconSize = 32;

struct TPicture {
  int width = 0;
  int height = 0;
  int bytesPerPixel = 0;      // 3 (R, G, B) or 4 (R, G, B, A)
  std::vector<uint8_t> data;  // rows from the top, no padding
};

// The splash picture: a disc with its rings on a dark gradient, and the
// program's name in block letters.
const TPicture& SplashPicture();

// The icon: the disc of the splash picture, on a transparent ground.
const TPicture& IconPicture();
