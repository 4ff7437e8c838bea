// The ARM7's view of memory: sound RAM from 0, nothing from 0x200000, the
// sound chip's register page from 0x800000.  Accesses are neither aligned
// nor rotated; the bus adds no cycles.
#pragma once
#include <cstdint>

// The sound chip's side of the bus: its register handlers, called with the
// offset address - 0x800000.  The sound chip installs its port when it
// initialises; until then (no port) the page reads 0 and drops writes.
struct TArm7SoundPort {
  uint32_t (*readDword)(uint32_t offset);
  uint32_t (*readWord)(uint32_t offset);
  uint32_t (*readByte)(uint32_t offset);
  void (*writeDword)(uint32_t offset, uint32_t value);
  void (*writeWord)(uint32_t offset, uint32_t value);
  void (*writeByte)(uint32_t offset, uint32_t value);
};
extern const TArm7SoundPort* g_arm7SoundPort;

constexpr uint32_t kArm7SoundRamEnd = 0x200000;
constexpr uint32_t kArm7SoundPortBase = 0x800000;
constexpr uint32_t kArm7SoundRamMask = 0x1FFFFF;

uint32_t Arm7ReadWord(uint32_t address);
uint32_t Arm7ReadHalf(uint32_t address);
uint32_t Arm7ReadByte(uint32_t address);
void Arm7WriteWord(uint32_t address, uint32_t value);
void Arm7WriteHalf(uint32_t address, uint32_t value);
void Arm7WriteByte(uint32_t address, uint32_t value);

// The word of sound RAM at address AND 0x1FFFFF, whatever the address: the
// instruction fetch and the Thumb loads relative to PC and SP.  Bytes past
// the end of sound RAM wrap to its start, as for every access.
uint32_t Arm7FetchWord(uint32_t address);
uint32_t Arm7FetchHalf(uint32_t address);
