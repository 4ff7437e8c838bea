/*
 * Fills the memory layer's CPU port with SH-4 entry points: callbacks that forward to g_sh4 or
 * answer 0 without one, DMA hooks on g_sh4Dmac, and a table of on-chip memory regions with their
 * handler sets. The region count comes from the table's size, so a new row needs no other change.
 */
#include "sh4/sh4_cpu_port.h"

#include "sh4/mapped_io.h"
#include "sh4/operand_cache_ram.h"
#include "sh4/sh4.h"
#include "sh4/sh4_dmac.h"
#include "sh4/store_queues.h"
#include "sh4/utlb.h"

namespace {

// Only the debugger's run loop looks at the stop code; the emulation goes on.
void SignalUnmapped() {
  if (g_sh4) g_sh4->stopCode = E_STOP_TRAP;
}

void RaiseInterrupt(uint32_t code) {
  if (g_sh4) g_sh4->RaiseInterrupt(code);
}

uint32_t FrameCycles() { return g_sh4 ? g_sh4->frameCycles : 0; }

uint32_t Pc() { return g_sh4 ? g_sh4->pc : 0; }

// The registers, the store queues among them, and the UTLB arrays.
void ResetOnChip() {
  MappedIo::Reset();
  Utlb::Reset();
}

// Masking with 3 keeps the index inside the four channels; channel 5, for example, reads sar[1].
uint32_t DmaSource(uint32_t channel) { return g_sh4Dmac.sar[channel & 3]; }

void EndDmaTransfer(uint32_t channel) { g_sh4Dmac.EndTransfer(channel); }

void WaitForBus(uint32_t cycles) {
  if (g_sh4) g_sh4->WaitForBus(cycles);
}

// Each row pairs a handler set with an inclusive address range; the store queues, for example,
// take 0xE0000000 through 0xE3FFFFFF.
const TCpuRegion kOnChipMemories[] = {
    {&OperandCacheRam::kHandlers, 0x7C000000, 0x7FFFFFFF},
    {&StoreQueues::kHandlers, 0xE0000000, 0xE3FFFFFF},
    {&Utlb::kAddressArrayHandlers, 0xF6000000, 0xF6FFFFFF},
    {&Utlb::kDataArrayHandlers, 0xF7000000, 0xF7FFFFFF},
};

}  // namespace

const TCpuPort kSh4CpuPort = {SignalUnmapped,
                               RaiseInterrupt,
                               FrameCycles,
                               Pc,
                               &MappedIo::kHandlers,
                               ResetOnChip,
                               kOnChipMemories,
                               sizeof kOnChipMemories / sizeof kOnChipMemories[0],
                               DmaSource,
                               EndDmaTransfer,
                               WaitForBus};
