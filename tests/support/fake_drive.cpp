/*
 * Builds, from a TFakeDisc, the raw sectors and table-of-contents answers a drive would give, and
 * serves them through CFakeDriveRequests. Insert and Remove set the disc and flag a media change.
 * Open hands out the one valid handle and drops a change pending from before it. ReadToc, ReadCd
 * and MediaCheck answer only on that handle with a disc present. Every request increments
 * requests, whether it succeeds or not.
 */
#include "support/fake_drive.h"

#include <algorithm>
#include <cstring>

namespace {

// The FAD is 150 frames past the LBA, at 75 frames a second and 4500 a minute, so LBA 0 gives
// 00:02:00.
void Msf(int32_t lba, uint8_t* out) {
  const int32_t fad = lba + 150;
  out[0] = static_cast<uint8_t>(fad / 4500);
  out[1] = static_cast<uint8_t>(fad / 75 % 60);
  out[2] = static_cast<uint8_t>(fad % 75);
}

// Packs two decimal digits a nibble each, so 42 becomes 0x42; v must be 0 to 99.
uint8_t Bcd(int v) { return static_cast<uint8_t>(v / 10 << 4 | v % 10); }

// Zero-fills the whole buffer and copies what fits, so a short buffer gets a truncated answer and
// a long one trailing zeros; never fails.
bool CopyAnswer(const std::vector<uint8_t>& bytes, uint8_t* answer, int length) {
  memset(answer, 0, static_cast<size_t>(length));
  memcpy(answer, bytes.data(), std::min(bytes.size(), static_cast<size_t>(length)));
  return true;
}

}  // namespace

TFakeDisc DataDisc(const std::vector<uint8_t>& data, int mode) {
  TFakeDisc disc;
  disc.tracks.push_back({1, 1, 0x14, 0, mode});
  disc.data = data;
  // Rounds up to whole 2048-byte sectors: 3000 bytes become 4096 and the lead-out LBA 2; empty
  // data gives lead-out 0.
  disc.data.resize((data.size() + 2047) / 2048 * 2048);
  disc.leadOutLba = static_cast<int32_t>(disc.data.size() / 2048);
  return disc;
}

std::vector<uint8_t> RawSector(const TFakeDisc& disc, int32_t lba) {
  std::vector<uint8_t> raw(2352, 0);
  memset(&raw[1], 0xFF, 10);
  uint8_t msf[3];
  Msf(lba, msf);
  for (int i = 0; i < 3; ++i) raw[12 + i] = Bcd(msf[i]);
  int mode = 1;
  // Takes the mode of the last listed track starting at or before lba, which relies on the tracks
  // being in order; before every track it stays 1.
  for (const TFakeTrack& t : disc.tracks)
    if (t.lba <= lba) mode = t.mode;
  raw[15] = static_cast<uint8_t>(mode);
  int at = 16;
  if (mode == 2) {
    const uint8_t sub[8] = {0, 0, 8, 0, 0, 0, 8, 0};  // Form 1 data, twice
    memcpy(&raw[16], sub, 8);
    at = 24;
  }
  const size_t from = static_cast<size_t>(lba) * 2048;
  // A sector outside data keeps zero user data instead of failing.
  if (lba >= 0 && from + 2048 <= disc.data.size()) memcpy(&raw[at], &disc.data[from], 2048);
  return raw;
}

void CFakeDriveRequests::Insert(const TFakeDisc& disc) {
  disc_ = disc;
  hasDisc_ = true;
  changed_ = true;
}

void CFakeDriveRequests::Remove() {
  hasDisc_ = false;
  changed_ = true;
}

int CFakeDriveRequests::Open(const char* device) {
  ++requests;
  opened.push_back(device);
  // A device mismatch fails without using up failOpens.
  if (device_ != device) return -1;
  if (failOpens > 0) {
    --failOpens;
    return -1;
  }
  // What the Linux layer does: a change pending from before the open is
  // not this handle's.
  changed_ = false;
  // Handles count up from 3, and only the latest one is valid.
  handle_ = nextHandle_++;
  ++openHandles;
  return handle_;
}

void CFakeDriveRequests::Close(int handle) {
  ++requests;
  if (Valid(handle)) {
    handle_ = -1;
    --openHandles;
  }
}

std::vector<uint8_t> CFakeDriveRequests::BuildToc() const {
  std::vector<uint8_t> a(4);
  // Needs at least one track.
  a[2] = static_cast<uint8_t>(disc_.tracks.front().number);
  a[3] = static_cast<uint8_t>(disc_.tracks.back().number);
  auto add = [&a](uint8_t controlAdr, uint8_t number, int32_t lba) {
    uint8_t d[8] = {0, controlAdr, number, 0, 0, 0, 0, 0};
    Msf(lba, d + 5);
    a.insert(a.end(), d, d + 8);
  };
  for (const TFakeTrack& t : disc_.tracks) add(t.controlAdr, static_cast<uint8_t>(t.number), t.lba);
  add(disc_.tracks.back().controlAdr, 0xAA, disc_.leadOutLba);
  // The length leaves out its own two bytes: one track gives 4 + 2 × 8 = 20 bytes, length 18.
  const size_t length = a.size() - 2;
  a[0] = static_cast<uint8_t>(length >> 8);
  a[1] = static_cast<uint8_t>(length);
  return a;
}

// Per session: the A0 (first track), A1 (last track) and A2 (lead-out)
// points, then a point per track.
std::vector<uint8_t> CFakeDriveRequests::BuildFullToc() const {
  std::vector<uint8_t> a(4);
  const int lastSession = disc_.tracks.back().session;
  // The first session is always reported as 1 and the last as the last track's; each descriptor is
  // 11 bytes, with the point's MSF in its last three.
  a[2] = 1;
  a[3] = static_cast<uint8_t>(lastSession);
  auto add = [&a](int session, uint8_t controlAdr, uint8_t point, int32_t lba) {
    uint8_t d[11] = {static_cast<uint8_t>(session), controlAdr, 0, point, 0, 0, 0, 0, 0, 0, 0};
    Msf(lba, d + 8);
    a.insert(a.end(), d, d + 11);
  };
  for (int s = 1; s <= lastSession; ++s) {
    std::vector<TFakeTrack> in;
    for (const TFakeTrack& t : disc_.tracks)
      if (t.session == s) in.push_back(t);
    if (in.empty()) continue;
    // number × 4500 − 150 puts the track number in the minute field: track 3 gives LBA 13350,
    // which Msf turns into 03:00:00.
    add(s, in.front().controlAdr, 0xA0, in.front().number * 4500 - 150);
    add(s, in.front().controlAdr, 0xA1, in.back().number * 4500 - 150);
    add(s, in.front().controlAdr, 0xA2, disc_.leadOutLba);
    for (const TFakeTrack& t : in) add(s, t.controlAdr, static_cast<uint8_t>(t.number), t.lba);
  }
  const size_t length = a.size() - 2;
  a[0] = static_cast<uint8_t>(length >> 8);
  a[1] = static_cast<uint8_t>(length);
  return a;
}

bool CFakeDriveRequests::ReadToc(int handle, TTocFormat format, uint8_t* answer, int length) {
  ++requests;
  if (!Valid(handle) || !hasDisc_) return false;
  // A non-empty override replaces the built answer, and any format other than E_TOC_TRACKS gets
  // the full TOC.
  if (format == E_TOC_TRACKS)
    return CopyAnswer(tocAnswer.empty() ? BuildToc() : tocAnswer, answer, length);
  return CopyAnswer(fullTocAnswer.empty() ? BuildFullToc() : fullTocAnswer, answer, length);
}

bool CFakeDriveRequests::ReadCd(int handle, int32_t lba, uint8_t* sector) {
  ++requests;
  // Bounded by the sectors held in data, not by the lead-out; a failing LBA is refused first.
  if (!Valid(handle) || !hasDisc_ || disc_.failing.count(lba) || lba < 0 ||
      static_cast<size_t>(lba) >= disc_.data.size() / 2048)
    return false;
  const std::vector<uint8_t> raw = RawSector(disc_, lba);
  memcpy(sector, raw.data(), raw.size());
  return true;
}

void CFakeDriveRequests::Pause(int) { ++requests; }
void CFakeDriveRequests::Seek(int, uint8_t, uint8_t, uint8_t) { ++requests; }

CDriveRequests::TMedia CFakeDriveRequests::MediaCheck(int handle) {
  ++requests;
  if (!Valid(handle) || !hasDisc_) return E_MEDIA_NONE;
  // Because Open clears changed_, a disc inserted before the open reads as the same, and one
  // inserted while open reads as changed exactly once.
  if (changed_) {
    changed_ = false;  // reported once
    return E_MEDIA_CHANGED;
  }
  return E_MEDIA_SAME;
}
