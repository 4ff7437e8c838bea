/* Compiled Thumb code calling ARM code and back: recursion (PUSH, POP pc),
 * loops and conditional branches, switch tables, multiplies, signed and
 * unsigned halfword and byte arrays, stack locals (SP-relative loads and
 * stores) and calls through pointers (BX interworking both ways).  The
 * results go to the runner, the same words under qemu-arm and the ARM7. */
#include "arm7_guest.h"

/* ARM code (mixed_arm.S). */
extern u32 arm_mix(u32 a, u32 b);
extern u32 arm_call_thumb(u32 (*f)(u32), u32 v);
extern u32 arm_conditions(u32 a, u32 b);

static u32 g_results[64];
static int g_count;
static void put(u32 v) { g_results[g_count++] = v; }

static u32 fib(u32 n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static u32 thumb_square_plus(u32 v) { return v * v + 7; }

static u32 classify(u32 v) {
  switch (v & 7) {
    case 0: return 11;
    case 1: return v * 3;
    case 2: return v ^ 0x55;
    case 3: return v >> 2;
    case 4: return (u32)((int)v >> 1);
    case 5: return ~v;
    case 6: return v + 0x1000;
    default: return 0;
  }
}

static short g_halves[32];
static signed char g_bytes[32];

int main(void) {
  u32 i, sum = 0, seed = 12345;
  volatile u32 local[8];
  put(fib(15));
  for (i = 0; i < 40; ++i) {
    seed = seed * 1103515245u + 12345u;
    sum += classify(seed >> 8);
  }
  put(sum);
  for (i = 0; i < 32; ++i) {
    g_halves[i] = (short)(seed >> (i & 15)) - 20000;
    g_bytes[i] = (signed char)(seed >> i);
  }
  sum = 0;
  for (i = 0; i < 32; ++i) sum = sum * 31 + (u32)(int)g_halves[i] + (u32)(int)g_bytes[i];
  put(sum);
  for (i = 0; i < 8; ++i) local[i] = i * 0x01010101u;
  sum = 0;
  for (i = 0; i < 8; ++i) sum += local[7 - i] << i;
  put(sum);
  put(arm_mix(0x12345678, 0x9ABCDEF0));
  put(arm_call_thumb(thumb_square_plus, 1234));
  put(arm_conditions(5, 7));
  put(arm_conditions(7, 5));
  put(arm_conditions(0x80000000u, 1));
  put((u32)((unsigned long long)seed * 0xDEADBEEFu >> 32));
  put((u32)((long long)(int)seed * -12345 >> 16));
  put(seed / 10);
  guest_report(g_results, g_count);
  return 0;
}
