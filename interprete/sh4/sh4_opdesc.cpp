// The 209 SH-4 instruction descriptors, the decode table and the register
// effects of each instruction, all from the table in sh4_op_table.h.
#include "sh4/sh4_opdesc.h"

#include <cstring>

#include "sh4/sh4.h"

namespace {

// Values of the table's translator column.
constexpr TSh4TranslatorKind MOVE = E_SH4_TRANSLATE_MOVE;
constexpr TSh4TranslatorKind ALU = E_SH4_TRANSLATE_ALU;
constexpr TSh4TranslatorKind BRANCH = E_SH4_TRANSLATE_BRANCH;
constexpr TSh4TranslatorKind SYSTEM = E_SH4_TRANSLATE_SYSTEM;
constexpr TSh4TranslatorKind FLOAT = E_SH4_TRANSLATE_FLOAT;
constexpr TSh4TranslatorKind HANDLER = E_SH4_TRANSLATE_HANDLER;

// Values of the table's last column: register facts the flags do not carry.
constexpr uint32_t BANK = 0x1;   // may switch the general register bank
constexpr uint32_t NBANK = 0x2;  // n names Rn_BANK, not one of R0-R15
constexpr uint32_t MBANK = 0x4;  // m names Rm_BANK, not one of R0-R15

#define SH4_OP_SLOT(slot, name, pattern, text, flags, cycles, translator, regFacts) slot,
constexpr int kRowSlots[] = {SH4_OP_TABLE(SH4_OP_SLOT)};
#undef SH4_OP_SLOT

constexpr bool RowsInSlotOrder() {
  for (int i = 0; i < kSh4OpCount; ++i)
    if (kRowSlots[i] != i) return false;
  return true;
}
static_assert(sizeof kRowSlots / sizeof kRowSlots[0] == kSh4OpCount,
              "one row per instruction kind");
static_assert(RowsInSlotOrder(), "rows are in slot order");

#define SH4_OP_NAME_MATCHES(slot, name, pattern, text, flags, cycles, translator, regFacts) \
  static_assert(name == slot, #name " names its row");
SH4_OP_TABLE(SH4_OP_NAME_MATCHES)
#undef SH4_OP_NAME_MATCHES

#define SH4_OP_TRANSLATOR(slot, name, pattern, text, flags, cycles, translator, regFacts) translator,
constexpr TSh4TranslatorKind kTranslators[kSh4OpCount] = {SH4_OP_TABLE(SH4_OP_TRANSLATOR)};
#undef SH4_OP_TRANSLATOR

#define SH4_OP_REG_FACTS(slot, name, pattern, text, flags, cycles, translator, regFacts) regFacts,
constexpr uint32_t kRegFacts[kSh4OpCount] = {SH4_OP_TABLE(SH4_OP_REG_FACTS)};
#undef SH4_OP_REG_FACTS

}  // namespace

#define SH4_OP_PATTERN(slot, name, pattern, text, flags, cycles, translator, regFacts) pattern,
constexpr const char* g_sh4OpPatterns[kSh4OpCount] = {SH4_OP_TABLE(SH4_OP_PATTERN)};
#undef SH4_OP_PATTERN

// The operand fields stay zero until CSh4::BuildDecodeTable computes them.
#define SH4_OP_DESC(slot, name, pattern, text, flags, cycles, translator, regFacts) \
  {g_sh4OpPatterns[slot], slot, flags, cycles, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
TSh4OpDesc g_sh4OpDescs[kSh4OpCount] = {SH4_OP_TABLE(SH4_OP_DESC)};
#undef SH4_OP_DESC

TSh4TranslatorKind Sh4TranslatorOf(int slot) {
  return slot >= 0 && slot < kSh4OpCount ? kTranslators[slot] : E_SH4_TRANSLATE_HANDLER;
}

bool Sh4SlotHasTranslator(int slot) { return Sh4TranslatorOf(slot) != E_SH4_TRANSLATE_HANDLER; }

void TBitField::FromPattern(const char* pattern, char letter) {
  // The first run of `letter`, as positions counted from bit 15.
  int state = 0;  // 0 before the run, 1 inside it, 2 after it
  int first = 0;
  int last = 0;
  for (int pos = 0; pos < 16 && pattern[pos] != '\0' && state != 2; ++pos) {
    if (state == 0 && pattern[pos] == letter) {
      first = pos;
      state = 1;
    } else if (state == 1 && pattern[pos] != letter) {
      last = pos - 1;
      state = 2;
    }
  }
  if (state == 1) last = 15;
  if (state == 0) {
    shift = 0;
    mask = 0;
    return;
  }
  shift = 15 - last;
  mask = ((1u << (last - first + 1)) - 1) << shift;
}

int CSh4::BuildDecodeTable() {
  memset(decodeTable, kSh4Undecodable, sizeof decodeTable);
  for (TSh4OpDesc& desc : g_sh4OpDescs) {
    desc.m.FromPattern(desc.pattern, 'm');
    desc.n.FromPattern(desc.pattern, 'n');
    desc.d.FromPattern(desc.pattern, 'd');
    desc.i.FromPattern(desc.pattern, 'i');
    uint32_t fixed = 0;
    for (int pos = 0; pos < 16 && desc.pattern[pos] != '\0'; ++pos)
      if (desc.pattern[pos] == '1') fixed |= 0x8000u >> pos;
    const uint32_t operands = desc.m.mask | desc.n.mask | desc.d.mask | desc.i.mask;
    // Every value of the operand bits: walk the subsets of `operands`.
    uint32_t k = 0;
    do {
      decodeTable[k | fixed] = static_cast<uint8_t>(desc.index);
      k = (k - operands) & operands;
    } while (k != 0);
  }
  // A register field that the flags do not declare floating-point names a
  // general register.
  for (TSh4OpDesc& desc : g_sh4OpDescs) {
    if (desc.n.mask != 0 && !(desc.flags & E_OP_N_FPR)) desc.flags |= E_OP_N_GPR;
    if (desc.m.mask != 0 && !(desc.flags & E_OP_M_FPR)) desc.flags |= E_OP_M_GPR;
  }
  return 0;
}

const TSh4OpDesc* CSh4::GetDescriptor(uint32_t opcode) const {
  const uint8_t slot = decodeTable[opcode & 0xFFFF];
  // The table is plain memory: a slot past the descriptors is undecodable too.
  if (slot >= kSh4OpCount) return nullptr;
  return &g_sh4OpDescs[slot];
}

namespace {

// The register effects; `asDeclared` reads the flags literally, as the
// register queries answer (see sh4_opdesc.h for where that differs).
TSh4RegEffects EffectsOf(const TSh4OpDesc* desc, uint32_t opcode, bool asDeclared) {
  TSh4RegEffects e = {0, 0, 0, false};
  const uint32_t f = desc->flags;
  const uint32_t slot = static_cast<uint32_t>(desc->index);
  const uint32_t facts = asDeclared || slot >= kSh4OpCount ? 0 : kRegFacts[slot];

  // The implicit R0.  MOVA and the GBR loads declare their R0 output with
  // 0x40 alone, without the operand flag 0x20.
  const bool r0 = asDeclared ? (f & E_OP_R0) != 0
                             : (f & (E_OP_R0 | E_OP_R0_WRITE | E_OP_R0_READ_WRITE)) != 0;
  if (r0) {
    if ((f & E_OP_R0_READ_WRITE) || !(f & E_OP_R0_WRITE)) e.reads |= 1;
    if (f & (E_OP_R0_WRITE | E_OP_R0_READ_WRITE)) e.writes |= 1;
    if (f & E_OP_R0_WRITE) e.overwrites |= 1;
  }
  // A field naming a register of the inactive bank touches none of R0-R15.
  if ((f & E_OP_M_GPR) && !(facts & MBANK)) {
    const uint32_t bit = 1u << (desc->m.Get(opcode) & 15);
    e.reads |= bit;
    if (f & E_OP_RM_WRITE) e.writes |= bit;
  }
  if ((f & E_OP_N_GPR) && !(facts & NBANK)) {
    const uint32_t bit = 1u << (desc->n.Get(opcode) & 15);
    if ((f & E_OP_RN_READ_WRITE) || !(f & E_OP_RN_WRITE)) e.reads |= bit;
    if (f & (E_OP_RN_WRITE | E_OP_RN_READ_WRITE)) e.writes |= bit;
    if (f & E_OP_RN_WRITE) e.overwrites |= bit;
  }
  // A bank switch saves R0-R7 into the other bank and brings that bank's
  // values in.
  if (facts & BANK) {
    e.reads |= 0xFF;
    e.writes |= 0xFF;
    e.overwrites |= 0xFF;
    e.switchesBank = true;
  }
  return e;
}

bool HasBit(uint32_t mask, uint32_t r) { return r < 16 && ((mask >> r) & 1); }

}  // namespace

TSh4RegEffects Sh4RegEffects(const TSh4OpDesc* desc, uint32_t opcode) {
  return EffectsOf(desc, opcode, false);
}

bool TSh4OpDesc::ReadsReg(uint32_t r, uint32_t opcode) const {
  return HasBit(EffectsOf(this, opcode, true).reads, r);
}

bool TSh4OpDesc::WritesReg(uint32_t r, uint32_t opcode) const {
  return HasBit(EffectsOf(this, opcode, true).writes, r);
}

bool TSh4OpDesc::OverwritesReg(uint32_t r, uint32_t opcode) const {
  return HasBit(EffectsOf(this, opcode, true).overwrites, r);
}
