/*
 * Writes the data to a sibling .tmp file, flushes and syncs it, then renames it over the target;
 * any failed step deletes the temporary and returns false.
 */
#include "platform/file_replace.h"

#include <unistd.h>

#include <cstdio>
#include <string>

bool ReplaceFileContents(const char* fileName, const void* data, size_t size) {
  const std::string temp = std::string(fileName) + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  ok = fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = fclose(f) == 0 && ok;
  if (ok && rename(temp.c_str(), fileName) == 0) return true;
  unlink(temp.c_str());
  return false;
}
