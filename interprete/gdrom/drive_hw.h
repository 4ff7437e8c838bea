// The physical-drive disc source: an optical drive of the PC, read through
// the CD drive library.  The library delivers the tables and the sectors;
// this source turns the table of contents into host words and keeps the
// open flag.
#pragma once
#include <cstdint>

#include "cd_rom/cd_drive.h"

class Clla_cdrom;

class CDriveHW : public CDrive {
 public:
  ~CDriveHW() override;

  // Opens the drive named `driveName` ("e:"): the library's result, 0 when
  // the drive opened (with or without a disc).  Each call makes a new library
  // object; the one before is left as it is.  On failure the source is
  // closed and answers as a drive without a disc.
  int Open(const char* driveName);
  bool Close() override;
  // The table of contents as 102 host words (each entry's bytes reversed): 0,
  // or -1 with nothing written when the drive has no valid one.
  int ReadTOC(uint32_t* toc) override;
  int ReadTOCHW(TDriveTOC* toc) override;
  int ReadInfoSession(TInfoSession* session) override;
  void Refresh() override;
  int PauseAudio() override;
  int SeekAudioMsf(uint8_t minute, uint8_t second, uint8_t frame) override;
  int ReadSectors(void* buffer, int fad, int count, bool mode2, bool flag) override;
  bool IsLastLoadCompleted() override;
  void AbortCommand() override;

  // The library object, null before the first Open.
  Clla_cdrom* Library() const { return lla_; }

 private:
  Clla_cdrom* lla_ = nullptr;
};

extern CDriveHW g_driveHW;
