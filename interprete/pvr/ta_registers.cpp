// The PowerVR's registers with behaviour among the system-bus registers,
// for either back end: the core's identity and the list-set controls.
#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/frame_timing.h"
#include "memory/hw_registers.h"
#include "memory/machine_ticks.h"
#include "platform/debug_log.h"
#include "pvr/framebuffer_display.h"
#include "pvr/pvr_registers.h"
#include "pvr/renderer.h"
#include "pvr/ta_input_state.h"

namespace {

// What a render costs the hardware (RenderCycles): every pixel of the
// screen shaded once, one a clock at 100 MHz, and the accelerator's rate of
// 7 million vertices a second.
constexpr uint32_t kRenderScreenPixels = 640 * 480;
constexpr uint32_t kRenderPixelsPerSecond = 100000000;
constexpr uint32_t kRenderVerticesPerSecond = 7000000;

// How far the renderer may fall behind the CPU, in emulated time, before a
// render is left undrawn: a few frames.  A guest that renders in a loop
// waits for each render before the next, so only renders inside one store
// come this far.
constexpr uint64_t kRenderBacklogCycles = 4ull * kFrameCycles;

// The renderer's time line, in CPU cycles of the frames counted so far.
uint64_t g_renderBusyUntil = 0;  // when the last render drawn ends
uint64_t g_cpuWaitsUntil = 0;    // the end of the waits the CPU was given
bool g_renderDrawn = true;       // TaRenderBegin's answer for this render
bool g_backlogWarned = false;

uint64_t EmulatedNow() {
  return static_cast<uint64_t>(g_frameTicks) * kFrameCycles + CpuFrameCycles();
}

// The core's identity and revision, whatever was written.
uint32_t ReadIdentity(uint32_t reg) { return reg == kPvrId ? 0x17FD11DBu : 0x11u; }

// Bit 0 resets the tile accelerator; the other bits reset other units.
void WriteSoftReset(uint32_t, uint32_t value, uint32_t) {
  if (value & 1) TaSoftReset();
}

void WriteStartRender(uint32_t, uint32_t value, uint32_t) {
  if (value) TaStartRender();
}

void WriteListInit(uint32_t, uint32_t value, uint32_t) {
  if (value & 0x80000000u) TaListInit();
}

// The list init is a command, not storage: it always reads 0.
uint32_t ReadListInit(uint32_t) { return 0; }

void WriteListCont(uint32_t, uint32_t, uint32_t) { TaListCont(); }

const HWRegisters::TDeviceCallbacks kIdentityRegisters = {
    nullptr, nullptr, ReadIdentity, nullptr, nullptr, nullptr};

const HWRegisters::TDeviceCallbacks kSoftResetRegister = {
    nullptr, nullptr, nullptr, nullptr, nullptr, WriteSoftReset};
const HWRegisters::TDeviceCallbacks kStartRenderRegister = {
    nullptr, nullptr, nullptr, nullptr, nullptr, WriteStartRender};
const HWRegisters::TDeviceCallbacks kListInitRegister = {
    nullptr, nullptr, ReadListInit, nullptr, nullptr, WriteListInit};
const HWRegisters::TDeviceCallbacks kListContRegister = {
    nullptr, nullptr, nullptr, nullptr, nullptr, WriteListCont};

}  // namespace

void TaRegisterRegisters() {
  HWRegisters::RegisterDevice(kPvrId, kPvrRevision, &kIdentityRegisters);
  TaRegisterInputRegisters();
  HWRegisters::RegisterDevice(kSoftReset, kSoftReset, &kSoftResetRegister);
  HWRegisters::RegisterDevice(kStartRender, kStartRender, &kStartRenderRegister);
  HWRegisters::AddResetHook(ResetRenderer);
  HWRegisters::RegisterDevice(kTaListInit, kTaListInit, &kListInitRegister);
  HWRegisters::RegisterDevice(kTaListCont, kTaListCont, &kListContRegister);
}

uint32_t RenderCycles(uint32_t sceneVertices) {
  const uint64_t cycles = static_cast<uint64_t>(BusCycles(kRenderScreenPixels, kRenderPixelsPerSecond)) +
                          BusCycles(sceneVertices, kRenderVerticesPerSecond);
  return cycles > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(cycles);
}

bool TaRenderBegin() {
  g_renderDrawn = g_renderBusyUntil <= EmulatedNow() + kRenderBacklogCycles;
  if (!g_renderDrawn && !g_backlogWarned) {
    LogPrintf("WARNING_L1::Renderer: renders come faster than the renderer draws them; "
              "renders past a backlog of %u frames are not drawn",
              static_cast<unsigned>(kRenderBacklogCycles / kFrameCycles));
    g_backlogWarned = true;
  }
  return g_renderDrawn;
}

void TaResetRenderTime() {
  g_renderBusyUntil = 0;
  g_cpuWaitsUntil = 0;
  g_renderDrawn = true;
  g_backlogWarned = false;
}

void TaRenderDone(uint32_t sceneVertices) {
  WriteFramebufferMarker();
  RaiseAsicInterrupt(E_ASIC_RENDER_DONE);
  if (g_drawListsToggle) {
    g_drawListsEnabled = !g_drawListsEnabled;
    g_drawListsToggle = 0;
  }
  if (!g_renderDrawn) return;
  // The render starts when the CPU gets here (after the waits it was given
  // already) or when the render before it ends, whichever is later; the
  // CPU waits for the difference.  Its host work was done inside the store.
  uint64_t now = EmulatedNow();
  if (now < g_cpuWaitsUntil) now = g_cpuWaitsUntil;
  const uint64_t start = now < g_renderBusyUntil ? g_renderBusyUntil : now;
  g_renderBusyUntil = start + RenderCycles(sceneVertices);
  g_cpuWaitsUntil = start;
  const uint64_t wait = start - now;
  CpuWaitForBus(wait > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(wait));
}

void TaStartRender() {
  g_taRenderFlags |= E_TA_RENDER_WAITING;
  if (g_taRenderFlags & E_TA_LISTS_COMPLETE)
    RenderFrame();
  else
    RaiseAsicInterrupt(E_ASIC_RENDER_DONE);
}
