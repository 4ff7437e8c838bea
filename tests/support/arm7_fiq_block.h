// The block that the sound end-to-end program (guest/sound/arm7_fiq.c)
// writes to sound RAM, and the sound program's checksum of it written again
// on the host: the oracle of the harness test and of the real program's run.
#pragma once
#include <cstdint>
#include <vector>

#include "../../guest/sound/arm7_fiq_layout.h"

// The block as the SH-4 program generates it.
inline std::vector<uint32_t> Arm7FiqExpectedBlock() {
  std::vector<uint32_t> words(FIQ_TEST_BLOCK_WORDS);
  uint32_t x = FIQ_TEST_SEED;
  for (uint32_t& w : words) w = x = x * 1664525u + 1013904223u;
  return words;
}

// The sound program's checksum: a rotated word sum with a little-endian
// halfword and a byte picked across the block.
inline uint32_t Arm7FiqHostChecksum(const std::vector<uint32_t>& words) {
  const uint32_t n = static_cast<uint32_t>(words.size());
  std::vector<uint8_t> bytes(4 * n);
  for (uint32_t i = 0; i < n; ++i)
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = uint8_t(words[i] >> (8 * b));
  uint32_t s = 0x12345678u;
  for (uint32_t i = 0; i < n; ++i) {
    s = ((s << 5) | (s >> 27)) ^ words[i];
    const uint32_t h = (i * 7) & (2 * n - 1);
    s += bytes[2 * h] | uint32_t(bytes[2 * h + 1]) << 8;
    s += uint32_t(bytes[(i * 13) & (4 * n - 1)]) << (i & 15);
  }
  return s;
}
