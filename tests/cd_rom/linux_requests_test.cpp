// The Linux request layer with its system calls replaced: the open flags,
// the SG_IO headers of READ CD and READ TOC byte for byte, which SCSI
// answers count as read, and the media check with the change report that
// an open discards.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cd_rom/drive_requests.h"
#include "cd_rom/lla_cdrom.h"

namespace {

typedef std::vector<uint8_t> TBytes;

// What the fake system calls saw, and what they answer.
struct TSeen {
  std::string path;
  int flags = -1;
  std::vector<unsigned long> ioctls;
  std::vector<long> slots;  // the argument of the CD-ROM ioctls
  sg_io_hdr_t hdr;
  TBytes cdb;
  int closed = -1;
};
TSeen g_seen;

struct TAnswer {
  int result = 0;
  unsigned char status = 0;
  unsigned short host = 0, driver = 0;
  unsigned info = SG_INFO_OK;
  int resid = 0;
  TBytes data;  // copied to the transfer buffer
  int driveStatus = CDS_DISC_OK;
  std::vector<int> changed;  // answers of CDROM_MEDIA_CHANGED, in turn
};
TAnswer g_answer;

int FakeOpen(const char* path, int flags) {
  g_seen.path = path;
  g_seen.flags = flags;
  return 7;
}

int FakeIoctl(int fd, unsigned long request, void* argument) {
  EXPECT_EQ(fd, 7);
  g_seen.ioctls.push_back(request);
  if (request == SG_IO) {
    sg_io_hdr_t* h = static_cast<sg_io_hdr_t*>(argument);
    g_seen.hdr = *h;
    g_seen.cdb.assign(h->cmdp, h->cmdp + h->cmd_len);
    // The buffer must be the caller's whole transfer length.
    TBytes zero(h->dxfer_len, 0);
    if (h->dxfer_len == 804 || h->dxfer_len == 1093) {
      EXPECT_EQ(memcmp(h->dxferp, zero.data(), zero.size()), 0) << "answer buffer zeroed first";
    }
    if (!g_answer.data.empty())
      memcpy(h->dxferp, g_answer.data.data(), std::min<size_t>(g_answer.data.size(), h->dxfer_len));
    h->status = g_answer.status;
    h->masked_status = g_answer.status >> 1;
    h->host_status = g_answer.host;
    h->driver_status = g_answer.driver;
    h->info = g_answer.info;
    h->resid = g_answer.resid;
    return g_answer.result;
  }
  g_seen.slots.push_back(static_cast<long>(reinterpret_cast<intptr_t>(argument)));
  if (request == CDROM_DRIVE_STATUS) return g_answer.driveStatus;
  if (request == CDROM_MEDIA_CHANGED) {
    if (g_answer.changed.empty()) return 0;
    const int r = g_answer.changed.front();
    g_answer.changed.erase(g_answer.changed.begin());
    return r;
  }
  return 0;
}

int FakeClose(int fd) {
  g_seen.closed = fd;
  return 0;
}

const TDriveSyscalls kFakeCalls = {FakeOpen, FakeIoctl, FakeClose};

class LinuxRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = TSeen();
    g_answer = TAnswer();
    CdRomSetSyscalls(&kFakeCalls);
    linux_ = CdRomLinuxRequests();
  }
  void TearDown() override { CdRomSetSyscalls(nullptr); }
  CDriveRequests* linux_ = nullptr;
};

// Read-only, without waiting for a disc, closed on exec; the kernel's
// pending change report is taken once and thrown away.
TEST_F(LinuxRequestsTest, OpenFlagsAndTheDiscardedChangeReport) {
  g_answer.changed = {1};
  EXPECT_EQ(linux_->Open("/dev/sr1"), 7);
  EXPECT_EQ(g_seen.path, "/dev/sr1");
  EXPECT_EQ(g_seen.flags, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_EQ(g_seen.ioctls, std::vector<unsigned long>{CDROM_MEDIA_CHANGED});
  EXPECT_EQ(g_seen.slots, std::vector<long>{CDSL_CURRENT});
  EXPECT_EQ(linux_->MediaCheck(7), CDriveRequests::E_MEDIA_SAME);
  linux_->Close(7);
  EXPECT_EQ(g_seen.closed, 7);
}

TEST_F(LinuxRequestsTest, ReadCdHeader) {
  uint8_t sector[2352];
  EXPECT_TRUE(linux_->ReadCd(7, 0x00012345, sector));
  const sg_io_hdr_t& h = g_seen.hdr;
  EXPECT_EQ(h.interface_id, 'S');
  EXPECT_EQ(h.dxfer_direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(h.cmd_len, 12);
  EXPECT_EQ(g_seen.cdb, (TBytes{0xBE, 0, 0x00, 0x01, 0x23, 0x45, 0, 0, 1, 0xF8, 0, 0}));
  EXPECT_EQ(h.dxfer_len, 2352u);
  EXPECT_EQ(h.dxferp, sector);
  EXPECT_EQ(h.timeout, 60000u);
  EXPECT_GE(h.mx_sb_len, 18);
  EXPECT_NE(h.sbp, nullptr);

  EXPECT_TRUE(linux_->ReadCd(7, 0x7FFFFF00, sector));
  EXPECT_EQ(TBytes(g_seen.cdb.begin() + 2, g_seen.cdb.begin() + 6), (TBytes{0x7F, 0xFF, 0xFF, 0x00}));
}

TEST_F(LinuxRequestsTest, ReadTocHeaders) {
  const struct {
    CDriveRequests::TTocFormat format;
    int length;
    TBytes cdb;
  } cases[] = {
      {CDriveRequests::E_TOC_TRACKS, 804, {0x43, 0x02, 0x00, 0, 0, 0, 0, 0x03, 0x24, 0}},
      {CDriveRequests::E_TOC_FULL, 1093, {0x43, 0x02, 0x02, 0, 0, 0, 0, 0x04, 0x45, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    g_answer.data = {0, 10, 1, 1, 0xAB};
    g_answer.resid = c.length - 12;  // a short answer is normal for READ TOC
    TBytes answer(c.length, 0x77);
    EXPECT_TRUE(linux_->ReadToc(7, c.format, answer.data(), c.length));
    EXPECT_EQ(g_seen.cdb, c.cdb);
    EXPECT_EQ(g_seen.hdr.interface_id, 'S');
    EXPECT_EQ(g_seen.hdr.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(g_seen.hdr.dxfer_len, static_cast<unsigned>(c.length));
    EXPECT_EQ(g_seen.hdr.timeout, 60000u);
    EXPECT_EQ(answer[4], 0xAB);
    EXPECT_EQ(answer[5], 0);  // zeroed beyond what came
  }
}

// The ioctl returns 0 even when the drive refuses: a sector is read only
// when the SCSI, host and driver status are good and nothing is left over.
TEST_F(LinuxRequestsTest, StatusCombinations) {
  const struct {
    const char* label;
    int result;
    unsigned char status;
    unsigned short host, driver;
    unsigned info;
    int resid;
    bool read;
  } cases[] = {
      {"good", 0, 0, 0, 0, SG_INFO_OK, 0, true},
      {"ioctl failed", -1, 0, 0, 0, SG_INFO_OK, 0, false},
      {"check condition", 0, 0x02, 0, 0, SG_INFO_CHECK, 0, false},
      {"check condition, info not set", 0, 0x02, 0, 0, SG_INFO_OK, 0, false},
      {"busy", 0, 0x08, 0, 0, SG_INFO_CHECK, 0, false},
      {"host error", 0, 0, 0x07, 0, SG_INFO_CHECK, 0, false},
      {"driver error", 0, 0, 0, 0x08, SG_INFO_CHECK, 0, false},
      {"residual", 0, 0, 0, 0, SG_INFO_OK, 16, false},
      {"whole residual", 0, 0, 0, 0, SG_INFO_OK, 2352, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    g_answer = TAnswer();
    g_answer.result = c.result;
    g_answer.status = c.status;
    g_answer.host = c.host;
    g_answer.driver = c.driver;
    g_answer.info = c.info;
    g_answer.resid = c.resid;
    uint8_t sector[2352];
    EXPECT_EQ(linux_->ReadCd(7, 16, sector), c.read);
    // READ TOC takes a short answer, not a refusal.
    uint8_t toc[804];
    EXPECT_EQ(linux_->ReadToc(7, CDriveRequests::E_TOC_TRACKS, toc, sizeof toc),
              c.read || std::string(c.label).find("residual") != std::string::npos);
  }
}

TEST_F(LinuxRequestsTest, MediaCheck) {
  const struct {
    int driveStatus;
    int changed;
    CDriveRequests::TMedia media;
  } cases[] = {
      {CDS_DISC_OK, 0, CDriveRequests::E_MEDIA_SAME},
      {CDS_DISC_OK, 1, CDriveRequests::E_MEDIA_CHANGED},
      {CDS_NO_DISC, 0, CDriveRequests::E_MEDIA_NONE},
      {CDS_TRAY_OPEN, 1, CDriveRequests::E_MEDIA_NONE},
      {CDS_DRIVE_NOT_READY, 0, CDriveRequests::E_MEDIA_NONE},
      {-1, 0, CDriveRequests::E_MEDIA_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driveStatus);
    g_answer.driveStatus = c.driveStatus;
    g_answer.changed = {c.changed};
    g_seen.slots.clear();
    EXPECT_EQ(linux_->MediaCheck(7), c.media);
    for (long slot : g_seen.slots) EXPECT_EQ(slot, CDSL_CURRENT);
  }
}

TEST_F(LinuxRequestsTest, PauseAndSeek) {
  linux_->Pause(7);
  linux_->Seek(7, 1, 2, 3);
  EXPECT_EQ(g_seen.ioctls, (std::vector<unsigned long>{CDROMPAUSE, CDROMSEEK}));
}

// The library over the Linux layer: the change the kernel kept from before
// the open does not make the first poll drop the table of contents read.
TEST_F(LinuxRequestsTest, FirstPollAfterOpenKeepsTheToc) {
  g_answer.changed = {1};
  g_answer.data = {0, 18, 1, 1, 0, 0x14, 1, 0, 0, 0, 2, 0, 0, 0x14, 0xAA, 0, 0, 0, 3, 0};
  Clla_cdrom* lla = Create_lla_cdrom();
  ASSERT_EQ(lla->Init("e:"), E_LLA_OK);
  EXPECT_EQ(g_seen.path, "/dev/sr1");
  lla->Refresh();
  CDrive::TDriveTOC toc;
  EXPECT_EQ(lla->ReadTOCHW(&toc), 0u);
  EXPECT_EQ(TBytes(toc.entry[0], toc.entry[0] + 4), (TBytes{0x41, 0, 0, 0x96}));
  Destroy_lla_cdrom(lla);
}

}  // namespace
