// The IA-32 opcode tables of the x86 disassembler, written as text rows
// ("mnemonic operand,operand,operand") that are turned into TX86OpEntry
// records on first use.  Operand words: E/G/M/Q/W with a size letter (b
// byte, w word, d dword, v operand size, q qword, o 16 bytes, t ten bytes,
// none for no size), R, Sw, Cd, Dd, Td, Pq, Vq, Nq, Uq, Ib, Iw, Id, Iv, sIb,
// Jb, Jv, Ap, Ob, Ov, X/Y with a size, ST0, STi, 1, Ep, Ea, and fixed
// registers (al..bh, ax..di, eax..edi by operand size, es..gs).  A row
// "/N" sends to group N, "sN" to SSE table N, "fN" to x87 escape N, "3d"
// to the 3DNow! suffixes, "pfx NAME" is a prefix, "mod N" picks memory or
// register form N.
#include <cstring>
#include <deque>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "x86dis/x86_disasm.h"

namespace {

// Rows for the first opcode byte, indexed by its value and parsed into opTable[0..255] by Build.
// An empty row becomes a "(invalid)" final entry. A row such as "/0 Eb,Ib" sends to group 0 and
// hands its operands down to that group's entries. "cwd|cdq" has no space, so Parse keeps the
// whole word, bar included, as the name.
const char* const kOneByte[256] = {
    // 00
    "add Eb,Gb", "add Ev,Gv", "add Gb,Eb", "add Gv,Ev", "add al,Ib", "add eax,Iv", "push es", "pop es",
    "or Eb,Gb", "or Ev,Gv", "or Gb,Eb", "or Gv,Ev", "or al,Ib", "or eax,Iv", "push cs", "",
    // 10
    "adc Eb,Gb", "adc Ev,Gv", "adc Gb,Eb", "adc Gv,Ev", "adc al,Ib", "adc eax,Iv", "push ss", "pop ss",
    "sbb Eb,Gb", "sbb Ev,Gv", "sbb Gb,Eb", "sbb Gv,Ev", "sbb al,Ib", "sbb eax,Iv", "push ds", "pop ds",
    // 20
    "and Eb,Gb", "and Ev,Gv", "and Gb,Eb", "and Gv,Ev", "and al,Ib", "and eax,Iv", "pfx es", "daa",
    "sub Eb,Gb", "sub Ev,Gv", "sub Gb,Eb", "sub Gv,Ev", "sub al,Ib", "sub eax,Iv", "pfx cs", "das",
    // 30
    "xor Eb,Gb", "xor Ev,Gv", "xor Gb,Eb", "xor Gv,Ev", "xor al,Ib", "xor eax,Iv", "pfx ss", "aaa",
    "cmp Eb,Gb", "cmp Ev,Gv", "cmp Gb,Eb", "cmp Gv,Ev", "cmp al,Ib", "cmp eax,Iv", "pfx ds", "aas",
    // 40
    "inc eax", "inc ecx", "inc edx", "inc ebx", "inc esp", "inc ebp", "inc esi", "inc edi",
    "dec eax", "dec ecx", "dec edx", "dec ebx", "dec esp", "dec ebp", "dec esi", "dec edi",
    // 50
    "push eax", "push ecx", "push edx", "push ebx", "push esp", "push ebp", "push esi", "push edi",
    "pop eax", "pop ecx", "pop edx", "pop ebx", "pop esp", "pop ebp", "pop esi", "pop edi",
    // 60
    "pushad", "popad", "bound Gv,Ea", "arpl Ew,Gw", "pfx fs", "pfx gs", "pfx opsize", "pfx addrsize",
    "push Iv", "imul Gv,Ev,Iv", "push sIb", "imul Gv,Ev,sIb", "insb Yb,dx", "ins Yv,dx", "outsb dx,Xb", "outs dx,Xv",
    // 70
    "jo Jb", "jno Jb", "jb Jb", "jnb Jb", "jz Jb", "jnz Jb", "jbe Jb", "jnbe Jb",
    "js Jb", "jns Jb", "jp Jb", "jnp Jb", "jl Jb", "jnl Jb", "jle Jb", "jnle Jb",
    // 80
    "/0 Eb,Ib", "/0 Ev,Iv", "", "/0 Ev,sIb", "test Eb,Gb", "test Ev,Gv", "xchg Eb,Gb", "xchg Ev,Gv",
    "mov Eb,Gb", "mov Ev,Gv", "mov Gb,Eb", "mov Gv,Ev", "mov Ew,Sw", "lea Gv,M", "mov Sw,Ew", "/1",
    // 90
    "nop", "xchg eax,ecx", "xchg eax,edx", "xchg eax,ebx", "xchg eax,esp", "xchg eax,ebp", "xchg eax,esi", "xchg eax,edi",
    "cbw", "cwd|cdq", "call Ap", "wait", "pushf", "popf", "sahf", "lahf",
    // A0
    "mov al,Ob", "mov eax,Ov", "mov Ob,al", "mov Ov,eax", "movsb Yb,Xb", "movs Yv,Xv", "cmpsb Xb,Yb", "cmps Xv,Yv",
    "test al,Ib", "test eax,Iv", "stosb Yb,al", "stos Yv,eax", "lodsb al,Xb", "lods eax,Xv", "scasb al,Yb", "scas eax,Yv",
    // B0
    "mov al,Ib", "mov cl,Ib", "mov dl,Ib", "mov bl,Ib", "mov ah,Ib", "mov ch,Ib", "mov dh,Ib", "mov bh,Ib",
    "mov eax,Iv", "mov ecx,Iv", "mov edx,Iv", "mov ebx,Iv", "mov esp,Iv", "mov ebp,Iv", "mov esi,Iv", "mov edi,Iv",
    // C0
    "/2 Eb,Ib", "/2 Ev,Ib", "retn Iw", "retn", "les Gv,M", "lds Gv,M", "/3 Eb,Ib", "/3 Ev,Iv",
    "enter Iw,Ib", "leave", "retf Iw", "retf", "int3", "int Ib", "into", "iret",
    // D0
    "/2 Eb,1", "/2 Ev,1", "/2 Eb,cl", "/2 Ev,cl", "aam Ib", "aad Ib", "salc", "xlat",
    "f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7",
    // E0
    "loopne Jb", "loope Jb", "loop Jb", "jecxz Jb", "in al,Ib", "in eax,Ib", "out Ib,al", "out Ib,eax",
    "call Jv", "jmp Jv", "jmp Ap", "jmp Jb", "in al,dx", "in eax,dx", "out dx,al", "out dx,eax",
    // F0
    "pfx lock", "int1", "pfx repne", "pfx rep", "hlt", "cmc", "/4", "/5",
    "clc", "stc", "cli", "sti", "cld", "std", "/6", "/7",
};

// Rows for the byte after 0x0F, parsed into opTable[0x100 + byte]. "sN" rows send to kSse[N], "/N"
// rows to kGroups[N], and the "3d" row at 0F 0F sends to the 3DNow! suffix table. Empty rows
// decode as "(invalid)".
const char* const kTwoByte[256] = {
    // 0F 00
    "/8", "/9", "lar Gv,Ew", "lsl Gv,Ew", "", "", "clts", "",
    "invd", "wbinvd", "", "ud2a", "", "/10", "femms", "3d",
    // 0F 10
    "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7",
    "/11", "", "", "", "", "", "", "",
    // 0F 20
    "mov Rd,Cd", "mov Rd,Dd", "mov Cd,Rd", "mov Dd,Rd", "mov Rd,Td", "", "mov Td,Rd", "",
    "s8", "s9", "s10", "s11", "s12", "s13", "s14", "s15",
    // 0F 30
    "wrmsr", "rdtsc", "rdmsr", "rdpmc", "sysenter", "sysexit", "", "",
    "", "", "", "", "", "", "", "",
    // 0F 40
    "cmovo Gv,Ev", "cmovno Gv,Ev", "cmovc Gv,Ev", "cmovnc Gv,Ev", "cmovz Gv,Ev", "cmovnz Gv,Ev", "cmovna Gv,Ev", "cmova Gv,Ev",
    "cmovs Gv,Ev", "cmovns Gv,Ev", "cmovp Gv,Ev", "cmovnp Gv,Ev", "cmovl Gv,Ev", "cmovnl Gv,Ev", "cmovng Gv,Ev", "cmovg Gv,Ev",
    // 0F 50
    "s16", "s17", "s18", "s19", "s20", "s21", "s22", "s23",
    "s24", "s25", "s26", "s27", "s28", "s29", "s30", "s31",
    // 0F 60
    "s32", "s33", "s34", "s35", "s36", "s37", "s38", "s39",
    "s40", "s41", "s42", "s43", "s44", "s45", "s46", "s47",
    // 0F 70
    "s48", "/12", "/13", "/14", "s49", "s50", "s51", "emms",
    "", "", "", "", "s52", "s53", "s54", "s55",
    // 0F 80
    "jo Jv", "jno Jv", "jb Jv", "jnb Jv", "jz Jv", "jnz Jv", "jbe Jv", "jnbe Jv",
    "js Jv", "jns Jv", "jp Jv", "jnp Jv", "jl Jv", "jnl Jv", "jle Jv", "jnle Jv",
    // 0F 90
    "seto Eb", "setno Eb", "setb Eb", "setnb Eb", "setz Eb", "setnz Eb", "setbe Eb", "setnbe Eb",
    "sets Eb", "setns Eb", "setp Eb", "setnp Eb", "setl Eb", "setnl Eb", "setle Eb", "setnle Eb",
    // 0F A0
    "push fs", "pop fs", "cpuid", "bt Ev,Gv", "shld Ev,Gv,Ib", "shld Ev,Gv,cl", "", "",
    "push gs", "pop gs", "rsm", "bts Ev,Gv", "shrd Ev,Gv,Ib", "shrd Ev,Gv,cl", "/15", "imul Gv,Ev",
    // 0F B0
    "cmpxchg Eb,Gb", "cmpxchg Ev,Gv", "lss Gv,M", "btr Ev,Gv", "lfs Gv,M", "lgs Gv,M", "movzx Gv,Eb", "movzx Gv,Ew",
    "", "ud2b", "/16 Ev,Ib", "btc Ev,Gv", "bsf Gv,Ev", "bsr Gv,Ev", "movsx Gv,Eb", "movsx Gv,Ew",
    // 0F C0
    "xadd Eb,Gb", "xadd Ev,Gv", "s56", "movnti Md,Gd", "s57", "s58", "s59", "/17",
    "bswap eax", "bswap ecx", "bswap edx", "bswap ebx", "bswap esp", "bswap ebp", "bswap esi", "bswap edi",
    // 0F D0
    "s60", "s61", "s62", "s63", "s64", "s65", "s66", "s67",
    "s68", "s69", "s70", "s71", "s72", "s73", "s74", "s75",
    // 0F E0
    "s76", "s77", "s78", "s79", "s80", "s81", "s82", "s83",
    "s84", "s85", "s86", "s87", "s88", "s89", "s90", "s91",
    // 0F F0
    "s92", "s93", "s94", "s95", "s96", "s97", "s98", "s99",
    "s100", "s101", "s102", "s103", "s104", "s105", "s106", "",
};

// Groups by ModRM.reg; the operands of the row that sends here are used
// where a group entry has none.
const char* const kGroups[][8] = {
    /* 0: 80-83 */ {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"},
    /* 1: 8F */ {"pop Ev", "", "", "", "", "", "", ""},
    /* 2: shifts */ {"rol", "ror", "rcl", "rcr", "shl", "shr", "sal", "sar"},
    /* 3: C6, C7 */ {"mov", "", "", "", "", "", "", ""},
    /* 4: F6 */ {"test Eb,Ib", "test Eb,Ib", "not Eb", "neg Eb", "mul Eb", "imul Eb", "div Eb", "idiv Eb"},
    /* 5: F7 */ {"test Ev,Iv", "test Ev,Iv", "not Ev", "neg Ev", "mul Ev", "imul Ev", "div Ev", "idiv Ev"},
    /* 6: FE */ {"inc Eb", "dec Eb", "", "", "", "", "", ""},
    /* 7: FF */ {"inc Ev", "dec Ev", "call Ev", "callw Ep", "jmp Ev", "jmpw Ep", "push Ev", ""},
    /* 8: 0F 00 */ {"sldt Ew", "str Ew", "lldt Ew", "ltr Ew", "verr Ew", "verw Ew", "", ""},
    /* 9: 0F 01 */ {"sgdt M", "sidt M", "lgdt M", "lidt M", "smsw Ew", "", "lmsw Ew", "invlpg Mb"},
    /* 10: 0F 0D */ {"prefetch Mb", "prefetchw Mb", "", "", "", "", "", ""},
    /* 11: 0F 18 */ {"prefetchnta Mb", "prefetcht0 Mb", "prefetcht1 Mb", "prefetcht2 Mb", "", "", "", ""},
    /* 12: 0F 71 */ {"", "", "s107", "", "s108", "", "s109", ""},
    /* 13: 0F 72 */ {"", "", "s110", "", "s111", "", "s112", ""},
    /* 14: 0F 73 */ {"", "", "s113", "s114", "", "", "s115", "s116"},
    /* 15: 0F AE */ {"fxsave M", "fxrstor M", "ldmxcsr Md", "stmxcsr Md", "", "mod 0", "mod 1", "mod 2"},
    /* 16: 0F BA */ {"", "", "", "", "bt", "bts", "btr", "btc"},
    /* 17: 0F C7 */ {"", "cmpxchg8b Mq", "", "", "", "", "", ""},
};

// By mod: memory form, register form.
const char* const kByMod[][2] = {
    /* 0: 0F AE /5 */ {"", "lfence"},
    /* 1: 0F AE /6 */ {"", "mfence"},
    /* 2: 0F AE /7 */ {"clflush Mb", "sfence"},
    /* 3: 0F 12 */ {"movlps Vq,Mq", "movhlps Vq,Uq"},
    /* 4: 0F 16 */ {"movhps Vq,Mq", "movlhps Vq,Uq"},
};

// SSE tables by mandatory prefix: none, 66, F2, F3.
const char* const kSse[][4] = {
    /* 0: 0F 10 */ {"movups Vq,Wo", "movupd Vq,Wo", "movsd Vq,Wq", "movss Vq,Wd"},
    /* 1: 0F 11 */ {"movups Wo,Vq", "movupd Wo,Vq", "movsd Wq,Vq", "movss Wd,Vq"},
    /* 2: 0F 12 */ {"mod 3", "movlpd Vq,Mq", "movddup Vq,Wq", "movsldup Vq,Wo"},
    /* 3: 0F 13 */ {"movlps Mq,Vq", "movlpd Mq,Vq", "", ""},
    /* 4: 0F 14 */ {"unpcklps Vq,Wo", "unpcklpd Vq,Wo", "", ""},
    /* 5: 0F 15 */ {"unpckhps Vq,Wo", "unpckhpd Vq,Wo", "", ""},
    /* 6: 0F 16 */ {"mod 4", "movhpd Vq,Mq", "", "movshdup Vq,Wo"},
    /* 7: 0F 17 */ {"movhps Mq,Vq", "movhpd Mq,Vq", "", ""},
    /* 8: 0F 28 */ {"movaps Vq,Wo", "movapd Vq,Wo", "", ""},
    /* 9: 0F 29 */ {"movaps Wo,Vq", "movapd Wo,Vq", "", ""},
    /* 10: 0F 2A */ {"cvtpi2ps Vq,Qq", "cvtpi2pd Vq,Qq", "cvtsi2sd Vq,Ed", "cvtsi2ss Vq,Ed"},
    /* 11: 0F 2B */ {"movntps Mo,Vq", "movntpd Mo,Vq", "", ""},
    /* 12: 0F 2C */ {"cvttps2pi Pq,Wq", "cvttpd2pi Pq,Wo", "cvttsd2si Gd,Wq", "cvttss2si Gd,Wd"},
    /* 13: 0F 2D */ {"cvtps2pi Pq,Wq", "cvtpd2pi Pq,Wo", "cvtsd2si Gd,Wq", "cvtss2si Gd,Wd"},
    /* 14: 0F 2E */ {"ucomiss Vq,Wd", "ucomisd Vq,Wq", "", ""},
    /* 15: 0F 2F */ {"comiss Vq,Wd", "comisd Vq,Wq", "", ""},
    /* 16: 0F 50 */ {"movmskps Gd,Uq", "movmskpd Gd,Uq", "", ""},
    /* 17: 0F 51 */ {"sqrtps Vq,Wo", "sqrtpd Vq,Wo", "sqrtsd Vq,Wq", "sqrtss Vq,Wd"},
    /* 18: 0F 52 */ {"rsqrtps Vq,Wo", "", "", "rsqrtss Vq,Wd"},
    /* 19: 0F 53 */ {"rcpps Vq,Wo", "", "", "rcpss Vq,Wd"},
    /* 20: 0F 54 */ {"andps Vq,Wo", "andpd Vq,Wo", "", ""},
    /* 21: 0F 55 */ {"andnps Vq,Wo", "andnpd Vq,Wo", "", ""},
    /* 22: 0F 56 */ {"orps Vq,Wo", "orpd Vq,Wo", "", ""},
    /* 23: 0F 57 */ {"xorps Vq,Wo", "xorpd Vq,Wo", "", ""},
    /* 24: 0F 58 */ {"addps Vq,Wo", "addpd Vq,Wo", "addsd Vq,Wq", "addss Vq,Wd"},
    /* 25: 0F 59 */ {"mulps Vq,Wo", "mulpd Vq,Wo", "mulsd Vq,Wq", "mulss Vq,Wd"},
    /* 26: 0F 5A */ {"cvtps2pd Vq,Wq", "cvtpd2ps Vq,Wo", "cvtsd2ss Vq,Wq", "cvtss2sd Vq,Wd"},
    /* 27: 0F 5B */ {"cvtdq2ps Vq,Wo", "cvtps2dq Vq,Wo", "", "cvttps2dq Vq,Wo"},
    /* 28: 0F 5C */ {"subps Vq,Wo", "subpd Vq,Wo", "subsd Vq,Wq", "subss Vq,Wd"},
    /* 29: 0F 5D */ {"minps Vq,Wo", "minpd Vq,Wo", "minsd Vq,Wq", "minss Vq,Wd"},
    /* 30: 0F 5E */ {"divps Vq,Wo", "divpd Vq,Wo", "divsd Vq,Wq", "divss Vq,Wd"},
    /* 31: 0F 5F */ {"maxps Vq,Wo", "maxpd Vq,Wo", "maxsd Vq,Wq", "maxss Vq,Wd"},
    /* 32: 0F 60 */ {"punpcklbw Pq,Qd", "punpcklbw Vq,Wo", "", ""},
    /* 33: 0F 61 */ {"punpcklwd Pq,Qd", "punpcklwd Vq,Wo", "", ""},
    /* 34: 0F 62 */ {"punpckldq Pq,Qd", "punpckldq Vq,Wo", "", ""},
    /* 35: 0F 63 */ {"packsswb Pq,Qq", "packsswb Vq,Wo", "", ""},
    /* 36: 0F 64 */ {"pcmpgtb Pq,Qq", "pcmpgtb Vq,Wo", "", ""},
    /* 37: 0F 65 */ {"pcmpgtw Pq,Qq", "pcmpgtw Vq,Wo", "", ""},
    /* 38: 0F 66 */ {"pcmpgtd Pq,Qq", "pcmpgtd Vq,Wo", "", ""},
    /* 39: 0F 67 */ {"packuswb Pq,Qq", "packuswb Vq,Wo", "", ""},
    /* 40: 0F 68 */ {"punpckhbw Pq,Qq", "punpckhbw Vq,Wo", "", ""},
    /* 41: 0F 69 */ {"punpckhwd Pq,Qq", "punpckhwd Vq,Wo", "", ""},
    /* 42: 0F 6A */ {"punpckhdq Pq,Qq", "punpckhdq Vq,Wo", "", ""},
    /* 43: 0F 6B */ {"packssdw Pq,Qq", "packssdw Vq,Wo", "", ""},
    /* 44: 0F 6C */ {"", "punpcklqdq Vq,Wo", "", ""},
    /* 45: 0F 6D */ {"", "punpckhqdq Vq,Wo", "", ""},
    /* 46: 0F 6E */ {"movd Pq,Ed", "movd Vq,Ed", "", ""},
    /* 47: 0F 6F */ {"movq Pq,Qq", "movdqa Vq,Wo", "", "movdqu Vq,Wo"},
    /* 48: 0F 70 */ {"pshufw Pq,Qq,Ib", "pshufd Vq,Wo,Ib", "pshuflw Vq,Wo,Ib", "pshufhw Vq,Wo,Ib"},
    /* 49: 0F 74 */ {"pcmpeqb Pq,Qq", "pcmpeqb Vq,Wo", "", ""},
    /* 50: 0F 75 */ {"pcmpeqw Pq,Qq", "pcmpeqw Vq,Wo", "", ""},
    /* 51: 0F 76 */ {"pcmpeqd Pq,Qq", "pcmpeqd Vq,Wo", "", ""},
    /* 52: 0F 7C */ {"", "haddpd Vq,Wo", "haddps Vq,Wo", ""},
    /* 53: 0F 7D */ {"", "hsubpd Vq,Wo", "hsubps Vq,Wo", ""},
    /* 54: 0F 7E */ {"movd Ed,Pq", "movd Ed,Vq", "", "movq Vq,Wq"},
    /* 55: 0F 7F */ {"movq Qq,Pq", "movdqa Wo,Vq", "", "movdqu Wo,Vq"},
    /* 56: 0F C2 */ {"cmpps Vq,Wo,Ib", "cmppd Vq,Wo,Ib", "cmpsd Vq,Wq,Ib", "cmpss Vq,Wd,Ib"},
    /* 57: 0F C4 */ {"pinsrw Pq,Ed,Ib", "pinsrw Vq,Ed,Ib", "", ""},
    /* 58: 0F C5 */ {"pextrw Gd,Nq,Ib", "pextrw Gd,Uq,Ib", "", ""},
    /* 59: 0F C6 */ {"shufps Vq,Wo,Ib", "shufpd Vq,Wo,Ib", "", ""},
    /* 60: 0F D0 */ {"", "addsubpd Vq,Wo", "addsubps Vq,Wo", ""},
    /* 61: 0F D1 */ {"psrlw Pq,Qq", "psrlw Vq,Wo", "", ""},
    /* 62: 0F D2 */ {"psrld Pq,Qq", "psrld Vq,Wo", "", ""},
    /* 63: 0F D3 */ {"psrlq Pq,Qq", "psrlq Vq,Wo", "", ""},
    /* 64: 0F D4 */ {"paddq Pq,Qq", "paddq Vq,Wo", "", ""},
    /* 65: 0F D5 */ {"pmullw Pq,Qq", "pmullw Vq,Wo", "", ""},
    /* 66: 0F D6 */ {"", "movq Wq,Vq", "movdq2q Pq,Uq", "movq2dq Vq,Nq"},
    /* 67: 0F D7 */ {"pmovmskb Gd,Nq", "pmovmskb Gd,Uq", "", ""},
    /* 68: 0F D8 */ {"psubusb Pq,Qq", "psubusb Vq,Wo", "", ""},
    /* 69: 0F D9 */ {"psubusw Pq,Qq", "psubusw Vq,Wo", "", ""},
    /* 70: 0F DA */ {"pminub Pq,Qq", "pminub Vq,Wo", "", ""},
    /* 71: 0F DB */ {"pand Pq,Qq", "pand Vq,Wo", "", ""},
    /* 72: 0F DC */ {"paddusb Pq,Qq", "paddusb Vq,Wo", "", ""},
    /* 73: 0F DD */ {"paddusw Pq,Qq", "paddusw Vq,Wo", "", ""},
    /* 74: 0F DE */ {"pmaxub Pq,Qq", "pmaxub Vq,Wo", "", ""},
    /* 75: 0F DF */ {"pandn Pq,Qq", "pandn Vq,Wo", "", ""},
    /* 76: 0F E0 */ {"pavgb Pq,Qq", "pavgb Vq,Wo", "", ""},
    /* 77: 0F E1 */ {"psraw Pq,Qq", "psraw Vq,Wo", "", ""},
    /* 78: 0F E2 */ {"psrad Pq,Qq", "psrad Vq,Wo", "", ""},
    /* 79: 0F E3 */ {"pavgw Pq,Qq", "pavgw Vq,Wo", "", ""},
    /* 80: 0F E4 */ {"pmulhuw Pq,Qq", "pmulhuw Vq,Wo", "", ""},
    /* 81: 0F E5 */ {"pmulhw Pq,Qq", "pmulhw Vq,Wo", "", ""},
    /* 82: 0F E6 */ {"", "cvttpd2dq Vq,Wo", "cvtpd2dq Vq,Wo", "cvtdq2pd Vq,Wq"},
    /* 83: 0F E7 */ {"movntq Mq,Pq", "movntdq Mo,Vq", "", ""},
    /* 84: 0F E8 */ {"psubsb Pq,Qq", "psubsb Vq,Wo", "", ""},
    /* 85: 0F E9 */ {"psubsw Pq,Qq", "psubsw Vq,Wo", "", ""},
    /* 86: 0F EA */ {"pminsw Pq,Qq", "pminsw Vq,Wo", "", ""},
    /* 87: 0F EB */ {"por Pq,Qq", "por Vq,Wo", "", ""},
    /* 88: 0F EC */ {"paddsb Pq,Qq", "paddsb Vq,Wo", "", ""},
    /* 89: 0F ED */ {"paddsw Pq,Qq", "paddsw Vq,Wo", "", ""},
    /* 90: 0F EE */ {"pmaxsw Pq,Qq", "pmaxsw Vq,Wo", "", ""},
    /* 91: 0F EF */ {"pxor Pq,Qq", "pxor Vq,Wo", "", ""},
    /* 92: 0F F0 */ {"", "", "lddqu Vq,Mo", ""},
    /* 93: 0F F1 */ {"psllw Pq,Qq", "psllw Vq,Wo", "", ""},
    /* 94: 0F F2 */ {"pslld Pq,Qq", "pslld Vq,Wo", "", ""},
    /* 95: 0F F3 */ {"psllq Pq,Qq", "psllq Vq,Wo", "", ""},
    /* 96: 0F F4 */ {"pmuludq Pq,Qq", "pmuludq Vq,Wo", "", ""},
    /* 97: 0F F5 */ {"pmaddwd Pq,Qq", "pmaddwd Vq,Wo", "", ""},
    /* 98: 0F F6 */ {"psadbw Pq,Qq", "psadbw Vq,Wo", "", ""},
    /* 99: 0F F7 */ {"maskmovq Pq,Nq", "maskmovdqu Vq,Uq", "", ""},
    /* 100: 0F F8 */ {"psubb Pq,Qq", "psubb Vq,Wo", "", ""},
    /* 101: 0F F9 */ {"psubw Pq,Qq", "psubw Vq,Wo", "", ""},
    /* 102: 0F FA */ {"psubd Pq,Qq", "psubd Vq,Wo", "", ""},
    /* 103: 0F FB */ {"psubq Pq,Qq", "psubq Vq,Wo", "", ""},
    /* 104: 0F FC */ {"paddb Pq,Qq", "paddb Vq,Wo", "", ""},
    /* 105: 0F FD */ {"paddw Pq,Qq", "paddw Vq,Wo", "", ""},
    /* 106: 0F FE */ {"paddd Pq,Qq", "paddd Vq,Wo", "", ""},
    /* 107: 0F 71 /2 */ {"psrlw Nq,Ib", "psrlw Uq,Ib", "", ""},
    /* 108: 0F 71 /4 */ {"psraw Nq,Ib", "psraw Uq,Ib", "", ""},
    /* 109: 0F 71 /6 */ {"psllw Nq,Ib", "psllw Uq,Ib", "", ""},
    /* 110: 0F 72 /2 */ {"psrld Nq,Ib", "psrld Uq,Ib", "", ""},
    /* 111: 0F 72 /4 */ {"psrad Nq,Ib", "psrad Uq,Ib", "", ""},
    /* 112: 0F 72 /6 */ {"pslld Nq,Ib", "pslld Uq,Ib", "", ""},
    /* 113: 0F 73 /2 */ {"psrlq Nq,Ib", "psrlq Uq,Ib", "", ""},
    /* 114: 0F 73 /3 */ {"", "psrldq Uq,Ib", "", ""},
    /* 115: 0F 73 /6 */ {"psllq Nq,Ib", "psllq Uq,Ib", "", ""},
    /* 116: 0F 73 /7 */ {"", "pslldq Uq,Ib", "", ""},
};

// x87 memory forms by ModRM.reg for D8-DF.
const char* const kFloatMemory[8][8] = {
    {"fadd Md", "fmul Md", "fcom Md", "fcomp Md", "fsub Md", "fsubr Md", "fdiv Md", "fdivr Md"},
    {"fld Md", "", "fst Md", "fstp Md", "fldenv M", "fldcw Mw", "fnstenv M", "fnstcw Mw"},
    {"fiadd Md", "fimul Md", "ficom Md", "ficomp Md", "fisub Md", "fisubr Md", "fidiv Md", "fidivr Md"},
    {"fild Md", "fisttp Md", "fist Md", "fistp Md", "", "fld Mt", "", "fstp Mt"},
    {"fadd Mq", "fmul Mq", "fcom Mq", "fcomp Mq", "fsub Mq", "fsubr Mq", "fdiv Mq", "fdivr Mq"},
    {"fld Mq", "fisttp Mq", "fst Mq", "fstp Mq", "frstor M", "", "fnsave M", "fnstsw Mw"},
    {"fiadd Mw", "fimul Mw", "ficom Mw", "ficomp Mw", "fisub Mw", "fisubr Mw", "fidiv Mw", "fidivr Mw"},
    {"fild Mw", "fisttp Mw", "fist Mw", "fistp Mw", "fbld Mt", "fild Mq", "fbstp Mt", "fistp Mq"},
};

// x87 register forms: one row per (escape, reg), either one text for all
// eight rm values or eight texts separated by ';'.
const char* const kFloatRegister[8][8] = {
    {"fadd ST0,STi", "fmul ST0,STi", "fcom STi", "fcomp STi", "fsub ST0,STi", "fsubr ST0,STi",
     "fdiv ST0,STi", "fdivr ST0,STi"},
    {"fld STi", "fxch STi", "fnop;;;;;;;", "",
     "fchs;fabs;;;ftst;fxam;;", "fld1;fldl2t;fldl2e;fldpi;fldlg2;fldln2;fldz;",
     "f2xm1;fyl2x;fptan;fpatan;fxtract;fprem1;fdecstp;fincstp",
     "fprem;fyl2xp1;fsqrt;fsincos;frndint;fscale;fsin;fcos"},
    {"fcmovb ST0,STi", "fcmove ST0,STi", "fcmovbe ST0,STi", "fcmovu ST0,STi", "", ";fucompp;;;;;;",
     "", ""},
    {"fcmovnb ST0,STi", "fcmovne ST0,STi", "fcmovnbe ST0,STi", "fcmovnu ST0,STi",
     "feni   (287 only);fdisi   (287 only);fnclex;fninit;fsetpm   (287 only);;;",
     "fucomi ST0,STi", "fcomi ST0,STi", ""},
    {"fadd STi,ST0", "fmul STi,ST0", "", "", "fsubr STi,ST0", "fsub STi,ST0", "fdivr STi,ST0",
     "fdiv STi,ST0"},
    {"ffree STi", "", "fst STi", "fstp STi", "fucom STi", "fucomp STi", "", ""},
    {"faddp STi,ST0", "fmulp STi,ST0", "", ";fcompp;;;;;;", "fsubrp STi,ST0", "fsubp STi,ST0",
     "fdivrp STi,ST0", "fdivp STi,ST0"},
    {"", "", "", "", "fnstsw ax;;;;;;;", "fucomip ST0,STi", "fcomip ST0,STi", ""},
};

// One known 3DNow! suffix byte and its mnemonic; Build adds the operands "Pq,Qq" to each.
struct TAmd3d {
  uint8_t suffix;
  const char* name;
};
// Only these suffixes get a real entry in amd3d[]; Build leaves every other suffix byte as
// "(invalid)".
const TAmd3d kAmd3d[] = {
    {0x0C, "pi2fw"},   {0x0D, "pi2fd"},    {0x1C, "pf2iw"},    {0x1D, "pf2id"},
    {0x8A, "pfnacc"},  {0x8E, "pfpnacc"},  {0x90, "pfcmpge"},  {0x94, "pfmin"},
    {0x96, "pfrcp"},   {0x97, "pfrsqrt"},  {0x9A, "pfsub"},    {0x9E, "pfadd"},
    {0xA0, "pfcmpgt"}, {0xA4, "pfmax"},    {0xA6, "pfrcpit1"}, {0xA7, "pfrsqit1"},
    {0xAA, "pfsubr"},  {0xAE, "pfacc"},    {0xB0, "pfcmpeq"},  {0xB4, "pfmul"},
    {0xB6, "pfrcpit2"}, {0xB7, "pmulhrw"}, {0xBB, "pswapd"},   {0xBF, "pavgusb"},
};

// Operand words that name a fixed register, matched as exact text by ParseOperand. The row gives
// the printer through kFixedPrinters, and the position in the row gives the register number. For
// example "cl" becomes {E_PrintReg8, 1} and "ds" becomes {E_PrintSeg, 3}.
const char* const kFixedRegisters[][8] = {
    {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"},
    {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"},
    {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"},
    {"es", "cs", "ss", "ds", "fs", "gs", "", ""},
};
// Parallel to kFixedRegisters, one printer per row. The eax..edi row maps to E_PrintRegV, so a row
// written as "eax" prints the register at the current operand size.
const TX86Printer kFixedPrinters[4] = {E_PrintReg8, E_PrintReg16, E_PrintRegV, E_PrintSeg};

// Turns the size letter of an operand word into the size code stored as the operand's argument: b
// 1, w 2, d 3, v 4 (operand size), q 5, o 6, t 7. Any other character gives 0, meaning no size.
uint32_t SizeCode(char c) {
  switch (c) {
    case 'b': return 1;
    case 'w': return 2;
    case 'd': return 3;
    case 'v': return 4;
    case 'q': return 5;
    case 'o': return 6;
    case 't': return 7;
    default: return 0;
  }
}

// Decodes one operand word in three passes: exact fixed-register names first, then the named words
// in kNamed, then the E/G/M/Q/W/X/Y families keyed on the first letter with a size from the
// second. A word that matches none of these returns E_PrintNone, which Parse treats as the sign
// that the row is not a mnemonic with operands.
TX86Operand ParseOperand(const std::string& w) {
  for (int set = 0; set < 4; ++set)
    for (uint32_t r = 0; r < 8; ++r)
      if (w == kFixedRegisters[set][r]) return {kFixedPrinters[set], r};
  struct TNamed {
    const char* word;
    TX86Printer printer;
    uint32_t argument;
  };
  // Whole words checked before the letter families. Rd and Rw carry the register width (3 or 2)
  // that E_PrintR expects, and "1" is the shift-by-one operand.
  static const TNamed kNamed[] = {
      {"Sw", E_PrintSw, 0},   {"Rd", E_PrintR, 3},    {"Rw", E_PrintR, 2},
      {"Cd", E_PrintCd, 0},   {"Dd", E_PrintDd, 0},   {"Td", E_PrintTd, 0},
      {"Pq", E_PrintPq, 0},   {"Vq", E_PrintVq, 0},   {"Nq", E_PrintNq, 0},
      {"Uq", E_PrintUq, 0},   {"Ob", E_PrintOb, 0},   {"Ov", E_PrintOv, 0},
      {"Ib", E_PrintIb, 0},   {"Iw", E_PrintIw, 0},   {"Id", E_PrintId, 0},
      {"Iv", E_PrintIv, 0},   {"sIb", E_PrintSIb, 0}, {"Jb", E_PrintJb, 0},
      {"Jv", E_PrintJv, 0},   {"Ap", E_PrintAp, 0},   {"ST0", E_PrintST0, 0},
      {"STi", E_PrintSTi, 0}, {"1", E_PrintOne, 0},   {"Ep", E_PrintEp, 0},
      {"Ea", E_PrintEa, 0},
  };
  for (const TNamed& n : kNamed)
    if (w == n.word) return {n.printer, n.argument};
  // A one-letter word such as "M" gets size 0, and "Wo" gets 6. The sizeless "M" forms (lea, lgdt,
  // fxsave) print memory without a size prefix code.
  const uint32_t size = w.size() > 1 ? SizeCode(w[1]) : 0;
  // Q and W map to the mm and xmm register-or-memory printers whatever their size letter, so "Qd"
  // is E_PrintQq with argument 3.
  switch (w[0]) {
    case 'E': return {E_PrintE, size};
    case 'G': return {E_PrintG, size};
    case 'M': return {E_PrintM, size};
    case 'Q': return {E_PrintQq, size};
    case 'W': return {E_PrintWq, size};
    case 'X': return {E_PrintX, size};
    case 'Y': return {E_PrintY, size};
    default: return {E_PrintNone, 0};
  }
}

// Operand kinds that take their register or memory from the ModRM reg or rm fields. Parse sets an
// entry's modrm flag if any of its operands is one of these. Immediates, offsets, jumps, fixed
// registers, ST0 and "1" do not need a ModRM byte.
bool UsesModRM(TX86Printer p) {
  switch (p) {
    case E_PrintE: case E_PrintG: case E_PrintSw: case E_PrintR: case E_PrintCd:
    case E_PrintDd: case E_PrintTd: case E_PrintM: case E_PrintPq: case E_PrintVq:
    case E_PrintNq: case E_PrintUq: case E_PrintQq: case E_PrintWq: case E_PrintSTi:
    case E_PrintEp: case E_PrintEa:
      return true;
    default:
      return false;
  }
}

// Owns every decoded entry together with the storage behind their name and subTable pointers.
// Deques are used because push_back and emplace_back at the end never move existing elements, so
// the pointers handed out by Keep and Allocate stay valid while later rows are parsed.
class CTableBuilder {
 public:
  void Build();

  // Indexed by opcode: 0..255 for one-byte opcodes and 0x100 + second byte for 0x0F opcodes.
  TX86OpEntry opTable[512];
  // x87 register forms (mod 3) for escapes D8..DF, at escape * 64 + reg * 8 + rm. For example DD
  // D9 (escape 5, reg 3, rm 1) is entry 345, "fstp STi".
  TX86OpEntry floatRegister[512];
  // Indexed directly by the 3DNow! suffix byte.
  TX86OpEntry amd3d[256];

 private:
  // Copies `s` into names_ and returns a pointer into that copy. The pointer lives as long as the
  // builder, which Tables() creates once and never destroys there.
  const char* Keep(const std::string& s) {
    names_.push_back(s);
    return names_.back().c_str();
  }
  // A row into `e`; `inherited` are the operands of the row that sent here.
  void Parse(const char* row, TX86OpEntry* e, const TX86Operand* inherited);
  // Adds a block of `n` value-initialised entries for a sub-table; the caller fills every slot
  // with Parse.
  TX86OpEntry* Allocate(size_t n) {
    blocks_.emplace_back(n);
    return blocks_.back().data();
  }

  std::deque<std::string> names_;
  std::deque<std::vector<TX86OpEntry>> blocks_;
};

}  // namespace

namespace {

// Fills `e` from one row. It starts as "(invalid)" final so that empty or null rows need no more
// work. It splits the mnemonic word at the first space and the operands at commas, up to three.
// Then it chooses a prefix, one of the dispatch kinds (group, SSE, x87 escape, 3DNow!, by-mod), a
// plain name, or a final entry with operands. Dispatch kinds recurse into their sub-tables.
void CTableBuilder::Parse(const char* row, TX86OpEntry* e, const TX86Operand* inherited) {
  *e = TX86OpEntry{"(invalid)", E_X86Final, {}, nullptr, false};
  const std::string text = row ? row : "";
  if (text.empty()) return;
  const size_t space = text.find(' ');
  const std::string word = text.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : text.substr(space + 1);
  TX86Operand operands[3] = {};
  bool operandsParse = true;
  int count = 0;
  // Walks comma-separated fields. For "Eb,Gb", `at` goes 0, then 3, then 6, which is past the end,
  // so the loop stops after two operands. An unknown field clears operandsParse but is still
  // counted.
  for (size_t at = 0; !rest.empty() && at <= rest.size() && count < 3;) {
    size_t comma = rest.find(',', at);
    if (comma == std::string::npos) comma = rest.size();
    operands[count] = ParseOperand(rest.substr(at, comma - at));
    if (operands[count].printer == E_PrintNone) operandsParse = false;
    ++count;
    at = comma + 1;
  }
  // For "pfx es" the name becomes "es" (the rest of the row). Prefix entries carry no operands or
  // ModRM flag.
  if (word == "pfx") {
    e->name = Keep(rest);
    e->kind = E_X86Prefix;
    return;
  }
  // A dispatch word is a marker character followed only by digits. "s12" and "f0" qualify, while
  // "sbb", "sti" and "f2xm1" fail the digit test and stay mnemonics. A lone "/" or "s" is excluded
  // by the length check.
  const bool numbered = word.size() > 1 && (word[0] == '/' || word[0] == 's' || word[0] == 'f') &&
                        word.find_first_not_of("0123456789", 1) == std::string::npos;
  // Every dispatch entry is named "(error)" and marked as followed by a ModRM byte, because its
  // sub-table is chosen from ModRM or from a byte that follows it.
  if (numbered || word == "3d" || word == "mod") {
    e->name = "(error)";
    e->modrm = true;
    if (word == "3d") {
      e->kind = E_X86Amd3d;
      return;
    }
    // The number comes from the rest of the row: "mod 3" uses kByMod[3]. Slot 0 is the memory form
    // and slot 1 the register form, with no inherited operands.
    if (word == "mod") {
      const int n = atoi(rest.c_str());
      e->kind = E_X86ByMod;
      TX86OpEntry* sub = Allocate(2);
      for (int i = 0; i < 2; ++i) Parse(kByMod[n][i], &sub[i], nullptr);
      e->subTable = sub;
      return;
    }
    // The digits after the marker select the table row: "/16" gives n = 16, "s49" gives 49.
    const int n = atoi(word.c_str() + 1);
    if (word[0] == '/') {
      e->kind = E_X86Group;
      // Group entries inherit the sending row's operands only when they have none of their own.
      // "/16 Ev,Ib" turns group entry "bt" into bt Ev,Ib, while "/4" passes nothing because F6's
      // entries list their own operands.
      TX86OpEntry* sub = Allocate(8);
      for (int i = 0; i < 8; ++i) Parse(kGroups[n][i], &sub[i], count ? operands : nullptr);
      e->subTable = sub;
    } else if (word[0] == 's') {
      e->kind = E_X86Sse;
      TX86OpEntry* sub = Allocate(4);
      for (int i = 0; i < 4; ++i) Parse(kSse[n][i], &sub[i], nullptr);
      e->subTable = sub;
    } else {
      // The sub-table holds only the eight memory forms of kFloatMemory[n] by ModRM.reg. The
      // register forms of the same escape live in the separate floatRegister table that Build
      // fills.
      e->kind = E_X86Float;
      TX86OpEntry* sub = Allocate(8);
      for (int i = 0; i < 8; ++i) Parse(kFloatMemory[n][i], &sub[i], nullptr);
      e->subTable = sub;
    }
    return;
  }
  // An unparseable operand field means the text after the first space is part of the name. "feni
  // (287 only)" becomes a final entry with that whole name, no operands and no ModRM flag.
  if (!operandsParse) {
    // The whole row is a name ("feni   (287 only)").
    e->name = Keep(text);
    return;
  }
  e->name = Keep(word);
  // `inherited` points into the calling Parse's local operands array, so it is read only during
  // this nested call. All three slots are copied; unused ones are {E_PrintNone, 0} from value
  // initialisation.
  const TX86Operand* source = count ? operands : inherited;
  for (int i = 0; i < 3 && source; ++i) {
    e->operands[i] = source[i];
    if (UsesModRM(source[i].printer)) e->modrm = true;
  }
}

// Fills the three tables in place: one-byte rows, 0x0F rows at 0x100 + byte, the x87 register
// forms expanded to one entry per rm, and then the 3DNow! suffixes.
void CTableBuilder::Build() {
  for (int i = 0; i < 256; ++i) Parse(kOneByte[i], &opTable[i], nullptr);
  for (int i = 0; i < 256; ++i) Parse(kTwoByte[i], &opTable[0x100 + i], nullptr);
  for (int escape = 0; escape < 8; ++escape)
    for (int reg = 0; reg < 8; ++reg) {
      // A row without ';' is used for all eight rm values, so "fld STi" relies on the STi printer
      // to pick the register. A row with ';' holds eight fields, one per rm.
      const std::string row = kFloatRegister[escape][reg];
      for (int rm = 0; rm < 8; ++rm) {
        std::string text = row;
        if (row.find(';') != std::string::npos) {
          size_t at = 0;
          // Skips `rm` semicolons. In "fchs;fabs;;;ftst;fxam;;", rm 1 yields "fabs" and rm 2
          // yields "", which parses as "(invalid)". For the last field find returns npos, and
          // substr clamps the length to the end of the row.
          for (int k = 0; k < rm; ++k) at = row.find(';', at) + 1;
          text = row.substr(at, row.find(';', at) - at);
        }
        Parse(text.c_str(), &floatRegister[escape * 64 + reg * 8 + rm], nullptr);
      }
    }
  // Every suffix starts invalid, so only the listed suffixes below decode.
  for (int i = 0; i < 256; ++i) Parse("", &amd3d[i], nullptr);
  for (const TAmd3d& a : kAmd3d) {
    // Appending "Pq,Qq" gives each known suffix its mm operands and, through UsesModRM, its ModRM
    // flag.
    const std::string row = std::string(a.name) + " Pq,Qq";
    Parse(row.c_str(), &amd3d[a.suffix], nullptr);
  }
}

// Builds the tables once, on the first call. The function-local static makes the initialisation
// run a single time even with concurrent first callers. The builder sits on the heap and is not
// deleted here, so the returned tables stay valid for the rest of the run.
CTableBuilder& Tables() {
  static CTableBuilder* tables = [] {
    CTableBuilder* t = new CTableBuilder;
    t->Build();
    return t;
  }();
  return *tables;
}

}  // namespace

// Each of these accessors triggers the one-time build if it has not run yet, then returns the
// table held by the single builder.
const TX86OpEntry* X86OpTable() { return Tables().opTable; }
const TX86OpEntry* X86FloatRegisterTable() { return Tables().floatRegister; }
const TX86OpEntry* X86Amd3dTable() { return Tables().amd3d; }
