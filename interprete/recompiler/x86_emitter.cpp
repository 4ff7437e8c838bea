/*
 * Generates 32-bit x86 machine code into a buffer lent by AttachBuffer, one byte, word or dword at
 * a time through Put8, Put16 and Put32, each of which checks Room first and stores nothing once
 * the buffer has overrun. An operand shape is a mode byte (ModRM mod bits in 0xC0, r/m in the low
 * three bits) plus a displacement, which EncodeModRM turns into ModRM, SIB and displacement bytes.
 * The group encoders such as Mov, Alu, Shift and Unary take THostOperand register-or-memory pairs
 * and choose a short form, and most named helpers below wrap them. Jumps come in three kinds:
 * rel32 to absolute host addresses; rel32 placeholders whose end offset is returned for PatchRel32
 * or recorded with a register map in fixupMap; and rel8 short jumps recorded in labelMap and
 * patched when DefineLabel is reached. Label and fixup records belong to the attached buffer:
 * AttachBuffer clears both, and DefineLabel must follow its jumps within 127 bytes.
 */
#include "recompiler/x86_emitter.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/message_box.h"

namespace {

// True when the value, read as signed, survives as a sign-extended imm8: 0xFFFFFF80 (-128) does,
// 0x00000080 (128) does not.
bool IsInt8(uint32_t v) {
  int32_t s = static_cast<int32_t>(v);
  return s >= -128 && s <= 127;
}

// The immediate as the operation sees it: the low byte in byte forms.
uint32_t OperandValue(int w, uint32_t imm) { return w ? imm : (imm & 0xFF); }

// Keeps the low three bits, the register number as ModRM fields, SIB bytes and the
// opcode-plus-register forms hold it.
uint32_t Reg(int r) { return static_cast<uint32_t>(r) & 7; }

}  // namespace

// With capacity zero, a store before AttachBuffer fails the room check and raises the overrun
// instead of writing through the null buffer.
CX86Emitter::CX86Emitter()
    : codeBuffer(nullptr), codeSize(0), capacity(0), bufferOverrun(false) {}

CX86Emitter::~CX86Emitter() {}

// Clearing the label and fixup records keeps offsets from the previous buffer from being patched
// into this one; clearing the flag lets storing resume after an overrun.
void CX86Emitter::AttachBuffer(uint8_t* buffer, uint32_t bufferCapacity) {
  codeBuffer = buffer;
  codeSize = 0;
  capacity = bufferCapacity;
  bufferOverrun = false;
  labelMap.clear();
  fixupMap.clear();
}

void CX86Emitter::ReportBufferOverrun() {
  ShowMessageBox("dynaBufferOverrun", "chungo", E_MESSAGE_INFO);
}

// The message appears once; the flag then stays set until AttachBuffer, so every later store,
// label and patch is dropped.
void CX86Emitter::SignalBufferOverrun() {
  if (bufferOverrun) return;
  ReportBufferOverrun();
  bufferOverrun = true;
}

// Ten bytes of headroom: the longest unit stored at once is a dword, and the
// check runs before each one, so nothing is ever stored at or past capacity.
// Once the buffer overran nothing is stored at all: the owner's cleanup may
// have moved the cursor back over live code.
bool CX86Emitter::Room() {
  if (bufferOverrun) return false;
  // The second test catches codeSize + 10 wrapping past 2^32. With capacity 100, codeSize 90 still
  // has room, while codeSize 91 overruns even for a single byte.
  if (codeSize + 10 > capacity || codeSize + 10 < codeSize) {
    SignalBufferOverrun();
    return false;
  }
  return true;
}

void CX86Emitter::Put8(uint32_t value) {
  if (!Room()) return;
  codeBuffer[codeSize++] = static_cast<uint8_t>(value);
}

// memcpy writes at any alignment; the host is x86, so the bytes land little-endian as the
// instruction stream needs.
void CX86Emitter::Put16(uint32_t value) {
  if (!Room()) return;
  uint16_t v = static_cast<uint16_t>(value);
  memcpy(codeBuffer + codeSize, &v, 2);
  codeSize += 2;
}

void CX86Emitter::Put32(uint32_t value) {
  if (!Room()) return;
  memcpy(codeBuffer + codeSize, &value, 4);
  codeSize += 4;
}

// reg goes to bits 3..5 and may be a register or an opcode extension digit; disp is written only
// by the memory forms. Example: mode 0x80|3 with disp 0 becomes a bare [EBX] ModRM byte, while
// disp 8 keeps mod 10 and adds the four bytes 08 00 00 00.
void CX86Emitter::EncodeModRM(int reg, uint32_t mode, uint32_t disp) {
  const uint32_t field = Reg(reg) << 3;
  const uint32_t mod = mode & 0xC0;
  const uint32_t rm = mode & 7;
  // With rm = 4 the CPU reads a SIB byte; 0x24 is "ESP, no index".
  const bool sib = rm == 4;
  switch (mod) {
    // Register direct: rm names a register, so rm = 4 here is ESP itself and takes no SIB.
    case 0xC0:
      Put8(mod | field | rm);
      return;
    case 0x00:
      Put8(field | rm);
      // mod 00 with rm = 5 is the absolute [disp32] form.
      if (rm == 5) {
        Put32(disp);  // [disp32]
      } else if (sib) {
        Put8(0x24);
      }
      return;
    case 0x40:
      Put8(0x40 | field | rm);
      if (sib) Put8(0x24);
      // Only the low byte of disp is written and the CPU sign-extends it, so callers pass values
      // in -128..127.
      Put8(disp);
      return;
    default:  // 0x80
      // A zero displacement drops to the mod 00 form, saving the four displacement bytes.
      if (disp == 0) {
        if (rm == 5) {
          // mod 00 with EBP would mean [disp32]: [EBP + 0] takes a disp8.
          Put8(0x40 | field | 5);
          Put8(0);
        } else {
          Put8(field | rm);
          if (sib) Put8(0x24);
        }
        return;
      }
      Put8(0x80 | field | rm);
      if (sib) Put8(0x24);
      Put32(disp);
      return;
  }
}

// The two-byte opcode map escape; op is the second byte.
void CX86Emitter::Op0F(uint32_t op) {
  Put8(0x0F);
  Put8(op);
}

// The F3 prefix before the 0F escape selects the scalar-single SSE forms.
void CX86Emitter::OpF30F(uint32_t op) {
  Put8(0xF3);
  Put8(0x0F);
  Put8(op);
}

// ---------------------------------------------------------------------------
// The group encoders

void CX86Emitter::NoEncoding(const char* what) {
  // x86 has no instruction with two memory operands; the group encoders come here when both
  // operands are memory.
  char text[96];
  snprintf(text, sizeof text, "x86 emitter: %s with two memory operands has no encoding", what);
  FatalError(text);
}

// A register source uses the store form 88/89 with the destination as r/m, which also covers
// register to register, and a register copied to itself emits nothing. A memory source needs a
// register destination and takes the load form 8A/8B. w = 1 selects the dword opcode, w = 0 the
// byte one.
void CX86Emitter::Mov(int w, THostOperand d, THostOperand s) {
  if (s.IsRegister()) {
    if (d.IsRegister() && d.Reg() == s.Reg()) return;
    MovMemReg(w, s.Reg(), d.mode, d.disp);
  } else if (d.IsRegister()) {
    MovRegMem(w, d.Reg(), s.mode, s.disp);
  } else {
    NoEncoding("MOV");
  }
}

// A register destination goes through MovRegImm, which may emit XOR, OR, INC or DEC and so changes
// the flags; the memory form is a plain MOV and leaves them.
void CX86Emitter::MovImm(int w, THostOperand d, uint32_t imm) {
  if (d.IsRegister())
    MovRegImm(w, d.Reg(), imm);
  else
    MovMemImm(w, d.mode, d.disp, imm);
}

// 0F BE/BF sign-extend and 0F B6/B7 zero-extend into the 32-bit register d; w = 0 reads a byte and
// w = 1 a word, so MovExtend(true, 1, ...) is MOVSX r32, r/m16.
void CX86Emitter::MovExtend(bool sign, int w, int d, THostOperand s) {
  Op0F((sign ? 0xBE : 0xB6) | (w & 1));
  EncodeModRM(d, s.mode, s.disp);
}

// LEA puts the effective address of the memory operand m into d without touching memory or the
// flags.
void CX86Emitter::Lea(int d, THostOperand m) {
  Put8(0x8D);
  EncodeModRM(d, m.mode, m.disp);
}

// The register operand goes into the ModRM reg field: as the source with the r/m,reg opcode, or as
// the destination with the reg,r/m opcode (direction bit 2 set).
void CX86Emitter::Alu(TX86AluOp op, int w, THostOperand d, THostOperand s) {
  if (s.IsRegister())
    AluForm(op, E_ALU_RM_REG, w, s.Reg(), d.mode, d.disp);
  else if (d.IsRegister())
    AluForm(op, E_ALU_REG_RM, w, d.Reg(), s.mode, s.disp);
  else
    NoEncoding("an ALU operation");
}

// The choice runs in order: a register compared with zero as TEST; any other register destination
// through AluRegImm; a memory destination with w = 1 and an immediate in -128..127 as 83 /op ib;
// else 80/81 /op with a byte or dword immediate.
void CX86Emitter::AluImm(TX86AluOp op, int w, THostOperand d, uint32_t imm) {
  if (op == E_X86_CMP && d.IsRegister() && OperandValue(w, imm) == 0)
    Test(w, d, d);  // the same flags, two bytes
  else if (d.IsRegister())
    AluRegImm(op, w, d.Reg(), imm, true);
  else if (w && IsInt8(imm))
    AluForm(op, E_ALU_RM_IMM8, 1, 0, d.mode, d.disp, imm);
  else
    AluForm(op, E_ALU_RM_IMM, w, 0, d.mode, d.disp, imm);
}

void CX86Emitter::Test(int w, THostOperand a, THostOperand b) {
  // TEST is commutative, so a memory operand is moved into a, which becomes r/m; two memory
  // operands are still refused.
  if (b.IsMemory()) std::swap(a, b);
  if (b.IsMemory()) NoEncoding("TEST");
  Put8(0x84 | (w & 1));
  EncodeModRM(b.Reg(), a.mode, a.disp);
}

void CX86Emitter::TestImm(int w, THostOperand a, uint32_t imm) {
  // A8/A9 test AL or EAX against an immediate without a ModRM byte.
  if (a.IsRegister() && a.Reg() == E_X86_EAX) {
    Put8(0xA8 | (w & 1));
  } else {
    Put8(0xF6 | (w & 1));
    EncodeModRM(0, a.mode, a.disp);
  }
  if (w)
    Put32(imm);
  else
    Put8(imm);
}

// 0F AF: d = d * s, keeping the low 32 bits of the signed product.
void CX86Emitter::Imul(int d, THostOperand s) {
  Op0F(0xAF);
  EncodeModRM(d, s.mode, s.disp);
}

void CX86Emitter::Shift(TX86ShiftOp op, int w, THostOperand d, uint32_t count) {
  // A zero count emits nothing, so the flags from earlier code stay as they were.
  if (count == 0) return;
  if (op == E_X86_SHL && count == 1 && d.IsRegister()) {
    AluForm(E_X86_ADD, E_ALU_REG_RM, w, d.Reg(), d.mode, 0);  // the same result and flags
    return;
  }
  // D0/D1 shift by one with no immediate byte; C0/C1 take the count as ib. The op value serves as
  // the /digit, so it follows the x86 group-2 order.
  Put8((count == 1 ? 0xD0 : 0xC0) | (w & 1));
  EncodeModRM(static_cast<int>(op), d.mode, d.disp);
  if (count != 1) Put8(count);
}

void CX86Emitter::Unary(TX86UnaryOp op, int w, THostOperand d) {
  // 40+r and 48+r are one-byte INC and DEC of a dword register, valid only in 32-bit code.
  if (w && d.IsRegister() && (op == E_X86_INC || op == E_X86_DEC)) {
    Put8((op == E_X86_INC ? 0x40 : 0x48) | d.Reg());
    return;
  }
  // op packs the byte-form opcode above bit 8 and the /digit in its low three bits; w sets bit 0
  // for the dword form.
  Put8((op >> 8) | (w & 1));
  EncodeModRM(static_cast<int>(op & 7), d.mode, d.disp);
}

void CX86Emitter::Setcc(int cc, THostOperand d) {
  // The low four bits of cc pick the condition; one byte receives 0 or 1, and the reg field is
  // unused.
  Op0F(0x90 | (static_cast<uint32_t>(cc) & 15));
  EncodeModRM(0, d.mode, d.disp);
}

void CX86Emitter::Movss(THostOperand d, THostOperand s) {
  // Register from memory takes F3 0F 10; every other case, register to register included, takes
  // the store form F3 0F 11 with the source in the reg field.
  if (d.IsRegister() && s.IsMemory()) {
    OpF30F(0x10);
    EncodeModRM(d.Reg(), s.mode, s.disp);
    return;
  }
  if (s.IsMemory()) NoEncoding("MOVSS");
  if (d.IsRegister() && d.Reg() == s.Reg()) return;
  OpF30F(0x11);
  EncodeModRM(s.Reg(), d.mode, d.disp);
}

void CX86Emitter::Sse(TX86SseOp op, int x, THostOperand s) {
  // The bits above the low byte, when nonzero, are a prefix byte written before the 0F escape; the
  // low byte is the 0F-map opcode.
  if (op >> 8) Put8(op >> 8);
  Op0F(op & 0xFF);
  EncodeModRM(x, s.mode, s.disp);
}

void CX86Emitter::X87(TX87Op op, THostOperand m) {
  // The high byte of op is the x87 escape opcode and its low three bits the /digit; the operand is
  // a memory location.
  Put8(op >> 8);
  EncodeModRM(static_cast<int>(op & 7), m.mode, m.disp);
}

// ---------------------------------------------------------------------------
// Data moves

void CX86Emitter::MovRegReg(int w, int s, int d) {
  // 88/89 with s in the reg field and d as r/m; registers are compared after masking, so equal
  // codes emit nothing.
  if (Reg(s) == Reg(d)) return;
  Put8(0x88 | (w & 1));
  Put8(0xC0 | Reg(s) << 3 | Reg(d));
}

void CX86Emitter::MovMemReg(int w, int reg, uint32_t mode, uint32_t disp) {
  // A2/A3 store AL or EAX straight to an absolute address, with no ModRM byte.
  if (mode == kModeAbsolute && Reg(reg) == E_X86_EAX) {
    Put8(0xA2 | (w & 1));
    Put32(disp);
    return;
  }
  Put8(0x88 | (w & 1));
  EncodeModRM(reg, mode, disp);
}

void CX86Emitter::MovRegMem(int w, int reg, uint32_t mode, uint32_t disp) {
  // A0/A1 load AL or EAX from an absolute address, with no ModRM byte.
  if (mode == kModeAbsolute && Reg(reg) == E_X86_EAX) {
    Put8(0xA0 | (w & 1));
    Put32(disp);
    return;
  }
  Put8(0x8A | (w & 1));
  EncodeModRM(reg, mode, disp);
}

void CX86Emitter::MovMemImm(int w, uint32_t mode, uint32_t disp, uint32_t imm) {
  // C6/C7 /0, then the immediate cut to a byte or written whole.
  Put8(0xC6 | (w & 1));
  EncodeModRM(0, mode, disp);
  if (w)
    Put32(imm);
  else
    Put8(imm);
}

void CX86Emitter::MovRegImm(int w, int r, uint32_t imm) {
  const uint32_t x = Reg(r);
  // The byte form B0+r ib is only two bytes and leaves the flags.
  if (!w) {
    Put8(0xB0 | x);
    Put8(imm);
    return;
  }
  // These forms change the flags, unlike B8+r. Example: 1 becomes XOR r, r then INC r, three
  // bytes; 0xFFFFFF80 becomes XOR r, r then OR r with imm8 0x80, which sign-extends back to
  // 0xFFFFFF80.
  if (imm == 0 || imm == 1 || imm == 0xFFFFFFFFu) {
    AluForm(E_X86_XOR, E_ALU_REG_RM, 1, r, ModeRegister(r), 0);  // 33 /r
    if (imm == 1) Put8(0x40 | x);                             // INC
    if (imm == 0xFFFFFFFFu) Put8(0x48 | x);                   // DEC
  } else if (IsInt8(imm)) {
    AluForm(E_X86_XOR, E_ALU_RM_REG, 1, r, ModeRegister(r), 0);  // 31 /r
    AluForm(E_X86_OR, E_ALU_RM_IMM8, 1, 0, ModeRegister(r), 0, imm);
  } else {
    Put8(0xB8 | x);
    Put32(imm);
  }
}

void CX86Emitter::Mov16RegReg(int s, int d) {
  // The 66 prefix makes 89 a 16-bit move, so the upper half of d keeps its value.
  if (Reg(s) == Reg(d)) return;
  Put8(0x66);
  Put8(0x89);
  Put8(0xC0 | Reg(s) << 3 | Reg(d));
}

// 66 with A1 is the moffs load of AX; other registers take 8B with an absolute ModRM. Only the low
// 16 bits of r change.
void CX86Emitter::Mov16RegAbs(uint32_t address, int r) {
  Put8(0x66);
  if (Reg(r) == E_X86_EAX) {
    Put8(0xA1);
    Put32(address);
    return;
  }
  Put8(0x8B);
  EncodeModRM(r, kModeAbsolute, address);
}

// Stores the low 16 bits of r to the memory operand.
void CX86Emitter::Mov16MemReg(int r, uint32_t mode, uint32_t disp) {
  Put8(0x66);
  Put8(0x89);
  EncodeModRM(r, mode, disp);
}

void CX86Emitter::MovsxRegReg(int w, int d, int s) { MovExtend(true, w, d, X86Reg(s)); }

void CX86Emitter::MovzxRegReg(int w, int d, int s) { MovExtend(false, w, d, X86Reg(s)); }

void CX86Emitter::MovsxRegMem(int w, int r, uint32_t mode, uint32_t disp) {
  MovExtend(true, w, r, X86Mem(mode, disp));
}

void CX86Emitter::MovzxRegMem(int w, int r, uint32_t mode, uint32_t disp) {
  MovExtend(false, w, r, X86Mem(mode, disp));
}

// 86/87 exchange; with w = 0 the codes name byte registers, which lets a caller swap the two bytes
// of a word in place.
void CX86Emitter::XchgRegReg(int w, int s, int d) {
  if (Reg(s) == Reg(d)) return;
  Put8(0x86 | (w & 1));
  Put8(0xC0 | Reg(s) << 3 | Reg(d));
}

// The width argument is ignored; LEA always yields a dword.
void CX86Emitter::LeaRegMem(int, int r, uint32_t mode, uint32_t disp) { Lea(r, X86Mem(mode, disp)); }

void CX86Emitter::LeaRegBaseDisp(int d, int base, uint32_t disp) {
  Put8(0x8D);
  // The comparison is unsigned, so only 0..127 get the disp8 form and -4 (0xFFFFFFFC) takes
  // disp32. A zero displacement is still written as disp8 0, because only the mod 10 form shrinks.
  EncodeModRM(d, disp <= 127 ? ModeDisp8(Reg(base)) : ModeDisp32(Reg(base)), disp);
}

// d = base + index through a SIB byte at scale 1 and mod 00, so no displacement follows. Example:
// base EBP with index ECX trade places, giving base ECX and index EBP.
void CX86Emitter::LeaRegBaseIndex(int d, int base, int index) {
  uint32_t b = Reg(base);
  uint32_t i = Reg(index);
  if (b == E_X86_ESP && i == E_X86_ESP)
    FatalError("x86 emitter: [ESP+ESP] has no encoding");
  // ESP cannot be an index (SIB index 100 means "none"), and EBP cannot be a
  // mod-00 base (it means "disp32, no base"): scale 1 lets them trade places.
  if (i == E_X86_ESP || (b == E_X86_EBP && i != E_X86_EBP)) {
    uint32_t t = b;
    b = i;
    i = t;
  }
  Put8(0x8D);
  if (b == E_X86_EBP) {
    // [EBP+EBP]: only an explicit zero displacement makes EBP a base.
    Put8(0x44 | Reg(d) << 3);
    // SIB: scale bits 00 (times 1), index in bits 3..5, base in bits 0..2.
    Put8(i << 3 | b);
    Put8(0);
    return;
  }
  Put8(0x04 | Reg(d) << 3);
  Put8(i << 3 | b);
}

void CX86Emitter::MovRegScaledIndex(int r, int index, uint32_t disp32) {
  // r = the dword at [index*4 + disp32]: SIB 0x80|index<<3|5 means scale 4 and, under mod 00, no
  // base, so disp32 is the table's absolute address.
  if (Reg(index) == E_X86_ESP) FatalError("x86 emitter: ESP cannot be an index register");
  Put8(0x8B);
  Put8(0x04 | Reg(r) << 3);
  Put8(0x80 | Reg(index) << 3 | 5);
  Put32(disp32);
}

// 50+r and 58+r push and pop a dword register; PushImm's 68 always carries an imm32.
void CX86Emitter::PushReg(int r) { Put8(0x50 | Reg(r)); }

void CX86Emitter::PopReg(int r) { Put8(0x58 | Reg(r)); }

void CX86Emitter::PushImm(uint32_t imm) {
  Put8(0x68);
  Put32(imm);
}

// ---------------------------------------------------------------------------
// Register with register

void CX86Emitter::AddRegReg(int w, int s, int d) {
  // AddRegReg and AddRegRegD both give d += s, through 01 and 03 respectively; only the argument
  // order and opcode differ.
  AluForm(E_X86_ADD, E_ALU_RM_REG, w, s, ModeRegister(d), 0);
}

void CX86Emitter::AddRegRegD(int w, int d, int s) {
  AluForm(E_X86_ADD, E_ALU_REG_RM, w, d, ModeRegister(s), 0);
}

// d -= s through 2B.
void CX86Emitter::SubRegReg(int w, int d, int s) {
  AluForm(E_X86_SUB, E_ALU_REG_RM, w, d, ModeRegister(s), 0);
}

void CX86Emitter::AndRegReg(int w, int s, int d) {
  // AND or OR of a register with itself keeps its value, so nothing is emitted and the flags are
  // not updated either.
  if (Reg(s) == Reg(d)) return;
  AluForm(E_X86_AND, E_ALU_RM_REG, w, s, ModeRegister(d), 0);
}

void CX86Emitter::OrRegReg(int w, int s, int d) {
  if (Reg(s) == Reg(d)) return;
  AluForm(E_X86_OR, E_ALU_RM_REG, w, s, ModeRegister(d), 0);
}

void CX86Emitter::XorRegReg(int w, int s, int d) {
  // XOR is never skipped: of a register with itself it clears it.
  AluForm(E_X86_XOR, E_ALU_RM_REG, w, s, ModeRegister(d), 0);
}

void CX86Emitter::XorRegRegD(int w, int d, int s) {
  AluForm(E_X86_XOR, E_ALU_REG_RM, w, d, ModeRegister(s), 0);
}

void CX86Emitter::CmpRegReg(int w, int s, int d) {
  // CMP r/m, reg sets the flags of d - s.
  AluForm(E_X86_CMP, E_ALU_RM_REG, w, s, ModeRegister(d), 0);
}

void CX86Emitter::TestRegReg(int w, int a, int b) { Test(w, X86Reg(b), X86Reg(a)); }

void CX86Emitter::ImulRegReg(int d, int s) { Imul(d, X86Reg(s)); }

// ---------------------------------------------------------------------------
// Register with memory

void CX86Emitter::AddRegMem(int w, int reg, uint32_t mode, uint32_t disp) {
  // The source is memory, so Alu picks the reg,r/m form: reg op= [mem].
  Alu(E_X86_ADD, w, X86Reg(reg), X86Mem(mode, disp));
}

void CX86Emitter::SubRegMem(int w, int reg, uint32_t mode, uint32_t disp) {
  Alu(E_X86_SUB, w, X86Reg(reg), X86Mem(mode, disp));
}

void CX86Emitter::AndRegMem(int w, int reg, uint32_t mode, uint32_t disp) {
  Alu(E_X86_AND, w, X86Reg(reg), X86Mem(mode, disp));
}

void CX86Emitter::OrRegMem(int w, int reg, uint32_t mode, uint32_t disp) {
  Alu(E_X86_OR, w, X86Reg(reg), X86Mem(mode, disp));
}

void CX86Emitter::XorRegMem(int w, int reg, uint32_t mode, uint32_t disp) {
  Alu(E_X86_XOR, w, X86Reg(reg), X86Mem(mode, disp));
}

void CX86Emitter::AddAbsReg(int w, int reg, uint32_t address) {
  // The absolute dword is the destination and the register the source: [address] op= reg.
  Alu(E_X86_ADD, w, X86Abs(address), X86Reg(reg));
}

void CX86Emitter::SubAbsReg(int w, int reg, uint32_t address) {
  Alu(E_X86_SUB, w, X86Abs(address), X86Reg(reg));
}

void CX86Emitter::AndAbsReg(int w, int reg, uint32_t address) {
  Alu(E_X86_AND, w, X86Abs(address), X86Reg(reg));
}

void CX86Emitter::OrAbsReg(int w, int reg, uint32_t address) {
  Alu(E_X86_OR, w, X86Abs(address), X86Reg(reg));
}

void CX86Emitter::XorAbsReg(int w, int reg, uint32_t address) {
  Alu(E_X86_XOR, w, X86Abs(address), X86Reg(reg));
}

void CX86Emitter::TestAbsReg(int reg, uint32_t address) {
  Test(1, X86Abs(address), X86Reg(reg));
}

void CX86Emitter::CmpRegAbs(int reg, uint32_t address) {
  // CmpRegAbs sets the flags of reg - [address]; CmpAbsReg those of [address] - reg.
  Alu(E_X86_CMP, 1, X86Reg(reg), X86Abs(address));
}

void CX86Emitter::CmpAbsReg(int reg, uint32_t address) {
  Alu(E_X86_CMP, 1, X86Abs(address), X86Reg(reg));
}

void CX86Emitter::ImulRegAbs(int reg, uint32_t address) { Imul(reg, X86Abs(address)); }

// ---------------------------------------------------------------------------
// Immediates with a register

void CX86Emitter::AluForm(TX86AluOp op, TAluForm form, int w, int reg, uint32_t mode,
                          uint32_t disp, uint32_t imm) {
  // The low three bits of op serve both as the opcode row (op << 3) and as the /digit of 80, 81
  // and 83, so the op values follow the x86 group-1 order.
  const uint32_t row = static_cast<uint32_t>(op & 7) << 3;
  const uint32_t width = static_cast<uint32_t>(w & 1);
  switch (form) {
    case E_ALU_RM_REG:
      Put8(row | width);
      EncodeModRM(reg, mode, disp);
      return;
    case E_ALU_REG_RM:
      Put8(row | 2 | width);
      EncodeModRM(reg, mode, disp);
      return;
    case E_ALU_RM_IMM8:
      // 83 sign-extends an imm8 to the operand width; every caller in this file passes w = 1 for
      // it.
      Put8(0x83);
      EncodeModRM(static_cast<int>(op), mode, disp);
      Put8(imm);
      return;
    case E_ALU_RM_IMM:
      Put8(0x80 | width);
      EncodeModRM(static_cast<int>(op), mode, disp);
      // The 80/81 and accumulator forms leave the switch to write the immediate at the operand
      // width; the other forms have returned.
      break;
    case E_ALU_ACC_IMM:
      // row + 4 is the AL/EAX short form with no ModRM; for ADD, row 0, that is 05 followed by the
      // imm32.
      Put8(row | 4 | width);
      break;
  }
  if (w)
    Put32(imm);
  else
    Put8(imm);
}

void CX86Emitter::AluRegImm(TX86AluOp op, int w, int r, uint32_t imm, bool accumulator) {
  // The forms are tried by length: 83 ib (3 bytes), then the accumulator form (5 bytes for EAX),
  // then 81 id (6 bytes). The accumulator flag lets a caller refuse the short form.
  if (w && IsInt8(imm))
    AluForm(op, E_ALU_RM_IMM8, 1, 0, ModeRegister(r), 0, imm);
  else if (accumulator && Reg(r) == E_X86_EAX)
    AluForm(op, E_ALU_ACC_IMM, w, 0, 0, 0, imm);
  else
    AluForm(op, E_ALU_RM_IMM, w, 0, ModeRegister(r), 0, imm);
}

void CX86Emitter::AddRegImm(int w, int r, uint32_t imm) {
  // Adding zero in the operand width emits nothing and leaves the flags.
  if (OperandValue(w, imm) == 0) return;
  if (w) {
    // INC and DEC are one byte each but leave CF unchanged, unlike ADD.
    if (imm == 1) {
      Put8(0x40 | Reg(r));
      return;
    }
    if (imm == 0xFFFFFFFFu) {
      Put8(0x48 | Reg(r));
      return;
    }
  }
  AluRegImm(E_X86_ADD, w, r, imm, true);
}

// Emitted as an addition of the negation: SubRegImm(1, r, 4) adds 0xFFFFFFFC as 83 /0 FC, and
// SubRegImm(1, r, 1) becomes DEC; the flags are those of the ADD, INC or DEC emitted.
void CX86Emitter::SubRegImm(int w, int r, uint32_t imm) { AddRegImm(w, r, 0u - imm); }

void CX86Emitter::AndRegImm(int w, int r, uint32_t imm) {
  // An all-ones mask in the operand width emits nothing: with w = 0, 0x1FF counts as 0xFF.
  if (OperandValue(w, imm) == OperandValue(w, 0xFFFFFFFFu)) return;
  // AND with zero becomes XOR r, r, giving zero in two bytes.
  if (w && imm == 0) {
    AluForm(E_X86_XOR, E_ALU_RM_REG, 1, r, ModeRegister(r), 0);  // 31 /r
    return;
  }
  AluRegImm(E_X86_AND, w, r, imm, true);
}

void CX86Emitter::OrRegImm(int w, int r, uint32_t imm) {
  if (OperandValue(w, imm) == 0) return;
  AluRegImm(E_X86_OR, w, r, imm, true);
}

void CX86Emitter::XorRegImm(int w, int r, uint32_t imm) {
  if (OperandValue(w, imm) == 0) return;
  // A byte immediate in -128..127 takes 80 /6 ib, even with AL.
  AluRegImm(E_X86_XOR, w, r, imm, !IsInt8(imm));
}

void CX86Emitter::CmpRegImm(int w, int r, uint32_t imm) {
  // A dword compare with zero becomes TEST r, r, which sets ZF and SF alike and clears CF and OF.
  if (w && imm == 0) {
    TestRegReg(1, r, r);
    return;
  }
  // CMP AL, imm8 keeps 80 F8 ib: only EAX takes the accumulator form.
  AluRegImm(E_X86_CMP, w, r, imm, w != 0);
}

void CX86Emitter::TestRegImm(int r, uint32_t imm) {
  // Always F7 /0 id, even for EAX and for small masks.
  Put8(0xF7);
  Put8(0xC0 | Reg(r));  // /0
  Put32(imm);
}

// ---------------------------------------------------------------------------
// Immediates with [address]

void CX86Emitter::AddMemImm(uint32_t address, uint32_t imm) {
  // Always 81 /0 with a full imm32, even where an imm8 would fit.
  AluForm(E_X86_ADD, E_ALU_RM_IMM, 1, 0, kModeAbsolute, address, imm);
}

void CX86Emitter::AndAbsImm(uint32_t address, uint32_t imm) {
  // ANDing all ones here, or ORing zero below, changes nothing, so nothing is emitted; XorAbsImm
  // has no such skip.
  if (imm == 0xFFFFFFFFu) return;
  AluForm(E_X86_AND, E_ALU_RM_IMM, 1, 0, kModeAbsolute, address, imm);
}

void CX86Emitter::OrAbsImm(uint32_t address, uint32_t imm) {
  if (imm == 0) return;
  AluForm(E_X86_OR, E_ALU_RM_IMM, 1, 0, kModeAbsolute, address, imm);
}

void CX86Emitter::XorAbsImm(uint32_t address, uint32_t imm) {
  AluForm(E_X86_XOR, E_ALU_RM_IMM, 1, 0, kModeAbsolute, address, imm);
}

void CX86Emitter::TestAbsImm(uint32_t address, uint32_t imm) { TestImm(1, X86Abs(address), imm); }

// As TestAbsImm, but with a width, and the immediate before the address.
void CX86Emitter::TestAbsImmW(int w, uint32_t imm, uint32_t address) {
  TestImm(w, X86Abs(address), imm);
}

void CX86Emitter::CmpAbsImmW(int w, uint32_t address, uint32_t imm) {
  // 80/81 /7 on the byte or dword at address.
  AluForm(E_X86_CMP, E_ALU_RM_IMM, w, 0, kModeAbsolute, address, imm);
}

void CX86Emitter::CmpMemWordImm(uint32_t address, uint32_t imm16) {
  // 66 81 /7 iw compares the word at address with a 16-bit immediate.
  Put8(0x66);
  Put8(0x81);
  EncodeModRM(7, kModeAbsolute, address);
  Put16(imm16);
}

void CX86Emitter::CmpByteBaseDisp8Imm(int r, uint32_t disp8, uint32_t imm8) {
  // 80 /7 [r + disp8], ib: compares one byte at a small offset from r.
  Put8(0x80);
  EncodeModRM(7, ModeDisp8(Reg(r)), disp8);
  Put8(imm8);
}

void CX86Emitter::SetccAbs(int cc, uint32_t address) { Setcc(cc, X86Abs(address)); }

// ---------------------------------------------------------------------------
// Shifts and rotates

void CX86Emitter::ShlRegImm(int w, int r, uint32_t n) {
  const uint32_t x = Reg(r);
  // Counts 1 to 3 act on the whole dword whatever w is; only the general case honors w.
  switch (n) {
    case 0:
      return;
    // ADD r, r (03 /r, mod 11) doubles r.
    case 1:  // ADD r, r
      Put8(0x03);
      Put8(0xC0 | x << 3 | x);
      return;
    // LEA with a SIB of no base and scale 4 or 8 shifts without touching the flags, at the cost of
    // a zero disp32 (seven bytes in all).
    case 2:  // LEA r, [r*4 + 0]
    case 3:  // LEA r, [r*8 + 0]
      if (x == E_X86_ESP) FatalError("x86 emitter: ESP cannot be an index register");
      Put8(0x8D);
      Put8(0x04 | x << 3);
      Put8((n == 2 ? 0x80 : 0xC0) | x << 3 | 5);
      Put32(0);
      return;
    default:
      // C0/C1 /4 ib, with r in the r/m field.
      Put8(0xC0 | (w & 1));
      Put8(0xE0 | x);  // /4
      Put8(n);
      return;
  }
}

void CX86Emitter::ShrRegImm(int w, int r, uint32_t n) { Shift(E_X86_SHR, w, X86Reg(r), n); }

void CX86Emitter::SarRegImm(int w, int r, uint32_t n) { Shift(E_X86_SAR, w, X86Reg(r), n); }

// C1 /4, /5 and /7 are SHL, SHR and SAR of the dword at address; a zero count is still emitted.
void CX86Emitter::ShlAbsImm(uint32_t address, uint32_t n) {
  Put8(0xC1);
  EncodeModRM(4, kModeAbsolute, address);
  Put8(n);
}

void CX86Emitter::ShrAbsImm(uint32_t address, uint32_t n) {
  Put8(0xC1);
  EncodeModRM(5, kModeAbsolute, address);
  Put8(n);
}

void CX86Emitter::SarAbsImm(uint32_t address, uint32_t n) {
  Put8(0xC1);
  EncodeModRM(7, kModeAbsolute, address);
  Put8(n);
}

// These take the one-count D0/D1 form; only SHL is ever turned into an ADD.
void CX86Emitter::RclReg1(int w, int r) { Shift(E_X86_RCL, w, X86Reg(r), 1); }

void CX86Emitter::RolReg1(int w, int r) { Shift(E_X86_ROL, w, X86Reg(r), 1); }

void CX86Emitter::RclAbs1(uint32_t address) { Shift(E_X86_RCL, 1, X86Abs(address), 1); }

void CX86Emitter::RolAbs1(uint32_t address) { Shift(E_X86_ROL, 1, X86Abs(address), 1); }

// ---------------------------------------------------------------------------
// One-operand forms

void CX86Emitter::NegReg(int w, int r) { Unary(E_X86_NEG, w, X86Reg(r)); }

void CX86Emitter::NotReg(int w, int r) { Unary(E_X86_NOT, w, X86Reg(r)); }

void CX86Emitter::MulReg(int w, int r) { Unary(E_X86_MUL, w, X86Reg(r)); }

void CX86Emitter::ImulReg(int w, int r) { Unary(E_X86_IMUL, w, X86Reg(r)); }

void CX86Emitter::DivReg(int r) { Unary(E_X86_DIV, 1, X86Reg(r)); }

void CX86Emitter::IdivReg(int r) { Unary(E_X86_IDIV, 1, X86Reg(r)); }

void CX86Emitter::MulAbs(uint32_t address) { Unary(E_X86_MUL, 1, X86Abs(address)); }

void CX86Emitter::ImulAbs(uint32_t address) { Unary(E_X86_IMUL, 1, X86Abs(address)); }

void CX86Emitter::DivAbs(uint32_t address) { Unary(E_X86_DIV, 1, X86Abs(address)); }

void CX86Emitter::IdivAbs(uint32_t address) { Unary(E_X86_IDIV, 1, X86Abs(address)); }

void CX86Emitter::DecReg(int w, int r) {
  if (!w) return;
  Put8(0x48 | Reg(r));
}

void CX86Emitter::DecAbs(int w, uint32_t address) { Unary(E_X86_DEC, w, X86Abs(address)); }

// ---------------------------------------------------------------------------
// Control transfer

// The rel32 of a jump or call whose opcode is written: the next instruction
// starts 4 bytes on, after the displacement.
void CX86Emitter::Rel32ToOffset(uint32_t offset) { Put32(offset - (codeSize + 4)); }

// The rel32 counts from the next instruction, whose host address is codeBuffer + codeSize + 4 once
// the opcode byte is written.
void CX86Emitter::CallAbs(uint32_t address) {
  Put8(0xE8);
  Put32(address - Address(codeBuffer + codeSize + 4));
}

void CX86Emitter::JmpAbs(uint32_t address) {
  Put8(0xE9);
  Put32(address - Address(codeBuffer + codeSize + 4));
}

// Offsets here are positions in the buffer, not host addresses.
void CX86Emitter::JmpToOffset(uint32_t offset) {
  Put8(0xE9);
  Rel32ToOffset(offset);
}

void CX86Emitter::JccToOffset(int cc, uint32_t offset) {
  Op0F(0x80 | (static_cast<uint32_t>(cc) & 15));
  Rel32ToOffset(offset);
}

void CX86Emitter::CallToOffset(uint32_t offset) {
  Put8(0xE8);
  Rel32ToOffset(offset);
}

// Writes a zero rel32 and returns the offset just past it, the end that PatchRel32 takes.
uint32_t CX86Emitter::JmpForward() {
  Put8(0xE9);
  Put32(0);
  return codeSize;
}

uint32_t CX86Emitter::JccForward(int cc) {
  Op0F(0x80 | (static_cast<uint32_t>(cc) & 15));
  Put32(0);
  return codeSize;
}

uint32_t CX86Emitter::CallForward() {
  Put8(0xE8);
  Put32(0);
  return codeSize;
}

// rel = destination - end, stored over the four bytes before end. Example: end 0x40 and
// destination 0x10 give -0x30, a backward jump.
void CX86Emitter::PatchRel32(uint32_t end, uint32_t destination) {
  if (bufferOverrun) return;  // nothing was written, or it was thrown away
  // An end under 4 would write before the buffer; one past codeSize would patch bytes not yet
  // emitted.
  if (end < 4 || end > codeSize) {
    char text[128];
    snprintf(text, sizeof text,
             "x86 emitter: a rel32 ending at offset 0x%X lies outside the 0x%X bytes written", end,
             codeSize);
    FatalError(text);
  }
  const int32_t rel = static_cast<int32_t>(destination - end);
  memcpy(codeBuffer + end - 4, &rel, 4);
}

// FF /2 calls and FF /4 jumps through the address held in r.
void CX86Emitter::CallReg(int r) {
  Put8(0xFF);
  Put8(0xD0 | Reg(r));
}

void CX86Emitter::JmpReg(int r) {
  Put8(0xFF);
  Put8(0xE0 | Reg(r));
}

void CX86Emitter::Ret() { Put8(0xC3); }

// The record holds the offset just past the rel32 written before it, keyed by the target, with a
// copy of the caller's register map, or all -1 bytes when none is given.
void CX86Emitter::AddFixup(uint32_t target, const int8_t* regMap) {
  if (bufferOverrun) return;  // the jump was not written
  TJumpFixup f;
  f.offset = static_cast<int32_t>(codeSize);
  if (regMap)
    memcpy(f.regMap, regMap, sizeof f.regMap);
  else
    memset(f.regMap, -1, sizeof f.regMap);
  fixupMap.insert(std::make_pair(target, f));
}

// A 0F 8x rel32 placeholder plus its fixup record; JmpToTarget does the same with E9.
void CX86Emitter::JccToTarget(int cc, uint32_t target, const int8_t* regMap) {
  JccForward(cc);
  AddFixup(target, regMap);
}

void CX86Emitter::JmpToTarget(uint32_t target, const int8_t* regMap) {
  JmpForward();
  AddFixup(target, regMap);
}

void CX86Emitter::JccToLabel(int cc, uint32_t label) {
  // A short 7x jump with a zero rel8; the recorded offset is just past that byte. It can only be
  // resolved by a later DefineLabel of the same number within 127 bytes.
  Put8(0x70 | (static_cast<uint32_t>(cc) & 15));
  Put8(0);
  if (!bufferOverrun) labelMap.insert(std::make_pair(label, codeSize));
}

void CX86Emitter::JmpToLabel(uint32_t label) {
  Put8(0xEB);
  Put8(0);
  if (!bufferOverrun) labelMap.insert(std::make_pair(label, codeSize));
}

void CX86Emitter::DefineLabel(uint32_t label) {
  // Every pending short jump to this label is patched, then its records are erased so the number
  // can be used again; a jump emitted after the definition waits for the next definition.
  auto range = labelMap.equal_range(label);
  if (bufferOverrun) {
    labelMap.erase(range.first, range.second);
    return;
  }
  for (auto it = range.first; it != range.second; ++it) {
    // The record's offset lies behind its byte, so codeSize >= offset; a
    // record from before a restart of the cursor fails the same test.
    const uint32_t distance = codeSize - it->second;
    if (it->second > codeSize || distance > 127) {
      char text[160];
      snprintf(text, sizeof text,
               "x86 emitter: label %u lies %d bytes from its jump at offset 0x%X; "
               "a short jump reaches 127",
               label, static_cast<int>(codeSize - it->second), it->second);
      FatalError(text);
    }
    // Example: a jump recorded at 0x50 and a label at 0x5A put 0x0A into byte 0x4F.
    codeBuffer[it->second - 1] = static_cast<uint8_t>(distance);
  }
  labelMap.erase(range.first, range.second);
}

void CX86Emitter::Prefetch(uint32_t address) {
  Op0F(0x18);
  EncodeModRM(1, kModeAbsolute, address);  // /1 = PREFETCHT0
}

// alignment must be a power of two, and INT3 bytes fill the gap. Example: alignment 16 at offset
// 0x23 writes 13 bytes, reaching 0x30.
void CX86Emitter::AlignWithInt3(uint32_t alignment) {
  // The room check stops the loop too: an overrun leaves the cursor alone.
  while ((codeSize & (alignment - 1)) && !bufferOverrun) Put8(0xCC);
}

// ---------------------------------------------------------------------------
// SSE

void CX86Emitter::SseRegReg(uint32_t prefix, uint32_t op, int reg, int rm) {
  // mod 11: both reg and rm are register codes.
  if (prefix) Put8(prefix);
  Op0F(op);
  Put8(0xC0 | Reg(reg) << 3 | Reg(rm));
}

void CX86Emitter::SseRegAbs(uint32_t prefix, uint32_t op, int reg, uint32_t address) {
  if (prefix) Put8(prefix);
  Op0F(op);
  EncodeModRM(reg, kModeAbsolute, address);
}

void CX86Emitter::MovssRegReg(int s, int d) { Movss(X86Reg(d), X86Reg(s)); }
void CX86Emitter::MovssLoadAbs(int x, uint32_t address) { Movss(X86Reg(x), X86Abs(address)); }
void CX86Emitter::MovssStoreAbs(int x, uint32_t address) { Movss(X86Abs(address), X86Reg(x)); }

// The load and store forms with a caller-built mode and displacement.
void CX86Emitter::MovssLoad(int x, uint32_t mode, uint32_t disp) {
  OpF30F(0x10);
  EncodeModRM(x, mode, disp);
}

void CX86Emitter::MovssStore(int x, uint32_t mode, uint32_t disp) {
  OpF30F(0x11);
  EncodeModRM(x, mode, disp);
}

void CX86Emitter::AddssRegReg(int d, int s) { Sse(E_SSE_ADDSS, d, X86Reg(s)); }
void CX86Emitter::AddssRegAbs(int x, uint32_t address) { Sse(E_SSE_ADDSS, x, X86Abs(address)); }
void CX86Emitter::SubssRegReg(int d, int s) { Sse(E_SSE_SUBSS, d, X86Reg(s)); }
void CX86Emitter::SubssRegAbs(int x, uint32_t address) { Sse(E_SSE_SUBSS, x, X86Abs(address)); }
void CX86Emitter::MulssRegReg(int d, int s) { Sse(E_SSE_MULSS, d, X86Reg(s)); }
void CX86Emitter::MulssRegAbs(int x, uint32_t address) { Sse(E_SSE_MULSS, x, X86Abs(address)); }
void CX86Emitter::DivssRegReg(int d, int s) { Sse(E_SSE_DIVSS, d, X86Reg(s)); }
void CX86Emitter::DivssRegAbs(int x, uint32_t address) { Sse(E_SSE_DIVSS, x, X86Abs(address)); }
void CX86Emitter::SqrtssRegReg(int d, int s) { Sse(E_SSE_SQRTSS, d, X86Reg(s)); }
void CX86Emitter::SqrtssRegAbs(int x, uint32_t address) { Sse(E_SSE_SQRTSS, x, X86Abs(address)); }
void CX86Emitter::RsqrtssRegReg(int d, int s) { Sse(E_SSE_RSQRTSS, d, X86Reg(s)); }
void CX86Emitter::UcomissRegReg(int d, int s) { Sse(E_SSE_UCOMISS, d, X86Reg(s)); }
void CX86Emitter::UcomissRegAbs(int x, uint32_t address) { Sse(E_SSE_UCOMISS, x, X86Abs(address)); }
void CX86Emitter::AndpsRegAbs(int x, uint32_t address) { Sse(E_SSE_ANDPS, x, X86Abs(address)); }
void CX86Emitter::XorpsRegAbs(int x, uint32_t address) { Sse(E_SSE_XORPS, x, X86Abs(address)); }
void CX86Emitter::Cvtsi2ssRegAbs(int x, uint32_t address) { Sse(E_SSE_CVTSI2SS, x, X86Abs(address)); }
// F3 0F 2C: r receives xmm x converted to a 32-bit integer, truncated toward zero; the general
// register sits in the reg field.
void CX86Emitter::Cvttss2siRegReg(int x, int r) { SseRegReg(0xF3, 0x2C, r, x); }
void CX86Emitter::Cvttss2siRegAbs(uint32_t address, int r) { SseRegAbs(0xF3, 0x2C, r, address); }

// 0F 29 with s in the reg field; an XMM register copied to itself emits nothing.
void CX86Emitter::MovapsRegReg(int s, int d) {
  if (Reg(s) == Reg(d)) return;
  SseRegReg(0, 0x29, s, d);
}

// MOVAPS with a memory operand needs a 16-byte aligned address, or the CPU faults.
void CX86Emitter::MovapsLoadAbs(int x, uint32_t address) { SseRegAbs(0, 0x28, x, address); }
void CX86Emitter::MovapsStoreAbs(int x, uint32_t address) { SseRegAbs(0, 0x29, x, address); }
void CX86Emitter::MulpsRegAbs(int x, uint32_t address) { Sse(E_SSE_MULPS, x, X86Abs(address)); }
void CX86Emitter::AddpsRegReg(int d, int s) { Sse(E_SSE_ADDPS, d, X86Reg(s)); }
void CX86Emitter::MovhlpsRegReg(int d, int s) { Sse(E_SSE_MOVHLPS, d, X86Reg(s)); }

void CX86Emitter::ShufpsRegRegImm(int d, int s, uint32_t imm8) {
  // 0F C6 /r ib: the imm8 holds four two-bit lane selectors.
  SseRegReg(0, 0xC6, d, s);
  Put8(imm8);
}

void CX86Emitter::FldAbs(uint32_t address) { X87(E_X87_FLD, X86Abs(address)); }
void CX86Emitter::FildAbs(uint32_t address) { X87(E_X87_FILD, X86Abs(address)); }
void CX86Emitter::FstpAbs(uint32_t address) { X87(E_X87_FSTP, X86Abs(address)); }
void CX86Emitter::FaddAbs(uint32_t address) { X87(E_X87_FADD, X86Abs(address)); }
void CX86Emitter::FmulAbs(uint32_t address) { X87(E_X87_FMUL, X86Abs(address)); }
void CX86Emitter::FsubAbs(uint32_t address) { X87(E_X87_FSUB, X86Abs(address)); }
void CX86Emitter::FdivAbs(uint32_t address) { X87(E_X87_FDIV, X86Abs(address)); }
void CX86Emitter::FdivrAbs(uint32_t address) { X87(E_X87_FDIVR, X86Abs(address)); }
// DE C1 is FADDP ST(1), ST(0): the sum goes to ST(1), which becomes the top after the pop.
void CX86Emitter::Faddp() {
  Put8(0xDE);
  Put8(0xC1);
}
// D9 FA replaces ST(0) with its square root.
void CX86Emitter::Fsqrt() {
  Put8(0xD9);
  Put8(0xFA);
}
