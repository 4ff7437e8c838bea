/*
 * Implements the glyph rasterizer with stb_truetype over font files read from a fixed directory,
 * one file for each bold and italic combination. CreateFont reads a file only when the chosen path
 * changes, then sets the scale and line metrics. Measure and Draw do nothing until a CreateFont
 * call has succeeded. Draw merges each glyph into the caller's 8-bit coverage buffer.
 */
#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/glyph_rasterizer.h"

namespace {

const char kFontDirectory[] = "/usr/share/fonts/truetype/dejavu/";

const char* FontFile(bool bold, bool italic) {
  if (bold && italic) return "DejaVuSans-BoldOblique.ttf";
  if (bold) return "DejaVuSans-Bold.ttf";
  if (italic) return "DejaVuSans-Oblique.ttf";
  return "DejaVuSans.ttf";
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  out->clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  fclose(f);
  return !out->empty();
}

class CTrueTypeRasterizer : public CGlyphRasterizer {
 public:
  bool CreateFont(const char* /*face*/, int pixelHeight, bool bold, bool italic) override {
    m_ready = false;
    const std::string path = std::string(kFontDirectory) + FontFile(bold, italic);
    // m_path is set even when the read fails, so the same face is not retried, and the failure is
    // reported once per rasterizer.
    if (path != m_path) {
      m_path = path;
      if (!ReadWholeFile(path, &m_file)) {
        m_file.clear();
        if (!m_reported)
          fprintf(stderr, "overlay font: can't read %s; no text is drawn\n", path.c_str());
        m_reported = true;
      }
    }
    // An unreadable file or a non-positive height leaves m_ready false.
    if (m_file.empty() || pixelHeight <= 0) return false;
    const int offset = stbtt_GetFontOffsetForIndex(m_file.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&m_font, m_file.data(), offset)) return false;
    // The size is the em, as the system's text calls take a negative height.
    m_scale = stbtt_ScaleForMappingEmToPixels(&m_font, static_cast<float>(pixelHeight));
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&m_font, &ascent, &descent, &lineGap);
    m_ascent = static_cast<int>(std::ceil(ascent * m_scale));
    // The font's descent is negative, so it is negated; Measure gives ascent plus descent as the
    // line height.
    m_descent = static_cast<int>(std::ceil(-descent * m_scale));
    m_ready = true;
    return true;
  }

  void Measure(int c, int* cx, int* cy) override {
    *cx = *cy = 0;
    if (!m_ready) return;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&m_font, c, &advance, &bearing);
    *cx = static_cast<int>(std::lround(advance * m_scale));
    *cy = m_ascent + m_descent;
  }

  void Draw(int c, int x, int y, uint8_t* coverage, int width, int height) override {
    if (!m_ready) return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointBitmapBox(&m_font, c, m_scale, m_scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    std::vector<uint8_t> glyph(static_cast<size_t>(w) * h);
    stbtt_MakeCodepointBitmap(&m_font, glyph.data(), w, h, w, m_scale, m_scale, c);
    // y is the top of the line, so adding the ascent reaches the baseline, and a negative y0
    // reaches above it.
    const int left = x + x0, top = y + m_ascent + y0;  // y0 is above the baseline
    for (int row = 0; row < h; ++row) {
      const int ty = top + row;
      // Rows and columns outside the buffer are clipped, not wrapped.
      if (ty < 0 || ty >= height) continue;
      for (int col = 0; col < w; ++col) {
        const int tx = left + col;
        if (tx < 0 || tx >= width) continue;
        uint8_t& dst = coverage[static_cast<size_t>(ty) * width + tx];
        const uint8_t v = glyph[static_cast<size_t>(row) * w + col];
        // Keeping the larger coverage lets overlapping glyphs merge without darkening each other.
        if (v > dst) dst = v;
      }
    }
  }

 private:
  std::string m_path;
  std::vector<uint8_t> m_file;
  bool m_reported = false;
  bool m_ready = false;
  stbtt_fontinfo m_font = {};
  float m_scale = 0;
  int m_ascent = 0;
  int m_descent = 0;
};

}  // namespace

// The caller owns the new object.
CGlyphRasterizer* CreateTrueTypeRasterizer() { return new CTrueTypeRasterizer; }
