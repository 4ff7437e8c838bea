/* Does nothing: the benchmark times it to take qemu-sh4's start-up and exit
 * out of the other programs' times. */
#include "guest.h"

int main(void) {
  guest_report(0, 0);
  return 0;
}
