// Fixtures of the disc tests: a directory tree with the cases the reader must
// tell apart, images genisoimage builds from it, an in-memory disc source,
// and a small writer of directory records for images no tool would make.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cd_rom/cd_drive.h"
#include "support/iso_tools.h"

namespace disc_test {

constexpr uint32_t kSector = 2048;

// The tree: a multi-sector "1st_read.bin", its Rock Ridge decoy
// "1st_read.bin.bak" (sorted before it), DATA and DATA2, nested
// directories, a hidden file, a long name that Rock Ridge keeps whole, and
// a directory of many files that spans several sectors.
inline const TIsoBytes& FirstReadBytes() {
  static const TIsoBytes b = PatternBytes(5000, 3);
  return b;
}

inline bool WriteStandardTree(const std::string& root) {
  bool ok = WriteBytes(root + "/1st_read.bin", FirstReadBytes());
  ok = ok && WriteBytes(root + "/1st_read.bin.bak", PatternBytes(100, 9));
  ok = ok && WriteBytes(root + "/DATA/F.TXT", PatternBytes(10, 1));
  ok = ok && WriteBytes(root + "/DATA2/G.TXT", PatternBytes(20, 2));
  ok = ok && WriteBytes(root + "/sub/deep/x.txt", PatternBytes(3000, 4));
  ok = ok && WriteBytes(root + "/hidden.txt", PatternBytes(30, 5));
  ok = ok && WriteBytes(root + "/longname_file.txt", PatternBytes(40, 6));
  ok = ok && WriteBytes(root + "/IP.BIN", PatternBytes(0x8000, 7));
  for (int i = 0; ok && i < 90; ++i)
    ok = WriteBytes(root + "/MANY/FILE" + std::to_string(100 + i) + ".DAT",
                    PatternBytes(16 + i, static_cast<uint8_t>(i)));
  return ok;
}

// Options of the two standard images.
inline std::vector<std::string> PlainOptions() { return {"-hidden", "hidden.txt"}; }
inline std::vector<std::string> RockRidgeOptions() { return {"-R", "-hidden", "hidden.txt"}; }

// A disc source over bytes in memory, with a host-word table of contents
// of the test's choice (by default one data track at FAD 150).
class CMemoryDrive : public CDrive {
 public:
  explicit CMemoryDrive(TIsoBytes bytes) : data(std::move(bytes)) {
    memset(toc, 0, sizeof toc);
    toc[0] = 0x40000096;
    toc[99] = 0x00010000;
    toc[100] = 0x00010000;
    open = true;
  }
  int ReadTOC(uint32_t* out) override {
    memcpy(out, toc, sizeof toc);
    return 0;
  }
  int ReadSectors(void* buffer, int fad, int count, bool, bool) override {
    ++reads;
    if (fad < 150 || count <= 0) return -1;
    const uint64_t offset = static_cast<uint64_t>(fad - 150) * kSector;
    const uint64_t bytes = static_cast<uint64_t>(count) * kSector;
    if (offset + bytes > data.size()) return -1;
    memcpy(buffer, data.data() + offset, bytes);
    return 0;
  }
  TIsoBytes data;
  uint32_t toc[kTocWords];
  uint64_t reads = 0;
};

// A directory record of `length` bytes (at least 33 + the name), the
// system-use bytes after the name and its pad byte.
inline TIsoBytes DirRecord(const std::string& name, uint32_t extent, uint32_t size,
                           uint8_t flags, const TIsoBytes& systemUse = {},
                           int length = 0) {
  const int nameLength = static_cast<int>(name.size());
  const int pad = (nameLength & 1) ? 0 : 1;
  int natural = 33 + nameLength + pad + static_cast<int>(systemUse.size());
  if (natural & 1) ++natural;
  if (length == 0) length = natural;
  TIsoBytes r(static_cast<size_t>(length > natural ? length : natural), 0);
  r[0] = static_cast<uint8_t>(length);
  for (int i = 0; i < 4; ++i) {
    r[2 + i] = static_cast<uint8_t>(extent >> (8 * i));
    r[6 + 3 - i] = static_cast<uint8_t>(extent >> (8 * i));
    r[10 + i] = static_cast<uint8_t>(size >> (8 * i));
    r[14 + 3 - i] = static_cast<uint8_t>(size >> (8 * i));
  }
  r[25] = flags;
  r[32] = static_cast<uint8_t>(nameLength);
  memcpy(&r[33], name.data(), name.size());
  if (!systemUse.empty()) memcpy(&r[33 + nameLength + pad], systemUse.data(), systemUse.size());
  r.resize(static_cast<size_t>(length));
  return r;
}

// A Rock Ridge "NM" entry carrying `name`.
inline TIsoBytes NmEntry(const std::string& name) {
  TIsoBytes e = {'N', 'M', static_cast<uint8_t>(5 + name.size()), 1, 0};
  e.insert(e.end(), name.begin(), name.end());
  return e;
}

// An image of `sectors` sectors: a primary volume descriptor at 16 whose
// root directory is at `rootExtent` with `rootSize` bytes; the caller puts
// directory records into the sectors.
inline TIsoBytes BareImage(uint32_t sectors, uint32_t rootExtent, uint32_t rootSize) {
  TIsoBytes image(sectors * kSector, 0);
  uint8_t* pvd = &image[16 * kSector];
  pvd[0] = 1;
  memcpy(pvd + 1, "CD001", 5);
  pvd[6] = 1;
  const TIsoBytes root = DirRecord(std::string(1, '\0'), rootExtent, rootSize, 2);
  memcpy(pvd + 156, root.data(), 34);
  return image;
}

inline void Put(TIsoBytes* image, size_t at, const TIsoBytes& bytes) {
  memcpy(&(*image)[at], bytes.data(), bytes.size());
}

}  // namespace disc_test
