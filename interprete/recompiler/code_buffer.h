// Host memory for generated code and for the recompiler's large tables:
// whole host pages (platform/host_pages.h), executable for the code.
#pragma once
#include <cstddef>
#include <cstdint>

// Maps `size` bytes of zero-filled memory that can hold code.  Fatal error
// when the system refuses.
uint8_t* AllocateCodeMemory(size_t size);
// Maps `size` bytes of zero-filled data memory.  Fatal error when the system
// refuses.
uint8_t* AllocateDataMemory(size_t size);
// Returns a mapping made by either function above (null is ignored).
void FreeMappedMemory(void* p, size_t size);
