// The GD-ROM drive's registers, its PIO and DMA transfers, the busy
// countdown and the drive-status poll.
#include "gdrom/gdrom.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cd_rom/cd_drive.h"
#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/device_ram_writes.h"
#include "memory/frame_timing.h"
#include "memory/hw_registers.h"
#include "memory/ram_range.h"
#include "platform/paths.h"

TGdromState g_gdrom;

#ifdef TOLVENA_DEBUG_LOG
bool g_gdromLogEnabled = true;
#else
bool g_gdromLogEnabled = false;
#endif

namespace {

// Guard bytes around each buffer, so that tests see any write outside it.
constexpr uint32_t kGuardSize = 64;
constexpr uint8_t kGuardByte = 0xA5;

uint8_t* g_replyBlock = nullptr;
uint8_t* g_stagingBlock = nullptr;

uint8_t* AllocateGuarded(uint8_t** block, uint32_t size) {
  if (!*block) {
    *block = new uint8_t[size + 2 * kGuardSize];
    memset(*block, kGuardByte, kGuardSize);
    memset(*block + kGuardSize, 0, size);
    memset(*block + kGuardSize + size, kGuardByte, kGuardSize);
  }
  return *block + kGuardSize;
}

bool GuardsIntact(const uint8_t* block, uint32_t size) {
  if (!block) return true;
  for (uint32_t i = 0; i < kGuardSize; ++i)
    if (block[i] != kGuardByte || block[kGuardSize + size + i] != kGuardByte) return false;
  return true;
}

inline void RaiseDrive() { RaiseAsicInterrupt(E_ASIC_GDROM); }

inline uint32_t Reg(uint32_t address) { return HWRegisters::RawReadDword(address); }

void GdromDmaEnd() {
  RaiseAsicInterrupt(E_ASIC_GDROM_DMA_END);
  g_gdrom.status = (g_gdrom.status & 0x36) | kGdDrdy;
  RaiseDrive();
}

// One chunk of a staged transfer, of the length the guest programmed,
// clamped to the staged bytes left.  A destination not wholly in main RAM
// moves nothing, but the chunk still counts as done.
void GdromReadDmaPending() {
  const uint32_t length = Reg(kGdDmaLength);
  const uint32_t address = Reg(kGdDmaAddress);
  HWRegisters::RawWriteLong(kGdDmaLastLength, length);
  GdromLogPrintf("Read_DMA_Pending: uBytesDMA:%x, dstAddress:%x magic:%x uIdx:%x", length,
                 address, Reg(kGdDmaMagic), g_gdrom.dmaBytesDone);
  const uint32_t left = g_gdrom.dmaStagedBytes - g_gdrom.dmaBytesDone;
  const uint32_t chunk = length < left ? length : left;
  if (uint8_t* dst = RamRange(address, chunk)) {
    NoteDeviceRamWrite(address, chunk);
    memcpy(dst, g_gdrom.staging + g_gdrom.dmaBytesDone, chunk);
  }
  g_gdrom.dmaBytesDone += chunk;
  HWRegisters::RawWriteLong(kGdDmaStart, 0);
  if (g_gdrom.dmaBytesDone == g_gdrom.dmaStagedBytes) {
    g_gdrom.dmaPending = false;
    GdromDmaEnd();
  } else {
    RaiseAsicInterrupt(E_ASIC_GDROM_DMA_END);
  }
}

// Sectors of the read command, at most `maxSectors`, into `dst` (nothing
// without a source or for a count of 0): the bytes of the read.
uint32_t ReadCommandSectors(uint8_t* dst, uint32_t maxSectors) {
  const uint32_t count = g_gdrom.readCount < maxSectors ? g_gdrom.readCount : maxSectors;
  if (count && g_drive) {
    g_drive->ReadSectorsHostFp(dst, static_cast<int>(g_gdrom.readFad), static_cast<int>(count),
                               g_gdrom.mode2, true);
    GdromWaitForSectors(count);
  }
  return count * CDrive::kSectorSize;
}

// Task-file registers of the system-bus block.
uint32_t TaskFileReadByte(uint32_t reg) {
  switch (reg) {
    case kGdAltStatus: return GdromReadAltStatus();
    case kGdError: return GdromReadError();
    case kGdSectorCount: return GdromReadInterruptReason();
    case kGdSectorNumber: return GdromReadSectorNumber();
    case kGdByteCountLow: return GdromReadByteCountLow();
    case kGdByteCountHigh: return GdromReadByteCountHigh();
    case kGdDriveSelect: return GdromReadDriveSelect();
    case kGdStatus: return GdromReadStatus();
  }
  return 0xFF;  // the other bytes of the registers
}

void TaskFileWriteByte(uint32_t reg, uint32_t value) {
  const uint8_t v = static_cast<uint8_t>(value);
  switch (reg) {
    case kGdAltStatus: GdromWriteDeviceControl(v); break;
    case kGdError: GdromWriteFeatures(v); break;
    case kGdSectorCount: GdromWriteSectorCount(v); break;
    case kGdSectorNumber: GdromWriteSectorNumber(v); break;
    case kGdByteCountLow: GdromWriteByteCountLow(v); break;
    case kGdByteCountHigh: GdromWriteByteCountHigh(v); break;
    case kGdDriveSelect: GdromWriteDriveSelect(v); break;
    case kGdStatus: GdromWriteCommand(v); break;
  }
}

const HWRegisters::TDeviceCallbacks kTaskFile = {
    TaskFileReadByte, nullptr, nullptr, TaskFileWriteByte, nullptr, nullptr};

// The data port takes words only; the log names its lines.
uint32_t DataPortReadWord(uint32_t) { return GdromReadDataWord(); }

void DataPortWriteWord(uint32_t, uint32_t value) {
  GdromWriteDataWord(static_cast<uint16_t>(value));
}

const HWRegisters::TDeviceCallbacks kDataPort = {
    nullptr, DataPortReadWord, nullptr, nullptr, DataPortWriteWord, nullptr, "GDROM_DATA"};

// The GD-DMA enable and start registers, after the block stored them.
void DmaWriteDword(uint32_t reg, uint32_t value, uint32_t) {
  if (value & 1)
    GdromReadDma();
  else if (reg == kGdDmaEnable && g_gdrom.dmaPending)
    GdromDmaDisabled();
}

// The GD-DMA registers the guest programs a transfer with are traced twice
// in the log; the direction register is stored only.
const HWRegisters::TDeviceCallbacks kDmaRegisters = {
    nullptr, nullptr, nullptr, nullptr, nullptr, DmaWriteDword, nullptr, true};
const HWRegisters::TDeviceCallbacks kDmaDirection = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true};

// The disc type of a packet-form table of contents: 1 when the scan from
// the first track stops at the first entry, else 2.
uint8_t DiscType(const CDrive::TDriveTOC& toc) {
  uint32_t first = toc.entry[99][1], last = toc.entry[100][1];
  if (first < 1) first = 1;
  if (last > 99) last = 99;
  uint32_t examined = 0;
  for (uint32_t t = first; t <= last; ++t) {
    ++examined;
    const uint8_t* e = toc.entry[t - 1];
    const uint32_t word = e[0] | e[1] << 8 | e[2] << 16 | static_cast<uint32_t>(e[3]) << 24;
    if (word & (1u << 30)) break;
  }
  return examined == 1 ? 1 : 2;
}

FILE* g_logFile = nullptr;

}  // namespace

uint32_t GdromReadAltStatus() { return g_gdrom.status; }
uint32_t GdromReadError() { return 0; }
uint32_t GdromReadInterruptReason() { return 0; }
uint32_t GdromReadSectorNumber() { return g_gdrom.driveStatus; }
uint32_t GdromReadByteCountLow() { return g_gdrom.byteCountLow; }
uint32_t GdromReadByteCountHigh() { return g_gdrom.byteCountHigh; }
uint32_t GdromReadDriveSelect() { return 0; }

uint32_t GdromReadStatus() {
  // Reading the status acknowledges the drive's interrupt.
  HWRegisters::RawWriteLong(kAsicStatus1, Reg(kAsicStatus1) & ~1u);
  return g_gdrom.status;
}

void GdromWriteDeviceControl(uint8_t value) { g_gdrom.deviceControl = value; }
void GdromWriteFeatures(uint8_t value) { g_gdrom.features = value; }
void GdromWriteSectorCount(uint8_t value) { g_gdrom.sectorCount = value; }
void GdromWriteSectorNumber(uint8_t value) { g_gdrom.driveStatus = value; }
void GdromWriteByteCountLow(uint8_t value) { g_gdrom.byteCountLow = value; }
void GdromWriteByteCountHigh(uint8_t value) { g_gdrom.byteCountHigh = value; }
void GdromWriteDriveSelect(uint8_t value) { g_gdrom.driveSelect = value; }

void GdromWriteCommand(uint8_t value) {
  if (value == 0x00) {
    // Soft reset: cancels any data phase and pending DMA, reports CHECK
    // until the countdown ends.
    g_gdrom.status &= 0x76;
    g_gdrom.dmaPending = false;
    g_gdrom.dmaReadArmed = false;
    g_gdrom.busyCountdownActive = true;
    g_gdrom.busyCountdown = 0;
    if (g_drive) g_drive->AbortCommand();
    RaiseDrive();
    g_gdrom.status |= kGdCheck;
    memset(g_gdrom.sense, 0, sizeof g_gdrom.sense);
    g_gdrom.sense[0] = 0xF0;
    g_gdrom.wordPosition = 0;
    // The next packet must be taken as a packet, not as reply or mode words.
    g_gdrom.replyBytesLeft = 0;
    g_gdrom.setModeActive = false;
    g_gdrom.setModeBytesLeft = 0;
  } else if (value == 0xA0) {
    g_gdrom.status = (g_gdrom.status & 0xFE) | kGdDrq;
    g_gdrom.wordPosition = 0;
  }
}

uint16_t GdromReadDataWord() {
  // Outside a reply the port answers 0 and the position stays in place.
  if (g_gdrom.replyBytesLeft <= 0) return 0;
  g_gdrom.replyBytesLeft -= 2;
  const uint8_t* w = g_gdrom.buffer + 2 * g_gdrom.wordPosition;
  const uint16_t value = static_cast<uint16_t>(w[0] | w[1] << 8);
  ++g_gdrom.wordPosition;
  GdromLogPrintf("Readword %x", g_gdrom.status);
  if (g_gdrom.replyBytesLeft <= 0) {
    g_gdrom.status = (g_gdrom.status & 0x37) | kGdDrdy;
    g_gdrom.buffer[0] = g_gdrom.buffer[1] = 0;
    g_gdrom.wordPosition = 0;
    g_gdrom.replyBytesLeft = 0;
    RaiseDrive();
  }
  return value;
}

void GdromWriteDataWord(uint16_t value) {
  if (g_gdrom.setModeActive) {
    GdromStoreModeWord(g_gdrom.wordPosition, value);
    ++g_gdrom.wordPosition;
    g_gdrom.setModeBytesLeft -= 2;
    if (g_gdrom.setModeBytesLeft <= 0) {
      g_gdrom.status &= 0x37;
      g_gdrom.setModeActive = false;
      g_gdrom.wordPosition = 0;
      g_gdrom.setModeBytesLeft = 0;
      RaiseDrive();
    }
    return;
  }
  // A reply in progress keeps its words: the packet cannot overwrite them.
  if (g_gdrom.replyBytesLeft > 0) return;
  uint8_t* w = g_gdrom.buffer + 2 * g_gdrom.wordPosition;
  w[0] = static_cast<uint8_t>(value);
  w[1] = static_cast<uint8_t>(value >> 8);
  if (++g_gdrom.wordPosition >= kGdPacketWords) {
    g_gdrom.status = (g_gdrom.status & 0xF7) | kGdBsy;
    GdromProcessPacket();
    // A reply or set-mode phase has set its own position (0 as well).
    g_gdrom.wordPosition = 0;
  }
}

void GdromSendBytesToHost(uint32_t n) {
  if (n > kGdReplyBufferSize) n = kGdReplyBufferSize;
  if (n == 0) {
    GdromCommandComplete();
    return;
  }
  g_gdrom.byteCountLow = static_cast<uint8_t>(n);
  g_gdrom.byteCountHigh = static_cast<uint8_t>(n >> 8);
  g_gdrom.status = (g_gdrom.status & 0x76) | kGdDrq;
  RaiseDrive();
  g_gdrom.replyBytesLeft = static_cast<int32_t>(n);
  g_gdrom.wordPosition = 0;
  GdromLogPrintf("SendBytesToHost %d, %x", static_cast<int>(n), g_gdrom.status);
}

void GdromWaitForSectors(uint32_t count) {
  const uint64_t bytes = static_cast<uint64_t>(count) * CDrive::kSectorSize;
  CpuWaitForBus(BusCycles(bytes, kGdromBytesPerSecond));
}

void GdromCommandComplete() {
  g_gdrom.status = (g_gdrom.status & 0x37) | kGdDrdy;
  RaiseDrive();
}

void GdromReadDma() {
  if (!(Reg(kGdDmaEnable) & 1) || !(Reg(kGdDmaStart) & 1)) return;
  if (g_gdrom.dmaPending) {
    GdromReadDmaPending();
    return;
  }
  // A start with no read command waiting moves nothing; the start bit stays
  // for the read command that comes.
  if (!g_gdrom.dmaReadArmed) return;
  g_gdrom.dmaReadArmed = false;

  const uint32_t bytesDma = Reg(kGdDmaLength);
  const uint64_t bytesGd = static_cast<uint64_t>(g_gdrom.readCount) * CDrive::kSectorSize;
  const uint32_t address = Reg(kGdDmaAddress);
  GdromLogPrintf("Read_DMA: uBytesDMA:%x, uBytesGD:%llx, dstAddress:%x magic:%x", bytesDma,
                 static_cast<unsigned long long>(bytesGd), address, Reg(kGdDmaMagic));
  if (bytesDma == bytesGd) {
    // Straight into RAM, when the whole range is main RAM.
    HWRegisters::RawWriteLong(kGdDmaLastLength, bytesDma);
    if (uint8_t* dst = RamRange(address, bytesDma)) {
      NoteDeviceRamWrite(address, bytesDma);
      ReadCommandSectors(dst, g_gdrom.readCount);
    }
    HWRegisters::RawWriteLong(kGdDmaStart, 0);
    GdromDmaEnd();
    return;
  }
  // The guest moves the sectors in chunks: stage them.
  g_gdrom.dmaStagedBytes =
      ReadCommandSectors(g_gdrom.staging, kGdStagingSize / CDrive::kSectorSize);
  g_gdrom.dmaBytesDone = 0;
  g_gdrom.dmaPending = true;
  g_gdrom.disableCount = 0;
  GdromReadDmaPending();
}

void GdromDmaDisabled() {
  if (++g_gdrom.disableCount <= 100) return;
  // The guest gave up on the transfer: the status registers' stored bytes
  // read idle, and the read is dropped.
  HWRegisters::RawWriteByte(kGdAltStatus, 0x50);
  HWRegisters::RawWriteByte(kGdStatus, 0x50);
  g_gdrom.disableCount = 0;
  g_gdrom.dmaPending = false;
  if (g_drive) g_drive->AbortCommand();
}

void GdromInit() {
  g_gdrom.buffer = AllocateGuarded(&g_replyBlock, kGdReplyBufferSize);
  g_gdrom.staging = AllocateGuarded(&g_stagingBlock, kGdStagingSize);
  g_gdrom.wordPosition = 0;
  g_gdrom.replyBytesLeft = 0;
  g_gdrom.setModeActive = false;
  g_gdrom.setModeBytesLeft = 0;
  g_gdrom.dmaPending = false;
  g_gdrom.dmaReadArmed = false;
  g_gdrom.dmaBytesDone = 0;
  g_gdrom.dmaStagedBytes = 0;
  g_gdrom.disableCount = 0;
  g_gdrom.busyCountdownActive = false;
  g_gdrom.busyCountdown = 0;
  g_gdrom.settlePolls = 0;
  g_gdrom.settleFlag = true;
  g_gdrom.features = 0;
  g_gdrom.byteCountLow = g_gdrom.byteCountHigh = 0;
  memset(g_gdrom.sense, 0, sizeof g_gdrom.sense);
  g_gdrom.sense[0] = 0xF0;
  g_gdrom.status = 0x50;
  GdromUpdateDriveStatus();
}

void GdromTick() {
  if (!g_gdrom.busyCountdownActive) return;
  if (++g_gdrom.busyCountdown > kGdBusyTicks) {
    g_gdrom.status &= 0x76;
    RaiseDrive();
    g_gdrom.busyCountdownActive = false;
  }
}

void GdromUpdateDriveStatus() {
  if (!g_drive) {
    g_gdrom.driveStatus = 6;
    return;
  }
  g_drive->Refresh();
  CDrive::TDriveTOC toc;
  memset(&toc, 0xFF, sizeof toc);
  if (g_drive->ReadTOCHW(&toc) != 0) {
    g_gdrom.driveStatus = 6;
    g_gdrom.settlePolls = 0;
    g_gdrom.settleFlag = false;
    return;
  }
  const uint8_t state = g_gdrom.driveStatus & 0x0F;
  if (!g_gdrom.settleFlag &&
      (state == 6 || (state == 0 && g_gdrom.settlePolls < kGdSettlePolls))) {
    ++g_gdrom.settlePolls;
    g_gdrom.driveStatus = 0;
    g_gdrom.status = 0x50;
    return;
  }
  g_gdrom.driveStatus = static_cast<uint8_t>(DiscType(toc) * 16 + 1);
  g_gdrom.settleFlag = false;
}

void GdromRegisterDevice() {
  HWRegisters::RegisterDevice(kGdAltStatus, kGdAltStatus, &kTaskFile);
  HWRegisters::RegisterDevice(kGdData, kGdData, &kDataPort);
  HWRegisters::RegisterDevice(kGdError, kGdStatus, &kTaskFile);
  HWRegisters::RegisterDevice(kGdDmaDirection, kGdDmaDirection, &kDmaDirection);
  HWRegisters::RegisterDevice(kGdDmaEnable, kGdDmaStart, &kDmaRegisters);
  RegisterSystemBusTickDevice(GdromTick);
}

void GdromLogPrintf(const char* format, ...) {
  if (!g_gdromLogEnabled) return;
  if (!g_logFile) {
    // The first line of a run empties the file, as the main log does.
    g_logFile = fopen(LocalFileName("d:\\gdrom.txt").c_str(), "w");
    if (!g_logFile) return;
  }
  va_list args;
  va_start(args, format);
  vfprintf(g_logFile, format, args);
  va_end(args);
  fputs("\n\r", g_logFile);
  fflush(g_logFile);
}

bool GdromBufferGuardsIntact() {
  return GuardsIntact(g_replyBlock, kGdReplyBufferSize) &&
         GuardsIntact(g_stagingBlock, kGdStagingSize);
}
