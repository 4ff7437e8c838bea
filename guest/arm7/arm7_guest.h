/* Helpers shared by the ARM7 guest programs. */
#ifndef ARM7_GUEST_H
#define ARM7_GUEST_H

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

/* A Linux system call through svc 0, number in r7 (EABI). */
static inline int guest_syscall3(int nr, int a, int b, int c) {
  register int r0 __asm__("r0") = a;
  register int r1 __asm__("r1") = b;
  register int r2 __asm__("r2") = c;
  register int r7 __asm__("r7") = nr;
  __asm__ __volatile__("svc 0" : "+r"(r0) : "r"(r1), "r"(r2), "r"(r7) : "memory");
  return r0;
}

/* Hands `count` result words to the runner: written to standard output. */
static inline void guest_report(const u32* words, int count) {
  guest_syscall3(4 /* write */, 1, (int)words, count * 4);
}

#endif
