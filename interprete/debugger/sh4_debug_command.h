// The SH-4 debugger's one-line commands, parsed apart from the window so that
// every spelling can be checked on its own.
//   R n value   set general register n (decimal 0-15) to value (hexadecimal)
//   D address   show memory at address (at least six hexadecimal digits)
//   G address   run traced to a breakpoint at address
//   F address   run fast to a breakpoint patched in at address
//   C           switch the instruction trace on or off
//   P           drop the compiled code and patch the guest (see the window)
//   D           switch the drawing of display lists
// Case does not matter; anything else is no command.
#pragma once
#include <cstdint>

enum TSh4DebugCommandKind {
  E_SH4_COMMAND_NONE,
  E_SH4_COMMAND_SET_REGISTER,
  E_SH4_COMMAND_SHOW_MEMORY,
  E_SH4_COMMAND_BREAKPOINT,
  E_SH4_COMMAND_FAST_BREAKPOINT,
  E_SH4_COMMAND_TRACE,
  E_SH4_COMMAND_PATCH,
  E_SH4_COMMAND_DRAW_LISTS,
};

struct TSh4DebugCommand {
  TSh4DebugCommandKind kind;
  int reg;         // SET_REGISTER
  uint32_t value;  // SET_REGISTER: the value; the address forms: the address
};

// The command box holds this many bytes, the terminator included.
constexpr int kSh4CommandSize = 512;

TSh4DebugCommand ParseSh4DebugCommand(const char* text);
