#include "platform/guest_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

namespace {

constexpr uintptr_t kAlign = 0x10000;
constexpr uintptr_t kFirstHint = 0x20000000;
constexpr size_t kGuard = 0x1000;
// Where the next search starts; blocks are placed one after another.
uintptr_t g_nextHint = kFirstHint;

uintptr_t RoundUp(uintptr_t v, uintptr_t a) { return (v + a - 1) & ~(a - 1); }

void* TryMapAt(uintptr_t addr, size_t total) {
  void* p = mmap(reinterpret_cast<void*>(addr), total, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  if (reinterpret_cast<uintptr_t>(p) != addr) {
    // An old kernel that ignores MAP_FIXED_NOREPLACE treats it as a hint.
    munmap(p, total);
    return nullptr;
  }
  return p;
}

}  // namespace

bool AllocateGuestBlock(size_t size, TGuestBlock* out) {
  const size_t usable = RoundUp(size, 0x1000) + kGuestBlockSlack;
  const size_t total = usable + kGuard;
  // Scan upward, then once more from the bottom of the low range.
  for (int pass = 0; pass < 2; ++pass) {
    uintptr_t start = pass == 0 ? g_nextHint : 0x01000000;
    for (uintptr_t a = RoundUp(start, kAlign);
         a + total <= kGuestMemoryLimit && a >= start; a += kAlign) {
      void* p = TryMapAt(a, total);
      if (!p) continue;
      uint8_t* base = static_cast<uint8_t*>(p);
      mprotect(base + usable, kGuard, PROT_NONE);
      g_nextHint = RoundUp(a + total, kAlign);
      out->base = base;
      out->size = size;
      out->mappedSize = usable;
      return true;
    }
  }
  return false;
}

void ReleaseGuestBlock(TGuestBlock* block) {
  if (!block->base) return;
  munmap(block->base, block->mappedSize + kGuard);
  *block = TGuestBlock{nullptr, 0, 0};
}
