/*
 * Maps host pages for generated code (read, write and execute) and for the recompiler's tables
 * (read and write), and turns any refusal into a fatal error that names the requested size and
 * purpose.
 */
#include "recompiler/code_buffer.h"

#include <cstdio>

#include "platform/host_pages.h"
#include "platform/message_box.h"

namespace {

uint8_t* Map(size_t size, THostPageAccess access, const char* what) {
  uint8_t* p = MapHostPages(size, access);
  if (!p) {
    char text[128];
    snprintf(text, sizeof text, "can't allocate %u bytes for the recompiler's %s",
             static_cast<unsigned>(size), what);
    FatalError(text);
  }
  return p;
}

}  // namespace

uint8_t* AllocateCodeMemory(size_t size) {
  return Map(size, E_PAGES_READ_WRITE_EXECUTE, "code");
}

uint8_t* AllocateDataMemory(size_t size) {
  return Map(size, E_PAGES_READ_WRITE, "tables");
}

void FreeMappedMemory(void* p, size_t size) { UnmapHostPages(p, size); }
