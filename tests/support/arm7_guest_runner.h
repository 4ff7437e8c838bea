// Runs an ARM7 guest program (guest/arm7) on the emulator's ARM7: the raw
// image copied to sound RAM at its link address, entered in System mode with
// a stack below the end of sound RAM, its two system calls (write, exit)
// served at the SWI vector as qemu-arm serves them.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t kArm7GuestLoadAddress = 0x8000;
constexpr uint32_t kArm7GuestStack = 0x1FFF00;

struct TArm7GuestRun {
  std::vector<uint32_t> words;  // what it wrote, as words
  int exitStatus = -1;
  uint64_t instructions = 0;
  uint64_t cycles = 0;
};

class CArm7;

// Copies <name>.arm7.bin to sound RAM (cleared first) with an SWI handler
// that returns at once, and readies `cpu` (Init, running, sp) to start it.
void LoadArm7Guest(const char* name, CArm7* cpu);

// Runs <name>.arm7.bin on a fresh CArm7 until it exits (at most
// maxInstructions); an undefined instruction or the bound fails the test.
// Needs g_waveRam.
TArm7GuestRun RunArm7Guest(const char* name, uint64_t maxInstructions = 200000000);
