// The library object: a drive, its table of contents and sessions, and the
// reads, over the device record of drive_device.cpp.
#include "cd_rom/lla_cdrom.h"

#include <cstring>

#include "cd_rom/drive_device.h"
#include "cd_rom/drive_requests.h"

using namespace cd_rom;

Clla_cdrom::~Clla_cdrom() { End(); }

TError Clla_cdrom::Init(const char* driveName) {
  // The object is usable from here on, drive or not: without one it answers
  // as a drive without a disc, and the result says the drive is missing.
  ok = true;
  if (!tocBuffer) tocBuffer = new CDrive::TDriveTOC();
  spare = false;
  lastLoadCompleted = false;
  device = CreateDevice(driveName);
  if (!device) {
    tocValid = false;
    return E_LLA_NO_DRIVE;
  }
  ResetTOC();
  return E_LLA_OK;
}

void Clla_cdrom::End() { ok = false; }

void Clla_cdrom::ResetTOC() {
  tocValid = ReadDeviceToc(device);
  if (!tocValid) return;
  ReadDeviceSessions(device, &sessions);
  ReadTOCHWInternal(tocBuffer);
}

unsigned long Clla_cdrom::ReadTOCHWInternal(CDrive::TDriveTOC* toc) {
  BuildPacketToc(device, toc);
  return 0;
}

unsigned long Clla_cdrom::ReadTOCHW(CDrive::TDriveTOC* toc) {
  if (!tocValid) return static_cast<unsigned long>(-1);
  memcpy(toc, tocBuffer, sizeof *toc);
  return 0;
}

unsigned long Clla_cdrom::ReadInfoSession(CDrive::TInfoSession* session) {
  memcpy(session, &sessions, sizeof *session);
  return 0;
}

int Clla_cdrom::ReadSectors(void* buffer, int fad, int count, bool mode2, bool) {
  if (!device) return -1;
  lastMode2 = mode2;
  lastStart = fad - CDrive::kFirstFad;
  lastCount = count;
  lastDestination = buffer;
  lastLoadCompleted = false;
  if (count <= 0) return 0;

  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint8_t raw[CDriveRequests::kRawSectorSize];
  bool reported = false;
  for (int k = 0; k < count; ++k, out += CDrive::kSectorSize) {
    memset(raw, 0, sizeof raw);
    if (ReadRawSector(device, raw, lastStart + k)) {
      memcpy(out, raw + UserDataOffset(raw, mode2), CDrive::kSectorSize);
    } else if (!reported) {
      // One box per read: a scratched disc fails sector after sector.
      ReportError("ioControl", "error");
      reported = true;
    }
  }
  return count * CDrive::kSectorSize;
}

unsigned long Clla_cdrom::PauseAudio() {
  if (device && device->handle >= 0) CdRomRequests()->Pause(device->handle);
  return 0;
}

unsigned long Clla_cdrom::seek_audio_msf(uint8_t minute, uint8_t second, uint8_t frame) {
  if (device && device->handle >= 0) CdRomRequests()->Seek(device->handle, minute, second, frame);
  return 0;
}

void Clla_cdrom::AbortCommand() {}

void Clla_cdrom::Refresh() {
  if (!device) return;
  if (tocValid) {
    if (device->handle < 0 ||
        CdRomRequests()->MediaCheck(device->handle) != CDriveRequests::E_MEDIA_SAME)
      InvalidateToc();
    return;
  }
  // A drive whose reopen failed is opened again here, at every poll, until
  // it opens.
  bool justOpened = false;
  if (device->handle < 0) {
    if (!OpenDevice(device)) return;
    justOpened = true;
  }
  // A disc is there (a new one, or the old one back): read it on a fresh
  // handle.
  if (CdRomRequests()->MediaCheck(device->handle) == CDriveRequests::E_MEDIA_NONE) return;
  if (!justOpened) {
    CloseDevice(device);
    if (!OpenDevice(device)) return;
  }
  ResetTOC();
}

Clla_cdrom* Create_lla_cdrom() { return new Clla_cdrom(); }

void Destroy_lla_cdrom(Clla_cdrom* object) {
  if (!object) return;
  delete object;  // the destructor clears ok
}
