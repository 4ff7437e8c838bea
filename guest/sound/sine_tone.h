/* One tone on the sound chip: a period of a sine (100 samples, peak 16000)
 * written to sound RAM, half by 16-bit and half by 32-bit stores, played by
 * channel 0 as a looping 16-bit voice at one sample per output frame, total
 * level 0, all to the left (DIPAN 0x1F), keyed on by a 32-bit write.  At
 * 44,100 frames a second that is a 441 Hz tone.
 * The stores go through the destination pointer (sound_copy.S, which the
 * program links): a loop that GCC writes with @(R0,Rn) stores, R0 walking
 * the source table in main RAM, is translated with direct RAM stores and
 * misses sound RAM. */
#ifndef SINE_TONE_H
#define SINE_TONE_H
#include "guest.h"

#define WAVE_RAM 0xA0800000u
#define CHANNEL0(offset) REG32(0xA0700000u + (offset))

void copy_words(volatile u16* dst, const u16* src, int count);
void copy_dwords(volatile u32* dst, const u32* src, int count);

static const short kSine[100] __attribute__((aligned(4))) = {
    0, 1005, 2005, 2998, 3979, 4944, 5890, 6812, 7708, 8573,
    9405, 10199, 10953, 11663, 12328, 12944, 13509, 14021, 14477, 14876,
    15217, 15497, 15717, 15874, 15968, 16000, 15968, 15874, 15717, 15497,
    15217, 14876, 14477, 14021, 13509, 12944, 12328, 11663, 10953, 10199,
    9405, 8573, 7708, 6812, 5890, 4944, 3979, 2998, 2005, 1005,
    0, -1005, -2005, -2998, -3979, -4944, -5890, -6812, -7708, -8573,
    -9405, -10199, -10953, -11663, -12328, -12944, -13509, -14021, -14477, -14876,
    -15217, -15497, -15717, -15874, -15968, -16000, -15968, -15874, -15717, -15497,
    -15217, -14876, -14477, -14021, -13509, -12944, -12328, -11663, -10953, -10199,
    -9405, -8573, -7708, -6812, -5890, -4944, -3979, -2998, -2005, -1005,
};

static inline void start_sine_tone(void) {
  copy_words((volatile u16*)WAVE_RAM, (const u16*)kSine, 50);
  copy_dwords((volatile u32*)(WAVE_RAM + 100), (const u32*)(kSine + 50), 25);
  CHANNEL0(0x04) = 0;       /* start address bits 0-15 */
  CHANNEL0(0x08) = 0;       /* loop start */
  CHANNEL0(0x0C) = 100;     /* end: one period */
  CHANNEL0(0x18) = 0;       /* OCT 0, FNS 0 */
  CHANNEL0(0x24) = 0x1F;    /* left only */
  CHANNEL0(0x28) = 0;       /* total level 0 */
  CHANNEL0(0x00) = 0x4000 | 0x200;  /* key on, loop, 16-bit PCM, start 0 */
}

#endif
