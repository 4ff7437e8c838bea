// The SH-4 debugger's memory dump: 16 bytes a line as four longwords and
// their characters.
#pragma once
#include <cstdint>

#include "debugger/debug_window.h"

class CSh4;

class CSh4MemoryWindow : public CDebugWindow {
 public:
  int Create(CSh4* cpu, const char* caption, int x, int y, int width, int height);
  void Paint() override;
  void Scroll(int lines) override { top_ += 16u * static_cast<uint32_t>(lines); }
  // Shows the line that holds `address` first.
  void SetAddress(uint32_t address);
  uint32_t top() const { return top_; }

 private:
  CSh4* cpu_ = nullptr;
  uint32_t top_ = 0;
};
