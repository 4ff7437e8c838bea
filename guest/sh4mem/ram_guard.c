/* Loads and stores of code that first ran with main RAM, then met another
 * memory: each routine of ram_guard.S is called fourteen times with main RAM
 * and then with video RAM, sound RAM or the store queues; each loop starts
 * with its pointer in main RAM and steps it out.  For every such access the
 * program reports what the memory it addressed holds, and what main RAM at
 * the same low 24 bits holds (a canary put there before, which must stay).
 * The words go to the report and to the first words of flash.  Emulator
 * only: qemu-sh4 has none of these memories. */
#include "guest.h"

#define CANARY 0x5A5A5A5Au
/* Main RAM at the low 24 bits of an address. */
#define SHADOW(a) (0x8C000000u | ((a) & 0x00FFFFFFu))
#define VRAM 0xA5200000u   /* video RAM, 32-bit path, offset 0x200000 */
#define WAVE 0xA0880000u   /* sound RAM, offset 0x80000 */
#define SQ_VRAM 0xA5300000u
#define SQ_AREA 0xE1300000u  /* with QACR0 = area 1: video RAM 0x300000 */
#define QACR0 0xFF000038u
#define RAM_SCRATCH 0x8C600000u

typedef void (*store_fn)(u32 p, u32 v);
typedef u32 (*load_fn)(u32 p);

void guard_store32_a(u32 p, u32 v);
void guard_store32_b(u32 p, u32 v);
void guard_store32_c(u32 p, u32 v);
void guard_store16(u32 p, u32 v);
u32 guard_load32_a(u32 p);
u32 guard_load32_b(u32 p);
void guard_store32_indexed(u32 base, u32 v, u32 index);
void guard_loop_store(u32 p, u32 v, u32 step, u32 count);
void guard_loop_store_r0(u32 base, u32 v, u32 step, u32 count, u32 r0);
u32 guard_loop_load(u32 p, u32 step, u32 count);

static u32 ram_words[14];
static u32 out[64];
static int used;

static void put(u32 w) { out[used++] = w; }

/* A word of another memory cleared, and main RAM under it marked. */
static void prepare(u32 a) {
  REG32(a) = 0;
  REG32(SHADOW(a)) = CANARY;
}

/* What the access left: the addressed word, then main RAM under it. */
static void report(u32 a) {
  put(REG32(a));
  put(REG32(SHADOW(a)));
}

/* Fourteen runs with main RAM: a profiled block's counted runs, then a few
 * as a block that only ever reached main RAM. */
static void profile_store(store_fn f) {
  u32 i;
  for (i = 0; i < 14; ++i) f((u32)&ram_words[i], 0x100 + i);
}

static void profile_load(load_fn f) {
  u32 i;
  for (i = 0; i < 14; ++i) f((u32)&ram_words[i]);
}

static void one_block_stores(void) {
  u32 k;
  /* A dword into video RAM. */
  profile_store(guard_store32_a);
  prepare(VRAM + 0x10);
  guard_store32_a(VRAM + 0x10, 0x11223344);
  report(VRAM + 0x10);
  /* A word into video RAM. */
  profile_store(guard_store16);
  prepare(VRAM + 0x20);
  guard_store16(VRAM + 0x20, 0xBEEF);
  report(VRAM + 0x20);
  /* A dword into sound RAM. */
  profile_store(guard_store32_b);
  prepare(WAVE);
  guard_store32_b(WAVE, 0x55667788);
  report(WAVE);
  /* Eight dwords into store queue 0, sent to video RAM by PREF: main RAM
   * under the queue's addresses stays as it was. */
  REG32(QACR0) = 0x04;
  for (k = 0; k < 8; ++k) {
    REG32(SQ_VRAM + 4 * k) = 0;
    REG32(SHADOW(SQ_AREA + 4 * k)) = CANARY;
  }
  profile_store(guard_store32_c);
  for (k = 0; k < 8; ++k) guard_store32_c(SQ_AREA + 4 * k, 0x70000000 + k);
  __asm__ __volatile__("pref @%0" : : "r"(SQ_AREA) : "memory");
  for (k = 0; k < 8; ++k) {
    put(REG32(SQ_VRAM + 4 * k));
    put(REG32(SHADOW(SQ_AREA + 4 * k)));
  }
  /* R0 indexed: the base and R0 in main RAM while profiled, then a base
   * that takes the sum into video RAM. */
  for (k = 0; k < 14; ++k) guard_store32_indexed((u32)ram_words, 0x200 + k, 4 * k);
  prepare(VRAM + 0x30);
  guard_store32_indexed(VRAM + 0x30 - RAM_SCRATCH, 0x99AABBCC, RAM_SCRATCH);
  report(VRAM + 0x30);
  /* The routines keep working for main RAM. */
  ram_words[0] = 0;
  guard_store32_a((u32)&ram_words[0], 0x600DF00D);
  put(ram_words[0]);
}

static void one_block_loads(void) {
  profile_load(guard_load32_a);
  prepare(VRAM + 0x40);
  REG32(VRAM + 0x40) = 0xCAFEF00D;
  put(guard_load32_a(VRAM + 0x40));
  profile_load(guard_load32_b);
  prepare(WAVE + 0x40);
  REG32(WAVE + 0x40) = 0x0BADC0DE;
  put(guard_load32_b(WAVE + 0x40));
}

static void loops(void) {
  u32 p, t;
  /* Main RAM, then video RAM: the second step of ADD Rm,Rn leaves RAM. */
  p = RAM_SCRATCH;
  t = VRAM + 0x60;
  REG32(p) = 0;
  prepare(t);
  guard_loop_store(p, 0x13572468, t - p, 2);
  put(REG32(p));
  report(t);
  /* Main RAM, then sound RAM. */
  p = RAM_SCRATCH + 0x10;
  t = WAVE + 0x80;
  REG32(p) = 0;
  prepare(t);
  guard_loop_store(p, 0x24681357, t - p, 2);
  put(REG32(p));
  report(t);
  /* R0 in main RAM, moved into video RAM by the step. */
  p = RAM_SCRATCH + 0x24;
  t = VRAM + 0x70;
  REG32(p) = 0;
  prepare(t);
  guard_loop_store_r0(4, 0x0F1E2D3C, t - p, 2, RAM_SCRATCH + 0x20);
  put(REG32(p));
  report(t);
  /* R0 in main RAM, the base taking every sum into video RAM. */
  t = VRAM + 0x80;
  prepare(t);
  prepare(t + 4);
  guard_loop_store_r0(t - (RAM_SCRATCH + 0x30), 0x4B5A6978, 4, 2, RAM_SCRATCH + 0x30);
  report(t);
  report(t + 4);
  /* Loads: main RAM, then video RAM. */
  p = RAM_SCRATCH + 0x40;
  t = VRAM + 0x90;
  REG32(p) = 1;
  prepare(t);
  REG32(t) = 0x100;
  put(guard_loop_load(p, t - p, 2));
}

int main(void) {
  one_block_stores();
  one_block_loads();
  loops();
  guest_report(out, used);
  guest_flash_results(out, used);
  return 0;
}
