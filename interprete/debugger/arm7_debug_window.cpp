/*
 * A debugger window for the ARM7 sound CPU: it lists disassembly around the CPU's next
 * instruction, keeps a register window beside it, and switches between three modes. F10
 * single-steps, F5 and the G command run to a stop address checked before each instruction, and
 * Ctrl+F5 and the F command run faster over machine slices. Each Tick advances the current mode
 * and calls BreakpointReached when the stop address comes up, which returns this window and the
 * SH-4 debugger to step mode. While the ARM7 runs, the SH-4 debugger, reached through
 * g_activeSh4Debugger, is given the stop address 0xFFFFFFFF.
 */
#include "debugger/arm7_debug_window.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "debugger/arm_disasm.h"
#include "debugger/sh4_debug_window.h"
#include "machine/time_slice.h"
#include "memory/memory_map.h"
#include "sh4/sh4.h"
#include "sound/arm7.h"

// The active ARM7 window, or null; Destroy clears it only when it points at this window.
CArm7DebugWindow* g_activeArm7Debugger = nullptr;

namespace {

constexpr int kCommandSize = 512;

}  // namespace

CArm7DebugWindow::~CArm7DebugWindow() { CArm7DebugWindow::Destroy(); }

// The listing starts at the next instruction; EnterStepMode later centres it.
int CArm7DebugWindow::Create(CArm7* cpu, const char* caption, int x, int y, int width, int height) {
  CDebugWindow::Create(caption, x, y, width, height);
  cpu_ = cpu;
  top_ = cpu->nextPC;
  mode_ = E_ARM7_DEBUG_STEP;
  breakpoint_ = kArm7NoStop;
  return 0;
}

void CArm7DebugWindow::Destroy() {
  if (!created()) return;
  registers_.reset();
  if (g_activeArm7Debugger == this) g_activeArm7Debugger = nullptr;
  CDebugWindow::Destroy();
}

// Each show builds a new register window, replacing any earlier one.
void CArm7DebugWindow::OnShow() {
  registers_ = std::make_unique<CArm7RegisterWindow>();
  // Beside the SH-4 window's register view, which sits at (600, 200).
  registers_->Create(cpu_, "registers arm7", 920, 200, 170, 300);
  registers_->Show();
  EnterStepMode();
  Refresh();
  Focus();
}

void CArm7DebugWindow::OnRefresh() {
  if (registers_) registers_->Refresh();
}

void CArm7DebugWindow::Paint() {
  char line[kArmDisasmLineSize];
  for (int i = 0; i < VisibleLines(); ++i) {
    // Lines are 4 bytes apart in both states: in Thumb state each shows the
    // first halfword of its step.
    const uint32_t address = top_ + 4u * static_cast<uint32_t>(i);
    // Addresses past sound RAM show Unknown, including those that wrapped below zero when the
    // listing was centred near address 0.
    if (address >= kWaveRamSize)
      snprintf(line, sizeof line, "Unknown");
    else if (cpu_->flags.armState)
      DisassembleArm(address, line, sizeof line, kArmDisasmAddress);
    else
      DisassembleThumb(address, line, sizeof line, kArmDisasmAddress);
    DrawCell(0, i, line, 0, address == cpu_->nextPC ? kDebugGreen : 0);
  }
}

void CArm7DebugWindow::EnterStepMode() {
  mode_ = E_ARM7_DEBUG_STEP;
  // With 20 visible lines and nextPC 0x100, top is 0x100 - 40 = 0xD8; for a nextPC below 40 the
  // unsigned value wraps.
  top_ = cpu_->nextPC - 4u * static_cast<uint32_t>(VisibleLines() / 2);
  SetTitle("DEBUG Arm7 StepOver");
}

void CArm7DebugWindow::SetBreakpoint(uint32_t address) {
  SetTitle("DEBUG Arm7 Breakpoint");
  mode_ = E_ARM7_DEBUG_BREAKPOINT;
  breakpoint_ = address;
  // The SH-4 runs alongside, to no address of its own.
  if (g_activeSh4Debugger) g_activeSh4Debugger->SetBreakpoint(0xFFFFFFFF);
}

void CArm7DebugWindow::SetFastBreakpoint(uint32_t address) {
  SetTitle("DEBUG Arm7 Fast Breakpoint");
  mode_ = E_ARM7_DEBUG_FAST_BREAKPOINT;
  // Outside sound RAM: a run until F10.
  breakpoint_ = address < kWaveRamSize ? address : kArm7NoStop;
  if (g_activeSh4Debugger) g_activeSh4Debugger->SetFastBreakpoint(0xFFFFFFFF);
}

void CArm7DebugWindow::BreakpointReached() {
  EnterStepMode();
  Refresh();
  // The SH-4 debugger returns to step mode too, unless it already is in it.
  if (g_activeSh4Debugger && g_activeSh4Debugger->mode() != E_SH4_DEBUG_STEP) {
    g_activeSh4Debugger->EnterStepMode();
    g_activeSh4Debugger->Refresh();
  }
}

void CArm7DebugWindow::Close() {
  EnterStepMode();
  Hide();
  if (registers_) registers_->Hide();
}

void CArm7DebugWindow::OnKey(int key) {
  if (key == E_DEBUG_KEY_ENTER) {
    char text[kCommandSize] = "";
    if (EditTextBox(text, sizeof text, "edit text", 0, 0, 150, 80)) ExecuteCommand(text);
    return;
  }
  // In step mode F10 steps one instruction, with the registers snapshotted first; in either
  // breakpoint mode it only ends the run and recentres.
  if (key == E_DEBUG_KEY_F10) {
    if (mode_ == E_ARM7_DEBUG_STEP) {
      if (registers_) registers_->Snapshot();
      if (cpu_->running == 1) cpu_->Step();
    }
    EnterStepMode();
    Refresh();
    return;
  }
  // Runs start only from step mode: Ctrl+F5 runs fast and stops at address 0, and F5 alone runs
  // with no stop address until F10.
  if (key == E_DEBUG_KEY_F5 && mode_ == E_ARM7_DEBUG_STEP) {
    if (ctrlHeld())
      SetFastBreakpoint(0);
    else
      SetBreakpoint(kArm7NoStop);
  }
}

void CArm7DebugWindow::ExecuteCommand(const char* text) {
  char line[kCommandSize];
  snprintf(line, sizeof line, "%s", text);
  size_t length = 0;
  for (char* p = line; *p; ++p, ++length) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  // A command is a letter, a space and a hex address, in either case: "g 1a0" becomes "G 1A0" and
  // stops at 0x1A0; shorter text or no space is ignored.
  if (length < 3 || line[1] != ' ') return;
  char* end;
  const uint32_t address = static_cast<uint32_t>(strtoul(line + 2, &end, 16));
  if (end == line + 2) return;  // no digits: no address
  switch (line[0]) {
    case 'D':
      // The SH-4 debugger's memory view shows the address as the SH-4 sees sound RAM.
      if (g_activeSh4Debugger) g_activeSh4Debugger->ShowMemory(address | kArm7SoundRamOnSh4);
      break;
    case 'G':
      cpu_->breakpoint = address;
      SetBreakpoint(address);
      break;
    case 'F':
      SetFastBreakpoint(address);
      cpu_->breakpoint = address;
      break;
    default: break;
  }
}

void CArm7DebugWindow::Tick() {
  switch (mode_) {
    case E_ARM7_DEBUG_BREAKPOINT:
      // The check comes before each step, so the run stops with the breakpoint as nextPC, before
      // that instruction runs.
      if (cpu_->nextPC == breakpoint_)
        BreakpointReached();
      else if (cpu_->running == 1)
        cpu_->Step();
      break;
    case E_ARM7_DEBUG_FAST_BREAKPOINT: {
      // The ARM7 runs its share of a machine slice, after the SH-4's part
      // and the tick, as on either engine.
      bool reached = false;
      // The whole machine slice runs only when this window's CPU is the machine's ARM7; otherwise
      // the ARM7 runs alone for one tick's cycles.
      if (g_sh4 && g_arm7 == cpu_) {
        RunMachineSlice(breakpoint_, &reached);
        g_sh4->stopCode = E_STOP_NONE;  // the SH-4's stops end nothing here
      } else {
        reached = cpu_->running == 1 && cpu_->RunUntil(kArm7CyclesPerTick, breakpoint_);
      }
      if (reached) BreakpointReached();
      break;
    }
    case E_ARM7_DEBUG_STEP: break;
  }
}
