#include "shell/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct TColor {
  float r, g, b;
};

TColor Mix(TColor a, TColor b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v)) + 0.5f);
}

void Put(TPicture* p, int x, int y, TColor c, float alpha = 1.0f) {
  if (x < 0 || y < 0 || x >= p->width || y >= p->height) return;
  uint8_t* px = &p->data[(static_cast<size_t>(y) * p->width + x) * p->bytesPerPixel];
  if (p->bytesPerPixel == 4) {
    px[0] = ToByte(c.r);
    px[1] = ToByte(c.g);
    px[2] = ToByte(c.b);
    px[3] = ToByte(alpha * 255.0f);
    return;
  }
  TColor under = {static_cast<float>(px[0]), static_cast<float>(px[1]),
                  static_cast<float>(px[2])};
  TColor out = Mix(under, c, alpha);
  px[0] = ToByte(out.r);
  px[1] = ToByte(out.g);
  px[2] = ToByte(out.b);
}

// A colour of the rainbow sheen that a disc's data side shows under light:
// hue 0..1 around the colour wheel at full saturation.
TColor Hue(float h) {
  h -= std::floor(h);
  float k = h * 6.0f;
  auto ch = [k](float n) {
    float v = std::fmod(n + k, 6.0f);
    return 255.0f * (1.0f - std::max(0.0f, std::min(std::min(v, 4.0f - v), 1.0f)));
  };
  return {ch(5.0f), ch(3.0f), ch(1.0f)};
}

// The disc: a clear centre hole, a grey hub, and the data area with its
// grooves and a sheen whose colour turns with the angle.  Pixels outside the
// disc are left alone; the edge is blended by coverage.
void DrawDisc(TPicture* p, float cx, float cy, float radius) {
  const float pi = 3.14159265f;
  const float hole = radius * 0.14f;
  const float hubEnd = radius * 0.36f;
  const TColor silver = {196, 202, 214};
  const TColor hub = {150, 156, 170};
  const TColor rim = {235, 238, 245};
  int x0 = static_cast<int>(cx - radius - 1), x1 = static_cast<int>(cx + radius + 1);
  int y0 = static_cast<int>(cy - radius - 1), y1 = static_cast<int>(cy + radius + 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float r = std::sqrt(dx * dx + dy * dy);
      float outer = std::min(1.0f, std::max(0.0f, radius - r + 0.5f));
      float inner = std::min(1.0f, std::max(0.0f, r - hole + 0.5f));
      float cover = outer * inner;
      if (cover <= 0.0f) continue;
      TColor c;
      if (r < hubEnd) {
        c = hub;
        if (r > hubEnd - 2.0f) c = Mix(hub, rim, 0.5f);
      } else if (r > radius - 2.0f) {
        c = rim;
      } else {
        float angle = std::atan2(dy, dx);
        float sheen = 0.5f + 0.5f * std::sin(2.0f * angle + 0.6f);
        TColor tint = Hue(angle / (2.0f * pi) + r / (radius * 2.5f));
        c = Mix(silver, tint, 0.18f + 0.32f * sheen);
        // Grooves: a slightly darker ring every few pixels.
        if (static_cast<int>(r) % 5 == 0) c = Mix(c, TColor{60, 64, 80}, 0.18f);
        // Light falls from the upper left.
        float light = 0.5f + 0.5f * (-(dx + dy) / (1.42f * r));
        c = Mix(c, TColor{255, 255, 255}, 0.22f * light);
      }
      Put(p, x, y, c, cover);
    }
  }
}

// Block letters, 5 x 7 cells, one row per byte (bit 4 is the left column).
struct TGlyph {
  char ch;
  uint8_t rows[7];
};

const TGlyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

const TGlyph* FindGlyph(char ch) {
  for (const TGlyph& g : kGlyphs)
    if (g.ch == ch) return &g;
  return nullptr;  // a blank
}

// Draws `text` with its top-left corner at (x, y), each cell `scale` pixels
// square, with a drop shadow.
void DrawText(TPicture* p, int x, int y, int scale, const char* text,
              TColor color) {
  const TColor shadow = {8, 10, 24};
  const int shadowOffset = std::max(1, scale / 2);
  for (int pass = 0; pass < 2; ++pass) {
    int penX = x;
    for (const char* t = text; *t; ++t, penX += 6 * scale) {
      const TGlyph* g = FindGlyph(*t);
      if (!g) continue;
      for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col) {
          if (!(g->rows[row] & (0x10 >> col))) continue;
          int bx = penX + col * scale, by = y + row * scale;
          for (int yy = 0; yy < scale; ++yy)
            for (int xx = 0; xx < scale; ++xx) {
              if (pass == 0)
                Put(p, bx + xx + shadowOffset, by + yy + shadowOffset, shadow, 0.7f);
              else
                Put(p, bx + xx, by + yy, color);
            }
        }
    }
  }
}

TPicture MakeSplash() {
  TPicture p;
  p.width = kSplashWidth;
  p.height = kSplashHeight;
  p.bytesPerPixel = 3;
  p.data.resize(static_cast<size_t>(p.width) * p.height * 3);
  // Ground: a night-blue to violet gradient with faint diagonal bands.
  const TColor top = {14, 30, 58}, bottom = {44, 22, 72};
  for (int y = 0; y < p.height; ++y) {
    TColor row = Mix(top, bottom, static_cast<float>(y) / (p.height - 1));
    for (int x = 0; x < p.width; ++x) {
      TColor c = row;
      if (((x + y) / 14) % 2) c = Mix(c, TColor{255, 255, 255}, 0.025f);
      Put(&p, x, y, c);
    }
  }
  DrawDisc(&p, 112.0f, 108.5f, 86.0f);
  const int textX = 226;
  DrawText(&p, textX, 34, 6, "TOLVENA", TColor{236, 240, 250});
  DrawText(&p, textX, 94, 6, "DIRID", TColor{255, 188, 86});
  for (int y = 150; y < 152; ++y)
    for (int x = textX; x < 472; ++x) Put(&p, x, y, TColor{255, 188, 86}, 0.8f);
  DrawText(&p, textX, 164, 2, "VERSION 0.1", TColor{170, 178, 200});
  return p;
}

TPicture MakeIcon() {
  TPicture p;
  p.width = kIconSize;
  p.height = kIconSize;
  p.bytesPerPixel = 4;
  p.data.assign(static_cast<size_t>(kIconSize) * kIconSize * 4, 0);
  DrawDisc(&p, kIconSize / 2.0f, kIconSize / 2.0f, kIconSize / 2.0f - 1.0f);
  return p;
}

}  // namespace

const TPicture& SplashPicture() {
  static const TPicture picture = MakeSplash();
  return picture;
}

const TPicture& IconPicture() {
  static const TPicture picture = MakeIcon();
  return picture;
}
