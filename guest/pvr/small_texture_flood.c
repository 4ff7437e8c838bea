/* A hostile stream for the texture cache through the store queues: every
 * textured polygon header names an 8 x 8 RGB565 texture never named before
 * (the address walks through the first 7 MB of texture memory in 8-byte
 * steps), with no vertex, list end or render.  Each frame sends four list
 * sets of 2,048 such headers, then the CPU sleeps until the next vertical
 * blank: 8,192 new textures a frame, each tiny on the host beside what the
 * host keeps for every texture.
 *
 * Flash word 0 gets 0x7E47F108 at the start; word 1 the count of frames
 * flooded and word 2 the count of headers sent, after each frame; the
 * emulator saves the flash at an orderly exit.  After WARM_UP frames a
 * store to the sort-DMA start register (one line on stderr for a headless
 * run) tells a test that the warm-up is over; the flood goes on.  main
 * never returns.  Emulator only.
 */
#pragma GCC optimize("O0")
#include "guest.h"
#include "ta_send.h"

#define FLASH ((volatile u32*)0xA0200000u)
#define SORT_DMA_START 0xA05F6820u

#define POLYGON_TEXTURED 0x80000008u /* header, opaque list, packed colour */
#define DEPTH_GREATER_EQUAL 0xC0000000u
#define RGB565 (1u << 27)            /* TCW format 1, twiddled; TSP size 8 x 8 */
#define ADDRESSES ((7u << 20) / 8)   /* texture starts in the first 7 MB */
#define SETS_A_FRAME 4
#define HEADERS_A_SET 2048
#define WARM_UP 16

void vblank_start(void);
u32 vblank_wait(void);

int main(void) {
#ifndef GUEST_QEMU
  u32 header[8] = {POLYGON_TEXTURED, DEPTH_GREATER_EQUAL, 0, 0, 0, 0, 0, 0};
  u32 address = 0, frames = 0, sent = 0;
  int s, h;
  FLASH[0] = 0x7E47F108u;
  FLASH[1] = 0;
  FLASH[2] = 0;
  ta_queues_to_area4();
  vblank_start();
  for (;;) {
    for (s = 0; s < SETS_A_FRAME; ++s) {
      REG32(TA_LIST_INIT) = 0x80000000u;
      for (h = 0; h < HEADERS_A_SET; ++h) {
        header[3] = RGB565 | address;
        ta_send(header);
        if (++address == ADDRESSES) address = 0;
      }
      sent += HEADERS_A_SET;
    }
    FLASH[1] = ++frames;
    FLASH[2] = sent;
    if (frames == WARM_UP) REG32(SORT_DMA_START) = 1;
    vblank_wait();
  }
#endif
  return 0;
}
