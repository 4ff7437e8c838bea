/* Benchmark: division by steps, as compiled code divides.  Each pass makes
 * 64-by-32-bit unsigned divisions (div0u, 32 times rotcl + div1, a final
 * rotcl) with quotients that fit in 32 bits, and one with a high word
 * not below the divisor; and 32-by-32-bit signed divisions (div0s and the
 * same 32 steps, with the sign corrections around them) of mixed signs.
 * Reports sums of the quotients, remainders and T bits, so that the
 * benchmark can check the run as well as time it.  Divisors are never 0. */
#include "guest.h"
#include "divide_steps.h"

#define PASSES 50000

/* Page-aligned: qemu retranslates code that shares a page with written data. */
static u32 seed __attribute__((aligned(4096))) = 0x2545F491u;

static inline u32 rnd(void) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

int main(void) {
  u32 quotients = 0, remainders = 0, wide = 0, signs = 0;
  int pass;
  for (pass = 0; pass < PASSES; ++pass) {
    u32 a = rnd(), b = rnd(), c = rnd(), q, r, t;
    u32 d = (c >> (c & 15)) | 1;
    /* Fitting quotients: the high word below the divisor. */
    udiv64(a & (d >> 1), b, d, &q, &r, &t);
    quotients += q;
    remainders += r + t;
    udiv64(0, a, d | 0x10000, &q, &r, &t);
    quotients += q;
    remainders += r + t;
    udiv64(b & 0xFF, a, (c & 0xFFFF) | 0x100, &q, &r, &t);
    quotients += q;
    remainders += r + t;
    /* A high word not below the divisor. */
    udiv64(d + (a & 0xFF), b, d, &q, &r, &t);
    wide += q + r + t;
    /* Mixed signs: the divisor negated on odd c, without a branch. */
    sdiv32(a, (d ^ (0u - (c & 1))) + (c & 1), &q, &r, &t);
    signs += q + r + t;
  }
  {
    u32 result[4];
    result[0] = quotients;
    result[1] = remainders;
    result[2] = wide;
    result[3] = signs;
    guest_report(result, 4);
  }
  return 0;
}
