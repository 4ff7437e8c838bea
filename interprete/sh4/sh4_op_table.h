// The SH-4 instruction table: one row per instruction kind, in slot order.
// Everything the program knows per kind comes from here: the slot names
// (sh4_opdesc.h), the descriptors, the translator choice and the register
// effects the flags cannot tell (sh4_opdesc.cpp).
//
// Columns: slot; name; bit pattern (bit 15 first); flags as stored before
// start-up (the general-register flags 0x8 and 0x10 are added by
// CSh4::BuildDecodeTable); cycles charged to the time base; whether the
// recompiler translates the kind itself (OWN) or calls its interpreter handler
// (FALLBACK); and the register facts beyond the flags (0 for none): BANK for
// the instructions that may switch the general register bank, NBANK / MBANK
// where the n / m field names a register of the inactive bank (Rn_BANK,
// Rm_BANK) rather than one of R0-R15.
//
// Names: E_SH4_ and the mnemonic with '.' and '/' written '_' (mov.l MOV_L,
// cmp/eq CMP_EQ, bf/s BF_S).  Kinds that share a mnemonic add the operand that
// tells them apart; the register-to-register form keeps the bare mnemonic
// (mov Rm,Rn is E_SH4_MOV, add Rm,Rn E_SH4_ADD):
//   IMM           an immediate source (add #imm,Rn: E_SH4_ADD_IMM)
//   LD, ST        a load from or a store to memory, then the addressing mode
//                 unless it is plain @Rm / @Rn: DEC @-Rn, INC @Rm+,
//                 DISP @(disp,Rx), R0 @(R0,Rx), GBR @(disp,GBR), PC @(disp,PC)
//                 (mov.l @Rm+,Rn: E_SH4_MOV_L_LD_INC)
//   SR, GBR, ...  the control or system register moved (ldc Rm,SR:
//                 E_SH4_LDC_SR, sts.l PR,@-Rn: E_SH4_STS_L_PR); BANK for
//                 Rn_BANK / Rm_BANK
#pragma once

#define SH4_OP_TABLE(X) \
  X(  0, E_SH4_MOV_IMM,       "1110nnnniiiiiiii", 0x00080,  1, OWN,      0)     /* mov #imm,Rn */           \
  X(  1, E_SH4_MOV_W_LD_PC,   "1001nnnndddddddd", 0x00080,  1, OWN,      0)     /* mov.w @(disp,PC),Rn */   \
  X(  2, E_SH4_MOV_L_LD_PC,   "1101nnnndddddddd", 0x00080,  1, OWN,      0)     /* mov.l @(disp,PC),Rn */   \
  X(  3, E_SH4_MOV,           "0110nnnnmmmm0011", 0x00080,  1, OWN,      0)     /* mov Rm,Rn */             \
  X(  4, E_SH4_MOV_B_ST,      "0010nnnnmmmm0000", 0x20000,  1, OWN,      0)     /* mov.b Rm,@Rn */          \
  X(  5, E_SH4_MOV_W_ST,      "0010nnnnmmmm0001", 0x20000,  1, OWN,      0)     /* mov.w Rm,@Rn */          \
  X(  6, E_SH4_MOV_L_ST,      "0010nnnnmmmm0010", 0x20000,  1, OWN,      0)     /* mov.l Rm,@Rn */          \
  X(  7, E_SH4_MOV_B_LD,      "0110nnnnmmmm0000", 0x40080,  1, OWN,      0)     /* mov.b @Rm,Rn */          \
  X(  8, E_SH4_MOV_W_LD,      "0110nnnnmmmm0001", 0x40080,  1, OWN,      0)     /* mov.w @Rm,Rn */          \
  X(  9, E_SH4_MOV_L_LD,      "0110nnnnmmmm0010", 0x40080,  1, OWN,      0)     /* mov.l @Rm,Rn */          \
  X( 10, E_SH4_MOV_B_ST_DEC,  "0010nnnnmmmm0100", 0x20100,  1, OWN,      0)     /* mov.b Rm,@-Rn */         \
  X( 11, E_SH4_MOV_W_ST_DEC,  "0010nnnnmmmm0101", 0x20100,  1, OWN,      0)     /* mov.w Rm,@-Rn */         \
  X( 12, E_SH4_MOV_L_ST_DEC,  "0010nnnnmmmm0110", 0x20100,  1, OWN,      0)     /* mov.l Rm,@-Rn */         \
  X( 13, E_SH4_MOV_B_LD_INC,  "0110nnnnmmmm0100", 0x40280,  1, OWN,      0)     /* mov.b @Rm+,Rn */         \
  X( 14, E_SH4_MOV_W_LD_INC,  "0110nnnnmmmm0101", 0x40280,  1, OWN,      0)     /* mov.w @Rm+,Rn */         \
  X( 15, E_SH4_MOV_L_LD_INC,  "0110nnnnmmmm0110", 0x40280,  1, OWN,      0)     /* mov.l @Rm+,Rn */         \
  X( 16, E_SH4_MOV_B_ST_DISP, "10000000nnnndddd", 0x20020,  1, OWN,      0)     /* mov.b R0,@(disp,Rn) */   \
  X( 17, E_SH4_MOV_W_ST_DISP, "10000001nnnndddd", 0x20020,  1, OWN,      0)     /* mov.w R0,@(disp,Rn) */   \
  X( 18, E_SH4_MOV_L_ST_DISP, "0001nnnnmmmmdddd", 0x20000,  1, OWN,      0)     /* mov.l Rm,@(disp,Rn) */   \
  X( 19, E_SH4_MOV_B_LD_DISP, "10000100mmmmdddd", 0x40060,  1, OWN,      0)     /* mov.b @(disp,Rm),R0 */   \
  X( 20, E_SH4_MOV_W_LD_DISP, "10000101mmmmdddd", 0x40060,  1, OWN,      0)     /* mov.w @(disp,Rm),R0 */   \
  X( 21, E_SH4_MOV_L_LD_DISP, "0101nnnnmmmmdddd", 0x40080,  1, OWN,      0)     /* mov.l @(disp,Rm),Rn */   \
  X( 22, E_SH4_MOV_B_ST_R0,   "0000nnnnmmmm0100", 0x30020,  1, OWN,      0)     /* mov.b Rm,@(R0,Rn) */     \
  X( 23, E_SH4_MOV_W_ST_R0,   "0000nnnnmmmm0101", 0x30020,  1, OWN,      0)     /* mov.w Rm,@(R0,Rn) */     \
  X( 24, E_SH4_MOV_L_ST_R0,   "0000nnnnmmmm0110", 0x30020,  1, OWN,      0)     /* mov.l Rm,@(R0,Rn) */     \
  X( 25, E_SH4_MOV_B_LD_R0,   "0000nnnnmmmm1100", 0x500A0,  1, OWN,      0)     /* mov.b @(R0,Rm),Rn */     \
  X( 26, E_SH4_MOV_W_LD_R0,   "0000nnnnmmmm1101", 0x500A0,  1, OWN,      0)     /* mov.w @(R0,Rm),Rn */     \
  X( 27, E_SH4_MOV_L_LD_R0,   "0000nnnnmmmm1110", 0x500A0,  1, OWN,      0)     /* mov.l @(R0,Rm),Rn */     \
  X( 28, E_SH4_MOV_B_ST_GBR,  "11000000dddddddd", 0x00020,  1, OWN,      0)     /* mov.b R0,@(disp,GBR) */  \
  X( 29, E_SH4_MOV_W_ST_GBR,  "11000001dddddddd", 0x00020,  1, OWN,      0)     /* mov.w R0,@(disp,GBR) */  \
  X( 30, E_SH4_MOV_L_ST_GBR,  "11000010dddddddd", 0x00020,  1, OWN,      0)     /* mov.l R0,@(disp,GBR) */  \
  X( 31, E_SH4_MOV_B_LD_GBR,  "11000100dddddddd", 0x00040,  1, OWN,      0)     /* mov.b @(disp,GBR),R0 */  \
  X( 32, E_SH4_MOV_W_LD_GBR,  "11000101dddddddd", 0x00040,  1, OWN,      0)     /* mov.w @(disp,GBR),R0 */  \
  X( 33, E_SH4_MOV_L_LD_GBR,  "11000110dddddddd", 0x00040,  1, OWN,      0)     /* mov.l @(disp,GBR),R0 */  \
  X( 34, E_SH4_MOVA,          "11000111dddddddd", 0x00040,  1, OWN,      0)     /* mova @(disp,PC),R0 */    \
  X( 35, E_SH4_MOVT,          "0000nnnn00101001", 0x00080,  1, OWN,      0)     /* movt Rn */               \
  X( 36, E_SH4_SWAP_B,        "0110nnnnmmmm1000", 0x00080,  1, OWN,      0)     /* swap.b Rm,Rn */          \
  X( 37, E_SH4_SWAP_W,        "0110nnnnmmmm1001", 0x00080,  1, FALLBACK, 0)     /* swap.w Rm,Rn */          \
  X( 38, E_SH4_XTRCT,         "0010nnnnmmmm1101", 0x00100,  1, FALLBACK, 0)     /* xtrct Rm,Rn */           \
  X( 39, E_SH4_ADD,           "0011nnnnmmmm1100", 0x00100,  1, OWN,      0)     /* add Rm,Rn */             \
  X( 40, E_SH4_ADD_IMM,       "0111nnnniiiiiiii", 0x00100,  1, OWN,      0)     /* add #imm,Rn */           \
  X( 41, E_SH4_ADDC,          "0011nnnnmmmm1110", 0x00100,  1, FALLBACK, 0)     /* addc Rm,Rn */            \
  X( 42, E_SH4_ADDV,          "0011nnnnmmmm1111", 0x00100,  1, FALLBACK, 0)     /* addv Rm,Rn */            \
  X( 43, E_SH4_CMP_EQ_IMM,    "10001000iiiiiiii", 0x00020,  1, OWN,      0)     /* cmp/eq #imm,R0 */        \
  X( 44, E_SH4_CMP_EQ,        "0011nnnnmmmm0000", 0x00000,  1, OWN,      0)     /* cmp/eq Rm,Rn */          \
  X( 45, E_SH4_CMP_HS,        "0011nnnnmmmm0010", 0x00000,  1, OWN,      0)     /* cmp/hs Rm,Rn */          \
  X( 46, E_SH4_CMP_GE,        "0011nnnnmmmm0011", 0x00000,  1, OWN,      0)     /* cmp/ge Rm,Rn */          \
  X( 47, E_SH4_CMP_HI,        "0011nnnnmmmm0110", 0x00000,  1, OWN,      0)     /* cmp/hi Rm,Rn */          \
  X( 48, E_SH4_CMP_GT,        "0011nnnnmmmm0111", 0x00000,  1, OWN,      0)     /* cmp/gt Rm,Rn */          \
  X( 49, E_SH4_CMP_PZ,        "0100nnnn00010001", 0x00000,  1, OWN,      0)     /* cmp/pz Rn */             \
  X( 50, E_SH4_CMP_PL,        "0100nnnn00010101", 0x00000,  1, OWN,      0)     /* cmp/pl Rn */             \
  X( 51, E_SH4_CMP_STR,       "0010nnnnmmmm1100", 0x00000,  1, FALLBACK, 0)     /* cmp/str Rm,Rn */         \
  X( 52, E_SH4_DIV1,          "0011nnnnmmmm0100", 0x00100,  1, FALLBACK, 0)     /* div1 Rm,Rn */            \
  X( 53, E_SH4_DIV0S,         "0010nnnnmmmm0111", 0x00000,  1, FALLBACK, 0)     /* div0s Rm,Rn */           \
  X( 54, E_SH4_DIV0U,         "0000000000011001", 0x00000,  1, FALLBACK, 0)     /* div0u */                 \
  X( 55, E_SH4_DMULS_L,       "0011nnnnmmmm1101", 0x00000,  3, OWN,      0)     /* dmuls.l Rm,Rn */         \
  X( 56, E_SH4_DMULU_L,       "0011nnnnmmmm0101", 0x00000,  3, OWN,      0)     /* dmulu.l Rm,Rn */         \
  X( 57, E_SH4_DT,            "0100nnnn00010000", 0x00100,  1, OWN,      0)     /* dt Rn */                 \
  X( 58, E_SH4_EXTS_B,        "0110nnnnmmmm1110", 0x00080,  1, OWN,      0)     /* exts.b Rm,Rn */          \
  X( 59, E_SH4_EXTS_W,        "0110nnnnmmmm1111", 0x00080,  1, OWN,      0)     /* exts.w Rm,Rn */          \
  X( 60, E_SH4_EXTU_B,        "0110nnnnmmmm1100", 0x00080,  1, OWN,      0)     /* extu.b Rm,Rn */          \
  X( 61, E_SH4_EXTU_W,        "0110nnnnmmmm1101", 0x00080,  1, OWN,      0)     /* extu.w Rm,Rn */          \
  X( 62, E_SH4_MAC_L,         "0000nnnnmmmm1111", 0x00300,  3, FALLBACK, 0)     /* mac.l @Rm+,@Rn+ */       \
  X( 63, E_SH4_MAC_W,         "0100nnnnmmmm1111", 0x00300,  3, FALLBACK, 0)     /* mac.w @Rm+,@Rn+ */       \
  X( 64, E_SH4_MUL_L,         "0000nnnnmmmm0111", 0x00000,  3, OWN,      0)     /* mul.l Rm,Rn */           \
  X( 65, E_SH4_MULS_W,        "0010nnnnmmmm1111", 0x00000,  3, OWN,      0)     /* muls.w Rm,Rn */          \
  X( 66, E_SH4_MULU_W,        "0010nnnnmmmm1110", 0x00000,  3, OWN,      0)     /* mulu.w Rm,Rn */          \
  X( 67, E_SH4_NEG,           "0110nnnnmmmm1011", 0x00080,  1, OWN,      0)     /* neg Rm,Rn */             \
  X( 68, E_SH4_NEGC,          "0110nnnnmmmm1010", 0x00080,  1, FALLBACK, 0)     /* negc Rm,Rn */            \
  X( 69, E_SH4_SUB,           "0011nnnnmmmm1000", 0x00100,  1, OWN,      0)     /* sub Rm,Rn */             \
  X( 70, E_SH4_SUBC,          "0011nnnnmmmm1010", 0x00100,  1, FALLBACK, 0)     /* subc Rm,Rn */            \
  X( 71, E_SH4_SUBV,          "0011nnnnmmmm1011", 0x00100,  1, FALLBACK, 0)     /* subv Rm,Rn */            \
  X( 72, E_SH4_AND,           "0010nnnnmmmm1001", 0x00100,  1, OWN,      0)     /* and Rm,Rn */             \
  X( 73, E_SH4_AND_IMM,       "11001001iiiiiiii", 0x00420,  1, OWN,      0)     /* and #imm,R0 */           \
  X( 74, E_SH4_AND_B,         "11001101iiiiiiii", 0x00020,  4, FALLBACK, 0)     /* and.b #imm,@(R0,GBR) */  \
  X( 75, E_SH4_NOT,           "0110nnnnmmmm0111", 0x00080,  1, OWN,      0)     /* not Rm,Rn */             \
  X( 76, E_SH4_OR,            "0010nnnnmmmm1011", 0x00100,  1, OWN,      0)     /* or Rm,Rn */              \
  X( 77, E_SH4_OR_IMM,        "11001011iiiiiiii", 0x00420,  1, OWN,      0)     /* or #imm,R0 */            \
  X( 78, E_SH4_OR_B,          "11001111iiiiiiii", 0x00020,  4, FALLBACK, 0)     /* or.b #imm,@(R0,GBR) */   \
  X( 79, E_SH4_TAS_B,         "0100nnnn00011011", 0x00000,  5, FALLBACK, 0)     /* tas.b @Rn */             \
  X( 80, E_SH4_TST,           "0010nnnnmmmm1000", 0x00000,  1, OWN,      0)     /* tst Rm,Rn */             \
  X( 81, E_SH4_TST_IMM,       "11001000iiiiiiii", 0x00020,  1, OWN,      0)     /* tst #imm,R0 */           \
  X( 82, E_SH4_TST_B,         "11001100iiiiiiii", 0x00020,  3, FALLBACK, 0)     /* tst.b #imm,@(R0,GBR) */  \
  X( 83, E_SH4_XOR,           "0010nnnnmmmm1010", 0x00100,  1, OWN,      0)     /* xor Rm,Rn */             \
  X( 84, E_SH4_XOR_IMM,       "11001010iiiiiiii", 0x00420,  1, OWN,      0)     /* xor #imm,R0 */           \
  X( 85, E_SH4_XOR_B,         "11001110iiiiiiii", 0x00020,  4, FALLBACK, 0)     /* xor.b #imm,@(R0,GBR) */  \
  X( 86, E_SH4_ROTL,          "0100nnnn00000100", 0x00100,  1, OWN,      0)     /* rotl Rn */               \
  X( 87, E_SH4_ROTR,          "0100nnnn00000101", 0x00100,  1, FALLBACK, 0)     /* rotr Rn */               \
  X( 88, E_SH4_ROTCL,         "0100nnnn00100100", 0x00100,  1, OWN,      0)     /* rotcl Rn */              \
  X( 89, E_SH4_ROTCR,         "0100nnnn00100101", 0x00100,  1, FALLBACK, 0)     /* rotcr Rn */              \
  X( 90, E_SH4_SHAD,          "0100nnnnmmmm1100", 0x00100,  1, FALLBACK, 0)     /* shad Rm,Rn */            \
  X( 91, E_SH4_SHAL,          "0100nnnn00100000", 0x00100,  1, OWN,      0)     /* shal Rn */               \
  X( 92, E_SH4_SHAR,          "0100nnnn00100001", 0x00100,  1, OWN,      0)     /* shar Rn */               \
  X( 93, E_SH4_SHLD,          "0100nnnnmmmm1101", 0x00100,  1, FALLBACK, 0)     /* shld Rm,Rn */            \
  X( 94, E_SH4_SHLL,          "0100nnnn00000000", 0x00100,  1, OWN,      0)     /* shll Rn */               \
  X( 95, E_SH4_SHLR,          "0100nnnn00000001", 0x00100,  1, OWN,      0)     /* shlr Rn */               \
  X( 96, E_SH4_SHLL2,         "0100nnnn00001000", 0x00100,  1, OWN,      0)     /* shll2 Rn */              \
  X( 97, E_SH4_SHLR2,         "0100nnnn00001001", 0x00100,  1, OWN,      0)     /* shlr2 Rn */              \
  X( 98, E_SH4_SHLL8,         "0100nnnn00011000", 0x00100,  1, OWN,      0)     /* shll8 Rn */              \
  X( 99, E_SH4_SHLR8,         "0100nnnn00011001", 0x00100,  1, OWN,      0)     /* shlr8 Rn */              \
  X(100, E_SH4_SHLL16,        "0100nnnn00101000", 0x00100,  1, OWN,      0)     /* shll16 Rn */             \
  X(101, E_SH4_SHLR16,        "0100nnnn00101001", 0x00100,  1, OWN,      0)     /* shlr16 Rn */             \
  X(102, E_SH4_BF,            "10001011dddddddd", 0x00000,  1, OWN,      0)     /* bf label */              \
  X(103, E_SH4_BF_S,          "10001111dddddddd", 0x00001,  1, OWN,      0)     /* bf/s label */            \
  X(104, E_SH4_BT,            "10001001dddddddd", 0x00000,  1, OWN,      0)     /* bt label */              \
  X(105, E_SH4_BT_S,          "10001101dddddddd", 0x00001,  1, OWN,      0)     /* bt/s label */            \
  X(106, E_SH4_BRA,           "1010dddddddddddd", 0x00001,  1, OWN,      0)     /* bra label */             \
  X(107, E_SH4_BRAF,          "0000nnnn00100011", 0x00003,  2, OWN,      0)     /* braf Rn */               \
  X(108, E_SH4_BSR,           "1011dddddddddddd", 0x00005,  1, OWN,      0)     /* bsr label */             \
  X(109, E_SH4_BSRF,          "0000nnnn00000011", 0x00005,  2, OWN,      0)     /* bsrf Rn */               \
  X(110, E_SH4_JMP,           "0100nnnn00101011", 0x00005,  2, OWN,      0)     /* jmp @Rn */               \
  X(111, E_SH4_JSR,           "0100nnnn00001011", 0x00005,  2, OWN,      0)     /* jsr @Rn */               \
  X(112, E_SH4_RTS,           "0000000000001011", 0x00005,  2, OWN,      0)     /* rts */                   \
  X(113, E_SH4_CLRMAC,        "0000000000101000", 0x00000,  1, FALLBACK, 0)     /* clrmac */                \
  X(114, E_SH4_CLRS,          "0000000001001000", 0x00000,  1, FALLBACK, 0)     /* clrs */                  \
  X(115, E_SH4_CLRT,          "0000000000001000", 0x00000,  1, OWN,      0)     /* clrt */                  \
  X(116, E_SH4_LDC_SR,        "0100mmmm00001110", 0x00000,  4, OWN,      BANK)  /* ldc Rm,SR */             \
  X(117, E_SH4_LDC_GBR,       "0100mmmm00011110", 0x00000,  3, OWN,      0)     /* ldc Rm,GBR */            \
  X(118, E_SH4_LDC_VBR,       "0100mmmm00101110", 0x00000,  1, OWN,      0)     /* ldc Rm,VBR */            \
  X(119, E_SH4_LDC_SSR,       "0100mmmm00111110", 0x00000,  1, OWN,      0)     /* ldc Rm,SSR */            \
  X(120, E_SH4_LDC_SPC,       "0100mmmm01001110", 0x00000,  1, OWN,      0)     /* ldc Rm,SPC */            \
  X(121, E_SH4_LDC_DBR,       "0100mmmm11111010", 0x00000,  1, OWN,      0)     /* ldc Rm,DBR */            \
  X(122, E_SH4_LDC_BANK,      "0100mmmm1nnn1110", 0x00000,  1, OWN,      NBANK) /* ldc Rm,Rn_BANK */        \
  X(123, E_SH4_LDC_L_SR,      "0100mmmm00000111", 0x00200,  4, OWN,      BANK)  /* ldc.l @Rm+,SR */         \
  X(124, E_SH4_LDC_L_GBR,     "0100mmmm00010111", 0x00200,  3, OWN,      0)     /* ldc.l @Rm+,GBR */        \
  X(125, E_SH4_LDC_L_VBR,     "0100mmmm00100111", 0x00200,  1, OWN,      0)     /* ldc.l @Rm+,VBR */        \
  X(126, E_SH4_LDC_L_SSR,     "0100mmmm00110111", 0x00200,  1, OWN,      0)     /* ldc.l @Rm+,SSR */        \
  X(127, E_SH4_LDC_L_SPC,     "0100mmmm01000111", 0x00200,  1, OWN,      0)     /* ldc.l @Rm+,SPC */        \
  X(128, E_SH4_LDC_L_DBR,     "0100mmmm11110110", 0x00200,  1, OWN,      0)     /* ldc.l @Rm+,DBR */        \
  X(129, E_SH4_LDC_L_BANK,    "0100mmmm1nnn0111", 0x00200,  1, OWN,      NBANK) /* ldc.l @Rm+,Rn_BANK */    \
  X(130, E_SH4_LDS_MACH,      "0100mmmm00001010", 0x00000,  1, OWN,      0)     /* lds Rm,MACH */           \
  X(131, E_SH4_LDS_MACL,      "0100mmmm00011010", 0x00000,  1, OWN,      0)     /* lds Rm,MACL */           \
  X(132, E_SH4_LDS_PR,        "0100mmmm00101010", 0x00000,  2, OWN,      0)     /* lds Rm,PR */             \
  X(133, E_SH4_LDS_L_MACH,    "0100mmmm00000110", 0x00200,  1, OWN,      0)     /* lds.l @Rm+,MACH */       \
  X(134, E_SH4_LDS_L_MACL,    "0100mmmm00010110", 0x00200,  1, OWN,      0)     /* lds.l @Rm+,MACL */       \
  X(135, E_SH4_LDS_L_PR,      "0100mmmm00100110", 0x00200,  2, OWN,      0)     /* lds.l @Rm+,PR */         \
  X(136, E_SH4_LDTLB,         "0000000000111000", 0x00000,  1, FALLBACK, 0)     /* ldtlb */                 \
  X(137, E_SH4_MOVCA_L,       "0000nnnn11000011", 0x00020,  1, FALLBACK, 0)     /* movca.l R0,@Rn */        \
  X(138, E_SH4_NOP,           "0000000000001001", 0x00000,  1, OWN,      0)     /* nop */                   \
  X(139, E_SH4_OCBI,          "0000nnnn10010011", 0x00000,  1, OWN,      0)     /* ocbi @Rn */              \
  X(140, E_SH4_OCBP,          "0000nnnn10100011", 0x00000,  1, OWN,      0)     /* ocbp @Rn */              \
  X(141, E_SH4_OCBWB,         "0000nnnn10110011", 0x00000,  1, OWN,      0)     /* ocbwb @Rn */             \
  X(142, E_SH4_PREF,          "0000nnnn10000011", 0x00000,  1, OWN,      0)     /* pref @Rn */              \
  X(143, E_SH4_RTE,           "0000000000101011", 0x00003,  5, OWN,      BANK)  /* rte */                   \
  X(144, E_SH4_SETS,          "0000000001011000", 0x00000,  1, FALLBACK, 0)     /* sets */                  \
  X(145, E_SH4_SETT,          "0000000000011000", 0x00000,  1, FALLBACK, 0)     /* sett */                  \
  X(146, E_SH4_SLEEP,         "0000000000011011", 0x00004,  4, FALLBACK, 0)     /* sleep */                 \
  X(147, E_SH4_STC_SR,        "0000nnnn00000010", 0x00080,  2, OWN,      0)     /* stc SR,Rn */             \
  X(148, E_SH4_STC_GBR,       "0000nnnn00010010", 0x00080,  2, OWN,      0)     /* stc GBR,Rn */            \
  X(149, E_SH4_STC_VBR,       "0000nnnn00100010", 0x00080,  2, OWN,      0)     /* stc VBR,Rn */            \
  X(150, E_SH4_STC_SSR,       "0000nnnn00110010", 0x00080,  2, OWN,      0)     /* stc SSR,Rn */            \
  X(151, E_SH4_STC_SPC,       "0000nnnn01000010", 0x00080,  2, OWN,      0)     /* stc SPC,Rn */            \
  X(152, E_SH4_STC_SGR,       "0000nnnn00111010", 0x00080,  2, OWN,      0)     /* stc SGR,Rn */            \
  X(153, E_SH4_STC_DBR,       "0000nnnn11111010", 0x00080,  2, OWN,      0)     /* stc DBR,Rn */            \
  X(154, E_SH4_STC_BANK,      "0000nnnn1mmm0010", 0x00080,  2, OWN,      MBANK) /* stc Rm_BANK,Rn */        \
  X(155, E_SH4_STC_L_SR,      "0100nnnn00000011", 0x00100,  2, OWN,      0)     /* stc.l SR,@-Rn */         \
  X(156, E_SH4_STC_L_GBR,     "0100nnnn00010011", 0x00100,  2, OWN,      0)     /* stc.l GBR,@-Rn */        \
  X(157, E_SH4_STC_L_VBR,     "0100nnnn00100011", 0x00100,  2, OWN,      0)     /* stc.l VBR,@-Rn */        \
  X(158, E_SH4_STC_L_SSR,     "0100nnnn00110011", 0x00100,  2, OWN,      0)     /* stc.l SSR,@-Rn */        \
  X(159, E_SH4_STC_L_SPC,     "0100nnnn01000011", 0x00100,  2, OWN,      0)     /* stc.l SPC,@-Rn */        \
  X(160, E_SH4_STC_L_SGR,     "0100nnnn00110010", 0x00100,  2, OWN,      0)     /* stc.l SGR,@-Rn */        \
  X(161, E_SH4_STC_L_DBR,     "0100nnnn11110010", 0x00100,  2, OWN,      0)     /* stc.l DBR,@-Rn */        \
  X(162, E_SH4_STC_L_BANK,    "0100nnnn1mmm0011", 0x00100,  2, OWN,      MBANK) /* stc.l Rm_BANK,@-Rn */    \
  X(163, E_SH4_STS_MACH,      "0000nnnn00001010", 0x00080,  1, OWN,      0)     /* sts MACH,Rn */           \
  X(164, E_SH4_STS_MACL,      "0000nnnn00011010", 0x00080,  1, OWN,      0)     /* sts MACL,Rn */           \
  X(165, E_SH4_STS_PR,        "0000nnnn00101010", 0x00080,  1, OWN,      0)     /* sts PR,Rn */             \
  X(166, E_SH4_STS_L_MACH,    "0100nnnn00000010", 0x00100,  1, OWN,      0)     /* sts.l MACH,@-Rn */       \
  X(167, E_SH4_STS_L_MACL,    "0100nnnn00010010", 0x00100,  1, OWN,      0)     /* sts.l MACL,@-Rn */       \
  X(168, E_SH4_STS_L_PR,      "0100nnnn00100010", 0x00100,  1, OWN,      0)     /* sts.l PR,@-Rn */         \
  X(169, E_SH4_TRAPA,         "11000011iiiiiiii", 0x00004,  7, FALLBACK, 0)     /* trapa #imm */            \
  X(170, E_SH4_FLDI0,         "1111nnnn10001101", 0x05000,  1, OWN,      0)     /* fldi0 FRn */             \
  X(171, E_SH4_FLDI1,         "1111nnnn10011101", 0x05000,  1, OWN,      0)     /* fldi1 FRn */             \
  X(172, E_SH4_FMOV,          "1111nnnnmmmm1100", 0x05800,  1, OWN,      0)     /* fmov FRm,FRn */          \
  X(173, E_SH4_FMOV_S_LD,     "1111nnnnmmmm1000", 0x45000,  1, OWN,      0)     /* fmov.s @Rm,FRn */        \
  X(174, E_SH4_FMOV_S_LD_R0,  "1111nnnnmmmm0110", 0x55020,  1, OWN,      0)     /* fmov.s @(R0,Rm),FRn */   \
  X(175, E_SH4_FMOV_S_LD_INC, "1111nnnnmmmm1001", 0x45200,  1, OWN,      0)     /* fmov.s @Rm+,FRn */       \
  X(176, E_SH4_FMOV_S_ST,     "1111nnnnmmmm1010", 0x20800,  1, OWN,      0)     /* fmov.s FRm,@Rn */        \
  X(177, E_SH4_FMOV_S_ST_DEC, "1111nnnnmmmm1011", 0x20900,  1, OWN,      0)     /* fmov.s FRm,@-Rn */       \
  X(178, E_SH4_FMOV_S_ST_R0,  "1111nnnnmmmm0111", 0x30820,  1, OWN,      0)     /* fmov.s FRm,@(R0,Rn) */   \
  X(179, E_SH4_FLDS,          "1111mmmm00011101", 0x00800,  1, OWN,      0)     /* flds FRm,FPUL */         \
  X(180, E_SH4_FSTS,          "1111nnnn00001101", 0x05000,  1, OWN,      0)     /* fsts FPUL,FRn */         \
  X(181, E_SH4_FABS,          "1111nnnn01011101", 0x03000,  1, OWN,      0)     /* fabs FRn */              \
  X(182, E_SH4_FADD,          "1111nnnnmmmm0000", 0x03800,  1, OWN,      0)     /* fadd FRm,FRn */          \
  X(183, E_SH4_FCMP_EQ,       "1111nnnnmmmm0100", 0x01800,  1, OWN,      0)     /* fcmp/eq FRm,FRn */       \
  X(184, E_SH4_FCMP_GT,       "1111nnnnmmmm0101", 0x01800,  2, OWN,      0)     /* fcmp/gt FRm,FRn */       \
  X(185, E_SH4_FDIV,          "1111nnnnmmmm0011", 0x01800, 10, OWN,      0)     /* fdiv FRm,FRn */          \
  X(186, E_SH4_FLOAT,         "1111nnnn00101101", 0x05000,  1, OWN,      0)     /* float FPUL,FRn */        \
  X(187, E_SH4_FMAC,          "1111nnnnmmmm1110", 0x0B800,  1, OWN,      0)     /* fmac FR0,FRm,FRn */      \
  X(188, E_SH4_FMUL,          "1111nnnnmmmm0010", 0x03800,  1, OWN,      0)     /* fmul FRm,FRn */          \
  X(189, E_SH4_FNEG,          "1111nnnn01001101", 0x03000,  1, OWN,      0)     /* fneg FRn */              \
  X(190, E_SH4_FSQRT,         "1111nnnn01101101", 0x03000,  9, OWN,      0)     /* fsqrt FRn */             \
  X(191, E_SH4_FSUB,          "1111nnnnmmmm0001", 0x03800,  1, OWN,      0)     /* fsub FRm,FRn */          \
  X(192, E_SH4_FTRC,          "1111mmmm00111101", 0x00800,  1, OWN,      0)     /* ftrc FRm,FPUL */         \
  X(193, E_SH4_FCNVDS,        "1111mmm010111101", 0x00800,  2, FALLBACK, 0)     /* fcnvds DRm,FPUL */       \
  X(194, E_SH4_FCNVSD,        "1111nnn010101101", 0x05000,  2, FALLBACK, 0)     /* fcnvsd FPUL,DRn */       \
  X(195, E_SH4_LDS_FPSCR,     "0100mmmm01101010", 0x00004,  1, FALLBACK, 0)     /* lds Rm,FPSCR */          \
  X(196, E_SH4_LDS_FPUL,      "0100mmmm01011010", 0x00000,  1, OWN,      0)     /* lds Rm,FPUL */           \
  X(197, E_SH4_LDS_L_FPSCR,   "0100mmmm01100110", 0x00204,  1, FALLBACK, 0)     /* lds.l @Rm+,FPSCR */      \
  X(198, E_SH4_LDS_L_FPUL,    "0100mmmm01010110", 0x00200,  1, FALLBACK, 0)     /* lds.l @Rm+,FPUL */       \
  X(199, E_SH4_STS_FPSCR,     "0000nnnn01101010", 0x00080,  1, FALLBACK, 0)     /* sts FPSCR,Rn */          \
  X(200, E_SH4_STS_FPUL,      "0000nnnn01011010", 0x00080,  1, FALLBACK, 0)     /* sts FPUL,Rn */           \
  X(201, E_SH4_STS_L_FPSCR,   "0100nnnn01100010", 0x00100,  1, FALLBACK, 0)     /* sts.l FPSCR,@-Rn */      \
  X(202, E_SH4_STS_L_FPUL,    "0100nnnn01010010", 0x00100,  1, FALLBACK, 0)     /* sts.l FPUL,@-Rn */       \
  X(203, E_SH4_FIPR,          "1111nnmm11101101", 0x03800,  1, OWN,      0)     /* fipr FVm,FVn */          \
  X(204, E_SH4_FTRV,          "1111nn0111111101", 0x03000,  4, OWN,      0)     /* ftrv XMTRX,FVn */        \
  X(205, E_SH4_FRCHG,         "1111101111111101", 0x00004,  1, FALLBACK, 0)     /* frchg */                 \
  X(206, E_SH4_FSCHG,         "1111001111111101", 0x00004,  1, FALLBACK, 0)     /* fschg */                 \
  X(207, E_SH4_FSCA,          "1111nnn011111101", 0x05000,  1, FALLBACK, 0)     /* fsca FPUL,DRn */         \
  X(208, E_SH4_FSRRA,         "1111nnnn01111101", 0x05000,  1, OWN,      0)     /* fsrra FRn */
