/* The integer operations that the guest programs int_alu and int_model
 * exercise, one X(id, kind, text) per operation.  Included by the guest
 * programs (which build one test function per line) and by the host tests
 * (which name the records and, for int_model, recompute them).
 *
 * Kinds (Rn starts as a, Rm as b, T as bit 0 of the record's tin):
 *   BIN    text Rm,Rn                    SAME   text Rn,Rn (m = n)
 *   UN     text Rn                       MUL    text Rm,Rn; MACH:MACL out
 *   IMM0   text,R0 (text has #imm)       IMMN   text,Rn (text has #imm)
 *   GBR    text,@(R0,GBR): byte a at GBR + (b & 7)
 *   TAS    tas.b on byte a
 *   DIV1   div1 Rm,Rn with T, Q, M = tin bits 0, 1, 2
 *   DIV1S  div1 Rn,Rn with T, Q, M = tin bits 0, 1, 2
 *   MAC    text @Rm+,@Rn+: @Rm = a, @Rn = b, MACH:MACL in = c:d, S = tin bit 1
 *   MACS   text @Rn+,@Rn+ (m = n): the dwords/words a, b in a row
 *   MACU   mac.w with both operands at addresses 2 mod 4
 *
 * Record layout (9 words): id | tin << 8, a, b, c, d, r, t, x, y
 *   r = Rn (MUL, MAC: MACL), t = T, x = MACH (MUL, MAC) or Rm after,
 *   y = MAC: (Rm - its start) | (Rn - its start) << 16.
 */
#ifndef INT_OPS_H
#define INT_OPS_H

#define INT_RECORD_WORDS 9

/* Operations whose results qemu-sh4 gives correctly. */
#define INT_ALU_OPS(X)                  \
  X(MOV, BIN, "mov")                    \
  X(ADD, BIN, "add")                    \
  X(ADDC, BIN, "addc")                  \
  X(SUB, BIN, "sub")                    \
  X(SUBC, BIN, "subc")                  \
  X(NEG, BIN, "neg")                    \
  X(NEGC, BIN, "negc")                  \
  X(AND, BIN, "and")                    \
  X(OR, BIN, "or")                      \
  X(XOR, BIN, "xor")                    \
  X(NOT, BIN, "not")                    \
  X(TST, BIN, "tst")                    \
  X(CMP_EQ, BIN, "cmp/eq")              \
  X(CMP_HS, BIN, "cmp/hs")              \
  X(CMP_GE, BIN, "cmp/ge")              \
  X(CMP_HI, BIN, "cmp/hi")              \
  X(CMP_GT, BIN, "cmp/gt")              \
  X(CMP_STR, BIN, "cmp/str")            \
  X(SWAP_B, BIN, "swap.b")              \
  X(SWAP_W, BIN, "swap.w")              \
  X(XTRCT, BIN, "xtrct")                \
  X(EXTS_B, BIN, "exts.b")              \
  X(EXTS_W, BIN, "exts.w")              \
  X(EXTU_B, BIN, "extu.b")              \
  X(EXTU_W, BIN, "extu.w")              \
  X(SHAD, BIN, "shad")                  \
  X(SHLD, BIN, "shld")                  \
  X(DIV0S, BIN, "div0s")                \
  X(ADD_SAME, SAME, "add")              \
  X(ADDC_SAME, SAME, "addc")            \
  X(SUBC_SAME, SAME, "subc")            \
  X(NEGC_SAME, SAME, "negc")            \
  X(XTRCT_SAME, SAME, "xtrct")          \
  X(SHAD_SAME, SAME, "shad")            \
  X(SHLD_SAME, SAME, "shld")            \
  X(MUL_L, MUL, "mul.l")                \
  X(MULS_W, MUL, "muls.w")              \
  X(MULU_W, MUL, "mulu.w")              \
  X(DMULS_L, MUL, "dmuls.l")            \
  X(DMULU_L, MUL, "dmulu.l")            \
  X(DT, UN, "dt")                       \
  X(CMP_PZ, UN, "cmp/pz")               \
  X(CMP_PL, UN, "cmp/pl")               \
  X(ROTCL, UN, "rotcl")                 \
  X(ROTCR, UN, "rotcr")                 \
  X(SHAL, UN, "shal")                   \
  X(SHAR, UN, "shar")                   \
  X(SHLL, UN, "shll")                   \
  X(SHLR, UN, "shlr")                   \
  X(SHLL2, UN, "shll2")                 \
  X(SHLR2, UN, "shlr2")                 \
  X(SHLL8, UN, "shll8")                 \
  X(SHLR8, UN, "shlr8")                 \
  X(SHLL16, UN, "shll16")               \
  X(SHLR16, UN, "shlr16")               \
  X(MOVT, UN, "movt")                   \
  X(AND_I00, IMM0, "and #0")            \
  X(AND_IA5, IMM0, "and #0xA5")         \
  X(OR_I81, IMM0, "or #0x81")           \
  X(XOR_IFF, IMM0, "xor #0xFF")         \
  X(TST_I80, IMM0, "tst #0x80")         \
  X(TST_I01, IMM0, "tst #1")            \
  X(CMPEQ_IM1, IMM0, "cmp/eq #-1")      \
  X(CMPEQ_I7F, IMM0, "cmp/eq #127")     \
  X(CMPEQ_IM128, IMM0, "cmp/eq #-128")  \
  X(CMPEQ_I0, IMM0, "cmp/eq #0")        \
  X(ADD_IM128, IMMN, "add #-128")       \
  X(ADD_I7F, IMMN, "add #127")          \
  X(ADD_IM1, IMMN, "add #-1")           \
  X(MOV_IM128, IMMN, "mov #-128")       \
  X(MOV_I7F, IMMN, "mov #127")          \
  X(ANDB_I5A, GBR, "and.b #0x5A")       \
  X(ORB_I81, GBR, "or.b #0x81")         \
  X(XORB_IFF, GBR, "xor.b #0xFF")       \
  X(TSTB_I80, GBR, "tst.b #0x80")       \
  X(TSTB_I00, GBR, "tst.b #0")          \
  X(TAS_B, TAS, "tas.b")                \
  X(DIV1, DIV1, "div1")                 \
  X(MAC_L, MAC, "mac.l")

/* Operations where qemu-sh4 7.2 itself is wrong (T of rotl/rotr, addv,
 * subv, div1 with Rm = 0, mac with S = 1, mac.w, and mac.l @Rn+,@Rn+, which
 * qemu reads twice from the same address): checked against a model of the
 * architecture in the host test instead. */
#define INT_MODEL_OPS(X)                \
  X(M_ROTL, UN, "rotl")                 \
  X(M_ROTR, UN, "rotr")                 \
  X(M_ADDV, BIN, "addv")                \
  X(M_SUBV, BIN, "subv")                \
  X(M_ADDV_SAME, SAME, "addv")          \
  X(M_SUBV_SAME, SAME, "subv")          \
  X(M_DIV1, DIV1, "div1")               \
  X(M_DIV1_SAME, DIV1S, "div1")         \
  X(M_MAC_L, MAC, "mac.l")              \
  X(M_MAC_L_SAME, MACS, "mac.l")        \
  X(M_MAC_W, MAC, "mac.w")              \
  X(M_MAC_W_SAME, MACS, "mac.w")        \
  X(M_MAC_W_ODD, MACU, "mac.w")

#define INT_OP_ENUM(id, kind, text) OP_##id,
enum { INT_ALU_OPS(INT_OP_ENUM) INT_ALU_OP_COUNT };
enum { INT_MODEL_OPS(INT_OP_ENUM) INT_MODEL_OP_COUNT };
#undef INT_OP_ENUM

#endif
