// The ISO 9660 reader: the primary volume descriptor, directory records with
// their file identifiers, and Rock Ridge alternative names ("NM" entries of
// the System Use Sharing Protocol).  It works over any source, one 2048-byte
// sector at a time, and caches nothing.
//
// Every byte of an image is untrusted: a record is used only when it lies
// whole in its sector, nothing past a record's end is read, system-use
// entries must fit their area, names are bounded, and directory sizes are
// counted in signed 64 bits so that a huge size ends at the first sector
// that cannot be read.
#include <climits>
#include <cstring>

#include "cd_rom/cd_drive.h"

namespace {

// Directory record fields.
constexpr int kRecLength = 0;
constexpr int kRecExtent = 2;
constexpr int kRecSize = 10;
constexpr int kRecFlags = 25;
constexpr int kRecIdLength = 32;
constexpr int kRecId = 33;
constexpr uint8_t kFlagDirectory = 0x02;
// The primary volume descriptor sits 16 sectors into the data track.
constexpr int kVolumeDescriptorSector = 16;
constexpr int kRootRecordOffset = 156;
// Rock Ridge alternative names are kept up to this length.
constexpr int kMaxAltName = 250;

uint32_t LittleEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the path component at `text`: up to its "/" or end.
size_t ComponentLength(const char* text) {
  const char* slash = strchr(text, '/');
  return slash ? static_cast<size_t>(slash - text) : strlen(text);
}

// The last "NM" name of a record's system-use area (length 0 when none).
// The area starts after the identifier and its pad byte and ends with the
// record.
int AlternativeName(const uint8_t* rec, int recLength, const uint8_t** name) {
  const int idLength = rec[kRecIdLength];
  int p = kRecId + idLength + ((idLength & 1) ? 0 : 1);
  int nameLength = 0;
  while (recLength - p >= 4) {
    const uint8_t* e = rec + p;
    const int entryLength = e[2];
    if ((e[3] != 1 && e[3] != 2) || entryLength < 4 || entryLength > recLength - p) break;
    // An "NM" entry too short to hold its flags byte names nothing.
    if (e[0] == 'N' && e[1] == 'M' && entryLength >= 5) {
      *name = e + 5;
      nameLength = entryLength - 5 > kMaxAltName ? kMaxAltName : entryLength - 5;
    }
    p += entryLength;
  }
  return nameLength;
}

bool AltNameEquals(const uint8_t* name, int length, const char* text) {
  if (ComponentLength(text) != static_cast<size_t>(length)) return false;
  for (int i = 0; i < length; ++i)
    if (Lower(static_cast<char>(name[i])) != Lower(text[i])) return false;
  return true;
}

}  // namespace

int IsoNameEquals(const uint8_t* id, int length, const char* text) {
  int i = 0;
  for (; i < length; ++i) {
    const char c = static_cast<char>(id[i]);
    if (c == ';') break;
    if (c == '.' && (i + 1 == length || id[i + 1] == ';')) break;
    if (Lower(c) != Lower(text[i])) return -1;  // also ends at the text's NUL
  }
  return text[i] == '/' || text[i] == 0 ? 0 : -1;
}

bool CDrive::ReadBlock(uint64_t block, uint8_t* sector) {
  memset(sector, 0, kSectorSize);
  // Logical blocks count from the first sector of the disc's data area.
  const uint64_t fad = block + kFirstFad;
  if (fad > static_cast<uint64_t>(INT_MAX)) return false;
  return ReadSectorsHostFp(sector, static_cast<int>(fad), 1, false, true) >= 0;
}

uint32_t CDrive::FindLastDataTrack(const uint32_t* toc) {
  const uint32_t first = (toc[99] >> 16) & 0xFF;
  const uint32_t last = (toc[100] >> 16) & 0xFF;
  if (first < 1 || last > 99 || last < first) return 0;
  for (uint32_t t = last; t >= first; --t)
    if ((toc[t - 1] >> 28) == 4) return toc[t - 1] & 0xFFFFFF;
  return 0;
}

int CDrive::Mount() {
  uint32_t toc[kTocWords];
  if (ReadTOC(toc) != 0) return 1;
  const uint32_t fad = FindLastDataTrack(toc);
  if (fad == 0) return 1;
  uint8_t sector[kSectorSize];
  memset(sector, 0, sizeof sector);
  if (ReadSectorsHostFp(sector, static_cast<int>(fad) + kVolumeDescriptorSector, 1, false,
                        true) < 0)
    return 1;
  if (sector[0] != 0x01 || memcmp(sector + 1, "CD001", 5) != 0) return 1;
  dataTrackFad = fad;
  memcpy(rootRecord, sector + kRootRecordOffset, kDirRecordSize);
  rootExtent = LittleEndian32(rootRecord + kRecExtent);
  rootSize = LittleEndian32(rootRecord + kRecSize);
  return 0;
}

int CDrive::FindEntry(const char* name, bool wantDir, uint32_t extent, int64_t size,
                      uint8_t* out) {
  uint8_t sector[kSectorSize];
  for (int64_t left = size, block = extent; left > 0; left -= kSectorSize, ++block) {
    if (!ReadBlock(static_cast<uint64_t>(block), sector)) return 1;
    const int64_t end = left < kSectorSize ? left : kSectorSize;
    for (int pos = 0; pos < end && sector[pos + kRecLength] != 0;) {
      const uint8_t* rec = sector + pos;
      const int length = rec[kRecLength];
      // Records never span sectors; a short or crossing one ends the sector.
      if (length < kDirRecordSize || pos + length > kSectorSize) break;
      const int idLength = rec[kRecIdLength];
      if (kRecId + idLength <= length) {
        const uint8_t* alt = nullptr;
        const int altLength = AlternativeName(rec, length, &alt);
        const bool match = altLength > 0 ? AltNameEquals(alt, altLength, name)
                                         : IsoNameEquals(rec + kRecId, idLength, name) == 0;
        if (match && rec[kRecFlags] == (wantDir ? kFlagDirectory : 0)) {
          memcpy(out, rec, kDirRecordSize);
          return 0;
        }
      }
      pos += length;
    }
  }
  return 1;
}

int CDrive::LookupPath(const char* path, bool wantDir, const uint8_t* start, uint8_t* out) {
  memmove(out, start, kDirRecordSize);
  const char* p = path;
  for (const char* slash; (slash = strchr(p, '/')) != nullptr; p = slash + 1) {
    if (slash == p) continue;
    const int result = FindEntry(p, true, LittleEndian32(out + kRecExtent),
                                 LittleEndian32(out + kRecSize), out);
    if (result != 0) return result;
  }
  if (*p == 0) return wantDir ? 0 : 1;
  return FindEntry(p, wantDir, LittleEndian32(out + kRecExtent),
                   LittleEndian32(out + kRecSize), out);
}

int CDrive::OpenFile(const char* path, TIsoFile* file) {
  uint8_t record[kDirRecordSize];
  const int result = LookupPath(path, false, rootRecord, record);
  if (result != 0) return result;
  file->extent = LittleEndian32(record + kRecExtent);
  file->size = LittleEndian32(record + kRecSize);
  file->position = 0;
  return 0;
}

int64_t CDrive::ReadFile(TIsoFile* file, void* dst, uint32_t count) {
  uint8_t sector[kSectorSize];
  uint8_t* out = static_cast<uint8_t*>(dst);
  int64_t total = 0;
  while (count > 0) {
    if (file->position >= file->size) break;
    uint32_t n = file->size - file->position;
    if (n > count) n = count;
    const uint32_t within = file->position % kSectorSize;
    if (n > kSectorSize - within) n = kSectorSize - within;
    if (!ReadBlock(static_cast<uint64_t>(file->extent) + file->position / kSectorSize, sector))
      return -1;
    memcpy(out, sector + within, n);
    out += n;
    file->position += n;
    total += n;
    count -= n;
  }
  return total;
}

int64_t CDrive::LoadFile(const char* path, void* dst, uint32_t capacity) {
  TIsoFile file;
  if (OpenFile(path, &file) != 0) return 0;
  if (file.size > capacity) return kFileTooLarge;
  return ReadFile(&file, dst, file.size);
}

uint32_t CDrive::GetFileSize(const char* path) {
  TIsoFile file;
  return OpenFile(path, &file) == 0 ? file.size : 0;
}

int CDrive::LoadIpBin(void* dst) {
  constexpr uint32_t kIpBinSize = 0x8000;
  TIsoFile file;
  const int result = OpenFile("IP.BIN", &file);
  if (result != 0) return result;
  if (file.size != kIpBinSize) return 1;
  return ReadFile(&file, dst, kIpBinSize) == kIpBinSize ? 0 : 1;
}
