/* The branch instructions with ordinary delay slots (int_branch.S); the
 * host test compares the words under our interpreter and qemu-sh4. */
/* Built without optimisation: GCC 12's SH back end (its T-bit combining
 * pass) drops the tst of plain "x == 0" tests at -O1 and above, and this
 * program's control flow has to be what the source says. */
#pragma GCC optimize("O0")
#include "guest.h"

int branch_tests(u32* out);

/* Page-aligned: qemu-sh4 retranslates code that shares a page with written data. */
static u32 out[256] __attribute__((aligned(4096)));

int main(void) {
  int n = branch_tests(out);
  guest_report(out, n);
  return 0;
}
