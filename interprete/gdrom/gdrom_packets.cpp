// The GD-ROM drive's packet commands: the 12-byte packet at the start of the
// drive's buffer is executed when its sixth word arrives, and its reply is
// built in the same place.
#include <cstdio>
#include <cstring>

#include "cd_rom/cd_drive.h"
#include "gdrom/gdrom.h"
#include "memory/asic_interrupts.h"
#include "platform/message_box.h"

namespace {

// Drive data that request mode reads and set mode overwrites; it is not
// reset with the drive.  The text is the drive's identification.
struct TModeArea {
  uint8_t bytes[kGdModeAreaSize];
};
constexpr TModeArea kModeAreaReset = {{0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x19, 0x00,
                                       0x00, 0x08, 'S',  'E',  ' ',  ' ',  ' ',  ' ',
                                       ' ',  ' ',  'R',  'e',  'v',  ' ',  '6',  '.',
                                       '4',  '2',  '9',  '9',  '0',  '3',  '1',  '6'}};
TModeArea g_modeArea = kModeAreaReset;

constexpr uint8_t kStatusReply[10] = {0x01, 0x20, 0x01, 0x01, 0x01, 0x00, 0x00, 0x96, 0x00, 0x00};

constexpr uint8_t kSenseNoDisc[10] = {0xF0, 0, 0x02, 0, 0, 0, 0, 0, 0x3A, 0x00};
constexpr uint8_t kSenseBecomingReady[10] = {0xF0, 0, 0x02, 0, 0, 0, 0, 0, 0x04, 0x01};

struct TSubcodeTable {
  uint8_t bytes[100];
  uint32_t length;
};

// Format 0: the header, then 96 bytes of subcode with a few bits set.
TSubcodeTable SubcodeFormat0() {
  TSubcodeTable t = {{0x00, 0x15, 0x00, 0x64}, 100};
  static const uint8_t kSet[] = {5,  11, 18, 27, 46, 49, 66, 70, 71, 72,
                                 78, 81, 82, 85, 89, 93, 95, 96, 97, 98};
  for (uint8_t offset : kSet) t.bytes[offset] = 0x40;
  return t;
}

const TSubcodeTable kSubcodeTables[4] = {
    SubcodeFormat0(),
    {{0x00, 0x15, 0x00, 0x0E, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x96}, 14},
    {{0x00, 0x15, 0x00, 0x18, 0x02, 0x00, 0x00, 0x00, 0x00, '0', '0', '0', '0', '0', '0', '0',
      '0', '0', '0', '0', '0', '0', 0x00, 0x00},
     24},
    {{0x00, 0x15, 0x00, 0x18, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, '0',
      '0', '0', '0', '0', '0', '0', 0x00, 0x00, 0x00},
     24},
};

inline uint8_t DriveState() { return g_gdrom.driveStatus & 0x0F; }

// A reply of min(length, limit) bytes of `table`.
void Reply(const uint8_t* table, uint32_t length, uint32_t limit) {
  const uint32_t n = length < limit ? length : limit;
  memcpy(g_gdrom.buffer, table, n);
  GdromSendBytesToHost(n);
}

// One box per run for every unsupported command; the others' codes go to
// stderr and the debug log.
void ShowUnsupported(const char* caption, const char* text) {
  ShowGuestMessageBox("gd-rom command", caption, text, E_MESSAGE_ERROR);
}

void TestUnit() {
  if (DriveState() == 1) {
    g_gdrom.status &= ~kGdCheck;
  } else {
    g_gdrom.status |= kGdCheck;
    memcpy(g_gdrom.sense, DriveState() == 6 ? kSenseNoDisc : kSenseBecomingReady,
           sizeof g_gdrom.sense);
  }
  GdromCommandComplete();
}

void SetMode(uint32_t length) {
  if (length == 0) {
    GdromCommandComplete();
    return;
  }
  g_gdrom.byteCountLow = static_cast<uint8_t>(length);
  g_gdrom.byteCountHigh = 0;
  g_gdrom.status = (g_gdrom.status & 0x76) | kGdDrq;
  g_gdrom.setModeBytesLeft = static_cast<int32_t>(length);
  g_gdrom.wordPosition = 0;
  g_gdrom.setModeActive = true;
  RaiseAsicInterrupt(E_ASIC_GDROM);
}

void RequestSession(uint32_t session, uint32_t length) {
  // Zeros where the source has no table, and past the table's last entry.
  CDrive::TInfoSession table;
  memset(&table, 0, sizeof table);
  if (g_drive) g_drive->ReadInfoSession(&table);
  const uint32_t entry = session == 0 ? 1 : session + 1;
  uint8_t* r = g_gdrom.buffer;
  r[0] = 0x01;
  r[1] = 0x00;
  if (entry < 102)
    memcpy(r + 2, table.entry[entry], 4);
  else
    memset(r + 2, 0, 4);
  GdromSendBytesToHost(length);
}

void Read(const uint8_t* p) {
  const uint32_t fad = p[2] << 16 | p[3] << 8 | p[4];
  const uint32_t count = p[8] << 16 | p[9] << 8 | p[10];
  const uint32_t dataType = (p[1] >> 1) & 7;
  const bool mode2 = dataType == 4;
  if (g_gdrom.features == 1) {
    GdromLogPrintf("Read_DMA: sector:%x, count:%x uDataFmt:%x", fad, count, dataType);
    g_gdrom.status = (g_gdrom.status & 0xF7) | kGdBsy;
    g_gdrom.mode2 = mode2;
    g_gdrom.readFad = fad;
    g_gdrom.readCount = count;
    g_gdrom.dataType = dataType;
    g_gdrom.dmaBytesDone = 0;
    g_gdrom.disableCount = 0;
    // Sectors staged for an older read never go out under these parameters.
    g_gdrom.dmaPending = false;
    g_gdrom.dmaReadArmed = true;
    GdromReadDma();
    return;
  }
  // PIO: what the reply buffer holds.
  constexpr uint32_t kMaxSectors = kGdReplyBufferSize / CDrive::kSectorSize;
  const uint32_t sectors = count < kMaxSectors ? count : kMaxSectors;
  if (sectors && g_drive) {
    g_drive->ReadSectorsHostFp(g_gdrom.buffer, static_cast<int>(fad), static_cast<int>(sectors),
                               mode2, true);
    GdromWaitForSectors(sectors);
  }
  GdromSendBytesToHost(sectors * CDrive::kSectorSize);
}

void ReadSubcode(uint32_t format, uint32_t length) {
  if (DriveState() == 6) {
    g_gdrom.status |= kGdCheck;
    memcpy(g_gdrom.sense, kSenseNoDisc, sizeof g_gdrom.sense);
    GdromCommandComplete();
    return;
  }
  if (format > 3) {
    GdromCommandComplete();
    return;
  }
  Reply(kSubcodeTables[format].bytes, kSubcodeTables[format].length, length);
}

}  // namespace

void (*g_gdromMessageBoxHook)(const char* caption, const char* text) = ShowUnsupported;

void GdromStoreModeWord(uint32_t wordIndex, uint16_t value) {
  if (wordIndex >= kGdModeAreaSize / 2) return;
  g_modeArea.bytes[2 * wordIndex] = static_cast<uint8_t>(value);
  g_modeArea.bytes[2 * wordIndex + 1] = static_cast<uint8_t>(value >> 8);
}

void GdromResetModeAreaForTests() { g_modeArea = kModeAreaReset; }

void GdromProcessPacket() {
  uint8_t p[12];
  memcpy(p, g_gdrom.buffer, sizeof p);
  switch (p[0]) {
    case 0x00:
      TestUnit();
      break;
    case 0x10:
      Reply(kStatusReply, sizeof kStatusReply, p[4]);
      break;
    case 0x11: {
      const uint32_t start = p[2];
      const uint32_t room = start < kGdModeAreaSize ? kGdModeAreaSize - start : 0;
      Reply(g_modeArea.bytes + (start < kGdModeAreaSize ? start : 0), room, p[4]);
      break;
    }
    case 0x12:
      SetMode(p[4]);
      break;
    case 0x13:
      Reply(g_gdrom.sense, sizeof g_gdrom.sense, sizeof g_gdrom.sense);
      break;
    case 0x14:
      if (g_drive) g_drive->ReadTOCHW(reinterpret_cast<CDrive::TDriveTOC*>(g_gdrom.buffer));
      GdromSendBytesToHost(p[3] << 8 | p[4]);
      break;
    case 0x15:
      RequestSession(p[2], p[4]);
      break;
    case 0x20:
      GdromCommandComplete();
      break;
    case 0x21:
      if (p[1] == 4 && g_drive) g_drive->PauseAudio();
      GdromCommandComplete();
      break;
    case 0x30:
      Read(p);
      break;
    case 0x40:
      ReadSubcode(p[1], p[4]);
      break;
    default: {
      // The drive stays busy: the guest sees no completion.
      char text[64];
      snprintf(text, sizeof text, "gd-rom command %x not supported", p[0]);
      g_gdromMessageBoxHook("ERROR", text);
      break;
    }
  }
}
