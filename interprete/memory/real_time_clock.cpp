// The real-time clock: a seconds counter read and written as two 16-bit
// halves through dwords at 0x00710000 (high) and 0x00710004 (low).
//
// It starts from a fixed time rather than the host's clock, so that runs are
// reproducible, and advances one second per emulated frame.
#include "memory/memory_map.h"

uint32_t g_rtcSeconds = 0;

namespace {
constexpr uint32_t kRtcHigh = 0x710000;
constexpr uint32_t kRtcLow = 0x710004;
constexpr uint32_t kRtcResetSeconds = 0x5BFC8900;
}  // namespace

namespace RealTimeClock {

void Reset() { g_rtcSeconds = kRtcResetSeconds; }

void Tick() { ++g_rtcSeconds; }

MEMORY_READ_HANDLER(ReadDword) {
  switch (PhysicalAddress(address)) {
    case kRtcHigh:
      return g_rtcSeconds >> 16;
    case kRtcLow:
      return g_rtcSeconds & 0xFFFF;
    default:
      return 0;  // no register there
  }
}

MEMORY_WRITE_HANDLER(WriteLong) {
  switch (PhysicalAddress(address)) {
    case kRtcHigh:
      g_rtcSeconds = (g_rtcSeconds & 0xFFFF) | (value << 16);
      break;
    case kRtcLow:
      g_rtcSeconds = (g_rtcSeconds & 0xFFFF0000u) | (value & 0xFFFF);
      break;
    default:
      break;
  }
}

}  // namespace RealTimeClock
