// The ARM7 debugger: the ARM or Thumb disassembly of sound RAM around the
// sound processor's next instruction, a register view, and three ways of
// running it:
//   step            F10 executes one instruction
//   breakpoint      one instruction per tick until the next PC is an address
//                   (F5: never, "G address"); the SH-4 runs alongside, one
//                   instruction per its own tick
//   fast breakpoint runs of 125 cycles beside SH-4 slices until the next PC
//                   is an address (Ctrl+F5: 0, "F address")
// F10 returns to step mode from any run.  Nothing is written into sound RAM:
// a planted opcode would change the sound program instead of stopping it,
// so every fast run compares the next PC with the breakpoint after each
// instruction.  Reaching it puts this window and the SH-4's in step mode.
//   D address       the SH-4 memory window shows that sound RAM offset
#pragma once
#include <cstdint>
#include <memory>

#include "debugger/arm7_register_window.h"
#include "debugger/debug_window.h"

class CArm7;

enum TArm7DebugMode : uint32_t {
  E_ARM7_DEBUG_STEP = 0,
  E_ARM7_DEBUG_BREAKPOINT = 1,
  E_ARM7_DEBUG_FAST_BREAKPOINT = 3,
};

// Sound RAM seen from the SH-4.
constexpr uint32_t kArm7SoundRamOnSh4 = 0x800000;

class CArm7DebugWindow : public CDebugWindow {
 public:
  CArm7DebugWindow() = default;
  ~CArm7DebugWindow() override;

  int Create(CArm7* cpu, const char* caption, int x, int y, int width, int height);
  void Destroy() override;
  void Paint() override;
  void Scroll(int lines) override { top_ += 4u * static_cast<uint32_t>(lines); }
  void OnShow() override;
  void OnRefresh() override;
  void OnKey(int key) override;
  void Tick() override;

  void EnterStepMode();
  void SetBreakpoint(uint32_t address);
  void SetFastBreakpoint(uint32_t address);
  void ExecuteCommand(const char* text);
  // A run reached the breakpoint: this window and the SH-4's stop.
  void BreakpointReached();
  // The host closes the window: step mode, hidden.
  void Close();

  TArm7DebugMode mode() const { return mode_; }
  uint32_t top() const { return top_; }
  // Where a run stops (kArm7NoStop: nowhere).
  uint32_t breakpoint() const { return breakpoint_; }
  CArm7RegisterWindow* registers() const { return registers_.get(); }
  CArm7* cpu() const { return cpu_; }

 private:
  CArm7* cpu_ = nullptr;
  std::unique_ptr<CArm7RegisterWindow> registers_;
  TArm7DebugMode mode_ = E_ARM7_DEBUG_STEP;
  uint32_t top_ = 0;
  uint32_t breakpoint_ = 0xFFFFFFFF;
};

// The open ARM7 debugger, or null; the host sets it.
extern CArm7DebugWindow* g_activeArm7Debugger;
