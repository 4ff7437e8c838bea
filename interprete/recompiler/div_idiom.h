// The division idiom: DIV0U or DIV0S followed by 32 pairs of ROTCL q and
// DIV1 d,h -- 65 instructions, 130 bytes -- the way compiled SH-4 code
// divides.  The recompiler replaces it as a whole.
#pragma once
#include <cstdint>

#include "sh4/sh4.h"
#include "sh4/sh4_opdesc.h"

// The idiom's length in instructions and bytes.
constexpr uint32_t kDivIdiomInstructions = 65;
constexpr uint32_t kDivIdiomBytes = 2 * kDivIdiomInstructions;

// What a match found: q = the ROTCL register (the dividend's low word, the
// quotient after), h = the DIV1 Rn (the high word, the remainder after),
// d = the DIV1 Rm (the divisor).
struct TDivIdiom {
  uint8_t isSigned;  // DIV0S (then its Rm,Rn are d,h), else DIV0U
  uint8_t q, h, d;
};

// DIV0U and DIV0S, the instructions an idiom can start with: the cheap test
// before a match.
inline bool CanStartDivIdiom(const TSh4OpDesc* desc) {
  const int slot = desc->index & 0xFF;
  return slot == E_SH4_DIV0U || slot == E_SH4_DIV0S;
}

class CDivIdiomMatcher {
 public:
  CDivIdiomMatcher() : initialised(0), sh4(nullptr) {}
  void Init(CSh4* cpu);
  void Shutdown();
  // 65 when the idiom starts at `address` (and `idiom`, when given, says
  // which form and registers), else 0.  Only a sequence whose 32 pairs all
  // name the same q, h and d, three different registers, is the idiom: the
  // replacement takes them from one place.  Halfwords are fetched through
  // the page tables without side effects.
  uint32_t Match(uint32_t address, TDivIdiom* idiom = nullptr) const;

  uint8_t initialised;
  CSh4* sh4;
};

// The 65 steps exactly as the interpreter runs them, on the CPU's
// registers, for the inputs the host division cannot take.  `operands`: q
// in bits 0-3, h in bits 4-7, d in bits 8-11, bit 12 = the signed form.
void GENERATED_CALLABLE Sh4DivIdiomSteps(CSh4* cpu, uint32_t operands);
