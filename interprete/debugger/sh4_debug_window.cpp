#include "debugger/sh4_debug_window.h"

#include <cstdio>
#include <cstring>

#include "debugger/arm7_debug_window.h"
#include "debugger/sh4_debug_command.h"
#include "machine/time_slice.h"
#include "memory/memory_map.h"
#include "platform/close_request.h"
#include "pvr/renderer.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"
#include "sh4/sh4_fetch.h"
#include "sound/arm7.h"

CSh4DebugWindow* g_activeSh4Debugger = nullptr;

namespace {

constexpr uint32_t kNoBreakpoint = 0xFFFFFFFF;
// Interpreter slices of one fast-run tick.
constexpr int kFastSlicesPerTick = 2000;

bool IsBreakpointAddress(uint32_t address) { return address != 0 && address != kNoBreakpoint; }

uint16_t LoadHalf(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

void StoreHalf(uint8_t* p, uint16_t v) { memcpy(p, &v, sizeof v); }

}  // namespace

CSh4DebugWindow::~CSh4DebugWindow() { CSh4DebugWindow::Destroy(); }

int CSh4DebugWindow::Create(CSh4* cpu, const char* caption, int x, int y, int width, int height) {
  CDebugWindow::Create(caption, x, y, width, height);
  cpu_ = cpu;
  breakpoint_ = 0;
  disasm_ = std::make_unique<CSh4Disasm>();
  disasm_->Init(cpu);
  top_ = cpu->pc;
  mode_ = E_SH4_DEBUG_STEP;
  return 0;
}

void CSh4DebugWindow::Destroy() {
  if (!created()) return;
  RestoreBreakpoint();
  // The trace runs only with a debugger to read it.
  if (disasm_) {
    disasm_->End();
    g_sh4TraceOn = 0;
  }
  disasm_.reset();
  registers_.reset();
  memory_.reset();
  backTrace_.clear();
  if (g_activeSh4Debugger == this) g_activeSh4Debugger = nullptr;
  CDebugWindow::Destroy();
}

void CSh4DebugWindow::OnShow() {
  registers_ = std::make_unique<CSh4RegisterWindow>();
  registers_->Create(cpu_, "registers", 600, 200, 310, 300);
  registers_->Show();
  memory_ = std::make_unique<CSh4MemoryWindow>();
  memory_->Create(cpu_, "memory", 600, 400, 420, 300);
  memory_->Show();
  memory_->SetAddress(0x8CFFFFCC);
  EnterStepMode();
  Refresh();
  Focus();
}

void CSh4DebugWindow::OnRefresh() {
  if (registers_) registers_->Refresh();
  if (memory_) memory_->Refresh();
}

void CSh4DebugWindow::ShowMemory(uint32_t address) {
  if (memory_) memory_->SetAddress(address);
}

void CSh4DebugWindow::Paint() {
  const uint32_t barAt = mode_ == E_SH4_DEBUG_BACK_TRACE ? shownEntry_ : cpu_->pc;
  char line[16 + kSh4DisasmTextSize];
  char text[kSh4DisasmTextSize];
  for (int i = 0; i < VisibleLines(); ++i) {
    const uint32_t address = top_ + 2u * static_cast<uint32_t>(i);
    disasm_->Disassemble(FetchOpcodeQuietly(cpu_, address), text, address);
    snprintf(line, sizeof line, "%8X %s", address, text);
    DrawCell(0, i, line, 0, address == barAt ? kDebugGreen : 0);
  }
}

// --- modes and the breakpoint ----------------------------------------------

void CSh4DebugWindow::EnterStepMode() {
  RestoreBreakpoint();
  mode_ = E_SH4_DEBUG_STEP;
  breakpoint_ = 0;
  top_ = cpu_->pc - HalfPage();
  char title[48];
  snprintf(title, sizeof title, "DEBUG StepOver (%u)", cpu_->frameCycles);
  SetTitle(title);
}

void CSh4DebugWindow::SetBreakpoint(uint32_t address) {
  RestoreBreakpoint();
  SetTitle("DEBUG Breakpoint");
  mode_ = E_SH4_DEBUG_BREAKPOINT;
  backTrace_.clear();
  breakpoint_ = address;
}

void CSh4DebugWindow::SetFastBreakpoint(uint32_t address) {
  RestoreBreakpoint();
  SetTitle("DEBUG Fast Breakpoint");
  mode_ = E_SH4_DEBUG_FAST_BREAKPOINT;
  // An address outside RAM (or none) makes a run until the interpreter stops.
  breakpoint_ = 0;
  if (IsBreakpointAddress(address) && RamPointer(address)) {
    breakpoint_ = address;
    PlantBreakpoint(address);
  }
}

void CSh4DebugWindow::PlantBreakpoint(uint32_t address) {
  uint8_t* p = RamPointer(address);
  if (!p) return;
  if (planted_ && plantedAddress_ == address) {
    // Still there: nothing to do.  Overwritten by the program: keep what it
    // wrote as the halfword to put back.
    if (LoadHalf(p) == kSh4BreakpointOpcode) return;
  } else {
    RestoreBreakpoint();
  }
  savedOpcode_ = LoadHalf(p);
  plantedAddress_ = address;
  planted_ = true;
  StoreHalf(p, kSh4BreakpointOpcode);
}

void CSh4DebugWindow::RestoreBreakpoint() {
  if (!planted_) return;
  planted_ = false;
  // Only a halfword that still is the breakpoint opcode is ours to replace.
  if (uint8_t* p = RamPointer(plantedAddress_))
    if (LoadHalf(p) == kSh4BreakpointOpcode) StoreHalf(p, savedOpcode_);
}

void CSh4DebugWindow::EnterBackTrace() {
  SetTitle("DEBUG BackTrace");
  mode_ = E_SH4_DEBUG_BACK_TRACE;
}

void CSh4DebugWindow::EnterDynarecMode() {
  RestoreBreakpoint();
  SetTitle("DYNAREC");
  mode_ = E_SH4_DEBUG_DYNAREC;
}

void CSh4DebugWindow::Close() {
  EnterStepMode();
  Hide();
  if (registers_) registers_->Hide();
  if (memory_) memory_->Hide();
}

void CSh4DebugWindow::ShowBackTraceEntry(uint32_t address) {
  shownEntry_ = address;
  top_ = address - HalfPage();
  Refresh();
}

// --- keys and commands --------------------------------------------------------

void CSh4DebugWindow::SingleStep() {
  if (registers_) registers_->Snapshot();
  cpu_->DebugStep();
  cpu_->stopCode = E_STOP_NONE;  // a stop ends nothing in step mode
  EnterStepMode();
  Refresh();
}

void CSh4DebugWindow::OnKey(int key) {
  if (key == E_DEBUG_KEY_ENTER) {
    char text[kSh4CommandSize] = "";
    if (EditTextBox(text, sizeof text, "edit text", 0, 0, 150, 80)) ExecuteCommand(text);
    return;
  }
  if (key == E_DEBUG_KEY_B) {
    if (mode_ == E_SH4_DEBUG_BACK_TRACE && !backTrace_.empty()) {
      ShowBackTraceEntry(backTrace_.front());
      backTrace_.pop_front();
    }
    return;
  }
  if (key == E_DEBUG_KEY_F10) {
    switch (mode_) {
      case E_SH4_DEBUG_STEP: SingleStep(); break;
      case E_SH4_DEBUG_BREAKPOINT:
      case E_SH4_DEBUG_FAST_BREAKPOINT:
      case E_SH4_DEBUG_DYNAREC:
        EnterStepMode();
        Refresh();
        break;
      case E_SH4_DEBUG_BACK_TRACE: break;  // left only by "G" or "F"
    }
    return;
  }
  if (mode_ != E_SH4_DEBUG_STEP) return;
  switch (key) {
    case E_DEBUG_KEY_F5:
      if (ctrlHeld()) {
        // A fast run until the interpreter stops.
        SetFastBreakpoint(kNoBreakpoint);
      } else {
        // A traced run until a stop: the PC is never odd.
        SetBreakpoint(0x23);
      }
      break;
    case E_DEBUG_KEY_F6: EnterDynarecMode(); break;
    case E_DEBUG_KEY_F8: {
      // Step over: a breakpoint after the instruction (after its delay slot
      // for a delayed branch).  Where that cannot be known or planted, one
      // step.
      const uint32_t pc = cpu_->pc;
      const TSh4OpDesc* desc = RamPointer(pc) ? cpu_->GetDescriptor(FetchOpcodeQuietly(cpu_, pc)) : nullptr;
      const uint32_t next = desc ? pc + ((desc->flags & E_OP_DELAYED) ? 4 : 2) : 0;
      if (desc && RamPointer(next))
        SetFastBreakpoint(next);
      else
        SingleStep();
      break;
    }
    default: break;
  }
}

void CSh4DebugWindow::ExecuteCommand(const char* text) {
  const TSh4DebugCommand command = ParseSh4DebugCommand(text);
  switch (command.kind) {
    case E_SH4_COMMAND_SET_REGISTER:
      cpu_->SetReg(command.reg, command.value);
      if (registers_) registers_->Refresh();
      break;
    case E_SH4_COMMAND_SHOW_MEMORY: ShowMemory(command.value); break;
    case E_SH4_COMMAND_BREAKPOINT: SetBreakpoint(command.value); break;
    case E_SH4_COMMAND_FAST_BREAKPOINT: SetFastBreakpoint(command.value); break;
    case E_SH4_COMMAND_TRACE: g_sh4TraceOn = g_sh4TraceOn ? 0 : 1; break;
    case E_SH4_COMMAND_PATCH:
      if (g_recompiler.initialised) g_recompiler.ResetCodeCacheAndPatch();
      break;
    case E_SH4_COMMAND_DRAW_LISTS:
      // The renderer flips the drawing of the display lists after its next
      // render.
      g_drawListsToggle = 1;
      break;
    case E_SH4_COMMAND_NONE: break;
  }
}

// --- runs ---------------------------------------------------------------------

void CSh4DebugWindow::Tick() {
  switch (mode_) {
    case E_SH4_DEBUG_BREAKPOINT: TickBreakpoint(); break;
    case E_SH4_DEBUG_FAST_BREAKPOINT: TickFastBreakpoint(); break;
    case E_SH4_DEBUG_DYNAREC:
      if (g_recompiler.initialised) g_recompiler.Run();
      break;
    case E_SH4_DEBUG_STEP:
    case E_SH4_DEBUG_BACK_TRACE: break;
  }
}

void CSh4DebugWindow::TickBreakpoint() {
  if (cpu_->pc == breakpoint_) {
    EnterStepMode();
    Refresh();
    return;
  }
  const uint32_t status = cpu_->DebugStep();
  if (status == E_STOP_UNDECODABLE) {
    cpu_->stopCode = E_STOP_NONE;
    EnterBackTrace();
    // Stopped before any PC was kept: the bar goes on the PC itself.
    if (backTrace_.empty()) {
      ShowBackTraceEntry(cpu_->pc);
    } else {
      ShowBackTraceEntry(backTrace_.front());
      backTrace_.pop_front();
    }
  } else if (status != E_STOP_NONE) {
    cpu_->stopCode = E_STOP_NONE;
    EnterStepMode();
    Refresh();
  } else {
    backTrace_.push_front(cpu_->pc);
    if (backTrace_.size() > kSh4BackTraceDepth) backTrace_.pop_back();
  }
}

void CSh4DebugWindow::TickFastBreakpoint() {
  // A request to end the program ends the run at the next slice, as it
  // ends the recompiler's frame.
  for (int slice = 0; slice < kFastSlicesPerTick && !CloseRequested(); ++slice) {
    // A fast run of the ARM7 debugger stops at its breakpoint here too.
    CArm7DebugWindow* arm7 = g_activeArm7Debugger;
    const uint32_t stopAt = arm7 && arm7->mode() == E_ARM7_DEBUG_FAST_BREAKPOINT ? arm7->breakpoint() : kArm7NoStop;
    bool reached = false;
    const uint32_t status = RunMachineSlice(stopAt, &reached);
    if (status == E_STOP_NONE) {
      // The program may have loaded new code over the breakpoint.
      if (IsBreakpointAddress(breakpoint_)) PlantBreakpoint(breakpoint_);
      if (g_arm7) g_arm7->status = 0;
      if (reached && arm7) {
        arm7->BreakpointReached();  // puts this window in step mode too
        return;
      }
      continue;
    }
    // A stop of the SH-4 ends the ARM7 debugger's run as well.
    if (g_activeArm7Debugger) {
      g_activeArm7Debugger->EnterStepMode();
      g_activeArm7Debugger->Refresh();
    }
    cpu_->stopCode = E_STOP_NONE;
    const bool atBreakpoint = planted_ && cpu_->pc == plantedAddress_ &&
                              FetchOpcodeQuietly(cpu_, cpu_->pc) == kSh4BreakpointOpcode;
    if (status != E_STOP_UNDECODABLE || atBreakpoint) {
      EnterStepMode();  // puts the breakpoint's halfword back
      Refresh();
    } else {
      RestoreBreakpoint();
      EnterBackTrace();
      ShowBackTraceEntry(cpu_->pc);
    }
    return;
  }
}
