/* The tone of sine_tone.h, then an endless loop.  main never returns. */
#include "sine_tone.h"

int main(void) {
#ifndef GUEST_QEMU
  start_sine_tone();
  for (;;) {
  }
#endif
  return 0;
}
