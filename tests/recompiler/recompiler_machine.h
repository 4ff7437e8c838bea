// A guest machine (fresh memory map and CPU, and the parts asked for) with
// the recompiler built for its CPU, for tests that run generated code.
//
// Only one may exist at a time.  The recompiler is the process's one
// g_recompiler: the machine build makes it for this machine's CPU, the
// machine's reset tears it down so that the next user builds it again for
// its own CPU (its generated code holds the CPU's field addresses).  A watchdog of the
// CPU time used ends the test program if a run hangs.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"
#include "support/guest_runner.h"
#include "support/hang_guard.h"
#include "sh4/sh4.h"

// Calls generated code at `code` with EAX = code, as the dispatcher calls a
// block (recompiler_machine.cpp).
extern "C" void CallBlockWithEax(const uint8_t* code);

class CRecompilerMachine : public CGuestMachine {
 public:
  // `config` with the recompiler as its engine.
  explicit CRecompilerMachine(unsigned watchdogSeconds = 600,
                              const TMachineConfig& config = GuestMachineConfig())
      : CGuestMachine(WithRecompiler(config)),
        // A hang guard, no speed goal: CPU seconds, generous for qemu-i386.
        watchdog_(watchdogSeconds, "a run of generated code") {}
  explicit CRecompilerMachine(const TMachineConfig& config)
      : CRecompilerMachine(600, config) {}

  // One dispatcher turn without the tick: pc = `pc`, the block there
  // compiled when missing, then called.
  void RunBlockAt(uint32_t pc);

  // Runs frames until `done` holds after one, at most `maxFrames`; returns
  // the frames run.
  template <typename TDone>
  uint32_t RunFramesUntil(TDone done, uint32_t maxFrames) {
    uint32_t frames = 0;
    while (frames < maxFrames) {
      g_recompiler.Run();
      ++frames;
      if (done()) break;
    }
    return frames;
  }

 private:
  static TMachineConfig WithRecompiler(TMachineConfig config) {
    config.engine = E_ENGINE_RECOMPILER;
    return config;
  }

  CCpuWatchdog watchdog_;
};

// Makes the instruction kinds of `opcodes` run through their interpreter
// handlers again (a branch through its handler, which ends the block), for
// tests that watch the handlers or a one-turn exit.  Init restores the table.
inline void RunThroughHandlers(const CSh4* cpu, std::initializer_list<uint16_t> opcodes) {
  for (uint16_t op : opcodes) {
    const int slot = cpu->decodeTable[op];
    g_recompiler.translators[slot] = Sh4TranslatorOf(slot) == E_SH4_TRANSLATE_BRANCH
                                         ? &CRecompiler::EmitBranchThroughHandler
                                         : &CRecompiler::EmitHandlerFallback;
  }
}

// The host registers the integer cache hands out, in its order.
const int kCacheRegs[6] = {E_X86_ECX, E_X86_EDX, E_X86_EBX, E_X86_EBP, E_X86_ESI, E_X86_EDI};

// Starts a routine in the code buffer of g_recompiler: a node of `kind`, the
// dynamic cache empty.  Returns the routine's code.
inline uint8_t* BeginRoutine(TBlockKind kind) {
  CRecompiler& r = g_recompiler;
  r.FlushCodeCacheIfFull();
  TBlockNode* node = r.AllocateBlockNode();
  node->kind = kind;
  r.loopMode = 0;
  r.region = nullptr;
  r.intCache = r.dynamicIntCache;
  r.intCache->BeginRegion(nullptr, 0);
  r.labelMap.clear();
  return r.codeBuffer + node->codeOffset;
}
