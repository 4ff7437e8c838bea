// The ARM7 memory bus.  Multi-byte accesses of sound RAM whose bytes run
// past its end wrap byte by byte to its start, so no guest address reaches
// host memory outside the 2 MB.
#include "sound/arm7_bus.h"

#include <cstring>

#include "memory/memory_map.h"

const TArm7SoundPort* g_arm7SoundPort = nullptr;

namespace {

// Little-endian value of `size` bytes of sound RAM from `offset`, wrapping.
inline uint32_t LoadRam(uint32_t offset, int size) {
  offset &= kArm7SoundRamMask;
  uint32_t v = 0;
  if (offset + size <= kArm7SoundRamEnd) {
    uint8_t b[4];
    memcpy(b, g_waveRam + offset, size);
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
  }
  for (int i = size - 1; i >= 0; --i)
    v = (v << 8) | g_waveRam[(offset + i) & kArm7SoundRamMask];
  return v;
}

inline void StoreRam(uint32_t offset, uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    g_waveRam[(offset + i) & kArm7SoundRamMask] = uint8_t(value >> (8 * i));
}

}  // namespace

uint32_t Arm7ReadWord(uint32_t a) {
  if (a < kArm7SoundRamEnd) return LoadRam(a, 4);
  if (a < kArm7SoundPortBase) return 0xFFFFFFFF;
  return g_arm7SoundPort ? g_arm7SoundPort->readDword(a - kArm7SoundPortBase) : 0;
}

uint32_t Arm7ReadHalf(uint32_t a) {
  if (a < kArm7SoundRamEnd) return LoadRam(a, 2);
  if (a < kArm7SoundPortBase) return 0xFFFF;
  return g_arm7SoundPort ? g_arm7SoundPort->readWord(a - kArm7SoundPortBase) & 0xFFFF : 0;
}

uint32_t Arm7ReadByte(uint32_t a) {
  if (a < kArm7SoundRamEnd) return g_waveRam[a];
  if (a < kArm7SoundPortBase) return 0xFF;
  return g_arm7SoundPort ? g_arm7SoundPort->readByte(a - kArm7SoundPortBase) & 0xFF : 0;
}

void Arm7WriteWord(uint32_t a, uint32_t v) {
  if (a < kArm7SoundRamEnd) {
    StoreRam(a, v, 4);
  } else if (a >= kArm7SoundPortBase && g_arm7SoundPort) {
    g_arm7SoundPort->writeDword(a - kArm7SoundPortBase, v);
  }
}

void Arm7WriteHalf(uint32_t a, uint32_t v) {
  if (a < kArm7SoundRamEnd) {
    StoreRam(a, v, 2);
  } else if (a >= kArm7SoundPortBase && g_arm7SoundPort) {
    g_arm7SoundPort->writeWord(a - kArm7SoundPortBase, v & 0xFFFF);
  }
}

void Arm7WriteByte(uint32_t a, uint32_t v) {
  if (a < kArm7SoundRamEnd) {
    g_waveRam[a] = uint8_t(v);
  } else if (a >= kArm7SoundPortBase && g_arm7SoundPort) {
    g_arm7SoundPort->writeByte(a - kArm7SoundPortBase, v & 0xFF);
  }
}

uint32_t Arm7FetchWord(uint32_t a) { return LoadRam(a, 4); }
uint32_t Arm7FetchHalf(uint32_t a) { return LoadRam(a, 2); }
