// Interpreter handlers of the SH-4 floating-point unit: arithmetic,
// comparisons, conversions, FIPR/FTRV, FSCA/FSRRA, the FMOV moves in both
// transfer sizes, the FPUL and FPSCR moves and the bank and size switches.
//
// The registers stay raw 32-bit words (fr, xf, fpul); DRk is the double whose
// high word is FR[2k] and low word FR[2k+1].  All arithmetic runs on the x87
// unit through the helpers of sh4_x87.h, never through C++ float expressions:
//   - single-precision results are computed at the unit's current precision
//     and rounded to single by the store with its current rounding control
//     (the interpreter slice sets round-toward-zero at its start);
//   - the double-precision arithmetic (fadd, fsub, fmul, fdiv and fsqrt with
//     PR = 1) runs at 53 bits with the current rounding and then leaves the
//     control word at the default 0x027F, so the rest of a slice rounds to
//     nearest;
//   - FPSCR.RM never reaches the x87; it only selects the SSE control image
//     that the recompiler's generated code runs under.
// No floating-point exception reaches the guest and FPSCR's cause and flag
// bits are never set: the host exceptions are masked and invalid operations
// give the host's default results.
//
// Memory goes through the page tables (Read32/Write32); a register pair is
// two longword accesses, the lower address first.
#include "memory/memory_map.h"
#include "sh4/sh4_handlers.h"
#include "sh4/sh4_x87.h"

namespace {

using namespace Sh4X87;

constexpr uint32_t kFpscrStoredBits = 0x003FFFFF;  // bits 0-21
constexpr uint32_t kFpscrSZ = 1u << 20;
constexpr uint32_t kFpscrFR = 1u << 21;

// --- operand access ------------------------------------------------------------

inline uint32_t FieldN(const TSh4OpDesc* desc, uint32_t op) { return desc->n.Get(op); }
inline uint32_t FieldM(const TSh4OpDesc* desc, uint32_t op) { return desc->m.Get(op); }

inline uint32_t& GprN(CSh4* cpu, const TSh4OpDesc* desc, uint32_t op) {
  return cpu->r[FieldN(desc, op) & 15];
}
inline uint32_t& GprM(CSh4* cpu, const TSh4OpDesc* desc, uint32_t op) {
  return cpu->r[FieldM(desc, op) & 15];
}
inline uint32_t& FrN(CSh4* cpu, const TSh4OpDesc* desc, uint32_t op) {
  return cpu->fr[FieldN(desc, op) & 15];
}
inline uint32_t& FrM(CSh4* cpu, const TSh4OpDesc* desc, uint32_t op) {
  return cpu->fr[FieldM(desc, op) & 15];
}

// DR k as a double's bit pattern, k = 0..7.
inline uint64_t GetDr(const CSh4* cpu, uint32_t k) {
  k &= 7;
  return (static_cast<uint64_t>(cpu->fr[2 * k]) << 32) | cpu->fr[2 * k + 1];
}
inline void SetDr(CSh4* cpu, uint32_t k, uint64_t v) {
  k &= 7;
  cpu->fr[2 * k] = static_cast<uint32_t>(v >> 32);
  cpu->fr[2 * k + 1] = static_cast<uint32_t>(v);
}

inline bool DoublePrecision(const CSh4* cpu) { return cpu->GetFpscrPR() != 0; }
inline bool PairTransfers(const CSh4* cpu) { return cpu->GetFpscrSZ() != 0; }

// With SZ = 1 a register number names a pair: even numbers the pair
// FR[k], FR[k+1] of the current bank, odd numbers the pair XF[k & 14],
// XF[(k & 14) + 1] of the other bank (XD).
inline uint32_t* PairAt(CSh4* cpu, uint32_t k) {
  k &= 15;
  return (k & 1) ? &cpu->xf[k & 14] : &cpu->fr[k];
}

inline void LoadPair(uint32_t* pair, uint32_t address) {
  pair[0] = Read32(address);
  pair[1] = Read32(address + 4);
}
inline void StorePair(const uint32_t* pair, uint32_t address) {
  Write32(address, pair[0]);
  Write32(address + 4, pair[1]);
}

// --- arithmetic ------------------------------------------------------------------

// fadd FRm,FRn / DRm,DRn
SH4_HANDLER(FpuAdd) {
  if (DoublePrecision(cpu)) {
    uint32_t n = FieldN(desc, op) >> 1, m = FieldM(desc, op) >> 1;
    SetDr(cpu, n, ArithDouble(E_DOUBLE_ADD, GetDr(cpu, n), GetDr(cpu, m)));
  } else {
    uint32_t& fn = FrN(cpu, desc, op);
    fn = AddSingle(fn, FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// fsub FRm,FRn: FRn - FRm
SH4_HANDLER(FpuSub) {
  if (DoublePrecision(cpu)) {
    uint32_t n = FieldN(desc, op) >> 1, m = FieldM(desc, op) >> 1;
    SetDr(cpu, n, ArithDouble(E_DOUBLE_SUB, GetDr(cpu, n), GetDr(cpu, m)));
  } else {
    uint32_t& fn = FrN(cpu, desc, op);
    fn = SubSingle(fn, FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// fmul FRm,FRn
SH4_HANDLER(FpuMul) {
  if (DoublePrecision(cpu)) {
    uint32_t n = FieldN(desc, op) >> 1, m = FieldM(desc, op) >> 1;
    SetDr(cpu, n, ArithDouble(E_DOUBLE_MUL, GetDr(cpu, n), GetDr(cpu, m)));
  } else {
    uint32_t& fn = FrN(cpu, desc, op);
    fn = MulSingle(fn, FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// fdiv FRm,FRn: FRn / FRm.  Division by zero gives what the hardware gives
// with its exceptions disabled: a correctly signed infinity, and the invalid
// result (a NaN) for 0/0.
SH4_HANDLER(FpuDiv) {
  if (DoublePrecision(cpu)) {
    uint32_t n = FieldN(desc, op) >> 1, m = FieldM(desc, op) >> 1;
    SetDr(cpu, n, ArithDouble(E_DOUBLE_DIV, GetDr(cpu, n), GetDr(cpu, m)));
  } else {
    uint32_t& fn = FrN(cpu, desc, op);
    fn = DivSingle(fn, FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// fmac FR0,FRm,FRn: FRn = FRm * FR0 + FRn at the x87 precision, one rounding
// to single.  A single-precision instruction whatever PR is.
SH4_HANDLER(FpuMac) {
  uint32_t& fn = FrN(cpu, desc, op);
  fn = MacSingle(FrM(cpu, desc, op), cpu->fr[0], fn);
  cpu->pc += 2;
}

// fsqrt FRn / DRn.  With PR = 1 the hardware takes the root of the double
// DRn; it is done here like the other double-precision arithmetic.
SH4_HANDLER(FpuSqrt) {
  if (DoublePrecision(cpu)) {
    uint32_t n = FieldN(desc, op) >> 1;
    SetDr(cpu, n, SqrtDouble(GetDr(cpu, n)));
  } else {
    uint32_t& fn = FrN(cpu, desc, op);
    fn = SqrtSingle(fn);
  }
  cpu->pc += 2;
}

// fsrra FRn: 1 / sqrt(FRn), single precision whatever PR is.
SH4_HANDLER(FpuSrra) {
  uint32_t& fn = FrN(cpu, desc, op);
  fn = ReciprocalSqrtSingle(fn);
  cpu->pc += 2;
}

// fabs FRn: bit 31 of FR[n] cleared, which with PR = 1 is the sign of DRn.
SH4_HANDLER(FpuAbs) {
  FrN(cpu, desc, op) &= 0x7FFFFFFFu;
  cpu->pc += 2;
}

// fneg FRn: bit 31 of FR[n] flipped.
SH4_HANDLER(FpuNeg) {
  FrN(cpu, desc, op) ^= 0x80000000u;
  cpu->pc += 2;
}

SH4_HANDLER(FpuLoadZero) {
  FrN(cpu, desc, op) = 0x00000000;
  cpu->pc += 2;
}

SH4_HANDLER(FpuLoadOne) {
  FrN(cpu, desc, op) = 0x3F800000;
  cpu->pc += 2;
}

// --- comparisons -----------------------------------------------------------------

// fcmp/eq FRm,FRn: T = (FRn == FRm); a NaN operand gives T = 0, and +0
// equals -0.
SH4_HANDLER(FpuCompareEqual) {
  if (DoublePrecision(cpu)) {
    cpu->t = EqualDouble(GetDr(cpu, FieldN(desc, op) >> 1),
                         GetDr(cpu, FieldM(desc, op) >> 1));
  } else {
    cpu->t = EqualSingle(FrN(cpu, desc, op), FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// fcmp/gt FRm,FRn: T = (FRn > FRm); a NaN operand gives T = 0.
SH4_HANDLER(FpuCompareGreater) {
  if (DoublePrecision(cpu)) {
    cpu->t = GreaterDouble(GetDr(cpu, FieldN(desc, op) >> 1),
                           GetDr(cpu, FieldM(desc, op) >> 1));
  } else {
    cpu->t = GreaterSingle(FrN(cpu, desc, op), FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// --- conversions -----------------------------------------------------------------

// float FPUL,FRn / DRn: FPUL as a signed integer, rounded to single (PR = 0)
// or exactly as a double (PR = 1).
SH4_HANDLER(FpuFloat) {
  if (DoublePrecision(cpu)) {
    SetDr(cpu, FieldN(desc, op) >> 1, IntToDouble(cpu->fpul));
  } else {
    FrN(cpu, desc, op) = IntToSingle(cpu->fpul);
  }
  cpu->pc += 2;
}

// The hardware's conversion to a 32-bit integer: truncation toward zero,
// saturating at the ends of the range; a NaN gives 0x80000000, whatever its
// sign.
uint32_t TruncateSaturated(const void* value, bool isDouble, bool negative,
                           bool nan) {
  if (nan) return 0x80000000u;
  int64_t v = TruncateToInt64(value, isDouble);
  if (negative) {
    // Beyond -2^63 the x87 gives the integer indefinite, INT64_MIN, which
    // saturates like every other large negative value.
    if (v < INT32_MIN) return 0x80000000u;
  } else {
    // A positive value of 2^63 or more (and +infinity) comes back as the
    // integer indefinite, which is negative.
    if (v > INT32_MAX || v < 0) return 0x7FFFFFFFu;
  }
  return static_cast<uint32_t>(static_cast<int32_t>(v));
}

// ftrc FRm,FPUL / DRm,FPUL
SH4_HANDLER(FpuTruncate) {
  if (DoublePrecision(cpu)) {
    const uint64_t d = GetDr(cpu, FieldM(desc, op) >> 1);
    const bool nan = (d & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
    cpu->fpul = TruncateSaturated(&d, true, (d >> 63) != 0, nan);
  } else {
    const uint32_t s = FrM(cpu, desc, op);
    const bool nan = (s & 0x7FFFFFFFu) > 0x7F800000u;
    cpu->fpul = TruncateSaturated(&s, false, (s >> 31) != 0, nan);
  }
  cpu->pc += 2;
}

// fcnvsd FPUL,DRn: FPUL as a single, widened exactly to double.
SH4_HANDLER(FpuSingleToDouble) {
  SetDr(cpu, FieldN(desc, op), SingleToDouble(cpu->fpul));
  cpu->pc += 2;
}

// fcnvds DRm,FPUL: DRm rounded to single with the current rounding control.
SH4_HANDLER(FpuDoubleToSingle) {
  cpu->fpul = DoubleToSingle(GetDr(cpu, FieldM(desc, op)));
  cpu->pc += 2;
}

// --- FPUL moves ------------------------------------------------------------------

// flds FRm,FPUL
SH4_HANDLER(FpuLoadFpul) {
  cpu->fpul = FrM(cpu, desc, op);
  cpu->pc += 2;
}

// fsts FPUL,FRn
SH4_HANDLER(FpuStoreFpul) {
  FrN(cpu, desc, op) = cpu->fpul;
  cpu->pc += 2;
}

// lds Rm,FPUL
SH4_HANDLER(LdsFpul) {
  cpu->fpul = GprM(cpu, desc, op);
  cpu->pc += 2;
}

// lds.l @Rm+,FPUL
SH4_HANDLER(LdsFpulPostInc) {
  uint32_t& rm = GprM(cpu, desc, op);
  const uint32_t address = rm;
  rm += 4;
  cpu->fpul = Read32(address);
  cpu->pc += 2;
}

// sts FPUL,Rn
SH4_HANDLER(StsFpul) {
  GprN(cpu, desc, op) = cpu->fpul;
  cpu->pc += 2;
}

// sts.l FPUL,@-Rn
SH4_HANDLER(StsFpulPreDec) {
  uint32_t& rn = GprN(cpu, desc, op);
  rn -= 4;
  Write32(rn, cpu->fpul);
  cpu->pc += 2;
}

// --- FPSCR moves and bank switches -------------------------------------------------

// A new FPSCR: the rounding-mode image for generated code, then the banks.
void LoadFpscr(CSh4* cpu, uint32_t value) {
  cpu->fpscr = value & kFpscrStoredBits;
  cpu->UpdateGuestFpControl();
  cpu->UpdateFPSCR();
}

// lds Rm,FPSCR
SH4_HANDLER(LdsFpscr) {
  LoadFpscr(cpu, GprM(cpu, desc, op));
  cpu->pc += 2;
}

// lds.l @Rm+,FPSCR
SH4_HANDLER(LdsFpscrPostInc) {
  uint32_t& rm = GprM(cpu, desc, op);
  const uint32_t address = rm;
  rm += 4;
  LoadFpscr(cpu, Read32(address));
  cpu->pc += 2;
}

// sts FPSCR,Rn
SH4_HANDLER(StsFpscr) {
  GprN(cpu, desc, op) = cpu->fpscr & kFpscrStoredBits;
  cpu->pc += 2;
}

// sts.l FPSCR,@-Rn
SH4_HANDLER(StsFpscrPreDec) {
  uint32_t& rn = GprN(cpu, desc, op);
  rn -= 4;
  Write32(rn, cpu->fpscr & kFpscrStoredBits);
  cpu->pc += 2;
}

// frchg: FPSCR.FR flipped; the two banks change places.
SH4_HANDLER(FpuBankChange) {
  cpu->fpscr ^= kFpscrFR;
  cpu->UpdateFPSCR();
  cpu->pc += 2;
}

// fschg: FPSCR.SZ flipped.
SH4_HANDLER(FpuSizeChange) {
  cpu->fpscr ^= kFpscrSZ;
  cpu->pc += 2;
}

// --- vector and special functions ----------------------------------------------------

// fipr FVm,FVn: FR[4n + 3] = FVm . FVn
SH4_HANDLER(FpuInnerProduct) {
  const uint32_t n = FieldN(desc, op) & 3, m = FieldM(desc, op) & 3;
  cpu->fr[4 * n + 3] = DotSingle(&cpu->fr[4 * m], &cpu->fr[4 * n]);
  cpu->pc += 2;
}

// ftrv XMTRX,FVn: FVn = XMTRX * FVn, every row from the old FVn.  Element
// (row i, column j) of XMTRX is XF[i + 4j].
SH4_HANDLER(FpuTransformVector) {
  uint32_t* v = &cpu->fr[4 * (FieldN(desc, op) & 3)];
  uint32_t old[4] = {v[0], v[1], v[2], v[3]};
  uint32_t result[4];
  for (int i = 0; i < 4; ++i) result[i] = MatrixRowSingle(&cpu->xf[i], old);
  for (int i = 0; i < 4; ++i) v[i] = result[i];
  cpu->pc += 2;
}

// fsca FPUL,DRn: the low 16 bits of FPUL as a signed fraction of a turn
// (2 pi / 65536 per unit); FR[2n] = sine, FR[2n + 1] = cosine.
SH4_HANDLER(FpuSinCos) {
  const uint32_t n = FieldN(desc, op) & 7;
  SinCosSingle(static_cast<int16_t>(cpu->fpul & 0xFFFF), &cpu->fr[2 * n],
               &cpu->fr[2 * n + 1]);
  cpu->pc += 2;
}

// --- FMOV ----------------------------------------------------------------------------

// fmov FRm,FRn; with SZ = 1 a pair to a pair (DR or XD on either side).
SH4_HANDLER(FpuMove) {
  if (PairTransfers(cpu)) {
    const uint32_t* from = PairAt(cpu, FieldM(desc, op));
    uint32_t* to = PairAt(cpu, FieldN(desc, op));
    const uint32_t a = from[0], b = from[1];
    to[0] = a;
    to[1] = b;
  } else {
    FrN(cpu, desc, op) = FrM(cpu, desc, op);
  }
  cpu->pc += 2;
}

// fmov.s @Rm,FRn
SH4_HANDLER(FpuMoveLoad) {
  const uint32_t address = GprM(cpu, desc, op);
  if (PairTransfers(cpu)) {
    LoadPair(PairAt(cpu, FieldN(desc, op)), address);
  } else {
    FrN(cpu, desc, op) = Read32(address);
  }
  cpu->pc += 2;
}

// fmov.s @(R0,Rm),FRn
SH4_HANDLER(FpuMoveLoadIndexed) {
  const uint32_t address = cpu->r[0] + GprM(cpu, desc, op);
  if (PairTransfers(cpu)) {
    LoadPair(PairAt(cpu, FieldN(desc, op)), address);
  } else {
    FrN(cpu, desc, op) = Read32(address);
  }
  cpu->pc += 2;
}

// fmov.s @Rm+,FRn: Rm advances first (by 4, or by 8 for a pair), the data
// comes from the old Rm.
SH4_HANDLER(FpuMoveLoadPostInc) {
  uint32_t& rm = GprM(cpu, desc, op);
  const uint32_t address = rm;
  if (PairTransfers(cpu)) {
    rm += 8;
    LoadPair(PairAt(cpu, FieldN(desc, op)), address);
  } else {
    rm += 4;
    FrN(cpu, desc, op) = Read32(address);
  }
  cpu->pc += 2;
}

// fmov.s FRm,@Rn
SH4_HANDLER(FpuMoveStore) {
  const uint32_t address = GprN(cpu, desc, op);
  if (PairTransfers(cpu)) {
    StorePair(PairAt(cpu, FieldM(desc, op)), address);
  } else {
    Write32(address, FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// fmov.s FRm,@-Rn
SH4_HANDLER(FpuMoveStorePreDec) {
  uint32_t& rn = GprN(cpu, desc, op);
  if (PairTransfers(cpu)) {
    rn -= 8;
    StorePair(PairAt(cpu, FieldM(desc, op)), rn);
  } else {
    rn -= 4;
    Write32(rn, FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// fmov.s FRm,@(R0,Rn)
SH4_HANDLER(FpuMoveStoreIndexed) {
  const uint32_t address = cpu->r[0] + GprN(cpu, desc, op);
  if (PairTransfers(cpu)) {
    StorePair(PairAt(cpu, FieldM(desc, op)), address);
  } else {
    Write32(address, FrM(cpu, desc, op));
  }
  cpu->pc += 2;
}

// --- the slot table --------------------------------------------------------------------

struct TSlotHandler {
  TSh4Slot slot;
  Sh4Handler handler;
};

const TSlotHandler kFloatHandlers[] = {
    {E_SH4_FLDI0, FpuLoadZero},                 // fldi0 FRn
    {E_SH4_FLDI1, FpuLoadOne},                  // fldi1 FRn
    {E_SH4_FMOV, FpuMove},                      // fmov FRm,FRn
    {E_SH4_FMOV_S_LD, FpuMoveLoad},             // fmov.s @Rm,FRn
    {E_SH4_FMOV_S_LD_R0, FpuMoveLoadIndexed},   // fmov.s @(R0,Rm),FRn
    {E_SH4_FMOV_S_LD_INC, FpuMoveLoadPostInc},  // fmov.s @Rm+,FRn
    {E_SH4_FMOV_S_ST, FpuMoveStore},            // fmov.s FRm,@Rn
    {E_SH4_FMOV_S_ST_DEC, FpuMoveStorePreDec},  // fmov.s FRm,@-Rn
    {E_SH4_FMOV_S_ST_R0, FpuMoveStoreIndexed},  // fmov.s FRm,@(R0,Rn)
    {E_SH4_FLDS, FpuLoadFpul},                  // flds FRm,FPUL
    {E_SH4_FSTS, FpuStoreFpul},                 // fsts FPUL,FRn
    {E_SH4_FABS, FpuAbs},                       // fabs FRn
    {E_SH4_FADD, FpuAdd},                       // fadd FRm,FRn
    {E_SH4_FCMP_EQ, FpuCompareEqual},           // fcmp/eq FRm,FRn
    {E_SH4_FCMP_GT, FpuCompareGreater},         // fcmp/gt FRm,FRn
    {E_SH4_FDIV, FpuDiv},                       // fdiv FRm,FRn
    {E_SH4_FLOAT, FpuFloat},                    // float FPUL,FRn
    {E_SH4_FMAC, FpuMac},                       // fmac FR0,FRm,FRn
    {E_SH4_FMUL, FpuMul},                       // fmul FRm,FRn
    {E_SH4_FNEG, FpuNeg},                       // fneg FRn
    {E_SH4_FSQRT, FpuSqrt},                     // fsqrt FRn
    {E_SH4_FSUB, FpuSub},                       // fsub FRm,FRn
    {E_SH4_FTRC, FpuTruncate},                  // ftrc FRm,FPUL
    {E_SH4_FCNVDS, FpuDoubleToSingle},          // fcnvds DRm,FPUL
    {E_SH4_FCNVSD, FpuSingleToDouble},          // fcnvsd FPUL,DRn
    {E_SH4_LDS_FPSCR, LdsFpscr},                // lds Rm,FPSCR
    {E_SH4_LDS_FPUL, LdsFpul},                  // lds Rm,FPUL
    {E_SH4_LDS_L_FPSCR, LdsFpscrPostInc},       // lds.l @Rm+,FPSCR
    {E_SH4_LDS_L_FPUL, LdsFpulPostInc},         // lds.l @Rm+,FPUL
    {E_SH4_STS_FPSCR, StsFpscr},                // sts FPSCR,Rn
    {E_SH4_STS_FPUL, StsFpul},                  // sts FPUL,Rn
    {E_SH4_STS_L_FPSCR, StsFpscrPreDec},        // sts.l FPSCR,@-Rn
    {E_SH4_STS_L_FPUL, StsFpulPreDec},          // sts.l FPUL,@-Rn
    {E_SH4_FIPR, FpuInnerProduct},              // fipr FVm,FVn
    {E_SH4_FTRV, FpuTransformVector},           // ftrv XMTRX,FVn
    {E_SH4_FRCHG, FpuBankChange},               // frchg
    {E_SH4_FSCHG, FpuSizeChange},               // fschg
    {E_SH4_FSCA, FpuSinCos},                    // fsca FPUL,DRn
    {E_SH4_FSRRA, FpuSrra},                     // fsrra FRn
};

}  // namespace

void Sh4InstallFloatHandlers(Sh4Handler* slots) {
  for (const TSlotHandler& entry : kFloatHandlers) slots[entry.slot] = entry.handler;
}
