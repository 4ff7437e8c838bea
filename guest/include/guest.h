/* Helpers shared by the guest programs. */
#ifndef GUEST_H
#define GUEST_H

typedef unsigned int u32;
typedef unsigned short u16;
typedef unsigned char u8;

#define REG32(a) (*(volatile u32*)(a))
#define REG16(a) (*(volatile u16*)(a))
#define REG8(a) (*(volatile u8*)(a))

#ifdef GUEST_QEMU
static inline int guest_syscall3(int nr, int a, int b, int c) {
  register int r3 __asm__("r3") = nr;
  register int r4 __asm__("r4") = a;
  register int r5 __asm__("r5") = b;
  register int r6 __asm__("r6") = c;
  __asm__ __volatile__("trapa #0x13" : "+r"(r3) : "r"(r4), "r"(r5), "r"(r6) : "memory", "t");
  return r3;
}
#endif

#endif
