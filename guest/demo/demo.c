/* The bundled demo program.  It grows as the console's devices come to life;
 * for now it computes in RAM and leaves its results there. */
#include "guest.h"

volatile u32 demo_results[4];

static u32 fib(u32 n) {
  u32 a = 0, b = 1;
  while (n--) {
    u32 t = a + b;
    a = b;
    b = t;
  }
  return a;
}

int main(void) {
  demo_results[0] = fib(24);
  demo_results[1] = 0x600DF00D;
  return (int)demo_results[0];
}
