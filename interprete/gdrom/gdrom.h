// The console's GD-ROM drive: an ATAPI-style device on the system bus.
//
// Byte registers (the task file), a 16-bit data port that takes 12-byte
// packets and hands out replies word by word (PIO), and sector reads that go
// either through the data port or by the GD-DMA channel straight into main
// RAM.  Every transfer completes inside the register access that starts it,
// and the CPU then waits for as long as the drive's interface takes to
// deliver the sectors read; the only delayed event is the busy countdown of
// the ATA command 0x00, driven by the system-bus tick.  The packet commands
// themselves are in gdrom_packets.cpp.
#pragma once
#include <cstdint>

#include "gdrom/gdrom_registers.h"

// Status bits of the drive.
enum : uint8_t {
  kGdBsy = 0x80,
  kGdDrdy = 0x40,
  kGdDsc = 0x10,
  kGdDrq = 0x08,
  kGdCheck = 0x01,
};

constexpr uint32_t kGdReplyBufferSize = 0x200000;   // 2 MB: packet, replies, PIO sectors
constexpr uint32_t kGdStagingSize = 0x2000000;      // 32 MB: sectors of a staged DMA
constexpr uint32_t kGdModeAreaSize = 32;
constexpr uint32_t kGdPacketWords = 6;
// The drive-status poll reports a disc inserted later as settling this often.
constexpr uint32_t kGdSettlePolls = 60;
// The ATA command 0x00 keeps CHECK for this many system-bus ticks.
constexpr uint32_t kGdBusyTicks = 20;

struct TGdromState {
  uint8_t status;
  uint8_t driveStatus;  // low nibble: 0 busy, 1 ready, 6 no disc; high: disc type
  uint8_t features;     // 1: the next read command goes by DMA
  uint8_t byteCountLow, byteCountHigh;
  uint8_t sectorCount, driveSelect, deviceControl;  // stored, never used
  uint8_t sense[10];
  uint8_t* buffer;   // kGdReplyBufferSize bytes
  uint32_t wordPosition;
  int32_t replyBytesLeft;
  bool setModeActive;
  int32_t setModeBytesLeft;
  // The last DMA read command.
  uint32_t readFad, readCount, dataType;
  bool mode2;
  // A DMA read command not yet carried out (its start write still to come).
  bool dmaReadArmed;
  // A staged DMA whose sectors wait in the staging buffer.
  bool dmaPending;
  uint32_t dmaBytesDone;
  uint32_t dmaStagedBytes;
  uint8_t* staging;  // kGdStagingSize bytes
  uint32_t disableCount;
  bool busyCountdownActive;
  uint32_t busyCountdown;
  uint32_t settlePolls;
  bool settleFlag;
};

extern TGdromState g_gdrom;

// Task-file reads (each a byte).
uint32_t GdromReadAltStatus();
uint32_t GdromReadError();
uint32_t GdromReadInterruptReason();
uint32_t GdromReadSectorNumber();
uint32_t GdromReadByteCountLow();
uint32_t GdromReadByteCountHigh();
uint32_t GdromReadDriveSelect();
uint32_t GdromReadStatus();
// Task-file writes (each a byte).
void GdromWriteDeviceControl(uint8_t value);
void GdromWriteFeatures(uint8_t value);
void GdromWriteSectorCount(uint8_t value);
void GdromWriteSectorNumber(uint8_t value);
void GdromWriteByteCountLow(uint8_t value);
void GdromWriteByteCountHigh(uint8_t value);
void GdromWriteDriveSelect(uint8_t value);
void GdromWriteCommand(uint8_t value);
// The data port.
uint16_t GdromReadDataWord();
void GdromWriteDataWord(uint16_t value);

// Starts a PIO reply of `n` bytes placed at the start of the buffer (at most
// kGdReplyBufferSize); 0 completes the command at once.
void GdromSendBytesToHost(uint32_t n);
// Ends a command that has no data phase.
void GdromCommandComplete();
// `count` sectors read from the disc keep the CPU waiting for the time the
// drive's interface takes to deliver them (memory/frame_timing.h).
void GdromWaitForSectors(uint32_t count);
// Starts or continues a DMA read when the GD-DMA is enabled and started.
void GdromReadDma();
// The GD-DMA enable written with bit 0 clear while a staged DMA is pending.
void GdromDmaDisabled();

// Executes the packet at the start of the buffer (gdrom_packets.cpp).
void GdromProcessPacket();
// Stores word `wordIndex` of a set-mode transfer in the mode area (words past
// the area are dropped).
void GdromStoreModeWord(uint32_t wordIndex, uint16_t value);

// Reset: status 0x50, no phase, no DMA, then one drive-status poll.  The
// buffers are allocated on the first call and kept for the process.
void GdromInit();
// Once per system-bus time slice: the busy countdown.
void GdromTick();
// The drive-status poll: no disc, settling or ready, from g_drive.
void GdromUpdateDriveStatus();

// Gives the drive its registers in the system-bus register block and its
// tick; called when the machine is built, after the block's reset.
// Registering again is a no-op.
void GdromRegisterDevice();

// The message of an unsupported packet command (caption, text); tests
// replace it.
extern void (*g_gdromMessageBoxHook)(const char* caption, const char* text);

// The drive's own log ("gdrom.txt"), written only in a build with the debug
// log on.
extern bool g_gdromLogEnabled;
void GdromLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests only: true while the guard bytes before and after both buffers hold
// their pattern; and the mode area back to its power-on bytes.
bool GdromBufferGuardsIntact();
void GdromResetModeAreaForTests();
