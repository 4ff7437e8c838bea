// The SH-4's queue of interrupt requests and their acceptance.
//
// Devices request an interrupt by its INTEVT code.  The queue keeps at most
// one request per code, highest level first and, among equal levels, in order
// of arrival.  A request is accepted when the CPU can take it: never between
// a delayed branch and its slot, not while SR.BL blocks it (unless the CPU
// sleeps), and only above SR.IMASK.  A system-bus request whose level has
// no pending bit left is dropped when it reaches the front.  Only interrupts
// are modelled; the CPU raises no exceptions.
#include <algorithm>

#include "memory/asic_interrupts.h"
#include "memory/memory_map.h"
#include "sh4/mapped_io.h"
#include "sh4/sh4.h"
#include "sh4/sh4_intc.h"

namespace {

constexpr size_t kMaxQueuedRequests = 60;
constexpr uint32_t kSrBl = 0x10000000;
// MD, RB and BL: privileged mode, register bank 1, further interrupts
// blocked.
constexpr uint32_t kSrInterruptEntry = 0x70000000;
constexpr uint32_t kInterruptVectorOffset = 0x600;

}  // namespace

int CSh4::RaiseInterrupt(uint32_t code) {
  uint32_t level = g_sh4Intc.GetPriority(code);
  // A source whose priority field is 0 is not taken; the request is lost
  // even if the field is raised later.
  if (level == 0) return 0;
  irqPending = 1;
  for (const TSh4IrqRequest& q : irqQueue)
    if (q.code == code) return 0;
  if (irqQueue.size() >= kMaxQueuedRequests) return 1;
  // The queue is kept sorted, so placing the request after every request of
  // its level or higher is the same as appending it and sorting stably.
  auto at = std::find_if(irqQueue.begin(), irqQueue.end(),
                         [level](const TSh4IrqRequest& q) { return q.level < level; });
  irqQueue.insert(at, TSh4IrqRequest{code, level});
  return 0;
}

void CSh4::CheckInterrupts() {
  if (delayPending || irqQueue.empty()) return;
  // A sleeping CPU wakes up for an interrupt even with BL set.
  if (!sleeping && (sr & kSrBl)) return;
  // The system bus queues its level again at every tick while a status bit
  // is set, so a request may outlive the bit that the guest's handler has
  // since cleared: such a request is dropped, not taken a second time.
  while (AsicRequestWithdrawn(irqQueue.front().code)) {
    irqQueue.pop_front();
    if (irqQueue.empty()) return;
  }
  const TSh4IrqRequest front = irqQueue.front();
  uint32_t imask = (sr >> 4) & 15;
  if (front.level <= imask) return;

  sleeping = 0;
  irqQueue.pop_front();

  MergeTIntoSR();
  spc = pc;
  ssr = sr;
  sgr = r[15];
  sr |= kSrInterruptEntry;
  UpdateSR();

  // The handler reads the cause from INTEVT in the on-chip register block;
  // the store takes the guest's path there, through the page tables.
  Write32(kIntevtAddress, front.code);

  SetPC(vbr + kInterruptVectorOffset);
  irqPending = 0;
}

void GENERATED_CALLABLE Sh4CheckInterrupts() {
  if (g_sh4) g_sh4->CheckInterrupts();
}
