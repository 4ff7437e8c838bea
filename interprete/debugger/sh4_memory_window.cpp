#include "debugger/sh4_memory_window.h"

#include <cstdio>

#include "memory/memory_map.h"
#include "sh4/sh4.h"

namespace {

// A longword as the processor would read it, but a region handler's stop
// (unmapped memory) is not left behind: looking must not end a run.
uint32_t ReadLongQuietly(CSh4* cpu, uint32_t address) {
  const uint32_t stopCode = cpu->stopCode;
  const uint32_t value = Read32(address);
  cpu->stopCode = stopCode;
  return value;
}

}  // namespace

int CSh4MemoryWindow::Create(CSh4* cpu, const char* caption, int x, int y, int width, int height) {
  CDebugWindow::Create(caption, x, y, width, height);
  cpu_ = cpu;
  SetAddress(0x8CFFFFCC);
  return 0;
}

void CSh4MemoryWindow::SetAddress(uint32_t address) {
  top_ = address & ~15u;
  Refresh();
}

void CSh4MemoryWindow::Paint() {
  char text[16];
  for (int line = 0; line < VisibleLines(); ++line) {
    const uint32_t a = top_ + 16u * static_cast<uint32_t>(line);
    snprintf(text, sizeof text, "%08X: ", a);
    DrawCell(0, line, text, 0, 0);
    for (int k = 0; k < 4; ++k) {
      const uint32_t word = ReadLongQuietly(cpu_, a + 4u * static_cast<uint32_t>(k));
      snprintf(text, sizeof text, "%08X", word);
      DrawCell(9 + 8 * k, line, text, 0, 0);
      // Lowest byte first; a zero byte ends the cell, and a byte that is
      // not printable ASCII shows as '.' (the view takes text as UTF-8 and
      // breaks lines at 0x0A).
      char chars[5] = {};
      for (int b = 0; b < 4; ++b) {
        const uint8_t c = static_cast<uint8_t>(word >> (8 * b));
        chars[b] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : c == 0 ? '\0' : '.';
      }
      DrawCell(41 + 4 * k, line, chars, 0, 0);
    }
  }
}
