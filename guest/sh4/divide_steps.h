/* The two division sequences of compiled SH-4 code, kept out of line so
 * that their registers stay what the asm names: 64-by-32-bit unsigned
 * division (div0u, 32 times rotcl + div1, a final rotcl) and 32-by-32-bit
 * signed division (div0s and the same steps, with the sign corrections
 * around them).  Each gives the quotient, the final high word and T. */
#ifndef GUEST_DIVIDE_STEPS_H
#define GUEST_DIVIDE_STEPS_H
#include "guest.h"

/* hi:lo / d; with hi < d the quotient ends in lo. */
static __attribute__((noinline)) void udiv64(u32 hi, u32 lo, u32 d, u32* q, u32* r, u32* t) {
  u32 tt;
  __asm__ __volatile__(
      "div0u\n\t"
      ".rept 32\n\t"
      "rotcl %[lo]\n\t"
      "div1 %[d],%[hi]\n\t"
      ".endr\n\t"
      "rotcl %[lo]\n\t"
      "movt %[t]"
      : [hi] "+r"(hi), [lo] "+r"(lo), [t] "=&r"(tt)
      : [d] "r"(d)
      : "t");
  *q = lo;
  *r = hi;
  *t = tt;
}

/* Signed 32 / 32: the dividend's sign extends into a high word; div0s sets
 * up Q, M and T; subc applies the sign to the dividend first and addc
 * corrects the quotient after (the manual's signed division sequence). */
static __attribute__((noinline)) void sdiv32(u32 x, u32 d, u32* q, u32* r, u32* t) {
  u32 hi, tt, zero = 0;
  __asm__ __volatile__(
      "mov %[x],%[hi]\n\t"
      "rotcl %[hi]\n\t"
      "subc %[hi],%[hi]\n\t"      /* hi = 0 or -1: the dividend's sign */
      "subc %[zero],%[x]\n\t"     /* one's complement form when negative */
      "div0s %[d],%[hi]\n\t"
      ".rept 32\n\t"
      "rotcl %[x]\n\t"
      "div1 %[d],%[hi]\n\t"
      ".endr\n\t"
      "rotcl %[x]\n\t"
      "addc %[zero],%[x]\n\t"     /* back to two's complement */
      "movt %[t]"
      : [hi] "=&r"(hi), [x] "+r"(x), [t] "=&r"(tt)
      : [d] "r"(d), [zero] "r"(zero)
      : "t");
  *q = x;
  *r = hi;
  *t = tt;
}

#endif
