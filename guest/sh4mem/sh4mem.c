/* Differential test of the SH-4 loads and stores: the same code runs on the
 * emulator's interpreter and under qemu-sh4, and every result word and the
 * bytes that the stores leave must agree. */
#include "guest.h"

#define BUF_SIZE 1088

u32 mem_forms(u32* out, const u8* lbuf, u8* sbuf);

static u8 lbuf[BUF_SIZE] __attribute__((aligned(16)));
static u8 sbuf[BUF_SIZE] __attribute__((aligned(16)));
static u32 words[400 + BUF_SIZE / 4];

int main(void) {
  int i, n;
  for (i = 0; i < BUF_SIZE; ++i) lbuf[i] = (u8)(i * 37 + 0x80);
  /* the sign-extension edges at 0x100 */
  {
    static const u8 edge[20] = {0x7F, 0x80, 0xFF, 0x00, 0xFF, 0x7F, 0x00,
                                0x80, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00,
                                0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F};
    for (i = 0; i < 20; ++i) lbuf[0x100 + i] = edge[i];
  }
  n = (int)mem_forms(words, lbuf, sbuf);
  if (n > 400) n = 400;
  for (i = 0; i < BUF_SIZE / 4; ++i) {
    const u8* p = sbuf + 4 * i;
    words[n + i] = p[0] | (p[1] << 8) | (p[2] << 16) | ((u32)p[3] << 24);
  }
  guest_report(words, n + BUF_SIZE / 4);
  return 0;
}
