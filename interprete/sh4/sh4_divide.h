// The division steps DIV0U, DIV0S and DIV1 on plain values: the interpreter's
// handlers run them on the CPU's registers, and the recompiler's division
// idiom runs 32 of them at once where the host division cannot be used.
// Q and M live in SR (bits 8 and 9); T is the CPU's separate word.
#pragma once
#include <cstdint>

constexpr uint32_t kSh4SrQ = 1u << 8;
constexpr uint32_t kSh4SrM = 1u << 9;

// div0u: Q = M = T = 0.
inline void Sh4Div0u(uint32_t& sr, uint32_t& t) {
  sr &= ~(kSh4SrQ | kSh4SrM);
  t = 0;
}

// div0s Rm,Rn: Q = Rn's sign, M = Rm's sign, T = Q ^ M.
inline void Sh4Div0s(uint32_t n, uint32_t m, uint32_t& sr, uint32_t& t) {
  const uint32_t q = n >> 31;
  const uint32_t mBit = m >> 31;
  sr = (sr & ~(kSh4SrQ | kSh4SrM)) | (q << 8) | (mBit << 9);
  t = q ^ mBit;
}

// div1 Rm,Rn: one non-restoring division step on n.  The caller reads the
// divisor before n changes, as the architecture manual's description does,
// so that div1 Rn,Rn uses the register's value on entry.
inline void Sh4Div1(uint32_t& n, uint32_t divisor, uint32_t& sr, uint32_t& t) {
  const uint32_t oldQ = (sr >> 8) & 1;
  const uint32_t m = (sr >> 9) & 1;
  uint32_t q = n >> 31;
  n = (n << 1) | t;
  const uint32_t tmp0 = n;
  uint32_t tmp1;
  if (oldQ == m) {
    n -= divisor;
    tmp1 = n > tmp0;  // borrow
  } else {
    n += divisor;
    tmp1 = n < tmp0;  // carry
  }
  // The new Q: for oldQ = M the step subtracted, and Q is the shifted-out bit
  // XOR the borrow (inverted when M = 1); for oldQ != M it added, and Q is
  // that bit XOR the carry (inverted when M = 1).  In every case of the
  // manual's four-way table that is Q ^ tmp1 ^ M.
  q = q ^ tmp1 ^ m;
  sr = (sr & ~kSh4SrQ) | (q << 8);
  t = q == m;
}

// rotcl Rn: T = the bit rotated out, bit 0 = the old T.
inline void Sh4Rotcl(uint32_t& n, uint32_t& t) {
  const uint32_t old = t;
  t = n >> 31;
  n = (n << 1) | old;
}
