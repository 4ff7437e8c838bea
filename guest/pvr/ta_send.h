/* Parameter blocks to the tile accelerator through the store queues: both
 * queues aimed at area 4 (QACR0/1 = 0x10), a block written to one queue and
 * sent with PREF, the two queues taken in turn (ta_send.S). */
#ifndef TA_SEND_H
#define TA_SEND_H
#include "guest.h"

#define TA_LIST_INIT 0xA05F8144u
#define STARTRENDER 0xA05F8014u

static inline void ta_queues_to_area4(void) {
  REG32(0xFF000038) = 0x10;
  REG32(0xFF00003C) = 0x10;
}

/* One block (ta_send.S). */
void ta_send(const u32* block);

#endif
