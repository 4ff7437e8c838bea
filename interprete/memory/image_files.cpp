// The image files behind the system ROM, the flash and the memory card.
//
// Saving goes through a temporary file in the same directory that replaces
// the old image only once it is completely written, so a full disk or a
// read-only directory never leaves a truncated "dc_flash.bin" or "vms.bin".
#include <cstdio>

#include "memory/memory_map.h"
#include "platform/file_replace.h"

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
  return ReplaceFileContents(fileName, data, size);
}

void SaveFlash() { SaveImageFile("dc_flash.bin", g_flashRom, kFlashSize); }

void SaveMemoryCard() {
  SaveImageFile("vms.bin", g_memoryCardImage, kMemoryCardSize);
}

}  // namespace MemoryMap
