// SH-4 instruction descriptors: one per instruction kind.
#pragma once
#include <cstdint>

// An operand field of a 16-bit opcode: value = (opcode & mask) >> shift.
struct TBitField {
  uint32_t shift;
  uint32_t mask;

  uint32_t Get(uint32_t opcode) const { return (opcode & mask) >> shift; }
  void FromPattern(const char* pattern, char letter);
};

// Flag bits of a descriptor.
enum : uint32_t {
  E_OP_DELAYED = 0x1,           // the next instruction is its delay slot
  E_OP_DYNAMIC_TARGET = 0x2,    // target known only at run time
  E_OP_ENDS_REGION = 0x4,       // ends a translation region
  E_OP_M_GPR = 0x8,             // m names a general register (added at start-up)
  E_OP_N_GPR = 0x10,            // n names a general register (added at start-up)
  E_OP_R0 = 0x20,               // R0 is an implicit operand
  E_OP_R0_WRITE = 0x40,         // the implicit R0 is written and not read
  E_OP_RN_WRITE = 0x80,         // Rn is written and not read
  E_OP_RN_READ_WRITE = 0x100,   // Rn is read and written
  E_OP_RM_WRITE = 0x200,        // Rm is written as well (post-increment)
  E_OP_R0_READ_WRITE = 0x400,   // the implicit R0 is read and written
  E_OP_M_FPR = 0x800,           // m names a floating-point register
  E_OP_N_FPR = 0x1000,          // n names a floating-point register
  E_OP_FRN_READ_WRITE = 0x2000, // FRn is read and written
  E_OP_FRN_WRITE = 0x4000,      // FRn is written and not read
  E_OP_FR0 = 0x8000,            // FR0 is an implicit operand
  E_OP_INDEXED = 0x10000,       // R0 is added to the address
  E_OP_STORE_RN = 0x20000,      // a store whose address register is Rn
  E_OP_LOAD_RM = 0x40000,       // a load whose address register is Rm
};

struct TSh4OpDesc {
  const char* pattern;  // 16 characters, bit 15 first: 0, 1, n, m, i, d
  int32_t index;        // the slot, 0-208
  uint32_t flags;
  int32_t cycles;
  TBitField m, n, i, d;

  bool ReadsReg(uint32_t r, uint32_t opcode) const;
  bool WritesReg(uint32_t r, uint32_t opcode) const;
  bool OverwritesReg(uint32_t r, uint32_t opcode) const;
};

constexpr int kSh4OpCount = 209;
constexpr uint8_t kSh4Undecodable = 0xFF;

// The pattern texts of the descriptors, in slot order.
extern const char* const g_sh4OpPatterns[kSh4OpCount];

// True when the recompiler translates the slot's instruction itself; the other
// slots run through their interpreter handler (false also for slots outside
// 0-208).
bool Sh4SlotHasTranslator(int slot);
