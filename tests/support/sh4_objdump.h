// binutils' SH-4 disassembler as an oracle: every 16-bit opcode disassembled
// at a chosen address.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CSh4;

// A processor after Init, built once per test program: its decode table is
// what gets compared.
CSh4* DecodeCpu();

// True when `tool --version` runs.
bool ToolAvailable(const char* tool);

// Disassembles every opcode with sh4-linux-gnu-objdump, opcode k at address
// vma + 2k; the text of each halfword, indexed by opcode, with its trailing
// comment (the loaded word of a PC-relative load) and blanks at the end
// removed.  Tabs are kept as objdump writes them.
bool DisassembleAllOpcodes(uint32_t vma, std::vector<std::string>* texts, std::string* error);
