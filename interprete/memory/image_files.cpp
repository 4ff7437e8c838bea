// The image files behind the system ROM, the flash and the memory card.
//
// Saving goes through a temporary file in the same directory that replaces
// the old image only once it is completely written, so a full disk or a
// read-only directory never leaves a truncated "dc_flash.bin" or "vms.bin".
#include <cstdio>

#include "memory/memory_map.h"
#include "platform/host_files.h"

namespace MemoryMap {

bool LoadImageFile(const char* fileName, uint8_t* data, uint32_t size) {
  int error = 0;
  FILE* f = OpenRegularFile(fileName, nullptr, &error);
  if (!f) {
    WarnUnreadableFile(fileName, error);
    return false;
  }
  // A short file fills only its length.
  size_t got = fread(data, 1, size, f);
  (void)got;
  fclose(f);
  return true;
}

bool SaveImageFile(const char* fileName, const uint8_t* data, uint32_t size) {
  return data && ReplaceFile(fileName, data, size) == 0;
}

// Nothing to save before the memories exist.
int SaveFlash() { return g_flashRom ? ReplaceFile("dc_flash.bin", g_flashRom, kFlashSize) : 0; }

int SaveMemoryCard() {
  return g_memoryCardImage ? ReplaceFile("vms.bin", g_memoryCardImage, kMemoryCardSize) : 0;
}

}  // namespace MemoryMap
