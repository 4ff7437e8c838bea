// Offsets past 2 GB: an i686 `long` cannot hold them.
#define _FILE_OFFSET_BITS 64

#include "gdrom/drive_file.h"

#include <cstring>

#include "platform/host_files.h"

CDriveFile g_driveFile;

namespace {

// The image size is a 32-bit field.
constexpr uint64_t kLargestImage = 0xFFFFFFFFull;

void PutBigEndian24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}

}  // namespace

CDriveFile::CDriveFile() : image(nullptr), imageSize(0) {}

CDriveFile::~CDriveFile() {
  CDriveFile::Close();
  CDrive::Close();
}

int CDriveFile::Open(const char* path) {
  BeginOpen();
  long long size = 0;
  int error = 0;
  image = OpenRegularFile(path, &size, &error);
  int result = 1;
  if (image && static_cast<uint64_t>(size) <= kLargestImage) {
    imageSize = static_cast<uint32_t>(size);
    result = Mount();
  }
  if (result != 0) CDriveFile::Close();
  return result;
}

bool CDriveFile::Close() {
  if (!open && !image) return false;
  if (image) {
    fclose(image);
    image = nullptr;
  }
  imageSize = 0;
  return CDrive::Close();
}

// The lead-out is the image's sector count without the 150 of a FAD, as the
// console's image boot always gave it; guest code that computes a track's
// length from it gets 150 sectors fewer.  The host-word form leaves tracks
// 2-99 at 0, the packet form at 0xFF bytes.
int CDriveFile::ReadTOC(uint32_t* toc) {
  if (!open) return -1;
  memset(toc, 0, kTocWords * sizeof *toc);
  toc[0] = 0x40000000u | kFirstFad;
  toc[99] = 0x00010000u;
  toc[100] = 0x00010000u;
  toc[101] = (imageSize / kSectorSize) & 0xFFFFFF;
  return 0;
}

int CDriveFile::ReadTOCHW(TDriveTOC* toc) {
  if (!open) return -1;
  memset(toc, 0xFF, sizeof *toc);
  toc->entry[0][0] = 0x41;
  PutBigEndian24(&toc->entry[0][1], kFirstFad);
  for (int e = 99; e <= 101; ++e) memset(toc->entry[e], 0, 4);
  toc->entry[99][0] = 0x41;
  toc->entry[99][1] = 1;
  toc->entry[100][0] = 0x41;
  toc->entry[100][1] = 1;
  toc->entry[101][0] = 0x41;
  PutBigEndian24(&toc->entry[101][1], imageSize / kSectorSize);
  return 0;
}

int CDriveFile::ReadSectors(void* buffer, int fad, int count, bool, bool) {
  if (!open || !image || fad < kFirstFad || count <= 0) return -1;
  const uint64_t offset = static_cast<uint64_t>(fad - kFirstFad) * kSectorSize;
  if (offset >= imageSize) return -1;
  const uint64_t bytes = static_cast<uint64_t>(count) * kSectorSize;
  if (bytes > SIZE_MAX) return -1;
  const uint64_t available = imageSize - offset;
  const size_t wanted = static_cast<size_t>(bytes < available ? bytes : available);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  if (fseeko(image, static_cast<off_t>(offset), SEEK_SET) == 0)
    got = fread(out, 1, wanted, image);
  // A short read (a truncated or changing file) reads as zeros too.
  memset(out + got, 0, static_cast<size_t>(bytes) - got);
  return 0;
}
