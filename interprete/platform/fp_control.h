// x87 and SSE control words.
//
// Never use fesetround/fesetenv here: on i386 glibc they rewrite MXCSR as
// well, and the guest's rounding mode lives in MXCSR while generated code runs.
#pragma once
#include <cstdint>

// The x87 word of the platform the program was designed on: 53-bit precision,
// round to nearest, all exceptions masked.
constexpr uint16_t kX87DefaultControl = 0x027F;
// The x87 control word of host code on Linux: 64-bit precision, round to
// nearest, every exception masked.
constexpr uint16_t kHostX87Control = 0x037F;
// x87 rounding-control field (bits 10-11) and its round-toward-zero value.
constexpr uint16_t kX87RoundMask = 0x0C00;
constexpr uint16_t kX87RoundToZero = 0x0C00;
// The word `cw` with its rounding control set toward zero, the rest kept.
constexpr uint16_t X87RoundTowardZero(uint16_t cw) {
  return static_cast<uint16_t>((cw & ~kX87RoundMask) | kX87RoundToZero);
}
// MXCSR with every exception masked, round to nearest / toward zero.
constexpr uint32_t kMxcsrRoundNearest = 0x1F80;
constexpr uint32_t kMxcsrRoundToZero = 0x7F80;

inline uint16_t GetX87Control() {
  uint16_t cw;
  __asm__ __volatile__("fnstcw %0" : "=m"(cw));
  return cw;
}

inline void SetX87Control(uint16_t cw) {
  __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

inline uint32_t GetMxcsr() {
  uint32_t v;
  __asm__ __volatile__("stmxcsr %0" : "=m"(v));
  return v;
}

inline void SetMxcsr(uint32_t v) {
  __asm__ __volatile__("ldmxcsr %0" : : "m"(v));
}

// Host floating point for the lifetime of the object: host code reached from
// the guest's time slice (the sound clock, the mixer) computes with the
// host's x87 and SSE words, whatever rounding the guest left, and the
// caller's words come back afterwards.
class CHostFpScope {
 public:
  CHostFpScope() : x87_(GetX87Control()), mxcsr_(GetMxcsr()) {
    SetMxcsr(kMxcsrRoundNearest);
    SetX87Control(kHostX87Control);
  }
  ~CHostFpScope() {
    SetMxcsr(mxcsr_);
    SetX87Control(x87_);
  }
  CHostFpScope(const CHostFpScope&) = delete;
  CHostFpScope& operator=(const CHostFpScope&) = delete;

 private:
  uint16_t x87_;
  uint32_t mxcsr_;
};
