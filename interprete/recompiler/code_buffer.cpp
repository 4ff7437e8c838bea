#include "recompiler/code_buffer.h"

#include <sys/mman.h>

#include <cstdio>

#include "platform/message_box.h"

namespace {

uint8_t* Map(size_t size, int protection, const char* what) {
  void* p = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    char text[128];
    snprintf(text, sizeof text, "can't allocate %u bytes for the recompiler's %s",
             static_cast<unsigned>(size), what);
    FatalError(text);
  }
  return static_cast<uint8_t*>(p);
}

}  // namespace

uint8_t* AllocateCodeMemory(size_t size) {
  return Map(size, PROT_READ | PROT_WRITE | PROT_EXEC, "code");
}

uint8_t* AllocateDataMemory(size_t size) {
  return Map(size, PROT_READ | PROT_WRITE, "tables");
}

void FreeMappedMemory(void* p, size_t size) {
  if (p) munmap(p, size);
}
