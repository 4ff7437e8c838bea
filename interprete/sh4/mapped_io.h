// The SH-4's on-chip register block: guest 0xFF000000-0xFFFFFFFF and its
// mirror 0x1F000000-0x1FFFFFFF, in all six page tables.
//
// The block keeps the cache, store-queue and MMU control, INTEVT, a few
// bus-state-controller and port registers with the answers the boot code
// polls for, the interrupt controller's priorities, the timer unit and the
// DMA controller's registers.  A register is served only at its own width:
// any other width, and any address not listed, reads 0 and drops a store.
// Every access writes one line to the debug log.
#pragma once
#include <cstdint>

#include "memory/memory_map.h"

// The registers kept here rather than by a unit of their own.
struct TMappedIoRegisters {
  uint32_t ccr;     // cache control
  uint32_t qacr0;   // store-queue areas
  uint32_t qacr1;
  uint32_t mmucr;   // MMU control
  uint32_t intevt;  // code of the last accepted interrupt
  uint32_t rfcr;    // refresh count, 16 bits; advances on each read
  uint32_t rtcsr;   // refresh control, 16 bits; bit 0 (LMTS) sets the limit
  uint32_t pctra;   // port A control, as written
  uint32_t pdtra;   // port A data, 16 bits, as written
};

extern TMappedIoRegisters g_mappedIo;

// Physical addresses (the 0x1F... form) of the registers.
enum : uint32_t {
  kMmucrAddress = 0x1F000010,
  kCcrAddress = 0x1F00001C,
  kIntevtAddress = 0x1F000028,
  kQacr0Address = 0x1F000038,
  kQacr1Address = 0x1F00003C,
  kWcr3Address = 0x1F800010,
  kRtcsrAddress = 0x1F80001C,
  kRfcrAddress = 0x1F800028,
  kPctraAddress = 0x1F80002C,
  kPdtraAddress = 0x1F800030,
  kDmacAddress = 0x1FA00000,  // SAR, DAR, DMATCR, CHCR of channel n at + 0x10 * n
  kDmaorAddress = 0x1FA00040,
  kIcrAddress = 0x1FD00000,   // ICR, IPRA, IPRB, IPRC, IPRD four bytes apart
  kTocrAddress = 0x1FD80000,
  kTstrAddress = 0x1FD80004,
  kTmuChannelAddress = 0x1FD80008,  // TCOR, TCNT, TCR of channel n at + 12 * n
  kScfsr2Address = 0x1FE80010,
};

namespace MappedIo {
MEMORY_READ_HANDLER(ReadByte);
MEMORY_READ_HANDLER(ReadWord);
MEMORY_READ_HANDLER(ReadDword);
MEMORY_WRITE_HANDLER(WriteByte);
MEMORY_WRITE_HANDLER(WriteWord);
MEMORY_WRITE_HANDLER(WriteLong);

// The on-chip state after a power-on: everything 0 except the timer
// counters and constants (all ones) and the interrupt controller's IPRD.
// The timer unit's cycle mark starts again from 0; the store queues are
// emptied.
void Reset();

extern const TRegionHandlers kHandlers;
}  // namespace MappedIo
