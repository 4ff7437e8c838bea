#include "memory/asic_interrupts.h"

#include "memory/cpu_port.h"
#include "memory/host_bytes.h"
#include "memory/hw_registers.h"
#include "platform/message_box.h"

namespace {

// The raster edges in the order they are evaluated within a tick.
enum TRasterEdge {
  E_EDGE_LINE_INT,        // line of 0x5F80F0: interrupt 0x005, bit 13 on
  E_EDGE_LINE_PULSE_END,  // three lines later: bit 13 off
  E_EDGE_BLANK_BIT_ON,    // blank-in line: bit 11 on
  E_EDGE_BLANK_BIT_OFF,   // blank-out line: bit 11 off
  E_EDGE_VBLANK_IN,       // blank-in line: interrupt 0x003
  E_EDGE_VBLANK_OUT,      // blank-out line: interrupt 0x004
  E_EDGE_FRAMEBUFFER,     // line 522: the framebuffer display check
  E_EDGE_COUNT
};

// One first-crossing flag per edge: set when the edge acts, cleared while
// the line is below its threshold and by the frame-end work.
bool g_edgeFired[E_EDGE_COUNT];
// The line of the previous tick, to see the frame wrap.
uint32_t g_lastLine = 0;

// The devices' ticks, in the order they registered.
constexpr int kMaxTickDevices = 4;
void (*g_tickDevices[kMaxTickDevices])();

constexpr uint32_t kRasterLineMask = 0x3FF;
constexpr uint32_t kRasterBlankBit = 1u << 11;
constexpr uint32_t kRasterBit12 = 1u << 12;
constexpr uint32_t kRasterLinePulseBit = 1u << 13;
constexpr uint32_t kLinePulseLines = 3;
constexpr uint32_t kFramebufferCheckLine = 522;

inline uint32_t Register(uint32_t address) {
  return LoadHost32(HWRegisters::ShadowPointer(address));
}

inline void SetStatusBit(uint32_t word, uint32_t bit) {
  uint8_t* r = HWRegisters::ShadowPointer(kAsicStatus0 + 4 * word);
  StoreHost32(r, LoadHost32(r) | (1u << bit));
}

// True the first time the line is at or past the threshold since the flag
// was last cleared.
bool Crossed(TRasterEdge edge, uint32_t line, uint32_t threshold) {
  if (line < threshold) {
    g_edgeFired[edge] = false;
    return false;
  }
  if (g_edgeFired[edge]) return false;
  g_edgeFired[edge] = true;
  return true;
}

// A guest dword write to the status and mask words, already stored.
void WriteStatusOrMask(uint32_t reg, uint32_t value, uint32_t old) {
  uint32_t cleared;
  switch (reg) {
    case kAsicStatus0:
    case kAsicStatus2:
      cleared = value;
      break;
    // The guest can clear only the drive's and the sound chip's bits of
    // word 1.
    case kAsicStatus1:
      cleared = value & 3;
      break;
    default:
      return;  // a mask word keeps what was written
  }
  StoreHost32(HWRegisters::ShadowPointer(reg), old & ~cleared);
}

const HWRegisters::TDeviceCallbacks kStatusAndMaskWords = {
    nullptr, nullptr, nullptr, nullptr, nullptr, WriteStatusOrMask};

constexpr uint32_t kAsicLastMaskWord = kAsicMaskLevel6 + 8;

// Whether a status bit is pending under the level's masks (status words
// 0, 1, 2 against the masks from `maskBase` on).
bool LevelAsserted(uint32_t maskBase) {
  for (uint32_t i = 0; i < 3; ++i)
    if (Register(kAsicStatus0 + 4 * i) & Register(maskBase + 4 * i)) return true;
  return false;
}

// Queues `code` when its level is asserted; true when it was.
bool OfferLevel(uint32_t maskBase, uint32_t code) {
  if (!LevelAsserted(maskBase)) return false;
  CpuRaiseInterrupt(code);
  return true;
}

}  // namespace

void (*g_framebufferDisplayCheck)() = nullptr;

void RaiseAsicInterrupt(uint16_t id) {
  uint32_t word = id >> 8;
  uint32_t bit = id & 0xFF;
  // Only the three status words exist, each of 32 bits.
  if (word > 2 || bit > 31) return;
  SetStatusBit(word, bit);
}

void UpdateAsicIrl() {
  if (OfferLevel(kAsicMaskLevel6, kIrlLevel6Code)) return;
  if (OfferLevel(kAsicMaskLevel4, kIrlLevel4Code)) return;
  OfferLevel(kAsicMaskLevel2, kIrlLevel2Code);
}

bool AsicRequestWithdrawn(uint32_t code) {
  switch (code) {
    case kIrlLevel6Code:
      return !LevelAsserted(kAsicMaskLevel6);
    case kIrlLevel4Code:
      return !LevelAsserted(kAsicMaskLevel4);
    case kIrlLevel2Code:
      return !LevelAsserted(kAsicMaskLevel2);
    default:
      return false;
  }
}

uint32_t RasterLine(uint32_t frameCycles) {
  // Integer only: the x87 unit may be set to truncate while the tick runs.
  // Formed in 64 bits so a count past the end of a frame cannot wrap.
  return static_cast<uint32_t>(static_cast<uint64_t>(frameCycles) *
                               kRasterLines / kFrameCycles);
}

void UpdateRaster() {
  uint32_t line = RasterLine(CpuFrameCycles());
  uint32_t s = (Register(kRasterStatus) & ~kRasterLineMask & ~kRasterBit12) | line;

  // When the line-interrupt line is among the last three of the frame the
  // pulse's end lies beyond the frame and never comes: end the pulse at the
  // frame's wrap instead, so bit 13 does not stay on for good.
  if (line < g_lastLine) s &= ~kRasterLinePulseBit;
  g_lastLine = line;

  uint32_t a = Register(kLineIntLine) & kRasterLineMask;
  uint32_t lines = Register(kVBlankIntLines);
  uint32_t b = lines & kRasterLineMask;
  uint32_t c = (lines >> 16) & kRasterLineMask;

  // A set and its clearing edge crossed in the same tick both act, in this
  // order.
  if (Crossed(E_EDGE_LINE_INT, line, a)) {
    SetStatusBit(0, E_ASIC_LINE & 0xFF);
    s |= kRasterLinePulseBit;
  }
  if (Crossed(E_EDGE_LINE_PULSE_END, line, a + kLinePulseLines))
    s &= ~kRasterLinePulseBit;
  if (Crossed(E_EDGE_BLANK_BIT_ON, line, b)) s |= kRasterBlankBit;
  if (Crossed(E_EDGE_BLANK_BIT_OFF, line, c)) s &= ~kRasterBlankBit;
  if (Crossed(E_EDGE_VBLANK_IN, line, b)) SetStatusBit(0, E_ASIC_VBLANK_IN & 0xFF);
  if (Crossed(E_EDGE_VBLANK_OUT, line, c)) SetStatusBit(0, E_ASIC_VBLANK_OUT & 0xFF);
  const bool checkFramebuffer = Crossed(E_EDGE_FRAMEBUFFER, line, kFramebufferCheckLine);

  StoreHost32(HWRegisters::ShadowPointer(kRasterStatus), s);
  // After the status word is stored: the display may take long and reads
  // registers itself.
  if (checkFramebuffer && g_framebufferDisplayCheck) g_framebufferDisplayCheck();
  UpdateAsicIrl();
}

void SystemBusTick() {
  UpdateRaster();
  for (auto tick : g_tickDevices)
    if (tick) tick();
}

void RegisterSystemBusTickDevice(void (*tick)()) {
  for (auto& slot : g_tickDevices) {
    if (slot == tick) return;
    if (!slot) {
      slot = tick;
      return;
    }
  }
  FatalError("system bus: too many device ticks");
}

void ResetRasterFlags() {
  for (bool& f : g_edgeFired) f = false;
}

void ResetVBlankInt() {
  StoreHost32(HWRegisters::ShadowPointer(kVBlankIntLines), kVBlankIntReset);
}

void RegisterAsicInterruptRegisters() {
  HWRegisters::RegisterDevice(kAsicStatus0, kAsicLastMaskWord,
                              &kStatusAndMaskWords);
}
