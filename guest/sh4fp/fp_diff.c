/* Floating-point arithmetic, comparisons, conversions and moves, run to the
 * same result words on the emulator's interpreter and under qemu-sh4.
 *
 * The interpreter rounds with the x87 unit, not with FPSCR.RM: toward zero
 * from the start of each 2,000-instruction slice, to nearest after the first
 * double-precision arithmetic instruction in it.  So each part arranges for
 * the x87 rounding to be the one its FPSCR.RM asks qemu for:
 *   - toward zero, single precision: run before any double-precision
 *     arithmetic, so every slice keeps rounding toward zero;
 *   - toward zero, double precision: before each instruction wait until a
 *     probe (float of 0x01000003: 0x4B800001 toward zero, 0x4B800002 to
 *     nearest) shows that a new slice has begun;
 *   - to nearest: one double-precision addition just before the instruction
 *     selects it; a slice boundary can still fall in between, but only once
 *     in any few hundred instructions, so of up to three runs two agree on
 *     the result rounded to nearest.
 * NaN results are reported as one value, since the two sides make different
 * NaN bit patterns, and no operand comes near the denormal range.
 */
#include "fp_ops.h"

#define N 40
#define PROBE_IN 0x01000003u
#define PROBE_ZERO 0x4B800001u

u32 fp_moves(u32* out, u32* buf);

static u32 out[4096];
static u32 n;
static u32 buf[16] __attribute__((aligned(8)));
static u32 failures;

static void put(u32 v) { out[n++] = v; }
static void put2(const u32* d) {
  out[n++] = d[0];
  out[n++] = d[1];
}

static void wait_for_round_to_zero(void) {
  u32 k;
  for (k = 0; k < 100000; ++k)
    if (s_float(FPSCR_RZ, PROBE_IN) == PROBE_ZERO) return;
  ++failures;
}

static void select_round_to_nearest(void) {
  static const u32 one[2] = {0x3FF00000, 0};
  u32 r[2];
  d_fadd(FPSCR_RN | FPSCR_PR, one, one, r);
}

typedef u32 (*single_binary)(u32, u32, u32);
typedef u32 (*single_unary)(u32, u32);
typedef void (*double_binary)(u32, const u32*, const u32*, u32*);

static u32 nearest_single(single_binary f, u32 a, u32 b) {
  u32 r1, r2;
  select_round_to_nearest();
  r1 = f(FPSCR_RN, a, b);
  select_round_to_nearest();
  r2 = f(FPSCR_RN, a, b);
  if (r1 == r2) return r1;
  select_round_to_nearest();
  return f(FPSCR_RN, a, b);
}

static u32 nearest_single_unary(single_unary f, u32 fpscr, u32 a) {
  u32 r1, r2;
  select_round_to_nearest();
  r1 = f(fpscr, a);
  select_round_to_nearest();
  r2 = f(fpscr, a);
  if (r1 == r2) return r1;
  select_round_to_nearest();
  return f(fpscr, a);
}

static void nearest_double(double_binary f, const u32* a, const u32* b, u32* r) {
  u32 r1[2], r2[2];
  const u32 d = FPSCR_RN | FPSCR_PR;
  select_round_to_nearest();
  f(d, a, b, r1);
  select_round_to_nearest();
  f(d, a, b, r2);
  if (r1[0] == r2[0] && r1[1] == r2[1]) {
    r[0] = r1[0];
    r[1] = r1[1];
    return;
  }
  select_round_to_nearest();
  f(d, a, b, r);
}

static u32 doubles[N][2];

/* fcnvds of doubles[index], in the shape of a single-operand wrapper */
static u32 fcnvds_rn(u32 fpscr, u32 index) { return d_fcnvds(fpscr, doubles[index]); }

int main(void) {
  static const single_binary single_ops[4] = {s_fadd, s_fsub, s_fmul, s_fdiv};
  static const double_binary double_ops[4] = {d_fadd, d_fsub, d_fmul, d_fdiv};
  u32 singles[N][2], ints[N];
  u32 r[2];
  int k, op;
  const u32 s = FPSCR_RZ, d = FPSCR_RZ | FPSCR_PR;

  for (k = 0; k < N; ++k) {
    singles[k][0] = rnd_single();
    singles[k][1] = (k & 7) == 3 ? singles[k][0] : rnd_single();
    rnd_double(doubles[k]);
    ints[k] = rnd_int();
  }

  /* Toward zero, single precision and the conversions: no double-precision
   * arithmetic anywhere in this part. */
  wait_for_round_to_zero();
  put(s_float(s, PROBE_IN));
  for (k = 0; k < N; ++k) {
    const u32 a = singles[k][0], b = singles[k][1];
    for (op = 0; op < 4; ++op) put(canon_single(single_ops[op](s, a, b)));
    put(canon_single(s_fsqrt(s, a & 0x7FFFFFFF)));
    put(s_fcmp_eq(s, a, b));
    put(s_fcmp_gt(s, a, b));
    put(s_float(s, ints[k]));
    put(s_ftrc(s, a));
    d_fcnvsd(d, a, r);
    put2(r);
    put(canon_single(d_fcnvds(d, doubles[k])));
    put(d_fcmp_eq(d, doubles[k], doubles[(k + 1) % N]));
    put(d_fcmp_gt(d, doubles[k], doubles[(k + 1) % N]));
    put(d_fcmp_eq(d, doubles[k], doubles[k]));
    d_float(d, ints[k], r);
    put2(r);
    put(d_ftrc(d, doubles[k]));
  }
  put(s_float(s, PROBE_IN));

  /* Toward zero, double-precision arithmetic: one instruction per slice. */
  for (k = 0; k < N; ++k) {
    const u32* a = doubles[k];
    const u32* b = doubles[(k + 7) % N];
    u32 root[2];
    for (op = 0; op < 4; ++op) {
      wait_for_round_to_zero();
      double_ops[op](d, a, b, r);
      canon_double(r);
      put2(r);
    }
    root[0] = a[0] & 0x7FFFFFFF;
    root[1] = a[1];
    wait_for_round_to_zero();
    d_fsqrt(d, root, root, r);
    canon_double(r);
    put2(r);
  }

  /* To nearest. */
  for (k = 0; k < N; ++k) {
    const u32 a = singles[k][0], b = singles[k][1];
    u32 root[2];
    for (op = 0; op < 4; ++op) put(canon_single(nearest_single(single_ops[op], a, b)));
    put(canon_single(nearest_single_unary(s_fsqrt, FPSCR_RN, a & 0x7FFFFFFF)));
    put(nearest_single_unary(s_float, FPSCR_RN, ints[k]));
    put(canon_single(nearest_single_unary(fcnvds_rn, FPSCR_RN | FPSCR_PR, (u32)k)));
    for (op = 0; op < 4; ++op) {
      nearest_double(double_ops[op], doubles[k], doubles[(k + 3) % N], r);
      canon_double(r);
      put2(r);
    }
    root[0] = doubles[k][0] & 0x7FFFFFFF;
    root[1] = doubles[k][1];
    nearest_double(d_fsqrt, root, root, r);
    canon_double(r);
    put2(r);
  }

  n += fp_moves(&out[n], buf);
  put(failures);
  guest_report(out, (int)n);
  return 0;
}
