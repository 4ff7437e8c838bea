// The requests the CD drive library makes of a drive: one small layer, so
// that the library's logic runs the same over the Linux drive and over a
// test's fake disc.  Every request is synchronous.
#pragma once
#include <cstdint>

#include "cd_rom/cd_rom_export.h"

class CD_ROM_EXPORT CDriveRequests {
 public:
  static constexpr int kRawSectorSize = 2352;
  static constexpr int kTocAnswerSize = 804;       // format 0: header and 100 entries
  static constexpr int kFullTocAnswerSize = 1093;  // format 2: header and 99 descriptors
  enum TTocFormat { E_TOC_TRACKS = 0, E_TOC_FULL = 2 };

  virtual ~CDriveRequests() {}
  // The drive's device file, opened for reading: a handle (0 or more), or -1.
  virtual int Open(const char* device) = 0;
  virtual void Close(int handle) = 0;
  // READ TOC with MSF addresses into `answer` (`length` bytes, zeroed
  // first): true when the drive answered.  The answer is the drive's own
  // bytes: its length field says how much of it is filled.
  virtual bool ReadToc(int handle, TTocFormat format, uint8_t* answer, int length) = 0;
  // READ CD of the raw sector at `lba` (sync, headers, user data, EDC and
  // ECC: kRawSectorSize bytes): true only when all of it arrived.
  virtual bool ReadCd(int handle, int32_t lba, uint8_t* sector) = 0;
  virtual void Pause(int handle) = 0;
  virtual void Seek(int handle, uint8_t minute, uint8_t second, uint8_t frame) = 0;
  // Whether a disc is in the drive, and whether it was changed since the
  // open or the last check (a change is reported once).
  enum TMedia { E_MEDIA_NONE, E_MEDIA_CHANGED, E_MEDIA_SAME };
  virtual TMedia MediaCheck(int handle) = 0;
};

// The request layer the library uses: the Linux one, or the one a test
// sets (null restores the Linux one).
CD_ROM_EXPORT void CdRomSetRequests(CDriveRequests* requests);
CD_ROM_EXPORT CDriveRequests* CdRomRequests();

// The system calls below the Linux layer; a test replaces them to see
// exactly what is sent (null restores the system's).
struct TDriveSyscalls {
  int (*open)(const char* path, int flags);
  int (*ioctl)(int fd, unsigned long request, void* argument);
  int (*close)(int fd);
};
CD_ROM_EXPORT void CdRomSetSyscalls(const TDriveSyscalls* calls);
// The Linux layer itself (over the current system calls).
CD_ROM_EXPORT CDriveRequests* CdRomLinuxRequests();

// Where the library reports a failed sector read with a box ("error",
// captioned "ioControl"): the program points it at its message box, a test
// at a counter.  Null (the default) writes the line to stderr only.
typedef void (*TCdRomErrorReport)(const char* caption, const char* text);
CD_ROM_EXPORT void CdRomSetErrorReport(TCdRomErrorReport report);
