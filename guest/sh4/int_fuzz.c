/* Random blocks of integer instructions: the program writes 32 random
 * instructions (register operands R0-R7, random immediates, short forward
 * branches with and without delay slots) followed by rts into a code
 * buffer, runs them on random register values and records R0-R7, T, MACL
 * and MACH.  Only instructions that qemu-sh4 gets right are drawn, so the
 * host test compares the records under our interpreter and qemu-sh4. */
/* Built without optimisation: GCC 12's SH back end (its T-bit combining
 * pass) drops the tst of plain "x == 0" tests at -O1 and above, and this
 * program's control flow has to be what the source says. */
#pragma GCC optimize("O0")
#include "guest.h"

#define BLOCKS 2500
#define BLOCK_LEN 32
#define REGS 11

void run_block(u32* regs, const u16* code);

static u32 out[BLOCKS * REGS] __attribute__((aligned(4096)));
/* Every block is written before the first one runs: qemu drops its
 * translations of a page whenever the program writes to it. */
#define BLOCK_HALFWORDS (BLOCK_LEN + 2)
static u16 code_area[BLOCKS * BLOCK_HALFWORDS] __attribute__((aligned(4096)));

/* Page-aligned, which aligns the whole .data section: qemu-sh4 retranslates
 * the code that shares a page with data the program writes. */
static u32 seed __attribute__((aligned(4096))) = 0x1234567u;
static u32 rnd(void) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

/* Two register operands, n in bits 8-11, m in bits 4-7. */
static const u16 two_reg[] = {
    0x300C, 0x300E, 0x3008, 0x300A, 0x600B, 0x600A, /* add addc sub subc neg negc */
    0x2009, 0x200B, 0x200A, 0x6007, 0x2008,         /* and or xor not tst */
    0x3000, 0x3002, 0x3003, 0x3006, 0x3007, 0x200C, /* cmp/eq hs ge hi gt str */
    0x6008, 0x6009, 0x200D, 0x600E, 0x600F, 0x600C, 0x600D, /* swap.b swap.w xtrct exts extu */
    0x400C, 0x400D, 0x2007,                         /* shad shld div0s */
    0x0007, 0x200F, 0x200E, 0x300D, 0x3005,         /* mul.l muls.w mulu.w dmuls.l dmulu.l */
    0x6003,                                         /* mov */
};
/* One register operand in bits 8-11. */
static const u16 one_reg[] = {
    0x4010, 0x4011, 0x4015, 0x4024, 0x4025, 0x4020, 0x4021, /* dt cmp/pz cmp/pl rotcl rotcr shal shar */
    0x4000, 0x4001, 0x4008, 0x4009, 0x4018, 0x4019, 0x4028, 0x4029, /* shll shlr shll2.. shlr16 */
    0x0029, 0x000A, 0x001A,                         /* movt sts mach sts macl */
};
/* An 8-bit immediate in bits 0-7 (R0 forms); then add #imm,Rn / mov #imm,Rn. */
static const u16 imm_r0[] = {0xC900, 0xCB00, 0xCA00, 0xC800, 0x8800};
static const u16 imm_rn[] = {0x7000, 0xE000};
/* No operand. */
static const u16 bare[] = {0x0008, 0x0018, 0x0028, 0x0019}; /* clrt sett clrmac div0u */
/* Branches with an 8-bit displacement: bt bf bt/s bf/s. */
static const u16 branch8[] = {0x8900, 0x8B00, 0x8D00, 0x8F00};

#define COUNT(a) (sizeof(a) / sizeof(a[0]))

static u16 plain_instruction(void) {
  u32 r = rnd(), n = (r >> 8) & 7, m = (r >> 12) & 7;
  switch (r % 10) {
    case 0: case 1: case 2: case 3:
      return (u16)(two_reg[(r >> 16) % COUNT(two_reg)] | n << 8 | m << 4);
    case 4: case 5:
      return (u16)(one_reg[(r >> 16) % COUNT(one_reg)] | n << 8);
    case 6:
      return (u16)(imm_r0[(r >> 16) % COUNT(imm_r0)] | (rnd() & 0xFF));
    case 7:
      return (u16)(imm_rn[(r >> 16) & 1] | n << 8 | (rnd() & 0xFF));
    case 8:
      return (u16)(bare[(r >> 16) % COUNT(bare)]);
    default:
      return (u16)(two_reg[(r >> 16) % COUNT(two_reg)] | n << 8 | m << 4);
  }
}

/* Fills code[0..BLOCK_LEN-1], then rts; nop.  A branch goes forward at most
 * 4 instructions past its slot and never beyond the rts; a delayed branch
 * is never the last instruction nor placed in another's slot. */
static void make_block(u16* code) {
  int i = 0;
  while (i < BLOCK_LEN) {
    u32 r = rnd();
    int room = BLOCK_LEN - i; /* instructions left, the rts is at BLOCK_LEN */
    if ((r & 7) == 0 && room >= 3) {
      u32 kind = (r >> 3) & 3;
      int delayed = kind >= 2;
      int max_disp = room - 2; /* target index i + 2 + disp <= BLOCK_LEN */
      u32 disp = (r >> 5) % (u32)(max_disp < 4 ? max_disp + 1 : 5);
      if ((r >> 9) & 1) { /* bra */
        code[i++] = (u16)(0xA000 | disp);
        code[i++] = plain_instruction();
      } else {
        code[i++] = (u16)(branch8[kind] | disp);
        if (delayed) code[i++] = plain_instruction();
      }
    } else {
      code[i++] = plain_instruction();
    }
  }
  code[BLOCK_LEN] = 0x000B; /* rts */
  code[BLOCK_LEN + 1] = 0x0009; /* nop */
}

static u32 value(void) {
  static const u32 edges[8] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF, 0x8000, 0xFFFFFFE0};
  u32 r = rnd();
  if ((r & 3) == 0) return edges[(r >> 2) & 7];
  if ((r & 3) == 1) return (u32)((int)((r >> 2) % 65) - 32);
  return rnd();
}

int main(void) {
  int b, k;
  for (b = 0; b < BLOCKS; ++b) make_block(&code_area[b * BLOCK_HALFWORDS]);
  for (b = 0; b < BLOCKS; ++b) {
    u32* regs = &out[b * REGS];
    for (k = 0; k < 8; ++k) regs[k] = value();
    regs[8] = rnd() & 1;
    regs[9] = rnd();
    regs[10] = rnd();
    run_block(regs, &code_area[b * BLOCK_HALFWORDS]);
  }
  guest_report(out, BLOCKS * REGS);
  return 0;
}
