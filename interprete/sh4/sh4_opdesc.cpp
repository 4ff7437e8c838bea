// The 209 SH-4 instruction descriptors, the decode table and the register
// queries that the recompiler's handler fallback and data-flow analysis use.
#include "sh4/sh4_opdesc.h"

#include <cstring>

#include "memory/memory_map.h"
#include "sh4/sh4.h"

// One row per instruction kind, in slot order: slot, bit pattern (bit 15
// first), flags as stored before start-up (the general-register flags 0x8 and
// 0x10 are added by CSh4::BuildDecodeTable), cycles charged to the time base,
// and whether the recompiler translates the kind itself (OWN) or calls its
// interpreter handler (FALLBACK).
#define SH4_OP_TABLE(X)                                                                   \
  X(  0, "1110nnnniiiiiiii", 0x00080,  1, OWN)    /* mov #imm,Rn */                   \
  X(  1, "1001nnnndddddddd", 0x00080,  1, OWN)    /* mov.w @(disp,PC),Rn */           \
  X(  2, "1101nnnndddddddd", 0x00080,  1, OWN)    /* mov.l @(disp,PC),Rn */           \
  X(  3, "0110nnnnmmmm0011", 0x00080,  1, OWN)    /* mov Rm,Rn */                     \
  X(  4, "0010nnnnmmmm0000", 0x20000,  1, OWN)    /* mov.b Rm,@Rn */                  \
  X(  5, "0010nnnnmmmm0001", 0x20000,  1, OWN)    /* mov.w Rm,@Rn */                  \
  X(  6, "0010nnnnmmmm0010", 0x20000,  1, OWN)    /* mov.l Rm,@Rn */                  \
  X(  7, "0110nnnnmmmm0000", 0x40080,  1, OWN)    /* mov.b @Rm,Rn */                  \
  X(  8, "0110nnnnmmmm0001", 0x40080,  1, OWN)    /* mov.w @Rm,Rn */                  \
  X(  9, "0110nnnnmmmm0010", 0x40080,  1, OWN)    /* mov.l @Rm,Rn */                  \
  X( 10, "0010nnnnmmmm0100", 0x20100,  1, OWN)    /* mov.b Rm,@-Rn */                 \
  X( 11, "0010nnnnmmmm0101", 0x20100,  1, OWN)    /* mov.w Rm,@-Rn */                 \
  X( 12, "0010nnnnmmmm0110", 0x20100,  1, OWN)    /* mov.l Rm,@-Rn */                 \
  X( 13, "0110nnnnmmmm0100", 0x40280,  1, OWN)    /* mov.b @Rm+,Rn */                 \
  X( 14, "0110nnnnmmmm0101", 0x40280,  1, OWN)    /* mov.w @Rm+,Rn */                 \
  X( 15, "0110nnnnmmmm0110", 0x40280,  1, OWN)    /* mov.l @Rm+,Rn */                 \
  X( 16, "10000000nnnndddd", 0x20020,  1, OWN)    /* mov.b R0,@(disp,Rn) */           \
  X( 17, "10000001nnnndddd", 0x20020,  1, OWN)    /* mov.w R0,@(disp,Rn) */           \
  X( 18, "0001nnnnmmmmdddd", 0x20000,  1, OWN)    /* mov.l Rm,@(disp,Rn) */           \
  X( 19, "10000100mmmmdddd", 0x40060,  1, OWN)    /* mov.b @(disp,Rm),R0 */           \
  X( 20, "10000101mmmmdddd", 0x40060,  1, OWN)    /* mov.w @(disp,Rm),R0 */           \
  X( 21, "0101nnnnmmmmdddd", 0x40080,  1, OWN)    /* mov.l @(disp,Rm),Rn */           \
  X( 22, "0000nnnnmmmm0100", 0x30020,  1, OWN)    /* mov.b Rm,@(R0,Rn) */             \
  X( 23, "0000nnnnmmmm0101", 0x30020,  1, OWN)    /* mov.w Rm,@(R0,Rn) */             \
  X( 24, "0000nnnnmmmm0110", 0x30020,  1, OWN)    /* mov.l Rm,@(R0,Rn) */             \
  X( 25, "0000nnnnmmmm1100", 0x500A0,  1, OWN)    /* mov.b @(R0,Rm),Rn */             \
  X( 26, "0000nnnnmmmm1101", 0x500A0,  1, OWN)    /* mov.w @(R0,Rm),Rn */             \
  X( 27, "0000nnnnmmmm1110", 0x500A0,  1, OWN)    /* mov.l @(R0,Rm),Rn */             \
  X( 28, "11000000dddddddd", 0x00020,  1, OWN)    /* mov.b R0,@(disp,GBR) */          \
  X( 29, "11000001dddddddd", 0x00020,  1, OWN)    /* mov.w R0,@(disp,GBR) */          \
  X( 30, "11000010dddddddd", 0x00020,  1, OWN)    /* mov.l R0,@(disp,GBR) */          \
  X( 31, "11000100dddddddd", 0x00040,  1, OWN)    /* mov.b @(disp,GBR),R0 */          \
  X( 32, "11000101dddddddd", 0x00040,  1, OWN)    /* mov.w @(disp,GBR),R0 */          \
  X( 33, "11000110dddddddd", 0x00040,  1, OWN)    /* mov.l @(disp,GBR),R0 */          \
  X( 34, "11000111dddddddd", 0x00040,  1, OWN)    /* mova @(disp,PC),R0 */            \
  X( 35, "0000nnnn00101001", 0x00080,  1, OWN)    /* movt Rn */                       \
  X( 36, "0110nnnnmmmm1000", 0x00080,  1, OWN)    /* swap.b Rm,Rn */                  \
  X( 37, "0110nnnnmmmm1001", 0x00080,  1, FALLBACK) /* swap.w Rm,Rn */                \
  X( 38, "0010nnnnmmmm1101", 0x00100,  1, FALLBACK) /* xtrct Rm,Rn */                 \
  X( 39, "0011nnnnmmmm1100", 0x00100,  1, OWN)    /* add Rm,Rn */                     \
  X( 40, "0111nnnniiiiiiii", 0x00100,  1, OWN)    /* add #imm,Rn */                   \
  X( 41, "0011nnnnmmmm1110", 0x00100,  1, FALLBACK) /* addc Rm,Rn */                  \
  X( 42, "0011nnnnmmmm1111", 0x00100,  1, FALLBACK) /* addv Rm,Rn */                  \
  X( 43, "10001000iiiiiiii", 0x00020,  1, OWN)    /* cmp/eq #imm,R0 */                \
  X( 44, "0011nnnnmmmm0000", 0x00000,  1, OWN)    /* cmp/eq Rm,Rn */                  \
  X( 45, "0011nnnnmmmm0010", 0x00000,  1, OWN)    /* cmp/hs Rm,Rn */                  \
  X( 46, "0011nnnnmmmm0011", 0x00000,  1, OWN)    /* cmp/ge Rm,Rn */                  \
  X( 47, "0011nnnnmmmm0110", 0x00000,  1, OWN)    /* cmp/hi Rm,Rn */                  \
  X( 48, "0011nnnnmmmm0111", 0x00000,  1, OWN)    /* cmp/gt Rm,Rn */                  \
  X( 49, "0100nnnn00010001", 0x00000,  1, OWN)    /* cmp/pz Rn */                     \
  X( 50, "0100nnnn00010101", 0x00000,  1, OWN)    /* cmp/pl Rn */                     \
  X( 51, "0010nnnnmmmm1100", 0x00000,  1, FALLBACK) /* cmp/str Rm,Rn */               \
  X( 52, "0011nnnnmmmm0100", 0x00100,  1, FALLBACK) /* div1 Rm,Rn */                  \
  X( 53, "0010nnnnmmmm0111", 0x00000,  1, FALLBACK) /* div0s Rm,Rn */                 \
  X( 54, "0000000000011001", 0x00000,  1, FALLBACK) /* div0u */                       \
  X( 55, "0011nnnnmmmm1101", 0x00000,  3, OWN)    /* dmuls.l Rm,Rn */                 \
  X( 56, "0011nnnnmmmm0101", 0x00000,  3, OWN)    /* dmulu.l Rm,Rn */                 \
  X( 57, "0100nnnn00010000", 0x00100,  1, OWN)    /* dt Rn */                         \
  X( 58, "0110nnnnmmmm1110", 0x00080,  1, OWN)    /* exts.b Rm,Rn */                  \
  X( 59, "0110nnnnmmmm1111", 0x00080,  1, OWN)    /* exts.w Rm,Rn */                  \
  X( 60, "0110nnnnmmmm1100", 0x00080,  1, OWN)    /* extu.b Rm,Rn */                  \
  X( 61, "0110nnnnmmmm1101", 0x00080,  1, OWN)    /* extu.w Rm,Rn */                  \
  X( 62, "0000nnnnmmmm1111", 0x00300,  3, FALLBACK) /* mac.l @Rm+,@Rn+ */             \
  X( 63, "0100nnnnmmmm1111", 0x00300,  3, FALLBACK) /* mac.w @Rm+,@Rn+ */             \
  X( 64, "0000nnnnmmmm0111", 0x00000,  3, OWN)    /* mul.l Rm,Rn */                   \
  X( 65, "0010nnnnmmmm1111", 0x00000,  3, OWN)    /* muls.w Rm,Rn */                  \
  X( 66, "0010nnnnmmmm1110", 0x00000,  3, OWN)    /* mulu.w Rm,Rn */                  \
  X( 67, "0110nnnnmmmm1011", 0x00080,  1, OWN)    /* neg Rm,Rn */                     \
  X( 68, "0110nnnnmmmm1010", 0x00080,  1, FALLBACK) /* negc Rm,Rn */                  \
  X( 69, "0011nnnnmmmm1000", 0x00100,  1, OWN)    /* sub Rm,Rn */                     \
  X( 70, "0011nnnnmmmm1010", 0x00100,  1, FALLBACK) /* subc Rm,Rn */                  \
  X( 71, "0011nnnnmmmm1011", 0x00100,  1, FALLBACK) /* subv Rm,Rn */                  \
  X( 72, "0010nnnnmmmm1001", 0x00100,  1, OWN)    /* and Rm,Rn */                     \
  X( 73, "11001001iiiiiiii", 0x00420,  1, OWN)    /* and #imm,R0 */                   \
  X( 74, "11001101iiiiiiii", 0x00020,  4, FALLBACK) /* and.b #imm,@(R0,GBR) */        \
  X( 75, "0110nnnnmmmm0111", 0x00080,  1, OWN)    /* not Rm,Rn */                     \
  X( 76, "0010nnnnmmmm1011", 0x00100,  1, OWN)    /* or Rm,Rn */                      \
  X( 77, "11001011iiiiiiii", 0x00420,  1, OWN)    /* or #imm,R0 */                    \
  X( 78, "11001111iiiiiiii", 0x00020,  4, FALLBACK) /* or.b #imm,@(R0,GBR) */         \
  X( 79, "0100nnnn00011011", 0x00000,  5, FALLBACK) /* tas.b @Rn */                   \
  X( 80, "0010nnnnmmmm1000", 0x00000,  1, OWN)    /* tst Rm,Rn */                     \
  X( 81, "11001000iiiiiiii", 0x00020,  1, OWN)    /* tst #imm,R0 */                   \
  X( 82, "11001100iiiiiiii", 0x00020,  3, FALLBACK) /* tst.b #imm,@(R0,GBR) */        \
  X( 83, "0010nnnnmmmm1010", 0x00100,  1, OWN)    /* xor Rm,Rn */                     \
  X( 84, "11001010iiiiiiii", 0x00420,  1, OWN)    /* xor #imm,R0 */                   \
  X( 85, "11001110iiiiiiii", 0x00020,  4, FALLBACK) /* xor.b #imm,@(R0,GBR) */        \
  X( 86, "0100nnnn00000100", 0x00100,  1, OWN)    /* rotl Rn */                       \
  X( 87, "0100nnnn00000101", 0x00100,  1, FALLBACK) /* rotr Rn */                     \
  X( 88, "0100nnnn00100100", 0x00100,  1, OWN)    /* rotcl Rn */                      \
  X( 89, "0100nnnn00100101", 0x00100,  1, FALLBACK) /* rotcr Rn */                    \
  X( 90, "0100nnnnmmmm1100", 0x00100,  1, FALLBACK) /* shad Rm,Rn */                  \
  X( 91, "0100nnnn00100000", 0x00100,  1, OWN)    /* shal Rn */                       \
  X( 92, "0100nnnn00100001", 0x00100,  1, OWN)    /* shar Rn */                       \
  X( 93, "0100nnnnmmmm1101", 0x00100,  1, FALLBACK) /* shld Rm,Rn */                  \
  X( 94, "0100nnnn00000000", 0x00100,  1, OWN)    /* shll Rn */                       \
  X( 95, "0100nnnn00000001", 0x00100,  1, OWN)    /* shlr Rn */                       \
  X( 96, "0100nnnn00001000", 0x00100,  1, OWN)    /* shll2 Rn */                      \
  X( 97, "0100nnnn00001001", 0x00100,  1, OWN)    /* shlr2 Rn */                      \
  X( 98, "0100nnnn00011000", 0x00100,  1, OWN)    /* shll8 Rn */                      \
  X( 99, "0100nnnn00011001", 0x00100,  1, OWN)    /* shlr8 Rn */                      \
  X(100, "0100nnnn00101000", 0x00100,  1, OWN)    /* shll16 Rn */                     \
  X(101, "0100nnnn00101001", 0x00100,  1, OWN)    /* shlr16 Rn */                     \
  X(102, "10001011dddddddd", 0x00000,  1, OWN)    /* bf label */                      \
  X(103, "10001111dddddddd", 0x00001,  1, OWN)    /* bf/s label */                    \
  X(104, "10001001dddddddd", 0x00000,  1, OWN)    /* bt label */                      \
  X(105, "10001101dddddddd", 0x00001,  1, OWN)    /* bt/s label */                    \
  X(106, "1010dddddddddddd", 0x00001,  1, OWN)    /* bra label */                     \
  X(107, "0000nnnn00100011", 0x00003,  2, OWN)    /* braf Rn */                       \
  X(108, "1011dddddddddddd", 0x00005,  1, OWN)    /* bsr label */                     \
  X(109, "0000nnnn00000011", 0x00005,  2, OWN)    /* bsrf Rn */                       \
  X(110, "0100nnnn00101011", 0x00005,  2, OWN)    /* jmp @Rn */                       \
  X(111, "0100nnnn00001011", 0x00005,  2, OWN)    /* jsr @Rn */                       \
  X(112, "0000000000001011", 0x00005,  2, OWN)    /* rts */                           \
  X(113, "0000000000101000", 0x00000,  1, FALLBACK) /* clrmac */                      \
  X(114, "0000000001001000", 0x00000,  1, FALLBACK) /* clrs */                        \
  X(115, "0000000000001000", 0x00000,  1, OWN)    /* clrt */                          \
  X(116, "0100mmmm00001110", 0x00000,  4, OWN)    /* ldc Rm,SR */                     \
  X(117, "0100mmmm00011110", 0x00000,  3, OWN)    /* ldc Rm,GBR */                    \
  X(118, "0100mmmm00101110", 0x00000,  1, OWN)    /* ldc Rm,VBR */                    \
  X(119, "0100mmmm00111110", 0x00000,  1, OWN)    /* ldc Rm,SSR */                    \
  X(120, "0100mmmm01001110", 0x00000,  1, OWN)    /* ldc Rm,SPC */                    \
  X(121, "0100mmmm11111010", 0x00000,  1, OWN)    /* ldc Rm,DBR */                    \
  X(122, "0100mmmm1nnn1110", 0x00000,  1, OWN)    /* ldc Rm,Rn_BANK */                \
  X(123, "0100mmmm00000111", 0x00200,  4, OWN)    /* ldc.l @Rm+,SR */                 \
  X(124, "0100mmmm00010111", 0x00200,  3, OWN)    /* ldc.l @Rm+,GBR */                \
  X(125, "0100mmmm00100111", 0x00200,  1, OWN)    /* ldc.l @Rm+,VBR */                \
  X(126, "0100mmmm00110111", 0x00200,  1, OWN)    /* ldc.l @Rm+,SSR */                \
  X(127, "0100mmmm01000111", 0x00200,  1, OWN)    /* ldc.l @Rm+,SPC */                \
  X(128, "0100mmmm11110110", 0x00200,  1, OWN)    /* ldc.l @Rm+,DBR */                \
  X(129, "0100mmmm1nnn0111", 0x00200,  1, OWN)    /* ldc.l @Rm+,Rn_BANK */            \
  X(130, "0100mmmm00001010", 0x00000,  1, OWN)    /* lds Rm,MACH */                   \
  X(131, "0100mmmm00011010", 0x00000,  1, OWN)    /* lds Rm,MACL */                   \
  X(132, "0100mmmm00101010", 0x00000,  2, OWN)    /* lds Rm,PR */                     \
  X(133, "0100mmmm00000110", 0x00200,  1, OWN)    /* lds.l @Rm+,MACH */               \
  X(134, "0100mmmm00010110", 0x00200,  1, OWN)    /* lds.l @Rm+,MACL */               \
  X(135, "0100mmmm00100110", 0x00200,  2, OWN)    /* lds.l @Rm+,PR */                 \
  X(136, "0000000000111000", 0x00000,  1, FALLBACK) /* ldtlb */                       \
  X(137, "0000nnnn11000011", 0x00020,  1, FALLBACK) /* movca.l R0,@Rn */              \
  X(138, "0000000000001001", 0x00000,  1, OWN)    /* nop */                           \
  X(139, "0000nnnn10010011", 0x00000,  1, OWN)    /* ocbi @Rn */                      \
  X(140, "0000nnnn10100011", 0x00000,  1, OWN)    /* ocbp @Rn */                      \
  X(141, "0000nnnn10110011", 0x00000,  1, OWN)    /* ocbwb @Rn */                     \
  X(142, "0000nnnn10000011", 0x00000,  1, OWN)    /* pref @Rn */                      \
  X(143, "0000000000101011", 0x00003,  5, OWN)    /* rte */                           \
  X(144, "0000000001011000", 0x00000,  1, FALLBACK) /* sets */                        \
  X(145, "0000000000011000", 0x00000,  1, FALLBACK) /* sett */                        \
  X(146, "0000000000011011", 0x00004,  4, FALLBACK) /* sleep */                       \
  X(147, "0000nnnn00000010", 0x00080,  2, OWN)    /* stc SR,Rn */                     \
  X(148, "0000nnnn00010010", 0x00080,  2, OWN)    /* stc GBR,Rn */                    \
  X(149, "0000nnnn00100010", 0x00080,  2, OWN)    /* stc VBR,Rn */                    \
  X(150, "0000nnnn00110010", 0x00080,  2, OWN)    /* stc SSR,Rn */                    \
  X(151, "0000nnnn01000010", 0x00080,  2, OWN)    /* stc SPC,Rn */                    \
  X(152, "0000nnnn00111010", 0x00080,  2, OWN)    /* stc SGR,Rn */                    \
  X(153, "0000nnnn11111010", 0x00080,  2, OWN)    /* stc DBR,Rn */                    \
  X(154, "0000nnnn1mmm0010", 0x00080,  2, OWN)    /* stc Rm_BANK,Rn */                \
  X(155, "0100nnnn00000011", 0x00100,  2, OWN)    /* stc.l SR,@-Rn */                 \
  X(156, "0100nnnn00010011", 0x00100,  2, OWN)    /* stc.l GBR,@-Rn */                \
  X(157, "0100nnnn00100011", 0x00100,  2, OWN)    /* stc.l VBR,@-Rn */                \
  X(158, "0100nnnn00110011", 0x00100,  2, OWN)    /* stc.l SSR,@-Rn */                \
  X(159, "0100nnnn01000011", 0x00100,  2, OWN)    /* stc.l SPC,@-Rn */                \
  X(160, "0100nnnn00110010", 0x00100,  2, OWN)    /* stc.l SGR,@-Rn */                \
  X(161, "0100nnnn11110010", 0x00100,  2, OWN)    /* stc.l DBR,@-Rn */                \
  X(162, "0100nnnn1mmm0011", 0x00100,  2, OWN)    /* stc.l Rm_BANK,@-Rn */            \
  X(163, "0000nnnn00001010", 0x00080,  1, OWN)    /* sts MACH,Rn */                   \
  X(164, "0000nnnn00011010", 0x00080,  1, OWN)    /* sts MACL,Rn */                   \
  X(165, "0000nnnn00101010", 0x00080,  1, OWN)    /* sts PR,Rn */                     \
  X(166, "0100nnnn00000010", 0x00100,  1, OWN)    /* sts.l MACH,@-Rn */               \
  X(167, "0100nnnn00010010", 0x00100,  1, OWN)    /* sts.l MACL,@-Rn */               \
  X(168, "0100nnnn00100010", 0x00100,  1, OWN)    /* sts.l PR,@-Rn */                 \
  X(169, "11000011iiiiiiii", 0x00004,  7, FALLBACK) /* trapa #imm */                  \
  X(170, "1111nnnn10001101", 0x05000,  1, OWN)    /* fldi0 FRn */                     \
  X(171, "1111nnnn10011101", 0x05000,  1, OWN)    /* fldi1 FRn */                     \
  X(172, "1111nnnnmmmm1100", 0x05800,  1, OWN)    /* fmov FRm,FRn */                  \
  X(173, "1111nnnnmmmm1000", 0x45000,  1, OWN)    /* fmov.s @Rm,FRn */                \
  X(174, "1111nnnnmmmm0110", 0x55020,  1, OWN)    /* fmov.s @(R0,Rm),FRn */           \
  X(175, "1111nnnnmmmm1001", 0x45200,  1, OWN)    /* fmov.s @Rm+,FRn */               \
  X(176, "1111nnnnmmmm1010", 0x20800,  1, OWN)    /* fmov.s FRm,@Rn */                \
  X(177, "1111nnnnmmmm1011", 0x20900,  1, OWN)    /* fmov.s FRm,@-Rn */               \
  X(178, "1111nnnnmmmm0111", 0x30820,  1, OWN)    /* fmov.s FRm,@(R0,Rn) */           \
  X(179, "1111mmmm00011101", 0x00800,  1, OWN)    /* flds FRm,FPUL */                 \
  X(180, "1111nnnn00001101", 0x05000,  1, OWN)    /* fsts FPUL,FRn */                 \
  X(181, "1111nnnn01011101", 0x03000,  1, OWN)    /* fabs FRn */                      \
  X(182, "1111nnnnmmmm0000", 0x03800,  1, OWN)    /* fadd FRm,FRn */                  \
  X(183, "1111nnnnmmmm0100", 0x01800,  1, OWN)    /* fcmp/eq FRm,FRn */               \
  X(184, "1111nnnnmmmm0101", 0x01800,  2, OWN)    /* fcmp/gt FRm,FRn */               \
  X(185, "1111nnnnmmmm0011", 0x01800, 10, OWN)    /* fdiv FRm,FRn */                  \
  X(186, "1111nnnn00101101", 0x05000,  1, OWN)    /* float FPUL,FRn */                \
  X(187, "1111nnnnmmmm1110", 0x0B800,  1, OWN)    /* fmac FR0,FRm,FRn */              \
  X(188, "1111nnnnmmmm0010", 0x03800,  1, OWN)    /* fmul FRm,FRn */                  \
  X(189, "1111nnnn01001101", 0x03000,  1, OWN)    /* fneg FRn */                      \
  X(190, "1111nnnn01101101", 0x03000,  9, OWN)    /* fsqrt FRn */                     \
  X(191, "1111nnnnmmmm0001", 0x03800,  1, OWN)    /* fsub FRm,FRn */                  \
  X(192, "1111mmmm00111101", 0x00800,  1, OWN)    /* ftrc FRm,FPUL */                 \
  X(193, "1111mmm010111101", 0x00800,  2, FALLBACK) /* fcnvds DRm,FPUL */             \
  X(194, "1111nnn010101101", 0x05000,  2, FALLBACK) /* fcnvsd FPUL,DRn */             \
  X(195, "0100mmmm01101010", 0x00004,  1, FALLBACK) /* lds Rm,FPSCR */                \
  X(196, "0100mmmm01011010", 0x00000,  1, OWN)    /* lds Rm,FPUL */                   \
  X(197, "0100mmmm01100110", 0x00204,  1, FALLBACK) /* lds.l @Rm+,FPSCR */            \
  X(198, "0100mmmm01010110", 0x00200,  1, FALLBACK) /* lds.l @Rm+,FPUL */             \
  X(199, "0000nnnn01101010", 0x00080,  1, FALLBACK) /* sts FPSCR,Rn */                \
  X(200, "0000nnnn01011010", 0x00080,  1, FALLBACK) /* sts FPUL,Rn */                 \
  X(201, "0100nnnn01100010", 0x00100,  1, FALLBACK) /* sts.l FPSCR,@-Rn */            \
  X(202, "0100nnnn01010010", 0x00100,  1, FALLBACK) /* sts.l FPUL,@-Rn */             \
  X(203, "1111nnmm11101101", 0x03800,  1, OWN)    /* fipr FVm,FVn */                  \
  X(204, "1111nn0111111101", 0x03000,  4, OWN)    /* ftrv XMTRX,FVn */                \
  X(205, "1111101111111101", 0x00004,  1, FALLBACK) /* frchg */                       \
  X(206, "1111001111111101", 0x00004,  1, FALLBACK) /* fschg */                       \
  X(207, "1111nnn011111101", 0x05000,  1, FALLBACK) /* fsca FPUL,DRn */               \
  X(208, "1111nnnn01111101", 0x05000,  1, OWN)    /* fsrra FRn */

namespace {

constexpr bool OWN = true;
constexpr bool FALLBACK = false;

#define SH4_OP_SLOT(slot, pattern, flags, cycles, translator) slot,
constexpr int kRowSlots[] = {SH4_OP_TABLE(SH4_OP_SLOT)};
#undef SH4_OP_SLOT

constexpr bool RowsInSlotOrder() {
  for (int i = 0; i < kSh4OpCount; ++i)
    if (kRowSlots[i] != i) return false;
  return true;
}
static_assert(sizeof kRowSlots / sizeof kRowSlots[0] == kSh4OpCount,
              "one row per instruction kind");
static_assert(RowsInSlotOrder(), "rows are in slot order");

#define SH4_OP_TRANSLATOR(slot, pattern, flags, cycles, translator) translator,
constexpr bool kHasTranslator[kSh4OpCount] = {SH4_OP_TABLE(SH4_OP_TRANSLATOR)};
#undef SH4_OP_TRANSLATOR

}  // namespace

#define SH4_OP_PATTERN(slot, pattern, flags, cycles, translator) pattern,
constexpr const char* g_sh4OpPatterns[kSh4OpCount] = {SH4_OP_TABLE(SH4_OP_PATTERN)};
#undef SH4_OP_PATTERN

// The operand fields stay zero until CSh4::BuildDecodeTable computes them.
#define SH4_OP_DESC(slot, pattern, flags, cycles, translator) \
  {g_sh4OpPatterns[slot], slot, flags, cycles, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
TSh4OpDesc g_sh4OpDescs[kSh4OpCount] = {SH4_OP_TABLE(SH4_OP_DESC)};
#undef SH4_OP_DESC

bool Sh4SlotHasTranslator(int slot) {
  return slot >= 0 && slot < kSh4OpCount && kHasTranslator[slot];
}

void TBitField::FromPattern(const char* pattern, char letter) {
  // The first run of `letter`, as positions counted from bit 15.
  int state = 0;  // 0 before the run, 1 inside it, 2 after it
  int first = 0;
  int last = 0;
  for (int pos = 0; pos < 16 && pattern[pos] != '\0' && state != 2; ++pos) {
    if (state == 0 && pattern[pos] == letter) {
      first = pos;
      state = 1;
    } else if (state == 1 && pattern[pos] != letter) {
      last = pos - 1;
      state = 2;
    }
  }
  if (state == 1) last = 15;
  if (state == 0) {
    shift = 0;
    mask = 0;
    return;
  }
  shift = 15 - last;
  mask = ((1u << (last - first + 1)) - 1) << shift;
}

int CSh4::BuildDecodeTable() {
  memset(decodeTable, kSh4Undecodable, sizeof decodeTable);
  for (TSh4OpDesc& desc : g_sh4OpDescs) {
    desc.m.FromPattern(desc.pattern, 'm');
    desc.n.FromPattern(desc.pattern, 'n');
    desc.d.FromPattern(desc.pattern, 'd');
    desc.i.FromPattern(desc.pattern, 'i');
    uint32_t fixed = 0;
    for (int pos = 0; pos < 16 && desc.pattern[pos] != '\0'; ++pos)
      if (desc.pattern[pos] == '1') fixed |= 0x8000u >> pos;
    const uint32_t operands = desc.m.mask | desc.n.mask | desc.d.mask | desc.i.mask;
    // Every value of the operand bits: walk the subsets of `operands`.
    uint32_t k = 0;
    do {
      decodeTable[k | fixed] = static_cast<uint8_t>(desc.index);
      k = (k - operands) & operands;
    } while (k != 0);
  }
  // A register field that the flags do not declare floating-point names a
  // general register.
  for (TSh4OpDesc& desc : g_sh4OpDescs) {
    if (desc.n.mask != 0 && !(desc.flags & E_OP_N_FPR)) desc.flags |= E_OP_N_GPR;
    if (desc.m.mask != 0 && !(desc.flags & E_OP_M_FPR)) desc.flags |= E_OP_M_GPR;
  }
  return 0;
}

const TSh4OpDesc* CSh4::GetDescriptor(uint32_t opcode) const {
  const uint8_t slot = decodeTable[opcode & 0xFFFF];
  // The table is plain memory: a slot past the descriptors is undecodable too.
  if (slot >= kSh4OpCount) return nullptr;
  return &g_sh4OpDescs[slot];
}

uint32_t FetchOpcode(uint32_t address) { return Read16(address); }

// The register queries speak of R0-R15 only and follow the flags literally.
// The implicit R0 counts only where flag 0x20 declares it: the GBR loads and
// MOVA carry the output flag 0x40 alone, so no query reports their R0.  An
// implicit R0 output is "overwritten" even when R0 is also the base register
// (MOV.B @(disp,R0),R0): callers test ReadsReg first.
bool TSh4OpDesc::ReadsReg(uint32_t r, uint32_t opcode) const {
  if (r == 0 && (flags & E_OP_R0) && !(flags & E_OP_R0_WRITE)) return true;
  if ((flags & E_OP_M_GPR) && m.Get(opcode) == r) return true;
  if ((flags & E_OP_N_GPR) && n.Get(opcode) == r && !(flags & E_OP_RN_WRITE)) return true;
  return false;
}

bool TSh4OpDesc::WritesReg(uint32_t r, uint32_t opcode) const {
  if (r == 0 && (flags & E_OP_R0) && (flags & (E_OP_R0_WRITE | E_OP_R0_READ_WRITE)))
    return true;
  if ((flags & E_OP_M_GPR) && m.Get(opcode) == r && (flags & E_OP_RM_WRITE)) return true;
  if ((flags & E_OP_N_GPR) && n.Get(opcode) == r && (flags & (E_OP_RN_WRITE | E_OP_RN_READ_WRITE)))
    return true;
  return false;
}

bool TSh4OpDesc::OverwritesReg(uint32_t r, uint32_t opcode) const {
  if (r == 0 && (flags & E_OP_R0) && (flags & E_OP_R0_WRITE)) return true;
  return (flags & E_OP_N_GPR) && n.Get(opcode) == r && (flags & E_OP_RN_WRITE);
}
