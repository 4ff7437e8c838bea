/* Integer, logic, shift and multiply instructions on edge and random
 * operands, for the instructions whose results qemu-sh4 gives correctly:
 * the host test compares this program's records under our interpreter and
 * under qemu-sh4 word for word. */
/* Built without optimisation: GCC 12's SH back end (its T-bit combining
 * pass) drops the tst of plain "x == 0" tests at -O1 and above, and this
 * program's control flow has to be what the source says. */
#pragma GCC optimize("O0")
#include "int_driver.h"

INT_ALU_OPS(INT_DEFINE)

#define INT_RUN(id, kind, text) run_op(OP_##id, #kind, f_##id, 0, 1);

int main(void) {
  INT_ALU_OPS(INT_RUN)
  guest_report(out, records * INT_RECORD_WORDS);
  return 0;
}
