// Large-file offsets: the size of a file of 2 GB or more is measured (and
// a program that big refused) rather than failing in fstat.
#define _FILE_OFFSET_BITS 64

#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

int WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int ReplaceFile(const char* name, const void* data, size_t size) {
  const std::string temp = std::string(name) + ".tmp";
  // Without blocking: a FIFO in the temporary's place fails to open (no
  // reader) or is refused below, instead of stopping the program.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Not a file this function made: left alone.
    close(fd);
    return kNotRegularFile;
  }
  int error = WriteAll(fd, data, size);
  if (!error && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && !error) error = errno;
  if (!error && rename(temp.c_str(), name) != 0) error = errno;
  if (error) unlink(temp.c_str());
  return error;
}

FILE* OpenRegularFile(const char* name, long long* size, int* error) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
    close(fd);
    return nullptr;
  }
  // Reads of a regular file never wait; the flag is cleared all the same.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (!f) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  if (size) *size = st.st_size;
  *error = 0;
  return f;
}

void WarnUnreadableFile(const char* name, int error) {
  if (error == ENOENT) return;
  fprintf(stderr, "warning: can't read %s: %s\n", name, FileErrorText(error));
  fflush(stderr);
}

const char* FileErrorText(int error) {
  return error == kNotRegularFile ? "not a regular file" : strerror(error);
}
