// SH-4 instruction descriptors: one per instruction kind.
#pragma once
#include <cstdint>

#include "sh4/sh4_op_table.h"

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

  // Register queries over R0-R15: true when the instruction reads, changes,
  // or replaces (writes without taking the old value in place) Rr.  Their
  // contract is the flags read literally, so they are views of
  // Sh4RegEffects except where the flags say less than the instruction does:
  // - the R0 output of MOVA and the GBR loads (flag 0x40 without 0x20) is
  //   not reported;
  // - a bank switch (LDC to SR, RTE) reports no R0-R7;
  // - an Rn_BANK / Rm_BANK field is reported as the general register of
  //   that number (read, as a flag-driven caller would take it).
  // Code that keeps guest registers elsewhere uses Sh4RegEffects.
  bool ReadsReg(uint32_t r, uint32_t opcode) const;
  bool WritesReg(uint32_t r, uint32_t opcode) const;
  bool OverwritesReg(uint32_t r, uint32_t opcode) const;
};

// The slots by name (the naming scheme is explained in sh4_op_table.h).
#define SH4_OP_NAME(slot, name, pattern, text, flags, cycles, translator, regFacts) name = slot,
enum TSh4Slot : int { SH4_OP_TABLE(SH4_OP_NAME) };
#undef SH4_OP_NAME

// What one instruction does to the general registers R0-R15: masks with bit
// r standing for Rr, the implicit R0 included.
struct TSh4RegEffects {
  uint32_t reads;   // registers whose values it takes in
  uint32_t writes;  // registers it may change
  // Of `writes`, those it replaces rather than steps in place (Rn op= x,
  // @Rm+, @-Rn).  One instruction may read a register and replace it:
  // MOV.B @(disp,R0),R0 takes R0 as its base first.
  uint32_t overwrites;
  // It may switch the register bank (LDC to SR, RTE): R0-R7 are then in all
  // three masks, saved into the other bank and replaced by its values.
  bool switchesBank;
};

// The register effects of `opcode`, decoded to `desc` (complete after
// CSh4::BuildDecodeTable).
TSh4RegEffects Sh4RegEffects(const TSh4OpDesc* desc, uint32_t opcode);

constexpr int kSh4OpCount = 209;
constexpr uint8_t kSh4Undecodable = 0xFF;

// The pattern texts of the descriptors, in slot order.
extern const char* const g_sh4OpPatterns[kSh4OpCount];

// The recompiler's translator of an instruction kind (the table's
// translator column): one of its families, or the call of the interpreter
// handler.
enum TSh4TranslatorKind : uint8_t {
  E_SH4_TRANSLATE_MOVE,
  E_SH4_TRANSLATE_ALU,
  E_SH4_TRANSLATE_BRANCH,
  E_SH4_TRANSLATE_SYSTEM,
  E_SH4_TRANSLATE_FLOAT,
  E_SH4_TRANSLATE_HANDLER,
};
constexpr int kSh4TranslatorKinds = 6;

// The slot's translator; E_SH4_TRANSLATE_HANDLER for slots outside 0-208.
TSh4TranslatorKind Sh4TranslatorOf(int slot);
// True when the recompiler translates the slot's instruction itself; the other
// slots run through their interpreter handler (false also for slots outside
// 0-208).
bool Sh4SlotHasTranslator(int slot);
