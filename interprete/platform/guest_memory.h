// Host memory for the guest memories.
//
// A page-table entry with bit 31 set names a handler, so every host page the
// tables point at must lie below 0x80000000; a 32-bit process on a 64-bit
// kernel gets nearly 4 GB and its large heap blocks land near 0xF7000000.
// These blocks are therefore mapped at low, 64 KB aligned addresses.
//
// Each block is followed by at least one page of zeroed slack (so a word or
// dword access at the last bytes of a guest memory stays inside the block)
// and then by one inaccessible guard page.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uintptr_t kGuestMemoryLimit = 0x80000000u;

struct TGuestBlock {
  uint8_t* base;      // 64 KB aligned, zero-filled
  size_t size;        // the nominal size asked for
  size_t mappedSize;  // size + slack, readable and writable
};

// Maps `size` bytes plus slack below kGuestMemoryLimit.  Returns false when
// no such space can be found.
bool AllocateGuestBlock(size_t size, TGuestBlock* out);

// Unmaps a block of AllocateGuestBlock (slack and guard included) and
// clears `block`.
void ReleaseGuestBlock(TGuestBlock* block);

// True when [p, p + size) lies wholly below kGuestMemoryLimit.
inline bool IsLowHostRange(const void* p, size_t size) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return a < kGuestMemoryLimit && size <= kGuestMemoryLimit - a;
}

// The slack after every block, in bytes.
constexpr size_t kGuestBlockSlack = 0x1000;
