// Helpers of the boot tests: a scratch working directory and file fixtures.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace boot_test {

typedef std::vector<uint8_t> TBytes;
using ::CScratchDir;

inline bool WriteFile(const std::string& name, const TBytes& bytes) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  // An empty vector's data() may be null, which fwrite must not get.
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// The bytes of a regular file; nothing for anything else.  A FIFO that a
// program under test should have replaced must not stop the test: it is
// opened without waiting for a writer, and not read.
inline TBytes ReadFile(const std::string& name) {
  TBytes out;
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return out;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return out;
  }
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    close(fd);
    return out;
  }
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

// A sparse file of `size` bytes that starts with `head`, ends with the
// little-endian word `tail` and holds zeros between.
inline bool WriteSparseFile(const std::string& name, long long size,
                            const TBytes& head, uint32_t tail) {
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(head.data(), 1, head.size(), f) == head.size();
  ok = ok && fseeko(f, static_cast<off_t>(size - 4), SEEK_SET) == 0;
  ok = ok && fwrite(&tail, 4, 1, f) == 1;
  return fclose(f) == 0 && ok;
}

// Bytes that differ from their neighbours and from zero.
inline TBytes Pattern(size_t n, uint8_t seed) {
  TBytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
  return b;
}

inline void PutWord(TBytes* b, size_t at, uint32_t w) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(w >> (8 * i));
}

// Quotes a text for /bin/sh.
inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace boot_test
