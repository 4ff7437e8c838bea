// The renderer back end of this build (batched or strip-array) on a
// synthetic scene, and a whole emulated frame of a guest program:
//
// 1. The scene: 100,000 vertices in 2,000 headers (strips of 10 vertices,
//    five per header, over the opaque, punch-through and translucent lists,
//    the headers differing in depth mode, culling, blending and shading).
//    Parameter blocks per second through TaWriteBlock, and the render's
//    time on the recording device (the renderer's own work: uploads, states,
//    draw calls) and on OpenGL, there until the picture is finished
//    (RenderFrame, then glFinish).  Printed: the draws a render makes and
//    the OpenGL draw calls they become, the OpenGL render against the
//    recording device's (goal: at most 5 times), and the first OpenGL render
//    after the device is created against a later one (goal: at most 3
//    times).  On Mesa's software rasteriser most of the first render is
//    the driver's: it generates code for each new combination of program,
//    depth test and blend factors at the first draw that uses it (71 in
//    this scene), and takes its first memory for binning; neither can be
//    done ahead for combinations a guest has not used yet.  The code comes
//    from Mesa's shader cache on disk when it is there;
//    MESA_SHADER_CACHE_DISABLE=true shows the first render without it.
// 2. The guest program strip_scene (a star field of 3,072 textured,
//    translucent strips sent through the store queues every frame) booted
//    as the program boots a file: main-loop turns per second, each the
//    window's frame and one emulated frame (CPU, tile accelerator and
//    renderer), against 60.
//
// Each part also prints a hash of its last picture (the frame-rate line
// held at a fixed text): a change of the device or the back end that
// changes the picture changes the hash.  (Run through qemu-i386, Mesa's
// SSE code was seen to vary the textured picture from run to run;
// GALLIUM_NOSSE=1 keeps it the same.)
//
// Run with SDL_VIDEODRIVER=offscreen where there is no display.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "platform/gl_device.h"
#include "pvr/overlay_font.h"
#include "pvr/render_device.h"
#include "pvr/renderer.h"
#include "recompiler/recompiler.h"
#include "shell/boot.h"
#include "shell/main_window.h"
#include "sound/sound_mixer.h"
#include "bench_window.h"
#include "support/recording_device.h"

namespace {

constexpr uint32_t kKeys = 2000;
constexpr uint32_t kStripsPerKey = 5;
constexpr uint32_t kStripVertices = 10;
constexpr uint32_t kTaAllocCtrl = 0x5F8140;
constexpr int kRuns = 5;  // renders per device; the first one stands apart
// Main-loop turns of the guest program: the first ones compile its code
// and the driver's shaders, the rest are timed.
constexpr int kWarmTurns = 10;
constexpr int kTimedTurns = 30;
constexpr uint32_t kGuestReport = 0x8CF00000;

#ifdef TOLVENA_STRIP_RENDERER
const char kBackEnd[] = "strip-array";
#else
const char kBackEnd[] = "batched";
#endif

uint32_t FloatBits(float f) {
  uint32_t w;
  memcpy(&w, &f, 4);
  return w;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The scene as blocks: per list its headers, each followed by its strips.
std::vector<uint32_t> Scene() {
  std::vector<uint32_t> s;
  auto push = [&s](std::initializer_list<uint32_t> words) {
    std::vector<uint32_t> b(words);
    b.resize(8);
    s.insert(s.end(), b.begin(), b.end());
  };
  const int lists[3] = {0, 4, 2};
  uint32_t key = 0;
  for (int l : lists) {
    for (uint32_t k = 0; k < kKeys / 3 + (l == 2 ? kKeys % 3 : 0); ++k, ++key) {
      push({0x80000000u | static_cast<uint32_t>(l) << 24, (key % 8) << 29 | (key % 4) << 27,
            (key % 64) << 26 | (key % 4) << 6, 0});
      for (uint32_t st = 0; st < kStripsPerKey; ++st) {
        const float x0 = static_cast<float>((key * 37 + st * 53) % 600);
        const float y0 = static_cast<float>((key * 11 + st * 29) % 440);
        for (uint32_t v = 0; v < kStripVertices; ++v) {
          const uint32_t end = v + 1 == kStripVertices ? 1u << 28 : 0;
          push({0xE0000000u | end, FloatBits(x0 + 4.0f * (v / 2)), FloatBits(y0 + 8.0f * (v & 1)),
                FloatBits(0.5f + 0.001f * (key % 100)), 0, 0, 0x80FF8040u + key, 0});
        }
      }
    }
    push({0});
  }
  return s;
}

struct TTimes {
  double feed = 0;    // TaWriteBlock of the whole scene
  double render = 0;  // TaStartRender (the render itself)
  double finish = 0;  // glFinish after it (OpenGL only)
  double Total() const { return render + finish; }
};

TTimes FeedAndRender(const std::vector<uint32_t>& scene, bool gl) {
  TTimes t;
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00010101);
  TaListInit();
  double start = Now();
  for (size_t at = 0; at < scene.size(); at += 8) TaWriteBlock(&scene[at]);
  t.feed = Now() - start;
  start = Now();
  TaStartRender();
  t.render = Now() - start;
  if (gl) {
    start = Now();
    glFinish();
    t.finish = Now() - start;
  }
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Renders kRuns times and prints each; returns the times.
std::vector<TTimes> RenderRuns(const char* device, const std::vector<uint32_t>& scene,
                               size_t blocks, bool gl) {
  std::vector<TTimes> runs;
  for (int run = 0; run < kRuns; ++run) {
    runs.push_back(FeedAndRender(scene, gl));
    const TTimes& t = runs.back();
    printf("%s, run %d: TaWriteBlock %5.2f M blocks/s  RenderFrame %8.2f ms", device, run,
           blocks / t.feed / 1e6, t.render * 1e3);
    if (gl) printf("  + glFinish %7.2f ms = %8.2f ms", t.finish * 1e3, t.Total() * 1e3);
    printf("\n");
  }
  return runs;
}

// The median of the runs after the first.
double LaterRender(const std::vector<TTimes>& runs) {
  std::vector<double> later;
  for (size_t i = 1; i < runs.size(); ++i) later.push_back(runs[i].Total());
  return Median(later);
}

// The frame-rate line's clock stands still: the line reads the same in
// every run.
uint32_t StillClock() { return 0; }

// FNV-1a of the device's back buffer, RGBA rows.
uint32_t PictureHash() {
  const CGlDevice* gl = static_cast<const CGlDevice*>(g_renderDevice->device);
  std::vector<uint8_t> rgba(kBackBufferWidth * kBackBufferHeight * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->BackBufferFramebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, kBackBufferWidth, kBackBufferHeight, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  uint32_t h = 2166136261u;
  for (uint8_t b : rgba) h = (h ^ b) * 16777619u;
  return h;
}

uint32_t RenderedFrames() {
  const uint8_t* report = RamPointer(kGuestReport);
  uint32_t words[2] = {0, 0};
  if (report) memcpy(words, report, sizeof words);
  return words[0] == 1 ? words[1] : 0;
}

// The guest program booted as "-file" boots it, on the window's device; one
// turn is the main loop's: the window's frame, then one emulated frame.
void WholeFrames() {
  const std::string program = std::string(TOLVENA_GUEST_DIR) + "/strip_scene.bin";
  const std::string option = "-file " + program;
  SetCommandLine(option.c_str(), nullptr);
  FrontEndInit();
  if (!g_recompiler.initialised || !g_renderDevice || !g_renderDevice->device) {
    printf("whole frame: the machine did not boot with a device\n");
    return;
  }
  auto turn = [] {
    DrawMainWindow(true);
    g_recompiler.Run();
    CRecompiler::RestoreHostFpControl();
  };
  double start = Now();
  for (int i = 0; i < kWarmTurns; ++i) turn();
  const double warm = Now() - start;
  const uint32_t warmFrames = RenderedFrames();
  start = Now();
  for (int i = 0; i < kTimedTurns; ++i) turn();
  const double timed = Now() - start;
  const uint32_t frames = RenderedFrames() - warmFrames;
  printf("whole frame (strip_scene: 3,072 textured translucent strips a frame): first %d turns "
         "%.2f s (%u pictures); then %5.2f turns/s, %.2f pictures a turn (goal 60/s)\n",
         kWarmTurns, warm, warmFrames, kTimedTurns / timed,
         static_cast<double>(frames) / kTimedTurns);
  printf("whole frame: picture %u hash %08x\n", RenderedFrames(), PictureHash());
  g_soundMixer.Stop();
  DestroyRenderDevice();
}

}  // namespace

int main() {
  g_rateClock = StillClock;
  std::vector<uint8_t> vram(kVramSize + 0x10000);
  g_vram = vram.data();
  HWRegisters::Reset();
  TaRegisterRegisters();
  const std::vector<uint32_t> scene = Scene();
  const size_t blocks = scene.size() / 8;
  const uint32_t vertices = kKeys * kStripsPerKey * kStripVertices;
  printf("%s back end; scene: %u vertices in %u headers, %zu blocks; a 60 Hz frame is "
         "16.7 ms\n",
         kBackEnd, vertices, kKeys, blocks);

  // The recording device: the renderer's work without a driver.
  CRecordingDevice* recording = new CRecordingDevice;
  g_renderDevice = new CRenderDevice;
  g_renderDevice->CreateOn(recording, 640, 480);
  ResetRenderer();
  const std::vector<TTimes> recorded = RenderRuns("recording device", scene, blocks, false);
  // Every draw of the back end, one by one (a strip of a DrawPrimitives
  // call counts on its own).
  const size_t draws = recording->draws.size() / kRuns;
  DestroyRenderDevice();

  // OpenGL on the main window.
  TPresentWindow window;
  if (!OpenBenchWindow(&window)) return 0;
  g_renderDevice = new CRenderDevice;
  double start = Now();
  if (g_renderDevice->Create(640, 480, window) != 0) {
    printf("no OpenGL device\n");
    return 0;
  }
  ResetRenderer();
  printf("OpenGL device created in %.2f ms\n", (Now() - start) * 1e3);
  const CGlDevice* gl = static_cast<const CGlDevice*>(g_renderDevice->device);
  const uint32_t callsBefore = gl->Counters().drawCalls;
  const std::vector<TTimes> drawn = RenderRuns("OpenGL", scene, blocks, true);
  const uint32_t calls = gl->Counters().drawCalls - callsBefore;
  printf("OpenGL: %zu draws a render sent as %u OpenGL draw calls; picture hash %08x\n", draws,
         calls / kRuns, PictureHash());
  DestroyRenderDevice();

  const double recordedLater = LaterRender(recorded), drawnLater = LaterRender(drawn);
  printf("OpenGL render / recording device render: %.1f (%.2f ms / %.2f ms; goal at most 5)\n",
         drawnLater / recordedLater, drawnLater * 1e3, recordedLater * 1e3);
  printf("first OpenGL render / later one: %.1f (%.2f ms / %.2f ms; goal at most 3)\n",
         drawn[0].Total() / drawnLater, drawn[0].Total() * 1e3, drawnLater * 1e3);

  WholeFrames();
  DestroyMainWindow();
  SDL_Quit();
  return 0;
}
