// Instruction handlers of the interpreter.
//
// A handler is a thiscall function taking the CPU object, the opcode and its
// descriptor; its address sits in CSh4::handlers at the descriptor's slot, and
// generated code calls it there as well.  Every handler advances pc itself: by
// 2 for an ordinary instruction, to the target for a taken non-delayed branch,
// by 2 to the delay slot for a delayed branch (setting delayTarget and
// delayPending); SLEEP moves on to the next instruction as well, so that an
// interrupt taken while sleeping returns after it.
#pragma once
#include "sh4/sh4.h"

#define SH4_HANDLER(name)                                        \
  void HANDLER_THISCALL name(CSh4* cpu, uint32_t op,             \
                             const TSh4OpDesc* desc)

// Each family stores its handlers at their slots of `slots` (256 entries).
void Sh4InstallIntegerHandlers(Sh4Handler* slots);  // integer, logic, shift, branch
void Sh4InstallMemoryHandlers(Sh4Handler* slots);   // loads, stores, control registers
void Sh4InstallFloatHandlers(Sh4Handler* slots);    // floating point
