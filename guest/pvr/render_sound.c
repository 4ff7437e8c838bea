/* A program that draws and plays, but whose list sets never complete: a
 * tone on the sound chip (sine_tone.h), and once per vertical blank a list
 * set of one opaque list, 2,048 textured quads of four vertices in a 64 by
 * 32 grid, then STARTRENDER.  TA_ALLOC_CTRL is never written, so no set
 * matches it: nothing is ever rendered although the sets keep coming.  The
 * CPU sleeps between vertical blanks.
 *
 * Flash word 0 gets 0x4E5D0A11 and word 1 the number of sets sent, which
 * the emulator saves at an orderly exit.  main never returns.
 */
#pragma GCC optimize("O0")
#include "guest.h"
#include "../sound/sine_tone.h"
#include "ta_send.h"

#define QUADS_ACROSS 64
#define QUADS_DOWN 32
#define QUADS (QUADS_ACROSS * QUADS_DOWN)
#define POLYGON_TEXTURED 0x80000008u /* header, opaque list, packed colour */
#define DEPTH_GREATER_EQUAL 0xC0000000u
#define RGB565 (1u << 27)            /* TCW: 8 x 8 at texture memory 0 */
#define VERTEX 0xE0000000u
#define END_OF_STRIP (1u << 28)

void vblank_start(void);
u32 vblank_wait(void);

/* The four vertices of every quad, made once. */
static u32 quad_vertices[QUADS][4][8];

static void make_quad(u32 (*v)[8], int i, int j) {
  const float x0 = 10.0f * (float)i, y0 = 15.0f * (float)j;
  int k;
  for (k = 0; k < 4; ++k) {
    const int right = k & 1, bottom = k >> 1;
    v[k][0] = VERTEX | (k == 3 ? END_OF_STRIP : 0);
    v[k][1] = float_bits(x0 + (right ? 9.0f : 0.0f));
    v[k][2] = float_bits(y0 + (bottom ? 13.0f : 0.0f));
    v[k][3] = float_bits(1.0f);
    v[k][4] = float_bits(right ? 1.0f : 0.0f);
    v[k][5] = float_bits(bottom ? 1.0f : 0.0f);
    v[k][6] = 0xFF000000u | (u32)(i * 4) << 16 | (u32)(j * 8) << 8 | 0x80u;
    v[k][7] = 0;
  }
}

int main(void) {
#ifndef GUEST_QEMU
  static const u32 header[8] = {POLYGON_TEXTURED, DEPTH_GREATER_EQUAL, 0, RGB565, 0, 0, 0, 0};
  static const u32 end_of_list[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  u32 results[2] = {0x4E5D0A11u, 0};
  int q, k;
  for (q = 0; q < QUADS; ++q) make_quad(quad_vertices[q], q % QUADS_ACROSS, q / QUADS_ACROSS);
  start_sine_tone();
  ta_queues_to_area4();
  vblank_start();
  for (;;) {
    REG32(TA_LIST_INIT) = 0x80000000u;
    for (q = 0; q < QUADS; ++q) {
      ta_send(header);
      for (k = 0; k < 4; ++k) ta_send(quad_vertices[q][k]);
    }
    ta_send(end_of_list);
    REG32(STARTRENDER) = 1;
    ++results[1];
    guest_flash_results(results, 2);
    vblank_wait();
  }
#endif
  return 0;
}
