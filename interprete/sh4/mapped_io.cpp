#include "sh4/mapped_io.h"

#include "platform/debug_log.h"
#include "sh4/sh4.h"
#include "sh4/sh4_dmac.h"
#include "sh4/store_queues.h"
#include "sh4/sh4_intc.h"
#include "sh4/sh4_tmu.h"

TMappedIoRegisters g_mappedIo;

namespace {

// Fixed answers the boot code polls for: the bus wait states, and the
// serial port's status (transmit end, transmit FIFO empty, receive FIFO
// full).
constexpr uint32_t kWcr3Value = 0x07777777;
constexpr uint32_t kScfsr2Value = 0x0062;

constexpr uint32_t kRtcsrLmts = 1;
// The refresh count returns to 0 after passing its limit.
constexpr uint32_t kRfcrLimit = 1024;
constexpr uint32_t kRfcrLimitLmts = 512;

inline uint32_t Pc() { return g_sh4 ? g_sh4->pc : 0; }

// The dword registers that read back what was stored (PCTRA is stored but
// reads 0, WCR3 reads a constant), or null.
uint32_t* StoredDword(uint32_t p) {
  switch (p) {
    case kMmucrAddress: return &g_mappedIo.mmucr;
    case kCcrAddress: return &g_mappedIo.ccr;
    case kIntevtAddress: return &g_mappedIo.intevt;
    case kQacr0Address: return &g_mappedIo.qacr0;
    case kQacr1Address: return &g_mappedIo.qacr1;
    case kDmaorAddress: return &g_sh4Dmac.dmaor;
  }
  if (p - kDmacAddress < 0x10 * kDmacChannels && p % 4 == 0) {
    const uint32_t n = (p - kDmacAddress) >> 4;
    switch (p & 0xC) {
      case 0x0: return &g_sh4Dmac.sar[n];
      case 0x4: return &g_sh4Dmac.dar[n];
      case 0x8: return &g_sh4Dmac.dmatcr[n];
      case 0xC: return &g_sh4Dmac.chcr[n];
    }
  }
  if (p - kTmuChannelAddress < 12 * kTmuChannels && p % 4 == 0) {
    const uint32_t n = (p - kTmuChannelAddress) / 12;
    switch ((p - kTmuChannelAddress) % 12) {
      case 0: return &g_sh4Tmu.tcor[n];
      case 4: return &g_sh4Tmu.tcnt[n];
    }
  }
  return nullptr;
}

// The interrupt controller's word registers, or null.
uint32_t* IntcRegister(uint32_t p) {
  switch (p) {
    case kIcrAddress: return &g_sh4Intc.icr;
    case kIcrAddress + 4: return &g_sh4Intc.ipra;
    case kIcrAddress + 8: return &g_sh4Intc.iprb;
    case kIcrAddress + 12: return &g_sh4Intc.iprc;
    case kIcrAddress + 16: return &g_sh4Intc.iprd;
  }
  return nullptr;
}

// The timer channel whose TCR is at p, or -1.
int TcrChannel(uint32_t p) {
  for (uint32_t n = 0; n < kTmuChannels; ++n)
    if (p == kTmuChannelAddress + 12 * n + 8) return static_cast<int>(n);
  return -1;
}

uint32_t* ByteRegister(uint32_t p) {
  switch (p) {
    case kTocrAddress: return &g_sh4Tmu.tocr;
    case kTstrAddress: return &g_sh4Tmu.tstr;
  }
  return nullptr;
}

// Each read advances the refresh count, which passes its limit back to 0.
uint32_t NextRefreshCount() {
  uint32_t limit = (g_mappedIo.rtcsr & kRtcsrLmts) ? kRfcrLimitLmts : kRfcrLimit;
  g_mappedIo.rfcr = (g_mappedIo.rfcr + 1) & 0xFFFF;
  if (g_mappedIo.rfcr > limit) g_mappedIo.rfcr = 0;
  return g_mappedIo.rfcr;
}

// Port A answers what the boot code's cable detection expects from what it
// last wrote to the control and data registers.
uint32_t PortAData() {
  const bool two = g_mappedIo.pdtra == 2;
  switch (g_mappedIo.pctra) {
    case 0x8: return 3;
    case 0xB: return two ? 0 : 3;
    case 0xC: return two ? 3 : 0;
  }
  return 0;
}

uint32_t ReadByteValue(uint32_t p) {
  const uint32_t* r = ByteRegister(p);
  return r ? *r : 0;
}

uint32_t ReadWordValue(uint32_t p) {
  switch (p) {
    case kRfcrAddress: return NextRefreshCount();
    case kPdtraAddress: return PortAData();
    case kScfsr2Address: return kScfsr2Value;
  }
  if (const uint32_t* r = IntcRegister(p)) return *r & 0xFFFF;
  int n = TcrChannel(p);
  return n >= 0 ? g_sh4Tmu.tcr[n] & 0xFFFF : 0;
}

uint32_t ReadDwordValue(uint32_t p) {
  if (p == kWcr3Address) return kWcr3Value;
  const uint32_t* r = StoredDword(p);
  return r ? *r : 0;
}

void StoreByte(uint32_t p, uint32_t value) {
  if (uint32_t* r = ByteRegister(p)) *r = value;
}

void StoreWord(uint32_t p, uint32_t value) {
  switch (p) {
    case kRtcsrAddress: g_mappedIo.rtcsr = value; return;
    case kRfcrAddress: g_mappedIo.rfcr = value; return;
    case kPdtraAddress: g_mappedIo.pdtra = value; return;
  }
  if (uint32_t* r = IntcRegister(p)) {
    *r = value;
    return;
  }
  // Any write clears the underflow flag, whatever its bit 8.
  int n = TcrChannel(p);
  if (n >= 0) g_sh4Tmu.tcr[n] = value & ~kTcrUnf;
}

void StoreDword(uint32_t p, uint32_t value) {
  if (p == kPctraAddress) {
    g_mappedIo.pctra = value;
    return;
  }
  if (uint32_t* r = StoredDword(p)) *r = value;
}

}  // namespace

namespace MappedIo {

MEMORY_READ_HANDLER(ReadByte) {
  uint32_t value = ReadByteValue(PhysicalAddress(address));
  if (g_logEnabled)
    LogPrintf("WARNING_L1::MappedIo::ReadByte(%x) at %08X at %08X", value, address, Pc());
  return value;
}

MEMORY_READ_HANDLER(ReadWord) {
  uint32_t value = ReadWordValue(PhysicalAddress(address));
  if (g_logEnabled)
    LogPrintf("WARNING_L1::MappedIo::ReadWord(%x) at %08X at %08X", value, address, Pc());
  return value;
}

MEMORY_READ_HANDLER(ReadDword) {
  uint32_t value = ReadDwordValue(PhysicalAddress(address));
  if (g_logEnabled)
    LogPrintf("WARNING_L1::MappedIo::ReadDword(%x) at %08X at %08x", value, address, Pc());
  return value;
}

MEMORY_WRITE_HANDLER(WriteByte) {
  value &= 0xFF;
  if (g_logEnabled)
    LogPrintf("WARNING_L1::MappedIo::WriteByte %02X at %08X at %08X", value, address, Pc());
  StoreByte(PhysicalAddress(address), value);
}

MEMORY_WRITE_HANDLER(WriteWord) {
  value &= 0xFFFF;
  if (g_logEnabled)
    LogPrintf("WARNING_L1::MappedIo::WriteWord %02X at %08X at %08X", value, address, Pc());
  StoreWord(PhysicalAddress(address), value);
}

MEMORY_WRITE_HANDLER(WriteLong) {
  if (g_logEnabled)
    LogPrintf("WARNING_L1::MappedIo::WriteLong %02X at %08X at %08X", value, address, Pc());
  StoreDword(PhysicalAddress(address), value);
}

void Reset() {
  g_mappedIo = TMappedIoRegisters();
  g_sh4Tmu.Reset();
  g_tmuLastCycles = 0;
  g_sh4Dmac.Reset();
  g_sh4Intc.Reset();
  StoreQueues::Reset();
}

const TRegionHandlers kHandlers = {WriteLong, WriteWord, WriteByte,
                                   ReadDword, ReadWord,  ReadByte};

}  // namespace MappedIo
