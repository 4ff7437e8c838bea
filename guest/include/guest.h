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

/* Where the emulator build leaves its report: the word count, then the words.
 * Tests read it from main RAM after the program stops. */
#define GUEST_REPORT_ADDRESS 0x8CF00000u

/* Hands `count` result words to the test harness: written to standard output
 * under qemu-sh4, left in RAM at GUEST_REPORT_ADDRESS in the emulator. */
static inline void guest_report(const u32* words, int count) {
#ifdef GUEST_QEMU
  guest_syscall3(4 /* write */, 1, (int)words, count * 4);
#else
  volatile u32* out = (volatile u32*)GUEST_REPORT_ADDRESS;
  int i;
  out[0] = (u32)count;
  for (i = 0; i < count; ++i) out[1 + i] = words[i];
#endif
}

/* Leaves `count` result words in the first words of flash (seen through the
 * uncached P2 area), which the emulator writes back to "dc_flash.bin" at
 * exit: how a program run by the real program shows its results.  Nothing
 * under qemu-sh4, which has no flash. */
static inline void guest_flash_results(const u32* words, int count) {
#ifndef GUEST_QEMU
  volatile u32* flash = (volatile u32*)0xA0200000u;
  int i;
  for (i = 0; i < count; ++i) flash[i] = words[i];
#else
  (void)words;
  (void)count;
#endif
}

/* The bits of a single-precision float, as the tile accelerator's vertex
 * words take them. */
static inline u32 float_bits(float f) {
  union {
    float f;
    u32 u;
  } v;
  v.f = f;
  return v.u;
}

#endif
