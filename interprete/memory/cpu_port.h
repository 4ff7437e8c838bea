// What the memory layer asks of the CPU that drives it.
//
// The region handlers and the system-bus tick need five things from the
// processor: to be told that an access reached a page nothing claims, to
// queue an interrupt, the cycle count of the current frame (for the raster
// line), the program counter (for log lines) and to make it wait while a bulk
// transfer holds its bus.  The page tables also map the processor's own
// on-chip register block, which the processor brings.  The processor's side
// fills a TCpuPort and whoever builds the machine (the boot, a test fixture)
// points g_cpuPort at it before MemoryMap::Init.  With no port set the memory
// layer runs without a CPU: nothing is signalled, no interrupt is queued, the
// frame count and the pc read as 0, and the on-chip register pages stay
// unmapped.
#pragma once
#include <cstdint>

struct TRegionHandlers;

// A region of the processor's own memories (store queues, operand-cache RAM,
// UTLB arrays): its handlers and its first and last guest byte.
struct TCpuRegion {
  const TRegionHandlers* handlers;
  uint32_t first;
  uint32_t last;
};

struct TCpuPort {
  // An access reached a page that no region claims.
  void (*signalUnmapped)();
  // Queues the interrupt with INTEVT code `code`.
  void (*raiseInterrupt)(uint32_t code);
  // Cycles counted in the current frame.
  uint32_t (*frameCycles)();
  // The program counter, for log lines.
  uint32_t (*pc)();
  // The handlers of the on-chip register block (0x1F000000-0x1FFFFFFF and
  // 0xFF000000-0xFFFFFFFF), or null for none.
  const TRegionHandlers* onChipRegisters;
  // Puts the on-chip registers and memories in their power-on state; may be
  // null.
  void (*resetOnChipRegisters)();
  // The processor's on-chip memories, `regionCount` of them (null: none).
  const TCpuRegion* regions;
  uint32_t regionCount;
  // The DMA controller's channel n: its source address, and the close of a
  // transfer the system bus made on it (null: no controller).
  uint32_t (*dmaSource)(uint32_t channel);
  void (*endDmaTransfer)(uint32_t channel);
  // A bulk transfer made inside the current access keeps the processor
  // waiting for `cycles` of its time (null: no wait).
  void (*waitForBus)(uint32_t cycles);
};

extern const TCpuPort* g_cpuPort;

inline void CpuSignalUnmapped() {
  if (g_cpuPort) g_cpuPort->signalUnmapped();
}
inline void CpuRaiseInterrupt(uint32_t code) {
  if (g_cpuPort) g_cpuPort->raiseInterrupt(code);
}
inline uint32_t CpuFrameCycles() { return g_cpuPort ? g_cpuPort->frameCycles() : 0; }
inline uint32_t CpuPc() { return g_cpuPort ? g_cpuPort->pc() : 0; }
inline const TRegionHandlers* CpuOnChipRegisters() {
  return g_cpuPort ? g_cpuPort->onChipRegisters : nullptr;
}
inline uint32_t CpuDmaSource(uint32_t channel) {
  return g_cpuPort && g_cpuPort->dmaSource ? g_cpuPort->dmaSource(channel) : 0;
}
inline void CpuEndDmaTransfer(uint32_t channel) {
  if (g_cpuPort && g_cpuPort->endDmaTransfer) g_cpuPort->endDmaTransfer(channel);
}
inline void CpuWaitForBus(uint32_t cycles) {
  if (g_cpuPort && g_cpuPort->waitForBus && cycles) g_cpuPort->waitForBus(cycles);
}
inline void CpuResetOnChipRegisters() {
  if (g_cpuPort && g_cpuPort->resetOnChipRegisters) g_cpuPort->resetOnChipRegisters();
}
