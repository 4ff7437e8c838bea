// The CD drive library's one class: low-level access to one optical drive
// of the PC, answering in the disc-source tables of cd_drive.h.
//
// The program creates one object with Create_lla_cdrom, initialises it with
// a drive name ("e:", or "\\.\e:") and then asks it for the table of
// contents, the session table and 2048-byte sectors; Refresh, before each
// drive-status poll, notices a disc that came, went or changed (the
// change shows at the second poll: the first finds the old disc gone).
#pragma once
#include <cstdint>

#include "cd_rom/cd_drive.h"
#include "cd_rom/cd_rom_export.h"

namespace cd_rom {
struct TDriveDevice;
}

// The result of Init: 0 success; anything else means the drive cannot be used.
enum TError { E_LLA_OK = 0, E_LLA_NO_DRIVE = 1 };

class CD_ROM_EXPORT Clla_cdrom {
 public:
  // No constructor of its own: Create_lla_cdrom value-initialises, so every
  // field (the session table too) starts zero.
  ~Clla_cdrom();

  // Opens the drive and reads its disc.  0 also for a drive without a disc
  // (the TOC is then not valid until Refresh finds one); E_LLA_NO_DRIVE for
  // a name that is not a drive's or a drive that cannot be opened, after
  // which every call answers as a drive without a disc and sends nothing.
  TError Init(const char* driveName);
  void End();  // clears ok
  // The packet-order table of contents: 0, or -1 (nothing copied) when the
  // drive has no valid one.
  unsigned long ReadTOCHW(CDrive::TDriveTOC* toc);
  // The session table (zeros before a disc was read): 0.
  unsigned long ReadInfoSession(CDrive::TInfoSession* session);
  // `count` sectors from `fad` on, 2048 bytes each.  A sector that cannot
  // be read keeps its destination bytes, is reported on stderr and raises
  // the "ioControl" box (at most once per call).  count * 2048 (0 for a count
  // of 0 or less); -1, with nothing written, without a drive.
  int ReadSectors(void* buffer, int fad, int count, bool mode2, bool flag);
  unsigned long PauseAudio();
  unsigned long seek_audio_msf(uint8_t minute, uint8_t second, uint8_t frame);
  void AbortCommand();
  // The media check and, when a disc arrived, the re-read.
  void Refresh();
  // Set by Init, whether or not the drive opened; cleared by End.
  bool IsOk() const { return ok; }
  // Never set: every read is complete when ReadSectors returns.
  bool IsLastLoadCompleted() const { return lastLoadCompleted; }

 private:
  void ResetTOC();
  void InvalidateToc() { tocValid = false; }
  unsigned long ReadTOCHWInternal(CDrive::TDriveTOC* toc);

  cd_rom::TDriveDevice* device;
  bool ok;
  bool spare;
  bool lastLoadCompleted;
  CDrive::TDriveTOC* tocBuffer;
  CDrive::TInfoSession sessions;
  void* lastDestination;
  int lastCount;
  int lastStart;
  bool tocValid;
  bool lastMode2;
};

#ifdef __i386__
static_assert(sizeof(Clla_cdrom) == 436, "the library object's layout is shared");
#endif

// A new, zeroed object; Init makes it usable.
CD_ROM_EXPORT Clla_cdrom* Create_lla_cdrom();
// Null is ignored; otherwise clears ok and frees the object.
CD_ROM_EXPORT void Destroy_lla_cdrom(Clla_cdrom* object);
