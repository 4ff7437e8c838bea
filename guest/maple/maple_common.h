/* Maple transfers for the guest programs: a list of entries, started and
 * waited for through the system bus's interrupt status. */
#ifndef MAPLE_COMMON_H
#define MAPLE_COMMON_H
#include "guest.h"

#define MAPLE_LIST REG32(0xA05F6C04)
#define MAPLE_START REG32(0xA05F6C18)
#define ASIC_STATUS0 REG32(0xA05F6900)
#define MAPLE_END_BIT (1u << 12)

static inline u32 maple_header(u32 command, u32 recipient, u32 sender, u32 length) {
  return command | recipient << 8 | sender << 16 | length << 24;
}

static inline u32 maple_location(u32 block, u32 phase) {
  return phase << 8 | ((block >> 8) & 0xFF) << 16 | (block & 0xFF) << 24;
}

/* Runs the list at `list` and waits for the end of the transfer (a bounded
 * wait); returns whether it ended.  The end bit is cleared after. */
static inline int maple_run(const u32* list) {
  int spins;
  ASIC_STATUS0 = MAPLE_END_BIT;
  MAPLE_LIST = (u32)list & 0x1FFFFFFF;
  MAPLE_START = 1;
  for (spins = 0; spins < 100000 && !(ASIC_STATUS0 & MAPLE_END_BIT); ++spins) {
  }
  if (!(ASIC_STATUS0 & MAPLE_END_BIT)) return 0;
  ASIC_STATUS0 = MAPLE_END_BIT;
  return 1;
}

#endif
