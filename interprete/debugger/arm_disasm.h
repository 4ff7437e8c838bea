// ARM and Thumb disassembler for the sound CPU: one instruction of sound RAM
// as one line of pre-UAL text ("$" addresses, "#0x" immediates).
#pragma once
#include <cstdint>

// Flags: bit 0 puts the address (8 hex digits and a blank) in front, bit 1
// the instruction's bits (after the address when both are set).
constexpr uint32_t kArmDisasmAddress = 1;
constexpr uint32_t kArmDisasmBits = 2;
// A line never reaches this many characters with its terminator.
constexpr uint32_t kArmDisasmLineSize = 256;

struct TArmDisasmRow {
  uint32_t mask;
  uint32_t value;
  const char* format;
};

// Each returns the bytes the line covers and writes a terminated line of at
// most `size` bytes.  Sound RAM is read at (address AND 0x1FFFFF), byte by
// byte, so nothing past its 2 MB is read.
uint32_t DisassembleArm(uint32_t address, char* text, uint32_t size, uint32_t flags);
uint32_t DisassembleThumb(uint32_t address, char* text, uint32_t size, uint32_t flags);

// Copy `text` without its terminator to `out` and return the new end.
char* AppendString(char* out, const char* text);
// The low `bits` of `value` as hex digits from the top nibble down (bits a
// multiple of 4), or with bits 0 as many digits as the value needs (at least
// one); returns the new end.
char* AppendHex(char* out, uint32_t bits, uint32_t value);
