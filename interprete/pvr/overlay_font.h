// The overlay font: one font rasterised once into a 4-bit alpha texture,
// each character then drawn as two textured triangles in screen space; and
// the frame-rate line every presented picture carries.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/graphics_device.h"

class CGlyphRasterizer;

// Flags of the font (construction) and of DrawString.
constexpr uint32_t kFontBold = 1;
constexpr uint32_t kFontItalic = 2;
constexpr uint32_t kFontDepthTest = 4;
constexpr uint32_t kDrawFiltered = 8;  // DrawString: linear filtering

constexpr int kFirstGlyph = 32;  // the characters 32 to 126 have glyphs
constexpr int kGlyphCount = 95;
constexpr uint32_t kFontVertexBufferBytes = 9600;  // 342 vertices of 28 bytes
// Triangles queued before a draw: 50 characters.
constexpr uint32_t kFontBatchVertices = 294;

struct TGlyphRect {
  float uLeft, vTop, uRight, vBottom;
};

class COverlayFont {
 public:
  COverlayFont(const char* face, uint32_t height, uint32_t flags);
  ~COverlayFont();

  // Rasterises the glyphs into the texture.  `rasterizer` (kept only for
  // the call; null: the program's TrueType rasteriser) draws the text.
  // False when the font or the texture cannot be had; the font then draws
  // nothing.
  bool BuildGlyphTexture(CGraphicsDevice* device, CGlyphRasterizer* rasterizer = nullptr);
  // The vertex buffer and the two state records.
  bool CreateDrawObjects();
  // Draws `text` with its first cell's top left at (x, y).  False without a
  // device or its objects.  The device's states are as before the call.
  bool DrawString(float x, float y, uint32_t color, const char* text, uint32_t flags);
  void ReleaseDrawObjects();
  void ReleaseAll();

  // What the layout found (tests).
  uint32_t TextureWidth() const { return m_textureWidth; }
  uint32_t TextureHeight() const { return m_textureHeight; }
  float Scale() const { return m_scale; }
  int Spacing() const { return m_spacing; }
  const TGlyphRect& Glyph(int c) const { return m_glyphs[c - kFirstGlyph]; }
  CDeviceTexture* Texture() const { return m_texture; }
  const TDeviceStates& DrawStates() const { return m_drawStates; }

 private:
  bool CreateRasterFont(CGlyphRasterizer* rasterizer);
  // Places the glyphs in the texture's size; false when they do not fit.
  // Unless `measureOnly`, draws them into `coverage` and keeps their
  // rectangles.
  bool LayoutGlyphs(CGlyphRasterizer* rasterizer, bool measureOnly, uint8_t* coverage);

  char m_face[81];
  uint32_t m_height;
  uint32_t m_flags;
  CGraphicsDevice* m_device = nullptr;
  CDeviceTexture* m_texture = nullptr;
  CDeviceVertexBuffer* m_vertexBuffer = nullptr;
  uint32_t m_textureWidth = 0;
  uint32_t m_textureHeight = 0;
  float m_scale = 1.0f;
  TGlyphRect m_glyphs[kGlyphCount] = {};
  int m_spacing = 0;
  bool m_drawObjects = false;
  TDeviceStates m_savedStates;
  TDeviceStates m_drawStates;
};

// The frame-rate line: pictures per second (EndFrame calls per second of
// wall-clock time, refreshed at most once a second) and 60 / the emulated
// frames since the previous picture.
extern float g_renderRate;
extern uint32_t g_renderRateCount;
extern uint32_t g_renderRateTime;  // milliseconds of the last refresh
// The millisecond clock of the rate; tests fix it.
extern uint32_t (*g_rateClock)();

// Formats the line ("Tolvena: %.2f/%d") for one picture and counts it.
void FormatRateText(char* out, size_t size);
