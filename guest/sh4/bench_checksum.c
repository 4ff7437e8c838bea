/* Benchmark: a compute-bound checksum loop (bitwise CRC-32 and an
 * Adler-style sum over a 4 KB buffer, many passes).  Reports both sums so
 * that the benchmark can check the run as well as time it. */
#include "guest.h"

#define PASSES 160
/* Page-aligned: qemu retranslates code that shares a page with written data. */
static u8 buffer[4096] __attribute__((aligned(4096)));

int main(void) {
  u32 crc = 0xFFFFFFFF, a = 1, b = 0, x = 0x12345678;
  int pass, i, k;
  for (i = 0; i < (int)sizeof buffer; ++i) {
    x = x * 1103515245u + 12345u;
    buffer[i] = (u8)(x >> 16);
  }
  for (pass = 0; pass < PASSES; ++pass) {
    for (i = 0; i < (int)sizeof buffer; ++i) {
      crc ^= buffer[i];
      for (k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
      a += buffer[i];
      if (a >= 65521) a -= 65521;
      b += a;
      if (b >= 65521) b -= 65521;
    }
    buffer[pass] ^= (u8)crc;
  }
  {
    u32 result[2];
    result[0] = ~crc;
    result[1] = (b << 16) | a;
    guest_report(result, 2);
  }
  return 0;
}
