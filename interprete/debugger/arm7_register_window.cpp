/*
 * Draws the sixteen ARM7 registers as label and hex value rows, colouring each value by comparing
 * it with the copy that Snapshot took.
 */
#include "debugger/arm7_register_window.h"

#include <cstdio>
#include <cstring>

int CArm7RegisterWindow::Create(CArm7* cpu, const char* caption, int x, int y, int width, int height) {
  CDebugWindow::Create(caption, x, y, width, height);
  cpu_ = cpu;
  // Taken at once, so the first paint shows no value in red.
  Snapshot();
  return 0;
}

void CArm7RegisterWindow::Snapshot() { memcpy(snapshot_, cpu_->regs, sizeof snapshot_); }

void CArm7RegisterWindow::Paint() {
  char text[16];
  for (int n = 0; n < 16; ++n) {
    snprintf(text, sizeof text, "R%d: ", n);
    DrawCell(0, n, text, kDebugCyan, 0);
    snprintf(text, sizeof text, "%08X", cpu_->regs[n]);
    DrawCell(6, n, text, cpu_->regs[n] == snapshot_[n] ? kDebugCyan : kDebugRed, 0);
  }
}
