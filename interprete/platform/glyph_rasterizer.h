// Text rasterising for the overlay font: a font of a given pixel size, the
// cell of each character and its coverage drawn white on black.  The
// program's rasteriser reads a TrueType file; tests put a fake in its place.
#pragma once
#include <cstdint>

class CGlyphRasterizer {
 public:
  virtual ~CGlyphRasterizer() {}
  // Makes the font with an em of `pixelHeight` pixels (replacing the one
  // made before); false when there is no such font.
  virtual bool CreateFont(const char* face, int pixelHeight, bool bold, bool italic) = 0;
  // The cell of character `c`: its advance `cx` and the line height `cy`
  // (the same for every character).
  virtual void Measure(int c, int* cx, int* cy) = 0;
  // Draws `c` with its cell's top left corner at (x, y) into an image of
  // 8-bit coverage, `width` x `height` bytes with rows from the top; what
  // falls outside the image is cut.
  virtual void Draw(int c, int x, int y, uint8_t* coverage, int width, int height) = 0;
};

// The program's rasteriser: DejaVu Sans (regular, bold, oblique) from the
// system's font directory, whatever face is asked for.  A missing font file
// is reported once on stderr; CreateFont then fails.
CGlyphRasterizer* CreateTrueTypeRasterizer();
