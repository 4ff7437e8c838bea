/* Floating-point operations on generated operands, one record each, for
 * qemu-sh4: the test replays every record on the emulator's handlers with
 * the x87 rounding that matches the record's FPSCR.RM.
 *
 * Record (8 words): operation, FPSCR, four operand words, two result words.
 * Single operations: operands FRn, FRm (or FPUL); result FRn, T or FPUL.
 * Double operations: operands DRn (high, low), DRm (high, low); result DRn
 * (high, low), T or FPUL.  Results are raw: NaNs are compared as a class by
 * the test, since the two sides make different NaN bit patterns.
 */
#include "fp_ops.h"

enum {
  OP_FADD_S = 1, OP_FSUB_S, OP_FMUL_S, OP_FDIV_S, OP_FSQRT_S, OP_FCMPEQ_S,
  OP_FCMPGT_S, OP_FLOAT_S, OP_FTRC_S, OP_FCNVSD, OP_FCNVDS, OP_FADD_D,
  OP_FSUB_D, OP_FMUL_D, OP_FDIV_D, OP_FSQRT_D, OP_FCMPEQ_D, OP_FCMPGT_D,
  OP_FLOAT_D, OP_FTRC_D, OP_COUNT
};

#define PER_OP 100
#define RECORD 8
static u32 out[2 * (OP_COUNT - 1) * PER_OP * RECORD];
static u32 n;

static void record(u32 op, u32 fpscr, u32 i0, u32 i1, u32 i2, u32 i3, u32 o0, u32 o1) {
  u32* r = &out[n];
  r[0] = op;
  r[1] = fpscr;
  r[2] = i0;
  r[3] = i1;
  r[4] = i2;
  r[5] = i3;
  r[6] = o0;
  r[7] = o1;
  n += RECORD;
}

int main(void) {
  static const u32 modes[2] = {FPSCR_RN, FPSCR_RZ};
  int mode, k;
  for (mode = 0; mode < 2; ++mode) {
    const u32 s = modes[mode], d = modes[mode] | FPSCR_PR;
    for (k = 0; k < PER_OP; ++k) {
      u32 a = rnd_single(), b = rnd_single(), i = rnd_int();
      u32 x[2], y[2], r[2];
      rnd_double(x);
      rnd_double(y);
      /* equal operands now and then, for the comparisons */
      if ((k & 7) == 3) b = a;
      if ((k & 7) == 5) {
        y[0] = x[0];
        y[1] = x[1];
      }

      record(OP_FADD_S, s, a, b, 0, 0, s_fadd(s, a, b), 0);
      record(OP_FSUB_S, s, a, b, 0, 0, s_fsub(s, a, b), 0);
      record(OP_FMUL_S, s, a, b, 0, 0, s_fmul(s, a, b), 0);
      record(OP_FDIV_S, s, a, b, 0, 0, s_fdiv(s, a, b), 0);
      record(OP_FSQRT_S, s, a & 0x7FFFFFFF, 0, 0, 0, s_fsqrt(s, a & 0x7FFFFFFF), 0);
      record(OP_FCMPEQ_S, s, a, b, 0, 0, s_fcmp_eq(s, a, b), 0);
      record(OP_FCMPGT_S, s, a, b, 0, 0, s_fcmp_gt(s, a, b), 0);
      record(OP_FLOAT_S, s, i, 0, 0, 0, s_float(s, i), 0);
      record(OP_FTRC_S, s, a, 0, 0, 0, s_ftrc(s, a), 0);
      d_fcnvsd(d, a, r);
      record(OP_FCNVSD, d, a, 0, 0, 0, r[0], r[1]);
      record(OP_FCNVDS, d, x[0], x[1], 0, 0, d_fcnvds(d, x), 0);

      d_fadd(d, x, y, r);
      record(OP_FADD_D, d, x[0], x[1], y[0], y[1], r[0], r[1]);
      d_fsub(d, x, y, r);
      record(OP_FSUB_D, d, x[0], x[1], y[0], y[1], r[0], r[1]);
      d_fmul(d, x, y, r);
      record(OP_FMUL_D, d, x[0], x[1], y[0], y[1], r[0], r[1]);
      d_fdiv(d, x, y, r);
      record(OP_FDIV_D, d, x[0], x[1], y[0], y[1], r[0], r[1]);
      x[0] &= 0x7FFFFFFF;
      d_fsqrt(d, x, x, r);
      record(OP_FSQRT_D, d, x[0], x[1], 0, 0, r[0], r[1]);
      if (k & 1) x[0] |= 0x80000000;
      record(OP_FCMPEQ_D, d, x[0], x[1], y[0], y[1], d_fcmp_eq(d, x, y), 0);
      record(OP_FCMPGT_D, d, x[0], x[1], y[0], y[1], d_fcmp_gt(d, x, y), 0);
      d_float(d, i, r);
      record(OP_FLOAT_D, d, i, 0, 0, 0, r[0], r[1]);
      record(OP_FTRC_D, d, x[0], x[1], 0, 0, d_ftrc(d, x), 0);
    }
  }
  guest_report(out, (int)n);
  return 0;
}
