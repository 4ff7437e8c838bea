// The image-file disc source: an image of 2048-byte sectors whose first
// sector is FAD 150, described as one data track covering the whole file.
#pragma once
#include <cstdint>
#include <cstdio>

#include "cd_rom/cd_drive.h"

class CDriveFile : public CDrive {
 public:
  CDriveFile();
  ~CDriveFile() override;

  // 0 when the image is open and mounted; 1 otherwise (the source is then
  // closed).  Only a regular file under 4 GB opens.
  int Open(const char* path);
  bool Close() override;
  int ReadTOC(uint32_t* toc) override;
  int ReadTOCHW(TDriveTOC* toc) override;
  // Sectors from FAD 150 on are the image's from offset 0.  -1, with nothing
  // written, for a FAD below 150, a count of 0 or less, a closed source or a
  // first sector at or past the image's end; the bytes of a read that runs
  // past the end are zeros.
  int ReadSectors(void* buffer, int fad, int count, bool mode2, bool flag) override;

  FILE* image;
  uint32_t imageSize;
};

extern CDriveFile g_driveFile;
