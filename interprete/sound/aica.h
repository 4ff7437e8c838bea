// The sound chip's registers, its sound clock, timers and interrupts.
//
// The SH-4 sees the 64 KB register page at 0x00700000-0x0070FFFF (and its P2
// mirror); the ARM7 sees it from 0x00800000 of its own bus.  Both pass a
// register offset to the AICA functions.  All registers live in one
// little-endian byte store; channel registers start, stop and retune the
// mixer's voices, the interrupt registers raise and clear the SH-4's sound
// interrupt, and every time slice turns the SH-4 cycles that passed into
// samples for the mixer and the three timers.
//
// Not emulated: the DSP, envelopes, LFO, FM, filters and the timer
// prescalers (their registers are stored).  Bit 0 of 0x2C00 holds the ARM7 in
// reset; a timer's FIQ leaves its reason in 0x2D00.
#pragma once
#include <cstdint>

#include "memory/memory_map.h"

class CSoundOut;

constexpr uint32_t kAicaRegSize = 0x10000;

// Register offsets.
enum : uint32_t {
  kAicaBusy = 0x2808,          // 0x100 after every tick
  kAicaPositionSelect = 0x280C,  // bits 8-13: the channel 0x2814 reports
  kAicaPlayPosition = 0x2814,
  kAicaTimerA = 0x2890,        // then B at 0x2894, C at 0x2898
  kAicaScieb = 0x289C,
  kAicaScipd = 0x28A0,
  kAicaScire = 0x28A4,
  kAicaMcieb = 0x28B4,
  kAicaMcipd = 0x28B8,
  kAicaMcire = 0x28BC,
  kAicaArmControl = 0x2C00,
  kAicaFiqReason = 0x2D00,
};

extern uint8_t g_aicaRegs[kAicaRegSize];
extern uint32_t g_aicaClockBase;   // the SH-4 frame cycle count at the last tick
extern double g_aicaSampleAcc;     // samples due, not yet mixed
extern double g_aicaTimerAcc[3];   // fractional samples of timers A, B, C

namespace AICA {
// Accesses by register offset; bytes at offsets of 0x10000 or more read 0
// and are not stored (also the tail of an access that starts below).
uint32_t ReadDword(uint32_t offset);
uint32_t ReadWord(uint32_t offset);
uint32_t ReadByte(uint32_t offset);
void WriteDword(uint32_t offset, uint32_t value);
void WriteWord(uint32_t offset, uint32_t value);
void WriteByte(uint32_t offset, uint32_t value);
void ApplyChannelRegister(uint32_t offset);

// The boot's entry: the ARM7's port and the SH-4's register page, then
// Reset.
void Init();
// Maps the register page into the SH-4's address space (and its P2 mirror);
// the registration survives every later build of the memory map.
void RegisterRegisters();
// Zeroes the registers and the sound clock, opens the output and starts the
// mixer on it; returns the mixer's start result (0).
int Reset();
// Once per time slice: the sound clock, then 0x2808.
void Tick();
void AdvanceTime();
// Steps a timer by k samples; returns the samples past an overflow.
uint32_t StepTimer(uint32_t k, uint32_t offset, uint32_t bit);

// Where Reset takes its output from: by default the host's audio device
// (rate mode 1, the device paces the sound clock).  Tests give a factory of
// their own and rate mode 0 (rate 1.0: time depends on SH-4 cycles only);
// null restores the default.
typedef CSoundOut* (*TSoundOutFactory)();
void SetOutputFactory(TSoundOutFactory factory, uint32_t rateMode);
}  // namespace AICA

// The register page as the SH-4's page tables reach it.
namespace AicaRegisterPage {
MEMORY_READ_HANDLER(ReadDword);
MEMORY_READ_HANDLER(ReadWord);
MEMORY_READ_HANDLER(ReadByte);
MEMORY_WRITE_HANDLER(WriteLong);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteByte);
extern const TRegionHandlers kHandlers;
}  // namespace AicaRegisterPage
