// The physical-drive source forwards to the CD drive library; before the
// first Open it answers as a drive without a disc.
#include "gdrom/drive_hw.h"

#include <cstring>

#include "cd_rom/lla_cdrom.h"

CDriveHW g_driveHW;

CDriveHW::~CDriveHW() { CDriveHW::Close(); }

int CDriveHW::Open(const char* driveName) {
  BeginOpen();
  // The object before (a second Open) stays: the library owns its handle.
  lla_ = Create_lla_cdrom();
  const int r = lla_->Init(driveName);
  if (r != 0 && open) CDrive::Close();
  return r;
}

bool CDriveHW::Close() { return open ? CDrive::Close() : false; }

int CDriveHW::ReadTOC(uint32_t* toc) {
  TDriveTOC packet;
  const int r = ReadTOCHW(&packet);
  if (r != 0) return r;
  for (int i = 0; i < kTocWords; ++i) {
    uint32_t word;
    memcpy(&word, packet.entry[i], 4);
    toc[i] = __builtin_bswap32(word);
  }
  return 0;
}

int CDriveHW::ReadTOCHW(TDriveTOC* toc) {
  return lla_ ? static_cast<int>(lla_->ReadTOCHW(toc)) : -1;
}

int CDriveHW::ReadInfoSession(TInfoSession* session) {
  return lla_ ? static_cast<int>(lla_->ReadInfoSession(session)) : -1;
}

void CDriveHW::Refresh() {
  if (lla_) lla_->Refresh();
}

int CDriveHW::PauseAudio() { return lla_ ? static_cast<int>(lla_->PauseAudio()) : 0; }

int CDriveHW::SeekAudioMsf(uint8_t minute, uint8_t second, uint8_t frame) {
  return lla_ ? static_cast<int>(lla_->seek_audio_msf(minute, second, frame)) : 0;
}

int CDriveHW::ReadSectors(void* buffer, int fad, int count, bool mode2, bool flag) {
  return lla_ ? lla_->ReadSectors(buffer, fad, count, mode2, flag) : -1;
}

bool CDriveHW::IsLastLoadCompleted() { return lla_ && lla_->IsLastLoadCompleted(); }

void CDriveHW::AbortCommand() {
  if (lla_) lla_->AbortCommand();
}
