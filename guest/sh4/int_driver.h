/* One test function per integer operation of int_ops.h, and the operand
 * vectors they run on: edge values crossed with each other, then values
 * from a fixed-seed generator.  Each call fills one 9-word record (layout in
 * int_ops.h) in `out`, which main hands to guest_report at the end. */
#ifndef INT_DRIVER_H
#define INT_DRIVER_H

#include "guest.h"
#include "int_ops.h"

/* emit stops adding records once this many are filled, so the output is capped at MAX_RECORDS *
   INT_RECORD_WORDS words whatever the operation list holds. */
#define MAX_RECORDS 22000
/* Records lie back to back, each INT_RECORD_WORDS long; main reports the first records *
   INT_RECORD_WORDS words. */
static u32 out[MAX_RECORDS * INT_RECORD_WORDS] __attribute__((aligned(4096)));
/* Count of records filled so far; emit also uses it as the index of the next one. */
static int records;

/* Page-aligned, which aligns the whole .data section: qemu-sh4 retranslates
 * the code that shares a page with data the program writes. */
static u32 seed __attribute__((aligned(4096))) = 0x2545F491u;
/* xorshift32 from a fixed seed, so both runs see the same operands. A nonzero seed never reaches
   0. Every call consumes the sequence, so adding or removing a call shifts every later operand of
   every later operation. */
static u32 rnd(void) {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

/* Sixteen entries, indexed by 4-bit values in operand and by loops to 16 in run_op, so the count
   has to stay 16. */
static const u32 edges[16] = {
    0x00000000, 0x00000001, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF,
    0xFFFFFFFE, 0x0000FFFF, 0x00008000, 0x00007FFF, 0x000000FF, 0x00000080,
    0xFFFFFFE0, 0x00000020, 0x12345678, 0x12FFFFFF};

/* Random operands biased toward the interesting: full words, small signed
 * numbers, edges with one bit flipped, shifted words.  Kept out of line:
 * GCC 12 for SH drops the tst of a "value == 0" test that follows a shift by
 * a variable count, and would branch on a stale T in the caller. */
static __attribute__((noinline)) u32 operand(void) {
  /* The low two bits pick the case, and higher bits of the same word give the edge index and shift
     counts. For example, r = 0x46 takes case 2 with edges[1] ^ (1 << 1) = 3. */
  u32 r = rnd();
  switch (r & 3) {
    case 0: return rnd();
    /* rnd() % 65 is 0 to 64, so the result is a signed value from -32 to 32. */
    case 1: return (u32)((int)(rnd() % 65) - 32);
    case 2: return edges[(r >> 2) & 15] ^ (1u << ((r >> 6) & 31));
    default: return rnd() >> ((r >> 2) & 31);
  }
}

/* A test reads its inputs from q[0..4] and writes its results to q[5..8] of the same record. */
typedef void (*op_fn)(u32* q);

/* --- the kinds ---------------------------------------------------------- */

#define TIN(q) ((q)[0] >> 8)

/* shlr moves the record's input T (bit 0 of tin) into T just before the instruction, and movt
   reads T straight after. The record keeps Rn, T and Rm, so an instruction that writes Rm shows it
   too. */
#define K_BIN(id, text)                                                    \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 n = q[1], m = q[2], t = TIN(q) & 1;                                \
    __asm__ __volatile__("shlr %[t]\n\t" text " %[m],%[n]\n\tmovt %[t]"    \
                         : [n] "+r"(n), [m] "+r"(m), [t] "+r"(t) : : "t"); \
    q[5] = n; q[6] = t; q[7] = m; q[8] = 0;                                \
  }

/* Both operands are one register, which covers the cases where source and destination coincide. */
#define K_SAME(id, text)                                                   \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 n = q[1], t = TIN(q) & 1;                                          \
    __asm__ __volatile__("shlr %[t]\n\t" text " %[n],%[n]\n\tmovt %[t]"    \
                         : [n] "+r"(n), [t] "+r"(t) : : "t");              \
    q[5] = n; q[6] = t; q[7] = 0; q[8] = 0;                                \
  }

/* For single-register forms. The instruction's result and T land in q[5] and q[6]. */
#define K_UN(id, text)                                                     \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 n = q[1], t = TIN(q) & 1;                                          \
    __asm__ __volatile__("shlr %[t]\n\t" text " %[n]\n\tmovt %[t]"         \
                         : [n] "+r"(n), [t] "+r"(t) : : "t");              \
    q[5] = n; q[6] = t; q[7] = 0; q[8] = 0;                                \
  }

/* The "z" constraint puts the operand in r0, since these immediate forms work only on R0. The text
   supplies the "#imm" before the comma. */
#define K_IMM0(id, text)                                                   \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 z = q[1], t = TIN(q) & 1;                                          \
    __asm__ __volatile__("shlr %[t]\n\t" text ",%[z]\n\tmovt %[t]"         \
                         : [z] "+z"(z), [t] "+r"(t) : : "t");              \
    q[5] = z; q[6] = t; q[7] = 0; q[8] = 0;                                \
  }

/* Immediate forms on any register, with the same T setup as the others. */
#define K_IMMN(id, text)                                                   \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 n = q[1], t = TIN(q) & 1;                                          \
    __asm__ __volatile__("shlr %[t]\n\t" text ",%[n]\n\tmovt %[t]"         \
                         : [n] "+r"(n), [t] "+r"(t) : : "t");              \
    q[5] = n; q[6] = t; q[7] = 0; q[8] = 0;                                \
  }

/* MACH and MACL are loaded from q[3] and q[4] first, so an instruction that writes only one of
   them leaves the other visible in the record. q[8] folds Rn and Rm into one word so that a change
   to either shows. */
#define K_MUL(id, text)                                                    \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 n = q[1], m = q[2], hi = q[3], lo = q[4], t = TIN(q) & 1;          \
    __asm__ __volatile__("lds %[hi],mach\n\tlds %[lo],macl\n\t"            \
                         "shlr %[t]\n\t" text " %[m],%[n]\n\tmovt %[t]\n\t" \
                         "sts macl,%[lo]\n\tsts mach,%[hi]"                \
                         : [n] "+r"(n), [m] "+r"(m), [hi] "+r"(hi),        \
                           [lo] "+r"(lo), [t] "+r"(t)                      \
                         : : "t", "mach", "macl");                         \
    q[5] = lo; q[6] = t; q[7] = hi; q[8] = n ^ m;                          \
  }

/* The bytes around the one operated on must stay as they are. */
static volatile u8 gbuf[8] __attribute__((aligned(8)));

/* Each byte of gbuf gets 0xC3 ^ (i * 0x11), and then the byte under test goes at off (for off = 5,
   neighbour 4 holds 0x87). GBR is saved and restored around the asm. The record keeps the byte, T,
   its neighbour at off ^ 1 and r0, catching stores that spill or change r0. */
#define K_GBR(id, text)                                                    \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 off = q[2] & 7, z = off, old, t = TIN(q) & 1, i;                   \
    for (i = 0; i < 8; ++i) gbuf[i] = (u8)(0xC3 ^ (i * 0x11));             \
    gbuf[off] = (u8)q[1];                                                  \
    __asm__ __volatile__("stc gbr,%[old]\n\tldc %[base],gbr\n\t"           \
                         "shlr %[t]\n\t" text ",@(r0,gbr)\n\tmovt %[t]\n\t" \
                         "ldc %[old],gbr"                                  \
                         : [old] "=&r"(old), [t] "+r"(t), [z] "+z"(z)      \
                         : [base] "r"(gbuf) : "t", "memory");              \
    q[5] = gbuf[off]; q[6] = t; q[7] = gbuf[off ^ 1]; q[8] = z;            \
  }

/* gbuf[1] = 0x5A sits next to the tested byte, so a write wider than one byte changes q[7]. */
#define K_TAS(id, text)                                                    \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 t = TIN(q) & 1;                                                    \
    gbuf[0] = (u8)q[1];                                                    \
    gbuf[1] = 0x5A;                                                        \
    __asm__ __volatile__("shlr %[t]\n\t" text " @%[p]\n\tmovt %[t]"        \
                         : [t] "+r"(t) : [p] "r"(gbuf) : "t", "memory");   \
    q[5] = gbuf[0]; q[6] = t; q[7] = gbuf[1]; q[8] = 0;                    \
  }

/* Q and M from tin bits 1 and 2 through div0s, then T from bit 0. */
#define K_DIV1(id, text)                                                   \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 n = q[1], m = q[2], t = TIN(q) & 1;                                \
    u32 qs = ((TIN(q) >> 1) & 1) << 31, ms = ((TIN(q) >> 2) & 1) << 31;   \
    __asm__ __volatile__("div0s %[ms],%[qs]\n\tshlr %[t]\n\t"              \
                         text " %[m],%[n]\n\tmovt %[t]"                    \
                         : [n] "+r"(n), [m] "+r"(m), [t] "+r"(t)           \
                         : [qs] "r"(qs), [ms] "r"(ms) : "t");              \
    q[5] = n; q[6] = t; q[7] = m; q[8] = 0;                                \
  }

/* div1 with Rn as both divisor and dividend, after div0s has set Q and M from tin bits 1 and 2. */
#define K_DIV1S(id, text)                                                  \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    u32 n = q[1], t = TIN(q) & 1;                                          \
    u32 qs = ((TIN(q) >> 1) & 1) << 31, ms = ((TIN(q) >> 2) & 1) << 31;   \
    __asm__ __volatile__("div0s %[ms],%[qs]\n\tshlr %[t]\n\t"              \
                         text " %[n],%[n]\n\tmovt %[t]"                    \
                         : [n] "+r"(n), [t] "+r"(t)                        \
                         : [qs] "r"(qs), [ms] "r"(ms) : "t");              \
    q[5] = n; q[6] = t; q[7] = 0; q[8] = 0;                                \
  }

/* Operands of the multiply-accumulate forms.  mac.l takes dwords 0 and 2
 * (m = n: 0 and 1); mac.w takes halfwords 0 and 4 (m = n: 0 and 1), or 1
 * and 5, which lie at addresses 2 mod 4. */
static u32 mbuf[4] __attribute__((aligned(8)));

/* S makes the multiply-accumulates saturate. Every MAC test clears it again afterwards, so no
   later code runs with S set. */
static void set_s(u32 s) {
  if (s)
    __asm__ __volatile__("sets");
  else
    __asm__ __volatile__("clrs");
}

/* Index 4 is the letter after "mac.", so "mac.w" gives 1 and "mac.l" gives 0. The text has to
   begin with those four characters. */
static int is_word(const char* text) { return text[4] == 'w'; }

/* Both pointers post-increment. The callers take their advance from the updated pm and pn to check
   the step of each operand size. */
#define MAC_ASM(text, pm, pn, hi, lo)                                      \
  __asm__ __volatile__("lds %[hi],mach\n\tlds %[lo],macl\n\t"              \
                       text " @%[pm]+,@%[pn]+\n\t"                         \
                       "sts macl,%[lo]\n\tsts mach,%[hi]"                  \
                       : [pm] "+r"(pm), [pn] "+r"(pn), [hi] "+r"(hi),      \
                         [lo] "+r"(lo)                                     \
                       : : "memory", "mach", "macl")

/* The word form reads halfwords 0 and 4 (bytes 0 and 8), and the long form reads dwords 0 and 2.
   q[8] packs pm's advance in the low half and pn's in the high half, so 0x00020002 for mac.w and
   0x00040004 for mac.l. */
#define K_MAC(id, text)                                                    \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    volatile u16* w = (volatile u16*)mbuf;                                 \
    u32 pm, pn, pm0, pn0, hi = q[3], lo = q[4];                            \
    mbuf[0] = mbuf[1] = mbuf[2] = mbuf[3] = 0;                             \
    if (is_word(text)) {                                                   \
      w[0] = (u16)q[1]; w[4] = (u16)q[2];                                  \
      pm = (u32)&w[0]; pn = (u32)&w[4];                                    \
    } else {                                                               \
      mbuf[0] = q[1]; mbuf[2] = q[2];                                      \
      pm = (u32)&mbuf[0]; pn = (u32)&mbuf[2];                              \
    }                                                                      \
    pm0 = pm; pn0 = pn;                                                    \
    set_s((TIN(q) >> 1) & 1);                                              \
    MAC_ASM(text, pm, pn, hi, lo);                                         \
    set_s(0);                                                              \
    q[5] = lo; q[6] = 0; q[7] = hi; q[8] = (pm - pm0) | (pn - pn0) << 16;  \
  }

/* Always writes through the halfword view: halfwords 1 and 5, at bytes 2 and 10, which tests word
   operands at addresses 2 mod 4. */
#define K_MACU(id, text)                                                   \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    volatile u16* w = (volatile u16*)mbuf;                                 \
    u32 pm, pn, pm0, pn0, hi = q[3], lo = q[4];                            \
    mbuf[0] = mbuf[1] = mbuf[2] = mbuf[3] = 0;                             \
    w[1] = (u16)q[1]; w[5] = (u16)q[2];                                    \
    pm = (u32)&w[1]; pn = (u32)&w[5];                                      \
    pm0 = pm; pn0 = pn;                                                    \
    set_s((TIN(q) >> 1) & 1);                                              \
    MAC_ASM(text, pm, pn, hi, lo);                                         \
    set_s(0);                                                              \
    q[5] = lo; q[6] = 0; q[7] = hi; q[8] = (pm - pm0) | (pn - pn0) << 16;  \
  }

/* One register serves as both operands, so it advances twice and the operands must be adjacent:
   halfwords 0 and 1, or dwords 0 and 1. q[8] is the total advance, 4 for mac.w and 8 for mac.l. */
#define K_MACS(id, text)                                                   \
  static __attribute__((noinline)) void f_##id(u32* q) {                   \
    volatile u16* w = (volatile u16*)mbuf;                                 \
    u32 p, p0, hi = q[3], lo = q[4];                                       \
    mbuf[0] = mbuf[1] = mbuf[2] = mbuf[3] = 0;                             \
    if (is_word(text)) {                                                   \
      w[0] = (u16)q[1]; w[1] = (u16)q[2];                                  \
    } else {                                                               \
      mbuf[0] = q[1]; mbuf[1] = q[2];                                      \
    }                                                                      \
    p = p0 = (u32)mbuf;                                                    \
    set_s((TIN(q) >> 1) & 1);                                              \
    __asm__ __volatile__("lds %[hi],mach\n\tlds %[lo],macl\n\t"            \
                         text " @%[p]+,@%[p]+\n\t"                         \
                         "sts macl,%[lo]\n\tsts mach,%[hi]"                \
                         : [p] "+r"(p), [hi] "+r"(hi), [lo] "+r"(lo)       \
                         : : "memory", "mach", "macl");                    \
    set_s(0);                                                              \
    q[5] = lo; q[6] = 0; q[7] = hi; q[8] = p - p0;                         \
  }

/* Pastes the kind into a K_ macro name, so each kind in the operation list must match one of the
   K_ suffixes above. */
#define INT_DEFINE(id, kind, text) K_##kind(id, text)

/* --- operand vectors ---------------------------------------------------- */

enum { V_PAIRS, V_SINGLE, V_BYTE, V_DIV, V_MAC };

/* Chooses by the leading letters of the kind string, which INT_RUN passes as #kind. */
static int vector_set(const char* kind) {
  switch (kind[0]) {
    case 'U': case 'I': return V_SINGLE;                 /* UN, IMM0, IMMN */
    case 'G': case 'T': return V_BYTE;                   /* GBR, TAS */
    case 'D': return V_DIV;                              /* DIV1, DIV1S */
    default: break;
  }
  /* A first letter of 'M' alone would also take MUL, so the second letter 'A' is what separates
     the MAC forms. */
  if (kind[0] == 'M' && kind[1] == 'A') return V_MAC;   /* MAC, MACS, MACU */
  return V_PAIRS;                                       /* BIN, SAME, MUL */
}

/* tin goes above bit 7 of q[0], and TIN reads q[0] >> 8. The id therefore has to stay below 256,
   or it bleeds into tin. A full buffer drops the record silently, without calling fn. */
static void emit(u32 id, op_fn fn, u32 a, u32 b, u32 c, u32 d, u32 tin) {
  u32* q;
  if (records >= MAX_RECORDS) return;
  q = &out[records++ * INT_RECORD_WORDS];
  q[0] = id | (tin << 8);
  q[1] = a; q[2] = b; q[3] = c; q[4] = d;
  fn(q);
}

/* Accumulators at and around the 48-bit and 32-bit saturation limits. */
static const u32 mac_acc[10][2] = {
    {0x00000000, 0x00000000}, {0x00007FFF, 0xFFFFFFFF}, {0xFFFF8000, 0x00000000},
    {0xFFFF8000, 0x00000001}, {0x00007FFF, 0xFFFFFFFE}, {0x00000000, 0x7FFFFFFF},
    {0xFFFFFFFF, 0x80000000}, {0x7FFFFFFF, 0xFFFFFFFF}, {0x80000000, 0x00000000},
    {0xFFFFFFFF, 0xFFFFFFFF}};
/* Zero, one, minus one and the signed 16-bit and 32-bit extremes, together with 0x10000. */
static const u32 mac_factor[8] = {0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000,
                                  0x00007FFF, 0xFFFF8000, 0x00010000};

/* allow_s: also run the multiply-accumulates with S = 1.  nonzero_divisor:
 * keep div1's divisor away from 0. */
static void run_op(u32 id, const char* kind, op_fn fn, int allow_s, int nonzero_divisor) {
  /* Each operation takes a fixed number of records from its vector set. A change to any count
     shifts both the layout and the rnd sequence for every operation after it. */
  int i, j;
  switch (vector_set(kind)) {
    case V_PAIRS:
      /* 256 edge pairs, with input T alternating by (i ^ j) & 1, followed by 64 random pairs, for
         320 records. MACH and MACL get random values. */
      for (i = 0; i < 16; ++i)
        for (j = 0; j < 16; ++j) emit(id, fn, edges[i], edges[j], rnd(), rnd(), (i ^ j) & 1);
      for (i = 0; i < 64; ++i) emit(id, fn, operand(), operand(), rnd(), rnd(), rnd() & 1);
      break;
    case V_SINGLE:
      /* Each edge runs with T = 0 and with T = 1, then 32 random operands follow, for 64 records. */
      for (i = 0; i < 16; ++i)
        for (j = 0; j < 2; ++j) emit(id, fn, edges[i], 0, 0, 0, j);
      for (i = 0; i < 32; ++i) emit(id, fn, operand(), 0, 0, 0, rnd() & 1);
      break;
    case V_BYTE:
      /* Here b = i, so the GBR offset (q[2] & 7) runs through 0 to 7 twice over the edge bytes. */
      for (i = 0; i < 16; ++i) emit(id, fn, edges[i] & 0xFF, i, 0, 0, i & 1);
      for (i = 0; i < 32; ++i) emit(id, fn, rnd() & 0xFF, rnd(), 0, 0, rnd() & 1);
      break;
    case V_DIV:
      /* tin = (i + j) & 7 runs through every combination of T, Q and M as i and j step. */
      for (i = 0; i < 16; ++i)
        for (j = 0; j < 16; ++j) {
          u32 b = edges[j];
          /* A zero divisor is swapped for a nonzero one when the caller asks for it. The value
             differs between the edge cases and the random cases. */
          if (nonzero_divisor && b == 0) b = 0x00010001;
          emit(id, fn, edges[i], b, 0, 0, (u32)(i + j) & 7);
        }
      for (i = 0; i < 64; ++i) {
        u32 b = operand();
        if (nonzero_divisor && b == 0) b = 3;
        emit(id, fn, operand(), b, 0, 0, rnd() & 7);
      }
      break;
    case V_MAC:
      for (i = 0; i < 10; ++i)
        for (j = 0; j < 8; ++j) {
          /* Tin bit 1 is S. With allow_s, even j runs without saturation and odd j with it. */
          u32 s = allow_s ? (u32)(j & 1) << 1 : 0;
          emit(id, fn, mac_factor[j], mac_factor[(i + j) & 7], mac_acc[i][0], mac_acc[i][1], s);
          /* The random partner of each edge case takes the opposite S when allow_s is set, so
             every accumulator is tried both ways. */
          emit(id, fn, operand(), operand(), mac_acc[i][0], mac_acc[i][1], s ^ (allow_s ? 2 : 0));
        }
      /* 160 edge and accumulator records, then 64 fully random ones with random S when allowed,
         for 224 records. */
      for (i = 0; i < 64; ++i)
        emit(id, fn, operand(), operand(), operand(), operand(), allow_s ? (rnd() & 2) : 0);
      break;
  }
}

#endif
