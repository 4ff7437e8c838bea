#include "platform/gl_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Pre-transformed vertices: pixel centres sit at whole numbers, so the
// +0.5 puts them at OpenGL's centres; y grows downwards on screen and
// upwards in OpenGL.  w = 1/rhw drives perspective-correct interpolation;
// an rhw that is not positive and finite (guest garbage) draws as w = 1.
const char kVertexShader[] = R"(#version 130
in vec4 a_position;
in vec4 a_diffuse;
in vec4 a_specular;
in vec2 a_uv;
uniform vec2 u_screen;
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_uv;
void main() {
  float rhw = a_position.w;
  float w = (rhw > 0.0 && !isinf(rhw)) ? 1.0 / rhw : 1.0;
  vec3 ndc = vec3(2.0 * (a_position.x + 0.5) / u_screen.x - 1.0,
                  1.0 - 2.0 * (a_position.y + 0.5) / u_screen.y,
                  2.0 * a_position.z - 1.0);
  gl_Position = vec4(ndc * w, w);
  v_diffuse = a_diffuse.zyxw;  // colour words are bytes B, G, R, A
  v_specular = a_specular.zyxw;
  v_uv = a_uv;
}
)";

// Texture stage 0 and the alpha test.  Without a texture the stage gives
// the diffuse colour and alpha whatever its operation: an untextured
// polygon shows its vertex colours.
const char kFragmentShader[] = R"(#version 130
uniform sampler2D u_texture;
uniform int u_hasTexture;
uniform int u_colorOp;
uniform int u_colorArg1;
uniform int u_colorArg2;
uniform int u_alphaOp;
uniform int u_alphaArg1;
uniform int u_alphaArg2;
uniform int u_specularEnable;
uniform int u_alphaFunc;  // 0: no alpha test
uniform float u_alphaRef;
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_uv;
out vec4 o_color;
vec4 Arg(int arg, vec4 tex) {
  if (arg == 2) return tex;
  if (arg == 4) return v_specular;
  return v_diffuse;
}
vec4 Op(int op, vec4 a1, vec4 a2) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 12) return a1 * v_diffuse.a + a2 * (1.0 - v_diffuse.a);
  return v_diffuse;
}
bool Compare(int func, float a, float ref) {
  if (func == 1) return false;
  if (func == 2) return a < ref;
  if (func == 3) return a == ref;
  if (func == 4) return a <= ref;
  if (func == 5) return a > ref;
  if (func == 6) return a != ref;
  if (func == 7) return a >= ref;
  return true;
}
void main() {
  vec4 color = v_diffuse;
  if (u_hasTexture != 0) {
    vec4 tex = texture(u_texture, v_uv);
    color.rgb = Op(u_colorOp, Arg(u_colorArg1, tex), Arg(u_colorArg2, tex)).rgb;
    color.a = Op(u_alphaOp, Arg(u_alphaArg1, tex), Arg(u_alphaArg2, tex)).a;
  }
  if (u_specularEnable != 0) color.rgb = min(color.rgb + v_specular.rgb, vec3(1.0));
  if (u_alphaFunc != 0 && !Compare(u_alphaFunc, floor(color.a * 255.0 + 0.5), u_alphaRef))
    discard;
  o_color = color;
}
)";

enum TAttribute { E_ATTR_POSITION, E_ATTR_DIFFUSE, E_ATTR_SPECULAR, E_ATTR_UV };

GLenum GlCompare(uint32_t f) {
  static const GLenum kFuncs[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return f >= E_CMP_NEVER && f <= E_CMP_ALWAYS ? kFuncs[f - E_CMP_NEVER] : GL_ALWAYS;
}

GLenum GlBlend(uint32_t b) {
  static const GLenum kFactors[] = {
      GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
      GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
      GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR};
  return b >= E_BLEND_ZERO && b <= E_BLEND_INVDESTCOLOR ? kFactors[b - E_BLEND_ZERO]
                                                         : GL_ONE;
}

GLenum GlWrap(uint32_t a) {
  switch (a) {
    case E_TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case E_TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

GLenum GlPrimitive(TPrimitiveType type) {
  return type == E_PT_TRIANGLELIST ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
}

struct TGlFormat {
  GLenum internal, format, type;
};

bool GlTextureFormat(TTextureFormat f, TGlFormat* out) {
  switch (f) {
    case E_FMT_A8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case E_FMT_A1R5G5B5:
      *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      return true;
    case E_FMT_A4R4G4B4:
      *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      return true;
    case E_FMT_R5G6B5: *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    default: return false;  // UYVY: the caller converts to A8R8G8B8 itself
  }
}

GLuint CompileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

int GlMajorMinor() {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!v) return 0;
  int major = atoi(v);
  const char* dot = v;
  while (*dot && *dot != '.') ++dot;
  int minor = *dot ? atoi(dot + 1) : 0;
  return major * 10 + minor;
}

int MaxMipLevel(uint32_t width, uint32_t height) {
  int level = 0;
  for (uint32_t size = width > height ? width : height; size > 1; size >>= 1) ++level;
  return level;
}

}  // namespace

struct CGlDevice::TProgram {
  GLuint program = 0;
  GLint screen, texture, hasTexture, colorOp, colorArg1, colorArg2, alphaOp,
      alphaArg1, alphaArg2, specularEnable, alphaFunc, alphaRef;
};

// ---------------------------------------------------------------------------
// Resources: the texels and bytes live in the base classes; OpenGL holds a
// copy that each unlock brings up to date.

class CGlDevice::CGlVertexBuffer : public CDeviceVertexBuffer {
 public:
  CGlVertexBuffer(CGlDevice* device, uint32_t size) : CDeviceVertexBuffer(device, size) {
    glGenBuffers(1, &m_name);
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, size, Bytes(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  ~CGlVertexBuffer() override { Release(); }
  GLuint Name() const { return m_name; }

 protected:
  void Upload(uint32_t offset, uint32_t size) override {
    if (!Device()->ContextCurrent()) return;
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferSubData(GL_ARRAY_BUFFER, offset, size, Bytes() + offset);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  void Orphan() override {
    Release();
    CDeviceVertexBuffer::Orphan();
  }

 private:
  CGlDevice* Device() const { return static_cast<CGlDevice*>(m_device); }
  void Release() {
    if (m_device && m_name && Device()->ContextCurrent()) glDeleteBuffers(1, &m_name);
    m_name = 0;
  }
  GLuint m_name = 0;
};

class CGlDevice::CGlTexture : public CDeviceTexture {
 public:
  CGlTexture(CGlDevice* device, uint32_t width, uint32_t height, uint32_t usage,
             TTextureFormat format, const TGlFormat& gl)
      : CDeviceTexture(device, width, height, usage, format), m_gl(gl) {
    glGenTextures(1, &m_name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    // One level unless the device makes the mipmaps: a mipmap filter on an
    // incomplete chain would sample black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                    HasMipmaps() ? MaxMipLevel(width, height) : 0);
    SetUnpack(width);
    glTexImage2D(GL_TEXTURE_2D, 0, gl.internal, width, height, 0, gl.format, gl.type,
                 Texels());
    if (HasMipmaps()) glGenerateMipmap(GL_TEXTURE_2D);
    ResetUnpack();
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  ~CGlTexture() override { Release(); }
  GLuint Name() const { return m_name; }
  bool HasMipmaps() const { return (Usage() & kUsageAutoGenMipmap) != 0; }

 protected:
  void Upload(const TRect& r) override {
    if (!Device()->ContextCurrent()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_name);
    SetUnpack(Width());
    const uint8_t* first = Texels() + static_cast<size_t>(r.top) * Pitch() +
                           static_cast<size_t>(r.left) * BytesPerTexel();
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    m_gl.format, m_gl.type, first);
    if (HasMipmaps()) glGenerateMipmap(GL_TEXTURE_2D);
    ResetUnpack();
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  void Orphan() override {
    Release();
    CDeviceTexture::Orphan();
  }

 private:
  static void SetUnpack(uint32_t rowTexels) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowTexels));
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  }
  // The user interface's uploads assume the default row length.
  static void ResetUnpack() { glPixelStorei(GL_UNPACK_ROW_LENGTH, 0); }
  CGlDevice* Device() const { return static_cast<CGlDevice*>(m_device); }
  void Release() {
    if (m_device && m_name && Device()->ContextCurrent()) glDeleteTextures(1, &m_name);
    m_name = 0;
  }
  GLuint m_name = 0;
  TGlFormat m_gl;
};

// ---------------------------------------------------------------------------
// The device

CGlDevice::CGlDevice(const TPresentWindow& window) : m_window(window) {
  m_states.viewport.width = kBackBufferWidth;
  m_states.viewport.height = kBackBufferHeight;
}

CGlDevice* CGlDevice::Create(const TPresentWindow& window, const char** error) {
  if (!window.glContext || SDL_GL_GetCurrentContext() != window.glContext) {
    *error = "no current OpenGL context";
    return nullptr;
  }
  if (!window.pictureFramebuffer || !glIsFramebuffer(window.pictureFramebuffer)) {
    *error = "the window has no picture target";
    return nullptr;
  }
  if (GlMajorMinor() < 30) {
    *error = "OpenGL 3.0 is needed";
    return nullptr;
  }
  CGlDevice* device = new CGlDevice(window);
  if (!device->Init(error)) {
    delete device;
    return nullptr;
  }
  return device;
}

bool CGlDevice::Init(const char** error) {
  m_samplerObjects = GlMajorMinor() >= 33;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_maxTextureSize);

  glGenRenderbuffers(1, &m_colorBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kBackBufferWidth, kBackBufferHeight);
  glGenRenderbuffers(1, &m_depthBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kBackBufferWidth,
                        kBackBufferHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &m_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                            m_colorBuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                            m_depthBuffer);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    *error = "the back buffer cannot be made";
    return false;
  }

  GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
  m_program = new TProgram;
  GLuint p = glCreateProgram();
  m_program->program = p;
  if (vs) glAttachShader(p, vs);
  if (fs) glAttachShader(p, fs);
  glBindAttribLocation(p, E_ATTR_POSITION, "a_position");
  glBindAttribLocation(p, E_ATTR_DIFFUSE, "a_diffuse");
  glBindAttribLocation(p, E_ATTR_SPECULAR, "a_specular");
  glBindAttribLocation(p, E_ATTR_UV, "a_uv");
  glBindFragDataLocation(p, 0, "o_color");
  glLinkProgram(p);
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &linked);
  if (!vs || !fs || !linked) {
    *error = "the shader program cannot be made";
    return false;
  }
  TProgram& u = *m_program;
  u.screen = glGetUniformLocation(p, "u_screen");
  u.texture = glGetUniformLocation(p, "u_texture");
  u.hasTexture = glGetUniformLocation(p, "u_hasTexture");
  u.colorOp = glGetUniformLocation(p, "u_colorOp");
  u.colorArg1 = glGetUniformLocation(p, "u_colorArg1");
  u.colorArg2 = glGetUniformLocation(p, "u_colorArg2");
  u.alphaOp = glGetUniformLocation(p, "u_alphaOp");
  u.alphaArg1 = glGetUniformLocation(p, "u_alphaArg1");
  u.alphaArg2 = glGetUniformLocation(p, "u_alphaArg2");
  u.specularEnable = glGetUniformLocation(p, "u_specularEnable");
  u.alphaFunc = glGetUniformLocation(p, "u_alphaFunc");
  u.alphaRef = glGetUniformLocation(p, "u_alphaRef");

  glGenVertexArrays(1, &m_vertexArray);
  glGenBuffers(1, &m_scratchBuffer);
  return true;
}

CGlDevice::~CGlDevice() {
  const bool current = ContextCurrent();
  // Resources the owner still holds keep their bytes but lose their OpenGL
  // names here, while the context exists.
  OrphanResources();
  if (current) {
    if (m_program && m_program->program) glDeleteProgram(m_program->program);
    if (m_vertexArray) glDeleteVertexArrays(1, &m_vertexArray);
    if (m_scratchBuffer) glDeleteBuffers(1, &m_scratchBuffer);
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_colorBuffer) glDeleteRenderbuffers(1, &m_colorBuffer);
    if (m_depthBuffer) glDeleteRenderbuffers(1, &m_depthBuffer);
  }
  delete m_program;
}

bool CGlDevice::ContextCurrent() const {
  return m_window.glContext && SDL_GL_GetCurrentContext() == m_window.glContext;
}

TDeviceCaps CGlDevice::GetDeviceCaps() const {
  TDeviceCaps caps;
  // Any positive constant serves: it only scales every vertex's rhw.
  caps.maxVertexW = 1.0f;
  caps.maxTextureWidth = caps.maxTextureHeight = static_cast<uint32_t>(m_maxTextureSize);
  return caps;
}

// Usage, layout and pool only tune a driver's placement; here every buffer
// is the same.
CDeviceVertexBuffer* CGlDevice::CreateVertexBuffer(uint32_t bytes, uint32_t /*usage*/,
                                                   uint32_t /*fvf*/, TPool /*pool*/) {
  if (bytes == 0 || bytes > 0x10000000 || !ContextCurrent()) return nullptr;
  CGlVertexBuffer* buffer = new CGlVertexBuffer(this, bytes);
  Adopt(buffer);
  return buffer;
}

CDeviceTexture* CGlDevice::CreateTexture(uint32_t width, uint32_t height,
                                         uint32_t levels, uint32_t usage,
                                         TTextureFormat format, TPool /*pool*/) {
  TGlFormat gl;
  const bool mipmaps = (usage & kUsageAutoGenMipmap) != 0;
  if (!GlTextureFormat(format, &gl) || !ContextCurrent()) return nullptr;
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(m_maxTextureSize) ||
      height > static_cast<uint32_t>(m_maxTextureSize))
    return nullptr;
  // One level of texels; an AUTOGENMIPMAP texture may ask for "all" (0).
  if (!(levels == 1 || (mipmaps && levels == 0))) return nullptr;
  CGlTexture* texture = new CGlTexture(this, width, height, usage, format, gl);
  Adopt(texture);
  return texture;
}

// The driver keeps a copy of four bytes a texel (every format is RGBA8 or
// RGB8 inside), and a third more for the levels it generates.
uint64_t CGlDevice::TextureHostBytes(uint32_t width, uint32_t height, uint32_t usage,
                                     TTextureFormat format) const {
  uint64_t driver = static_cast<uint64_t>(width) * height * 4;
  if (usage & kUsageAutoGenMipmap) driver += driver / 3;
  return CGraphicsDevice::TextureHostBytes(width, height, usage, format) + driver;
}

void CGlDevice::BindTarget() {
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glViewport(0, 0, kBackBufferWidth, kBackBufferHeight);
  glDepthRange(0.0, 1.0);
}

bool CGlDevice::Clear(uint32_t flags, uint32_t color, float z) {
  if (!ContextCurrent()) return false;
  GLbitfield mask = 0;
  BindTarget();
  // The clear ignores the write masks and covers the viewport only.
  const TViewport& v = m_states.viewport;
  if (v.x == 0 && v.y == 0 && v.width >= kBackBufferWidth && v.height >= kBackBufferHeight) {
    glDisable(GL_SCISSOR_TEST);
  } else {
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(v.x),
              static_cast<GLint>(kBackBufferHeight) - static_cast<GLint>(v.y + v.height),
              static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
  }
  if (flags & kClearTarget) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                 (color & 0xFF) / 255.0f, (color >> 24) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearZBuffer) {
    // A raw guest value may be anything: NaN clears to 0, the rest is
    // clamped to the depth range.
    const double depth = std::isnan(z) ? 0.0 : z < 0.0f ? 0.0 : z > 1.0f ? 1.0 : z;
    glDepthMask(GL_TRUE);
    glClearDepth(depth);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (mask) glClear(mask);
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void CGlDevice::ApplyDrawStates(uint32_t fvf) {
  const TDeviceStates& s = m_states;
  const uint32_t* r = s.render;
  BindTarget();

  // What the user interface, or nobody, may have changed.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_CLAMP);
  glDisable(GL_PRIMITIVE_RESTART);
  glDisable(GL_RASTERIZER_DISCARD);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_COLOR_LOGIC_OP);
  glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
  glDisable(GL_DITHER);
  glDisable(GL_POLYGON_OFFSET_FILL);

  if (r[E_RS_ZENABLE]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(r[E_RS_ZFUNC]));
  } else {
    glDisable(GL_DEPTH_TEST);  // which also stops depth writes
  }
  glDepthMask(r[E_RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);

  if (r[E_RS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GlBlend(r[E_RS_SRCBLEND]), GlBlend(r[E_RS_DESTBLEND]));
  } else {
    glDisable(GL_BLEND);
  }

  // The mode names the winding that is culled.  The picture is shown the
  // right way up, so a triangle that turns clockwise on screen also turns
  // clockwise in OpenGL's window coordinates: it is culled as a back face
  // when the front is counter-clockwise.
  if (r[E_RS_CULLMODE] == E_CULL_NONE) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(r[E_RS_CULLMODE] == E_CULL_CW ? GL_CCW : GL_CW);
  }
  glPolygonMode(GL_FRONT_AND_BACK, r[E_RS_FILLMODE] == E_FILL_POINT       ? GL_POINT
                                   : r[E_RS_FILLMODE] == E_FILL_WIREFRAME ? GL_LINE
                                                                          : GL_FILL);
  const uint32_t cw = r[E_RS_COLORWRITEENABLE];
  glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE,
              cw & 4 ? GL_TRUE : GL_FALSE, cw & 8 ? GL_TRUE : GL_FALSE);

  // Stage 0 and sampler 0.
  const TProgram& u = *m_program;
  glUseProgram(u.program);
  glUniform2f(u.screen, static_cast<float>(kBackBufferWidth),
              static_cast<float>(kBackBufferHeight));
  glUniform1i(u.texture, 0);
  CGlTexture* texture = static_cast<CGlTexture*>(s.texture);
  const uint32_t* t = s.stage[0];
  glUniform1i(u.hasTexture, texture ? 1 : 0);
  glUniform1i(u.colorOp, static_cast<GLint>(t[E_TSS_COLOROP]));
  glUniform1i(u.colorArg1, static_cast<GLint>(t[E_TSS_COLORARG1]));
  glUniform1i(u.colorArg2, static_cast<GLint>(t[E_TSS_COLORARG2]));
  glUniform1i(u.alphaOp, static_cast<GLint>(t[E_TSS_ALPHAOP]));
  glUniform1i(u.alphaArg1, static_cast<GLint>(t[E_TSS_ALPHAARG1]));
  glUniform1i(u.alphaArg2, static_cast<GLint>(t[E_TSS_ALPHAARG2]));
  glUniform1i(u.specularEnable, r[E_RS_SPECULARENABLE] ? 1 : 0);
  glUniform1i(u.alphaFunc,
              r[E_RS_ALPHATESTENABLE] ? static_cast<GLint>(r[E_RS_ALPHAFUNC]) : 0);
  glUniform1f(u.alphaRef, static_cast<float>(r[E_RS_ALPHAREF]));

  glActiveTexture(GL_TEXTURE0);
  if (m_samplerObjects) glBindSampler(0, 0);
  glBindTexture(GL_TEXTURE_2D, texture ? texture->Name() : 0);
  if (texture) {
    const uint32_t* sm = s.sampler[0];
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlWrap(sm[E_SAMP_ADDRESSU]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlWrap(sm[E_SAMP_ADDRESSV]));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    sm[E_SAMP_MAGFILTER] == E_TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    const bool linear = sm[E_SAMP_MINFILTER] == E_TEXF_LINEAR;
    GLenum min = linear ? GL_LINEAR : GL_NEAREST;
    if (texture->HasMipmaps() && sm[E_SAMP_MIPFILTER] == E_TEXF_LINEAR)
      min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    else if (texture->HasMipmaps() && sm[E_SAMP_MIPFILTER] == E_TEXF_POINT)
      min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  }

  // The vertex layout; attribute pointers are set by Draw.
  glBindVertexArray(m_vertexArray);
  glEnableVertexAttribArray(E_ATTR_POSITION);
  glEnableVertexAttribArray(E_ATTR_DIFFUSE);
  glEnableVertexAttribArray(E_ATTR_UV);
  if (fvf == kFvfXyzrhwDiffuseSpecularTex1) {
    glEnableVertexAttribArray(E_ATTR_SPECULAR);
  } else {
    glDisableVertexAttribArray(E_ATTR_SPECULAR);
    glVertexAttrib4f(E_ATTR_SPECULAR, 0.0f, 0.0f, 0.0f, 0.0f);
  }
}

bool CGlDevice::Draw(TPrimitiveType type, uint32_t buffer, uint32_t firstByte,
                     uint32_t vertexCount, uint32_t fvf, uint32_t stride) {
  ApplyDrawStates(fvf);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  auto at = [&](uint32_t offset) {
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(firstByte + offset));
  };
  glVertexAttribPointer(E_ATTR_POSITION, 4, GL_FLOAT, GL_FALSE, stride, at(0));
  glVertexAttribPointer(E_ATTR_DIFFUSE, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(16));
  if (fvf == kFvfXyzrhwDiffuseSpecularTex1) {
    glVertexAttribPointer(E_ATTR_SPECULAR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(20));
    glVertexAttribPointer(E_ATTR_UV, 2, GL_FLOAT, GL_FALSE, stride, at(24));
  } else {
    glVertexAttribPointer(E_ATTR_UV, 2, GL_FLOAT, GL_FALSE, stride, at(20));
  }
  glDrawArrays(GlPrimitive(type), 0, static_cast<GLsizei>(vertexCount));

  // Leave the bindings the user interface expects.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

bool CGlDevice::DrawPrimitive(TPrimitiveType type, uint32_t start, uint32_t count) {
  uint32_t firstByte = 0, bytes = 0;
  if (!StreamRange(type, start, count, &firstByte, &bytes) || !ContextCurrent())
    return false;
  const CGlVertexBuffer* buffer = static_cast<const CGlVertexBuffer*>(m_states.stream);
  return Draw(type, buffer->Name(), firstByte, VertexCount(type, count), m_states.fvf,
              m_states.streamStride);
}

bool CGlDevice::DrawPrimitiveUP(TPrimitiveType type, uint32_t count,
                                const void* vertices, uint32_t stride) {
  const uint32_t n = VertexCount(type, count);
  const uint32_t fvfStride = FvfStride(m_states.fvf);
  // Stream 0 is unset by this call, drawn or not.
  SetStreamSource(0, nullptr, 0, 0);
  if (!n || !vertices || !fvfStride || stride < fvfStride || !ContextCurrent())
    return false;
  const uint64_t bytes = static_cast<uint64_t>(n - 1) * stride + fvfStride;
  if (bytes > 0x1000000) return false;
  // New storage each time: writing into storage a queued draw still reads
  // would make the driver wait for it.
  glBindBuffer(GL_ARRAY_BUFFER, m_scratchBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return Draw(type, m_scratchBuffer, 0, n, m_states.fvf, stride);
}

bool CGlDevice::Present() {
  if (!ContextCurrent()) return false;
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_window.pictureFramebuffer);
  glBlitFramebuffer(0, 0, kBackBufferWidth, kBackBufferHeight, 0, 0, kBackBufferWidth,
                    kBackBufferHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The window composites the picture with its alpha: make it opaque.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}
