/* Sends one transfer list with every kind of Maple frame (both controllers,
 * the memory card, absent units and ports, an unknown command), waits for
 * the end-of-transfer bit of the system bus's interrupt status and reports
 * the replies.  A block is written in four phases and read back.  Runs in
 * the emulator only. */
#pragma GCC optimize("O0")
#include "guest.h"

#define MAPLE_LIST REG32(0xA05F6C04)
#define MAPLE_START REG32(0xA05F6C18)
#define ASIC_STATUS0 REG32(0xA05F6900)
#define MAPLE_END_BIT (1u << 12)

#define FRAMES 16
#define REPLY_WORDS 136

static u32 list[1024] __attribute__((aligned(32)));
static u32 replies[FRAMES][REPLY_WORDS] __attribute__((aligned(32)));
static u32 out[FRAMES * 4 + 8];
static int n_out;
static int n_list;
static int n_frames;

static void put(u32 v) { out[n_out++] = v; }

static u32 header(u32 command, u32 recipient, u32 sender, u32 length) {
  return command | recipient << 8 | sender << 16 | length << 24;
}

static u32 location(u32 block, u32 phase) {
  return phase << 8 | ((block >> 8) & 0xFF) << 16 | (block & 0xFF) << 24;
}

/* Appends an entry; its data words follow with add_data. */
static void entry(u32 port, u32 length, u32 head) {
  list[n_list++] = length | port << 16;
  list[n_list++] = (u32)replies[n_frames++] & 0x1FFFFFFF;
  list[n_list++] = head;
}

static void add_data(u32 w) { list[n_list++] = w; }

int main(void) {
  int i, k, spins;
  u32 sum;

  for (i = 0; i < FRAMES; ++i)
    for (k = 0; k < REPLY_WORDS; ++k) replies[i][k] = 0xCCCCCCCC;

  entry(0, 0, header(1, 0x20, 0, 0));                  /* 0 port-0 controller */
  entry(0, 0, header(1, 0x01, 0, 0));                  /* 1 the card */
  entry(1, 0, header(1, 0x60, 0x40, 0));               /* 2 port-1 controller */
  entry(0, 0, header(1, 0x02, 0, 0));                  /* 3 port 0 unit 2 */
  list[n_list++] = 0x00000700;                          /* a pattern entry */
  entry(2, 0, header(1, 0xA0, 0x80, 0));               /* 4 port 2 */
  entry(0, 1, header(9, 0x20, 0, 1)); add_data(0x01000000);     /* 5 */
  entry(1, 1, header(9, 0x60, 0x40, 1)); add_data(0x01000000);  /* 6 */
  entry(3, 1, header(9, 0xE0, 0xC0, 1)); add_data(0x01000000);  /* 7 */
  entry(0, 1, header(10, 0x01, 0, 1)); add_data(0x02000000);    /* 8 */
  for (k = 0; k < 4; ++k) {                                      /* 9-12 */
    entry(0, 34, header(12, 0x01, 0, 34));
    add_data(0x02000000);
    add_data(location(42, k));
    for (i = 0; i < 32; ++i) add_data(0x10000000u * k + i);
  }
  entry(0, 2, header(13, 0x01, 0, 2)); add_data(0x02000000); add_data(location(42, 0));  /* 13 */
  entry(0, 2, header(11, 0x01, 0, 2)); add_data(0x02000000); add_data(location(42, 0));  /* 14 */
  entry(1, 0, header(14, 0x60, 0x40, 0));              /* 15 unknown command */
  list[n_list - 3] |= 0x80000000u;

  ASIC_STATUS0 = MAPLE_END_BIT;
  MAPLE_LIST = (u32)list & 0x1FFFFFFF;
  MAPLE_START = 1;
  for (spins = 0; spins < 100000 && !(ASIC_STATUS0 & MAPLE_END_BIT); ++spins) {
  }
  put((ASIC_STATUS0 & MAPLE_END_BIT) != 0);
  put(MAPLE_START);
  ASIC_STATUS0 = MAPLE_END_BIT;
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
