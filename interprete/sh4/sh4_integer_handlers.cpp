// Interpreter handlers of the SH-4's integer instructions: register moves and
// immediates, addition and subtraction, comparisons, the division steps,
// multiplication and multiply-accumulate, logic (including the byte
// operations at @(R0,GBR) and TAS.B), shifts and rotates, the branches (all
// but RTE) and the T, S and accumulator instructions.
//
// Each handler reads its operands through the descriptor's fields and ends by
// moving pc: +2 for an ordinary instruction, to the target for a taken
// non-delayed branch, to the delay slot (+2) for a delayed branch, which
// leaves its destination in delayTarget for the step loop to complete.
#include "memory/memory_map.h"
#include "sh4/sh4_divide.h"
#include "sh4/sh4_handlers.h"

namespace {

// SR bits that the handlers read and write in place (T lives in `t`).
constexpr uint32_t kSrS = 1u << 1;

inline uint32_t& Rn(CSh4* cpu, uint32_t op, const TSh4OpDesc* desc) {
  return cpu->r[desc->n.Get(op)];
}
inline uint32_t& Rm(CSh4* cpu, uint32_t op, const TSh4OpDesc* desc) {
  return cpu->r[desc->m.Get(op)];
}
inline uint32_t Imm(uint32_t op, const TSh4OpDesc* desc) { return desc->i.Get(op); }
inline uint32_t Disp(uint32_t op, const TSh4OpDesc* desc) { return desc->d.Get(op); }

inline uint32_t Sext8(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }
inline uint32_t Sext12(uint32_t v) { return (v & 0x800) ? (v | 0xFFFFF000u) : (v & 0xFFF); }
inline uint32_t Sext16(uint32_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v))); }
inline int32_t Signed(uint32_t v) { return static_cast<int32_t>(v); }

inline void Next(CSh4* cpu) { cpu->pc += 2; }

// ---------------------------------------------------------------------------
// Register moves and immediates

SH4_HANDLER(IntMovImmediate) {  // mov #imm,Rn
  Rn(cpu, op, desc) = Sext8(Imm(op, desc));
  Next(cpu);
}

SH4_HANDLER(IntMovRegister) {  // mov Rm,Rn
  Rn(cpu, op, desc) = Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(IntMovT) {  // movt Rn
  Rn(cpu, op, desc) = cpu->t;
  Next(cpu);
}

// mova @(disp,PC),R0: the dword-aligned address; in a delay slot pc is the
// slot's own address.
SH4_HANDLER(IntMova) {
  cpu->r[0] = (cpu->pc & ~3u) + 4 + 4 * Disp(op, desc);
  Next(cpu);
}

SH4_HANDLER(IntSwapByte) {  // swap.b Rm,Rn: exchange the two low bytes
  uint32_t m = Rm(cpu, op, desc);
  Rn(cpu, op, desc) = (m & 0xFFFF0000u) | ((m & 0xFF) << 8) | ((m >> 8) & 0xFF);
  Next(cpu);
}

SH4_HANDLER(IntSwapWord) {  // swap.w Rm,Rn: exchange the two halves
  uint32_t m = Rm(cpu, op, desc);
  Rn(cpu, op, desc) = (m >> 16) | (m << 16);
  Next(cpu);
}

SH4_HANDLER(IntExtract) {  // xtrct Rm,Rn: the middle 32 bits of Rm:Rn
  uint32_t& n = Rn(cpu, op, desc);
  n = (Rm(cpu, op, desc) << 16) | (n >> 16);
  Next(cpu);
}

SH4_HANDLER(IntExtendSignedByte) {
  Rn(cpu, op, desc) = Sext8(Rm(cpu, op, desc));
  Next(cpu);
}

SH4_HANDLER(IntExtendSignedWord) {
  Rn(cpu, op, desc) = Sext16(Rm(cpu, op, desc));
  Next(cpu);
}

SH4_HANDLER(IntExtendUnsignedByte) {
  Rn(cpu, op, desc) = Rm(cpu, op, desc) & 0xFF;
  Next(cpu);
}

SH4_HANDLER(IntExtendUnsignedWord) {
  Rn(cpu, op, desc) = Rm(cpu, op, desc) & 0xFFFF;
  Next(cpu);
}

// ---------------------------------------------------------------------------
// Addition and subtraction

SH4_HANDLER(IntAdd) {
  Rn(cpu, op, desc) += Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(IntAddImmediate) {
  Rn(cpu, op, desc) += Sext8(Imm(op, desc));
  Next(cpu);
}

// addc: T is the carry out of Rn + Rm + T.
SH4_HANDLER(IntAddCarry) {
  uint32_t& n = Rn(cpu, op, desc);
  uint32_t tmp = n + Rm(cpu, op, desc);
  uint32_t c1 = tmp < n;
  n = tmp + cpu->t;
  uint32_t c2 = n < tmp;
  cpu->t = c1 | c2;
  Next(cpu);
}

// addv: T is the signed overflow of Rn + Rm.
SH4_HANDLER(IntAddOverflow) {
  uint32_t& n = Rn(cpu, op, desc);
  uint32_t m = Rm(cpu, op, desc);
  uint32_t sum = n + m;
  cpu->t = ((~(n ^ m) & (n ^ sum)) >> 31) & 1;
  n = sum;
  Next(cpu);
}

SH4_HANDLER(IntSub) {
  Rn(cpu, op, desc) -= Rm(cpu, op, desc);
  Next(cpu);
}

// subc: T is the borrow out of Rn - Rm - T.
SH4_HANDLER(IntSubCarry) {
  uint32_t& n = Rn(cpu, op, desc);
  uint32_t tmp = n - Rm(cpu, op, desc);
  uint32_t b1 = n < tmp;
  n = tmp - cpu->t;
  uint32_t b2 = tmp < n;
  cpu->t = b1 | b2;
  Next(cpu);
}

// subv: T is the signed overflow of Rn - Rm.
SH4_HANDLER(IntSubOverflow) {
  uint32_t& n = Rn(cpu, op, desc);
  uint32_t m = Rm(cpu, op, desc);
  uint32_t diff = n - m;
  cpu->t = (((n ^ m) & (n ^ diff)) >> 31) & 1;
  n = diff;
  Next(cpu);
}

SH4_HANDLER(IntNegate) {
  Rn(cpu, op, desc) = 0 - Rm(cpu, op, desc);
  Next(cpu);
}

// negc: Rn = 0 - Rm - T, T the borrow.
SH4_HANDLER(IntNegateCarry) {
  uint32_t tmp = 0 - Rm(cpu, op, desc);
  uint32_t old = cpu->t;
  uint32_t& n = Rn(cpu, op, desc);
  cpu->t = tmp != 0;
  n = tmp - old;
  if (tmp < n) cpu->t = 1;
  Next(cpu);
}

SH4_HANDLER(IntDecrementTest) {  // dt Rn
  uint32_t& n = Rn(cpu, op, desc);
  n -= 1;
  cpu->t = n == 0;
  Next(cpu);
}

// ---------------------------------------------------------------------------
// Comparisons

SH4_HANDLER(IntCmpEqImmediate) {
  cpu->t = cpu->r[0] == Sext8(Imm(op, desc));
  Next(cpu);
}

SH4_HANDLER(IntCmpEq) {
  cpu->t = Rn(cpu, op, desc) == Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(IntCmpHs) {
  cpu->t = Rn(cpu, op, desc) >= Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(IntCmpGe) {
  cpu->t = Signed(Rn(cpu, op, desc)) >= Signed(Rm(cpu, op, desc));
  Next(cpu);
}

SH4_HANDLER(IntCmpHi) {
  cpu->t = Rn(cpu, op, desc) > Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(IntCmpGt) {
  cpu->t = Signed(Rn(cpu, op, desc)) > Signed(Rm(cpu, op, desc));
  Next(cpu);
}

SH4_HANDLER(IntCmpPz) {
  cpu->t = Signed(Rn(cpu, op, desc)) >= 0;
  Next(cpu);
}

SH4_HANDLER(IntCmpPl) {
  cpu->t = Signed(Rn(cpu, op, desc)) > 0;
  Next(cpu);
}

// cmp/str: some byte of Rn equals the byte in the same place of Rm (string
// scanning four characters at a time).
SH4_HANDLER(IntCmpStr) {
  uint32_t x = Rn(cpu, op, desc) ^ Rm(cpu, op, desc);
  cpu->t = (x & 0xFF000000u) == 0 || (x & 0x00FF0000u) == 0 ||
           (x & 0x0000FF00u) == 0 || (x & 0x000000FFu) == 0;
  Next(cpu);
}

// ---------------------------------------------------------------------------
// Division steps.  Q and M live in SR; div1 produces one quotient bit per
// step in T, which the program rotates into the dividend with rotcl.

SH4_HANDLER(IntDiv0u) {
  Sh4Div0u(cpu->sr, cpu->t);
  Next(cpu);
}

SH4_HANDLER(IntDiv0s) {
  Sh4Div0s(Rn(cpu, op, desc), Rm(cpu, op, desc), cpu->sr, cpu->t);
  Next(cpu);
}

SH4_HANDLER(IntDiv1) {
  const uint32_t divisor = Rm(cpu, op, desc);
  Sh4Div1(Rn(cpu, op, desc), divisor, cpu->sr, cpu->t);
  Next(cpu);
}

// ---------------------------------------------------------------------------
// Multiplication

SH4_HANDLER(IntMulLong) {
  cpu->macl = Rn(cpu, op, desc) * Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(IntMulSignedWord) {
  cpu->macl = static_cast<uint32_t>(Signed(Sext16(Rn(cpu, op, desc))) *
                                    Signed(Sext16(Rm(cpu, op, desc))));
  Next(cpu);
}

SH4_HANDLER(IntMulUnsignedWord) {
  cpu->macl = (Rn(cpu, op, desc) & 0xFFFF) * (Rm(cpu, op, desc) & 0xFFFF);
  Next(cpu);
}

SH4_HANDLER(IntDmulSignedLong) {
  int64_t p = static_cast<int64_t>(Signed(Rn(cpu, op, desc))) * Signed(Rm(cpu, op, desc));
  cpu->macl = static_cast<uint32_t>(p);
  cpu->mach = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
  Next(cpu);
}

SH4_HANDLER(IntDmulUnsignedLong) {
  uint64_t p = static_cast<uint64_t>(Rn(cpu, op, desc)) * Rm(cpu, op, desc);
  cpu->macl = static_cast<uint32_t>(p);
  cpu->mach = static_cast<uint32_t>(p >> 32);
  Next(cpu);
}

// mac.l @Rm+,@Rn+: MACH:MACL += @Rm * @Rn, signed.  With S set the sum is
// held to the 48 bits of the hardware's saturating accumulator.  @Rm is read
// (and Rm stepped) before @Rn, so with m = n the two factors are consecutive
// dwords and the register grows by 8.
SH4_HANDLER(IntMacLong) {
  uint32_t& rm = Rm(cpu, op, desc);
  uint32_t addressM = rm;
  rm += 4;
  int32_t a = Signed(Read32(addressM));
  uint32_t& rn = Rn(cpu, op, desc);
  uint32_t addressN = rn;
  rn += 4;
  int32_t b = Signed(Read32(addressN));

  uint64_t acc = (static_cast<uint64_t>(cpu->mach) << 32) | cpu->macl;
  uint64_t product = static_cast<uint64_t>(static_cast<int64_t>(a) * b);
  int64_t sum = static_cast<int64_t>(acc + product);
  if (cpu->sr & kSrS) {
    const int64_t kMin = -(static_cast<int64_t>(1) << 47);      // 0xFFFF8000:00000000
    const int64_t kMax = (static_cast<int64_t>(1) << 47) - 1;   // 0x00007FFF:FFFFFFFF
    if (sum < kMin) sum = kMin;
    else if (sum > kMax) sum = kMax;
  }
  cpu->macl = static_cast<uint32_t>(sum);
  cpu->mach = static_cast<uint32_t>(static_cast<uint64_t>(sum) >> 32);
  Next(cpu);
}

// mac.w @Rm+,@Rn+: the 16 x 16 product added to the accumulator.  With S set
// only MACL takes part and saturates at 32 bits; otherwise the whole 64-bit
// MACH:MACL grows by the sign-extended product.
SH4_HANDLER(IntMacWord) {
  uint32_t& rm = Rm(cpu, op, desc);
  uint32_t addressM = rm;
  rm += 2;
  int32_t a = Signed(Sext16(Read16(addressM)));
  uint32_t& rn = Rn(cpu, op, desc);
  uint32_t addressN = rn;
  rn += 2;
  int32_t b = Signed(Sext16(Read16(addressN)));

  // The product of two 16-bit signed values can reach 2^30 only; it fits.
  uint32_t p = static_cast<uint32_t>(a * b);
  uint32_t old = cpu->macl;
  uint32_t sum = old + p;
  if (cpu->sr & kSrS) {
    bool overflow = ((~(old ^ p) & (old ^ sum)) >> 31) != 0;
    if (overflow) sum = (old >> 31) ? 0x80000000u : 0x7FFFFFFFu;
    cpu->macl = sum;
  } else {
    cpu->macl = sum;
    cpu->mach += (Signed(p) < 0 ? 0xFFFFFFFFu : 0u) + (sum < old ? 1u : 0u);
  }
  Next(cpu);
}

// ---------------------------------------------------------------------------
// Logic

SH4_HANDLER(LogicAnd) {
  Rn(cpu, op, desc) &= Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(LogicAndImmediate) {
  cpu->r[0] &= Imm(op, desc);
  Next(cpu);
}

SH4_HANDLER(LogicOr) {
  Rn(cpu, op, desc) |= Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(LogicOrImmediate) {
  cpu->r[0] |= Imm(op, desc);
  Next(cpu);
}

SH4_HANDLER(LogicXor) {
  Rn(cpu, op, desc) ^= Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(LogicXorImmediate) {
  cpu->r[0] ^= Imm(op, desc);
  Next(cpu);
}

SH4_HANDLER(LogicNot) {
  Rn(cpu, op, desc) = ~Rm(cpu, op, desc);
  Next(cpu);
}

SH4_HANDLER(LogicTest) {
  cpu->t = (Rn(cpu, op, desc) & Rm(cpu, op, desc)) == 0;
  Next(cpu);
}

SH4_HANDLER(LogicTestImmediate) {
  cpu->t = (cpu->r[0] & Imm(op, desc)) == 0;
  Next(cpu);
}

// The byte operations at @(R0,GBR): read, combine with the immediate, write
// back (a read-modify-write of guest memory, which may be a region handler).
SH4_HANDLER(LogicAndByte) {
  uint32_t address = cpu->gbr + cpu->r[0];
  Write8(address, Read8(address) & Imm(op, desc));
  Next(cpu);
}

SH4_HANDLER(LogicOrByte) {
  uint32_t address = cpu->gbr + cpu->r[0];
  Write8(address, Read8(address) | Imm(op, desc));
  Next(cpu);
}

SH4_HANDLER(LogicXorByte) {
  uint32_t address = cpu->gbr + cpu->r[0];
  Write8(address, Read8(address) ^ Imm(op, desc));
  Next(cpu);
}

SH4_HANDLER(LogicTestByte) {
  cpu->t = (Read8(cpu->gbr + cpu->r[0]) & Imm(op, desc)) == 0;
  Next(cpu);
}

// tas.b @Rn: the hardware's test-and-set for semaphores: T = (byte == 0),
// then bit 7 of the byte is set, as one bus-locked read-modify-write.
SH4_HANDLER(LogicTestAndSet) {
  uint32_t address = Rn(cpu, op, desc);
  uint32_t value = Read8(address);
  cpu->t = value == 0;
  Write8(address, value | 0x80);
  Next(cpu);
}

// ---------------------------------------------------------------------------
// Shifts and rotates

SH4_HANDLER(ShiftRotateLeft) {  // rotl
  uint32_t& n = Rn(cpu, op, desc);
  cpu->t = n >> 31;
  n = (n << 1) | cpu->t;
  Next(cpu);
}

SH4_HANDLER(ShiftRotateRight) {  // rotr
  uint32_t& n = Rn(cpu, op, desc);
  cpu->t = n & 1;
  n = (n >> 1) | (cpu->t << 31);
  Next(cpu);
}

SH4_HANDLER(ShiftRotateCarryLeft) {  // rotcl
  Sh4Rotcl(Rn(cpu, op, desc), cpu->t);
  Next(cpu);
}

SH4_HANDLER(ShiftRotateCarryRight) {  // rotcr
  uint32_t& n = Rn(cpu, op, desc);
  uint32_t old = cpu->t;
  cpu->t = n & 1;
  n = (n >> 1) | (old << 31);
  Next(cpu);
}

SH4_HANDLER(ShiftLeftT) {  // shal, shll
  uint32_t& n = Rn(cpu, op, desc);
  cpu->t = n >> 31;
  n <<= 1;
  Next(cpu);
}

SH4_HANDLER(ShiftArithmeticRight) {  // shar
  uint32_t& n = Rn(cpu, op, desc);
  cpu->t = n & 1;
  n = static_cast<uint32_t>(Signed(n) >> 1);
  Next(cpu);
}

SH4_HANDLER(ShiftLogicalRight) {  // shlr
  uint32_t& n = Rn(cpu, op, desc);
  cpu->t = n & 1;
  n >>= 1;
  Next(cpu);
}

SH4_HANDLER(ShiftLeft2) {
  Rn(cpu, op, desc) <<= 2;
  Next(cpu);
}
SH4_HANDLER(ShiftLeft8) {
  Rn(cpu, op, desc) <<= 8;
  Next(cpu);
}
SH4_HANDLER(ShiftLeft16) {
  Rn(cpu, op, desc) <<= 16;
  Next(cpu);
}
SH4_HANDLER(ShiftRight2) {
  Rn(cpu, op, desc) >>= 2;
  Next(cpu);
}
SH4_HANDLER(ShiftRight8) {
  Rn(cpu, op, desc) >>= 8;
  Next(cpu);
}
SH4_HANDLER(ShiftRight16) {
  Rn(cpu, op, desc) >>= 16;
  Next(cpu);
}

// shad Rm,Rn: left by Rm when Rm >= 0, else arithmetic right by the
// negated low five bits; a count of -32 (low bits 0) leaves only the sign.
SH4_HANDLER(ShiftDynamicArithmetic) {
  uint32_t& n = Rn(cpu, op, desc);
  uint32_t s = Rm(cpu, op, desc);
  uint32_t count = s & 31;
  if (Signed(s) >= 0)
    n <<= count;
  else if (count != 0)
    n = static_cast<uint32_t>(Signed(n) >> (32 - count));
  else
    n = Signed(n) < 0 ? 0xFFFFFFFFu : 0u;
  Next(cpu);
}

// shld Rm,Rn: as shad with logical right shifts; -32 clears the register.
SH4_HANDLER(ShiftDynamicLogical) {
  uint32_t& n = Rn(cpu, op, desc);
  uint32_t s = Rm(cpu, op, desc);
  uint32_t count = s & 31;
  if (Signed(s) >= 0)
    n <<= count;
  else if (count != 0)
    n >>= 32 - count;
  else
    n = 0;
  Next(cpu);
}

// ---------------------------------------------------------------------------
// Branches.  PC-relative targets are pc + 4 + 2 * displacement.

inline uint32_t Target8(CSh4* cpu, uint32_t op, const TSh4OpDesc* desc) {
  return cpu->pc + 4 + 2 * Sext8(Disp(op, desc));
}
inline uint32_t Target12(CSh4* cpu, uint32_t op, const TSh4OpDesc* desc) {
  return cpu->pc + 4 + 2 * Sext12(Disp(op, desc));
}

// A delayed branch: the destination waits in delayTarget while the slot runs.
inline void Delay(CSh4* cpu, uint32_t target) {
  cpu->delayTarget = target;
  cpu->delayPending = 1;
  cpu->pc += 2;
}

// jmp, jsr and rts set pc the way SetPC does (which runs the system-call
// emulation when the jump itself sits in a delay slot), then take the
// resulting pc as the target and step into their own slot.
inline void DelayThroughSetPC(CSh4* cpu, uint32_t destination) {
  uint32_t slot = cpu->pc + 2;
  cpu->SetPC(destination);
  cpu->delayTarget = cpu->pc;
  cpu->pc = slot;
  cpu->delayPending = 1;
}

SH4_HANDLER(BranchFalse) {  // bf
  cpu->pc = cpu->t ? cpu->pc + 2 : Target8(cpu, op, desc);
}

SH4_HANDLER(BranchTrue) {  // bt
  cpu->pc = cpu->t ? Target8(cpu, op, desc) : cpu->pc + 2;
}

SH4_HANDLER(BranchFalseDelayed) {  // bf/s: not taken continues after the slot
  Delay(cpu, cpu->t ? cpu->pc + 4 : Target8(cpu, op, desc));
}

SH4_HANDLER(BranchTrueDelayed) {  // bt/s
  Delay(cpu, cpu->t ? Target8(cpu, op, desc) : cpu->pc + 4);
}

SH4_HANDLER(BranchAlways) {  // bra
  Delay(cpu, Target12(cpu, op, desc));
}

SH4_HANDLER(BranchFar) {  // braf Rn
  Delay(cpu, cpu->pc + 4 + Rn(cpu, op, desc));
}

SH4_HANDLER(BranchSubroutine) {  // bsr
  cpu->pr = cpu->pc + 4;
  Delay(cpu, Target12(cpu, op, desc));
}

SH4_HANDLER(BranchSubroutineFar) {  // bsrf Rn
  uint32_t target = cpu->pc + 4 + Rn(cpu, op, desc);
  cpu->pr = cpu->pc + 4;
  Delay(cpu, target);
}

SH4_HANDLER(BranchJump) {  // jmp @Rn
  DelayThroughSetPC(cpu, Rn(cpu, op, desc));
}

SH4_HANDLER(BranchJumpSubroutine) {  // jsr @Rn
  cpu->pr = cpu->pc + 4;
  DelayThroughSetPC(cpu, Rn(cpu, op, desc));
}

SH4_HANDLER(BranchReturn) {  // rts
  DelayThroughSetPC(cpu, cpu->pr);
}

// ---------------------------------------------------------------------------
// T, S and the accumulator

SH4_HANDLER(FlagClearMac) {
  cpu->mach = 0;
  cpu->macl = 0;
  Next(cpu);
}

SH4_HANDLER(FlagClearS) {
  cpu->sr &= ~kSrS;
  Next(cpu);
}

SH4_HANDLER(FlagSetS) {
  cpu->sr |= kSrS;
  Next(cpu);
}

SH4_HANDLER(FlagClearT) {
  cpu->t = 0;
  Next(cpu);
}

SH4_HANDLER(FlagSetT) {
  cpu->t = 1;
  Next(cpu);
}

SH4_HANDLER(FlagNop) { Next(cpu); }

struct TSlotHandler {
  TSh4Slot slot;
  Sh4Handler handler;
};

const TSlotHandler kIntegerHandlers[] = {
    {E_SH4_MOV_IMM, IntMovImmediate},       // mov #imm,Rn
    {E_SH4_MOV, IntMovRegister},            // mov Rm,Rn
    {E_SH4_MOVA, IntMova},                  // mova @(disp,PC),R0
    {E_SH4_MOVT, IntMovT},                  // movt Rn
    {E_SH4_SWAP_B, IntSwapByte},            // swap.b Rm,Rn
    {E_SH4_SWAP_W, IntSwapWord},            // swap.w Rm,Rn
    {E_SH4_XTRCT, IntExtract},              // xtrct Rm,Rn
    {E_SH4_ADD, IntAdd},                    // add Rm,Rn
    {E_SH4_ADD_IMM, IntAddImmediate},       // add #imm,Rn
    {E_SH4_ADDC, IntAddCarry},              // addc Rm,Rn
    {E_SH4_ADDV, IntAddOverflow},           // addv Rm,Rn
    {E_SH4_CMP_EQ_IMM, IntCmpEqImmediate},  // cmp/eq #imm,R0
    {E_SH4_CMP_EQ, IntCmpEq},               // cmp/eq Rm,Rn
    {E_SH4_CMP_HS, IntCmpHs},               // cmp/hs Rm,Rn
    {E_SH4_CMP_GE, IntCmpGe},               // cmp/ge Rm,Rn
    {E_SH4_CMP_HI, IntCmpHi},               // cmp/hi Rm,Rn
    {E_SH4_CMP_GT, IntCmpGt},               // cmp/gt Rm,Rn
    {E_SH4_CMP_PZ, IntCmpPz},               // cmp/pz Rn
    {E_SH4_CMP_PL, IntCmpPl},               // cmp/pl Rn
    {E_SH4_CMP_STR, IntCmpStr},             // cmp/str Rm,Rn
    {E_SH4_DIV1, IntDiv1},                  // div1 Rm,Rn
    {E_SH4_DIV0S, IntDiv0s},                // div0s Rm,Rn
    {E_SH4_DIV0U, IntDiv0u},                // div0u
    {E_SH4_DMULS_L, IntDmulSignedLong},     // dmuls.l Rm,Rn
    {E_SH4_DMULU_L, IntDmulUnsignedLong},   // dmulu.l Rm,Rn
    {E_SH4_DT, IntDecrementTest},           // dt Rn
    {E_SH4_EXTS_B, IntExtendSignedByte},    // exts.b Rm,Rn
    {E_SH4_EXTS_W, IntExtendSignedWord},    // exts.w Rm,Rn
    {E_SH4_EXTU_B, IntExtendUnsignedByte},  // extu.b Rm,Rn
    {E_SH4_EXTU_W, IntExtendUnsignedWord},  // extu.w Rm,Rn
    {E_SH4_MAC_L, IntMacLong},              // mac.l @Rm+,@Rn+
    {E_SH4_MAC_W, IntMacWord},              // mac.w @Rm+,@Rn+
    {E_SH4_MUL_L, IntMulLong},              // mul.l Rm,Rn
    {E_SH4_MULS_W, IntMulSignedWord},       // muls.w Rm,Rn
    {E_SH4_MULU_W, IntMulUnsignedWord},     // mulu.w Rm,Rn
    {E_SH4_NEG, IntNegate},                 // neg Rm,Rn
    {E_SH4_NEGC, IntNegateCarry},           // negc Rm,Rn
    {E_SH4_SUB, IntSub},                    // sub Rm,Rn
    {E_SH4_SUBC, IntSubCarry},              // subc Rm,Rn
    {E_SH4_SUBV, IntSubOverflow},           // subv Rm,Rn
    {E_SH4_AND, LogicAnd},                  // and Rm,Rn
    {E_SH4_AND_IMM, LogicAndImmediate},     // and #imm,R0
    {E_SH4_AND_B, LogicAndByte},            // and.b #imm,@(R0,GBR)
    {E_SH4_NOT, LogicNot},                  // not Rm,Rn
    {E_SH4_OR, LogicOr},                    // or Rm,Rn
    {E_SH4_OR_IMM, LogicOrImmediate},       // or #imm,R0
    {E_SH4_OR_B, LogicOrByte},              // or.b #imm,@(R0,GBR)
    {E_SH4_TAS_B, LogicTestAndSet},         // tas.b @Rn
    {E_SH4_TST, LogicTest},                 // tst Rm,Rn
    {E_SH4_TST_IMM, LogicTestImmediate},    // tst #imm,R0
    {E_SH4_TST_B, LogicTestByte},           // tst.b #imm,@(R0,GBR)
    {E_SH4_XOR, LogicXor},                  // xor Rm,Rn
    {E_SH4_XOR_IMM, LogicXorImmediate},     // xor #imm,R0
    {E_SH4_XOR_B, LogicXorByte},            // xor.b #imm,@(R0,GBR)
    {E_SH4_ROTL, ShiftRotateLeft},          // rotl Rn
    {E_SH4_ROTR, ShiftRotateRight},         // rotr Rn
    {E_SH4_ROTCL, ShiftRotateCarryLeft},    // rotcl Rn
    {E_SH4_ROTCR, ShiftRotateCarryRight},   // rotcr Rn
    {E_SH4_SHAD, ShiftDynamicArithmetic},   // shad Rm,Rn
    {E_SH4_SHAL, ShiftLeftT},               // shal Rn
    {E_SH4_SHAR, ShiftArithmeticRight},     // shar Rn
    {E_SH4_SHLD, ShiftDynamicLogical},      // shld Rm,Rn
    {E_SH4_SHLL, ShiftLeftT},               // shll Rn
    {E_SH4_SHLR, ShiftLogicalRight},        // shlr Rn
    {E_SH4_SHLL2, ShiftLeft2},              // shll2 Rn
    {E_SH4_SHLR2, ShiftRight2},             // shlr2 Rn
    {E_SH4_SHLL8, ShiftLeft8},              // shll8 Rn
    {E_SH4_SHLR8, ShiftRight8},             // shlr8 Rn
    {E_SH4_SHLL16, ShiftLeft16},            // shll16 Rn
    {E_SH4_SHLR16, ShiftRight16},           // shlr16 Rn
    {E_SH4_BF, BranchFalse},                // bf label
    {E_SH4_BF_S, BranchFalseDelayed},       // bf/s label
    {E_SH4_BT, BranchTrue},                 // bt label
    {E_SH4_BT_S, BranchTrueDelayed},        // bt/s label
    {E_SH4_BRA, BranchAlways},              // bra label
    {E_SH4_BRAF, BranchFar},                // braf Rn
    {E_SH4_BSR, BranchSubroutine},          // bsr label
    {E_SH4_BSRF, BranchSubroutineFar},      // bsrf Rn
    {E_SH4_JMP, BranchJump},                // jmp @Rn
    {E_SH4_JSR, BranchJumpSubroutine},      // jsr @Rn
    {E_SH4_RTS, BranchReturn},              // rts
    {E_SH4_CLRMAC, FlagClearMac},           // clrmac
    {E_SH4_CLRS, FlagClearS},               // clrs
    {E_SH4_CLRT, FlagClearT},               // clrt
    {E_SH4_NOP, FlagNop},                   // nop
    {E_SH4_SETS, FlagSetS},                 // sets
    {E_SH4_SETT, FlagSetT},                 // sett
};

}  // namespace

void Sh4InstallIntegerHandlers(Sh4Handler* slots) {
  for (const TSlotHandler& entry : kIntegerHandlers) slots[entry.slot] = entry.handler;
}
