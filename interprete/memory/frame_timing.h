// The length of an emulated frame, in video lines and in SH-4 cycles.  The
// CPU's time base ends a frame after kFrameCycles; the raster derives its
// line from the same count.
#pragma once
#include <cstdint>

constexpr uint32_t kRasterLines = 524;
constexpr uint32_t kFrameCycles = 1800000;

// Frames per second of emulated time.
constexpr uint32_t kFramesPerSecond = 60;

// Bus rates of the bulk transfers, in bytes per second.  A transfer runs at
// once inside the store that starts it, and the CPU then waits for as long
// as its bus would take (CpuWaitForBus, memory/cpu_port.h): a guest that
// starts transfers in a loop moves about a frame's worth of each bus per
// frame.
constexpr uint32_t kSystemBusDmaBytesPerSecond = 800000000;  // channel 2: 64 bits at 100 MHz
constexpr uint32_t kG2BusBytesPerSecond = 50000000;          // G2: 16 bits at 25 MHz
constexpr uint32_t kGdromBytesPerSecond = 16600000;          // the drive's interface (ATA PIO 4)

// The CPU cycles that `bytes` take on a bus of `bytesPerSecond`, rounded up
// and capped at the largest count.
constexpr uint32_t BusCycles(uint64_t bytes, uint32_t bytesPerSecond) {
  const uint64_t perSecond = static_cast<uint64_t>(kFrameCycles) * kFramesPerSecond;
  const uint64_t cycles =
      bytes > (~0ull / perSecond) ? ~0ull : (bytes * perSecond + bytesPerSecond - 1) / bytesPerSecond;
  return cycles > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(cycles);
}
