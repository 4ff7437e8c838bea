// The image files behind the system ROM, the flash and the memory card.
//
// Saving goes through a temporary file in the same directory that replaces
// the old image only once it is completely written, so a full disk or a
// read-only directory never leaves a truncated "dc_flash.bin" or "vms.bin".
#include <unistd.h>

#include <cstdio>
#include <string>

#include "memory/memory_map.h"

namespace MemoryMap {

bool LoadImageFile(const char* fileName, uint8_t* data, uint32_t size) {
  FILE* f = fopen(fileName, "rb");
  if (!f) return false;
  // A short file fills only its length.
  size_t got = fread(data, 1, size, f);
  (void)got;
  fclose(f);
  return true;
}

bool SaveImageFile(const char* fileName, const uint8_t* data, uint32_t size) {
  if (!data) return false;  // the memories do not exist yet
  const std::string temp = std::string(fileName) + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  ok = fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (ok && rename(temp.c_str(), fileName) == 0) return true;
  unlink(temp.c_str());
  return false;
}

void SaveFlash() { SaveImageFile("dc_flash.bin", g_flashRom, kFlashSize); }

void SaveMemoryCard() {
  SaveImageFile("vms.bin", g_memoryCardImage, kMemoryCardSize);
}

}  // namespace MemoryMap
