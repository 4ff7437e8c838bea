#include "platform/optical_drive.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool IsCdromDevice(const char* device) {
  struct stat st;
  if (stat(device, &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  // Opening without blocking does not wait for a disc; a drive this user
  // may not open is still a drive.
  int fd = open(device, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return errno == EACCES || errno == EPERM;
  const bool cdrom = ioctl(fd, CDROM_GET_CAPABILITY, 0) >= 0;
  close(fd);
  return cdrom;
}
