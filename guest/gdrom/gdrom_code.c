/* Runs a routine, DMA-reads a new version of it from the disc over the old
 * one (same first and last instruction, another value in between), and runs
 * it again: the second call must run the new code.  The disc holds the new
 * routine at the start of a sector marked at offset 32.  Emulator only. */
#pragma GCC optimize("O0")
#include "gd.h"

#define CODE ((volatile u16*)0x8C300000u)
#define BUF ((u8*)0x8C400000u)

typedef int (*routine)(void);

/* nop; mov #1,r0; rts; nop */
static const u16 kOld[4] = {0x0009, 0xE001, 0x000B, 0x0009};
/* The sector's mark, each byte XOR 0x5A so that this program's own bytes
 * never carry it. */
static const u8 kMark[16] = {0x0E, 0x15, 0x16, 0x0C, 0x1F, 0x14, 0x1B, 0x7A,
                             0x19, 0x15, 0x1E, 0x1F, 0x7A, 0x0C, 0x68, 0x74};
static u8 toc[408];
static u32 out[6];

static int marked(const u8* sector) {
  int i;
  for (i = 0; i < 16; ++i)
    if ((sector[32 + i] ^ 0x5A) != kMark[i]) return 0;
  return 1;
}

int main(void) {
  u8 p[12];
  u32 i, sectors, fad, found = 0;

  for (i = 0; i < 4; ++i) CODE[i] = kOld[i];
  out[0] = ((routine)CODE)();
  out[1] = ((routine)CODE)();

  for (i = 0; i < 12; ++i) p[i] = 0;
  p[0] = 0x14;
  p[3] = 0x01;
  p[4] = 0x98;
  gd_packet(p);
  gd_read_reply(toc, 408);
  sectors = toc[405] << 16 | toc[406] << 8 | toc[407];
  for (fad = 150; fad < 150 + sectors && !found; ++fad) {
    gd_pio_read(BUF, fad, 1);
    if (marked(BUF)) found = fad;
  }
  out[2] = found;
  if (found) gd_dma_read((u8*)CODE, found, 1, 2048);
  out[3] = ((routine)CODE)();
  out[4] = CODE[1];
  out[5] = gd_timeouts;
  guest_report(out, 6);
  return 0;
}
