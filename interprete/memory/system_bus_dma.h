// The system bus's DMA engines, as seen from the register block.
//
// The channel-2 engine carries the SH-4 DMA controller's channel 2 to the
// tile accelerator's input, the YUV converter or texture memory; the four G2
// channels copy main RAM into sound RAM.  Each transfer completes inside the
// register write that starts it: the data moves, the registers read as
// finished and the completion interrupt is raised; then the CPU waits for as
// long as the bus takes to move the bytes (memory/frame_timing.h), so a guest
// that starts transfers in a loop moves about a frame's worth of bus work per
// frame.  Guest addresses and lengths are cut to what lies inside both
// memories of a copy; the transfer still finishes.  The sort-DMA engine is
// not emulated: its start tells the user, because a guest that uses it draws
// nothing without it.
#pragma once
#include <cstdint>

namespace SystemBusDma {

// The engines' registers.
enum : uint32_t {
  kCh2Target = 0x5F6800,   // bits 24-31 path, bits 0-23 offset
  kCh2Length = 0x5F6804,   // bytes
  kCh2Start = 0x5F6808,    // bit 0
  kTexturePathOff = 0x5F6884,  // bit 0: the texture-memory path does nothing
  kYuvOutput = 0x5F8148,   // bits 0-23: texture-memory offset
  kYuvSize = 0x5F814C,     // bits 0-5 width, 8-13 height, macroblocks - 1
  kG2Channel = 0x5F7800,   // channel n at + 0x20 n
  kSortDmaStart = 0x5F6820,  // bit 0: the message, no transfer
};

// G2 channel registers, from the channel's base.
enum : uint32_t {
  kG2Destination = 0x00,  // sound RAM
  kG2Source = 0x04,       // main RAM
  kG2Length = 0x08,       // bytes; bit 31 ignored
  kG2Enable = 0x14,       // bit 0
  kG2Start = 0x18,        // bit 0
};

// Runs a channel-2 transfer as the registers and SAR2 describe it.
void StartCh2Dma();
// Runs G2 channel n's transfer when its enable and start are both set.
void StartG2Dma(uint32_t n);

// Takes the DMA engines' start registers (channel 2, the four G2 channels'
// enable and start, the sort-DMA start) in the system-bus register
// block.  Called when the machine is built; the registration survives
// HWRegisters::Reset.
void RegisterRegisters();

// Shows the message of a sort-DMA start (caption, text); tests replace it.
extern void (*g_messageBoxHook)(const char* caption, const char* text);

}  // namespace SystemBusDma
