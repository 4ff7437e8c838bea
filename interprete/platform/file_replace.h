// Writing a file so that a failure never leaves it half written.
#pragma once
#include <cstddef>

// Writes `size` bytes to `fileName` through a temporary file ("<name>.tmp")
// in the same directory, flushed to the disk and renamed over the old file
// only when every write succeeded.  False, with the old file untouched and
// no temporary left behind, when any step fails.
bool ReplaceFileContents(const char* fileName, const void* data, size_t size);
