/* Calls every system-call vector the way a console program does (JSR
 * through the vector word) and reports what came back.  The test sets the
 * flash contents and the disc image, and leaves at PARAMS the FAD and size
 * of a known file of the image.  Runs in the emulator only: the vectors
 * mean nothing to qemu-sh4. */
#pragma GCC optimize("O0")
#include "guest.h"

#define PARAMS ((volatile u32*)0x8CE00000u)
#define VECTOR(a) (*(volatile u32*)(a))

typedef int (*bios_fn)(int, int, int, int);

static int call(u32 vector, int r4, int r5, int r6, int r7) {
  return ((bios_fn)VECTOR(vector))(r4, r5, r6, r7);
}

/* jump_with_pr(target, pr): jumps to target with PR = pr; the code at pr
 * must come back to the caller through the word at 0x8C000018. */
extern int jump_with_pr(u32 target, u32 pr);

static u32 out[96];
static int n;
static u32 buffer[2048 / 4 * 4] __attribute__((aligned(32)));
static u32 toc[102];

static void put(u32 v) { out[n++] = v; }

static u32 sum(const u32* p, int words) {
  u32 s = 0;
  int i;
  for (i = 0; i < words; ++i) s = s * 31 + p[i];
  return s;
}

int main(void) {
  int i, id;
  u32 block[4];

  /* System information. */
  put(call(0x8C0000B0, 0, 0, 0, 0));
  put(call(0x8C0000B0, 0, 0, 0, 3));

  /* Flash partitions 0-5 and reads. */
  for (i = 0; i <= 5; ++i) {
    buffer[0] = buffer[1] = 0xCCCCCCCC;
    put(call(0x8C0000B8, i, (int)buffer, 0, 0));
    put(buffer[0]);
    put(buffer[1]);
  }
  put(call(0x8C0000B8, 0x1A000, (int)buffer, 0x2000, 1));
  put(sum(buffer, 0x2000 / 4));
  put(buffer[0]);
  put(call(0x8C0000B8, 0x1E001, (int)buffer, 0x2000, 1));
  put(call(0x8C0000B8, 0xFFFFFF00, (int)buffer, 0x200, 1));

  /* GD-ROM: init, table of contents, volume descriptor, a known file. */
  id = call(0x8C0000BC, 24, 0, 0, 0);
  put(id);
  put(call(0x8C0000BC, id, 0, 0, 1));
  block[0] = 0;
  block[1] = (u32)toc;
  put(call(0x8C0000BC, 19, (int)block, 0, 0));
  put(toc[0]);
  put(toc[1]);
  put(toc[99]);
  put(toc[100]);
  put(toc[101]);
  block[0] = 166;
  block[1] = 1;
  block[2] = (u32)buffer;
  put(call(0x8C0000BC, 16, (int)block, 0, 0));
  put(buffer[0]);
  put(buffer[1]);
  put(sum(buffer, 512));
  block[0] = PARAMS[0];
  block[1] = PARAMS[1];
  block[2] = (u32)buffer;
  put(call(0x8C0000BC, 16, (int)block, 0, 0));
  put(sum(buffer, PARAMS[2] / 4));
  /* A read that would run past the end of RAM is refused. */
  block[0] = 150;
  block[1] = 0x1000;
  block[2] = 0x8CFFF000;
  put(call(0x8C0000BC, 16, (int)block, 0, 0));
  put(call(0x8C0000BC, 99, (int)block, 0, 0));

  /* Drive, sector mode, misc. */
  buffer[0] = buffer[1] = 0;
  put(call(0x8C0000BC, (int)buffer, 0, 0, 4));
  put(buffer[0]);
  put(buffer[1]);
  buffer[0] = 1;
  put(call(0x8C0000BC, (int)buffer, 0, 0, 10));
  put(buffer[1]);
  put(buffer[2]);
  put(buffer[3]);
  put(call(0x8C0000BC, 0, 0, -1, 1));
  call(0x8C0000E0, 1, 0, 0, 0);
  put(0xE0E0E0E0);

  /* The reset return address is no call: code placed there runs. */
  REG16(0x8C000004) = 0x000B; /* rts */
  REG16(0x8C000006) = 0xE07B; /* mov #123, r0 (the slot) */
  put(((int (*)(void))0x8C000004)());

  /* A call whose PR lies in the call range: the code at PR runs. */
  REG16(0x8C000010) = 0xD001; /* mov.l @(4,pc), r0: the word at 0x8C000018 */
  REG16(0x8C000012) = 0x402B; /* jmp @r0 */
  REG16(0x8C000014) = 0x0009; /* nop */
  REG16(0x8C000016) = 0x0009;
  put(jump_with_pr(0x8C0000B4, 0x8C000010));
  /* ... and PR at the call itself. */
  put(jump_with_pr(0x8C000010, 0x8C000010));

  put(n);
  guest_report(out, n);
  return 0;
}
