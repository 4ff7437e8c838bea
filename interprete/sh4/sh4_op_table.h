// The SH-4 instruction table: one row per instruction kind, in slot order.
// Everything the program knows per kind comes from here: the slot names
// (sh4_opdesc.h), the descriptors, the translator choice and the register
// effects the flags cannot tell (sh4_opdesc.cpp), and the assembler text of
// the trace, the debugger's listing and the block dumps (sh4_op_text.cpp).
//
// Columns: slot; name; bit pattern (bit 15 first); assembler text; flags as
// stored before start-up (the general-register flags 0x8 and 0x10 are added
// by CSh4::BuildDecodeTable); cycles charged to the time base; the
// recompiler's translator of the kind (MOVE, ALU, BRANCH, SYSTEM, FLOAT: the
// data moves, integer arithmetic and logic, branches, system instructions and
// floating-point unit translators; HANDLER: a call of its interpreter
// handler); and the register facts beyond the flags (0 for none): BANK for
// the instructions that may switch the general register bank, NBANK / MBANK
// where the n / m field names a register of the inactive bank (Rn_BANK,
// Rm_BANK) rather than one of R0-R15.
//
// Texts: the instruction as the disassembler writes it.  The operand words
// stand for the pattern's fields: Rn, Rm (and FRn, DRm, FVn, Rn_BANK...) the
// register numbered by the n or m field, #imm the i field, disp the d field
// as encoded, @(disp,PC) the address the d field reaches, label the branch
// target.  Memory forms of lds are written without the size (lds @Rm+,PR).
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

// An X-macro: a user defines X with eight parameters, expands SH4_OP_TABLE(X) once, and gets one
// expansion per row, so an array or switch built from it keeps this order. The 209 rows hold slots
// 0 to 208, each equal to its position, so a new kind goes at the end with the next slot and a
// backslash added to the row above. In a pattern, the 0 and 1 characters are the bits an encoding
// must have: 1110nnnniiiiiiii fixes bits 15-12 to 1110, giving mask 0xF000 and value 0xE000. MOVE,
// BANK and the like are bare tokens that X must make valid.
#define SH4_OP_TABLE(X) \
  X(  0, E_SH4_MOV_IMM,       "1110nnnniiiiiiii", "mov #imm,Rn",          0x00080,  1, MOVE,     0)  \
  X(  1, E_SH4_MOV_W_LD_PC,   "1001nnnndddddddd", "mov.w @(disp,PC),Rn",  0x00080,  1, MOVE,     0)  \
  X(  2, E_SH4_MOV_L_LD_PC,   "1101nnnndddddddd", "mov.l @(disp,PC),Rn",  0x00080,  1, MOVE,     0)  \
  X(  3, E_SH4_MOV,           "0110nnnnmmmm0011", "mov Rm,Rn",            0x00080,  1, MOVE,     0)  \
  X(  4, E_SH4_MOV_B_ST,      "0010nnnnmmmm0000", "mov.b Rm,@Rn",         0x20000,  1, MOVE,     0)  \
  X(  5, E_SH4_MOV_W_ST,      "0010nnnnmmmm0001", "mov.w Rm,@Rn",         0x20000,  1, MOVE,     0)  \
  X(  6, E_SH4_MOV_L_ST,      "0010nnnnmmmm0010", "mov.l Rm,@Rn",         0x20000,  1, MOVE,     0)  \
  X(  7, E_SH4_MOV_B_LD,      "0110nnnnmmmm0000", "mov.b @Rm,Rn",         0x40080,  1, MOVE,     0)  \
  X(  8, E_SH4_MOV_W_LD,      "0110nnnnmmmm0001", "mov.w @Rm,Rn",         0x40080,  1, MOVE,     0)  \
  X(  9, E_SH4_MOV_L_LD,      "0110nnnnmmmm0010", "mov.l @Rm,Rn",         0x40080,  1, MOVE,     0)  \
  X( 10, E_SH4_MOV_B_ST_DEC,  "0010nnnnmmmm0100", "mov.b Rm,@-Rn",        0x20100,  1, MOVE,     0)  \
  X( 11, E_SH4_MOV_W_ST_DEC,  "0010nnnnmmmm0101", "mov.w Rm,@-Rn",        0x20100,  1, MOVE,     0)  \
  X( 12, E_SH4_MOV_L_ST_DEC,  "0010nnnnmmmm0110", "mov.l Rm,@-Rn",        0x20100,  1, MOVE,     0)  \
  X( 13, E_SH4_MOV_B_LD_INC,  "0110nnnnmmmm0100", "mov.b @Rm+,Rn",        0x40280,  1, MOVE,     0)  \
  X( 14, E_SH4_MOV_W_LD_INC,  "0110nnnnmmmm0101", "mov.w @Rm+,Rn",        0x40280,  1, MOVE,     0)  \
  X( 15, E_SH4_MOV_L_LD_INC,  "0110nnnnmmmm0110", "mov.l @Rm+,Rn",        0x40280,  1, MOVE,     0)  \
  X( 16, E_SH4_MOV_B_ST_DISP, "10000000nnnndddd", "mov.b R0,@(disp,Rn)",  0x20020,  1, MOVE,     0)  \
  X( 17, E_SH4_MOV_W_ST_DISP, "10000001nnnndddd", "mov.w R0,@(disp,Rn)",  0x20020,  1, MOVE,     0)  \
  X( 18, E_SH4_MOV_L_ST_DISP, "0001nnnnmmmmdddd", "mov.l Rm,@(disp,Rn)",  0x20000,  1, MOVE,     0)  \
  X( 19, E_SH4_MOV_B_LD_DISP, "10000100mmmmdddd", "mov.b @(disp,Rm),R0",  0x40060,  1, MOVE,     0)  \
  X( 20, E_SH4_MOV_W_LD_DISP, "10000101mmmmdddd", "mov.w @(disp,Rm),R0",  0x40060,  1, MOVE,     0)  \
  X( 21, E_SH4_MOV_L_LD_DISP, "0101nnnnmmmmdddd", "mov.l @(disp,Rm),Rn",  0x40080,  1, MOVE,     0)  \
  X( 22, E_SH4_MOV_B_ST_R0,   "0000nnnnmmmm0100", "mov.b Rm,@(R0,Rn)",    0x30020,  1, MOVE,     0)  \
  X( 23, E_SH4_MOV_W_ST_R0,   "0000nnnnmmmm0101", "mov.w Rm,@(R0,Rn)",    0x30020,  1, MOVE,     0)  \
  X( 24, E_SH4_MOV_L_ST_R0,   "0000nnnnmmmm0110", "mov.l Rm,@(R0,Rn)",    0x30020,  1, MOVE,     0)  \
  X( 25, E_SH4_MOV_B_LD_R0,   "0000nnnnmmmm1100", "mov.b @(R0,Rm),Rn",    0x500A0,  1, MOVE,     0)  \
  X( 26, E_SH4_MOV_W_LD_R0,   "0000nnnnmmmm1101", "mov.w @(R0,Rm),Rn",    0x500A0,  1, MOVE,     0)  \
  X( 27, E_SH4_MOV_L_LD_R0,   "0000nnnnmmmm1110", "mov.l @(R0,Rm),Rn",    0x500A0,  1, MOVE,     0)  \
  X( 28, E_SH4_MOV_B_ST_GBR,  "11000000dddddddd", "mov.b R0,@(disp,GBR)", 0x00020,  1, MOVE,     0)  \
  X( 29, E_SH4_MOV_W_ST_GBR,  "11000001dddddddd", "mov.w R0,@(disp,GBR)", 0x00020,  1, MOVE,     0)  \
  X( 30, E_SH4_MOV_L_ST_GBR,  "11000010dddddddd", "mov.l R0,@(disp,GBR)", 0x00020,  1, MOVE,     0)  \
  X( 31, E_SH4_MOV_B_LD_GBR,  "11000100dddddddd", "mov.b @(disp,GBR),R0", 0x00040,  1, MOVE,     0)  \
  X( 32, E_SH4_MOV_W_LD_GBR,  "11000101dddddddd", "mov.w @(disp,GBR),R0", 0x00040,  1, MOVE,     0)  \
  X( 33, E_SH4_MOV_L_LD_GBR,  "11000110dddddddd", "mov.l @(disp,GBR),R0", 0x00040,  1, MOVE,     0)  \
  X( 34, E_SH4_MOVA,          "11000111dddddddd", "mova @(disp,PC),R0",   0x00040,  1, MOVE,     0)  \
  X( 35, E_SH4_MOVT,          "0000nnnn00101001", "movt Rn",              0x00080,  1, MOVE,     0)  \
  X( 36, E_SH4_SWAP_B,        "0110nnnnmmmm1000", "swap.b Rm,Rn",         0x00080,  1, MOVE,     0)  \
  X( 37, E_SH4_SWAP_W,        "0110nnnnmmmm1001", "swap.w Rm,Rn",         0x00080,  1, HANDLER,  0)  \
  X( 38, E_SH4_XTRCT,         "0010nnnnmmmm1101", "xtrct Rm,Rn",          0x00100,  1, HANDLER,  0)  \
  X( 39, E_SH4_ADD,           "0011nnnnmmmm1100", "add Rm,Rn",            0x00100,  1, ALU,      0)  \
  X( 40, E_SH4_ADD_IMM,       "0111nnnniiiiiiii", "add #imm,Rn",          0x00100,  1, ALU,      0)  \
  X( 41, E_SH4_ADDC,          "0011nnnnmmmm1110", "addc Rm,Rn",           0x00100,  1, HANDLER,  0)  \
  X( 42, E_SH4_ADDV,          "0011nnnnmmmm1111", "addv Rm,Rn",           0x00100,  1, HANDLER,  0)  \
  X( 43, E_SH4_CMP_EQ_IMM,    "10001000iiiiiiii", "cmp/eq #imm,R0",       0x00020,  1, ALU,      0)  \
  X( 44, E_SH4_CMP_EQ,        "0011nnnnmmmm0000", "cmp/eq Rm,Rn",         0x00000,  1, ALU,      0)  \
  X( 45, E_SH4_CMP_HS,        "0011nnnnmmmm0010", "cmp/hs Rm,Rn",         0x00000,  1, ALU,      0)  \
  X( 46, E_SH4_CMP_GE,        "0011nnnnmmmm0011", "cmp/ge Rm,Rn",         0x00000,  1, ALU,      0)  \
  X( 47, E_SH4_CMP_HI,        "0011nnnnmmmm0110", "cmp/hi Rm,Rn",         0x00000,  1, ALU,      0)  \
  X( 48, E_SH4_CMP_GT,        "0011nnnnmmmm0111", "cmp/gt Rm,Rn",         0x00000,  1, ALU,      0)  \
  X( 49, E_SH4_CMP_PZ,        "0100nnnn00010001", "cmp/pz Rn",            0x00000,  1, ALU,      0)  \
  X( 50, E_SH4_CMP_PL,        "0100nnnn00010101", "cmp/pl Rn",            0x00000,  1, ALU,      0)  \
  X( 51, E_SH4_CMP_STR,       "0010nnnnmmmm1100", "cmp/str Rm,Rn",        0x00000,  1, HANDLER,  0)  \
  X( 52, E_SH4_DIV1,          "0011nnnnmmmm0100", "div1 Rm,Rn",           0x00100,  1, HANDLER,  0)  \
  X( 53, E_SH4_DIV0S,         "0010nnnnmmmm0111", "div0s Rm,Rn",          0x00000,  1, HANDLER,  0)  \
  X( 54, E_SH4_DIV0U,         "0000000000011001", "div0u",                0x00000,  1, HANDLER,  0)  \
  X( 55, E_SH4_DMULS_L,       "0011nnnnmmmm1101", "dmuls.l Rm,Rn",        0x00000,  3, ALU,      0)  \
  X( 56, E_SH4_DMULU_L,       "0011nnnnmmmm0101", "dmulu.l Rm,Rn",        0x00000,  3, ALU,      0)  \
  X( 57, E_SH4_DT,            "0100nnnn00010000", "dt Rn",                0x00100,  1, ALU,      0)  \
  X( 58, E_SH4_EXTS_B,        "0110nnnnmmmm1110", "exts.b Rm,Rn",         0x00080,  1, ALU,      0)  \
  X( 59, E_SH4_EXTS_W,        "0110nnnnmmmm1111", "exts.w Rm,Rn",         0x00080,  1, ALU,      0)  \
  X( 60, E_SH4_EXTU_B,        "0110nnnnmmmm1100", "extu.b Rm,Rn",         0x00080,  1, ALU,      0)  \
  X( 61, E_SH4_EXTU_W,        "0110nnnnmmmm1101", "extu.w Rm,Rn",         0x00080,  1, ALU,      0)  \
  X( 62, E_SH4_MAC_L,         "0000nnnnmmmm1111", "mac.l @Rm+,@Rn+",      0x00300,  3, HANDLER,  0)  \
  X( 63, E_SH4_MAC_W,         "0100nnnnmmmm1111", "mac.w @Rm+,@Rn+",      0x00300,  3, HANDLER,  0)  \
  X( 64, E_SH4_MUL_L,         "0000nnnnmmmm0111", "mul.l Rm,Rn",          0x00000,  3, ALU,      0)  \
  X( 65, E_SH4_MULS_W,        "0010nnnnmmmm1111", "muls.w Rm,Rn",         0x00000,  3, ALU,      0)  \
  X( 66, E_SH4_MULU_W,        "0010nnnnmmmm1110", "mulu.w Rm,Rn",         0x00000,  3, ALU,      0)  \
  X( 67, E_SH4_NEG,           "0110nnnnmmmm1011", "neg Rm,Rn",            0x00080,  1, ALU,      0)  \
  X( 68, E_SH4_NEGC,          "0110nnnnmmmm1010", "negc Rm,Rn",           0x00080,  1, HANDLER,  0)  \
  X( 69, E_SH4_SUB,           "0011nnnnmmmm1000", "sub Rm,Rn",            0x00100,  1, ALU,      0)  \
  X( 70, E_SH4_SUBC,          "0011nnnnmmmm1010", "subc Rm,Rn",           0x00100,  1, HANDLER,  0)  \
  X( 71, E_SH4_SUBV,          "0011nnnnmmmm1011", "subv Rm,Rn",           0x00100,  1, HANDLER,  0)  \
  X( 72, E_SH4_AND,           "0010nnnnmmmm1001", "and Rm,Rn",            0x00100,  1, ALU,      0)  \
  X( 73, E_SH4_AND_IMM,       "11001001iiiiiiii", "and #imm,R0",          0x00420,  1, ALU,      0)  \
  X( 74, E_SH4_AND_B,         "11001101iiiiiiii", "and.b #imm,@(R0,GBR)", 0x00020,  4, HANDLER,  0)  \
  X( 75, E_SH4_NOT,           "0110nnnnmmmm0111", "not Rm,Rn",            0x00080,  1, ALU,      0)  \
  X( 76, E_SH4_OR,            "0010nnnnmmmm1011", "or Rm,Rn",             0x00100,  1, ALU,      0)  \
  X( 77, E_SH4_OR_IMM,        "11001011iiiiiiii", "or #imm,R0",           0x00420,  1, ALU,      0)  \
  X( 78, E_SH4_OR_B,          "11001111iiiiiiii", "or.b #imm,@(R0,GBR)",  0x00020,  4, HANDLER,  0)  \
  X( 79, E_SH4_TAS_B,         "0100nnnn00011011", "tas.b @Rn",            0x00000,  5, HANDLER,  0)  \
  X( 80, E_SH4_TST,           "0010nnnnmmmm1000", "tst Rm,Rn",            0x00000,  1, ALU,      0)  \
  X( 81, E_SH4_TST_IMM,       "11001000iiiiiiii", "tst #imm,R0",          0x00020,  1, ALU,      0)  \
  X( 82, E_SH4_TST_B,         "11001100iiiiiiii", "tst.b #imm,@(R0,GBR)", 0x00020,  3, HANDLER,  0)  \
  X( 83, E_SH4_XOR,           "0010nnnnmmmm1010", "xor Rm,Rn",            0x00100,  1, ALU,      0)  \
  X( 84, E_SH4_XOR_IMM,       "11001010iiiiiiii", "xor #imm,R0",          0x00420,  1, ALU,      0)  \
  X( 85, E_SH4_XOR_B,         "11001110iiiiiiii", "xor.b #imm,@(R0,GBR)", 0x00020,  4, HANDLER,  0)  \
  X( 86, E_SH4_ROTL,          "0100nnnn00000100", "rotl Rn",              0x00100,  1, ALU,      0)  \
  X( 87, E_SH4_ROTR,          "0100nnnn00000101", "rotr Rn",              0x00100,  1, HANDLER,  0)  \
  X( 88, E_SH4_ROTCL,         "0100nnnn00100100", "rotcl Rn",             0x00100,  1, ALU,      0)  \
  X( 89, E_SH4_ROTCR,         "0100nnnn00100101", "rotcr Rn",             0x00100,  1, HANDLER,  0)  \
  X( 90, E_SH4_SHAD,          "0100nnnnmmmm1100", "shad Rm,Rn",           0x00100,  1, HANDLER,  0)  \
  X( 91, E_SH4_SHAL,          "0100nnnn00100000", "shal Rn",              0x00100,  1, ALU,      0)  \
  X( 92, E_SH4_SHAR,          "0100nnnn00100001", "shar Rn",              0x00100,  1, ALU,      0)  \
  X( 93, E_SH4_SHLD,          "0100nnnnmmmm1101", "shld Rm,Rn",           0x00100,  1, HANDLER,  0)  \
  X( 94, E_SH4_SHLL,          "0100nnnn00000000", "shll Rn",              0x00100,  1, ALU,      0)  \
  X( 95, E_SH4_SHLR,          "0100nnnn00000001", "shlr Rn",              0x00100,  1, ALU,      0)  \
  X( 96, E_SH4_SHLL2,         "0100nnnn00001000", "shll2 Rn",             0x00100,  1, ALU,      0)  \
  X( 97, E_SH4_SHLR2,         "0100nnnn00001001", "shlr2 Rn",             0x00100,  1, ALU,      0)  \
  X( 98, E_SH4_SHLL8,         "0100nnnn00011000", "shll8 Rn",             0x00100,  1, ALU,      0)  \
  X( 99, E_SH4_SHLR8,         "0100nnnn00011001", "shlr8 Rn",             0x00100,  1, ALU,      0)  \
  X(100, E_SH4_SHLL16,        "0100nnnn00101000", "shll16 Rn",            0x00100,  1, ALU,      0)  \
  X(101, E_SH4_SHLR16,        "0100nnnn00101001", "shlr16 Rn",            0x00100,  1, ALU,      0)  \
  X(102, E_SH4_BF,            "10001011dddddddd", "bf label",             0x00000,  1, BRANCH,   0)  \
  X(103, E_SH4_BF_S,          "10001111dddddddd", "bf/s label",           0x00001,  1, BRANCH,   0)  \
  X(104, E_SH4_BT,            "10001001dddddddd", "bt label",             0x00000,  1, BRANCH,   0)  \
  X(105, E_SH4_BT_S,          "10001101dddddddd", "bt/s label",           0x00001,  1, BRANCH,   0)  \
  X(106, E_SH4_BRA,           "1010dddddddddddd", "bra label",            0x00001,  1, BRANCH,   0)  \
  X(107, E_SH4_BRAF,          "0000nnnn00100011", "braf Rn",              0x00003,  2, BRANCH,   0)  \
  X(108, E_SH4_BSR,           "1011dddddddddddd", "bsr label",            0x00005,  1, BRANCH,   0)  \
  X(109, E_SH4_BSRF,          "0000nnnn00000011", "bsrf Rn",              0x00005,  2, BRANCH,   0)  \
  X(110, E_SH4_JMP,           "0100nnnn00101011", "jmp @Rn",              0x00005,  2, BRANCH,   0)  \
  X(111, E_SH4_JSR,           "0100nnnn00001011", "jsr @Rn",              0x00005,  2, BRANCH,   0)  \
  X(112, E_SH4_RTS,           "0000000000001011", "rts",                  0x00005,  2, BRANCH,   0)  \
  X(113, E_SH4_CLRMAC,        "0000000000101000", "clrmac",               0x00000,  1, HANDLER,  0)  \
  X(114, E_SH4_CLRS,          "0000000001001000", "clrs",                 0x00000,  1, HANDLER,  0)  \
  X(115, E_SH4_CLRT,          "0000000000001000", "clrt",                 0x00000,  1, SYSTEM,   0)  \
  X(116, E_SH4_LDC_SR,        "0100mmmm00001110", "ldc Rm,SR",            0x00000,  4, SYSTEM,   BANK)  \
  X(117, E_SH4_LDC_GBR,       "0100mmmm00011110", "ldc Rm,GBR",           0x00000,  3, SYSTEM,   0)  \
  X(118, E_SH4_LDC_VBR,       "0100mmmm00101110", "ldc Rm,VBR",           0x00000,  1, SYSTEM,   0)  \
  X(119, E_SH4_LDC_SSR,       "0100mmmm00111110", "ldc Rm,SSR",           0x00000,  1, SYSTEM,   0)  \
  X(120, E_SH4_LDC_SPC,       "0100mmmm01001110", "ldc Rm,SPC",           0x00000,  1, SYSTEM,   0)  \
  X(121, E_SH4_LDC_DBR,       "0100mmmm11111010", "ldc Rm,DBR",           0x00000,  1, SYSTEM,   0)  \
  X(122, E_SH4_LDC_BANK,      "0100mmmm1nnn1110", "ldc Rm,Rn_BANK",       0x00000,  1, SYSTEM,   NBANK)  \
  X(123, E_SH4_LDC_L_SR,      "0100mmmm00000111", "ldc.l @Rm+,SR",        0x00200,  4, SYSTEM,   BANK)  \
  X(124, E_SH4_LDC_L_GBR,     "0100mmmm00010111", "ldc.l @Rm+,GBR",       0x00200,  3, SYSTEM,   0)  \
  X(125, E_SH4_LDC_L_VBR,     "0100mmmm00100111", "ldc.l @Rm+,VBR",       0x00200,  1, SYSTEM,   0)  \
  X(126, E_SH4_LDC_L_SSR,     "0100mmmm00110111", "ldc.l @Rm+,SSR",       0x00200,  1, SYSTEM,   0)  \
  X(127, E_SH4_LDC_L_SPC,     "0100mmmm01000111", "ldc.l @Rm+,SPC",       0x00200,  1, SYSTEM,   0)  \
  X(128, E_SH4_LDC_L_DBR,     "0100mmmm11110110", "ldc.l @Rm+,DBR",       0x00200,  1, SYSTEM,   0)  \
  X(129, E_SH4_LDC_L_BANK,    "0100mmmm1nnn0111", "ldc.l @Rm+,Rn_BANK",   0x00200,  1, SYSTEM,   NBANK)  \
  X(130, E_SH4_LDS_MACH,      "0100mmmm00001010", "lds Rm,MACH",          0x00000,  1, SYSTEM,   0)  \
  X(131, E_SH4_LDS_MACL,      "0100mmmm00011010", "lds Rm,MACL",          0x00000,  1, SYSTEM,   0)  \
  X(132, E_SH4_LDS_PR,        "0100mmmm00101010", "lds Rm,PR",            0x00000,  2, SYSTEM,   0)  \
  X(133, E_SH4_LDS_L_MACH,    "0100mmmm00000110", "lds @Rm+,MACH",        0x00200,  1, SYSTEM,   0)  \
  X(134, E_SH4_LDS_L_MACL,    "0100mmmm00010110", "lds @Rm+,MACL",        0x00200,  1, SYSTEM,   0)  \
  X(135, E_SH4_LDS_L_PR,      "0100mmmm00100110", "lds @Rm+,PR",          0x00200,  2, SYSTEM,   0)  \
  X(136, E_SH4_LDTLB,         "0000000000111000", "ldtlb",                0x00000,  1, HANDLER,  0)  \
  X(137, E_SH4_MOVCA_L,       "0000nnnn11000011", "movca.l R0,@Rn",       0x00020,  1, HANDLER,  0)  \
  X(138, E_SH4_NOP,           "0000000000001001", "nop",                  0x00000,  1, SYSTEM,   0)  \
  X(139, E_SH4_OCBI,          "0000nnnn10010011", "ocbi @Rn",             0x00000,  1, SYSTEM,   0)  \
  X(140, E_SH4_OCBP,          "0000nnnn10100011", "ocbp @Rn",             0x00000,  1, SYSTEM,   0)  \
  X(141, E_SH4_OCBWB,         "0000nnnn10110011", "ocbwb @Rn",            0x00000,  1, SYSTEM,   0)  \
  X(142, E_SH4_PREF,          "0000nnnn10000011", "pref @Rn",             0x00000,  1, SYSTEM,   0)  \
  X(143, E_SH4_RTE,           "0000000000101011", "rte",                  0x00003,  5, BRANCH,   BANK)  \
  X(144, E_SH4_SETS,          "0000000001011000", "sets",                 0x00000,  1, HANDLER,  0)  \
  X(145, E_SH4_SETT,          "0000000000011000", "sett",                 0x00000,  1, HANDLER,  0)  \
  X(146, E_SH4_SLEEP,         "0000000000011011", "sleep",                0x00004,  4, HANDLER,  0)  \
  X(147, E_SH4_STC_SR,        "0000nnnn00000010", "stc SR,Rn",            0x00080,  2, SYSTEM,   0)  \
  X(148, E_SH4_STC_GBR,       "0000nnnn00010010", "stc GBR,Rn",           0x00080,  2, SYSTEM,   0)  \
  X(149, E_SH4_STC_VBR,       "0000nnnn00100010", "stc VBR,Rn",           0x00080,  2, SYSTEM,   0)  \
  X(150, E_SH4_STC_SSR,       "0000nnnn00110010", "stc SSR,Rn",           0x00080,  2, SYSTEM,   0)  \
  X(151, E_SH4_STC_SPC,       "0000nnnn01000010", "stc SPC,Rn",           0x00080,  2, SYSTEM,   0)  \
  X(152, E_SH4_STC_SGR,       "0000nnnn00111010", "stc SGR,Rn",           0x00080,  2, SYSTEM,   0)  \
  X(153, E_SH4_STC_DBR,       "0000nnnn11111010", "stc DBR,Rn",           0x00080,  2, SYSTEM,   0)  \
  X(154, E_SH4_STC_BANK,      "0000nnnn1mmm0010", "stc Rm_BANK,Rn",       0x00080,  2, SYSTEM,   MBANK)  \
  X(155, E_SH4_STC_L_SR,      "0100nnnn00000011", "stc.l SR,@-Rn",        0x00100,  2, SYSTEM,   0)  \
  X(156, E_SH4_STC_L_GBR,     "0100nnnn00010011", "stc.l GBR,@-Rn",       0x00100,  2, SYSTEM,   0)  \
  X(157, E_SH4_STC_L_VBR,     "0100nnnn00100011", "stc.l VBR,@-Rn",       0x00100,  2, SYSTEM,   0)  \
  X(158, E_SH4_STC_L_SSR,     "0100nnnn00110011", "stc.l SSR,@-Rn",       0x00100,  2, SYSTEM,   0)  \
  X(159, E_SH4_STC_L_SPC,     "0100nnnn01000011", "stc.l SPC,@-Rn",       0x00100,  2, SYSTEM,   0)  \
  X(160, E_SH4_STC_L_SGR,     "0100nnnn00110010", "stc.l SGR,@-Rn",       0x00100,  2, SYSTEM,   0)  \
  X(161, E_SH4_STC_L_DBR,     "0100nnnn11110010", "stc.l DBR,@-Rn",       0x00100,  2, SYSTEM,   0)  \
  X(162, E_SH4_STC_L_BANK,    "0100nnnn1mmm0011", "stc.l Rm_BANK,@-Rn",   0x00100,  2, SYSTEM,   MBANK)  \
  X(163, E_SH4_STS_MACH,      "0000nnnn00001010", "sts MACH,Rn",          0x00080,  1, SYSTEM,   0)  \
  X(164, E_SH4_STS_MACL,      "0000nnnn00011010", "sts MACL,Rn",          0x00080,  1, SYSTEM,   0)  \
  X(165, E_SH4_STS_PR,        "0000nnnn00101010", "sts PR,Rn",            0x00080,  1, SYSTEM,   0)  \
  X(166, E_SH4_STS_L_MACH,    "0100nnnn00000010", "sts.l MACH,@-Rn",      0x00100,  1, SYSTEM,   0)  \
  X(167, E_SH4_STS_L_MACL,    "0100nnnn00010010", "sts.l MACL,@-Rn",      0x00100,  1, SYSTEM,   0)  \
  X(168, E_SH4_STS_L_PR,      "0100nnnn00100010", "sts.l PR,@-Rn",        0x00100,  1, SYSTEM,   0)  \
  X(169, E_SH4_TRAPA,         "11000011iiiiiiii", "trapa #imm",           0x00004,  7, HANDLER,  0)  \
  X(170, E_SH4_FLDI0,         "1111nnnn10001101", "fldi0 FRn",            0x05000,  1, FLOAT,    0)  \
  X(171, E_SH4_FLDI1,         "1111nnnn10011101", "fldi1 FRn",            0x05000,  1, FLOAT,    0)  \
  X(172, E_SH4_FMOV,          "1111nnnnmmmm1100", "fmov FRm,FRn",         0x05800,  1, FLOAT,    0)  \
  X(173, E_SH4_FMOV_S_LD,     "1111nnnnmmmm1000", "fmov.s @Rm,FRn",       0x45000,  1, FLOAT,    0)  \
  X(174, E_SH4_FMOV_S_LD_R0,  "1111nnnnmmmm0110", "fmov.s @(R0,Rm),FRn",  0x55020,  1, FLOAT,    0)  \
  X(175, E_SH4_FMOV_S_LD_INC, "1111nnnnmmmm1001", "fmov.s @Rm+,FRn",      0x45200,  1, FLOAT,    0)  \
  X(176, E_SH4_FMOV_S_ST,     "1111nnnnmmmm1010", "fmov.s FRm,@Rn",       0x20800,  1, FLOAT,    0)  \
  X(177, E_SH4_FMOV_S_ST_DEC, "1111nnnnmmmm1011", "fmov.s FRm,@-Rn",      0x20900,  1, FLOAT,    0)  \
  X(178, E_SH4_FMOV_S_ST_R0,  "1111nnnnmmmm0111", "fmov.s FRm,@(R0,Rn)",  0x30820,  1, FLOAT,    0)  \
  X(179, E_SH4_FLDS,          "1111mmmm00011101", "flds FRm,FPUL",        0x00800,  1, FLOAT,    0)  \
  X(180, E_SH4_FSTS,          "1111nnnn00001101", "fsts FPUL,FRn",        0x05000,  1, FLOAT,    0)  \
  X(181, E_SH4_FABS,          "1111nnnn01011101", "fabs FRn",             0x03000,  1, FLOAT,    0)  \
  X(182, E_SH4_FADD,          "1111nnnnmmmm0000", "fadd FRm,FRn",         0x03800,  1, FLOAT,    0)  \
  X(183, E_SH4_FCMP_EQ,       "1111nnnnmmmm0100", "fcmp/eq FRm,FRn",      0x01800,  1, FLOAT,    0)  \
  X(184, E_SH4_FCMP_GT,       "1111nnnnmmmm0101", "fcmp/gt FRm,FRn",      0x01800,  2, FLOAT,    0)  \
  X(185, E_SH4_FDIV,          "1111nnnnmmmm0011", "fdiv FRm,FRn",         0x01800, 10, FLOAT,    0)  \
  X(186, E_SH4_FLOAT,         "1111nnnn00101101", "float FPUL,FRn",       0x05000,  1, FLOAT,    0)  \
  X(187, E_SH4_FMAC,          "1111nnnnmmmm1110", "fmac FR0,FRm,FRn",     0x0B800,  1, FLOAT,    0)  \
  X(188, E_SH4_FMUL,          "1111nnnnmmmm0010", "fmul FRm,FRn",         0x03800,  1, FLOAT,    0)  \
  X(189, E_SH4_FNEG,          "1111nnnn01001101", "fneg FRn",             0x03000,  1, FLOAT,    0)  \
  X(190, E_SH4_FSQRT,         "1111nnnn01101101", "fsqrt FRn",            0x03000,  9, FLOAT,    0)  \
  X(191, E_SH4_FSUB,          "1111nnnnmmmm0001", "fsub FRm,FRn",         0x03800,  1, FLOAT,    0)  \
  X(192, E_SH4_FTRC,          "1111mmmm00111101", "ftrc FRm,FPUL",        0x00800,  1, FLOAT,    0)  \
  X(193, E_SH4_FCNVDS,        "1111mmm010111101", "fcnvds DRm,FPUL",      0x00800,  2, HANDLER,  0)  \
  X(194, E_SH4_FCNVSD,        "1111nnn010101101", "fcnvsd FPUL,DRn",      0x05000,  2, HANDLER,  0)  \
  X(195, E_SH4_LDS_FPSCR,     "0100mmmm01101010", "lds Rm,FPSCR",         0x00004,  1, HANDLER,  0)  \
  X(196, E_SH4_LDS_FPUL,      "0100mmmm01011010", "lds Rm,FPUL",          0x00000,  1, FLOAT,    0)  \
  X(197, E_SH4_LDS_L_FPSCR,   "0100mmmm01100110", "lds @Rm+,FPSCR",       0x00204,  1, HANDLER,  0)  \
  X(198, E_SH4_LDS_L_FPUL,    "0100mmmm01010110", "lds @Rm+,FPUL",        0x00200,  1, HANDLER,  0)  \
  X(199, E_SH4_STS_FPSCR,     "0000nnnn01101010", "sts FPSCR,Rn",         0x00080,  1, HANDLER,  0)  \
  X(200, E_SH4_STS_FPUL,      "0000nnnn01011010", "sts FPUL,Rn",          0x00080,  1, HANDLER,  0)  \
  X(201, E_SH4_STS_L_FPSCR,   "0100nnnn01100010", "sts.l FPSCR,@-Rn",     0x00100,  1, HANDLER,  0)  \
  X(202, E_SH4_STS_L_FPUL,    "0100nnnn01010010", "sts.l FPUL,@-Rn",      0x00100,  1, HANDLER,  0)  \
  X(203, E_SH4_FIPR,          "1111nnmm11101101", "fipr FVm,FVn",         0x03800,  1, FLOAT,    0)  \
  X(204, E_SH4_FTRV,          "1111nn0111111101", "ftrv XMTRX,FVn",       0x03000,  4, FLOAT,    0)  \
  X(205, E_SH4_FRCHG,         "1111101111111101", "frchg",                0x00004,  1, HANDLER,  0)  \
  X(206, E_SH4_FSCHG,         "1111001111111101", "fschg",                0x00004,  1, HANDLER,  0)  \
  X(207, E_SH4_FSCA,          "1111nnn011111101", "fsca FPUL,DRn",        0x05000,  1, HANDLER,  0)  \
  X(208, E_SH4_FSRRA,         "1111nnnn01111101", "fsrra FRn",            0x05000,  1, FLOAT,    0)
