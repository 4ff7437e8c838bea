/* A hostile stream for the texture cache through channel-2 DMA: 12 MB of
 * 196,608 opaque polygon headers, each followed by one vertex and each
 * naming an 8 x 8 RGB565 texture of its own, sent to the tile accelerator
 * by one DMA, over and over, each time in a new list set and with texture
 * words not used by the DMA before.  One DMA is one guest store however
 * many textures its headers name.
 *
 * Flash word 0 gets 0x7E47D3A0 at the start; word 1 the count of DMAs
 * started (before each start), word 2 the count of those whose end
 * interrupt status came; the emulator saves the flash at an orderly exit.
 * After the first DMA has ended, the second start is preceded by a store to
 * the sort-DMA start register, whose message (one line on stderr for a
 * headless run) tells a test that the DMAs are under way.  main never
 * returns.  Emulator only.
 */
#pragma GCC optimize("O0")
#include "guest.h"
#include "ta_send.h"

#define FLASH ((volatile u32*)0xA0200000u)

#define ASIC_STATUS 0xA05F6900u
#define SAR2 0xFFA00020u
#define CH2_TARGET 0xA05F6800u
#define CH2_LENGTH 0xA05F6804u
#define CH2_START 0xA05F6808u
#define SORT_DMA_START 0xA05F6820u
#define END_CH2 (1u << 19)

#define POLYGON_TEXTURED 0x80000008u /* header, opaque list, packed colour */
#define DEPTH_GREATER_EQUAL 0xC0000000u
#define RGB565 (1u << 27)            /* TCW format 1, twiddled; TSP size 8 x 8 */
#define VERTEX 0xE0000000u
#define END_OF_STRIP (1u << 28)

#define HEADERS 196608u
#define SOURCE 0x8C100000u           /* 12 MB of blocks from here */
#define ADDRESSES ((7u << 20) / 8)   /* texture starts in the first 7 MB */

/* Every header and its vertex (16 words), the texture words left to
 * retexture. */
static void fill(volatile u32* blocks) {
  u32 n, k;
  for (n = 0; n < HEADERS; ++n, blocks += 16) {
    blocks[0] = POLYGON_TEXTURED;
    blocks[1] = DEPTH_GREATER_EQUAL;
    for (k = 2; k < 8; ++k) blocks[k] = 0;
    blocks[8] = VERTEX | END_OF_STRIP;
    blocks[9] = float_bits(320.0f);
    blocks[10] = float_bits(240.0f);
    blocks[11] = float_bits(1.0f);
    for (k = 12; k < 16; ++k) blocks[k] = 0;
  }
}

/* Texture words for every header, going on from `address`; the next. */
static u32 retexture(volatile u32* blocks, u32 address) {
  u32 n;
  for (n = 0; n < HEADERS; ++n, blocks += 16) {
    blocks[3] = RGB565 | address;
    if (++address == ADDRESSES) address = 0;
  }
  return address;
}

int main(void) {
#ifndef GUEST_QEMU
  volatile u32* blocks = (volatile u32*)SOURCE;
  u32 address = 0, started = 0, ended = 0;
  FLASH[0] = 0x7E47D3A0u;
  FLASH[1] = 0;
  FLASH[2] = 0;
  fill(blocks);
  for (;;) {
    address = retexture(blocks, address);
    REG32(TA_LIST_INIT) = 0x80000000u;
    REG32(ASIC_STATUS) = END_CH2;
    REG32(SAR2) = SOURCE & 0x1FFFFFFFu;
    REG32(CH2_TARGET) = 0x10000000u;
    REG32(CH2_LENGTH) = HEADERS * 64;
    FLASH[1] = ++started;
    if (ended == 1 && started == 2) REG32(SORT_DMA_START) = 1;
    REG32(CH2_START) = 1;
    if (REG32(ASIC_STATUS) & END_CH2) FLASH[2] = ++ended;
  }
#endif
  return 0;
}
