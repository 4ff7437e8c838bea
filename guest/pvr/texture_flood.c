/* A hostile stream for the texture cache: textured polygon headers, each
 * with a texture word never sent before, and never a vertex, a list end or
 * a render.  Each names a 1024 x 1024 texture with an 8-bit palette (a
 * 4 MB texture on the host): the address walks through the first 7 MB of
 * texture memory in 8-byte steps, then the palette bank changes.
 *
 * Before the stream, flash word 0 gets 0x7E47F100, which the emulator
 * saves at an orderly exit.  main never returns.
 */
#pragma GCC optimize("O0")
#include "guest.h"
#include "ta_send.h"

#define POLYGON_TEXTURED 0x80000008u  /* header, opaque list, packed colour */
#define DEPTH_GREATER_EQUAL 0xC0000000u
#define SIZE_1024 (7u << 3 | 7u)      /* TSP: 1024 by 1024 */
#define PALETTE8 (6u << 27)           /* TCW format 6 */
#define ADDRESSES (7u << 20) / 8      /* texture starts in the first 7 MB */

int main(void) {
#ifndef GUEST_QEMU
  const u32 marker = 0x7E47F100u;
  u32 header[8] = {POLYGON_TEXTURED, DEPTH_GREATER_EQUAL, SIZE_1024, 0, 0, 0, 0, 0};
  u32 address = 0, bank = 0;
  guest_flash_results(&marker, 1);
  ta_queues_to_area4();
  for (;;) {
    header[3] = PALETTE8 | bank << 25 | address;
    ta_send(header);
    ++address;
    if (address == ADDRESSES) {
      address = 0;
      bank = (bank + 1) & 3;
    }
  }
#endif
  return 0;
}
