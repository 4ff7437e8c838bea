// The drive's table of contents and sessions, parsed from the drive's own
// answers, which are bounded here: a drive (or a device pretending to be
// one) may answer anything.
#include "cd_rom/drive_device.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cd_rom/drive_names.h"
#include "cd_rom/drive_requests.h"

namespace cd_rom {

namespace {

int MsfToLba(const uint8_t* msf) { return (msf[0] * 60 + msf[1]) * 75 + msf[2] - CDrive::kFirstFad; }

void PutEntry(uint8_t* entry, uint8_t first, uint32_t fad) {
  entry[0] = first;
  entry[1] = static_cast<uint8_t>(fad >> 16);
  entry[2] = static_cast<uint8_t>(fad >> 8);
  entry[3] = static_cast<uint8_t>(fad);
}

// The drive answers control in the low nibble; the packet table wants it high.
uint8_t SwapNibbles(uint8_t b) { return static_cast<uint8_t>(b << 4 | b >> 4); }

// The bytes of an answer that are really its own: its length field counts
// those after the field, never more than the buffer holds.
int AnswerBytes(const uint8_t* answer, int size) {
  const int length = (answer[0] << 8 | answer[1]) + 2;
  return length < size ? length : size;
}

}  // namespace

bool IsValidDriveName(const char* name) { return DriveNameLetter(name) != 0; }

TDriveDevice* CreateDevice(const char* name) {
  if (!IsValidDriveName(name)) return nullptr;
  TDriveDevice* device = new TDriveDevice();
  snprintf(device->name, sizeof device->name, "%s", name);
  device->handle = -1;
  if (!OpenDevice(device)) {
    delete device;
    return nullptr;
  }
  return device;
}

bool OpenDevice(TDriveDevice* device) {
  const std::string path = DriveLetterDevice(DriveNameLetter(device->name));
  if (path.empty()) return false;
  device->handle = CdRomRequests()->Open(path.c_str());
  return device->handle >= 0;
}

void CloseDevice(TDriveDevice* device) {
  if (device->handle >= 0) CdRomRequests()->Close(device->handle);
  device->handle = -1;
}

bool ReadDeviceToc(TDriveDevice* device) {
  uint8_t answer[CDriveRequests::kTocAnswerSize];
  memset(answer, 0, sizeof answer);
  if (device->handle < 0 ||
      !CdRomRequests()->ReadToc(device->handle, CDriveRequests::E_TOC_TRACKS, answer,
                                sizeof answer))
    return false;
  const int first = answer[2], last = answer[3];
  if (first < 1 || last < first || last > kMaxTracks) return false;
  const int count = last - first + 1;
  // Each track and the lead-out after them, 8 bytes each after the header.
  if (4 + (count + 1) * 8 > AnswerBytes(answer, sizeof answer)) return false;
  for (int i = 0; i <= count; ++i) {
    const uint8_t* d = answer + 4 + i * 8;
    device->tracks[i].controlAdr = d[1];
    device->tracks[i].lba = MsfToLba(d + 5);
  }
  device->firstTrack = static_cast<uint8_t>(first);
  device->trackCount = static_cast<uint8_t>(count);
  return true;
}

void ReadDeviceSessions(TDriveDevice* device, CDrive::TInfoSession* table) {
  // A failed request leaves zeros: one session and no descriptors.
  uint8_t answer[CDriveRequests::kFullTocAnswerSize];
  memset(answer, 0, sizeof answer);
  if (device->handle >= 0)
    CdRomRequests()->ReadToc(device->handle, CDriveRequests::E_TOC_FULL, answer, sizeof answer);
  memset(table, 0, sizeof *table);

  const int firstSession = answer[2], lastSession = answer[3];
  const int sessions = lastSession >= firstSession ? lastSession - firstSession + 1 : 0;
  table->entry[0][0] = static_cast<uint8_t>(sessions);
  const uint32_t leadOut = static_cast<uint32_t>(device->tracks[device->trackCount].lba + CDrive::kFirstFad);
  PutEntry(table->entry[1], static_cast<uint8_t>(sessions), leadOut);

  // Each session's first track, in session order; the scan ends at the
  // answer's own end, and a session number that would write past the table
  // ends it too.
  const int bytes = AnswerBytes(answer, sizeof answer);
  constexpr int kDescriptor = 11;
  constexpr int kLastEntry = 101;
  int s = firstSession;
  for (int at = 4; at + kDescriptor <= bytes; at += kDescriptor) {
    const uint8_t* d = answer + at;
    if (d[0] == 0) break;
    if (d[3] >= 0x80 || d[0] != s) continue;
    if (s + 1 > kLastEntry) break;
    PutEntry(table->entry[s + 1], d[3], static_cast<uint32_t>(MsfToLba(d + 8) + CDrive::kFirstFad));
    ++s;
  }
}

void BuildPacketToc(const TDriveDevice* device, CDrive::TDriveTOC* toc) {
  memset(toc->entry, 0xFF, 99 * 4);
  const int count = device->trackCount;
  for (int i = 0; i < count; ++i)
    PutEntry(toc->entry[device->firstTrack + i - 1], SwapNibbles(device->tracks[i].controlAdr),
             static_cast<uint32_t>(device->tracks[i].lba + CDrive::kFirstFad));
  const uint8_t leadOutControl = SwapNibbles(device->tracks[count].controlAdr);
  toc->entry[99][0] = SwapNibbles(device->tracks[0].controlAdr);
  toc->entry[99][1] = device->firstTrack;
  toc->entry[99][2] = toc->entry[99][3] = 0;
  toc->entry[100][0] = leadOutControl;
  toc->entry[100][1] = static_cast<uint8_t>(device->firstTrack + count - 1);
  toc->entry[100][2] = toc->entry[100][3] = 0;
  PutEntry(toc->entry[101], leadOutControl,
           static_cast<uint32_t>(device->tracks[count].lba + CDrive::kFirstFad));
}

bool ReadRawSector(TDriveDevice* device, uint8_t* sector, int32_t lba) {
  if (device->handle >= 0 && CdRomRequests()->ReadCd(device->handle, lba, sector)) return true;
  fprintf(stderr, "cd_rom: can't read sector %ld of drive %s\n", static_cast<long>(lba),
          device->name);
  fflush(stderr);
  return false;
}

int UserDataOffset(const uint8_t* raw, bool mode2) {
  constexpr int kModeByte = 15;
  return mode2 || raw[kModeByte] == 2 ? 24 : 16;
}

}  // namespace cd_rom
