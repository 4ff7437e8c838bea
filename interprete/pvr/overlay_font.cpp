/*
 * Rasterises one font's glyphs into a texture, draws strings from that texture, and formats the
 * frame-rate line. BuildGlyphTexture makes the raster font and doubles a square texture from 128
 * until LayoutGlyphs fits every glyph. When the device cannot hold that size it shrinks the font,
 * then draws the coverage and turns it into A4R4G4B4 texels. CreateDrawObjects must follow: it
 * makes the vertex buffer and records the drawing states, which DrawString swaps in before each
 * string and out after it. FormatRateText counts pictures against a millisecond clock that tests
 * can replace.
 */
#include "pvr/overlay_font.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "memory/machine_ticks.h"
#include "platform/glyph_rasterizer.h"
#include "platform/host_clock.h"

// Pictures per second at the last refresh; 0 until the first refresh.
float g_renderRate = 0.0f;
uint32_t g_renderRateCount = 0;
// Starting at 0, the first call refreshes at once if the clock already reads more than 1000.
uint32_t g_renderRateTime = 0;

namespace {

// The font's size in points becomes pixels at the usual 96 dots per inch.
constexpr int kDotsPerInch = 96;
// The texture never grows beyond this while looking for room.
constexpr uint32_t kLargestTexture = 1u << 14;

// a * b / c rounded to the nearest whole number (halves away from zero).
int MulDiv(int a, int b, int c) {
  // The product is taken in 64 bits so it cannot overflow int before the divide. Example: 8 * 96 /
  // 72 = 768 / 72 rounds as (768 + 36) / 72 = 11.
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// A pre-transformed vertex holding screen position, rhw, diffuse colour and one texture coordinate
// pair, matching kFvfXyzrhwDiffuseTex1 and the stride DrawString sets.
struct TFontVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
// Seven 4-byte fields; the vertex buffer's size and the stream stride both count on this.
static_assert(sizeof(TFontVertex) == 28, "layout 0x144");

}  // namespace

uint32_t (*g_rateClock)() = HostMilliseconds;

COverlayFont::COverlayFont(const char* face, uint32_t height, uint32_t flags)
    : m_height(height), m_flags(flags) {
  // The name is truncated to fit the fixed buffer, and a null face is stored as an empty name.
  snprintf(m_face, sizeof m_face, "%s", face ? face : "");
}

COverlayFont::~COverlayFont() { ReleaseAll(); }

bool COverlayFont::CreateRasterFont(CGlyphRasterizer* rasterizer) {
  // An m_scale below 1 lowers the dots per inch, so the pixel height shrinks with it. Example:
  // height 8 at scale 1 gives 11 pixels, and at scale 0.5 gives 48 dpi and 5 pixels.
  const int dpi = static_cast<int>(kDotsPerInch * m_scale);
  const int pixels = MulDiv(static_cast<int>(m_height), dpi, 72);
  // A height rounding to 0 fails without calling the rasteriser; BuildGlyphTexture's shrinking
  // loop stops on that.
  return pixels > 0 && rasterizer->CreateFont(m_face, pixels, (m_flags & kFontBold) != 0,
                                              (m_flags & kFontItalic) != 0);
}

bool COverlayFont::LayoutGlyphs(CGlyphRasterizer* rasterizer, bool measureOnly,
                                uint8_t* coverage) {
  int cx = 0, cy = 0;
  rasterizer->Measure('x', &cx, &cy);
  // The padding is 30 percent of the cy of 'x', rounded up. Example: cy 11 gives ceil(3.3) = 4.
  m_spacing = static_cast<int>(std::ceil(0.3 * cy));
  const long long tw = m_textureWidth, th = m_textureHeight;
  long long x = m_spacing, y = 0;
  // Glyphs go left to right in rows. Each cell has m_spacing of padding on both sides, and the
  // first cell's padding starts at column 0.
  for (int c = kFirstGlyph; c < kFirstGlyph + kGlyphCount; ++c) {
    rasterizer->Measure(c, &cx, &cy);
    // When this glyph and its right padding would pass the width, a new row starts cy + 1 below,
    // using the current glyph's cy.
    if (tw < x + cx + m_spacing) {
      y += cy + 1;
      x = m_spacing;
    }
    // Too tall for the texture; the caller grows the texture or shrinks the font and tries again.
    if (th < y + cy) return false;
    if (!measureOnly) {
      rasterizer->Draw(c, static_cast<int>(x), static_cast<int>(y), coverage,
                       static_cast<int>(tw), static_cast<int>(th));
      // The stored rectangle includes both paddings, so a cell is cx + 2 * spacing texels wide.
      TGlyphRect& g = m_glyphs[c - kFirstGlyph];
      g.uLeft = static_cast<float>(x - m_spacing) / tw;
      g.vTop = static_cast<float>(y) / th;
      g.uRight = static_cast<float>(x + cx + m_spacing) / tw;
      g.vBottom = static_cast<float>(y + cy) / th;
    }
    // The next glyph starts after this one and both paddings, so neighbouring cells touch but do
    // not overlap.
    x += cx + 2 * m_spacing;
  }
  return true;
}

bool COverlayFont::BuildGlyphTexture(CGraphicsDevice* device, CGlyphRasterizer* rasterizer) {
  // A rasteriser made here lives only for this call.
  std::unique_ptr<CGlyphRasterizer> own;
  if (!rasterizer) {
    own.reset(CreateTrueTypeRasterizer());
    rasterizer = own.get();
  }
  m_device = device;
  // Each build starts again at full scale.
  m_scale = 1.0f;
  if (!device || !CreateRasterFont(rasterizer)) return false;

  // Square sizes double from 128 up to kLargestTexture; the build fails if even that is too small.
  m_textureWidth = m_textureHeight = 128;
  while (!LayoutGlyphs(rasterizer, true, nullptr)) {
    if (m_textureWidth >= kLargestTexture) return false;
    m_textureWidth *= 2;
    m_textureHeight *= 2;
  }

  // Too wide for the device: shrink the font until its glyphs fit the
  // largest texture; DrawString scales them back up.
  const uint32_t maxWidth = device->GetDeviceCaps().maxTextureWidth;
  if (maxWidth < m_textureWidth) {
    // Example: a layout needing 4096 on a device limited to 2048 starts at scale 0.5, then tries
    // 0.45, 0.405 and so on until the glyphs fit.
    m_scale = static_cast<float>(maxWidth) / m_textureWidth;
    m_textureWidth = m_textureHeight = maxWidth;
    for (bool first = true;; first = false) {
      if (!first) m_scale *= 0.9f;
      if (!CreateRasterFont(rasterizer)) return false;  // shrunk to nothing
      if (LayoutGlyphs(rasterizer, true, nullptr)) break;
    }
  }

  m_texture = device->CreateTexture(m_textureWidth, m_textureHeight, 1, 0, E_FMT_A4R4G4B4,
                                    E_POOL_MANAGED);
  if (!m_texture) return false;
  // One coverage byte per texel, zeroed so the gaps between glyphs stay transparent.
  std::vector<uint8_t> coverage(static_cast<size_t>(m_textureWidth) * m_textureHeight, 0);
  // Lays out with the font and size the last measuring pass accepted, this time drawing coverage
  // and keeping the rectangles.
  LayoutGlyphs(rasterizer, false, coverage.data());

  // White texels whose alpha is the coverage's top four bits.
  TLockedRect lr;
  if (!m_texture->LockRect(0, &lr, nullptr, 0)) return false;
  for (uint32_t y = 0; y < m_textureHeight; ++y) {
    // The pitch is in bytes, so each row is found from the byte pointer before it is cast to
    // 16-bit texels.
    uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
    for (uint32_t x = 0; x < m_textureWidth; ++x) {
      // Example: coverage 0xB7 >> 4 = 11 gives texel (11 << 12) | 0x0FFF = 0xBFFF; coverage under
      // 16 gives 0, fully transparent.
      const uint32_t a = coverage[static_cast<size_t>(y) * m_textureWidth + x] >> 4;
      row[x] = static_cast<uint16_t>(a ? (a << 12) | 0x0FFF : 0);
    }
  }
  m_texture->UnlockRect(0);
  return true;
}

bool COverlayFont::CreateDrawObjects() {
  // Needs a successful BuildGlyphTexture first.
  if (!m_device || !m_texture) return false;
  m_vertexBuffer = m_device->CreateVertexBuffer(
      kFontVertexBufferBytes, kUsageDynamic | kUsageWriteOnly, kFvfXyzrhwDiffuseTex1,
      E_POOL_DEFAULT);
  if (!m_vertexBuffer) return false;
  // Without render-target blending, glyph edges rely on the alpha test alone.
  const bool blend = m_device->CanBlendRenderTarget();

  // The drawing states are set on the device and kept as a copy of its
  // record; the device's own states are then put back.
  CGraphicsDevice& d = *m_device;
  // Holds the device's states from before, which come back once the drawing set is recorded.
  const TDeviceStates current = d.States();
  d.SetTexture(0, m_texture);
  d.SetRenderState(E_RS_ZENABLE, (m_flags & kFontDepthTest) ? 1 : 0);
  if (blend) {
    d.SetRenderState(E_RS_ALPHABLENDENABLE, 1);
    d.SetRenderState(E_RS_SRCBLEND, E_BLEND_SRCALPHA);
    d.SetRenderState(E_RS_DESTBLEND, E_BLEND_INVSRCALPHA);
  } else {
    d.SetRenderState(E_RS_ALPHABLENDENABLE, 0);
  }
  d.SetRenderState(E_RS_ALPHATESTENABLE, 1);
  // Fully transparent texels fail the test and are discarded, so with depth testing on they leave
  // the depth buffer untouched.
  d.SetRenderState(E_RS_ALPHAREF, 8);
  d.SetRenderState(E_RS_ALPHAFUNC, E_CMP_GREATEREQUAL);
  d.SetRenderState(E_RS_FILLMODE, E_FILL_SOLID);
  // DrawString winds its triangles clockwise, so culling counterclockwise ones keeps the glyphs.
  d.SetRenderState(E_RS_CULLMODE, E_CULL_CCW);
  d.SetRenderState(E_RS_STENCILENABLE, 0);
  d.SetRenderState(E_RS_CLIPPING, 1);
  d.SetRenderState(E_RS_CLIPPLANEENABLE, 0);
  d.SetRenderState(E_RS_VERTEXBLEND, 0);
  d.SetRenderState(E_RS_FOGENABLE, 0);
  d.SetRenderState(E_RS_COLORWRITEENABLE, kColorWriteAll);
  // Texel times vertex colour for both colour and alpha, so the white texels take the string's
  // colour.
  d.SetTextureStageState(0, E_TSS_COLOROP, E_TOP_MODULATE);
  d.SetTextureStageState(0, E_TSS_COLORARG1, E_TA_TEXTURE);
  d.SetTextureStageState(0, E_TSS_COLORARG2, E_TA_DIFFUSE);
  d.SetTextureStageState(0, E_TSS_ALPHAOP, E_TOP_MODULATE);
  d.SetTextureStageState(0, E_TSS_ALPHAARG1, E_TA_TEXTURE);
  d.SetTextureStageState(0, E_TSS_ALPHAARG2, E_TA_DIFFUSE);
  d.SetTextureStageState(0, E_TSS_TEXCOORDINDEX, 0);
  d.SetTextureStageState(0, E_TSS_TEXTURETRANSFORMFLAGS, 0);
  d.SetTextureStageState(1, E_TSS_COLOROP, E_TOP_DISABLE);
  d.SetTextureStageState(1, E_TSS_ALPHAOP, E_TOP_DISABLE);
  d.SetSamplerState(0, E_SAMP_MINFILTER, E_TEXF_POINT);
  d.SetSamplerState(0, E_SAMP_MAGFILTER, E_TEXF_POINT);
  d.SetSamplerState(0, E_SAMP_MIPFILTER, E_TEXF_NONE);
  m_drawStates = d.States();
  d.SetStates(current);
  m_savedStates = current;
  m_drawObjects = true;
  return true;
}

bool COverlayFont::DrawString(float x, float y, uint32_t color, const char* text,
                              uint32_t flags) {
  if (!m_device || !m_drawObjects || !text) return false;
  CGraphicsDevice& d = *m_device;
  // Whatever the caller had set is put back at the end.
  m_savedStates = d.States();
  d.SetStates(m_drawStates);
  d.SetFVF(kFvfXyzrhwDiffuseTex1);
  d.SetStreamSource(0, m_vertexBuffer, 0, sizeof(TFontVertex));
  // Linear filtering applies to this string only; m_drawStates keeps point filtering.
  if (flags & kDrawFiltered) {
    d.SetSamplerState(0, E_SAMP_MINFILTER, E_TEXF_LINEAR);
    d.SetSamplerState(0, E_SAMP_MAGFILTER, E_TEXF_LINEAR);
  }

  // Starting one padding to the left places the glyph itself, not its padded cell, at x.
  const float lineStart = x - m_spacing;
  float sx = lineStart, sy = y;
  void* data = nullptr;
  bool ok = m_vertexBuffer->Lock(0, 0, &data, kLockDiscard);
  TFontVertex* v = static_cast<TFontVertex*>(data);
  uint32_t triangles = 0;
  const float tw = static_cast<float>(m_textureWidth), th = static_cast<float>(m_textureHeight);
  // A failed lock ends the loop, and nothing more is drawn.
  for (const char* p = text; ok && *p; ++p) {
    const int c = static_cast<unsigned char>(*p);
    // A newline moves down by the space cell's height in texels and returns to the line start.
    if (c == '\n') {
      const TGlyphRect& space = Glyph(' ');
      sy += (space.vBottom - space.vTop) * th;
      sx = lineStart;
      continue;
    }
    // Characters without glyphs are skipped without moving the pen.
    if (c < kFirstGlyph || c >= kFirstGlyph + kGlyphCount) continue;
    const TGlyphRect& g = Glyph(c);
    // Texel sizes are divided by m_scale, so a font shrunk to fit is drawn at full size. Example:
    // 20 texels at scale 0.5 draw 40 pixels.
    const float w = (g.uRight - g.uLeft) * tw / m_scale;
    const float h = (g.vBottom - g.vTop) * th / m_scale;
    // A space only moves the pen.
    if (c != ' ') {
      // Two triangles, clockwise on screen.
      const float l = sx - 0.5f, r = sx + w - 0.5f, t = sy - 0.5f, b = sy + h - 0.5f;
      *v++ = {l, b, 0.9f, 1.0f, color, g.uLeft, g.vBottom};
      *v++ = {l, t, 0.9f, 1.0f, color, g.uLeft, g.vTop};
      *v++ = {r, b, 0.9f, 1.0f, color, g.uRight, g.vBottom};
      *v++ = {r, t, 0.9f, 1.0f, color, g.uRight, g.vTop};
      *v++ = {r, b, 0.9f, 1.0f, color, g.uRight, g.vBottom};
      *v++ = {l, t, 0.9f, 1.0f, color, g.uLeft, g.vTop};
      triangles += 2;
      // Six vertices per character: after 49 characters 294 is not over the limit, and the 50th
      // makes 300, which draws. 300 * 28 = 8400 bytes fits the 9600-byte buffer.
      if (triangles * 3 > kFontBatchVertices) {
        m_vertexBuffer->Unlock();
        d.DrawPrimitive(E_PT_TRIANGLELIST, 0, triangles);
        // Relocking with discard reuses the buffer from its start, so the next batch again draws
        // from vertex 0.
        ok = m_vertexBuffer->Lock(0, 0, &data, kLockDiscard);
        v = static_cast<TFontVertex*>(data);
        triangles = 0;
      }
    }
    // The pen moves by the cell width less both paddings. Example at scale 1: cx 5 and spacing 4
    // give w = 13 and an advance of 5.
    sx += w - 2 * m_spacing;
  }
  if (ok) {
    m_vertexBuffer->Unlock();
    // Draws the remainder; an empty string locks and unlocks without drawing.
    if (triangles) d.DrawPrimitive(E_PT_TRIANGLELIST, 0, triangles);
  }
  // Restores the caller's states even after a failed lock.
  d.SetStates(m_savedStates);
  return ok;
}

void COverlayFont::ReleaseDrawObjects() {
  // Frees only the vertex buffer; the texture stays, so CreateDrawObjects can run again.
  delete m_vertexBuffer;
  m_vertexBuffer = nullptr;
  m_drawObjects = false;
  m_savedStates = m_drawStates = TDeviceStates();
}

// The texture and device go too, so BuildGlyphTexture must run again before anything is drawn.
void COverlayFont::ReleaseAll() {
  ReleaseDrawObjects();
  delete m_texture;
  m_texture = nullptr;
  m_device = nullptr;
}

void FormatRateText(char* out, size_t size) {
  uint32_t frames = g_guestFramesSinceRender;
  // A count of 0 is taken as 1 so the divide has a divisor. Example: 2 frames give 60 / 2 = 30.
  if (frames == 0) frames = g_guestFramesSinceRender = 1;
  snprintf(out, size, "Tolvena: %.2f/%d", static_cast<double>(g_renderRate),
           static_cast<int>(60 / frames));
  // Reset so that each picture counts only its own frames.
  g_guestFramesSinceRender = 0;

  // Elapsed time by unsigned difference: right across the clock's wrap.
  const uint32_t now = g_rateClock();
  ++g_renderRateCount;
  const uint32_t elapsed = now - g_renderRateTime;
  if (elapsed > 1000) {
    // Refreshes only after more than a second. Example: 45 pictures over 1500 ms give 45 / 1.5 =
    // 30.
    g_renderRate = static_cast<float>(g_renderRateCount / (elapsed * 0.001));
    g_renderRateCount = 0;
    g_renderRateTime = now;
  }
}
