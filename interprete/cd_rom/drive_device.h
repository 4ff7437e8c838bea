// The opened drive inside the CD drive library: its name, its handle and
// the track table read from its disc.
#pragma once
#include <cstdint>

#include "cd_rom/cd_drive.h"

namespace cd_rom {

struct TTrackEntry {
  int32_t lba;         // start sector, without the 150 offset
  uint8_t controlAdr;  // as the drive answers it: adr high nibble, control low
};

constexpr int kMaxTracks = 99;

struct TDriveDevice {
  char name[8];
  int handle;  // -1 while the drive is not open
  // Entries 0 to trackCount - 1: the tracks in order; entry trackCount: the
  // lead-out.
  TTrackEntry tracks[kMaxTracks + 1];
  uint8_t trackCount;
  uint8_t firstTrack;
};

// "e:" or "\\.\e:" with a letter a-z (either case).
bool IsValidDriveName(const char* name);
// A new device record with the drive opened, or null when the name is not
// valid or the drive cannot be opened.
TDriveDevice* CreateDevice(const char* name);
// Opens the record's drive: true when it opened.
bool OpenDevice(TDriveDevice* device);
void CloseDevice(TDriveDevice* device);
// The track table from the drive's table of contents: true when the drive
// answered one with 1 <= first <= last <= 99 and an entry for each track
// and the lead-out.
bool ReadDeviceToc(TDriveDevice* device);
// The session table from the drive's full table of contents (zeroed first).
void ReadDeviceSessions(TDriveDevice* device, CDrive::TInfoSession* table);
// The packet-order table of contents from the track table.
void BuildPacketToc(const TDriveDevice* device, CDrive::TDriveTOC* toc);
// One raw sector: true when it was read whole.
bool ReadRawSector(TDriveDevice* device, uint8_t* sector, int32_t lba);

// The bytes of the user data in a raw sector: after sync and header (16),
// and after the Mode 2 subheader too (24) when the caller reads Mode 2 or
// the sector says it is Mode 2.
int UserDataOffset(const uint8_t* raw, bool mode2);

// Reports a failed request (the hook, or stderr).
void ReportError(const char* caption, const char* text);

}  // namespace cd_rom
