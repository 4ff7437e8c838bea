/* A star field drawn anew every frame: after each vertical blank it opens a
 * list set and sends, through the store queues, an opaque full-screen quad
 * and then STARS translucent textured quads (one strip of four vertices
 * each) that drift to the right, a polygon header before every GROUP of
 * them, the headers alternating between alpha blending and additive
 * blending.  Then it writes STARTRENDER.  The texture is a 64 x 64 twiddled
 * ARGB4444 glow, written once.
 *
 * The report (guest.h) holds one word: the frames rendered so far, updated
 * after each STARTRENDER.  main never returns.  Emulator only. */
#include "guest.h"

#define STARS 3072
#define GROUP 32

#define ASIC_STATUS0 0xA05F6900
#define VBLANK_IN (1u << 3)
#define STARTRENDER 0xA05F8014
#define FB_W_SOF1 0xA05F8060
#define ISP_BACKGND_D 0xA05F8088
#define ISP_BACKGND_T 0xA05F808C
#define TA_ALLOC_CTRL 0xA05F8140
#define TA_LIST_INIT 0xA05F8144
#define QACR0 0xFF000038
#define QACR1 0xFF00003C

/* Texture memory through the 64-bit path, and where the glow lies in it. */
#define TEXTURE_MEMORY64 0xA4000000u
#define GLOW_OFFSET 0x100000u

/* Parameter control words. */
#define PARA_END_OF_LIST 0x00000000u
#define PARA_POLYGON (4u << 29)
#define PARA_VERTEX (7u << 29)
#define END_OF_STRIP (1u << 28)
#define LIST_OPAQUE (0u << 24)
#define LIST_TRANSLUCENT (2u << 24)
#define PCW_TEXTURE (1u << 3)
/* ISP/TSP word: depth test GREATEREQUAL, no culling. */
#define ISP_GEQUAL (6u << 29)
/* TSP word: blend factors, bilinear filter, modulate with texture alpha,
 * a 64 x 64 texture. */
#define TSP_ALPHA_BLEND (4u << 29 | 5u << 26)
#define TSP_ADDITIVE (4u << 29 | 1u << 26)
#define TSP_BILINEAR (1u << 13)
#define TSP_MODULATE_ALPHA (3u << 6)
#define TSP_64X64 (3u << 3 | 3u)
/* Texture control word: ARGB4444, twiddled, not mipmapped. */
#define TCW_GLOW (2u << 27 | GLOW_OFFSET / 8)

static u32 star_x[STARS], star_y[STARS], star_speed[STARS], star_colour[STARS],
    star_size[STARS];

static volatile u32* const queue = (volatile u32*)0xE0000000u;

/* Sends one 32-byte parameter block through store queue 0. */
static void send(u32 w0, u32 w1, u32 w2, u32 w3, u32 w4, u32 w5, u32 w6, u32 w7) {
  queue[0] = w0;
  queue[1] = w1;
  queue[2] = w2;
  queue[3] = w3;
  queue[4] = w4;
  queue[5] = w5;
  queue[6] = w6;
  queue[7] = w7;
  __asm__ __volatile__("pref @%0" : : "r"(queue) : "memory");
}

static void vertex(u32 end, float x, float y, float u, float v, u32 argb) {
  send(PARA_VERTEX | end, float_bits(x), float_bits(y), float_bits(1.0f), float_bits(u),
       float_bits(v), argb, 0);
}

/* Bits 0, 2, 4, ... of k packed together. */
static u32 even_bits(u32 k) {
  u32 out = 0, bit;
  for (bit = 0; bit < 6; ++bit) out |= ((k >> (2 * bit)) & 1u) << bit;
  return out;
}

/* A round glow: white, its alpha falling off from the middle. */
static void write_glow(void) {
  volatile u32* texels = (volatile u32*)(TEXTURE_MEMORY64 + GLOW_OFFSET);
  u32 k;
  for (k = 0; k < 64 * 64; k += 2) {
    u32 pair = 0, half;
    for (half = 0; half < 2; ++half) {
      /* Twiddled: the row's bits sit in the even positions, the column's in
       * the odd ones. */
      const int row = (int)even_bits(k + half), col = (int)even_bits((k + half) >> 1);
      const int dx = 2 * col - 63, dy = 2 * row - 63;
      int alpha = 15 - (dx * dx + dy * dy) / 256;
      if (alpha < 0) alpha = 0;
      pair |= ((u32)alpha << 12 | 0x0FFEu) << (16 * half);
    }
    texels[k / 2] = pair;
  }
}

static void make_stars(void) {
  u32 seed = 12345, i;
  for (i = 0; i < STARS; ++i) {
    seed = seed * 1103515245u + 12345u;
    star_x[i] = (seed >> 8) % 640;
    seed = seed * 1103515245u + 12345u;
    star_y[i] = (seed >> 8) % 480;
    seed = seed * 1103515245u + 12345u;
    star_speed[i] = 1 + (seed >> 12) % 4;
    star_size[i] = 4 + (seed >> 20) % 9;
    star_colour[i] = 0x80000000u | ((seed >> 4) & 0x7F7F7Fu) | 0x808080u;
  }
}

static void send_frame(u32 frame) {
  u32 i;
  REG32(TA_LIST_INIT) = 0x80000000u;

  send(PARA_POLYGON | LIST_OPAQUE, ISP_GEQUAL, 0, 0, 0, 0, 0, 0);
  send(PARA_VERTEX, float_bits(0.0f), float_bits(0.0f), float_bits(0.5f), 0, 0, 0xFF101830u, 0);
  send(PARA_VERTEX, float_bits(640.0f), float_bits(0.0f), float_bits(0.5f), 0, 0, 0xFF101830u,
       0);
  send(PARA_VERTEX, float_bits(0.0f), float_bits(480.0f), float_bits(0.5f), 0, 0, 0xFF302010u,
       0);
  send(PARA_VERTEX | END_OF_STRIP, float_bits(640.0f), float_bits(480.0f), float_bits(0.5f), 0,
       0, 0xFF302010u, 0);
  send(PARA_END_OF_LIST, 0, 0, 0, 0, 0, 0, 0);

  for (i = 0; i < STARS; ++i) {
    const float x = (float)((star_x[i] + frame * star_speed[i]) % 640);
    const float y = (float)star_y[i], s = (float)star_size[i];
    const u32 argb = star_colour[i];
    if (i % GROUP == 0) {
      const u32 blend = (i / GROUP) % 2 ? TSP_ADDITIVE : TSP_ALPHA_BLEND;
      send(PARA_POLYGON | LIST_TRANSLUCENT | PCW_TEXTURE, ISP_GEQUAL,
           blend | TSP_BILINEAR | TSP_MODULATE_ALPHA | TSP_64X64, TCW_GLOW, 0, 0, 0, 0);
    }
    vertex(0, x, y, 0.0f, 0.0f, argb);
    vertex(0, x + s, y, 1.0f, 0.0f, argb);
    vertex(0, x, y + s, 0.0f, 1.0f, argb);
    vertex(END_OF_STRIP, x + s, y + s, 1.0f, 1.0f, argb);
  }
  send(PARA_END_OF_LIST, 0, 0, 0, 0, 0, 0, 0);
  REG32(STARTRENDER) = 1;
}

int main(void) {
#ifndef GUEST_QEMU
  volatile u32* report = (volatile u32*)GUEST_REPORT_ADDRESS;
  u32 frame = 0;
  report[0] = 1;
  report[1] = 0;
  /* Both store queues write into the tile accelerator's input area. */
  REG32(QACR0) = 0x10;
  REG32(QACR1) = 0x10;
  REG32(FB_W_SOF1) = 0x200000;
  REG32(ISP_BACKGND_T) = 0; /* no background plane */
  REG32(ISP_BACKGND_D) = 0;
  REG32(TA_ALLOC_CTRL) = 1u << 8 | 1u; /* opaque and translucent lists */
  write_glow();
  make_stars();
  for (;;) {
    REG32(ASIC_STATUS0) = VBLANK_IN;
    while ((REG32(ASIC_STATUS0) & VBLANK_IN) == 0) {
    }
    send_frame(frame);
    ++frame;
    report[1] = frame;
  }
#endif
  return 0;
}
