/* Sends one transfer list with every kind of Maple frame (both controllers,
 * the memory card, absent units and ports, an unknown command), waits for
 * the end-of-transfer bit of the system bus's interrupt status and reports
 * the replies.  A block is written in four phases and read back.  Runs in
 * the emulator only. */
#pragma GCC optimize("O0")
#include "maple_common.h"

#define FRAMES 16
#define REPLY_WORDS 136

static u32 list[1024] __attribute__((aligned(32)));
static u32 replies[FRAMES][REPLY_WORDS] __attribute__((aligned(32)));
static u32 out[FRAMES * 4 + 8];
static int n_out;
static int n_list;
static int n_frames;

static void put(u32 v) { out[n_out++] = v; }

/* Appends an entry; its data words follow with add_data. */
static void entry(u32 port, u32 length, u32 head) {
  list[n_list++] = length | port << 16;
  list[n_list++] = (u32)replies[n_frames++] & 0x1FFFFFFF;
  list[n_list++] = head;
}

static void add_data(u32 w) { list[n_list++] = w; }

int main(void) {
  int i, k;
  u32 sum;

  for (i = 0; i < FRAMES; ++i)
    for (k = 0; k < REPLY_WORDS; ++k) replies[i][k] = 0xCCCCCCCC;

  entry(0, 0, maple_header(1, 0x20, 0, 0));                  /* 0 port-0 controller */
  entry(0, 0, maple_header(1, 0x01, 0, 0));                  /* 1 the card */
  entry(1, 0, maple_header(1, 0x60, 0x40, 0));               /* 2 port-1 controller */
  entry(0, 0, maple_header(1, 0x02, 0, 0));                  /* 3 port 0 unit 2 */
  list[n_list++] = 0x00000700;                          /* a pattern entry */
  entry(2, 0, maple_header(1, 0xA0, 0x80, 0));               /* 4 port 2 */
  entry(0, 1, maple_header(9, 0x20, 0, 1)); add_data(0x01000000);     /* 5 */
  entry(1, 1, maple_header(9, 0x60, 0x40, 1)); add_data(0x01000000);  /* 6 */
  entry(3, 1, maple_header(9, 0xE0, 0xC0, 1)); add_data(0x01000000);  /* 7 */
  entry(0, 1, maple_header(10, 0x01, 0, 1)); add_data(0x02000000);    /* 8 */
  for (k = 0; k < 4; ++k) {                                      /* 9-12 */
    entry(0, 34, maple_header(12, 0x01, 0, 34));
    add_data(0x02000000);
    add_data(maple_location(42, k));
    for (i = 0; i < 32; ++i) add_data(0x10000000u * k + i);
  }
  entry(0, 2, maple_header(13, 0x01, 0, 2)); add_data(0x02000000); add_data(maple_location(42, 0));  /* 13 */
  entry(0, 2, maple_header(11, 0x01, 0, 2)); add_data(0x02000000); add_data(maple_location(42, 0));  /* 14 */
  entry(1, 0, maple_header(14, 0x60, 0x40, 0));              /* 15 unknown command */
  list[n_list - 3] |= 0x80000000u;

  put(maple_run(list));
  put(MAPLE_START);
  put((ASIC_STATUS0 & MAPLE_END_BIT) != 0);

  for (i = 0; i < FRAMES; ++i)
    for (k = 0; k < 4; ++k) put(replies[i][k]);
  /* The whole block read back: its words in order. */
  sum = 0;
  for (i = 0; i < 128; ++i) sum = sum * 31 + replies[14][3 + i];
  put(sum);
  put(replies[14][3 + 127]);
  guest_report(out, n_out);
  return 0;
}
