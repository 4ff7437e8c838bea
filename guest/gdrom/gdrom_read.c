/* Reads its own disc through the GD-ROM drive's registers: the table of
 * contents, then every sector by PIO (three per command), by one direct DMA
 * and by a staged DMA in chunks of 6 KB.  Leaves the checksums in the first
 * words of flash (written back to "dc_flash.bin" at exit) and in the report.
 * Emulator only. */
#pragma GCC optimize("O0")
#include "gd.h"

#define FLASH_WORDS ((volatile u32*)0xA0200000u)
#define BUF ((u8*)0x8C400000u)

static u8 toc[408];
static u32 out[12];

static void clear(u8* p, u32 bytes) {
  u32* w = (u32*)p;
  u32 i;
  for (i = 0; i < bytes / 4; ++i) w[i] = 0;
}

int main(void) {
  u8 p[12];
  u32 i, fad, sectors, bytes;

  out[0] = REG8(GD_SECTNUM);
  for (i = 0; i < 12; ++i) p[i] = 0;
  p[0] = 0x14;
  p[3] = 0x01;
  p[4] = 0x98;
  gd_packet(p);
  out[1] = REG8(GD_BCHIGH) << 8 | REG8(GD_BCLOW);
  gd_read_reply(toc, 408);
  out[2] = toc[0] | toc[1] << 8 | toc[2] << 16 | (u32)toc[3] << 24;
  out[3] = toc[404] | toc[405] << 8 | toc[406] << 16 | (u32)toc[407] << 24;
  /* The image's lead-out is its sector count. */
  sectors = toc[405] << 16 | toc[406] << 8 | toc[407];
  bytes = sectors * 2048;
  out[4] = sectors;

  clear(BUF, bytes);
  for (fad = 150; fad < 150 + sectors; fad += 3) {
    u32 n = 150 + sectors - fad < 3 ? 150 + sectors - fad : 3;
    gd_pio_read(BUF + (fad - 150) * 2048, fad, n);
  }
  out[5] = gd_sum(BUF, bytes);

  clear(BUF, bytes);
  out[6] = gd_dma_read(BUF, 150, sectors, bytes);
  out[7] = gd_sum(BUF, bytes);

  clear(BUF, bytes);
  out[8] = gd_dma_read(BUF, 150, sectors, 0x1800);
  out[9] = gd_sum(BUF, bytes);

  out[10] = gd_timeouts;
  out[11] = REG8(GD_ALTSTATUS);
  for (i = 0; i < 12; ++i) FLASH_WORDS[i] = out[i];
  guest_report(out, 12);
  return 0;
}
