/* One pattern, written with plain stores, then carried four ways: store
 * queues to RAM through QACR, store queues through the UTLB (MMUCR.AT),
 * channel-2 DMA into texture memory (read back at 0xA4000000, after status
 * bit 19 and the controller's interrupt 0x680), and G2 channel 0 into sound
 * RAM (read back with dword loads at 0xA0800000).  Each path's data is
 * reported.  Under qemu-sh4 every path is a plain copy, so the report there
 * is what the paths must give.  The emulator build also leaves at
 * 0x8CE00000: handler entries, the last INTEVT, then status bit 19 seen,
 * status bit 15 seen and CHCR2 after the transfer. */
#pragma GCC optimize("O0")
#include "guest.h"

#define WORDS 64 /* 256 bytes: eight 32-byte blocks */

static u32 pattern[WORDS] __attribute__((aligned(4096)));
static u32 via_qacr[WORDS] __attribute__((aligned(32)));
static u32 via_utlb[WORDS] __attribute__((aligned(32)));
static u32 out[4 * WORDS];

#ifdef GUEST_QEMU
static void copy_plain(volatile u32* to) {
  int i;
  for (i = 0; i < WORDS; ++i) to[i] = pattern[i];
}
static u32 texture_copy[WORDS], sound_copy[WORDS];
#else
extern void set_vbr_and_unmask(u32 vbr);
extern char dma_vbr[];
#define FLAGS ((volatile u32*)0x8CE00000u)

/* Eight blocks through the store queues; `sq` is the queue address of the
 * first block.  Consecutive blocks alternate between the two queues. */
static void send_by_queues(u32 sq) {
  int b, i;
  for (b = 0; b < WORDS / 8; ++b) {
    volatile u32* q = (volatile u32*)(sq + 32 * b);
    for (i = 0; i < 8; ++i) q[i] = pattern[8 * b + i];
    __asm__ __volatile__("pref @%0" : : "r"(q) : "memory");
  }
}
#endif

int main(void) {
  int i;
  for (i = 0; i < WORDS; ++i) pattern[i] = (u32)i * 0x9E3779B9u ^ ((u32)i << 27) ^ 0x5A5A0000u;
#ifdef GUEST_QEMU
  copy_plain(via_qacr);
  copy_plain(via_utlb);
  copy_plain(texture_copy);
  copy_plain(sound_copy);
  for (i = 0; i < WORDS; ++i) {
    out[i] = via_qacr[i];
    out[WORDS + i] = via_utlb[i];
    out[2 * WORDS + i] = texture_copy[i];
    out[3 * WORDS + i] = sound_copy[i];
  }
#else
  {
    u32 bound;
    FLAGS[0] = 0;
    FLAGS[1] = 0;
    /* Store queues through QACR: area 3 (0x0C000000) for both queues. */
    REG32(0xFF000038) = 0x0C;
    REG32(0xFF00003C) = 0x0C;
    send_by_queues(0xE0000000u | ((u32)via_qacr & 0x03FFFFE0u));
    /* Through the UTLB: store-queue page 0 takes data entry 1. */
    REG32(0xF7000100) = (u32)via_utlb & 0x1FF00000u;
    REG32(0xFF000010) = 1;
    send_by_queues(0xE0000000u | ((u32)via_utlb & 0x000FFFE0u));
    REG32(0xFF000010) = 0;

    /* Channel 2 into texture memory at 1 MB, the DMA controller's end
     * interrupt at level 10. */
    set_vbr_and_unmask((u32)dma_vbr);
    REG16(0xFFD0000C) = 0x0A00;
    REG32(0xFFA00040) = 0x8201;
    REG32(0xFFA00020) = (u32)pattern;
    REG32(0xFFA00028) = WORDS * 4 / 32;
    REG32(0xFFA0002C) = 0x12C5;
    REG32(0xA05F6800) = 0x11100000;
    REG32(0xA05F6804) = WORDS * 4;
    REG32(0xA05F6808) = 1;
    for (bound = 1000000; bound && !(REG32(0xA05F6900) & (1u << 19)); --bound) {
    }
    FLAGS[2] = (REG32(0xA05F6900) >> 19) & 1;
    REG32(0xA05F6900) = 1u << 19;
    for (bound = 1000000; bound && FLAGS[0] == 0; --bound) {
    }
    FLAGS[4] = REG32(0xFFA0002C);

    /* G2 channel 0 into sound RAM at 64 KB. */
    REG32(0xA05F7800) = 0x00810000;
    REG32(0xA05F7804) = (u32)pattern;
    REG32(0xA05F7808) = WORDS * 4;
    REG32(0xA05F7814) = 1;
    REG32(0xA05F7818) = 1;
    FLAGS[3] = (REG32(0xA05F6900) >> 15) & 1;
    REG32(0xA05F6900) = 1u << 15;

    for (i = 0; i < WORDS; ++i) {
      out[i] = via_qacr[i];
      out[WORDS + i] = via_utlb[i];
      out[2 * WORDS + i] = REG32(0xA4100000u + 4 * i);
      out[3 * WORDS + i] = REG32(0xA0810000u + 4 * i);
    }
  }
#endif
  guest_report(out, 4 * WORDS);
  return 0;
}
