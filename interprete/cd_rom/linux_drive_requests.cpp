// The request layer on Linux: the optical drive's device file, the CD-ROM
// ioctls and SCSI commands through SG_IO.  The kernel allows READ TOC and
// READ CD on a descriptor opened read-only.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "cd_rom/drive_requests.h"

namespace {

int SystemOpen(const char* path, int flags) { return open(path, flags); }
int SystemIoctl(int fd, unsigned long request, void* argument) {
  return ioctl(fd, request, argument);
}
int SystemClose(int fd) { return close(fd); }

const TDriveSyscalls kSystemCalls = {SystemOpen, SystemIoctl, SystemClose};
TDriveSyscalls g_calls = kSystemCalls;

constexpr unsigned kScsiTimeoutMs = 60000;
constexpr int kSenseSize = 32;

void* SlotArgument(int slot) { return reinterpret_cast<void*>(static_cast<intptr_t>(slot)); }

// One SCSI command reading `length` bytes into `data`.  The ioctl succeeds
// even when the drive refuses the command: the answer counts only when the
// SCSI, host and driver status are all good.  `whole`: nothing may be left
// over either.
bool ScsiRead(int fd, const uint8_t* cdb, int cdbLength, uint8_t* data, int length, bool whole) {
  uint8_t sense[kSenseSize];
  memset(sense, 0, sizeof sense);
  sg_io_hdr_t h;
  memset(&h, 0, sizeof h);
  h.interface_id = 'S';
  h.dxfer_direction = SG_DXFER_FROM_DEV;
  h.cmd_len = static_cast<unsigned char>(cdbLength);
  h.mx_sb_len = sizeof sense;
  h.dxfer_len = static_cast<unsigned>(length);
  h.dxferp = data;
  h.cmdp = const_cast<uint8_t*>(cdb);
  h.sbp = sense;
  h.timeout = kScsiTimeoutMs;
  if (g_calls.ioctl(fd, SG_IO, &h) != 0) return false;
  if ((h.info & SG_INFO_OK_MASK) != SG_INFO_OK || h.status != 0 || h.host_status != 0 ||
      h.driver_status != 0)
    return false;
  return !whole || h.resid == 0;
}

class CLinuxDriveRequests : public CDriveRequests {
 public:
  int Open(const char* device) override {
    // Without blocking: the open succeeds with no disc or an open tray, and
    // does not close the tray.
    const int fd = g_calls.open(device, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The first change report after an open may be one the kernel kept from
    // before it: not a change of this handle's disc.
    if (fd >= 0) g_calls.ioctl(fd, CDROM_MEDIA_CHANGED, SlotArgument(CDSL_CURRENT));
    return fd;
  }
  void Close(int handle) override { g_calls.close(handle); }

  bool ReadToc(int handle, TTocFormat format, uint8_t* answer, int length) override {
    memset(answer, 0, static_cast<size_t>(length));
    const uint8_t cdb[10] = {0x43, 0x02 /* MSF */, static_cast<uint8_t>(format), 0, 0, 0, 0,
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0};
    return ScsiRead(handle, cdb, sizeof cdb, answer, length, false);
  }

  bool ReadCd(int handle, int32_t lba, uint8_t* sector) override {
    const uint32_t a = static_cast<uint32_t>(lba);
    // One block; sync, all headers, user data, EDC and ECC.
    const uint8_t cdb[12] = {0xBE, 0,    static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16),
                             static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a),
                             0,    0,    1, 0xF8, 0, 0};
    return ScsiRead(handle, cdb, sizeof cdb, sector, kRawSectorSize, true);
  }

  void Pause(int handle) override { g_calls.ioctl(handle, CDROMPAUSE, nullptr); }

  void Seek(int handle, uint8_t minute, uint8_t second, uint8_t frame) override {
    cdrom_msf msf;
    memset(&msf, 0, sizeof msf);
    msf.cdmsf_min0 = msf.cdmsf_min1 = minute;
    msf.cdmsf_sec0 = msf.cdmsf_sec1 = second;
    msf.cdmsf_frame0 = msf.cdmsf_frame1 = frame;
    g_calls.ioctl(handle, CDROMSEEK, &msf);
  }

  TMedia MediaCheck(int handle) override {
    if (g_calls.ioctl(handle, CDROM_DRIVE_STATUS, SlotArgument(CDSL_CURRENT)) != CDS_DISC_OK)
      return E_MEDIA_NONE;
    return g_calls.ioctl(handle, CDROM_MEDIA_CHANGED, SlotArgument(CDSL_CURRENT)) == 0
               ? E_MEDIA_SAME
               : E_MEDIA_CHANGED;
  }
};

CLinuxDriveRequests g_linuxRequests;

}  // namespace

void CdRomSetSyscalls(const TDriveSyscalls* calls) { g_calls = calls ? *calls : kSystemCalls; }
CDriveRequests* CdRomLinuxRequests() { return &g_linuxRequests; }
