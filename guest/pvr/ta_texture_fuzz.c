/* Random tile-accelerator input and random texture-memory writes, mixed:
 * for each of SEEDS seeds, FRAMES frames of BLOCKS parameter blocks through
 * the store queues -- textured polygon and sprite headers with random
 * texture words (any format and address, up to 64 x 64), vertices, ends of
 * list and blocks of random words -- with stores of random width through
 * both paths of texture memory between them, many of them into the texels
 * a header just named (so that the texture cache's write watches fire
 * while this code runs), then STARTRENDER and a sleep until the vertical
 * blank.
 *
 * Flash word 0 gets 0x7A7E0F00 first; after each frame word 1 gets the
 * frames done and word 2 the generator's state, and once the last frame is
 * done word 3 gets 0xE0D0F00D.  The emulator saves them at an orderly exit.
 * main never returns.  Emulator only. */
#pragma GCC optimize("O0")
#include "guest.h"
#include "ta_send.h"

#define SEEDS 4
#define FRAMES 3
#define BLOCKS 96

#define FB_W_SOF1 0xA05F8060u
#define ISP_BACKGND_D 0xA05F8088u
#define ISP_BACKGND_T 0xA05F808Cu
#define TA_ALLOC_CTRL 0xA05F8140u

/* Texture memory through the 64-bit and the 32-bit path. */
#define TEXTURE64 0xA4000000u
#define TEXTURE32 0xA5000000u
#define TEXTURE_MASK 0x7FFFFFu

#define PARA_POLYGON (4u << 29)
#define PARA_SPRITE (5u << 29)
#define PARA_VERTEX (7u << 29)
#define END_OF_STRIP (1u << 28)
#define PCW_TEXTURE (1u << 3)
/* The high bit of each TSP size field: cleared, textures are at most
 * 64 x 64 (each a few kB to decode, and many a frame). */
#define TSP_SIZE_ABOVE_64 (1u << 5 | 1u << 2)

void vblank_start(void);
u32 vblank_wait(void);

static u32 state;

static u32 next(void) {
  /* xorshift32 */
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

/* A store of 1, 2 or 4 bytes at `offset` of texture memory, through one of
 * the two paths. */
static void texture_store(u32 offset, u32 value) {
  const u32 base = (next() & 1) ? TEXTURE32 : TEXTURE64;
  const u32 kind = next() % 3;
  if (kind == 0)
    REG32(base + (offset & TEXTURE_MASK & ~3u)) = value;
  else if (kind == 1)
    REG16(base + (offset & TEXTURE_MASK & ~1u)) = (u16)value;
  else
    REG8(base + (offset & TEXTURE_MASK)) = (u8)value;
}

/* A run of word stores from `offset` through the 64-bit path. */
static void texture_fill(u32 offset, u32 words) {
  volatile u32* p = (volatile u32*)(TEXTURE64 + (offset & TEXTURE_MASK & ~3u));
  volatile u32* const end = (volatile u32*)(TEXTURE64 + TEXTURE_MASK + 1);
  u32 i;
  for (i = 0; i < words && p < end; ++i) *p++ = next();
}

static void send_block(u32* texels) {
  u32 block[8];
  u32 i;
  const u32 kind = next() % 8;
  for (i = 0; i < 8; ++i) block[i] = next();
  if (kind <= 2 || kind == 7) {
    /* A textured header: list type, ISP and TSP words, texture word
     * random; the texels it names are remembered. */
    block[0] = (kind == 7 ? PARA_SPRITE : PARA_POLYGON) | (block[0] & 0x07000000u) |
               PCW_TEXTURE | (block[0] & 0x6u);
    block[2] &= ~TSP_SIZE_ABOVE_64;
    *texels = (block[3] & 0x1FFFFFu) * 8;
  } else if (kind <= 4) {
    /* A vertex in a corner of the screen (the renders stay cheap) with
     * texture coordinates in [0, 2]. */
    block[0] = PARA_VERTEX | (block[0] & END_OF_STRIP);
    block[1] = float_bits((float)(block[1] % 48));
    block[2] = float_bits((float)(block[2] % 48));
    block[3] = float_bits(1.0f / (float)(1 + block[3] % 64));
    block[4] = float_bits((float)(block[4] % 512) / 256.0f);
    block[5] = float_bits((float)(block[5] % 512) / 256.0f);
  } else if (kind == 5) {
    for (i = 0; i < 8; ++i) block[i] = 0; /* end of list */
  }
  /* kind 6: random words */
  ta_send(block);
}

int main(void) {
#ifndef GUEST_QEMU
  u32 results[4] = {0x7A7E0F00u, 0, 0, 0};
  u32 seed, frame, b, texels = 0;
  guest_flash_results(results, 1);
  ta_queues_to_area4();
  REG32(FB_W_SOF1) = 0x600000;
  REG32(ISP_BACKGND_T) = 0;
  REG32(ISP_BACKGND_D) = 0;
  REG32(TA_ALLOC_CTRL) = 1u << 16 | 1u << 8 | 1u; /* opaque, translucent, punch-through */
  vblank_start();
  for (seed = 1; seed <= SEEDS; ++seed) {
    state = 0x9E3779B9u * seed;
    for (frame = 0; frame < FRAMES; ++frame) {
      REG32(TA_LIST_INIT) = 0x80000000u;
      for (b = 0; b < BLOCKS; ++b) {
        send_block(&texels);
        switch (next() % 4) {
          case 0: texture_store(next(), next()); break;
          case 1: texture_store(texels + next() % 64, next()); break;
          case 2: texture_fill(texels + next() % 2048, 1 + next() % 64); break;
          default: break;
        }
      }
      REG32(STARTRENDER) = 1;
      ++results[1];
      results[2] = state;
      guest_flash_results(results, 3);
      vblank_wait();
    }
  }
  results[3] = 0xE0D0F00Du;
  guest_flash_results(results, 4);
  for (;;) vblank_wait();
#endif
  return 0;
}
