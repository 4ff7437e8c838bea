/* The integer instructions where qemu-sh4 7.2 is wrong (the T bit of rotl
 * and rotr, addv, subv, div1 with a zero divisor or with m = n, the
 * multiply-accumulates with S = 1, mac.w): the host test recomputes every
 * record with a model of the architecture.  Never run under qemu (mac.w at
 * addresses 2 mod 4 is a bus error there). */
/* Built without optimisation: GCC 12's SH back end (its T-bit combining
 * pass) drops the tst of plain "x == 0" tests at -O1 and above, and this
 * program's control flow has to be what the source says. */
#pragma GCC optimize("O0")
#include "int_driver.h"

INT_MODEL_OPS(INT_DEFINE)

#define INT_RUN(id, kind, text) run_op(OP_##id, #kind, f_##id, 1, 0);

int main(void) {
  INT_MODEL_OPS(INT_RUN)
  guest_report(out, records * INT_RECORD_WORDS);
  return 0;
}
