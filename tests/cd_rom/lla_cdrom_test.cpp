// The CD drive library over a fake drive: drive names, the table of
// contents and sessions it builds from the drive's answers (well-formed or
// not), sector reads and their failures, disc changes, and a library
// object without a drive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cd_rom/lla_cdrom.h"
#include "support/fake_drive.h"
#include "support/iso_tools.h"
#include "support/scratch_dir.h"

namespace {

typedef std::vector<uint8_t> TBytes;

std::vector<std::string> g_boxes;
void CountBox(const char* caption, const char* text) {
  g_boxes.push_back(std::string(caption) + "/" + text);
}

class LlaCdromTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CdRomSetRequests(&fake_);
    CdRomSetErrorReport(CountBox);
    g_boxes.clear();
  }
  void TearDown() override {
    Destroy_lla_cdrom(lla_);
    CdRomSetRequests(nullptr);
    CdRomSetErrorReport(nullptr);
  }
  Clla_cdrom* Open(const char* name = "e:") {
    lla_ = Create_lla_cdrom();
    last_ = lla_->Init(name);
    return lla_;
  }
  CDrive::TDriveTOC Toc() {
    CDrive::TDriveTOC toc;
    memset(&toc, 0xCD, sizeof toc);
    EXPECT_EQ(lla_->ReadTOCHW(&toc), 0u);
    return toc;
  }
  CDrive::TInfoSession Sessions() {
    CDrive::TInfoSession s;
    memset(&s, 0xCD, sizeof s);
    EXPECT_EQ(lla_->ReadInfoSession(&s), 0u);
    return s;
  }

  CFakeDriveRequests fake_;
  Clla_cdrom* lla_ = nullptr;
  TError last_ = E_LLA_OK;
};

TBytes Entry(const uint8_t* e) { return TBytes(e, e + 4); }

// A name is a letter and a colon, alone or after "\\.\"; letters from d on
// are the optical drives /dev/sr0 on.
TEST_F(LlaCdromTest, DriveNamesAndTheDevicesTheyOpen) {
  const struct {
    const char* name;
    const char* device;  // null: no open request at all
  } cases[] = {
      {"e:", "/dev/sr1"},      {"E:", "/dev/sr1"},  {"\\\\.\\e:", "/dev/sr1"},
      {"d:", "/dev/sr0"},      {"h:", "/dev/sr4"},  {"z:", "/dev/sr22"},
      {"e", nullptr},          {"ee:", nullptr},    {"\\\\.\\e", nullptr},
      {"\\\\.\\ee:", nullptr}, {"1:", nullptr},     {"a:", nullptr},
      {"c:", nullptr},         {"", nullptr},       {nullptr, nullptr},
      {"\\\\?\\e:", nullptr},  {"e:\\", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    fake_.opened.clear();
    Clla_cdrom* lla = Create_lla_cdrom();
    const TError r = lla->Init(c.name);
    if (c.device) {
      EXPECT_EQ(fake_.opened, std::vector<std::string>{c.device});
    } else {
      EXPECT_TRUE(fake_.opened.empty());
      EXPECT_NE(r, E_LLA_OK);
    }
    // Only /dev/sr1 exists in the fake.
    EXPECT_EQ(r == E_LLA_OK, c.device && std::string(c.device) == "/dev/sr1");
    Destroy_lla_cdrom(lla);
  }
}

// A one-track data disc made by genisoimage, as a Mode 1 and a Mode 2 disc:
// the table of contents, the sessions, and sectors equal to the image's
// bytes, read as Mode 1 or Mode 2 (a Mode 2 sector read without the mode-2
// flag still gives its user data).
TEST_F(LlaCdromTest, OneTrackDiscFromAnImage) {
  CScratchDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteBytes("tree/A.BIN", PatternBytes(30000, 5)));
  ASSERT_TRUE(BuildIsoImage("tree", "disc.iso"));
  const TBytes image = ReadBytes("disc.iso");
  ASSERT_GE(image.size(), 20u * 2048);
  const int sectors = static_cast<int>(image.size() / 2048);
  const uint32_t leadOut = static_cast<uint32_t>(sectors + 150);

  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    fake_.Insert(DataDisc(image, mode));
    Open();
    ASSERT_EQ(last_, E_LLA_OK);
    const CDrive::TDriveTOC toc = Toc();
    EXPECT_EQ(Entry(toc.entry[0]), (TBytes{0x41, 0x00, 0x00, 0x96}));
    for (int i = 1; i < 99; ++i) ASSERT_EQ(Entry(toc.entry[i]), TBytes(4, 0xFF)) << i;
    EXPECT_EQ(Entry(toc.entry[99]), (TBytes{0x41, 1, 0, 0}));
    EXPECT_EQ(Entry(toc.entry[100]), (TBytes{0x41, 1, 0, 0}));
    EXPECT_EQ(Entry(toc.entry[101]),
              (TBytes{0x41, uint8_t(leadOut >> 16), uint8_t(leadOut >> 8), uint8_t(leadOut)}));
    const CDrive::TInfoSession s = Sessions();
    EXPECT_EQ(Entry(s.entry[0]), (TBytes{1, 0, 0, 0}));
    EXPECT_EQ(Entry(s.entry[1]),
              (TBytes{1, uint8_t(leadOut >> 16), uint8_t(leadOut >> 8), uint8_t(leadOut)}));
    EXPECT_EQ(Entry(s.entry[2]), (TBytes{1, 0, 0, 0x96}));
    EXPECT_EQ(Entry(s.entry[3]), TBytes(4, 0));

    for (bool mode2 : {false, true}) {
      if (mode == 1 && mode2) continue;  // a Mode 1 disc is never read as Mode 2
      SCOPED_TRACE(mode2);
      TBytes got(5 * 2048, 0xEE);
      EXPECT_EQ(lla_->ReadSectors(got.data(), 150 + 16, 5, mode2, false), 5 * 2048);
      EXPECT_EQ(got, TBytes(image.begin() + 16 * 2048, image.begin() + 21 * 2048));
      EXPECT_FALSE(lla_->IsLastLoadCompleted());
    }
    EXPECT_TRUE(g_boxes.empty());
    Destroy_lla_cdrom(lla_);
    lla_ = nullptr;
  }
}

// Track 3 opens session 2: each session contributes its first track.
TEST_F(LlaCdromTest, TwoSessionDisc) {
  TFakeDisc disc;
  disc.tracks = {{1, 1, 0x14, 0, 1}, {1, 2, 0x10, 4000, 1}, {2, 3, 0x14, 20000, 2}};
  disc.leadOutLba = 30000;
  fake_.Insert(disc);
  Open();
  const CDrive::TInfoSession s = Sessions();
  EXPECT_EQ(Entry(s.entry[0]), (TBytes{2, 0, 0, 0}));
  EXPECT_EQ(Entry(s.entry[1]), (TBytes{2, 0x00, 0x75, 0xC6}));  // 30150
  EXPECT_EQ(Entry(s.entry[2]), (TBytes{1, 0x00, 0x00, 0x96}));
  EXPECT_EQ(Entry(s.entry[3]), (TBytes{3, 0x00, 0x4E, 0xB6}));  // 20150
  EXPECT_EQ(Entry(s.entry[4]), TBytes(4, 0));
  const CDrive::TDriveTOC toc = Toc();
  EXPECT_EQ(Entry(toc.entry[0]), (TBytes{0x41, 0x00, 0x00, 0x96}));
  EXPECT_EQ(Entry(toc.entry[1]), (TBytes{0x01, 0x00, 0x10, 0x36}));  // audio, 4150
  EXPECT_EQ(Entry(toc.entry[2]), (TBytes{0x41, 0x00, 0x4E, 0xB6}));
  EXPECT_EQ(Entry(toc.entry[99]), (TBytes{0x41, 1, 0, 0}));
  EXPECT_EQ(Entry(toc.entry[100]), (TBytes{0x41, 3, 0, 0}));
}

// Ten sectors of which the fourth fails: one box, the full byte count, and
// the fourth sector's destination as it was.
TEST_F(LlaCdromTest, FailedSectorKeepsItsBytesAndRaisesOneBox) {
  const TBytes data = PatternBytes(40 * 2048, 9);
  TFakeDisc disc = DataDisc(data, 1);
  disc.failing = {13};
  fake_.Insert(disc);
  Open();
  TBytes got(10 * 2048, 0xEE);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(lla_->ReadSectors(got.data(), 150 + 10, 10, false, false), 20480);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_boxes, std::vector<std::string>{"ioControl/error"});
  EXPECT_NE(err.find("can't read sector 13"), std::string::npos) << err;
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    const TBytes sector(got.begin() + k * 2048, got.begin() + (k + 1) * 2048);
    if (k == 3) EXPECT_EQ(sector, TBytes(2048, 0xEE));
    else EXPECT_EQ(sector, TBytes(data.begin() + (10 + k) * 2048, data.begin() + (11 + k) * 2048));
  }

  // A scratched stretch: every sector reported on stderr, still one box.
  for (int32_t l = 20; l < 30; ++l) disc.failing.insert(l);
  fake_.Insert(disc);
  lla_->Refresh();
  lla_->Refresh();
  g_boxes.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(lla_->ReadSectors(got.data(), 150 + 20, 10, false, false), 20480);
  const std::string many = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_boxes.size(), 1u);
  size_t lines = 0;
  for (size_t at = 0; (at = many.find("can't read sector", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 10u);
}

TEST_F(LlaCdromTest, CountsOfZeroOrLessReadNothing) {
  fake_.Insert(DataDisc(PatternBytes(4 * 2048, 1), 1));
  Open();
  TBytes got(2048, 0xEE);
  const int before = fake_.requests;
  EXPECT_EQ(lla_->ReadSectors(got.data(), 150, 0, false, false), 0);
  EXPECT_EQ(lla_->ReadSectors(got.data(), 150, -3, false, false), 0);
  EXPECT_EQ(fake_.requests, before);
  EXPECT_EQ(got, TBytes(2048, 0xEE));
}

// A drive without a disc opens (Init 0) and has no table of contents; a
// disc that comes shows at the next poll; one taken out at the poll after;
// a swap takes two polls: the first finds the old disc gone.
TEST_F(LlaCdromTest, DiscsComeGoAndChange) {
  Open();
  ASSERT_EQ(last_, E_LLA_OK);
  CDrive::TDriveTOC toc;
  memset(&toc, 0x5A, sizeof toc);
  EXPECT_EQ(lla_->ReadTOCHW(&toc), static_cast<unsigned long>(-1));
  EXPECT_EQ(toc.entry[0][0], 0x5A);
  EXPECT_EQ(toc.entry[101][3], 0x5A);
  EXPECT_FALSE(lla_->IsLastLoadCompleted());
  const CDrive::TInfoSession empty = Sessions();
  EXPECT_EQ(Entry(empty.entry[0]), TBytes(4, 0));  // zeroed at creation
  EXPECT_EQ(Entry(empty.entry[101]), TBytes(4, 0));

  TFakeDisc first = DataDisc(PatternBytes(100 * 2048, 1), 1);
  TFakeDisc second = DataDisc(PatternBytes(300 * 2048, 2), 2);
  fake_.Insert(first);
  lla_->Refresh();
  EXPECT_EQ(Toc().entry[101][3], (100 + 150) & 0xFF);
  lla_->Refresh();  // nothing changed
  EXPECT_EQ(lla_->ReadTOCHW(&toc), 0u);

  fake_.Remove();
  lla_->Refresh();
  EXPECT_EQ(lla_->ReadTOCHW(&toc), static_cast<unsigned long>(-1));
  lla_->Refresh();
  EXPECT_EQ(lla_->ReadTOCHW(&toc), static_cast<unsigned long>(-1));
  fake_.Insert(second);
  lla_->Refresh();
  EXPECT_EQ(Toc().entry[101][3], (300 + 150) & 0xFF);

  fake_.Insert(first);  // swapped between two polls
  lla_->Refresh();
  EXPECT_EQ(lla_->ReadTOCHW(&toc), static_cast<unsigned long>(-1));
  lla_->Refresh();
  EXPECT_EQ(Toc().entry[101][3], (100 + 150) & 0xFF);
  EXPECT_EQ(fake_.openHandles, 1);  // each reopen closed the old handle
}

// A reopen that fails is tried again at the next poll.
TEST_F(LlaCdromTest, FailedReopenIsRetried) {
  fake_.Insert(DataDisc(PatternBytes(10 * 2048, 1), 1));
  Open();
  fake_.Insert(DataDisc(PatternBytes(20 * 2048, 1), 1));
  lla_->Refresh();
  fake_.failOpens = 1;
  lla_->Refresh();
  CDrive::TDriveTOC toc;
  EXPECT_EQ(lla_->ReadTOCHW(&toc), static_cast<unsigned long>(-1));
  lla_->Refresh();
  EXPECT_EQ(Toc().entry[101][3], 20 + 150);
  EXPECT_EQ(fake_.openHandles, 1);
}

// An object whose drive does not open answers as a drive without a disc and
// sends no request at all.
TEST_F(LlaCdromTest, NoDriveNoRequest) {
  CFakeDriveRequests elsewhere("/dev/sr9");
  elsewhere.Insert(DataDisc(PatternBytes(10 * 2048, 1), 1));
  CdRomSetRequests(&elsewhere);
  Open("e:");
  EXPECT_NE(last_, E_LLA_OK);
  EXPECT_TRUE(lla_->IsOk());  // initialised all the same
  const int before = elsewhere.requests;
  CDrive::TDriveTOC toc;
  memset(&toc, 0x5A, sizeof toc);
  TBytes buffer(4 * 2048, 0xEE);
  for (int poll = 0; poll < 3; ++poll) lla_->Refresh();
  EXPECT_EQ(lla_->ReadTOCHW(&toc), static_cast<unsigned long>(-1));
  EXPECT_EQ(toc.entry[0][0], 0x5A);
  EXPECT_EQ(lla_->ReadSectors(buffer.data(), 150, 4, false, false), -1);
  EXPECT_EQ(buffer, TBytes(4 * 2048, 0xEE));
  EXPECT_EQ(lla_->PauseAudio(), 0u);
  EXPECT_EQ(lla_->seek_audio_msf(0, 2, 0), 0u);
  lla_->AbortCommand();
  EXPECT_EQ(elsewhere.requests, before);
  EXPECT_TRUE(g_boxes.empty());
  const CDrive::TInfoSession s = Sessions();
  for (int i = 0; i < 102; ++i) ASSERT_EQ(Entry(s.entry[i]), TBytes(4, 0)) << i;
  CdRomSetRequests(&fake_);
}

// Init sets ok whatever became of the drive; only the result tells a
// missing drive.  End clears it.
TEST_F(LlaCdromTest, OkFollowsInitAndEnd) {
  Destroy_lla_cdrom(nullptr);
  struct TCase {
    const char* what;
    bool disc;
    const char* name;
    bool opens;
  };
  const TCase cases[] = {
      {"drive with a disc", true, "e:", true},
      {"drive without a disc", false, "e:", true},
      {"drive that does not open", true, "f:", false},
      {"not a drive name", true, "e", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    CFakeDriveRequests fake("/dev/sr1");
    if (c.disc) fake.Insert(DataDisc(PatternBytes(10 * 2048, 1), 1));
    CdRomSetRequests(&fake);
    Open(c.name);
    EXPECT_EQ(last_ == E_LLA_OK, c.opens);
    EXPECT_TRUE(lla_->IsOk());
    lla_->End();
    EXPECT_FALSE(lla_->IsOk());
    Destroy_lla_cdrom(lla_);
    lla_ = nullptr;
  }
  CdRomSetRequests(&fake_);
}

// --- malformed drive answers ------------------------------------------------

TBytes TocAnswer(int first, int last, int entries, int lengthField = -1) {
  TBytes a(4 + entries * 8, 0);
  const int length = lengthField >= 0 ? lengthField : static_cast<int>(a.size()) - 2;
  a[0] = static_cast<uint8_t>(length >> 8);
  a[1] = static_cast<uint8_t>(length);
  a[2] = static_cast<uint8_t>(first);
  a[3] = static_cast<uint8_t>(last);
  for (int i = 0; i < entries; ++i) {
    uint8_t* d = &a[4 + i * 8];
    d[1] = 0x14;
    d[2] = static_cast<uint8_t>(first + i);
    d[6] = 2 + static_cast<uint8_t>(i % 50);  // 00:SS:00
  }
  return a;
}

// Track numbers outside 1 <= first <= last <= 99, or fewer entries than the
// tracks and lead-out need, leave the table of contents not valid.
TEST_F(LlaCdromTest, MalformedTocIsNotValid) {
  const struct {
    const char* label;
    TBytes answer;
    bool valid;
  } cases[] = {
      {"first track 0", TocAnswer(0, 1, 3), false},
      {"last below first", TocAnswer(5, 2, 8), false},
      {"last track 100", TocAnswer(1, 100, 100), false},
      {"first 255 last 255", TocAnswer(255, 255, 2), false},
      {"lead-out missing", TocAnswer(1, 3, 3), false},
      {"length shorter than the entries", TocAnswer(1, 3, 4, 2 + 3 * 8), false},
      {"all 99 tracks", TocAnswer(1, 99, 100), true},
      {"length beyond the buffer", TocAnswer(1, 99, 100, 0xFFFF), true},
      {"one track of number 99", TocAnswer(99, 99, 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fake_.tocAnswer = c.answer;
    fake_.Insert(DataDisc(PatternBytes(2048, 1), 1));
    Clla_cdrom* lla = Create_lla_cdrom();
    EXPECT_EQ(lla->Init("e:"), E_LLA_OK);
    CDrive::TDriveTOC toc;
    memset(&toc, 0x5A, sizeof toc);
    EXPECT_EQ(lla->ReadTOCHW(&toc) == 0, c.valid);
    if (c.valid) {
      EXPECT_EQ(toc.entry[c.answer[3] - 1][0], 0x41);
    }
    Destroy_lla_cdrom(lla);
  }
}

TBytes FullTocAnswer(int first, int last, const std::vector<std::vector<int>>& descriptors,
                     int lengthField = -1) {
  TBytes a(4, 0);
  for (const auto& d : descriptors) {
    uint8_t b[11] = {uint8_t(d[0]), 0x14, 0, uint8_t(d[1]), 0, 0, 0, 0, 0, uint8_t(d[2]), 0};
    a.insert(a.end(), b, b + 11);
  }
  const int length = lengthField >= 0 ? lengthField : static_cast<int>(a.size()) - 2;
  a[0] = static_cast<uint8_t>(length >> 8);
  a[1] = static_cast<uint8_t>(length);
  a[2] = static_cast<uint8_t>(first);
  a[3] = static_cast<uint8_t>(last);
  return a;
}

// Full-TOC answers that run on, or number sessions beyond the table, fill
// only the table's 102 entries.
TEST_F(LlaCdromTest, MalformedSessionsStayInTheTable) {
  std::vector<std::vector<int>> noTerminator;
  for (int i = 0; i < 99; ++i) noTerminator.push_back({i + 1, i + 1, 2});
  std::vector<std::vector<int>> highSessions;
  for (int s = 99; s <= 120; ++s) highSessions.push_back({s, 1, 3});
  const struct {
    const char* label;
    TBytes answer;
    int count;                // entry 0
    int lastWritten;          // the last entry holding a track (0: none)
  } cases[] = {
      {"99 descriptors, no terminator", FullTocAnswer(1, 99, noTerminator), 99, 100},
      {"length beyond the buffer", FullTocAnswer(1, 99, noTerminator, 0xFFFF), 99, 100},
      {"session 200", FullTocAnswer(200, 200, {{200, 1, 2}}), 1, 0},
      {"sessions 99 on", FullTocAnswer(99, 120, highSessions), 22, 101},
      {"last below first", FullTocAnswer(3, 1, {{3, 1, 2}}), 0, 4},
      {"length cuts the descriptors", FullTocAnswer(1, 2, {{1, 1, 2}, {2, 3, 4}}, 2 + 11), 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fake_.fullTocAnswer = c.answer;
    fake_.Insert(DataDisc(PatternBytes(2048, 1), 1));
    Clla_cdrom* lla = Create_lla_cdrom();
    ASSERT_EQ(lla->Init("e:"), E_LLA_OK);
    CDrive::TInfoSession s;
    lla->ReadInfoSession(&s);
    EXPECT_EQ(s.entry[0][0], c.count);
    int lastWritten = 0;
    for (int i = 2; i < 102; ++i)
      if (s.entry[i][0] != 0) lastWritten = i;
    EXPECT_EQ(lastWritten, c.lastWritten);
    Destroy_lla_cdrom(lla);
  }
}

}  // namespace
