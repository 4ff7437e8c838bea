/* Benchmark: sorting.  Fills an array from a fixed-seed generator and
 * sorts it with heapsort, several rounds; reports a checksum of the sorted
 * array and whether it came out in order. */
#include "guest.h"

#define COUNT 4096
#define ROUNDS 40
/* Page-aligned: qemu retranslates code that shares a page with written data. */
static u32 data[COUNT] __attribute__((aligned(4096)));

static void sift(u32* a, int start, int end) {
  int root = start;
  while (2 * root + 1 <= end) {
    int child = 2 * root + 1;
    if (child + 1 <= end && a[child] < a[child + 1]) ++child;
    if (a[root] < a[child]) {
      u32 t = a[root];
      a[root] = a[child];
      a[child] = t;
      root = child;
    } else {
      return;
    }
  }
}

static void heapsort(u32* a, int n) {
  int start, end;
  for (start = (n - 2) / 2; start >= 0; --start) sift(a, start, n - 1);
  for (end = n - 1; end > 0; --end) {
    u32 t = a[end];
    a[end] = a[0];
    a[0] = t;
    sift(a, 0, end - 1);
  }
}

int main(void) {
  u32 x = 0xC0FFEE11u, sum = 0, ordered = 1;
  int round, i;
  for (round = 0; round < ROUNDS; ++round) {
    for (i = 0; i < COUNT; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      data[i] = x;
    }
    heapsort(data, COUNT);
    for (i = 0; i < COUNT; ++i) {
      sum = sum * 31 + data[i];
      if (i && data[i - 1] > data[i]) ordered = 0;
    }
  }
  {
    u32 result[2];
    result[0] = sum;
    result[1] = ordered;
    guest_report(result, 2);
  }
  return 0;
}
