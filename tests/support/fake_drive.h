// A fake optical drive behind the CD drive library's request layer: a disc
// described by its tracks, whose raw sectors and table-of-contents answers
// are built the way a drive answers them, with failures on demand.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cd_rom/drive_requests.h"

struct TFakeTrack {
  int session;
  int number;
  uint8_t controlAdr;  // as a drive answers it: adr << 4 | control
  int32_t lba;
  int mode;  // 1 or 2 (Mode 2 Form 1)
};

struct TFakeDisc {
  std::vector<TFakeTrack> tracks;  // in order
  int32_t leadOutLba = 0;
  // User data of the sectors from LBA 0 on, 2048 bytes each: the sectors
  // the drive reads (a test may put the lead-out before their end).
  std::vector<uint8_t> data;
  std::set<int32_t> failing;  // sectors the drive cannot read
};

// A one-track data disc (control 4, adr 1) at 00:02:00 holding `data`.
TFakeDisc DataDisc(const std::vector<uint8_t>& data, int mode);

// The raw 2352-byte sector at `lba`: sync, BCD header of its FAD, mode
// byte, the Mode 2 subheader, user data; EDC and ECC zero.
std::vector<uint8_t> RawSector(const TFakeDisc& disc, int32_t lba);

class CFakeDriveRequests : public CDriveRequests {
 public:
  explicit CFakeDriveRequests(std::string device = "/dev/sr1") : device_(std::move(device)) {}

  void Insert(const TFakeDisc& disc);
  void Remove();

  int Open(const char* device) override;
  void Close(int handle) override;
  bool ReadToc(int handle, TTocFormat format, uint8_t* answer, int length) override;
  bool ReadCd(int handle, int32_t lba, uint8_t* sector) override;
  void Pause(int handle) override;
  void Seek(int handle, uint8_t minute, uint8_t second, uint8_t frame) override;
  TMedia MediaCheck(int handle) override;

  // Answers given instead of the built ones, byte for byte, when not empty.
  std::vector<uint8_t> tocAnswer;
  std::vector<uint8_t> fullTocAnswer;
  int failOpens = 0;        // the next opens that fail
  int requests = 0;         // every request made
  std::vector<std::string> opened;  // the devices asked for
  int openHandles = 0;

 private:
  bool Valid(int handle) const { return handle == handle_ && handle_ >= 0; }
  std::vector<uint8_t> BuildToc() const;
  std::vector<uint8_t> BuildFullToc() const;

  std::string device_;
  bool hasDisc_ = false;
  bool changed_ = false;
  TFakeDisc disc_;
  int handle_ = -1;
  int nextHandle_ = 3;
};
