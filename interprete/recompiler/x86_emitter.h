// The instruction-writing layer of the recompiler: one method per IA-32 or
// SSE instruction form, each appending the machine code of exactly one
// instruction (a few short idioms write two) at the write cursor.
//
// The code is 32-bit protected-mode code with 32-bit default operand size.
// Multi-byte immediates and displacements are little-endian.  No segment
// prefix is ever written.  The methods pick the short encodings: no-ops are
// dropped, small immediates take the imm8 forms, EAX and AL take the
// accumulator opcodes, moves of EAX/AL to and from absolute addresses take
// A0-A3.  Generated code relies on the exact bytes of every form (block
// prologues read node fields by offset, the translators rely on which forms
// leave the flags alone), so the choices documented below are part of the
// interface.
//
// Binding to the recompiler: CX86Emitter is a base class of CRecompiler and
// owns the write target -- `codeBuffer`, the cursor `codeSize`, `capacity` --
// and the two per-compile record maps `labelMap` and `fixupMap`.  So every
// emitter method is a method of the recompiler, and the emitter can also be
// used on its own over any buffer (the dispatcher is written by a separate
// CX86Emitter over its own buffer; unit tests use plain buffers).
//
// Conventions of the arguments:
// - Register numbers: 0 EAX, 1 ECX, 2 EDX, 3 EBX, 4 ESP, 5 EBP, 6 ESI, 7 EDI.
//   In byte forms 0-3 are AL, CL, DL, BL and 4-7 are AH, CH, DH, BH (the
//   x86 numbering; XCHG AH,AL swaps the two low bytes of EAX).
//   XMM registers are 0-7.
// - w, the width bit: 0 = byte operation, 1 = dword operation.  It is OR-ed
//   into the low bit of the opcode (88/89, 00/01, 80/81, ...).  16-bit
//   operations are separate methods that write the 0x66 prefix.
// - s and d mark source and destination registers.  Argument orders differ
//   between forms on purpose (they follow the opcode's ModRM roles); each
//   method below names its order.
// - A general memory operand is a pair (mode, disp); the mode code is the
//   ModRM byte's mod and rm bits:
//     0x05       [disp32], an absolute host address
//     0x00 + r   [r]                 (r not 4 or 5)
//     0x40 + r   [r + disp8]         disp8 written also when 0
//     0x80 + r   [r + disp32]        a displacement of 0 becomes [r] (mod 00);
//                                    for EBP it becomes [EBP + 0] with a zero
//                                    disp8, since mod 00 with EBP means no base
//     0xC0 + r   register r itself
//   ESP as a base (0x04, 0x44, 0x84) is written correctly with the SIB byte
//   0x24; generated code never uses it, but no input can produce a byte that
//   means something else.
// - "Abs" in a method name: the operand is [disp32] at the absolute host
//   address `address` (mode 0x05).  Almost every CSh4 field is reached so.
// - Condition codes: 0 O, 1 NO, 2 B, 3 AE, 4 E, 5 NE, 6 BE, 7 A, 8 S, 9 NS,
//   0xA P, 0xB NP, 0xC L, 0xD GE, 0xE LE, 0xF G.
// - Only the values above are meaningful; the methods do not validate
//   register numbers or condition codes (they are masked to their fields).
//
// Room in the buffer: before every byte or dword is stored the emitter tests
// whether codeSize + 10 exceeds `capacity`.  If it does, ReportBufferOverrun
// runs once (the owner's cleanup) and the flag `bufferOverrun` is set.  From
// then on the emitter writes nothing at all -- no byte, no label or jump
// record, no label resolution, no rel32 patch -- until the owner clears the flag, so no byte
// is ever written at or past `capacity`, and none at the start of a buffer
// whose cursor the owner's cleanup moved back.  The owner tests the flag
// after a unit of work (a whole compile) and throws that work away; see
// CRecompiler for how a compile starts again.
#pragma once
#include <cstdint>
#include <map>

// x86 register numbers.
enum : int {
  E_X86_EAX = 0,
  E_X86_ECX = 1,
  E_X86_EDX = 2,
  E_X86_EBX = 3,
  E_X86_ESP = 4,
  E_X86_EBP = 5,
  E_X86_ESI = 6,
  E_X86_EDI = 7,
};

// Byte registers in the byte forms.
enum : int {
  E_X86_AL = 0,
  E_X86_CL = 1,
  E_X86_DL = 2,
  E_X86_BL = 3,
  E_X86_AH = 4,
  E_X86_CH = 5,
  E_X86_DH = 6,
  E_X86_BH = 7,
};

// x86 condition codes (added to 0x70, 0x0F 0x80 and 0x0F 0x90).
enum : int {
  E_CC_O = 0x0,
  E_CC_NO = 0x1,
  E_CC_B = 0x2,
  E_CC_AE = 0x3,
  E_CC_E = 0x4,
  E_CC_NE = 0x5,
  E_CC_BE = 0x6,
  E_CC_A = 0x7,
  E_CC_S = 0x8,
  E_CC_NS = 0x9,
  E_CC_P = 0xA,
  E_CC_NP = 0xB,
  E_CC_L = 0xC,
  E_CC_GE = 0xD,
  E_CC_LE = 0xE,
  E_CC_G = 0xF,
};

// Mode codes of the general memory operand.
constexpr uint32_t kModeAbsolute = 0x05;
constexpr uint32_t ModeIndirect(int r) { return 0x00u + static_cast<uint32_t>(r); }
constexpr uint32_t ModeDisp8(int r) { return 0x40u + static_cast<uint32_t>(r); }
constexpr uint32_t ModeDisp32(int r) { return 0x80u + static_cast<uint32_t>(r); }
constexpr uint32_t ModeRegister(int r) { return 0xC0u + static_cast<uint32_t>(r); }

// An operand of the group encoders: a register (general or XMM, as the
// instruction takes it), the operand at an absolute host address, or
// [base + displacement].  It is a (mode, disp) pair of the table above, so
// the named methods that take a mode hand theirs on unchanged.
struct THostOperand {
  uint32_t mode;
  uint32_t disp;

  bool IsRegister() const { return (mode & 0xC0) == 0xC0; }
  bool IsMemory() const { return !IsRegister(); }
  // The register of a register operand.
  int Reg() const { return static_cast<int>(mode & 7); }
};

inline THostOperand X86Reg(int r) { return {ModeRegister(r & 7), 0}; }
inline THostOperand X86Abs(uint32_t address) { return {kModeAbsolute, address}; }
// [base + disp] in its shortest form: [base] for 0 ([EBP + 0] takes a
// disp8), a disp8 for -128..127, else a disp32.
inline THostOperand X86BaseDisp(int base, uint32_t disp) {
  const int32_t d = static_cast<int32_t>(disp);
  return {d >= -128 && d <= 127 && d != 0 ? ModeDisp8(base & 7) : ModeDisp32(base & 7), disp};
}
// A (mode, disp) pair as it stands, for the named methods.
inline THostOperand X86Mem(uint32_t mode, uint32_t disp) { return {mode, disp}; }

// The ALU group, ADD OR ADC SBB AND SUB XOR CMP: the number is the opcode
// row (op*8) and the ModRM extension of the immediate forms.
enum TX86AluOp : uint32_t {
  E_X86_ADD = 0,
  E_X86_OR = 1,
  E_X86_ADC = 2,
  E_X86_SBB = 3,
  E_X86_AND = 4,
  E_X86_SUB = 5,
  E_X86_XOR = 6,
  E_X86_CMP = 7,
};

// The shift and rotate group (C0/C1, D0/D1): the ModRM extension.
enum TX86ShiftOp : uint32_t {
  E_X86_ROL = 0,
  E_X86_ROR = 1,
  E_X86_RCL = 2,
  E_X86_RCR = 3,
  E_X86_SHL = 4,
  E_X86_SHR = 5,
  E_X86_SAR = 7,
};

// The one-operand groups: the opcode (its width bit clear) times 256 plus
// the ModRM extension.
enum TX86UnaryOp : uint32_t {
  E_X86_INC = 0xFE00,
  E_X86_DEC = 0xFE01,
  E_X86_NOT = 0xF602,
  E_X86_NEG = 0xF603,
  E_X86_MUL = 0xF604,   // EDX:EAX = EAX * operand
  E_X86_IMUL = 0xF605,  // signed
  E_X86_DIV = 0xF606,
  E_X86_IDIV = 0xF607,
};

// SSE operations on an XMM register with an XMM register or memory: the
// prefix (0 for none) times 256 plus the byte after 0F.
enum TX86SseOp : uint32_t {
  E_SSE_ADDSS = 0xF358,
  E_SSE_SUBSS = 0xF35C,
  E_SSE_MULSS = 0xF359,
  E_SSE_DIVSS = 0xF35E,
  E_SSE_SQRTSS = 0xF351,
  E_SSE_RSQRTSS = 0xF352,
  E_SSE_UCOMISS = 0x002E,
  E_SSE_ANDPS = 0x0054,  // 16-byte memory operand
  E_SSE_XORPS = 0x0057,  // 16-byte memory operand
  E_SSE_CVTSI2SS = 0xF32A,
  E_SSE_MULPS = 0x0059,
  E_SSE_ADDPS = 0x0058,
  E_SSE_MOVHLPS = 0x0012,  // register source only
};

// x87 operations on a single-precision memory operand: the opcode times 256
// plus the ModRM extension.
enum TX87Op : uint32_t {
  E_X87_FLD = 0xD900,
  E_X87_FILD = 0xDB00,  // 32-bit integer
  E_X87_FSTP = 0xD903,
  E_X87_FADD = 0xD800,
  E_X87_FMUL = 0xD801,
  E_X87_FSUB = 0xD804,   // ST0 = ST0 - m32
  E_X87_FDIV = 0xD806,   // ST0 = ST0 / m32
  E_X87_FDIVR = 0xD807,  // ST0 = m32 / ST0
};

// Key of the fix-up records that jump to the compile's common exit.
constexpr uint32_t kCommonExitKey = 0xFFFFFFFEu;

// A pending rel32 jump to a guest address (value of fixupMap; the key is the
// guest target, or kCommonExitKey).
struct TJumpFixup {
  int32_t offset;      // code offset just behind the rel32 field
  int8_t regMap[16];   // host register of guest R0-R15 at the jump, or -1
};

class CX86Emitter {
 public:
  CX86Emitter();
  virtual ~CX86Emitter();
  CX86Emitter(const CX86Emitter&) = delete;
  CX86Emitter& operator=(const CX86Emitter&) = delete;

  // Writes into `buffer` from offset 0 on; at most `bufferCapacity` bytes are
  // ever used (see the room check).  Empties both record maps and clears
  // bufferOverrun.
  void AttachBuffer(uint8_t* buffer, uint32_t bufferCapacity);
  // The host address of the write cursor.
  uint8_t* Cursor() const { return codeBuffer + codeSize; }

  // --- the write target and the per-compile records ---
  uint8_t* codeBuffer;
  uint32_t codeSize;  // the write cursor, an offset into codeBuffer
  uint32_t capacity;  // codeSize + 10 must not exceed it
  // Set by the room check when the buffer was full: everything written since
  // the last clear is incomplete, and nothing more is written until the
  // owner clears it (ClearBufferOverrun).
  bool bufferOverrun;
  // Pending rel8 jumps to local labels: label number -> offset just behind
  // the 8-bit displacement.
  std::multimap<uint32_t, uint32_t> labelMap;
  // Pending rel32 jumps to guest targets, in ascending target order.
  std::multimap<uint32_t, TJumpFixup> fixupMap;

  // The 32-bit host address of a host pointer, as immediates and [disp32]
  // operands carry it.
  static uint32_t Address(const void* p) { return reinterpret_cast<uint32_t>(p); }

  // --- raw output ---
  void Put8(uint32_t value);
  void Put16(uint32_t value);
  void Put32(uint32_t value);
  // The ModRM byte (register field `reg`, operand `mode`) and the
  // displacement that the mode calls for.
  void EncodeModRM(int reg, uint32_t mode, uint32_t disp);

  // --- the group encoders: destination first, then source ---
  // Each writes one instruction of its group for any placement of its
  // operands the group can encode, in its shortest form: a register with a
  // register, with memory, memory with a register; the immediate forms take
  // a register or memory.  Two memory operands have no encoding: fatal
  // error (a wrong instruction must never be written).  The register-register
  // forms put the source in the ModRM register field (ADD d,s is 01 /s).
  //
  // MOV d, s (88/89 and 8A/8B; EAX and AL with [address] take A0-A3);
  // nothing when both are the same register.
  void Mov(int w, THostOperand d, THostOperand s);
  // MOV d, imm: a register as MovRegImm (whose short dword forms change the
  // flags), memory as C6/C7 /0.
  void MovImm(int w, THostOperand d, uint32_t imm);
  // MOVSX (sign) or MOVZX r32, s8 (w = 0) or s16 (w = 1): 0F BE/BF, B6/B7.
  void MovExtend(bool sign, int w, int d, THostOperand s);
  // LEA d, m (8D /r).
  void Lea(int d, THostOperand m);
  // d op= s (the ALU group; CMP only compares d with s).
  void Alu(TX86AluOp op, int w, THostOperand d, THostOperand s);
  // d op= imm, always written (the flags are set as the instruction sets
  // them): CMP r, 0 -> TEST r,r (the same flags); dword -128..127 -> 83 /op
  // ib; AL/EAX -> the accumulator form; else 80/81 /op.
  void AluImm(TX86AluOp op, int w, THostOperand d, uint32_t imm);
  // TEST a, b (84/85; the order does not matter).
  void Test(int w, THostOperand a, THostOperand b);
  // TEST a, imm (F6/F7 /0; AL/EAX take A8/A9).
  void TestImm(int w, THostOperand a, uint32_t imm);
  // IMUL d, s (0F AF).
  void Imul(int d, THostOperand s);
  // The shift group by a constant: nothing for 0 (which changes nothing,
  // flags included); SHL r, 1 -> ADD r,r (the same result and flags);
  // 1 -> D0/D1 /op; else C0/C1 /op ib.
  void Shift(TX86ShiftOp op, int w, THostOperand d, uint32_t count);
  // The one-operand groups (INC and DEC of a dword register take 40+r and
  // 48+r).
  void Unary(TX86UnaryOp op, int w, THostOperand d);
  // SETcc byte d (0F 90+cc /0).
  void Setcc(int cc, THostOperand d);
  // MOVSS d, s (F3 0F 10 for a register destination, F3 0F 11 for a memory
  // one); nothing when both are the same register.
  void Movss(THostOperand d, THostOperand s);
  // XMM register x op= s.
  void Sse(TX86SseOp op, int x, THostOperand s);
  // The x87 operation on the single-precision operand at m.
  void X87(TX87Op op, THostOperand m);

  // --- data moves ---
  // MOV d, s (88/89, ModRM 0xC0 + s*8 + d); nothing when s = d.
  void MovRegReg(int w, int s, int d);
  // MOV m, reg (88/89 /r); AL/EAX to [disp32] use A2/A3 disp32.
  void MovMemReg(int w, int reg, uint32_t mode, uint32_t disp);
  // MOV reg, m (8A/8B /r); AL/EAX from [disp32] use A0/A1 disp32.
  void MovRegMem(int w, int reg, uint32_t mode, uint32_t disp);
  // MOV m, imm (C6/C7 /0 with imm8 or imm32).
  void MovMemImm(int w, uint32_t mode, uint32_t disp, uint32_t imm);
  // MOV r, imm.  Dword: 0 -> XOR r,r (33 /r); 1 -> XOR r,r; INC r;
  // -1 -> XOR r,r; DEC r; other -128..127 -> XOR r,r (31 /r); OR r,imm8
  // (83 /1); else B8+r imm32.  Byte: B0+r imm8.  The dword short forms change
  // the flags: never place this between a flag producer and its consumer.
  void MovRegImm(int w, int r, uint32_t imm);
  // MOV d16, s16 (66 89, ModRM 0xC0 + s*8 + d); nothing when s = d.
  void Mov16RegReg(int s, int d);
  // MOV r16, [address] (66 8B /r; AX uses 66 A1).
  void Mov16RegAbs(uint32_t address, int r);
  // MOV m16, r16 (66 89 /r).
  void Mov16MemReg(int r, uint32_t mode, uint32_t disp);
  // MOVSX/MOVZX d32, s8 (w = 0) or s16 (w = 1): 0F BE/BF, 0F B6/B7.
  void MovsxRegReg(int w, int d, int s);
  void MovzxRegReg(int w, int d, int s);
  // MOVSX/MOVZX r32, m8 (w = 0) or m16 (w = 1).
  void MovsxRegMem(int w, int r, uint32_t mode, uint32_t disp);
  void MovzxRegMem(int w, int r, uint32_t mode, uint32_t disp);
  // XCHG d, s (86/87, ModRM 0xC0 + s*8 + d); nothing when s = d.
  void XchgRegReg(int w, int s, int d);
  // LEA r, m (8D /r); the width bit is ignored.
  void LeaRegMem(int w, int r, uint32_t mode, uint32_t disp);
  // LEA d, [base + disp]: disp8 (mod 01) when 0 <= disp <= 127 compared
  // unsigned (so negative displacements take disp32), else disp32 (mod 10).
  void LeaRegBaseDisp(int d, int base, uint32_t disp);
  // LEA d, [base + index] (8D, ModRM d*8 + 4, SIB scale 1).  With EBP as base
  // the two trade places (EBP as a mod-00 SIB base means "no base").  With
  // EBP as both, which no swap can fix, mod 01 with a zero disp8 is written
  // (8D 44 2D 00 for EAX).  ESP as both has no encoding: fatal error.
  void LeaRegBaseIndex(int d, int base, int index);
  // MOV r, [index*4 + disp32] (8B, ModRM r*8 + 4, SIB 0x80 + index*8 + 5):
  // the page-table lookup MOV EAX,[EAX*4 + table] is 8B 04 85 table.  ESP
  // as the index has no encoding: fatal error.
  void MovRegScaledIndex(int r, int index, uint32_t disp32);
  void PushReg(int r);  // 50 + r
  void PopReg(int r);   // 58 + r
  void PushImm(uint32_t imm);  // 68 imm32

  // --- integer arithmetic and logic, register with register ---
  void AddRegReg(int w, int s, int d);   // ADD d, s   (00/01, reg = s)
  void AddRegRegD(int w, int d, int s);  // ADD d, s   (02/03, reg = d)
  void SubRegReg(int w, int d, int s);   // SUB d, s   (2A/2B, reg = d)
  void AndRegReg(int w, int s, int d);   // AND d, s   (20/21); nothing when s = d
  void OrRegReg(int w, int s, int d);    // OR d, s    (08/09); nothing when s = d
  void XorRegReg(int w, int s, int d);   // XOR d, s   (30/31, reg = s)
  void XorRegRegD(int w, int d, int s);  // XOR d, s   (32/33, reg = d)
  void CmpRegReg(int w, int s, int d);   // CMP d, s   (38/39): compares d with s
  void TestRegReg(int w, int a, int b);  // TEST b, a  (84/85, reg = a)
  void ImulRegReg(int d, int s);         // IMUL d, s  (0F AF)

  // --- integer arithmetic with a general memory operand: reg op= m ---
  void AddRegMem(int w, int reg, uint32_t mode, uint32_t disp);  // 02/03
  void SubRegMem(int w, int reg, uint32_t mode, uint32_t disp);  // 2A/2B
  void AndRegMem(int w, int reg, uint32_t mode, uint32_t disp);  // 22/23
  void OrRegMem(int w, int reg, uint32_t mode, uint32_t disp);   // 0A/0B
  void XorRegMem(int w, int reg, uint32_t mode, uint32_t disp);  // 32/33

  // --- integer arithmetic with [address] ---
  void AddAbsReg(int w, int reg, uint32_t address);  // ADD m, reg  00/01
  void SubAbsReg(int w, int reg, uint32_t address);  // SUB m, reg  28/29
  void AndAbsReg(int w, int reg, uint32_t address);  // AND m, reg  20/21
  void OrAbsReg(int w, int reg, uint32_t address);   // OR m, reg   08/09
  void XorAbsReg(int w, int reg, uint32_t address);  // XOR m, reg  30/31
  void TestAbsReg(int reg, uint32_t address);        // TEST m32, r32  85
  void CmpRegAbs(int reg, uint32_t address);         // CMP r32, m32   3B
  void CmpAbsReg(int reg, uint32_t address);         // CMP m32, r32   39
  void ImulRegAbs(int reg, uint32_t address);        // IMUL r32, m32  0F AF

  // --- immediates with a register ---
  // ADD r, imm: nothing for 0; dword 1 -> INC r; dword -1 -> DEC r; dword
  // -128..127 -> 83 /0 ib; AL/EAX -> 04 ib / 05 id; else 80 /0 ib / 81 /0 id.
  // INC and DEC keep the carry flag, and adding 0 writes nothing, so only a
  // constant outside -1..1 sets all the flags of an ADD.
  void AddRegImm(int w, int r, uint32_t imm);
  // SUB r, imm: AddRegImm with the negated immediate.
  void SubRegImm(int w, int r, uint32_t imm);
  // AND r, imm: nothing when all bits of the width are set; dword 0 ->
  // XOR r,r (31 /r); dword -128..127 -> 83 /4 ib; AL/EAX -> 24 ib / 25 id;
  // else 80 /4 ib / 81 /4 id.
  void AndRegImm(int w, int r, uint32_t imm);
  // OR r, imm: nothing for 0; dword -128..127 -> 83 /1 ib; AL/EAX -> 0C ib /
  // 0D id; else 80 /1 ib / 81 /1 id.
  void OrRegImm(int w, int r, uint32_t imm);
  // XOR r, imm: nothing for 0; -128..127 -> 80 /6 ib (byte) or 83 /6 ib
  // (dword); AL/EAX -> 34 ib / 35 id; else 80 /6 ib / 81 /6 id.
  void XorRegImm(int w, int r, uint32_t imm);
  // CMP r, imm: dword 0 -> TEST r,r (85 /r); dword -128..127 -> 83 /7 ib;
  // EAX -> 3D id; else 80 /7 ib (AL as well) / 81 /7 id.
  void CmpRegImm(int w, int r, uint32_t imm);
  // TEST r, imm32 (F7 /0 id, dword only).
  void TestRegImm(int r, uint32_t imm);

  // --- immediates with [address] ---
  void AddMemImm(uint32_t address, uint32_t imm);  // 81 /0 id
  void AndAbsImm(uint32_t address, uint32_t imm);  // 81 /4 id; nothing for -1
  void OrAbsImm(uint32_t address, uint32_t imm);   // 81 /1 id; nothing for 0
  void XorAbsImm(uint32_t address, uint32_t imm);  // 81 /6 id
  void TestAbsImm(uint32_t address, uint32_t imm);  // F7 /0 id
  // TEST [address], imm (F6/F7 /0 with imm8 or imm32).
  void TestAbsImmW(int w, uint32_t imm, uint32_t address);
  // CMP [address], imm (80/81 /7 with imm8 or imm32).
  void CmpAbsImmW(int w, uint32_t address, uint32_t imm);
  // CMP word [address], imm16 (66 81 /7 iw).
  void CmpMemWordImm(uint32_t address, uint32_t imm16);
  // CMP byte [r + disp8], imm8 (80 /7, mod 01).
  void CmpByteBaseDisp8Imm(int r, uint32_t disp8, uint32_t imm8);
  // SETcc byte [address] (0F 90+cc /0).
  void SetccAbs(int cc, uint32_t address);

  // --- shifts and rotates ---
  // SHL r, n: nothing for 0; 1 -> ADD r,r (03 /r); 2 -> LEA r,[r*4];
  // 3 -> LEA r,[r*8]; else C0/C1 /4 ib.  Counts 1-3 always shift the whole
  // dword and keep the flags only for 2 and 3 (LEA): callers use them with
  // w = 1.  ESP shifted by 2 or 3 (an index) has no encoding: fatal error.
  void ShlRegImm(int w, int r, uint32_t n);
  // SHR r, n: nothing for 0; 1 -> D0/D1 /5; else C0/C1 /5 ib.
  void ShrRegImm(int w, int r, uint32_t n);
  // SAR r, n: nothing for 0; 1 -> D0/D1 /7; else C0/C1 /7 ib.
  void SarRegImm(int w, int r, uint32_t n);
  // SHL, SHR, SAR dword [address], n: C1 /4, /5, /7 ib (also for 0 and 1).
  void ShlAbsImm(uint32_t address, uint32_t n);
  void ShrAbsImm(uint32_t address, uint32_t n);
  void SarAbsImm(uint32_t address, uint32_t n);
  void RclReg1(int w, int r);  // RCL r, 1 (D0/D1 /2)
  void RolReg1(int w, int r);  // ROL r, 1 (D0/D1 /0)
  void RclAbs1(uint32_t address);  // RCL dword [address], 1 (D1 /2)
  void RolAbs1(uint32_t address);  // ROL dword [address], 1 (D1 /0)

  // --- one-operand forms ---
  void NegReg(int w, int r);   // F6/F7 /3
  void NotReg(int w, int r);   // F6/F7 /2
  void MulReg(int w, int r);   // F6/F7 /4 (EDX:EAX = EAX * r)
  void ImulReg(int w, int r);  // F6/F7 /5 (signed)
  void DivReg(int r);          // F7 /6
  void IdivReg(int r);         // F7 /7
  void MulAbs(uint32_t address);   // F7 /4
  void ImulAbs(uint32_t address);  // F7 /5
  void DivAbs(uint32_t address);   // F7 /6
  void IdivAbs(uint32_t address);  // F7 /7
  // DEC r32 (48 + r).  Writes nothing when w is 0: there is no byte form.
  void DecReg(int w, int r);
  void DecAbs(int w, uint32_t address);  // FE/FF /1

  // --- control transfer ---
  // CALL rel32 to a host address; the displacement is computed from the
  // buffer's real address when it is written.
  void CallAbs(uint32_t address);
  // JMP rel32 to a host address (E9), computed like CallAbs.
  void JmpAbs(uint32_t address);
  void CallReg(int r);  // FF /2
  void JmpReg(int r);   // FF /4
  void Ret();           // C3
  // Jcc/JMP rel32 to a guest address (0F 80+cc / E9 with a zero rel32) and a
  // fix-up record keyed by `target` (kCommonExitKey: the common exit).
  // `regMap` is the 16-entry host-register snapshot of guest R0-R15 at the
  // jump, or null for none (all -1).  The recompiler resolves the records.
  void JccToTarget(int cc, uint32_t target, const int8_t* regMap = nullptr);
  void JmpToTarget(uint32_t target, const int8_t* regMap = nullptr);
  // Jcc/JMP rel8 to a local label (70+cc 00 / EB 00) and a label record.
  void JccToLabel(int cc, uint32_t label);
  void JmpToLabel(uint32_t label);
  // Binds label `label` at the cursor: every pending jump to it gets its
  // rel8 and its record is removed.  Labels are forward-only; a label more
  // than 127 bytes after one of its jumps is a fatal error (the byte cannot
  // hold it, and a wrong jump must never be written).  After an overrun the
  // records are only dropped.
  void DefineLabel(uint32_t label);
  // Jumps and calls to a code offset in this buffer, always rel32 (their
  // length never depends on the distance).  To an offset already written
  // (backward, or the cursor itself):
  void JmpToOffset(uint32_t offset);          // E9 rel32
  void JccToOffset(int cc, uint32_t offset);  // 0F 80+cc rel32
  void CallToOffset(uint32_t offset);         // E8 rel32
  // Forward: the rel32 is written as 0 and the offset just behind it is
  // returned, to be bound by PatchRel32 once the destination is known (the
  // fix-up records of JccToTarget/JmpToTarget are bound the same way).
  uint32_t JmpForward();          // E9 00000000
  uint32_t JccForward(int cc);    // 0F 80+cc 00000000
  uint32_t CallForward();         // E8 00000000
  // Makes the rel32 that ends at `end` reach `destination` (both code
  // offsets, either direction).  After an overrun nothing is patched; an
  // `end` outside the code written is a fatal error (a wrong displacement
  // must never be written).
  void PatchRel32(uint32_t end, uint32_t destination);
  // PREFETCHT0 byte [address] (0F 18 0D disp32).
  void Prefetch(uint32_t address);
  // INT3 (CC) up to the next multiple of `alignment` (a power of two):
  // padding that is never executed, and stops the program if it were.
  void AlignWithInt3(uint32_t alignment);

  // --- SSE single precision ---
  // MOVSS xmm d, xmm s (F3 0F 11, ModRM 0xC0 + s*8 + d); nothing when s = d.
  void MovssRegReg(int s, int d);
  void MovssLoadAbs(int x, uint32_t address);   // F3 0F 10
  void MovssStoreAbs(int x, uint32_t address);  // F3 0F 11
  void MovssLoad(int x, uint32_t mode, uint32_t disp);   // F3 0F 10
  void MovssStore(int x, uint32_t mode, uint32_t disp);  // F3 0F 11
  // Arithmetic: (destination, source) register forms, (xmm, address) forms.
  void AddssRegReg(int d, int s);  // F3 0F 58
  void AddssRegAbs(int x, uint32_t address);
  void SubssRegReg(int d, int s);  // F3 0F 5C
  void SubssRegAbs(int x, uint32_t address);
  void MulssRegReg(int d, int s);  // F3 0F 59
  void MulssRegAbs(int x, uint32_t address);
  void DivssRegReg(int d, int s);  // F3 0F 5E
  void DivssRegAbs(int x, uint32_t address);
  void SqrtssRegReg(int d, int s);  // F3 0F 51
  void SqrtssRegAbs(int x, uint32_t address);
  void RsqrtssRegReg(int d, int s);  // F3 0F 52
  void UcomissRegReg(int d, int s);  // 0F 2E
  void UcomissRegAbs(int x, uint32_t address);
  void AndpsRegAbs(int x, uint32_t address);  // 0F 54, 16-byte operand
  void XorpsRegAbs(int x, uint32_t address);  // 0F 57, 16-byte operand
  void Cvtsi2ssRegAbs(int x, uint32_t address);  // CVTSI2SS xmm, m32 (F3 0F 2A)
  void Cvttss2siRegReg(int x, int r);            // CVTTSS2SI r32, xmm (F3 0F 2C)
  void Cvttss2siRegAbs(uint32_t address, int r);  // CVTTSS2SI r32, m32
  // MOVAPS xmm d, xmm s (0F 29, ModRM 0xC0 + s*8 + d); nothing when s = d.
  void MovapsRegReg(int s, int d);
  void MovapsLoadAbs(int x, uint32_t address);   // 0F 28
  void MovapsStoreAbs(int x, uint32_t address);  // 0F 29
  void MulpsRegAbs(int x, uint32_t address);     // 0F 59
  void AddpsRegReg(int d, int s);                // 0F 58
  void MovhlpsRegReg(int d, int s);              // 0F 12
  void ShufpsRegRegImm(int d, int s, uint32_t imm8);  // 0F C6 /r ib

  // --- x87, single-precision memory operands ---
  // The floating-point handlers compute on the x87 unit; these forms let
  // generated code run the same instructions in the same order.
  void FldAbs(uint32_t address);    // FLD m32   (D9 /0)
  void FildAbs(uint32_t address);   // FILD m32int (DB /0)
  void FstpAbs(uint32_t address);   // FSTP m32  (D9 /3)
  void FaddAbs(uint32_t address);   // FADD m32  (D8 /0)
  void FmulAbs(uint32_t address);   // FMUL m32  (D8 /1)
  void FsubAbs(uint32_t address);   // FSUB m32  (D8 /4): ST0 = ST0 - m32
  void FdivAbs(uint32_t address);   // FDIV m32  (D8 /6): ST0 = ST0 / m32
  void FdivrAbs(uint32_t address);  // FDIVR m32 (D8 /7): ST0 = m32 / ST0
  void Faddp();                     // FADDP ST1, ST0 (DE C1)
  void Fsqrt();                     // FSQRT (D9 FA)

 protected:
  // Called once by the room check when the buffer is full, before
  // bufferOverrun is set: shows the "dynaBufferOverrun" box.  An owner adds
  // its own cleanup.
  virtual void ReportBufferOverrun();
  // What the room check does on a full buffer: ReportBufferOverrun, then the
  // flag.  Owners call it for other space that ran out (the node buffer).
  void SignalBufferOverrun();

 public:
  // The owner has thrown away the work that overran: writing may go on.
  void ClearBufferOverrun() { bufferOverrun = false; }

 private:
  // True when a unit of up to 4 bytes may be stored at the cursor.
  bool Room();
  // A group encoder was given two memory operands: fatal error.
  [[noreturn]] void NoEncoding(const char* what);
  void Op0F(uint32_t op);
  void OpF30F(uint32_t op);
  enum TAluForm {
    E_ALU_RM_REG,   // op r/m, reg      op*8 + w          /reg
    E_ALU_REG_RM,   // op reg, r/m      op*8 + 2 + w      /reg
    E_ALU_RM_IMM,   // op r/m, imm      80/81 /op         imm8 or imm32
    E_ALU_RM_IMM8,  // op r/m32, imm8   83 /op            sign-extended byte
    E_ALU_ACC_IMM,  // op AL/EAX, imm   op*8 + 4 + w      imm8 or imm32
  };
  // The encoder of the group's forms: `reg` is the register field of the
  // register forms, (mode, disp) the r/m operand (both unused by
  // E_ALU_ACC_IMM), `imm` the immediate of the immediate forms.
  void AluForm(TX86AluOp op, TAluForm form, int w, int reg, uint32_t mode, uint32_t disp,
               uint32_t imm = 0);
  // The immediate with register r in the shortest form: dword -128..127 ->
  // 83 /op ib; AL/EAX, when `accumulator` allows it -> the accumulator form;
  // else 80/81 /op.
  void AluRegImm(TX86AluOp op, int w, int r, uint32_t imm, bool accumulator);
  void SseRegReg(uint32_t prefix, uint32_t op, int reg, int rm);
  void SseRegAbs(uint32_t prefix, uint32_t op, int reg, uint32_t address);
  void AddFixup(uint32_t target, const int8_t* regMap);
  void Rel32ToOffset(uint32_t offset);
};
