/* One floating-point instruction at a time, with an explicit FPSCR.
 *
 * Each wrapper saves FPSCR, loads the one it is given, moves its operands in
 * through FPUL (raw bits, whatever PR and SZ are), runs the instruction and
 * moves the result out the same way, then restores FPSCR.  Single operands
 * sit in FR2 (the destination, FRn) and FR3 (FRm); double operands in DR2
 * (DRn) and DR4 (DRm).  No C floating-point type is used anywhere, so the
 * compiler emits no FPU instruction of its own.
 *
 * Also here: the operand generator shared by the programs of this folder.
 */
#ifndef FP_OPS_H
#define FP_OPS_H

#include "guest.h"

/* FPSCR values: DN set, SZ = FR = 0. */
#define FPSCR_RN 0x00040000u /* single, round to nearest */
/* Differs from FPSCR_RN only in bit 0, the low bit of the RM field; OR-ing in FPSCR_PR gives
   0x00080001, double precision rounded toward zero. */
#define FPSCR_RZ 0x00040001u /* single, round to zero */
/* Every d_ wrapper needs this bit: dr2 and dr4 encode the same register numbers as fr2 and fr4, so
   with PR clear the instruction would act on the singles FR2 and FR4 instead of the pairs. */
#define FPSCR_PR 0x00080000u /* add for double precision */

/* FRn = FRn op FRm */
#define FP_SINGLE_BINARY(name, insn)                                     \
  static u32 name(u32 fpscr, u32 a, u32 b) {                            \
    u32 r, saved;                                                       \
    __asm__ __volatile__("sts fpscr, %1\n\t"                            \
                         "lds %2, fpscr\n\t"                            \
                         "lds %3, fpul\n\tfsts fpul, fr2\n\t"           \
                         "lds %4, fpul\n\tfsts fpul, fr3\n\t" insn      \
                         "\n\t"                                         \
                         "flds fr2, fpul\n\tsts fpul, %0\n\t"           \
                         "lds %1, fpscr"                                \
                         : "=&r"(r), "=&r"(saved)                       \
                         : "r"(fpscr), "r"(a), "r"(b)                   \
                         : "fr2", "fr3", "fpul");                       \
    return r;                                                           \
  }

/* FRn = op FRn */
#define FP_SINGLE_UNARY(name, insn)                                      \
  static u32 name(u32 fpscr, u32 a) {                                   \
    u32 r, saved;                                                       \
    __asm__ __volatile__("sts fpscr, %1\n\t"                            \
                         "lds %2, fpscr\n\t"                            \
                         "lds %3, fpul\n\tfsts fpul, fr2\n\t" insn      \
                         "\n\t"                                         \
                         "flds fr2, fpul\n\tsts fpul, %0\n\t"           \
                         "lds %1, fpscr"                                \
                         : "=&r"(r), "=&r"(saved)                       \
                         : "r"(fpscr), "r"(a)                           \
                         : "fr2", "fpul");                              \
    return r;                                                           \
  }

/* T after comparing FR2 (a) with FR3 (b) */
#define FP_SINGLE_COMPARE(name, insn)                                    \
  static u32 name(u32 fpscr, u32 a, u32 b) {                            \
    u32 r, saved;                                                       \
    __asm__ __volatile__("sts fpscr, %1\n\t"                            \
                         "lds %2, fpscr\n\t"                            \
                         "lds %3, fpul\n\tfsts fpul, fr2\n\t"           \
                         "lds %4, fpul\n\tfsts fpul, fr3\n\t" insn      \
                         "\n\t"                                         \
                         "movt %0\n\t"                                  \
                         "lds %1, fpscr"                                \
                         : "=&r"(r), "=&r"(saved)                       \
                         : "r"(fpscr), "r"(a), "r"(b)                   \
                         : "fr2", "fr3", "fpul", "t");                  \
    return r;                                                           \
  }

/* DRn = DRn op DRm; the result's words in out[0] (high), out[1] (low) */
#define FP_DOUBLE_BINARY(name, insn)                                           \
  static void name(u32 fpscr, const u32* a, const u32* b, u32* out) {          \
    u32 hi, lo, saved;                                                        \
    __asm__ __volatile__("sts fpscr, %2\n\t"                                  \
                         "lds %3, fpscr\n\t"                                  \
                         "lds %4, fpul\n\tfsts fpul, fr2\n\t"                 \
                         "lds %5, fpul\n\tfsts fpul, fr3\n\t"                 \
                         "lds %6, fpul\n\tfsts fpul, fr4\n\t"                 \
                         "lds %7, fpul\n\tfsts fpul, fr5\n\t" insn            \
                         "\n\t"                                               \
                         "flds fr2, fpul\n\tsts fpul, %0\n\t"                 \
                         "flds fr3, fpul\n\tsts fpul, %1\n\t"                 \
                         "lds %2, fpscr"                                      \
                         : "=&r"(hi), "=&r"(lo), "=&r"(saved)                 \
                         : "r"(fpscr), "r"(a[0]), "r"(a[1]), "r"(b[0]),      \
                           "r"(b[1])                                          \
                         : "fr2", "fr3", "fr4", "fr5", "fpul");               \
    out[0] = hi;                                                              \
    out[1] = lo;                                                              \
  }

/* T after comparing DR2 (a) with DR4 (b) */
#define FP_DOUBLE_COMPARE(name, insn)                                          \
  static u32 name(u32 fpscr, const u32* a, const u32* b) {                     \
    u32 r, saved;                                                             \
    __asm__ __volatile__("sts fpscr, %1\n\t"                                  \
                         "lds %2, fpscr\n\t"                                  \
                         "lds %3, fpul\n\tfsts fpul, fr2\n\t"                 \
                         "lds %4, fpul\n\tfsts fpul, fr3\n\t"                 \
                         "lds %5, fpul\n\tfsts fpul, fr4\n\t"                 \
                         "lds %6, fpul\n\tfsts fpul, fr5\n\t" insn            \
                         "\n\t"                                               \
                         "movt %0\n\t"                                        \
                         "lds %1, fpscr"                                      \
                         : "=&r"(r), "=&r"(saved)                             \
                         : "r"(fpscr), "r"(a[0]), "r"(a[1]), "r"(b[0]),      \
                           "r"(b[1])                                          \
                         : "fr2", "fr3", "fr4", "fr5", "fpul", "t");          \
    return r;                                                                 \
  }

/* Operands follow the SH form op FRm,FRn, with FRn as destination and left operand, so s_fsub(f,
   a, b) gives a - b, s_fdiv gives a / b and the compares report a == b and a > b; the d_ versions
   read the same way. d_fsqrt keeps the binary signature and ignores b. */
FP_SINGLE_BINARY(s_fadd, "fadd fr3, fr2")
FP_SINGLE_BINARY(s_fsub, "fsub fr3, fr2")
FP_SINGLE_BINARY(s_fmul, "fmul fr3, fr2")
FP_SINGLE_BINARY(s_fdiv, "fdiv fr3, fr2")
FP_SINGLE_UNARY(s_fsqrt, "fsqrt fr2")
FP_SINGLE_UNARY(s_fabs, "fabs fr2")
FP_SINGLE_UNARY(s_fneg, "fneg fr2")
FP_SINGLE_COMPARE(s_fcmp_eq, "fcmp/eq fr3, fr2")
FP_SINGLE_COMPARE(s_fcmp_gt, "fcmp/gt fr3, fr2")
FP_DOUBLE_BINARY(d_fadd, "fadd dr4, dr2")
FP_DOUBLE_BINARY(d_fsub, "fsub dr4, dr2")
FP_DOUBLE_BINARY(d_fmul, "fmul dr4, dr2")
FP_DOUBLE_BINARY(d_fdiv, "fdiv dr4, dr2")
FP_DOUBLE_BINARY(d_fsqrt, "fsqrt dr2")
FP_DOUBLE_COMPARE(d_fcmp_eq, "fcmp/eq dr4, dr2")
FP_DOUBLE_COMPARE(d_fcmp_gt, "fcmp/gt dr4, dr2")

/* float FPUL,FR2: the integer i rounded to single */
static u32 s_float(u32 fpscr, u32 i) {
  /* Both outputs are early-clobber because saved is written by the first sts before the lds lines
     read fpscr and i; sharing a register with either input would overwrite it. */
  u32 r, saved;
  /* float reads FPUL as a signed 32-bit integer, so no fsts is needed on the way in; i = 1 gives
     0x3F800000 and i = 0xFFFFFFFF gives 0xBF800000. */
  __asm__ __volatile__(
      "sts fpscr, %1\n\t"
      "lds %2, fpscr\n\t"
      "lds %3, fpul\n\t"
      "float fpul, fr2\n\t"
      "flds fr2, fpul\n\tsts fpul, %0\n\t"
      "lds %1, fpscr"
      : "=&r"(r), "=&r"(saved)
      : "r"(fpscr), "r"(i)
      : "fr2", "fpul");
  return r;
}

/* ftrc FR2,FPUL */
static u32 s_ftrc(u32 fpscr, u32 a) {
  /* ftrc truncates toward zero whatever RM says: a = 0x40600000 (3.5) gives 3, and 0xC0600000
     (-3.5) gives 0xFFFFFFFD (-3). */
  u32 r, saved;
  __asm__ __volatile__(
      "sts fpscr, %1\n\t"
      "lds %2, fpscr\n\t"
      "lds %3, fpul\n\tfsts fpul, fr2\n\t"
      "ftrc fr2, fpul\n\t"
      "sts fpul, %0\n\t"
      "lds %1, fpscr"
      : "=&r"(r), "=&r"(saved)
      : "r"(fpscr), "r"(a)
      : "fr2", "fpul");
  return r;
}

/* float FPUL,DR2 */
static void d_float(u32 fpscr, u32 i, u32* out) {
  /* out[0] is FR2, the high word of DR2, and out[1] is FR3, the same hi/lo order that rnd_double
     and canon_double use; fpscr must have PR set, and i = 1 gives {0x3FF00000, 0}. */
  u32 hi, lo, saved;
  __asm__ __volatile__(
      "sts fpscr, %2\n\t"
      "lds %3, fpscr\n\t"
      "lds %4, fpul\n\t"
      "float fpul, dr2\n\t"
      "flds fr2, fpul\n\tsts fpul, %0\n\t"
      "flds fr3, fpul\n\tsts fpul, %1\n\t"
      "lds %2, fpscr"
      : "=&r"(hi), "=&r"(lo), "=&r"(saved)
      : "r"(fpscr), "r"(i)
      : "fr2", "fr3", "fpul");
  out[0] = hi;
  out[1] = lo;
}

/* ftrc DR2,FPUL */
static u32 d_ftrc(u32 fpscr, const u32* a) {
  /* a[0] goes to FR2 and a[1] to FR3, so DR2 holds the double high word first; it truncates like
     s_ftrc, e.g. {0x400C0000, 0} (3.5) gives 3. */
  u32 r, saved;
  __asm__ __volatile__(
      "sts fpscr, %1\n\t"
      "lds %2, fpscr\n\t"
      "lds %3, fpul\n\tfsts fpul, fr2\n\t"
      "lds %4, fpul\n\tfsts fpul, fr3\n\t"
      "ftrc dr2, fpul\n\t"
      "sts fpul, %0\n\t"
      "lds %1, fpscr"
      : "=&r"(r), "=&r"(saved)
      : "r"(fpscr), "r"(a[0]), "r"(a[1])
      : "fr2", "fr3", "fpul");
  return r;
}

/* fcnvsd FPUL,DR2: the single a widened */
static void d_fcnvsd(u32 fpscr, u32 a, u32* out) {
  /* Widening is exact for ordinary values, so RM has no effect: a = 0x3F800000 gives {0x3FF00000,
     0}. */
  u32 hi, lo, saved;
  __asm__ __volatile__(
      "sts fpscr, %2\n\t"
      "lds %3, fpscr\n\t"
      "lds %4, fpul\n\t"
      "fcnvsd fpul, dr2\n\t"
      "flds fr2, fpul\n\tsts fpul, %0\n\t"
      "flds fr3, fpul\n\tsts fpul, %1\n\t"
      "lds %2, fpscr"
      : "=&r"(hi), "=&r"(lo), "=&r"(saved)
      : "r"(fpscr), "r"(a)
      : "fr2", "fr3", "fpul");
  out[0] = hi;
  out[1] = lo;
}

/* fcnvds DR2,FPUL: the double a rounded to single */
static u32 d_fcnvds(u32 fpscr, const u32* a) {
  /* The fraction is cut to 23 bits by RM: {0x3FF00000, 0x18000000} lies above halfway between
     0x3F800000 and 0x3F800001, so round to nearest gives 0x3F800001 and round to zero 0x3F800000,
     while {0x3FF00000, 0x20000000} is exactly 0x3F800001. */
  u32 r, saved;
  __asm__ __volatile__(
      "sts fpscr, %1\n\t"
      "lds %2, fpscr\n\t"
      "lds %3, fpul\n\tfsts fpul, fr2\n\t"
      "lds %4, fpul\n\tfsts fpul, fr3\n\t"
      "fcnvds dr2, fpul\n\t"
      "sts fpul, %0\n\t"
      "lds %1, fpscr"
      : "=&r"(r), "=&r"(saved)
      : "r"(fpscr), "r"(a[0]), "r"(a[1])
      : "fr2", "fr3", "fpul");
  return r;
}

/* ---- operands ---------------------------------------------------------- */

static u32 rng_state = 0x9E3779B9u;

/* The 13/17/5 xorshift on one static state: a nonzero state never becomes zero and the sequence is
   fixed. Each rnd_* below calls rnd a number of times that depends on the draw, so adding or
   reordering any call changes every later operand. */
static u32 rnd(void) {
  rng_state ^= rng_state << 13;
  rng_state ^= rng_state >> 17;
  rng_state ^= rng_state << 5;
  return rng_state;
}

/* Singles that stay clear of the denormal range in every operation below
 * (the two sides treat denormals differently by design), with some edges. */
static const u32 single_edges[] = {
    0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x7F800000, 0xFF800000,
    0x7F7FFFFF, 0xFF7FFFFF, 0x4B800001, 0x3EAAAAAB, 0x4F000000, 0xCF000000,
    0x4EFFFFFF, 0xCF000001, 0x4F32D05E, 0x40200000, 0xC0200000, 0x3F7FFFFF,
};

/* The biased exponent 107 + (k >> 8) % 41 spans 107..147, that is 127 ± 20; a remainder of 20
   gives 127, a magnitude in [1, 2). Sign and fraction come from two further rnd calls. */
static u32 rnd_single(void) {
  /* k does double duty: its low 4 bits choose an edge one time in 16, bits 4 and up index the 18
     edges, and bits 8 and up pick the exponent. */
  u32 k = rnd();
  if ((k & 15) == 0) return single_edges[(k >> 4) % (sizeof single_edges / 4)];
  /* exponent within 2^-20 .. 2^20 */
  return (rnd() & 0x80000000u) | ((107 + (k >> 8) % 41) << 23) | (rnd() & 0x7FFFFF);
}

/* Each entry is {high word, low word}, the order the d_ wrappers load; sizeof double_edges / 8
   counts the pairs. */
static const u32 double_edges[][2] = {
    {0x00000000, 0x00000000}, {0x80000000, 0x00000000}, {0x3FF00000, 0x00000000},
    {0xBFF00000, 0x00000000}, {0x7FF00000, 0x00000000}, {0xFFF00000, 0x00000000},
    {0x41DFFFFF, 0xFFC00000}, {0xC1E00000, 0x00000000}, {0x41E00000, 0x00000000},
    {0xC1E00000, 0x00200000}, {0x3FD55555, 0x55555555}, {0x41700000, 0x30000000},
    {0x7E37E43C, 0x8800759C}, {0xFE37E43C, 0x8800759C}, {0x47EFFFFF, 0xF0000000},
};

/* d[0] gets the sign, the 11-bit exponent and the top 20 fraction bits, d[1] the low 32; the
   biased exponent 983 + (k >> 8) % 81 spans 983..1063, 1023 ± 40, so a remainder of 40 gives a
   value in [1, 2). */
static void rnd_double(u32* d) {
  u32 k = rnd();
  if ((k & 15) == 0) {
    const u32* e = double_edges[(k >> 4) % (sizeof double_edges / 8)];
    d[0] = e[0];
    d[1] = e[1];
    return;
  }
  /* exponent within 2^-40 .. 2^40 */
  d[0] = (rnd() & 0x80000000u) | ((983 + (k >> 8) % 81) << 20) | (rnd() & 0xFFFFF);
  d[1] = rnd();
}

static const u32 int_edges[] = {0, 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x01000003,
                                0xFEFFFFFD, 0x00FFFFFF, 0x01000001, 0x7FFFFFC0};

static u32 rnd_int(void) {
  u32 k = rnd();
  /* Bits 0-2 of k make the one-in-8 choice and (k >> 3) % 10 picks among the edges. */
  if ((k & 7) == 0) return int_edges[(k >> 3) % (sizeof int_edges / 4)];
  /* The shift is the top five bits of k, 0..31, so a shift of 31 leaves only 0 or 1 and a shift of
     0 the full word, spreading results over all bit lengths instead of clustering near 2^32. */
  return rnd() >> (k >> 27); /* every magnitude */
}

/* One NaN for all: the two sides make different NaN bit patterns. */
static u32 canon_single(u32 r) {
  /* Only NaNs have a magnitude above 0x7F800000 (exponent all ones, fraction nonzero); both
     infinities equal it and pass through, and a NaN of either sign, such as 0xFFC00000, becomes
     0x7FFFFFFF. */
  return (r & 0x7FFFFFFFu) > 0x7F800000u ? 0x7FFFFFFFu : r;
}

static void canon_double(u32* d) {
  u32 hi = d[0] & 0x7FFFFFFFu;
  /* A double NaN has exponent all ones and a nonzero fraction, which sits either in the high
     word's 20 bits (hi above 0x7FF00000) or in d[1]; {0x7FF00000, 0} and its negative are
     infinities and stay as they are. */
  if (hi > 0x7FF00000u || (hi == 0x7FF00000u && d[1] != 0)) {
    d[0] = 0x7FFFFFFFu;
    d[1] = 0xFFFFFFFFu;
  }
}

#endif
