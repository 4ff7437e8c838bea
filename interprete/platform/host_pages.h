// Whole pages of host memory straight from the system, outside the heap.
//
// The heap is not executable on Linux (NX): generated code needs pages that
// are readable, writable and executable at once.  x86 keeps instruction
// fetch coherent with stores, so code written there can be called at once
// without any cache flush.
#pragma once
#include <cstddef>
#include <cstdint>

enum THostPageAccess {
  E_PAGES_READ_WRITE,
  E_PAGES_READ_WRITE_EXECUTE,
};

// Maps `size` bytes of zero-filled memory anywhere in the address space.
// Null when the system refuses.
uint8_t* MapHostPages(size_t size, THostPageAccess access);

// Returns a mapping of MapHostPages (null is ignored).
void UnmapHostPages(void* p, size_t size);
