// The SH-4 debugger: the disassembly around the PC, a register and a memory
// view, and five ways of running the processor:
//   step            F10 executes one instruction
//   breakpoint      a traced run, one instruction per tick, to an address
//                   (F5, "G address"), keeping the last ten PCs
//   back trace      after a traced run met an undecodable instruction: B
//                   walks the PCs that led there
//   fast breakpoint interpreter slices with the ARM7 beside them, to a
//                   breakpoint opcode patched into RAM (Ctrl+F5, F8 step
//                   over, "F address")
//   DYNAREC         the recompiler, one frame per tick (F6)
// F10 returns to step mode from any run.  The patched breakpoint is one record
// (where, the halfword it replaced, whether it is in RAM now): it is put back
// before another is planted and at every change of mode, so RAM never keeps
// a stray breakpoint opcode nor gets a stale halfword.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>

#include "debugger/debug_window.h"
#include "debugger/sh4_disasm.h"
#include "debugger/sh4_memory_window.h"
#include "debugger/sh4_register_window.h"

class CSh4;

enum TSh4DebugMode : uint32_t {
  E_SH4_DEBUG_STEP = 0,
  E_SH4_DEBUG_BREAKPOINT = 1,
  E_SH4_DEBUG_BACK_TRACE = 2,
  E_SH4_DEBUG_FAST_BREAKPOINT = 3,
  E_SH4_DEBUG_DYNAREC = 4,
};

// A halfword that no instruction matches: the interpreter stops on it.
constexpr uint16_t kSh4BreakpointOpcode = 0x004B;
constexpr size_t kSh4BackTraceDepth = 10;

class CSh4DebugWindow : public CDebugWindow {
 public:
  CSh4DebugWindow() = default;
  ~CSh4DebugWindow() override;

  int Create(CSh4* cpu, const char* caption, int x, int y, int width, int height);
  void Destroy() override;
  void Paint() override;
  void Scroll(int lines) override { top_ += 2u * static_cast<uint32_t>(lines); }
  void OnShow() override;
  void OnRefresh() override;
  void OnKey(int key) override;
  void Tick() override;

  void ShowMemory(uint32_t address);
  void EnterStepMode();
  void SetBreakpoint(uint32_t address);
  void SetFastBreakpoint(uint32_t address);
  void RestoreBreakpoint();
  void EnterBackTrace();
  void EnterDynarecMode();
  void ExecuteCommand(const char* text);
  // The host closes the window: the machine is left in step mode with RAM
  // as the program has it, and the window hidden.
  void Close();

  TSh4DebugMode mode() const { return mode_; }
  uint32_t top() const { return top_; }
  uint32_t shownEntry() const { return shownEntry_; }
  uint32_t breakpoint() const { return breakpoint_; }
  const std::deque<uint32_t>& backTrace() const { return backTrace_; }
  bool breakpointPlanted() const { return planted_; }
  CSh4RegisterWindow* registers() const { return registers_.get(); }
  CSh4MemoryWindow* memory() const { return memory_.get(); }
  CSh4* cpu() const { return cpu_; }

 private:
  void PlantBreakpoint(uint32_t address);
  void SingleStep();
  // Lines from the top to the middle of the listing, in bytes.
  uint32_t HalfPage() const { return 2u * static_cast<uint32_t>(VisibleLines() / 2); }
  void ShowBackTraceEntry(uint32_t address);
  void TickBreakpoint();
  void TickFastBreakpoint();

  CSh4* cpu_ = nullptr;
  std::unique_ptr<CSh4Disasm> disasm_;
  std::unique_ptr<CSh4RegisterWindow> registers_;
  std::unique_ptr<CSh4MemoryWindow> memory_;
  TSh4DebugMode mode_ = E_SH4_DEBUG_STEP;
  uint32_t top_ = 0;
  std::deque<uint32_t> backTrace_;  // newest first
  uint32_t shownEntry_ = 0;
  // Where a run stops: the PC of a traced run, the planted address of a
  // fast one (0 or 0xFFFFFFFF: none).
  uint32_t breakpoint_ = 0;
  // The breakpoint opcode in RAM: where, and the halfword it replaced.
  bool planted_ = false;
  uint32_t plantedAddress_ = 0;
  uint16_t savedOpcode_ = 0;
};

// The open SH-4 debugger, or null; the host sets it.
extern CSh4DebugWindow* g_activeSh4Debugger;
