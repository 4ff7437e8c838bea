/*
 * Turns one line from the command box into a command kind and its operands. The text is copied
 * (cut to kSh4CommandSize bytes) and uppercased, then sorted by shape: an "R " line, a letter and
 * blank in a line of at least eight characters, or one letter alone; anything else gives
 * E_SH4_COMMAND_NONE with zero operands.
 */
#include "debugger/sh4_debug_command.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TSh4DebugCommand ParseSh4DebugCommand(const char* text) {
  TSh4DebugCommand command = {E_SH4_COMMAND_NONE, 0, 0};
  char line[kSh4CommandSize];
  snprintf(line, sizeof line, "%s", text);
  for (char* p = line; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  const size_t length = strlen(line);

  if (length >= 3 && line[0] == 'R' && line[1] == ' ') {
    // Both numbers with a blank between them, and a register that exists:
    // anything less names no write ("R 8C010000" is not R8 = C010000).
    int reg, used = 0;
    unsigned value;
    // %n gives where the register number ended and the next character must be a blank; for "R
    // 8C010000" %d stops after the 8, line[3] is 'C', so no write is made.
    if (sscanf(line + 2, "%d%n", &reg, &used) == 1 && isspace(static_cast<unsigned char>(line[2 + used])) &&
        sscanf(line + 2 + used, "%x", &value) == 1 && reg >= 0 && reg <= 15) {
      command.kind = E_SH4_COMMAND_SET_REGISTER;
      command.reg = reg;
      command.value = value;
    }
    return command;
  }
  // A letter other than D, G or F leaves kind NONE, though value is already set; "D" alone falls
  // through to the one-letter forms.
  if (length >= 8 && line[1] == ' ') {
    char* end;
    const unsigned long address = strtoul(line + 2, &end, 16);
    if (end == line + 2) return command;  // no digits: no address
    command.value = static_cast<uint32_t>(address);
    switch (line[0]) {
      case 'D': command.kind = E_SH4_COMMAND_SHOW_MEMORY; break;
      case 'G': command.kind = E_SH4_COMMAND_BREAKPOINT; break;
      case 'F': command.kind = E_SH4_COMMAND_FAST_BREAKPOINT; break;
      default: break;
    }
    return command;
  }
  if (length == 1) {
    switch (line[0]) {
      case 'C': command.kind = E_SH4_COMMAND_TRACE; break;
      case 'P': command.kind = E_SH4_COMMAND_PATCH; break;
      case 'D': command.kind = E_SH4_COMMAND_DRAW_LISTS; break;
      default: break;
    }
  }
  return command;
}
