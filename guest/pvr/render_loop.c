/* A hostile stream for the renderer: list init, one opaque strip of four
 * vertices, end of list and STARTRENDER, over and over without waiting for
 * anything.  TA_ALLOC_CTRL expects the opaque list only, so every
 * STARTRENDER renders the set at once; every other render goes to texture
 * memory (FB_W_SOF1 0x1000000, not presented), the others to the screen.
 * The vertical blank (vblank_wait.S) is counted by its interrupt while the
 * loop runs; the CPU never sleeps.
 *
 * Flash, which the emulator saves at an orderly exit, after every render:
 *   word 0  0x4E1D0100
 *   word 1  the renders started
 *   word 2  the vertical blanks counted
 *   word 3  the most renders started between two vertical blanks (counted
 *           from the first vertical blank on)
 * main never returns.  Emulator only.
 */
#pragma GCC optimize("O0")
#include "guest.h"
#include "ta_send.h"

#define TA_ALLOC_CTRL 0xA05F8140u
#define FB_W_SOF1 0xA05F8060u
#define OPAQUE_ONLY 0x1u                /* TA_ALLOC_CTRL: the opaque list */
#define TEXTURE_MEMORY 0x1000000u       /* FB_W_SOF1 of a render to texture */
#define POLYGON 0x80000000u             /* header, opaque list, packed colour */
#define DEPTH_GREATER_EQUAL 0xC0000000u
#define VERTEX 0xE0000000u
#define END_OF_STRIP (1u << 28)

void vblank_start(void);
extern volatile u32 vblank_count;

int main(void) {
#ifndef GUEST_QEMU
  static const u32 header[8] = {POLYGON, DEPTH_GREATER_EQUAL, 0, 0, 0, 0, 0, 0};
  static const u32 end_of_list[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  static u32 strip[4][8];
  u32 results[4] = {0x4E1D0100u, 0, 0, 0};
  u32 seen = 0, since = 0;
  int k;
  for (k = 0; k < 4; ++k) {
    strip[k][0] = VERTEX | (k == 3 ? END_OF_STRIP : 0);
    strip[k][1] = float_bits((k & 1) ? 200.0f : 100.0f);
    strip[k][2] = float_bits((k & 2) ? 150.0f : 50.0f);
    strip[k][3] = float_bits(1.0f);
    strip[k][6] = 0xFF40C080u;
  }
  guest_flash_results(results, 4);
  ta_queues_to_area4();
  REG32(TA_ALLOC_CTRL) = OPAQUE_ONLY;
  vblank_start();
  for (;;) {
    REG32(FB_W_SOF1) = (results[1] & 1) ? TEXTURE_MEMORY : 0;
    REG32(TA_LIST_INIT) = 0x80000000u;
    ta_send(header);
    for (k = 0; k < 4; ++k) ta_send(strip[k]);
    ta_send(end_of_list);
    REG32(STARTRENDER) = 1;
    ++results[1];
    ++since;
    if (vblank_count != seen) {
      /* The renders since the last change seen may all have started
       * between two vertical blanks; those before the first one started
       * mid-frame. */
      if (seen != 0 && since > results[3]) results[3] = since;
      seen = vblank_count;
      since = 0;
    }
    results[2] = seen;
    guest_flash_results(results, 4);
  }
#endif
  return 0;
}
