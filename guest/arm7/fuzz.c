/* Instruction fuzzer for the ARM7: random instructions of the subset that
 * ARMv4T defines (no branches, no r13-r15, aligned transfers), run one at a
 * time on random registers and flags.  For every case it reports the
 * instruction, r0-r12, the flags and a checksum of its data area, so that two
 * processors running the same image can be compared word for word. */
#include "arm7_guest.h"

#define ARM_CASES 8000
#define THUMB_CASES 6000
#define WORDS_PER_CASE 16

extern void run_arm_case(u32* state);
extern void run_thumb_case(u32* state);
extern u32 arm_slot;
extern u16 thumb_slot;

static u32 g_seed = 0x2545F491;
static u32 next_random(void) {
  g_seed ^= g_seed << 13;
  g_seed ^= g_seed >> 17;
  g_seed ^= g_seed << 5;
  return g_seed;
}
static u32 pick(u32 n) { /* 0 .. n-1 without division */
  return (u32)(((unsigned long long)next_random() * n) >> 32);
}

static u32 g_data[512] __attribute__((aligned(8)));
static u32 g_out[(ARM_CASES + THUMB_CASES) * WORDS_PER_CASE];

/* Shift amounts that reach every rule of the register-shifted forms. */
static const u32 kAmounts[] = {0, 1, 2, 31, 32, 33, 255, 256, 0x1FF, 0xFFFFFF20};

static u32 data_sum(void) {
  u32 s = 0;
  int i;
  for (i = 0; i < 512; ++i) s = (s << 5 | s >> 27) ^ g_data[i];
  return s;
}

static void random_state(u32* state) {
  int i;
  for (i = 0; i < 13; ++i) {
    switch (pick(4)) {
      case 0: state[i] = kAmounts[pick(10)]; break;
      case 1: state[i] = 0x80000000u >> pick(2) ^ pick(2); break;
      default: state[i] = next_random(); break;
    }
  }
  state[13] = next_random() & 0xF0000000u;
}

/* Registers r10 and r11 address the middle of the data area for the
 * transfers: r11 the base, r10 a small aligned offset. */
static void transfer_registers(u32* state) {
  state[11] = (u32)&g_data[256];
  state[10] = pick(32) * 4;
}

static u32 arm_instruction(u32* state) {
  u32 cond = pick(2) ? 0xE : pick(15);
  u32 rd = pick(13), rn = pick(13), rm = pick(13), rs = pick(13);
  u32 op;
  switch (pick(8)) {
    case 0: /* data processing, immediate */
      op = 0x02000000 | pick(16) << 21 | pick(2) << 20 | rn << 16 | rd << 12 | pick(16) << 8 |
           pick(256);
      if ((op >> 23 & 3) == 2) op |= 1 << 20; /* without S: MSR or undefined */
      break;
    case 1:
    case 2: /* data processing, shift by an immediate */
      op = pick(16) << 21 | pick(2) << 20 | rn << 16 | rd << 12 | pick(32) << 7 | pick(4) << 5 | rm;
      if ((op >> 23 & 3) == 2) op |= 1 << 20; /* TST-CMN need S */
      break;
    case 3: /* data processing, shift by a register, mostly by the amounts of every rule */
      if (pick(4)) state[rs] = kAmounts[pick(10)];
      op = pick(16) << 21 | pick(2) << 20 | rn << 16 | rd << 12 | rs << 8 | pick(4) << 5 | 0x10 | rm;
      if ((op >> 23 & 3) == 2) op |= 1 << 20;
      break;
    case 4: { /* multiplies */
      u32 kind = pick(6);
      if (kind < 2) {
        while (rd == rm) rm = pick(13);
        op = kind << 21 | pick(2) << 20 | rd << 16 | rn << 12 | rs << 8 | 0x90 | rm;
      } else {
        u32 hi = pick(13), lo = pick(13);
        while (lo == hi) lo = pick(13);
        while (rm == hi || rm == lo) rm = pick(13);
        op = 0x00800000 | (kind - 2) << 21 | pick(2) << 20 | hi << 16 | lo << 12 | rs << 8 | 0x90 |
             rm;
      }
      break;
    }
    case 5: { /* LDR, STR, LDRB, STRB: immediate or shifted register offset */
      u32 p = pick(2), u = pick(2), b = pick(2), w = p ? pick(2) : 0, l = pick(2);
      transfer_registers(state);
      rd = pick(10);
      if (pick(2)) {
        u32 imm = b ? pick(64) : pick(16) * 4;
        op = 0x04000000 | imm;
      } else { /* r10 shifted left by 0-2; for bytes also right by 1-4 */
        op = 0x06000000 | pick(3) << 7 | 10;
        if (b && pick(2)) op = 0x06000000 | (1 + pick(4)) << 7 | 1 << 5 | 10;
      }
      op |= p << 24 | u << 23 | b << 22 | w << 21 | l << 20 | 11 << 16 | rd << 12;
      break;
    }
    case 6: { /* halfword and signed transfers */
      u32 p = pick(2), u = pick(2), imm = pick(2), w = p ? pick(2) : 0, l = pick(2);
      u32 sh = l ? 1 + pick(3) : 1; /* STRH, or LDRH, LDRSB, LDRSH */
      u32 off = sh == 2 ? pick(64) : pick(32) * 2;
      transfer_registers(state);
      rd = pick(10);
      op = p << 24 | u << 23 | imm << 22 | w << 21 | l << 20 | 11 << 16 | rd << 12 | 0x90 | sh << 5;
      if (imm)
        op |= (off >> 4) << 8 | (off & 15);
      else
        op |= 10;
      break;
    }
    default: { /* LDM, STM: base r11 outside a non-empty list of r0-r10 */
      u32 list = 0;
      transfer_registers(state);
      while (!list) list = next_random() & 0x7FF;
      op = 0x08000000 | pick(2) << 24 | pick(2) << 23 | pick(2) << 21 | pick(2) << 20 | 11 << 16 |
           list;
      break;
    }
  }
  return cond << 28 | op;
}

/* The fields that ARMv4 wants zero in data processing and MUL (qemu
 * refuses the instruction otherwise): Rd of the tests, Rn of MOV and MVN. */
static u32 clear_sbz(u32 op) {
  if ((op & 0x0C000000) == 0 && ((op & 0x02000000) || (op & 0x90) != 0x90)) {
    u32 opcode = op >> 21 & 15;
    if (opcode >= 8 && opcode <= 11) op &= ~0xF000u;
    if (opcode == 13 || opcode == 15) op &= ~0xF0000u;
  }
  if ((op & 0x0FC000F0) == 0x00000090 && !(op & 0x00200000)) op &= ~0xF000u; /* MUL */
  return op;
}

static u32 thumb_instruction(u32* state) {
  u32 rd = pick(8), rs = pick(8), rn = pick(8);
  switch (pick(9)) {
    case 0: return pick(3) << 11 | pick(32) << 6 | rs << 3 | rd; /* shifts */
    case 1: return 0x1800 | pick(4) << 9 | rn << 6 | rs << 3 | rd; /* add/sub */
    case 2: return 0x2000 | pick(4) << 11 | rd << 8 | pick(256); /* imm8 */
    case 3: /* ALU; the shifts mostly by the amounts of every rule */
      if (pick(4)) state[rs] = kAmounts[pick(10)];
      return 0x4000 | pick(16) << 6 | rs << 3 | rd;
    case 4: {                                                      /* high registers */
      u32 op = pick(3), d = pick(13), s = pick(13);
      if (op == 0 && d < 8 && s < 8) d = 8 + pick(5); /* ADD needs a high register */
      return 0x4400 | op << 8 | (d >> 3) << 7 | (s >> 3) << 6 | s << 3 & 0x38 | (d & 7);
    }
    case 5: /* register offset, base r7 and offset r6 */
      state[7] = (u32)&g_data[256];
      state[6] = pick(32) * 4;
      rd = pick(6);
      return 0x5000 | pick(8) << 9 | 6 << 6 | 7 << 3 | rd;
    case 6: { /* immediate offset */
      u32 kind = pick(5);
      state[7] = (u32)&g_data[256];
      rd = pick(7);
      if (kind < 2) return 0x6000 | kind << 11 | pick(32) << 6 | 7 << 3 | rd;
      if (kind < 4) return 0x7000 | (kind & 1) << 11 | pick(32) << 6 | 7 << 3 | rd;
      return 0x8000 | pick(2) << 11 | pick(32) << 6 | 7 << 3 | rd;
    }
    case 7: { /* STMIA, LDMIA with base r7 outside the list */
      u32 list = 0;
      state[7] = (u32)&g_data[256];
      while (!list) list = next_random() & 0x7F;
      return 0xC000 | pick(2) << 11 | 7 << 8 | list;
    }
    default: /* LDR relative to PC, ADD relative to PC (the image is the same) */
      return (pick(2) ? 0x4800 : 0xA000) | rd << 8 | pick(32);
  }
}

int main(void) {
  u32 state[14];
  u32* out = g_out;
  int n, i;
  for (i = 0; i < 512; ++i) g_data[i] = next_random();
  for (n = 0; n < ARM_CASES + THUMB_CASES; ++n) {
    u32 op;
    random_state(state);
    if (n < ARM_CASES) {
      op = clear_sbz(arm_instruction(state));
      arm_slot = op;
      run_arm_case(state);
    } else {
      op = thumb_instruction(state);
      thumb_slot = (u16)op;
      run_thumb_case(state);
    }
    out[0] = op;
    for (i = 0; i < 13; ++i) out[1 + i] = state[i];
    out[14] = state[13] & 0xF0000000u;
    out[15] = data_sum();
    out += WORDS_PER_CASE;
  }
  guest_report(g_out, (ARM_CASES + THUMB_CASES) * WORDS_PER_CASE);
  return 0;
}
