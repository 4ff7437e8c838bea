// The SH-4 debugger's register view: every register, red where it differs
// from the snapshot taken before the last single step.
#pragma once
#include "debugger/debug_window.h"
#include "sh4/sh4.h"

class CSh4RegisterWindow : public CDebugWindow {
 public:
  int Create(CSh4* cpu, const char* caption, int x, int y, int width, int height);
  void Paint() override;
  void Snapshot() { snapshot_ = *static_cast<const TSh4State*>(cpu_); }

 private:
  CSh4* cpu_ = nullptr;
  TSh4State snapshot_ = {};
};
