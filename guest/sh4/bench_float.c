/* Benchmark: single-precision arithmetic.  A transform of 256 points by a
 * 3 x 4 matrix with a perspective divide, a clip test and the conversions
 * to and from integers, many passes; reports a checksum of the integer
 * results and the last points' bits.
 *
 * FPSCR is set to round toward zero first (with the double-precision
 * default that GCC's SH-4 code expects between functions), so the emulator's
 * engines and qemu-sh4 round every result the same way. */
#include "guest.h"

#define POINTS 256
#define PASSES 3000

/* Page-aligned: qemu retranslates code that shares a page with written data. */
static float points[POINTS][3] __attribute__((aligned(4096)));
static float matrix[12];

static inline void set_fpscr(u32 value) { __asm__ __volatile__("lds %0,fpscr" : : "r"(value)); }

int main(void) {
  u32 sum = 0, x = 0x2468ACE1;
  int pass, i;
  set_fpscr(0x000C0001); /* PR = 1 (GCC's default), DN = 1, RM = toward zero */
  for (i = 0; i < POINTS; ++i) {
    int k;
    for (k = 0; k < 3; ++k) {
      x = x * 1103515245u + 12345u;
      points[i][k] = (float)(int)((x >> 8) & 0xFFFF) / 256.0f - 128.0f;
    }
  }
  for (i = 0; i < 12; ++i) matrix[i] = 0.25f * (float)(i + 1) - 1.5f;
  for (pass = 0; pass < PASSES; ++pass) {
    for (i = 0; i < POINTS; ++i) {
      const float px = points[i][0], py = points[i][1], pz = points[i][2];
      float tx = matrix[0] * px + matrix[1] * py + matrix[2] * pz + matrix[3];
      float ty = matrix[4] * px + matrix[5] * py + matrix[6] * pz + matrix[7];
      float tz = matrix[8] * px + matrix[9] * py + matrix[10] * pz + matrix[11];
      if (tz < 1.0f && tz > -1.0f) tz = 1.0f;
      tx = tx / tz;
      ty = ty / tz;
      if (tx > ty)
        sum += (u32)(int)(tx * 64.0f);
      else
        sum -= (u32)(int)(ty * 32.0f);
      /* Feed back a little so no pass repeats the one before. */
      points[i][0] = py - tx * 0.125f;
      points[i][1] = pz + (float)(int)(sum & 0xFF) * 0.0625f;
      points[i][2] = px - ty * 0.25f;
      if (points[i][0] > 4096.0f || points[i][0] < -4096.0f) points[i][0] *= 0.001f;
      if (points[i][2] > 4096.0f || points[i][2] < -4096.0f) points[i][2] *= 0.001f;
    }
  }
  {
    u32 result[4];
    result[0] = sum;
    __builtin_memcpy(&result[1], &points[POINTS - 1][0], 12);
    guest_report(result, 4);
  }
  return 0;
}
