/* Starts one bulk transfer over and over, each store making the emulator's
 * host move megabytes.  The selector in the second word of flash (the test
 * writes "dc_flash.bin" before the run) picks the transfer:
 *   0  a Maple DMA of a list without an end (zero words from 0x8C200000)
 *   1  channel-2 DMA of 15 MB to the tile accelerator
 *   2  channel-2 DMA of 8 MB to texture memory
 *   3  G2 DMA of 2 MB to sound RAM
 *   4  a GD-ROM PIO read of 1,024 sectors
 *   5  a GD-ROM DMA read of 16,384 sectors (32 MB) staged for chunks
 *   6  the system call's read of 7,000 sectors
 * main first leaves 0xB05F1000 + the selector in the first word of flash,
 * so that a test sees whether the flash was saved; then the count of
 * transfers it started in the fourth word, before each start, and the count
 * of those whose end it saw (the end interrupt's status bit, the drive's data
 * request, the system call's request id) in the third, after each.  main
 * never returns.  Emulator only. */
#pragma GCC optimize("O0")
#include "guest.h"

#define FLASH ((volatile u32*)0xA0200000u)

#define ASIC_STATUS 0xA05F6900u
#define MAPLE_LIST 0xA05F6C04u
#define MAPLE_START 0xA05F6C18u
#define SAR2 0xFFA00020u
#define CH2_TARGET 0xA05F6800u
#define CH2_LENGTH 0xA05F6804u
#define CH2_START 0xA05F6808u
#define G2_DEST 0xA05F7800u
#define G2_SOURCE 0xA05F7804u
#define G2_LENGTH 0xA05F7808u
#define G2_ENABLE 0xA05F7814u
#define G2_START 0xA05F7818u
#define GD_ALT_STATUS 0xA05F7018u
#define GD_DATA 0xA05F7080u
#define GD_FEATURES 0xA05F7084u
#define GD_COMMAND 0xA05F709Cu
#define GD_DMA_ADDR 0xA05F7404u
#define GD_DMA_LEN 0xA05F7408u
#define GD_DMA_EN 0xA05F7414u
#define GD_DMA_START 0xA05F7418u
#define GD_VECTOR 0x8C0000BCu

/* End bits of the system bus's normal interrupt status. */
#define END_MAPLE (1u << 12)
#define END_GD_DMA (1u << 14)
#define END_G2 (1u << 15)
#define END_CH2 (1u << 19)
#define GD_DRQ 0x08u
#define GD_CHECK 0x01u

#define SOURCE 0x0C100000u  /* the data moved: 15 MB fit from here */

typedef int (*bios_fn)(int, int, int, int);

static u32 params[3];

/* A soft reset of the drive (it ends any reply or DMA phase), the end of its
 * busy time (CHECK clears; the end would also clear the data request of a
 * read sent before it), then a read packet of `count` sectors from FAD 150. */
static void gd_read(u32 count) {
  u8 p[12];
  u32 i;
  for (i = 0; i < 12; ++i) p[i] = 0;
  p[0] = 0x30;  /* read */
  p[1] = 0x24;  /* data type 2 */
  p[4] = 150;   /* FAD */
  p[8] = (u8)(count >> 16);
  p[9] = (u8)(count >> 8);
  p[10] = (u8)count;
  REG8(GD_COMMAND) = 0x00;
  while ((REG8(GD_ALT_STATUS) & GD_CHECK) != 0) {
  }
  REG8(GD_COMMAND) = 0xA0;
  for (i = 0; i < 6; ++i) REG16(GD_DATA) = (u16)(p[2 * i] | p[2 * i + 1] << 8);
}

/* Whether the end bit `bit` came; it is cleared for the next transfer. */
static u32 ended(u32 bit) {
  const u32 status = REG32(ASIC_STATUS) & bit;
  REG32(ASIC_STATUS) = bit;
  return status != 0;
}

/* One transfer of the selected kind; nonzero when its end was seen. */
static u32 transfer(u32 selector) {
  switch (selector) {
    case 0:
      REG32(MAPLE_LIST) = 0x0C200000u;
      REG32(MAPLE_START) = 1;
      return ended(END_MAPLE);
    case 1:
    case 2:
      REG32(SAR2) = SOURCE;
      REG32(CH2_TARGET) = selector == 1 ? 0x10000000u : 0x11000000u;
      REG32(CH2_LENGTH) = selector == 1 ? 0xF00000u : 0x800000u;
      REG32(CH2_START) = 1;
      return ended(END_CH2);
    case 3:
      REG32(G2_DEST) = 0x00800000u;
      REG32(G2_SOURCE) = SOURCE;
      REG32(G2_LENGTH) = 0x200000u;
      REG32(G2_ENABLE) = 1;
      REG32(G2_START) = 1;
      return ended(END_G2);
    case 4:
      REG8(GD_FEATURES) = 0;
      gd_read(1024);
      return (REG8(GD_ALT_STATUS) & GD_DRQ) != 0;
    case 5:
      REG32(GD_DMA_EN) = 1;
      REG32(GD_DMA_ADDR) = SOURCE;
      REG32(GD_DMA_LEN) = 32;
      REG8(GD_FEATURES) = 1;
      gd_read(16384);
      /* The start stages the sectors and moves the first 32 bytes. */
      REG32(GD_DMA_START) = 1;
      return ended(END_GD_DMA);
    case 6:
      params[0] = 150;
      params[1] = 7000;
      params[2] = 0x8C100000u;
      return ((bios_fn)(*(volatile u32*)GD_VECTOR))(16, (int)params, 0, 0) > 0;
    default:
      return 0;
  }
}

int main(void) {
  const u32 selector = FLASH[1];
  u32 started = 0, ended = 0;
  FLASH[0] = 0xB05F1000u + selector;
  FLASH[2] = 0;
  for (;;) {
    FLASH[3] = ++started;
    if (transfer(selector) != 0) FLASH[2] = ++ended;
  }
  return 0;
}
