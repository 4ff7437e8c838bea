// The ARM7 debugger's register view: r0-r15 of the current mode, red where a
// value differs from the snapshot taken before the last single step.  R15
// shows the slot as the processor keeps it (the next instruction + 4 in ARM
// state, + 2 in Thumb state).
#pragma once
#include <cstdint>

#include "debugger/debug_window.h"
#include "sound/arm7.h"

class CArm7RegisterWindow : public CDebugWindow {
 public:
  int Create(CArm7* cpu, const char* caption, int x, int y, int width, int height);
  void Paint() override;
  void Snapshot();

 private:
  CArm7* cpu_ = nullptr;
  uint32_t snapshot_[E_ARM7_SLOT_COUNT] = {};
};
