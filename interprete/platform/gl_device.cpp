#include "platform/gl_device.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <cmath>
#include <cstdlib>
#include <string>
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

// Texture stage 0, specular and the alpha test, as a program of its own
// for each combination (ProgramKey).  The stage's colour and alpha are
// each one expression of the texel, the diffuse and the specular colour;
// the pieces below are put together by FragmentSource.
const char kFragmentHead[] = R"(#version 130
uniform sampler2D u_texture;
uniform float u_alphaRef;
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_uv;
out vec4 o_color;
void main() {
  vec4 color = v_diffuse;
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

// A fragment program's key: what of the state record decides its code.
// Each stage expression is an operation class and two argument classes.
enum TOpClass { E_OPC_DIFFUSE, E_OPC_ARG1, E_OPC_ARG2, E_OPC_MODULATE, E_OPC_BLEND };
enum TArgClass { E_ARG_DIFFUSE, E_ARG_TEXTURE, E_ARG_SPECULAR };

uint32_t ArgClass(uint32_t arg) {
  return arg == E_TA_TEXTURE    ? E_ARG_TEXTURE
         : arg == E_TA_SPECULAR ? E_ARG_SPECULAR
                                : E_ARG_DIFFUSE;
}

// Operation and arguments in 7 bits: the same code gives the same key.
uint32_t ExpressionKey(uint32_t op, uint32_t arg1, uint32_t arg2) {
  uint32_t c = E_OPC_DIFFUSE;
  switch (op) {
    case E_TOP_SELECTARG1: c = E_OPC_ARG1; break;
    case E_TOP_SELECTARG2: c = E_OPC_ARG2; break;
    case E_TOP_MODULATE: c = E_OPC_MODULATE; break;
    case E_TOP_BLENDDIFFUSEALPHA: c = E_OPC_BLEND; break;
    default: break;  // disabled: the diffuse colour
  }
  uint32_t a1 = ArgClass(arg1), a2 = ArgClass(arg2);
  if (c == E_OPC_ARG1 && a1 == E_ARG_DIFFUSE) c = E_OPC_DIFFUSE;
  if (c == E_OPC_ARG2 && a2 == E_ARG_DIFFUSE) c = E_OPC_DIFFUSE;
  if (c == E_OPC_DIFFUSE || c == E_OPC_ARG2) a1 = 0;
  if (c == E_OPC_DIFFUSE || c == E_OPC_ARG1) a2 = 0;
  return c | a1 << 3 | a2 << 5;
}

// Bits 0-6 the colour expression, 7-13 the alpha expression (both only
// with a texture: without one the stage gives the diffuse colour), bit 14
// a texture, bit 15 specular, bits 16-19 the alpha test's function (0 for
// none; a test that always passes is none).
uint32_t ProgramKey(const TDeviceStates& s, bool textured) {
  const uint32_t* t = s.stage[0];
  const uint32_t* r = s.render;
  uint32_t key = 0;
  if (textured)
    key = ExpressionKey(t[E_TSS_COLOROP], t[E_TSS_COLORARG1], t[E_TSS_COLORARG2]) |
          ExpressionKey(t[E_TSS_ALPHAOP], t[E_TSS_ALPHAARG1], t[E_TSS_ALPHAARG2]) << 7 |
          1u << 14;
  if (r[E_RS_SPECULARENABLE]) key |= 1u << 15;
  const uint32_t func = r[E_RS_ALPHATESTENABLE] ? r[E_RS_ALPHAFUNC] : 0;
  if (func >= E_CMP_NEVER && func < E_CMP_ALWAYS) key |= func << 16;
  return key;
}

std::string ArgText(uint32_t a) {
  return a == E_ARG_TEXTURE ? "tex" : a == E_ARG_SPECULAR ? "v_specular" : "v_diffuse";
}

std::string ExpressionText(uint32_t e) {
  const std::string a1 = ArgText((e >> 3) & 3), a2 = ArgText((e >> 5) & 3);
  switch (e & 7) {
    case E_OPC_ARG1: return a1;
    case E_OPC_ARG2: return a2;
    case E_OPC_MODULATE: return "(" + a1 + " * " + a2 + ")";
    case E_OPC_BLEND: return "(" + a1 + " * v_diffuse.a + " + a2 + " * (1.0 - v_diffuse.a))";
    default: return "v_diffuse";
  }
}

// The alpha test keeps the pixel when (alpha in 0-255) <op> reference.
const char* const kCompareText[] = {"", "false", "<", "==", "<=", ">", "!=", ">="};

std::string FragmentSource(uint32_t key) {
  std::string s = kFragmentHead;
  if (key & 1u << 14) {
    s += "  vec4 tex = texture(u_texture, v_uv);\n";
    s += "  color.rgb = " + ExpressionText(key & 0x7F) + ".rgb;\n";
    s += "  color.a = " + ExpressionText((key >> 7) & 0x7F) + ".a;\n";
  }
  if (key & 1u << 15) s += "  color.rgb = min(color.rgb + v_specular.rgb, vec3(1.0));\n";
  const uint32_t func = (key >> 16) & 0xF;
  if (func == E_CMP_NEVER) {
    s += "  discard;\n";
  } else if (func) {
    s += std::string("  if (!(floor(color.a * 255.0 + 0.5) ") + kCompareText[func] +
         " u_alphaRef)) discard;\n";
  }
  s += "  o_color = color;\n}\n";
  return s;
}

}  // namespace

struct CGlDevice::TProgram {
  GLuint program = 0;
  GLint alphaRef = -1;
  float alphaRefValue = -1.0f;  // the value its uniform holds
};

// ---------------------------------------------------------------------------
// Resources: the texels and bytes live in the base classes; OpenGL holds a
// copy that each unlock brings up to date.

class CGlDevice::CGlVertexBuffer : public CDeviceVertexBuffer {
 public:
  // The driver's store is made empty: a copy of the zero bytes would touch
  // every page of both stores at once (8 MB each for the renderer's pool),
  // and draws read only what an unlock sent.
  CGlVertexBuffer(CGlDevice* device, uint32_t size) : CDeviceVertexBuffer(device, size) {
    if (Size() != size) return;
    glGenBuffers(1, &m_name);
    device->BindArrayBuffer(m_name);
    glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    device->UploadDone();
  }
  ~CGlVertexBuffer() override { Release(); }
  GLuint Name() const { return m_name; }

 protected:
  void Upload(uint32_t offset, uint32_t size) override {
    if (!Device()->ContextCurrent()) return;
    Device()->BindArrayBuffer(m_name);
    glBufferSubData(GL_ARRAY_BUFFER, offset, size, Bytes() + offset);
    Device()->UploadDone();
  }
  void Orphan() override {
    Release();
    CDeviceVertexBuffer::Orphan();
  }

 private:
  CGlDevice* Device() const { return static_cast<CGlDevice*>(m_device); }
  void Release() {
    if (m_device && m_name && Device()->ContextCurrent()) {
      glDeleteBuffers(1, &m_name);
      Device()->ForgetBuffer(m_name);
    }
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
    device->BindTexture(m_name);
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
    device->UploadDone();
  }
  ~CGlTexture() override { Release(); }
  GLuint Name() const { return m_name; }
  bool HasMipmaps() const { return (Usage() & kUsageAutoGenMipmap) != 0; }

  // Sets a sampling parameter of the bound texture when it differs from
  // what the texture holds.
  void Parameter(GLenum name, GLint value) {
    GLint* held = name == GL_TEXTURE_WRAP_S   ? &m_wrapS
                  : name == GL_TEXTURE_WRAP_T ? &m_wrapT
                  : name == GL_TEXTURE_MAG_FILTER ? &m_magFilter
                                                  : &m_minFilter;
    if (*held == value) return;
    glTexParameteri(GL_TEXTURE_2D, name, value);
    *held = value;
  }

 protected:
  void Upload(const TRect& r) override {
    if (!Device()->ContextCurrent()) return;
    Device()->BindTexture(m_name);
    SetUnpack(Width());
    const uint8_t* first = Texels() + static_cast<size_t>(r.top) * Pitch() +
                           static_cast<size_t>(r.left) * BytesPerTexel();
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    m_gl.format, m_gl.type, first);
    if (HasMipmaps()) glGenerateMipmap(GL_TEXTURE_2D);
    ResetUnpack();
    Device()->UploadDone();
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
    if (m_device && m_name && Device()->ContextCurrent()) {
      glDeleteTextures(1, &m_name);
      Device()->ForgetTexture(m_name);
    }
    m_name = 0;
  }
  GLuint m_name = 0;
  TGlFormat m_gl;
  // Sampling parameters as OpenGL makes a texture.
  GLint m_wrapS = GL_REPEAT, m_wrapT = GL_REPEAT;
  GLint m_magFilter = GL_LINEAR, m_minFilter = GL_NEAREST_MIPMAP_LINEAR;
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

  m_vertexShader = CompileShader(GL_VERTEX_SHADER, kVertexShader);
  glGenVertexArrays(1, &m_vertexArray);
  glGenBuffers(1, &m_scratchBuffer);
  // The program of the default states shows that programs can be made.
  if (!m_vertexShader || !ProgramFor(ProgramKey(m_states, false))) {
    *error = "the shader program cannot be made";
    return false;
  }
  WarmUp();
  return true;
}

// A driver may build its own code for the vertex layout and the states at
// the first draw that uses them: one draw of each layout that covers no
// pixel (its three vertices are one point) does that here.
void CGlDevice::WarmUp() {
  const float point[3][8] = {};
  for (uint32_t fvf : {kFvfXyzrhwDiffuseSpecularTex1, kFvfXyzrhwDiffuseTex1}) {
    const TDeviceStates saved = m_states;
    m_states.fvf = fvf;
    DrawPrimitiveUP(E_PT_TRIANGLELIST, 1, point, FvfStride(fvf));
    m_states = saved;
  }
}

CGlDevice::~CGlDevice() {
  const bool current = ContextCurrent();
  // Resources the owner still holds keep their bytes but lose their OpenGL
  // names here, while the context exists.
  OrphanResources();
  if (current) {
    Release();
    for (const auto& p : m_programs)
      if (p.second->program) glDeleteProgram(p.second->program);
    if (m_vertexShader) glDeleteShader(m_vertexShader);
    if (m_vertexArray) glDeleteVertexArrays(1, &m_vertexArray);
    if (m_scratchBuffer) glDeleteBuffers(1, &m_scratchBuffer);
    if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
    if (m_colorBuffer) glDeleteRenderbuffers(1, &m_colorBuffer);
    if (m_depthBuffer) glDeleteRenderbuffers(1, &m_depthBuffer);
  }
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
  if (!buffer->Name()) {  // no memory for its bytes
    delete buffer;
    return nullptr;
  }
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
// RGB8 inside), and a third more for the levels it generates; and each
// texture has objects of its own in the driver whatever its size (the
// texture and image objects, the resource, the sampler views), which
// dominate for small textures.
uint64_t CGlDevice::TextureHostBytes(uint32_t width, uint32_t height, uint32_t usage,
                                     TTextureFormat format) const {
  uint64_t driver = static_cast<uint64_t>(width) * height * 4;
  if (usage & kUsageAutoGenMipmap) driver += driver / 3;
  driver += kDriverTextureObjectBytes;
  return CGraphicsDevice::TextureHostBytes(width, height, usage, format) + driver;
}

// ---------------------------------------------------------------------------
// The bindings and the state copy

void CGlDevice::Acquire() {
  if (m_acquired) return;
  m_acquired = true;
  m_gl = TGlState();
  ++m_counters.takings;
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glViewport(0, 0, kBackBufferWidth, kBackBufferHeight);
  glDepthRange(0.0, 1.0);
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
  glBlendEquation(GL_FUNC_ADD);
  glCullFace(GL_BACK);
  glActiveTexture(GL_TEXTURE0);
  if (m_samplerObjects) glBindSampler(0, 0);
  glBindVertexArray(m_vertexArray);
}

void CGlDevice::Release() {
  if (!m_acquired) return;
  m_acquired = false;
  if (!ContextCurrent()) return;
  // The bindings the user interface expects, and every colour channel
  // written by its clears.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void CGlDevice::ReleaseOutsideScene() {
  if (!InScene()) Release();
}

void CGlDevice::SceneEnded() { Release(); }

void CGlDevice::BindArrayBuffer(unsigned name) {
  if (m_acquired && m_gl.arrayBuffer == name) return;
  glBindBuffer(GL_ARRAY_BUFFER, name);
  if (m_acquired) m_gl.arrayBuffer = name;
}

void CGlDevice::BindTexture(unsigned name) {
  if (m_acquired && m_gl.texture == name) return;
  if (!m_acquired) glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, name);
  if (m_acquired) m_gl.texture = name;
}

void CGlDevice::UploadDone() {
  if (m_acquired) return;
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// OpenGL unbinds a deleted object, and may give its name to a new one.
void CGlDevice::ForgetBuffer(unsigned name) {
  if (m_gl.arrayBuffer == name) m_gl.arrayBuffer = 0;
  if (m_gl.layoutBuffer == name) m_gl.layoutBuffer = ~0u;
}

void CGlDevice::ForgetTexture(unsigned name) {
  if (m_gl.texture == name) m_gl.texture = 0;
}

// ---------------------------------------------------------------------------
// Programs

CGlDevice::TProgram* CGlDevice::ProgramFor(uint32_t key) {
  auto found = m_programs.find(key);
  if (found != m_programs.end()) return found->second->program ? found->second.get() : nullptr;
  std::unique_ptr<TProgram> made(new TProgram);
  TProgram& u = *made;
  const std::string source = FragmentSource(key);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, source.c_str());
  GLuint p = fs ? glCreateProgram() : 0;
  if (p) {
    glAttachShader(p, m_vertexShader);
    glAttachShader(p, fs);
    glBindAttribLocation(p, E_ATTR_POSITION, "a_position");
    glBindAttribLocation(p, E_ATTR_DIFFUSE, "a_diffuse");
    glBindAttribLocation(p, E_ATTR_SPECULAR, "a_specular");
    glBindAttribLocation(p, E_ATTR_UV, "a_uv");
    glBindFragDataLocation(p, 0, "o_color");
    glLinkProgram(p);
    glDetachShader(p, m_vertexShader);
    glDetachShader(p, fs);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (!linked) {
      glDeleteProgram(p);
      p = 0;
    }
  }
  if (fs) glDeleteShader(fs);
  if (p) {
    ++m_counters.programsMade;
    u.program = p;
    u.alphaRef = glGetUniformLocation(p, "u_alphaRef");
    // The uniforms that never change.
    glUseProgram(p);
    glUniform2f(glGetUniformLocation(p, "u_screen"), static_cast<float>(kBackBufferWidth),
                static_cast<float>(kBackBufferHeight));
    glUniform1i(glGetUniformLocation(p, "u_texture"), 0);
    if (m_acquired)
      m_gl.program = made.get();
    else
      glUseProgram(0);
  }
  // A program that cannot be made is not tried again.
  TProgram* result = p ? made.get() : nullptr;
  m_programs[key] = std::move(made);
  return result;
}

void CGlDevice::PrepareStates(const TDeviceStates& states, bool textured) {
  if (ContextCurrent()) ProgramFor(ProgramKey(states, textured));
}

// ---------------------------------------------------------------------------
// Clear, draws and Present

bool CGlDevice::Clear(uint32_t flags, uint32_t color, float z) {
  if (!ContextCurrent()) return false;
  Acquire();
  GLbitfield mask = 0;
  // The clear ignores the write masks and covers the viewport only.
  const TViewport& v = m_states.viewport;
  const bool whole =
      v.x == 0 && v.y == 0 && v.width >= kBackBufferWidth && v.height >= kBackBufferHeight;
  if (!whole) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(v.x),
              static_cast<GLint>(kBackBufferHeight) - static_cast<GLint>(v.y + v.height),
              static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
  }
  if (flags & kClearTarget) {
    if (m_gl.colorMask != 0xF) {
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      m_gl.colorMask = 0xF;
    }
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                 (color & 0xFF) / 255.0f, (color >> 24) / 255.0f);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & kClearZBuffer) {
    // A raw guest value may be anything: NaN clears to 0, the rest is
    // clamped to the depth range.
    const double depth = std::isnan(z) ? 0.0 : z < 0.0f ? 0.0 : z > 1.0f ? 1.0 : z;
    if (m_gl.depthMask != GL_TRUE) {
      glDepthMask(GL_TRUE);
      m_gl.depthMask = GL_TRUE;
    }
    glClearDepth(depth);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (mask) glClear(mask);
  if (!whole) glDisable(GL_SCISSOR_TEST);
  ReleaseOutsideScene();
  return true;
}

namespace {

// Sets `*held` and enables or disables `cap` when `on` differs from it.
void Enable(GLenum cap, bool on, int* held) {
  if (*held == static_cast<int>(on)) return;
  if (on)
    glEnable(cap);
  else
    glDisable(cap);
  *held = on;
}

template <typename F>
void Set(int* held, int value, F send) {
  if (*held == value) return;
  send();
  *held = value;
}

}  // namespace

// A draw whose every pixel fails a test that never passes, or that writes
// neither colour nor depth, changes nothing.
bool CGlDevice::DrawsNothing() const {
  const uint32_t* r = m_states.render;
  const bool depthTest = r[E_RS_ZENABLE] != 0;
  return (depthTest && r[E_RS_ZFUNC] == E_CMP_NEVER) ||
         (r[E_RS_ALPHATESTENABLE] && r[E_RS_ALPHAFUNC] == E_CMP_NEVER) ||
         (r[E_RS_COLORWRITEENABLE] == 0 && !(depthTest && r[E_RS_ZWRITEENABLE]));
}

bool CGlDevice::ApplyDrawStates(unsigned buffer, uint32_t offset, uint32_t fvf,
                                uint32_t stride) {
  const TDeviceStates& s = m_states;
  const uint32_t* r = s.render;
  CGlTexture* texture = static_cast<CGlTexture*>(s.texture);
  TProgram* program = ProgramFor(ProgramKey(s, texture != nullptr));
  if (!program) return false;
  Acquire();
  TGlState& g = m_gl;

  Enable(GL_DEPTH_TEST, r[E_RS_ZENABLE] != 0, &g.depthTest);  // off: no depth writes either
  if (r[E_RS_ZENABLE]) {
    const GLenum func = GlCompare(r[E_RS_ZFUNC]);
    Set(&g.depthFunc, static_cast<int>(func), [&] { glDepthFunc(func); });
  }
  const int depthMask = r[E_RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE;
  Set(&g.depthMask, depthMask, [&] { glDepthMask(static_cast<GLboolean>(depthMask)); });

  Enable(GL_BLEND, r[E_RS_ALPHABLENDENABLE] != 0, &g.blend);
  if (r[E_RS_ALPHABLENDENABLE]) {
    const GLenum src = GlBlend(r[E_RS_SRCBLEND]), dest = GlBlend(r[E_RS_DESTBLEND]);
    if (g.srcBlend != static_cast<int>(src) || g.destBlend != static_cast<int>(dest)) {
      glBlendFunc(src, dest);
      g.srcBlend = static_cast<int>(src);
      g.destBlend = static_cast<int>(dest);
    }
  }

  // The mode names the winding that is culled.  The picture is shown the
  // right way up, so a triangle that turns clockwise on screen also turns
  // clockwise in OpenGL's window coordinates: it is culled as a back face
  // when the front is counter-clockwise.
  Enable(GL_CULL_FACE, r[E_RS_CULLMODE] != E_CULL_NONE, &g.cull);
  if (r[E_RS_CULLMODE] != E_CULL_NONE) {
    const GLenum front = r[E_RS_CULLMODE] == E_CULL_CW ? GL_CCW : GL_CW;
    Set(&g.frontFace, static_cast<int>(front), [&] { glFrontFace(front); });
  }
  const GLenum polygonMode = r[E_RS_FILLMODE] == E_FILL_POINT       ? GL_POINT
                             : r[E_RS_FILLMODE] == E_FILL_WIREFRAME ? GL_LINE
                                                                    : GL_FILL;
  Set(&g.polygonMode, static_cast<int>(polygonMode),
      [&] { glPolygonMode(GL_FRONT_AND_BACK, polygonMode); });
  const uint32_t cw = r[E_RS_COLORWRITEENABLE];
  Set(&g.colorMask, static_cast<int>(cw), [&] {
    glColorMask(cw & 1 ? GL_TRUE : GL_FALSE, cw & 2 ? GL_TRUE : GL_FALSE,
                cw & 4 ? GL_TRUE : GL_FALSE, cw & 8 ? GL_TRUE : GL_FALSE);
  });

  // Stage 0 and sampler 0.
  if (g.program != program) {
    glUseProgram(program->program);
    g.program = program;
  }
  if (r[E_RS_ALPHATESTENABLE] && program->alphaRef >= 0) {
    const float ref = static_cast<float>(r[E_RS_ALPHAREF]);
    if (program->alphaRefValue != ref) {
      glUniform1f(program->alphaRef, ref);
      program->alphaRefValue = ref;
    }
  }
  BindTexture(texture ? texture->Name() : 0);
  if (texture) {
    const uint32_t* sm = s.sampler[0];
    texture->Parameter(GL_TEXTURE_WRAP_S, GlWrap(sm[E_SAMP_ADDRESSU]));
    texture->Parameter(GL_TEXTURE_WRAP_T, GlWrap(sm[E_SAMP_ADDRESSV]));
    texture->Parameter(GL_TEXTURE_MAG_FILTER,
                       sm[E_SAMP_MAGFILTER] == E_TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    const bool linear = sm[E_SAMP_MINFILTER] == E_TEXF_LINEAR;
    GLenum min = linear ? GL_LINEAR : GL_NEAREST;
    if (texture->HasMipmaps() && sm[E_SAMP_MIPFILTER] == E_TEXF_LINEAR)
      min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    else if (texture->HasMipmaps() && sm[E_SAMP_MIPFILTER] == E_TEXF_POINT)
      min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    texture->Parameter(GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
  }

  // The vertex layout, from `offset` in `buffer`; draws count their first
  // vertex from there.
  if (g.layoutBuffer != buffer || g.layoutOffset != offset || g.layoutFvf != fvf ||
      g.layoutStride != stride) {
    BindArrayBuffer(buffer);
    auto at = [&](uint32_t field) {
      return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset + field));
    };
    glEnableVertexAttribArray(E_ATTR_POSITION);
    glEnableVertexAttribArray(E_ATTR_DIFFUSE);
    glEnableVertexAttribArray(E_ATTR_UV);
    glVertexAttribPointer(E_ATTR_POSITION, 4, GL_FLOAT, GL_FALSE, stride, at(0));
    glVertexAttribPointer(E_ATTR_DIFFUSE, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(16));
    if (fvf == kFvfXyzrhwDiffuseSpecularTex1) {
      glEnableVertexAttribArray(E_ATTR_SPECULAR);
      glVertexAttribPointer(E_ATTR_SPECULAR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(20));
      glVertexAttribPointer(E_ATTR_UV, 2, GL_FLOAT, GL_FALSE, stride, at(24));
    } else {
      glDisableVertexAttribArray(E_ATTR_SPECULAR);
      glVertexAttrib4f(E_ATTR_SPECULAR, 0.0f, 0.0f, 0.0f, 0.0f);
      glVertexAttribPointer(E_ATTR_UV, 2, GL_FLOAT, GL_FALSE, stride, at(20));
    }
    g.layoutBuffer = buffer;
    g.layoutOffset = offset;
    g.layoutFvf = fvf;
    g.layoutStride = stride;
  }
  return true;
}

bool CGlDevice::DrawPrimitive(TPrimitiveType type, uint32_t start, uint32_t count) {
  return DrawPrimitives(type, 1, &start, &count);
}

bool CGlDevice::DrawPrimitives(TPrimitiveType type, uint32_t draws, const uint32_t* starts,
                               const uint32_t* counts) {
  if (!ContextCurrent()) return false;
  bool ok = true;
  m_firsts.clear();
  m_counts.clear();
  for (uint32_t i = 0; i < draws; ++i) {
    uint32_t firstByte = 0, bytes = 0;
    if (!StreamRange(type, starts[i], counts[i], &firstByte, &bytes)) {
      ok = false;
      continue;
    }
    m_firsts.push_back(static_cast<int>(starts[i]));
    m_counts.push_back(static_cast<int>(VertexCount(type, counts[i])));
  }
  if (m_firsts.empty() || DrawsNothing()) return ok;
  const CGlVertexBuffer* buffer = static_cast<const CGlVertexBuffer*>(m_states.stream);
  if (!ApplyDrawStates(buffer->Name(), m_states.streamOffset, m_states.fvf,
                       m_states.streamStride))
    return false;
  if (m_firsts.size() == 1)
    glDrawArrays(GlPrimitive(type), m_firsts[0], m_counts[0]);
  else
    glMultiDrawArrays(GlPrimitive(type), m_firsts.data(), m_counts.data(),
                      static_cast<GLsizei>(m_firsts.size()));
  ++m_counters.drawCalls;
  ReleaseOutsideScene();
  return ok;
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
  if (DrawsNothing()) return true;
  if (!ApplyDrawStates(m_scratchBuffer, 0, m_states.fvf, stride)) return false;
  // New storage each time: writing into storage a queued draw still reads
  // would make the driver wait for it.
  BindArrayBuffer(m_scratchBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
  glDrawArrays(GlPrimitive(type), 0, static_cast<GLsizei>(n));
  ++m_counters.drawCalls;
  ReleaseOutsideScene();
  return true;
}

bool CGlDevice::Present() {
  if (!ContextCurrent()) return false;
  Release();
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
