// The GD-ROM drive's registers in the system-bus register block (physical
// addresses): the task file (bytes), the data port (words) and the GD-DMA
// channel (dwords).
#pragma once
#include <cstdint>

enum : uint32_t {
  kGdAltStatus = 0x5F7018,     // read: alternate status; write: device control
  kGdData = 0x5F7080,          // 16-bit data port
  kGdError = 0x5F7084,         // read: error; write: features
  kGdSectorCount = 0x5F7088,   // read: interrupt reason; write: sector count
  kGdSectorNumber = 0x5F708C,  // the drive-status byte
  kGdByteCountLow = 0x5F7090,
  kGdByteCountHigh = 0x5F7094,
  kGdDriveSelect = 0x5F7098,
  kGdStatus = 0x5F709C,  // read: status (acknowledges the interrupt); write: command
  kGdDmaAddress = 0x5F7404,
  kGdDmaLength = 0x5F7408,
  kGdDmaDirection = 0x5F740C,  // stored only
  kGdDmaEnable = 0x5F7414,
  kGdDmaStart = 0x5F7418,
  kGdDmaMagic = 0x5F74B8,
  kGdDmaLastLength = 0x5F74F8,
};
