/*
 * Keeps two fixed tables of up to eight ticks each, filled front to back. A run stops at the first
 * empty slot. Frame ticks run only after both frame counters have been incremented, so they see
 * the new count.
 */
#include "memory/machine_ticks.h"

#include "platform/message_box.h"

namespace {

// A handful of devices join each list: a fixed table, run without a branch
// per device kind.
constexpr int kMaxTicks = 8;
TMachineTick g_sliceTicks[kMaxTicks] = {};
TMachineTick g_frameTicksList[kMaxTicks] = {};

void Add(TMachineTick (&list)[kMaxTicks], TMachineTick tick, const char* which) {
  for (TMachineTick& slot : list) {
    // A tick that is already present keeps its first position; a ninth distinct tick calls
    // FatalError.
    if (slot == tick) return;
    if (!slot) {
      slot = tick;
      return;
    }
  }
  FatalError(which);
}

bool Holds(const TMachineTick (&list)[kMaxTicks], TMachineTick tick) {
  // A null query would match any empty slot, so it answers false.
  for (TMachineTick slot : list)
    if (slot == tick) return tick != nullptr;
  return false;
}

void Run(const TMachineTick (&list)[kMaxTicks]) {
  for (TMachineTick tick : list) {
    if (!tick) return;
    tick();
  }
}

}  // namespace

uint32_t g_guestFramesSinceRender = 0;
uint32_t g_frameTicks = 0;

void AddSliceTick(TMachineTick tick) { Add(g_sliceTicks, tick, "machine: too many slice ticks"); }
void AddFrameTick(TMachineTick tick) { Add(g_frameTicksList, tick, "machine: too many frame ticks"); }

void ClearMachineTicks() {
  for (TMachineTick& slot : g_sliceTicks) slot = nullptr;
  for (TMachineTick& slot : g_frameTicksList) slot = nullptr;
}

bool InSliceTicks(TMachineTick tick) { return Holds(g_sliceTicks, tick); }
bool InFrameTicks(TMachineTick tick) { return Holds(g_frameTicksList, tick); }

void RunSliceTicks() { Run(g_sliceTicks); }
void RunFrameTicks() {
  ++g_guestFramesSinceRender;
  ++g_frameTicks;
  Run(g_frameTicksList);
}
