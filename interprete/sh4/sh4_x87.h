// x87 building blocks of the floating-point instruction handlers.
//
// The guest's floating-point registers are raw 32-bit words; these helpers
// take and return raw bit patterns so that no C++ float value (whose excess
// precision GCC does not control on the x87) ever stands between two
// rounding points.  Every rounding happens in one of three places, written
// out in the assembly below:
//   - an arithmetic instruction rounds to the x87 precision control,
//   - fstps / fstpl rounds to single / double with the x87 rounding control,
//   - fistpll rounds to an integer with the rounding control (truncation is
//     set explicitly where it is wanted).
// Loads (flds, fldl, fildl, filds) are exact.
//
// With every exception masked (the program's control words all mask them)
// invalid operations give the x87 default NaN 0xFFC00000 / 0xFFF8000000000000,
// division by zero gives a signed infinity and overflow gives infinity or the
// largest finite value, depending on the rounding direction.
//
// Each block leaves the x87 register stack as it found it.
#pragma once
#include <cstdint>

#include "platform/fp_control.h"

namespace Sh4X87 {

// Precision-control field (bits 8-9) of the x87 control word.
constexpr uint16_t kPrecisionMask = 0x0300;
constexpr uint16_t kPrecision53 = 0x0200;
constexpr uint16_t kPrecision64 = 0x0300;

// The x87 word of a time slice, in the interpreter as under the
// recompiler: every slice starts the handlers' single-precision results
// rounding toward zero, with precision and exception masks left as found (a
// double-precision handler leaves the default word behind it).
inline void BeginSliceRounding() { SetX87Control(X87RoundTowardZero(GetX87Control())); }

// 2 pi / 65536 rounded to single: the angle step of FSCA.
constexpr uint32_t kFscaStep = 0x38C90FDB;
constexpr uint32_t kSingleOne = 0x3F800000;

// ---------------------------------------------------------------------------
// Single precision: computed at the current precision, rounded to single by
// the store with the current rounding control.

// a <op> b: loaded exactly, computed at the current precision, rounded to
// single by the store.
#define X87_SINGLE_BINARY(name, insn)                                 \
  inline uint32_t name(uint32_t a, uint32_t b) {                      \
    uint32_t r;                                                       \
    __asm__ __volatile__("flds %1\n\t" insn " %2\n\tfstps %0"         \
                         : "=m"(r)                                    \
                         : "m"(a), "m"(b)                             \
                         : "st");                                     \
    return r;                                                         \
  }

X87_SINGLE_BINARY(AddSingle, "fadds")  // a + b
X87_SINGLE_BINARY(SubSingle, "fsubs")  // a - b
X87_SINGLE_BINARY(MulSingle, "fmuls")  // a * b
X87_SINGLE_BINARY(DivSingle, "fdivs")  // a / b
#undef X87_SINGLE_BINARY

// m * f0 + n, one rounding to single at the store.
inline uint32_t MacSingle(uint32_t m, uint32_t f0, uint32_t n) {
  uint32_t r;
  __asm__ __volatile__(
      "flds %1\n\t"
      "fmuls %2\n\t"
      "fadds %3\n\t"
      "fstps %0"
      : "=m"(r)
      : "m"(m), "m"(f0), "m"(n)
      : "st");
  return r;
}

inline uint32_t SqrtSingle(uint32_t a) {
  uint32_t r;
  __asm__ __volatile__(
      "flds %1\n\t"
      "fsqrt\n\t"
      "fstps %0"
      : "=m"(r)
      : "m"(a)
      : "st");
  return r;
}

// 1 / sqrt(a)
inline uint32_t ReciprocalSqrtSingle(uint32_t a) {
  uint32_t r;
  const uint32_t one = kSingleOne;
  __asm__ __volatile__(
      "flds %1\n\t"
      "fsqrt\n\t"
      "fdivrs %2\n\t"  // st0 = 1.0 / st0
      "fstps %0"
      : "=m"(r)
      : "m"(a), "m"(one)
      : "st");
  return r;
}

// The signed 32-bit integer v rounded to single.
inline uint32_t IntToSingle(uint32_t v) {
  uint32_t r;
  __asm__ __volatile__(
      "fildl %1\n\t"
      "fstps %0"
      : "=m"(r)
      : "m"(v)
      : "st");
  return r;
}

// The double d rounded to single.
inline uint32_t DoubleToSingle(uint64_t d) {
  uint32_t r;
  __asm__ __volatile__(
      "fldl %1\n\t"
      "fstps %0"
      : "=m"(r)
      : "m"(d)
      : "st");
  return r;
}

// The single s widened to double (exact).
inline uint64_t SingleToDouble(uint32_t s) {
  uint64_t r;
  __asm__ __volatile__(
      "flds %1\n\t"
      "fstpl %0"
      : "=m"(r)
      : "m"(s)
      : "st");
  return r;
}

// The signed 32-bit integer v as a double (exact).
inline uint64_t IntToDouble(uint32_t v) {
  uint64_t r;
  __asm__ __volatile__(
      "fildl %1\n\t"
      "fstpl %0"
      : "=m"(r)
      : "m"(v)
      : "st");
  return r;
}

// Dot product of two four-element single vectors: the product of the
// elements 2 first, then + 1, + 0, + 3, every sum at the current precision,
// one rounding to single at the store.
inline uint32_t DotSingle(const uint32_t* a, const uint32_t* b) {
  uint32_t r;
  __asm__ __volatile__(
      "flds 8(%1)\n\t"
      "fmuls 8(%2)\n\t"
      "flds 4(%1)\n\t"
      "fmuls 4(%2)\n\t"
      "faddp\n\t"
      "flds (%1)\n\t"
      "fmuls (%2)\n\t"
      "faddp\n\t"
      "flds 12(%1)\n\t"
      "fmuls 12(%2)\n\t"
      "faddp\n\t"
      "fstps %0"
      : "=m"(r)
      : "r"(a), "r"(b), "m"(*(const uint32_t(*)[4])a),
        "m"(*(const uint32_t(*)[4])b)
      : "st", "st(1)");
  return r;
}

// One row of a matrix-vector product: c3 * v[3] + c2 * v[2] + c1 * v[1] +
// c0 * v[0], summed in that order, where c[k] = column[4 * k] (the matrix is
// stored column by column).  One rounding to single at the store.
inline uint32_t MatrixRowSingle(const uint32_t* column, const uint32_t* v) {
  uint32_t r;
  __asm__ __volatile__(
      "flds 48(%1)\n\t"
      "fmuls 12(%2)\n\t"
      "flds 32(%1)\n\t"
      "fmuls 8(%2)\n\t"
      "faddp\n\t"
      "flds 16(%1)\n\t"
      "fmuls 4(%2)\n\t"
      "faddp\n\t"
      "flds (%1)\n\t"
      "fmuls (%2)\n\t"
      "faddp\n\t"
      "fstps %0"
      : "=m"(r)
      : "r"(column), "r"(v), "m"(*(const uint32_t(*)[13])column),
        "m"(*(const uint32_t(*)[4])v)
      : "st", "st(1)");
  return r;
}

// Sine and cosine of angle * kFscaStep, where angle is a 16-bit signed
// integer.  The product (at most 40 significant bits) and the functions are
// computed at 64-bit precision; the control word is restored before the two
// results are rounded to single with its rounding control.
inline void SinCosSingle(int16_t angle, uint32_t* sine, uint32_t* cosine) {
  const uint16_t old = GetX87Control();
  const uint16_t extended =
      static_cast<uint16_t>((old & ~kPrecisionMask) | kPrecision64);
  const uint32_t step = kFscaStep;
  uint32_t s, c;
  __asm__ __volatile__(
      "fldcw %[ext]\n\t"
      "filds %[angle]\n\t"
      "fmuls %[step]\n\t"
      "fsincos\n\t"  // st0 = cosine, st1 = sine
      "fldcw %[old]\n\t"
      "fstps %[c]\n\t"
      "fstps %[s]"
      : [s] "=m"(s), [c] "=m"(c)
      : [ext] "m"(extended), [old] "m"(old), [angle] "m"(angle),
        [step] "m"(step)
      : "st", "st(1)");
  *sine = s;
  *cosine = c;
}

// The single (isDouble false) or double at `value` truncated toward zero to
// a 64-bit integer, whatever the rounding control; NaN, infinities and
// magnitudes of 2^63 or more give 0x8000000000000000 (the integer
// indefinite).  The control word is restored.
inline int64_t TruncateToInt64(const void* value, bool isDouble) {
  const uint16_t old = GetX87Control();
  const uint16_t chop = X87RoundTowardZero(old);
  int64_t r;
  if (isDouble) {
    __asm__ __volatile__(
        "fldcw %[chop]\n\t"
        "fldl %[v]\n\t"
        "fistpll %[r]\n\t"
        "fldcw %[old]"
        : [r] "=m"(r)
        : [chop] "m"(chop), [old] "m"(old),
          [v] "m"(*static_cast<const uint64_t*>(value))
        : "st");
  } else {
    __asm__ __volatile__(
        "fldcw %[chop]\n\t"
        "flds %[v]\n\t"
        "fistpll %[r]\n\t"
        "fldcw %[old]"
        : [r] "=m"(r)
        : [chop] "m"(chop), [old] "m"(old),
          [v] "m"(*static_cast<const uint32_t*>(value))
        : "st");
  }
  return r;
}

// ---------------------------------------------------------------------------
// Double precision.  The operation runs at 53-bit precision with the current
// rounding control; afterwards the whole control word is set to the default
// 0x027F (53-bit precision, round to nearest, all exceptions masked), as the
// double-precision arithmetic of the platform this was designed on left it.

enum TDoubleOp { E_DOUBLE_ADD, E_DOUBLE_SUB, E_DOUBLE_MUL, E_DOUBLE_DIV };

// a <op> b at 53-bit precision with the current rounding control, then the
// default control word.
#define X87_DOUBLE_BINARY(name, insn)                                         \
  inline uint64_t name(uint64_t a, uint64_t b) {                              \
    const uint16_t old = GetX87Control();                                     \
    const uint16_t p53 =                                                      \
        static_cast<uint16_t>((old & ~kPrecisionMask) | kPrecision53);        \
    const uint16_t deflt = kX87DefaultControl;                                \
    uint64_t r;                                                               \
    __asm__ __volatile__("fldcw %[p53]\n\tfldl %[a]\n\t" insn                \
                         " %[b]\n\tfstpl %[r]\n\tfldcw %[def]"                 \
                         : [r] "=m"(r)                                        \
                         : [p53] "m"(p53), [def] "m"(deflt), [a] "m"(a),      \
                           [b] "m"(b)                                         \
                         : "st");                                             \
    return r;                                                                 \
  }

X87_DOUBLE_BINARY(AddDouble, "faddl")
X87_DOUBLE_BINARY(SubDouble, "fsubl")
X87_DOUBLE_BINARY(MulDouble, "fmull")
X87_DOUBLE_BINARY(DivDouble, "fdivl")
#undef X87_DOUBLE_BINARY

inline uint64_t ArithDouble(TDoubleOp op, uint64_t a, uint64_t b) {
  switch (op) {
    case E_DOUBLE_ADD: return AddDouble(a, b);
    case E_DOUBLE_SUB: return SubDouble(a, b);
    case E_DOUBLE_MUL: return MulDouble(a, b);
    case E_DOUBLE_DIV:
    default: return DivDouble(a, b);
  }
}

// Square root of a double, under the same control-word rules as ArithDouble.
inline uint64_t SqrtDouble(uint64_t a) {
  const uint16_t old = GetX87Control();
  const uint16_t p53 =
      static_cast<uint16_t>((old & ~kPrecisionMask) | kPrecision53);
  const uint16_t deflt = kX87DefaultControl;
  uint64_t r;
  __asm__ __volatile__(
      "fldcw %[p53]\n\t"
      "fldl %[a]\n\t"
      "fsqrt\n\t"
      "fstpl %[r]\n\t"
      "fldcw %[def]"
      : [r] "=m"(r)
      : [p53] "m"(p53), [def] "m"(deflt), [a] "m"(a)
      : "st");
  return r;
}

// ---------------------------------------------------------------------------
// Comparisons (exact; an unordered pair is neither equal nor greater).

// a == b: ZF set and PF clear (an unordered pair sets both).
#define X87_EQUAL(name, type, load)                                    \
  inline bool name(type a, type b) {                                   \
    uint8_t zero, parity;                                              \
    __asm__ __volatile__(load " %3\n\t" load " %2\n\t" /* st0 = a */   \
                         "fucomip %%st(1), %%st\n\t"                   \
                         "fstp %%st(0)\n\t"                            \
                         "sete %0\n\t"                                 \
                         "setp %1"                                     \
                         : "=q"(zero), "=q"(parity)                    \
                         : "m"(a), "m"(b)                              \
                         : "st", "st(1)", "cc");                       \
    return zero && !parity;                                            \
  }

// a > b: CF and ZF clear (an unordered pair sets both).
#define X87_GREATER(name, type, load)                                  \
  inline bool name(type a, type b) {                                   \
    uint8_t above;                                                     \
    __asm__ __volatile__(load " %2\n\t" load " %1\n\t" /* st0 = a */   \
                         "fucomip %%st(1), %%st\n\t"                   \
                         "fstp %%st(0)\n\t"                            \
                         "seta %0"                                     \
                         : "=q"(above)                                 \
                         : "m"(a), "m"(b)                              \
                         : "st", "st(1)", "cc");                       \
    return above != 0;                                                 \
  }

X87_EQUAL(EqualSingle, uint32_t, "flds")
X87_GREATER(GreaterSingle, uint32_t, "flds")
X87_EQUAL(EqualDouble, uint64_t, "fldl")
X87_GREATER(GreaterDouble, uint64_t, "fldl")
#undef X87_EQUAL
#undef X87_GREATER

}  // namespace Sh4X87
