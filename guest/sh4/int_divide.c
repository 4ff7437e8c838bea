/* Division by steps, the way compiled code divides: 64-by-32-bit unsigned
 * division (div0u, then 32 times rotcl + div1, then a final rotcl) and
 * 32-by-32-bit signed division (div0s, 32 times rotcl + div1, with the
 * architecture's sign correction), on edge and random operands.  The host
 * test checks the quotients against host division as well as against
 * qemu-sh4.  Records: dividend high, dividend low (or the signed dividend
 * and 0), divisor, quotient, final Rn, T. */
/* Built without optimisation: GCC 12's SH back end (its T-bit combining
 * pass) drops the tst of plain "x == 0" tests at -O1 and above, and this
 * program's control flow has to be what the source says. */
#pragma GCC optimize("O0")
#include "guest.h"
#include "divide_steps.h"

#define COUNT 1200
static u32 out[COUNT * 6] __attribute__((aligned(4096)));
static int n;

/* Page-aligned, which aligns the whole .data section: qemu-sh4 retranslates
 * the code that shares a page with data the program writes. */
static u32 seed __attribute__((aligned(4096))) = 0x9E3779B9u;
static u32 rnd(void) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

/* A random word shifted right by a random count.  Kept out of line: GCC 12
 * for SH drops the tst of a "value == 0" test that follows a shift by a
 * variable count, and would branch on a stale T in the caller. */
static __attribute__((noinline)) u32 shifted(void) {
  u32 v = rnd();
  return v >> (rnd() & 31);
}

static void record(u32 a, u32 b, u32 d, u32 q, u32 r, u32 t) {
  if (n + 6 > COUNT * 6) return;
  out[n++] = a; out[n++] = b; out[n++] = d;
  out[n++] = q; out[n++] = r; out[n++] = t;
}

static const u32 divisors[12] = {1, 2, 3, 7, 10, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                 0xFFFFFFFE, 0x10000, 0x12345679, 0x8000001};

int main(void) {
  int i;
  u32 q, r, t;
  /* Unsigned 64 / 32 with a fitting quotient (hi < d). */
  for (i = 0; i < 12; ++i) {
    u32 d = divisors[i];
    udiv64(0, 0, d, &q, &r, &t); record(0, 0, d, q, r, t);
    udiv64(0, 0xFFFFFFFF, d, &q, &r, &t); record(0, 0xFFFFFFFF, d, q, r, t);
    udiv64(d - 1, 0xFFFFFFFF, d, &q, &r, &t); record(d - 1, 0xFFFFFFFF, d, q, r, t);
    udiv64(d - 1, 0, d, &q, &r, &t); record(d - 1, 0, d, q, r, t);
  }
  for (i = 0; i < 500; ++i) {
    u32 d = shifted() | 1;
    u32 hi = 0, lo = rnd();
    if (i & 1) {
      int k;
      hi = rnd();
      for (k = 0; k < 32 && hi >= d; ++k) hi >>= 1;
    }
    udiv64(hi, lo, d, &q, &r, &t);
    record(hi, lo, d, q, r, t);
  }
  /* Signed 32 / 32. */
  for (i = 0; i < 12; ++i) {
    static const u32 xs[6] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000001, 100};
    int k;
    for (k = 0; k < 6; ++k) {
      sdiv32(xs[k], divisors[i], &q, &r, &t);
      record(xs[k], 0, divisors[i], q, r, t);
    }
  }
  for (i = 0; i < 500; ++i) {
    u32 x = shifted(), d = shifted() | 1;
    if (rnd() & 1) x = 0 - x;
    if (rnd() & 1) d = 0 - d;
    sdiv32(x, d, &q, &r, &t);
    record(x, 0, d, q, r, t);
  }
  guest_report(out, n);
  return 0;
}
