/*
 * Maps private anonymous pages, read-write or read-write-execute, and turns mmap's MAP_FAILED into
 * null.
 */
#include "platform/host_pages.h"

#include <sys/mman.h>

uint8_t* MapHostPages(size_t size, THostPageAccess access) {
  // Any value other than E_PAGES_READ_WRITE_EXECUTE gets plain read-write.
  const int protection = access == E_PAGES_READ_WRITE_EXECUTE
                             ? PROT_READ | PROT_WRITE | PROT_EXEC
                             : PROT_READ | PROT_WRITE;
  void* p = mmap(nullptr, size, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

void UnmapHostPages(void* p, size_t size) {
  if (p) munmap(p, size);
}
