/* A sound-driver-like workload for the benchmark: Thumb code that steps
 * voices through a wave table, calls an ARM mixing routine per block, and
 * clamps the mix into 16-bit samples.  Runs a fixed number of blocks and
 * reports a checksum. */
#include "arm7_guest.h"

#define BLOCKS 40000
#define BLOCK 32
#define VOICES 4

extern void mix_voice(int* mix, const short* wave, u32 position, u32 step, int volume);

static short g_wave[1024];
static int g_mix[BLOCK];
static short g_out[BLOCK];

int main(void) {
  u32 positions[VOICES] = {0, 100, 200, 300};
  const u32 steps[VOICES] = {0x180, 0x200, 0x2C0, 0x355};
  u32 sum = 0, seed = 1, i, b, v;
  for (i = 0; i < 1024; ++i) {
    seed = seed * 1664525u + 1013904223u;
    g_wave[i] = (short)(seed >> 16);
  }
  for (b = 0; b < BLOCKS; ++b) {
    for (i = 0; i < BLOCK; ++i) g_mix[i] = 0;
    for (v = 0; v < VOICES; ++v) {
      mix_voice(g_mix, g_wave, positions[v], steps[v], 64 + (int)v * 16);
      positions[v] += steps[v] * BLOCK;
    }
    for (i = 0; i < BLOCK; ++i) {
      int s = g_mix[i] >> 8;
      if (s > 32767) s = 32767;
      else if (s < -32768) s = -32768;
      g_out[i] = (short)s;
      sum = (sum << 1 | sum >> 31) ^ (u32)s;
    }
  }
  guest_report(&sum, 1);
  return 0;
}
