/* The GD-ROM drive as a console program drives it: task-file registers, the
 * data port, 12-byte packets, PIO replies and the GD-DMA channel. */
#ifndef GD_H
#define GD_H
#include "guest.h"

#define GD_ALTSTATUS 0xA05F7018u
#define GD_DATA 0xA05F7080u
#define GD_FEATURES 0xA05F7084u
#define GD_SECTNUM 0xA05F708Cu
#define GD_BCLOW 0xA05F7090u
#define GD_BCHIGH 0xA05F7094u
#define GD_STATUS 0xA05F709Cu
#define GD_DMA_ADDR 0xA05F7404u
#define GD_DMA_LEN 0xA05F7408u
#define GD_DMA_EN 0xA05F7414u
#define GD_DMA_START 0xA05F7418u
#define ASIC_STATUS0 0xA05F6900u
#define ASIC_STATUS1 0xA05F6904u
#define GD_DMA_END_BIT (1u << 14)

#define GD_BSY 0x80
#define GD_DRQ 0x08

/* Set when a wait ran out: the drive never left BSY or never offered data. */
static u32 gd_timeouts;

static void gd_wait_not_busy(void) {
  int i;
  for (i = 0; i < 1000000; ++i)
    if (!(REG8(GD_ALTSTATUS) & GD_BSY)) return;
  ++gd_timeouts;
}

/* The ATA packet command, then the 12 bytes as six words. */
static void gd_packet(const u8* p) {
  int i;
  gd_wait_not_busy();
  REG8(GD_STATUS) = 0xA0;
  for (i = 0; i < 6; ++i) REG16(GD_DATA) = (u16)(p[2 * i] | p[2 * i + 1] << 8);
}

/* The reply of the last packet, `bytes` of it, word by word. */
static void gd_read_reply(u8* dst, u32 bytes) {
  u32 i;
  if (!(REG8(GD_ALTSTATUS) & GD_DRQ)) ++gd_timeouts;
  for (i = 0; i < bytes; i += 2) {
    u16 w = REG16(GD_DATA);
    dst[i] = (u8)w;
    dst[i + 1] = (u8)(w >> 8);
  }
}

static void gd_read_packet(u8* p, u32 fad, u32 count) {
  int i;
  for (i = 0; i < 12; ++i) p[i] = 0;
  p[0] = 0x30;
  p[1] = 0x24;
  p[2] = (u8)(fad >> 16);
  p[3] = (u8)(fad >> 8);
  p[4] = (u8)fad;
  p[8] = (u8)(count >> 16);
  p[9] = (u8)(count >> 8);
  p[10] = (u8)count;
}

/* `count` sectors from `fad` into dst by PIO. */
static void gd_pio_read(u8* dst, u32 fad, u32 count) {
  u8 p[12];
  REG8(GD_FEATURES) = 0;
  gd_read_packet(p, fad, count);
  gd_packet(p);
  gd_read_reply(dst, count * 2048);
}

/* Waits for the GD-DMA end interrupt and acknowledges it: 1, or 0 when it
 * never came. */
static int gd_wait_dma_end(void) {
  int i;
  for (i = 0; i < 1000000; ++i) {
    if (REG32(ASIC_STATUS0) & GD_DMA_END_BIT) {
      REG32(ASIC_STATUS0) = GD_DMA_END_BIT;
      return 1;
    }
  }
  ++gd_timeouts;
  return 0;
}

/* `count` sectors from `fad` to dst by GD-DMA, moved in chunks of `chunk`
 * bytes (the whole read at once when chunk is count * 2048): the number of
 * DMA-end interrupts seen. */
static u32 gd_dma_read(u8* dst, u32 fad, u32 count, u32 chunk) {
  u8 p[12];
  u32 total = count * 2048, done = 0, ends = 0;
  REG32(ASIC_STATUS0) = GD_DMA_END_BIT;
  REG32(GD_DMA_EN) = 1;
  REG8(GD_FEATURES) = 1;
  gd_read_packet(p, fad, count);
  gd_packet(p);
  while (done < total && gd_timeouts == 0) {
    u32 n = total - done < chunk ? total - done : chunk;
    REG32(GD_DMA_ADDR) = (u32)(dst + done);
    REG32(GD_DMA_LEN) = n;
    REG32(GD_DMA_START) = 1;
    ends += gd_wait_dma_end();
    done += n;
  }
  gd_wait_not_busy();
  return ends;
}

static u32 gd_sum(const u8* p, u32 bytes) {
  const u32* w = (const u32*)p;
  u32 s = 0, i;
  for (i = 0; i < bytes / 4; ++i) s = s * 31 + w[i];
  return s;
}

#endif
