/* Asks both controllers for their condition over and over, and leaves the
 * replies' condition words and a count at CONDITION for the test, which
 * drives the host controllers meanwhile.  Emulator only; never ends. */
#pragma GCC optimize("O0")
#include "maple_common.h"

#define CONDITION ((volatile u32*)0x8CE00000u)

static u32 list[16] __attribute__((aligned(32)));
static u32 reply[2][8] __attribute__((aligned(32)));

int main(void) {
  u32 count = 0;
  list[0] = 1;
  list[1] = (u32)reply[0] & 0x1FFFFFFF;
  list[2] = maple_header(9, 0x20, 0, 1);
  list[3] = 0x01000000;
  list[4] = 0x80010001;
  list[5] = (u32)reply[1] & 0x1FFFFFFF;
  list[6] = maple_header(9, 0x60, 0x40, 1);
  list[7] = 0x01000000;
  for (;;) {
    if (!maple_run(list)) continue;
    CONDITION[0] = reply[0][2];
    CONDITION[1] = reply[0][3];
    CONDITION[2] = reply[1][2];
    CONDITION[3] = reply[1][3];
    CONDITION[4] = ++count;
  }
  return 0;
}
