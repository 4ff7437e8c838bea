// The SH-4 disassembler.  One renderer serves every instruction kind: each
// slot has a text whose placeholders say how to show the operand fields, so a
// kind's line follows from its text and the descriptor's fields alone.
#include "debugger/sh4_disasm.h"

#include <cstdio>
#include <cstring>

#include "sh4/sh4.h"

CSh4Disasm* g_sh4Disasm = nullptr;

const char* Sh4SlotText(TSh4Slot slot) {
  // No default: the compiler names a slot that has no text.
  switch (slot) {
    case E_SH4_MOV_IMM: return "mov #%d,R%d";
    case E_SH4_MOV_W_LD_PC: return "mov.w @(%X),R%d";
    case E_SH4_MOV_L_LD_PC: return "mov.l @(%X),R%d";
    case E_SH4_MOV: return "mov R%d,R%d";
    case E_SH4_MOV_B_ST: return "mov.b R%d,@R%d";
    case E_SH4_MOV_W_ST: return "mov.w R%d,@R%d";
    case E_SH4_MOV_L_ST: return "mov.l R%d,@R%d";
    case E_SH4_MOV_B_LD: return "mov.b @R%d,R%d";
    case E_SH4_MOV_W_LD: return "mov.w @R%d,R%d";
    case E_SH4_MOV_L_LD: return "mov.l @R%d,R%d";
    case E_SH4_MOV_B_ST_DEC: return "mov.b R%d,@-R%d";
    case E_SH4_MOV_W_ST_DEC: return "mov.w R%d,@-R%d";
    case E_SH4_MOV_L_ST_DEC: return "mov.l R%d,@-R%d";
    case E_SH4_MOV_B_LD_INC: return "mov.b @R%d+,R%d";
    case E_SH4_MOV_W_LD_INC: return "mov.w @R%d+,R%d";
    case E_SH4_MOV_L_LD_INC: return "mov.l @R%d+,R%d";
    case E_SH4_MOV_B_ST_DISP: return "mov.b R0,@(%d,R%d)";
    case E_SH4_MOV_W_ST_DISP: return "mov.w R0,@(%d,R%d)";
    case E_SH4_MOV_L_ST_DISP: return "mov.l R%d,@(%d,R%d)";
    case E_SH4_MOV_B_LD_DISP: return "mov.b @(%d,R%d),R0";
    case E_SH4_MOV_W_LD_DISP: return "mov.w @(%d,R%d),R0";
    case E_SH4_MOV_L_LD_DISP: return "mov.l @(%d,R%d),R%d";
    case E_SH4_MOV_B_ST_R0: return "mov.b R%d,@(R0,R%d)";
    case E_SH4_MOV_W_ST_R0: return "mov.w R%d,@(R0,R%d)";
    case E_SH4_MOV_L_ST_R0: return "mov.l R%d,@(R0,R%d)";
    case E_SH4_MOV_B_LD_R0: return "mov.b @(R0,R%d),R%d";
    case E_SH4_MOV_W_LD_R0: return "mov.w @(R0,R%d),R%d";
    case E_SH4_MOV_L_LD_R0: return "mov.l @(R0,R%d),R%d";
    case E_SH4_MOV_B_ST_GBR: return "mov.b R0,@(%d,GBR)";
    case E_SH4_MOV_W_ST_GBR: return "mov.w R0,@(%d,GBR)";
    case E_SH4_MOV_L_ST_GBR: return "mov.l R0,@(%d,GBR)";
    case E_SH4_MOV_B_LD_GBR: return "mov.b @(%d,GBR),R0";
    case E_SH4_MOV_W_LD_GBR: return "mov.w @(%d,GBR),R0";
    case E_SH4_MOV_L_LD_GBR: return "mov.l @(%d,GBR),R0";
    case E_SH4_MOVA: return "mova @(%X),R0";
    case E_SH4_MOVT: return "movt R%d";
    case E_SH4_SWAP_B: return "swap.b R%d,R%d";
    case E_SH4_SWAP_W: return "swap.w R%d,R%d";
    case E_SH4_XTRCT: return "xtrct R%d,R%d";
    case E_SH4_ADD: return "add R%d,R%d";
    case E_SH4_ADD_IMM: return "add #%d,R%d";
    case E_SH4_ADDC: return "addc R%d,R%d";
    case E_SH4_ADDV: return "addv R%d,R%d";
    case E_SH4_CMP_EQ_IMM: return "cmp/eq #%d,R0";
    case E_SH4_CMP_EQ: return "cmp/eq R%d,R%d";
    case E_SH4_CMP_HS: return "cmp/hs R%d,R%d";
    case E_SH4_CMP_GE: return "cmp/ge R%d,R%d";
    case E_SH4_CMP_HI: return "cmp/hi R%d,R%d";
    case E_SH4_CMP_GT: return "cmp/gt R%d,R%d";
    case E_SH4_CMP_PZ: return "cmp/pz R%d";
    case E_SH4_CMP_PL: return "cmp/pl R%d";
    case E_SH4_CMP_STR: return "cmp/str R%d,R%d";
    case E_SH4_DIV1: return "div1 R%d,R%d";
    case E_SH4_DIV0S: return "div0s R%d,R%d";
    case E_SH4_DIV0U: return "div0u";
    case E_SH4_DMULS_L: return "dmuls.l R%d,R%d";
    case E_SH4_DMULU_L: return "dmulu.l R%d,R%d";
    case E_SH4_DT: return "dt R%d";
    case E_SH4_EXTS_B: return "exts.b R%d,R%d";
    case E_SH4_EXTS_W: return "exts.w R%d,R%d";
    case E_SH4_EXTU_B: return "extu.b R%d,R%d";
    case E_SH4_EXTU_W: return "extu.w R%d,R%d";
    case E_SH4_MAC_L: return "mac.l @R%d+,@R%d+";
    case E_SH4_MAC_W: return "mac.w @R%d+,@R%d+";
    case E_SH4_MUL_L: return "mul.l R%d,R%d";
    case E_SH4_MULS_W: return "muls.w R%d,R%d";
    case E_SH4_MULU_W: return "mulu.w R%d,R%d";
    case E_SH4_NEG: return "neg R%d,R%d";
    case E_SH4_NEGC: return "negc R%d,R%d";
    case E_SH4_SUB: return "sub R%d,R%d";
    case E_SH4_SUBC: return "subc R%d,R%d";
    case E_SH4_SUBV: return "subv R%d,R%d";
    case E_SH4_AND: return "and R%d,R%d";
    case E_SH4_AND_IMM: return "and #%d,R0";
    case E_SH4_AND_B: return "and.b #%d,@(R0,GBR)";
    case E_SH4_NOT: return "not R%d,R%d";
    case E_SH4_OR: return "or R%d,R%d";
    case E_SH4_OR_IMM: return "or #%d,R0";
    case E_SH4_OR_B: return "or.b #%d,@(R0,GBR)";
    case E_SH4_TAS_B: return "tas.b @R%d";
    case E_SH4_TST: return "tst R%d,R%d";
    case E_SH4_TST_IMM: return "tst #%d,R0";
    case E_SH4_TST_B: return "tst.b #%d,@(R0,GBR)";
    case E_SH4_XOR: return "xor R%d,R%d";
    case E_SH4_XOR_IMM: return "xor #%d,R0";
    case E_SH4_XOR_B: return "xor.b #%d,@(R0,GBR)";
    case E_SH4_ROTL: return "rotl R%d";
    case E_SH4_ROTR: return "rotr R%d";
    case E_SH4_ROTCL: return "rotcl R%d";
    case E_SH4_ROTCR: return "rotcr R%d";
    case E_SH4_SHAD: return "shad R%d,R%d";
    case E_SH4_SHAL: return "shal R%d";
    case E_SH4_SHAR: return "shar R%d";
    case E_SH4_SHLD: return "shld R%d,R%d";
    case E_SH4_SHLL: return "shll R%d";
    case E_SH4_SHLR: return "shlr R%d";
    case E_SH4_SHLL2: return "shll2 R%d";
    case E_SH4_SHLR2: return "shlr2 R%d";
    case E_SH4_SHLL8: return "shll8 R%d";
    case E_SH4_SHLR8: return "shlr8 R%d";
    case E_SH4_SHLL16: return "shll16 R%d";
    case E_SH4_SHLR16: return "shlr16 R%d";
    case E_SH4_BF: return "bf %x";
    case E_SH4_BF_S: return "bf/s %x";
    case E_SH4_BT: return "bt %x";
    case E_SH4_BT_S: return "bt/s %x";
    case E_SH4_BRA: return "bra %x";
    case E_SH4_BRAF: return "braf R%d";
    case E_SH4_BSR: return "bsr %x";
    case E_SH4_BSRF: return "bsrf R%d";
    case E_SH4_JMP: return "jmp @R%d";
    case E_SH4_JSR: return "jsr @R%d";
    case E_SH4_RTS: return "rts";
    case E_SH4_CLRMAC: return "clrmac";
    case E_SH4_CLRS: return "clrs";
    case E_SH4_CLRT: return "clrt";
    case E_SH4_LDC_SR: return "ldc R%d,SR";
    case E_SH4_LDC_GBR: return "ldc R%d,GBR";
    case E_SH4_LDC_VBR: return "ldc R%d,VBR";
    case E_SH4_LDC_SSR: return "ldc R%d,SSR";
    case E_SH4_LDC_SPC: return "ldc R%d,SPC";
    case E_SH4_LDC_DBR: return "ldc R%d,DBR";
    case E_SH4_LDC_BANK: return "ldc R%d,R%d_BANK";
    case E_SH4_LDC_L_SR: return "ldc.l @R%d+,SR";
    case E_SH4_LDC_L_GBR: return "ldc.l @R%d+,GBR";
    case E_SH4_LDC_L_VBR: return "ldc.l @R%d+,VBR";
    case E_SH4_LDC_L_SSR: return "ldc.l @R%d+,SSR";
    case E_SH4_LDC_L_SPC: return "ldc.l @R%d+,SPC";
    case E_SH4_LDC_L_DBR: return "ldc.l @R%d+,DBR";
    case E_SH4_LDC_L_BANK: return "ldc.l @R%d+,R%d_BANK";
    case E_SH4_LDS_MACH: return "lds R%d,MACH";
    case E_SH4_LDS_MACL: return "lds R%d,MACL";
    case E_SH4_LDS_PR: return "lds R%d,PR";
    case E_SH4_LDS_L_MACH: return "lds @R%d+,MACH";
    case E_SH4_LDS_L_MACL: return "lds @R%d+,MACL";
    case E_SH4_LDS_L_PR: return "lds @R%d+,PR";
    case E_SH4_LDTLB: return "ldtlb";
    case E_SH4_MOVCA_L: return "movca.l R0,@R%d";
    case E_SH4_NOP: return "nop";
    case E_SH4_OCBI: return "ocbi @R%d";
    case E_SH4_OCBP: return "ocbp @R%d";
    case E_SH4_OCBWB: return "ocbwb @R%d";
    case E_SH4_PREF: return "pref @R%d";
    case E_SH4_RTE: return "rte";
    case E_SH4_SETS: return "sets";
    case E_SH4_SETT: return "sett";
    case E_SH4_SLEEP: return "sleep";
    case E_SH4_STC_SR: return "stc SR,R%d";
    case E_SH4_STC_GBR: return "stc GBR,R%d";
    case E_SH4_STC_VBR: return "stc VBR,R%d";
    case E_SH4_STC_SSR: return "stc SSR,R%d";
    case E_SH4_STC_SPC: return "stc SPC,R%d";
    case E_SH4_STC_SGR: return "stc SGR,R%d";
    case E_SH4_STC_DBR: return "stc DBR,R%d";
    case E_SH4_STC_BANK: return "stc R%d_BANK,R%d";
    case E_SH4_STC_L_SR: return "stc.l SR,@-R%d";
    case E_SH4_STC_L_GBR: return "stc.l GBR,@-R%d";
    case E_SH4_STC_L_VBR: return "stc.l VBR,@-R%d";
    case E_SH4_STC_L_SSR: return "stc.l SSR,@-R%d";
    case E_SH4_STC_L_SPC: return "stc.l SPC,@-R%d";
    case E_SH4_STC_L_SGR: return "stc.l SGR,@-R%d";
    case E_SH4_STC_L_DBR: return "stc.l DBR,@-R%d";
    case E_SH4_STC_L_BANK: return "stc.l R%d_BANK,@-R%d";
    case E_SH4_STS_MACH: return "sts MACH,R%d";
    case E_SH4_STS_MACL: return "sts MACL,R%d";
    case E_SH4_STS_PR: return "sts PR,R%d";
    case E_SH4_STS_L_MACH: return "sts.l MACH,@-R%d";
    case E_SH4_STS_L_MACL: return "sts.l MACL,@-R%d";
    case E_SH4_STS_L_PR: return "sts.l PR,@-R%d";
    case E_SH4_TRAPA: return "trapa #%d";
    case E_SH4_FLDI0: return "fldi0 FR%d";
    case E_SH4_FLDI1: return "fldi1 FR%d";
    case E_SH4_FMOV: return "fmov FR%d,FR%d";
    case E_SH4_FMOV_S_LD: return "fmov.s @R%d,FR%d";
    case E_SH4_FMOV_S_LD_R0: return "fmov.s @(R0,R%d),FR%d";
    case E_SH4_FMOV_S_LD_INC: return "fmov.s @R%d+,FR%d";
    case E_SH4_FMOV_S_ST: return "fmov.s FR%d,@R%d";
    case E_SH4_FMOV_S_ST_DEC: return "fmov.s FR%d,@-R%d";
    case E_SH4_FMOV_S_ST_R0: return "fmov.s FR%d,@(R0,R%d)";
    case E_SH4_FLDS: return "flds FR%d,FPUL";
    case E_SH4_FSTS: return "fsts FPUL,FR%d";
    case E_SH4_FABS: return "fabs FR%d";
    case E_SH4_FADD: return "fadd FR%d,FR%d";
    case E_SH4_FCMP_EQ: return "fcmp/eq FR%d,FR%d";
    case E_SH4_FCMP_GT: return "fcmp/gt FR%d,FR%d";
    case E_SH4_FDIV: return "fdiv FR%d,FR%d";
    case E_SH4_FLOAT: return "float FPUL,FR%d";
    case E_SH4_FMAC: return "fmac FR0,FR%d,FR%d";
    case E_SH4_FMUL: return "fmul FR%d,FR%d";
    case E_SH4_FNEG: return "fneg FR%d";
    case E_SH4_FSQRT: return "fsqrt FR%d";
    case E_SH4_FSUB: return "fsub FR%d,FR%d";
    case E_SH4_FTRC: return "ftrc FR%d,FPUL";
    case E_SH4_FCNVDS: return "fcnvds DR%d,FPUL";
    case E_SH4_FCNVSD: return "fcnvsd FPUL,DR%d";
    case E_SH4_LDS_FPSCR: return "lds R%d,FPSCR";
    case E_SH4_LDS_FPUL: return "lds R%d,FPUL";
    case E_SH4_LDS_L_FPSCR: return "lds @R%d+,FPSCR";
    case E_SH4_LDS_L_FPUL: return "lds @R%d+,FPUL";
    case E_SH4_STS_FPSCR: return "sts FPSCR,R%d";
    case E_SH4_STS_FPUL: return "sts FPUL,R%d";
    case E_SH4_STS_L_FPSCR: return "sts.l FPSCR,@-R%d";
    case E_SH4_STS_L_FPUL: return "sts.l FPUL,@-R%d";
    case E_SH4_FIPR: return "fipr FV%d,FV%d";
    case E_SH4_FTRV: return "ftrv XMTRX,FV%d";
    case E_SH4_FRCHG: return "frchg";
    case E_SH4_FSCHG: return "fschg";
    case E_SH4_FSCA: return "fsca FPUL,DR%d";
    case E_SH4_FSRRA: return "fsrra FR%d";
  }
  return nullptr;
}

namespace {

int32_t SignExtend(uint32_t value, int bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

int FieldWidth(const TBitField& f) { return __builtin_popcount(f.mask); }

// The immediates that the instruction sign-extends; the others are unsigned
// bytes (masks, trap numbers).
bool HasSignedImmediate(int slot) {
  return slot == E_SH4_MOV_IMM || slot == E_SH4_ADD_IMM || slot == E_SH4_CMP_EQ_IMM;
}

}  // namespace

int FormatSh4Instruction(const TSh4OpDesc& desc, uint32_t opcode, uint32_t pc, char* text) {
  const char* form = Sh4SlotText(static_cast<TSh4Slot>(desc.index));
  const uint32_t m = desc.m.Get(opcode), n = desc.n.Get(opcode);
  const uint32_t d = desc.d.Get(opcode), imm = desc.i.Get(opcode);
  // Register placeholders take m first where the kind has both fields.
  uint32_t regs[2] = {n, n};
  if (desc.m.mask != 0) regs[0] = m;
  int nextReg = 0;

  size_t len = 0;
  auto put = [&](const char* fmt, auto value) {
    const int w = snprintf(text + len, kSh4DisasmTextSize - len, fmt, value);
    if (w > 0) len += static_cast<size_t>(w);
    if (len >= kSh4DisasmTextSize) len = kSh4DisasmTextSize - 1;
  };
  for (const char* p = form; *p && len + 1 < kSh4DisasmTextSize; ++p) {
    if (p[0] != '%' || !p[1]) {
      text[len++] = *p;
      continue;
    }
    const char conversion = *++p;
    const char before = p - 2 >= form ? p[-2] : '\0';
    if (conversion == 'X') {
      // PC-relative data: word loads count from pc, the others from pc
      // rounded down to a longword.
      const uint32_t address = desc.index == E_SH4_MOV_W_LD_PC ? pc + 4 + 2 * d
                                                                : (pc & ~3u) + 4 + 4 * d;
      put("%X", address);
    } else if (conversion == 'x') {
      put("%x", pc + 4 + 2 * static_cast<uint32_t>(SignExtend(d, FieldWidth(desc.d))));
    } else if (before == '#') {
      if (HasSignedImmediate(desc.index))
        put("%d", SignExtend(imm, 8));
      else
        put("%u", imm);
    } else if (before == '(') {
      put("%u", d);  // the field as encoded, not scaled by the access size
    } else {
      put("%u", regs[nextReg]);
      nextReg = 1;
    }
  }
  text[len] = '\0';
  return static_cast<int>(len);
}

CSh4Disasm::~CSh4Disasm() { End(); }

void CSh4Disasm::Init(const CSh4* owner) {
  initialised_ = 0;
  owner_ = owner;
  g_sh4Disasm = this;
  initialised_ = 1;
}

int CSh4Disasm::Disassemble(uint32_t opcode, char* text, uint32_t pc) const {
  const TSh4OpDesc* desc = owner_ ? owner_->GetDescriptor(opcode & 0xFFFF) : nullptr;
  if (!desc) return snprintf(text, kSh4DisasmTextSize, "unknown %x", opcode & 0xFFFF);
  return FormatSh4Instruction(*desc, opcode, pc, text);
}

void CSh4Disasm::End() {
  initialised_ = 0;
  if (g_sh4Disasm == this) g_sh4Disasm = nullptr;
}

double DoubleFromPair(uint32_t high, uint32_t low) {
  const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
