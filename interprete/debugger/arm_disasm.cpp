// Table-driven ARM (ARMv4) and Thumb disassembler: the first row whose value
// equals the instruction AND its mask gives the format, whose %-escapes are
// expanded from the instruction's fields.
#include "debugger/arm_disasm.h"

#include <cstdio>
#include <cstring>

#include "memory/memory_map.h"

namespace {

// Rows are tried in order and the first match wins, so narrow encodings precede broad ones:
// multiplies, swaps, loads and stores sit ahead of the data-processing rows whose mask would also
// take them. The last row, with mask and value 0, matches every word and ends the search in
// FindRow. A digit after %r or %R names the nibble of the register field.
const TArmDisasmRow g_armDisasmTable[] = {
    {0x0E000010, 0x06000010, "[ undefined ]"},
    {0x0FF000F0, 0x01200010, "bx%c %r0"},
    {0x0F000000, 0x0A000000, "b%c %o"},
    {0x0F000000, 0x0B000000, "bl%c %o"},
    {0x0F000000, 0x0F000000, "swi%c %q"},
    {0x0FBF0FFF, 0x010F0000, "mrs%c %r3, %p"},
    {0x0DB0F000, 0x0120F000, "msr%c %p, %i"},
    {0x0FE000F0, 0x00000090, "mul%c%s %r4, %r0, %r2"},
    {0x0FE000F0, 0x00200090, "mla%c%s %r4, %r0, %r2, %r3"},
    {0x0FA000F0, 0x00800090, "%umull%c%s %r3, %r4, %r0, %r2"},
    {0x0FA000F0, 0x00A00090, "%umlal%c%s %r3, %r4, %r0, %r2"},
    {0x0FB00FF0, 0x01000090, "swp%c%b %r3, %r0, [%r4]"},
    {0x0FB000F0, 0x01000090, "[ ??? ]"},
    {0x0C100000, 0x04000000, "str%c%b%t %r3, %a"},
    {0x0C100000, 0x04100000, "ldr%c%b%t %r3, %a"},
    {0x0E100090, 0x00000090, "str%c%h %r3, %a"},
    {0x0E100090, 0x00100090, "ldr%c%h %r3, %a"},
    {0x0E100000, 0x08000000, "stm%c%m %r4%l"},
    {0x0E100000, 0x08100000, "ldm%c%m %r4%l"},
    {0x0DE00000, 0x00000000, "and%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00200000, "eor%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00400000, "sub%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00600000, "rsb%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00800000, "add%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00A00000, "adc%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00C00000, "sbc%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x00E00000, "rsc%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x01000000, "tst%c%s %r4, %i"},
    {0x0DE00000, 0x01200000, "teq%c%s %r4, %i"},
    {0x0DE00000, 0x01400000, "cmp%c%s %r4, %i"},
    {0x0DE00000, 0x01600000, "cmn%c%s %r4, %i"},
    {0x0DE00000, 0x01800000, "orr%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x01A00000, "mov%c%s %r3, %i"},
    {0x0DE00000, 0x01C00000, "bic%c%s %r3, %r4, %i"},
    {0x0DE00000, 0x01E00000, "mvn%c%s %r3, %i"},
    {0x0F000010, 0x0E000000, "cdp%c %P, %N, %R3, %R4, %R0%V"},
    {0x0E100000, 0x0C000000, "stc%c%L %P, %R3, %A"},
    {0x0F100010, 0x0E000010, "mcr%c %P, %N, %r3, %R4, %R0%V"},
    {0x0F100010, 0x0E100010, "mrc%c %P, %N, %r3, %R4, %R0%V"},
    {0x00000000, 0x00000000, "[ ??? ]"},
};

// Searched the same way and ending with the same catch-all row; ExpandThumb reads a digit after %r
// as the bit position of a three-bit register field, so %r3 is bits 5-3 and %r8 bits 10-8, while
// %h takes a low field and a high bit, as in %h36.
const TArmDisasmRow g_thumbDisasmTable[] = {
    {0xF800, 0x0000, "lsl %r0, %r3, %o"},
    {0xF800, 0x0800, "lsr %r0, %r3, %o"},
    {0xF800, 0x1000, "asr %r0, %r3, %o"},
    {0xFE00, 0x1800, "add %r0, %r3, %r6"},
    {0xFE00, 0x1A00, "sub %r0, %r3, %r6"},
    {0xFE00, 0x1C00, "add %r0, %r3, %i"},
    {0xFE00, 0x1E00, "sub %r0, %r3, %i"},
    {0xF800, 0x2000, "mov %r8, %O"},
    {0xF800, 0x2800, "cmp %r8, %O"},
    {0xF800, 0x3000, "add %r8, %O"},
    {0xF800, 0x3800, "sub %r8, %O"},
    {0xFFC0, 0x4000, "and %r0, %r3"},
    {0xFFC0, 0x4040, "eor %r0, %r3"},
    {0xFFC0, 0x4080, "lsl %r0, %r3"},
    {0xFFC0, 0x40C0, "lsr %r0, %r3"},
    {0xFFC0, 0x4100, "asr %r0, %r3"},
    {0xFFC0, 0x4140, "adc %r0, %r3"},
    {0xFFC0, 0x4180, "sbc %r0, %r3"},
    {0xFFC0, 0x41C0, "ror %r0, %r3"},
    {0xFFC0, 0x4200, "tst %r0, %r3"},
    {0xFFC0, 0x4240, "neg %r0, %r3"},
    {0xFFC0, 0x4280, "cmp %r0, %r3"},
    {0xFFC0, 0x42C0, "cmn %r0, %r3"},
    {0xFFC0, 0x4300, "orr %r0, %r3"},
    {0xFFC0, 0x4340, "mul %r0, %r3"},
    {0xFFC0, 0x4380, "bic %r0, %r3"},
    {0xFFC0, 0x43C0, "mvn %r0, %r3"},
    {0xFF80, 0x4700, "bx %h36"},
    {0xFCC0, 0x4400, "[ ??? ]"},
    {0xFF00, 0x4400, "add %h07, %h36"},
    {0xFF00, 0x4500, "cmp %h07, %h36"},
    {0xFF00, 0x4600, "mov %h07, %h36"},
    {0xF800, 0x4800, "ldr %r8, [%I] (=%J)"},
    {0xFA00, 0x5000, "str%b %r0, [%r3, %r6]"},
    {0xFA00, 0x5800, "ldr%b %r0, [%r3, %r6]"},
    {0xFE00, 0x5200, "strh %r0, [%r3, %r6]"},
    {0xFE00, 0x5600, "ldsb %r0, [%r3, %r6]"},
    {0xFE00, 0x5A00, "ldrh %r0, [%r3, %r6]"},
    {0xFE00, 0x5E00, "ldsh %r0, [%r3, %r6]"},
    {0xE800, 0x6000, "str%B %r0, [%r3, %p]"},
    {0xE800, 0x6800, "ldr%B %r0, [%r3, %p]"},
    {0xF800, 0x8000, "strh %r0, [%r3, %e]"},
    {0xF800, 0x8800, "ldrh %r0, [%r3, %e]"},
    {0xF800, 0x9000, "str %r8, [sp, %w]"},
    {0xF800, 0x9800, "ldr %r8, [sp, %w]"},
    {0xF800, 0xA000, "add %r8, pc, %w (=%K)"},
    {0xF800, 0xA800, "add %r8, sp, %w"},
    {0xFF00, 0xB000, "add sp, %s"},
    {0xFFFF, 0xB500, "push {lr}"},
    {0xFF00, 0xB400, "push {%l}"},
    {0xFF00, 0xB500, "push {%l,lr}"},
    {0xFFFF, 0xBD00, "pop {pc}"},
    {0xFF00, 0xBD00, "pop {%l,pc}"},
    {0xFF00, 0xBC00, "pop {%l}"},
    {0xF800, 0xC000, "stmia %r8!, {%l}"},
    {0xF800, 0xC800, "ldmia %r8!, {%l}"},
    {0xFF00, 0xDF00, "swi %m"},
    {0xF000, 0xD000, "b%c %W"},
    {0xF800, 0xE000, "b %a"},
    {0xF800, 0xF000, "bl %A"},
    {0xF800, 0xF800, "blh %Z"},
    {0xFF00, 0xBE00, "bkpt %O"},
    {0x0000, 0x0000, "[ ??? ]"},
};

// Indexed by a four-bit register field; 13 to 15 print by their usual names.
const char* const kRegisterNames[16] = {"r0", "r1", "r2",  "r3",  "r4",  "r5", "r6", "r7",
                                        "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc"};
// Coprocessor, register and opcode numbers as decimal text.
const char* const kNumberNames[16] = {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                      "8", "9", "10", "11", "12", "13", "14", "15"};
// Indexed by the condition field, bits 31-28 in ARM and 11-8 in Thumb; 14 prints as nothing.
const char* const kConditionNames[16] = {"eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc",
                                         "hi", "ls", "ge", "lt", "gt", "le", "",   "nv"};
const char* const kShiftNames[5] = {"lsl", "lsr", "asr", "ror", "rrx"};
const char* const kTransferModes[4] = {"da", "ia", "db", "ib"};
// Stack names for ldm and stm with base sp, indexed like kTransferModes by bits 24-23 (P and U): a
// store with P set and U clear, index 2, prints fd.
const char* const kStackStoreModes[4] = {"ed", "ea", "fd", "fa"};
const char* const kStackLoadModes[4] = {"fa", "fd", "ea", "ed"};

// Sound RAM read byte by byte at (offset AND 0x1FFFFF): a word that starts
// in the last three bytes wraps to the start, as the ARM7's bus does.
uint32_t ReadWave8(uint32_t offset) { return g_waveRam[offset & (kWaveRamSize - 1)]; }
// Little-endian: the byte at the lower offset is the low one.
uint32_t ReadWave16(uint32_t offset) { return ReadWave8(offset) | ReadWave8(offset + 1) << 8; }
uint32_t ReadWave32(uint32_t offset) {
  return ReadWave16(offset) | ReadWave16(offset + 2) << 16;
}

// An immediate with as many hex digits as it needs, e.g. 0x1F as #0x1f.
char* AppendHash(char* out, uint32_t value) {
  return AppendHex(AppendString(out, "#0x"), 0, value);
}

// A number after $ with `bits` worth of hex digits, or as many as needed when bits is 0.
char* AppendDollar(char* out, uint32_t bits, uint32_t value) {
  return AppendHex(AppendString(out, "$"), bits, value);
}

// Registers of a 16-bit mask in ascending order; a run of three or more
// prints as first-last, a run of two as first,second.
char* AppendRegisterList(char* out, uint32_t mask) {
  // first keeps a comma off the front of the list.
  bool first = true;
  for (int r = 0; r < 16;) {
    if (!(mask & (1u << r))) {
      ++r;
      continue;
    }
    // end walks to the last set bit of the run; mask 0x00F3 gives the run r0-r1 and then r4-r7,
    // printed r0,r1,r4-r7.
    int end = r;
    while (end + 1 < 16 && (mask & (1u << (end + 1)))) ++end;
    if (!first) out = AppendString(out, ",");
    first = false;
    out = AppendString(out, kRegisterNames[r]);
    if (end - r >= 2) {
      out = AppendString(AppendString(out, "-"), kRegisterNames[end]);
    } else if (end - r == 1) {
      out = AppendString(AppendString(out, ","), kRegisterNames[end]);
    }
    r = end + 1;
  }
  return out;
}

// The register of bits 3-0 and its immediate or register shift (a ror by 0
// is rrx).
char* AppendShiftedRegister(char* out, uint32_t op) {
  out = AppendString(out, kRegisterNames[op & 15]);
  // Bits 6-5 pick lsl, lsr, asr or ror; bit 4 set means the amount is the register in bits 11-8.
  const uint32_t shift = (op >> 5) & 3;
  if (op & 0x10) {
    out = AppendString(AppendString(out, ", "), kShiftNames[shift]);
    return AppendString(AppendString(out, " "), kRegisterNames[(op >> 8) & 15]);
  }
  const uint32_t amount = (op >> 7) & 31;
  // An amount of 0 is special: lsl #0 prints no shift, ror #0 is rrx, and lsr or asr #0 shift by
  // 32, printed #0x20.
  if (amount == 0) {
    if (shift == 0) return out;
    if (shift == 3) return AppendString(out, ", rrx");
    return AppendString(AppendString(AppendString(out, ", "), kShiftNames[shift]), " #0x20");
  }
  out = AppendString(AppendString(out, ", "), kShiftNames[shift]);
  // The amount as two hex digits, e.g. lsl #0x05.
  return AppendHex(AppendString(out, " #0x"), 8, amount);
}

char* ExpandArmOperandI(char* out, uint32_t op) {
  // Bit 25 chooses an 8-bit immediate rotated right by twice bits 11-8 instead of a shifted
  // register.
  if (op & 0x02000000) {
    const uint32_t rotate = ((op >> 8) & 15) * 2;
    const uint32_t imm = op & 0xFF;
    // A rotate of 0 is kept apart because a shift by 32 is undefined in C++; imm 0xFF with rotate
    // field 4 rotates by 8 and prints #0xff000000.
    const uint32_t value = rotate ? (imm >> rotate) | (imm << (32 - rotate)) : imm;
    return AppendHash(out, value);
  }
  return AppendShiftedRegister(out, op);
}

// Single and halfword transfers (bit 26 tells which).
char* ExpandArmAddress(char* out, uint32_t op, uint32_t pc) {
  const bool word = (op & 0x04000000) != 0;
  const bool pre = (op & 0x01000000) != 0, up = (op & 0x00800000) != 0;
  const bool writeBack = (op & 0x00200000) != 0;
  const uint32_t base = (op >> 16) & 15;
  // A pre-indexed word transfer from pc with an immediate offset and no write-back prints the
  // literal's address and the word now there; pc reads 8 ahead, so offset 4 up at 0x100 shows
  // [$0000010c].
  if (word && pre && !(op & 0x02000000) && !writeBack && base == 15) {
    const uint32_t offset = op & 0xFFF;
    // 0u - offset subtracts in unsigned arithmetic, wrapping below 0.
    const uint32_t address = pc + 8 + (up ? offset : 0u - offset);
    out = AppendString(AppendDollar(AppendString(out, "["), 32, address), "] (=");
    return AppendString(AppendDollar(out, 32, ReadWave32(address)), ")");
  }
  out = AppendString(AppendString(out, "["), kRegisterNames[base]);
  // Post-indexed: the bracket closes before the offset.
  if (!pre) out = AppendString(out, "]");
  // A register offset is bit 25 set for word transfers and bit 22 clear for halfword ones;
  // halfword register offsets take no shift.
  if ((word && (op & 0x02000000)) || (!word && !(op & 0x00400000))) {
    out = AppendString(out, up ? ", " : ", -");
    if (word) {
      out = AppendShiftedRegister(out, op);
    } else {
      out = AppendString(out, kRegisterNames[op & 15]);
    }
  } else {
    // Halfword immediates are split into bits 11-8 and 3-0 and joined as one byte; a zero offset
    // prints nothing.
    const uint32_t offset = word ? op & 0xFFF : ((op >> 4) & 0xF0) | (op & 15);
    if (offset) out = AppendHash(AppendString(out, up ? ", " : ", -"), offset);
  }
  if (pre) out = AppendString(out, writeBack ? "]!" : "]");
  return out;
}

// Coprocessor transfers.
char* ExpandArmCoprocessorAddress(char* out, uint32_t op, uint32_t pc) {
  const bool pre = (op & 0x01000000) != 0, up = (op & 0x00800000) != 0;
  const bool writeBack = (op & 0x00200000) != 0;
  const uint32_t base = (op >> 16) & 15;
  // The 8-bit offset counts words.
  const uint32_t offset = (op & 0xFF) * 4;
  // Pc-relative without write-back prints only the target address.
  if (pre && !writeBack && base == 15)
    return AppendDollar(out, 32, pc + 8 + (up ? offset : 0u - offset));
  out = AppendString(AppendString(out, "["), kRegisterNames[base]);
  if (!pre) out = AppendString(out, "]");
  if (offset) out = AppendHash(AppendString(out, up ? ", " : ", -"), offset);
  if (pre) out = AppendString(out, writeBack ? "]!" : "]");
  return out;
}

// An optional single digit after a format letter, consumed when present; no digit reads as 0.
int DigitAt(const char*& f) {
  if (*f < '0' || *f > '9') return 0;
  return *f++ - '0';
}

// Copies the format, replacing each %-escape with text built from op; pc is the instruction's own
// address, used for branch and literal targets.
void ExpandArm(char* out, const char* f, uint32_t op, uint32_t pc) {
  while (*f) {
    if (*f != '%') {
      *out++ = *f++;
      continue;
    }
    ++f;
    const char letter = *f;
    // A lone % at the end of the format ends the line.
    if (!letter) break;
    ++f;
    switch (letter) {
      case 'c': out = AppendString(out, kConditionNames[op >> 28]); break;
      // %rN: the register field at bits 4N+3 to 4N, so %r3 is bits 15-12.
      case 'r': out = AppendString(out, kRegisterNames[(op >> (4 * DigitAt(f))) & 15]); break;
      case 'R':
        out = AppendString(AppendString(out, "c"), kNumberNames[(op >> (4 * DigitAt(f))) & 15]);
        break;
      case 'P': out = AppendString(AppendString(out, "p"), kNumberNames[(op >> 8) & 15]); break;
      case 'N':
        // Bit 4 set (register transfer) takes a 3-bit opcode from bits 23-21, otherwise a 4-bit
        // one from bits 23-20.
        out = AppendString(out, kNumberNames[(op & 0x10) ? (op >> 21) & 7 : (op >> 20) & 15]);
        break;
      case 'V':
        // The second opcode, bits 7-5, is shown only when nonzero.
        if (op & 0xE0) out = AppendString(AppendString(out, ", "), kNumberNames[(op >> 5) & 7]);
        break;
      case 's': if (op & 0x00100000) out = AppendString(out, "s"); break;
      case 'b': if (op & 0x00400000) out = AppendString(out, "b"); break;
      case 'L': if (op & 0x00400000) out = AppendString(out, "l"); break;
      case 'u': out = AppendString(out, (op & 0x00400000) ? "s" : "u"); break;
      case 't':
        // Only post-indexed with bit 21 set does the transfer get t.
        if (!(op & 0x01000000) && (op & 0x00200000)) out = AppendString(out, "t");
        break;
      case 'h':
        // Bit 6 marks signed, bit 5 halfword against byte.
        if (op & 0x40) out = AppendString(out, "s");
        out = AppendString(out, (op & 0x20) ? "h" : "b");
        break;
      case 'o': {
        // Shifting left by 8 then arithmetically right by 6 sign-extends the 24-bit field and
        // multiplies it by 4; 0xEAFFFFFE gives -8, so pc + 8 - 8 targets the branch itself.
        const uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(op << 8) >> 6);
        out = AppendDollar(out, 32, pc + 8 + offset);
        break;
      }
      case 'q': out = AppendDollar(out, 24, op & 0xFFFFFF); break;
      case 'p':
        out = AppendString(out, (op & 0x00400000) ? "spsr" : "cpsr");
        // Bit 21 marks msr, whose field mask bits 19-16 print as f, s, x, c in that order.
        if (op & 0x00200000) {
          out = AppendString(out, "_");
          static const char kFields[4] = {'f', 's', 'x', 'c'};
          for (int i = 0; i < 4; ++i)
            if (op & (1u << (19 - i))) *out++ = kFields[i];
        }
        break;
      case 'i': out = ExpandArmOperandI(out, op); break;
      case 'a': out = ExpandArmAddress(out, op, pc); break;
      case 'm': {
        const uint32_t mode = (op >> 23) & 3;
        const char* const* names = kTransferModes;
        // With r13 as base the stack names replace da/ia/db/ib, with separate tables for loads and
        // stores.
        if (((op >> 16) & 15) == 13) names = (op & 0x00100000) ? kStackLoadModes : kStackStoreModes;
        out = AppendString(out, names[mode]);
        break;
      }
      case 'l':
        if (op & 0x00200000) out = AppendString(out, "!");
        // Bit 21 adds the write-back !, bit 22 the ^, and bits 15-0 give the list.
        out = AppendString(AppendRegisterList(AppendString(out, ", {"), op & 0xFFFF), "}");
        if (op & 0x00400000) out = AppendString(out, "^");
        break;
      case 'A': out = ExpandArmCoprocessorAddress(out, op, pc); break;
      default: break;
    }
  }
  *out = 0;
}

// Returns 4 when %A used the next halfword, else 2.
uint32_t ExpandThumb(char* out, const char* f, uint32_t op, uint32_t pc) {
  // Most Thumb instructions cover one halfword; only %A, the first half of a bl pair, also reads
  // and covers the next one.
  uint32_t length = 2;
  while (*f) {
    if (*f != '%') {
      *out++ = *f++;
      continue;
    }
    ++f;
    const char letter = *f;
    if (!letter) break;
    ++f;
    switch (letter) {
      case 'r': out = AppendString(out, kRegisterNames[(op >> DigitAt(f)) & 7]); break;
      case 'h': {
        const int low = DigitAt(f);
        const int high = DigitAt(f);
        // The three-bit field plus a high bit worth 8 reaches r8-r15.
        out = AppendString(out, kRegisterNames[((op >> low) & 7) + ((op >> high) & 1) * 8]);
        break;
      }
      case 'c': out = AppendString(out, kConditionNames[(op >> 8) & 15]); break;
      case 'b': if (op & 0x400) out = AppendString(out, "b"); break;
      case 'B': if (op & 0x1000) out = AppendString(out, "b"); break;
      // The shift amount, bits 10-6, as two hex digits.
      case 'o': out = AppendHex(AppendString(out, "#0x"), 8, (op >> 6) & 31); break;
      case 'i': out = AppendHash(out, (op >> 6) & 7); break;
      case 'O': out = AppendHash(out, op & 0xFF); break;
      // The five-bit offset is scaled by 4 for words, by 1 when bit 12 marks a byte transfer.
      case 'p': out = AppendHash(out, ((op >> 6) & 31) * ((op & 0x1000) ? 1 : 4)); break;
      case 'e': out = AppendHash(out, ((op >> 6) & 31) * 2); break;
      case 'w': out = AppendHash(out, (op & 0xFF) * 4); break;
      case 's':
        if (op & 0x80) out = AppendString(out, "-");
        out = AppendHash(out, (op & 0x7F) * 4);
        break;
      case 'm': out = AppendDollar(out, 8, op & 0xFF); break;
      case 'Z': out = AppendDollar(out, 16, (op & 0x7FF) * 2); break;
      case 'I':
      // Pc-relative loads and adds use the instruction address rounded down to a word plus 4; at
      // 0x102 with imm 1 the target is 0x100 + 4 + 4 = 0x108.
      case 'K': out = AppendDollar(out, 32, (pc & ~3u) + 4 + (op & 0xFF) * 4); break;
      // Shows the word currently in sound RAM at that target.
      case 'J': out = AppendDollar(out, 32, ReadWave32((pc & ~3u) + 4 + (op & 0xFF) * 4)); break;
      case 'W': {
        // Conditional branch: a signed 8-bit halfword count relative to pc + 4.
        const uint32_t offset = static_cast<uint32_t>(static_cast<int8_t>(op & 0xFF)) * 2;
        out = AppendDollar(out, 32, (pc & ~1u) + 4 + offset);
        break;
      }
      case 'a': {
        // Unconditional branch: the 11-bit field is sign-extended by shifting it to the top and
        // back, then doubled.
        const uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(op << 21) >> 21) * 2;
        out = AppendDollar(out, 32, pc + 4 + offset);
        break;
      }
      case 'A': {
        // The second halfword supplies the low 11 bits and high is the signed upper part, so
        // offset is a 22-bit halfword count; high 0 and low 0x10 give pc + 4 + 0x20.
        const uint32_t next = ReadWave16(pc + 2);
        const uint32_t high = static_cast<uint32_t>(static_cast<int32_t>(op << 21) >> 21);
        const uint32_t offset = high * 2048 + (next & 0x7FF);
        out = AppendDollar(out, 32, pc + 4 + offset * 2);
        length = 4;
        break;
      }
      case 'l': out = AppendRegisterList(out, op & 0xFF); break;
      default: break;
    }
  }
  *out = 0;
  return length;
}

// A linear search that ends because each table closes with the row matching every value.
const TArmDisasmRow& FindRow(const TArmDisasmRow* table, uint32_t op) {
  while ((op & table->mask) != table->value) ++table;
  return *table;
}

// The line's prefix (address, instruction bits) in front of `body`, copied
// into the caller's buffer within its size.
void Finish(char* text, uint32_t size, uint32_t flags, uint32_t address, uint32_t op,
            int opDigits, const char* body) {
  // An empty buffer cannot hold even the terminator.
  if (!size) return;
  // Room for two 8-digit fields with their blanks and the terminator.
  char prefix[32];
  char* p = prefix;
  if (flags & kArmDisasmAddress) p = AppendString(AppendHex(p, 32, address), " ");
  if (flags & kArmDisasmBits) p = AppendString(AppendHex(p, opDigits * 4, op), " ");
  *p = 0;
  // snprintf cuts the line to size - 1 characters and terminates it.
  snprintf(text, size, "%s%s", prefix, body);
}

}  // namespace

char* AppendString(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

char* AppendHex(char* out, uint32_t bits, uint32_t value) {
  static const char kDigits[] = "0123456789abcdef";
  // With bits 0 the digit count grows a nibble at a time while higher bits remain: 0x1234 takes 16
  // bits and four digits, and 0 still prints one digit.
  if (bits == 0) {
    bits = 4;
    while (bits < 32 && (value >> bits)) bits += 4;
  }
  for (int shift = static_cast<int>(bits) - 4; shift >= 0; shift -= 4)
    *out++ = kDigits[(value >> shift) & 15];
  return out;
}

uint32_t DisassembleArm(uint32_t address, char* text, uint32_t size, uint32_t flags) {
  const uint32_t op = ReadWave32(address);
  // Undefined-instruction encodings take the first row at once.
  const TArmDisasmRow& row = (op & 0x0E000010) == 0x06000010 ? g_armDisasmTable[0]
                                                              : FindRow(g_armDisasmTable, op);
  char body[kArmDisasmLineSize];
  // The instruction's address serves as pc for branch and literal targets.
  ExpandArm(body, row.format, op, address);
  Finish(text, size, flags, address, op, 8, body);
  // ARM instructions cover four bytes.
  return 4;
}

uint32_t DisassembleThumb(uint32_t address, char* text, uint32_t size, uint32_t flags) {
  const uint32_t op = ReadWave16(address);
  // Halfwords whose top five bits are zero are lsl immediates, the first row, taken without
  // searching.
  const TArmDisasmRow& row =
      (op & 0xF800) == 0 ? g_thumbDisasmTable[0] : FindRow(g_thumbDisasmTable, op);
  char body[kArmDisasmLineSize];
  // 4 when the line is a bl pair, else 2.
  const uint32_t length = ExpandThumb(body, row.format, op, address);
  Finish(text, size, flags, address, op, 4, body);
  return length;
}
