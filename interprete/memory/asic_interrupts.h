// System-bus interrupts and the raster timing.
//
// The system bus collects its devices' interrupt requests as bits of three
// status words, masks them with one set of mask words per SH-4 level (6, 4
// and 2), and offers the highest unmasked level to the SH-4 once per time
// slice.  The same tick derives the current video line from the CPU's cycle
// count and raises the blanking interrupts.  All state lives in the
// system-bus register store; the status and mask words are this code's
// registers of the block.
#pragma once
#include <cstdint>

#include "memory/frame_timing.h"

// Status and mask words (physical register addresses).
enum : uint32_t {
  kAsicStatus0 = 0x5F6900,  // normal interrupts
  kAsicStatus1 = 0x5F6904,  // external: GD-ROM drive, sound chip
  kAsicStatus2 = 0x5F6908,  // errors (nothing raises these)
  kAsicMaskLevel2 = 0x5F6910,  // + 4 * word
  kAsicMaskLevel4 = 0x5F6920,
  kAsicMaskLevel6 = 0x5F6930,
};

// Raster registers.
enum : uint32_t {
  kVBlankIntLines = 0x5F80CC,  // bits 0-9 blank in, bits 16-25 blank out
  kLineIntLine = 0x5F80F0,     // bits 0-9
  kRasterStatus = 0x5F810C,    // the current line and the raster bits
};
constexpr uint32_t kVBlankIntReset = 0x010E0014;  // lines 20 and 270

// Interrupt ids: status word * 256 + bit.
enum TAsicInterrupt : uint16_t {
  E_ASIC_RENDER_DONE = 0x002,
  E_ASIC_VBLANK_IN = 0x003,
  E_ASIC_VBLANK_OUT = 0x004,
  E_ASIC_LINE = 0x005,  // the line of 0x5F80F0 reached
  E_ASIC_YUV_DONE = 0x006,
  E_ASIC_OPAQUE_LIST_END = 0x007,
  E_ASIC_OPAQUE_MODIFIER_LIST_END = 0x008,
  E_ASIC_TRANSLUCENT_LIST_END = 0x009,
  E_ASIC_TRANSLUCENT_MODIFIER_LIST_END = 0x00A,
  E_ASIC_MAPLE_DMA_END = 0x00C,
  E_ASIC_GDROM_DMA_END = 0x00E,
  E_ASIC_G2_DMA_END = 0x00F,
  E_ASIC_CH2_DMA_END = 0x013,
  E_ASIC_PUNCH_THROUGH_LIST_END = 0x015,
  E_ASIC_GDROM = 0x100,
  E_ASIC_AICA = 0x101,
};

// INTEVT codes of the SH-4's external levels 6, 4 and 2.
constexpr uint32_t kIrlLevel6Code = 0x320;
constexpr uint32_t kIrlLevel4Code = 0x360;
constexpr uint32_t kIrlLevel2Code = 0x3A0;

// Sets bit (id & 0xFF) of status word (id >> 8).  The SH-4 sees it at the
// next tick.  Ids outside the three 32-bit words are ignored.
void RaiseAsicInterrupt(uint16_t id);

// Queues an SH-4 interrupt for the highest level that has an unmasked
// pending bit, if any (at most one per call).
void UpdateAsicIrl();

// The bus drives its three SH-4 levels as levels, not edges: true when
// `code` is one of their INTEVT codes and no status bit is pending under
// that level's masks any more (the guest cleared or masked it after the
// request was queued), so the queued request must not be taken.  False for
// every other code.
bool AsicRequestWithdrawn(uint32_t code);

// The video line at a cycle count of the frame.
uint32_t RasterLine(uint32_t frameCycles);

// Called once a frame when the raster reaches line 522 (the display of a
// framebuffer the guest wrote directly); set by the boot, null: nothing.
extern void (*g_framebufferDisplayCheck)();

// The raster step: line, edges, 0x5F810C, then UpdateAsicIrl.
void UpdateRaster();

// Once per time slice, from the peripheral tick: the raster step, then the
// ticks of the devices on the bus.
void SystemBusTick();

// Adds a device's tick (the GD-ROM drive's countdown) to SystemBusTick, after
// the raster step.  Registering the same function again is a no-op; the
// ticks survive HWRegisters::Reset, as the register callbacks do.
void RegisterSystemBusTickDevice(void (*tick)());

// Re-arms the raster edges; part of the frame-end work.
void ResetRasterFlags();

// 0x5F80CC = its reset value.
void ResetVBlankInt();

// Takes the status and mask words (0x5F6900-0x5F6938) in the system-bus
// register block: a guest dword write to a status word clears the bits
// written as 1 (word 1 only its bits 0 and 1, the drive's and the sound
// chip's); the mask words stay plain storage.  Called when the machine is
// built; the registration survives HWRegisters::Reset.
void RegisterAsicInterruptRegisters();
