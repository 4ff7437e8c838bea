// The system bus's CPU reset register (0x005F6890): a dword write of 0x7611
// asks for a reset of the SH-4, which the engine that runs the next frame
// makes at that frame's start (the recompiler's Run, or the first slice of
// the frame on the interpreter); any other value is only stored.
#pragma once
#include <cstdint>

constexpr uint32_t kCpuResetRegister = 0x005F6890;
constexpr uint32_t kCpuResetKey = 0x7611;

// Gives the register its effect (registering again is a no-op).
void RegisterCpuResetRegister();
