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

const char* FileErrorText(int error) {
  return error == kNotRegularFile ? "not a regular file" : strerror(error);
}
