// The ISO 9660 reader against isoinfo on images genisoimage builds, the
// name rules on hand-made directories, and malformed images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "disc_fixtures.h"
#include "gdrom/drive_file.h"
#include "support/hang_guard.h"
#include "support/scratch_dir.h"

using namespace disc_test;

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Built once: the standard tree as a plain and as a Rock Ridge image.
class IsoImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new CScratchDir("tolvena_iso");
    ok_ = dir_->ok() && WriteStandardTree("tree") &&
          BuildIsoImage("tree", "plain.iso", PlainOptions()) &&
          BuildIsoImage("tree", "rr.iso", RockRidgeOptions());
    if (ok_) {
      plainPath_ = dir_->path() + "/plain.iso";
      rrPath_ = dir_->path() + "/rr.iso";
    }
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override { ASSERT_TRUE(ok_) << "genisoimage could not build the images"; }

  static CScratchDir* dir_;
  static bool ok_;
  static std::string plainPath_, rrPath_;
};
CScratchDir* IsoImages::dir_ = nullptr;
bool IsoImages::ok_ = false;
std::string IsoImages::plainPath_, IsoImages::rrPath_;

std::string WithoutVersion(const std::string& path) {
  const size_t semi = path.find(';');
  return semi == std::string::npos ? path : path.substr(0, semi);
}

// Every file and directory isoinfo lists is found with its extent and size,
// and every file reads as isoinfo extracts it -- except the hidden one,
// which the reader never finds.
TEST_F(IsoImages, EveryListedEntryAsIsoinfoSeesIt) {
  const std::vector<TIsoListing> entries = ListIso(plainPath_);
  ASSERT_GT(entries.size(), 90u);
  CDriveFile drive;
  ASSERT_EQ(drive.Open(plainPath_.c_str()), 0);
  int hidden = 0, multiSectorDirs = 0;
  for (const TIsoListing& e : entries) {
    SCOPED_TRACE(e.path);
    const std::string path = WithoutVersion(e.path);
    uint8_t record[34];
    const int found = drive.LookupPath(path.c_str(), e.directory, drive.rootRecord, record);
    if (e.flags & 1) {
      ++hidden;
      EXPECT_NE(found, 0);
      continue;
    }
    ASSERT_EQ(found, 0);
    EXPECT_EQ(Le32(record + 2), e.extent);
    EXPECT_EQ(Le32(record + 10), e.size);
    if (e.directory) {
      if (e.size > kSector) ++multiSectorDirs;
      continue;
    }
    const TIsoBytes expected = ExtractIsoFile(plainPath_, e.path);
    ASSERT_EQ(expected.size(), e.size);
    TIsoBytes got(e.size + 64, 0xEE);
    EXPECT_EQ(drive.LoadFile(path.c_str(), got.data(), e.size), static_cast<int64_t>(e.size));
    EXPECT_EQ(TIsoBytes(got.begin(), got.begin() + e.size), expected);
    EXPECT_EQ(TIsoBytes(got.begin() + e.size, got.end()), TIsoBytes(64, 0xEE));
    EXPECT_EQ(drive.GetFileSize(path.c_str()), e.size);
  }
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(multiSectorDirs, 1) << "MANY should span several sectors";
}

struct TNameCase {
  const char* path;
  bool wantDir;
  bool plainFound;  // on the image without Rock Ridge
  bool rrFound;     // on the Rock Ridge image
};

TEST_F(IsoImages, NameRules) {
  const TNameCase cases[] = {
      {"1ST_READ.BIN", false, true, true},
      {"1st_read.bin", false, true, true},     // case-insensitive
      {"/1ST_READ.BIN", false, true, true},    // absolute
      {"1ST_READ.BIN;1", false, false, false}, // the version is the image's, not ours
      {"1ST_READ", false, false, false},
      {"1ST_READ.BI", false, false, false},
      {"DATA", true, true, true},              // a directory identifier has no version
      {"DATA", false, false, false},           // ... and is not a file
      {"DAT", true, false, false},             // DATA2 does not match DATA either
      {"DATA2/G.TXT", false, true, true},
      {"DATA/", true, true, true},             // a trailing "/" asks for a directory
      {"DATA/", false, false, false},
      {"SUB/DEEP/X.TXT", false, true, true},
      {"sub//deep/x.txt", false, true, true},
      {"SUB/DEEP", true, true, true},
      {"SUB/DEEP/X.TXT/", true, false, false},
      {"HIDDEN.TXT", false, false, false},
      // Rock Ridge names replace the ISO identifier wholly.
      {"LONGNAME.TXT", false, true, false},
      {"longname_file.txt", false, false, true},
      {"LONGNAME_FILE.TXT", false, false, true},
      {"1st_read.bin.bak", false, false, true},
      {"1ST_READ.BAK", false, true, false},
      {"", true, true, true},                  // the root itself
      {"", false, false, false},
  };
  CDriveFile plain, rr;
  ASSERT_EQ(plain.Open(plainPath_.c_str()), 0);
  ASSERT_EQ(rr.Open(rrPath_.c_str()), 0);
  for (const TNameCase& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.wantDir ? " (directory)" : ""));
    uint8_t record[34];
    EXPECT_EQ(plain.LookupPath(c.path, c.wantDir, plain.rootRecord, record) == 0, c.plainFound);
    EXPECT_EQ(rr.LookupPath(c.path, c.wantDir, rr.rootRecord, record) == 0, c.rrFound);
  }
}

// The decoy "1st_read.bin.bak" comes first in the directory; a name compared
// only over the component's length would load it.
TEST_F(IsoImages, RockRidgeNameMatchesWhole) {
  CDriveFile rr;
  ASSERT_EQ(rr.Open(rrPath_.c_str()), 0);
  TIsoBytes got(FirstReadBytes().size());
  EXPECT_EQ(rr.LoadFile("1ST_READ.BIN", got.data(), got.size()),
            static_cast<int64_t>(got.size()));
  EXPECT_EQ(got, FirstReadBytes());
}

TEST_F(IsoImages, ReadFileStopsAtTheEndOfTheFile) {
  CDriveFile drive;
  ASSERT_EQ(drive.Open(plainPath_.c_str()), 0);
  CDrive::TIsoFile file;
  ASSERT_EQ(drive.OpenFile("1ST_READ.BIN", &file), 0);
  TIsoBytes got(8000, 0xEE);
  // Unaligned pieces across sector boundaries, then past the end.
  EXPECT_EQ(drive.ReadFile(&file, got.data(), 1000), 1000);
  EXPECT_EQ(drive.ReadFile(&file, got.data() + 1000, 2500), 2500);
  EXPECT_EQ(drive.ReadFile(&file, got.data() + 3500, 7000), 1500);
  EXPECT_EQ(drive.ReadFile(&file, got.data() + 5000, 10), 0);
  EXPECT_EQ(TIsoBytes(got.begin(), got.begin() + 5000), FirstReadBytes());
  EXPECT_EQ(TIsoBytes(got.begin() + 5000, got.end()), TIsoBytes(3000, 0xEE));
  // A destination too small for the whole file is refused, untouched.
  TIsoBytes small(4999, 0xEE);
  EXPECT_EQ(drive.LoadFile("1ST_READ.BIN", small.data(), 4999), CDrive::kFileTooLarge);
  EXPECT_EQ(small, TIsoBytes(4999, 0xEE));
  EXPECT_EQ(drive.LoadFile("NONE.BIN", small.data(), 4999), 0);
}

TEST_F(IsoImages, IpBinOfTheRoot) {
  CDriveFile drive;
  ASSERT_EQ(drive.Open(plainPath_.c_str()), 0);
  TIsoBytes got(0x8000);
  EXPECT_EQ(drive.LoadIpBin(got.data()), 0);
  EXPECT_EQ(got, PatternBytes(0x8000, 7));
}

// --- hand-made directories ---------------------------------------------------

// Root at sector 20; a directory of 2048 bytes is one sector, one of 2049
// two, and in the second only the record at its first byte is looked at.
TEST(IsoDirectories, SizeDecidesTheSectorsScanned) {
  for (uint32_t size : {2048u, 2049u}) {
    SCOPED_TRACE(size);
    TIsoBytes image = BareImage(24, 20, size);
    Put(&image, 20 * kSector, DirRecord(std::string(1, '\0'), 20, size, 2));
    const TIsoBytes a = DirRecord("A.BIN;1", 22, 4, 0);
    Put(&image, 21 * kSector, a);
    Put(&image, 21 * kSector + a.size(), DirRecord("B.BIN;1", 23, 4, 0));
    CMemoryDrive drive(image);
    ASSERT_EQ(drive.Mount(), 0);
    uint8_t record[34];
    EXPECT_EQ(drive.LookupPath("A.BIN", false, drive.rootRecord, record) == 0, size == 2049);
    EXPECT_NE(drive.LookupPath("B.BIN", false, drive.rootRecord, record), 0);
  }
}

// The volume descriptor is looked for 16 sectors into the last data track.
TEST(IsoDirectories, LastDataTrackHoldsTheVolume) {
  // Sector n of the image is FAD 150 + n.  Track 3 starts at FAD 300, so
  // its volume descriptor is at FAD 316; the root directory at logical
  // block 320 is FAD 470, as logical blocks count from FAD 150.
  TIsoBytes image(400 * kSector, 0);
  const TIsoBytes volume = BareImage(17, 320, kSector);
  memcpy(&image[(316 - 150) * kSector], &volume[16 * kSector], kSector);
  Put(&image, 320 * kSector, DirRecord("GAME.BIN;1", 330, 4, 0));
  CMemoryDrive drive(image);
  drive.toc[0] = 0x40000096;       // track 1: data
  drive.toc[1] = 0x00000000 | 200; // track 2: audio (control 0)
  drive.toc[2] = 0x40000000 | 300; // track 3: data
  drive.toc[3] = 0x00000000 | 350; // track 4: audio
  drive.toc[99] = 0x00010000;
  drive.toc[100] = 0x00040000;
  ASSERT_EQ(drive.Mount(), 0);
  EXPECT_EQ(drive.dataTrackFad, 300u);
  EXPECT_EQ(drive.GetFileSize("GAME.BIN"), 4u);

  const struct {
    uint32_t first, last;
    uint32_t fad;
  } tables[] = {{1, 4, 300}, {0, 4, 0}, {1, 100, 0}, {3, 2, 0}, {2, 2, 0}, {4, 4, 0}};
  for (const auto& t : tables) {
    drive.toc[99] = t.first << 16;
    drive.toc[100] = t.last << 16;
    EXPECT_EQ(CDrive::FindLastDataTrack(drive.toc), t.fad) << t.first << "-" << t.last;
  }
}

TEST(IsoDirectories, NameCompare) {
  const struct {
    const char* id;
    const char* text;
    int result;
  } cases[] = {{"NAME.EXT;1", "name.ext", 0},  {"NAME.;1", "NAME", 0},
               {"NAME.", "NAME", 0},            {"NAME.EXT;1", "NAME.EX", -1},
               {"NAME.EXT", "NAME.EXT/REST", 0}, {"NAME", "NAMES", -1},
               {"NAMES", "NAME", -1},           {"A.B.C", "A.B.C", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(IsoNameEquals(reinterpret_cast<const uint8_t*>(c.id), static_cast<int>(strlen(c.id)),
                            c.text),
              c.result)
        << c.id << " / " << c.text;
}

// --- malformed images ----------------------------------------------------------

// The Rock Ridge image with one patch; LoadFile of "1ST_READ.BIN" into a
// buffer between guard bytes.
struct TPatchCase {
  const char* label;
  void (*patch)(TIsoBytes* image, size_t pvd, size_t record);
  int64_t result;  // of LoadFile; 5000 = the real file
};

size_t FindRecord(const TIsoBytes& image, size_t dirSector, const char* id) {
  const size_t base = dirSector * kSector;
  for (size_t pos = 0; pos < kSector && image[base + pos] != 0; pos += image[base + pos])
    if (image[base + pos + 32] == strlen(id) && memcmp(&image[base + pos + 33], id, strlen(id)) == 0)
      return base + pos;
  return 0;
}

size_t SystemUseStart(const TIsoBytes& image, size_t record) {
  const int idLength = image[record + 32];
  return record + 33 + idLength + ((idLength & 1) ? 0 : 1);
}

size_t FindSystemUse(const TIsoBytes& image, size_t record, const char* sig) {
  for (size_t p = SystemUseStart(image, record); p + 4 <= record + image[record]; p += image[p + 2]) {
    if (image[p] == sig[0] && image[p + 1] == sig[1]) return p;
    if (image[p + 2] == 0) break;
  }
  return 0;
}

const TPatchCase kPatchCases[] = {
    {"record length 0", [](TIsoBytes* im, size_t, size_t r) { (*im)[r] = 0; }, 0},
    {"record length 20", [](TIsoBytes* im, size_t, size_t r) { (*im)[r] = 20; }, 0},
    {"identifier past its record",
     [](TIsoBytes* im, size_t, size_t r) { (*im)[r + 32] = 250; }, 0},
    {"system-use length 0",  // the NM is never reached: the ISO name counts
     [](TIsoBytes* im, size_t, size_t r) { (*im)[SystemUseStart(*im, r) + 2] = 0; }, 5000},
    {"NM of 3 bytes",
     [](TIsoBytes* im, size_t, size_t r) { (*im)[FindSystemUse(*im, r, "NM") + 2] = 3; }, 5000},
    {"NM of 4 bytes",  // names nothing; the bytes after it end the scan
     [](TIsoBytes* im, size_t, size_t r) { (*im)[FindSystemUse(*im, r, "NM") + 2] = 4; }, 5000},
    {"NM past its area",
     [](TIsoBytes* im, size_t, size_t r) { (*im)[FindSystemUse(*im, r, "NM") + 2] = 250; }, 5000},
    {"root size 0xFFFFFFFF",
     [](TIsoBytes* im, size_t pvd, size_t) { memset(&(*im)[pvd + 156 + 10], 0xFF, 4); }, 5000},
    {"root size 0", [](TIsoBytes* im, size_t pvd, size_t) { memset(&(*im)[pvd + 156 + 10], 0, 4); },
     0},
    {"root extent past the end",
     [](TIsoBytes* im, size_t pvd, size_t) { memset(&(*im)[pvd + 156 + 2], 0xFF, 4); }, 0},
    {"file extent past the end",
     [](TIsoBytes* im, size_t, size_t r) { memset(&(*im)[r + 2], 0xEF, 3); }, -1},
    {"file size over the buffer",
     [](TIsoBytes* im, size_t, size_t r) { memset(&(*im)[r + 10], 0xFF, 4); },
     CDrive::kFileTooLarge},
    {"cut after 17 sectors", [](TIsoBytes* im, size_t, size_t) { im->resize(17 * kSector); }, 0},
    {"cut after 16 sectors", [](TIsoBytes* im, size_t, size_t) { im->resize(16 * kSector); }, 0},
    {"not CD001", [](TIsoBytes* im, size_t pvd, size_t) { (*im)[pvd + 1] = 'X'; }, 0},
    {"record crossing the sector",
     [](TIsoBytes* im, size_t pvd, size_t r) {
       // Fillers of 255 bytes after "." and "..", then the file's record
       // with a length that runs past the sector.
       const size_t root = Le32(&(*im)[pvd + 156 + 2]) * kSector;
       const TIsoBytes file(im->begin() + r, im->begin() + r + (*im)[r]);
       size_t pos = root + (*im)[root];
       pos += (*im)[pos];
       const size_t end = root + kSector;
       memset(&(*im)[pos], 0, end - pos);
       while (end - pos >= 255 + 100) {
         Put(im, pos, DirRecord("ZZ", 0, 0, 0, {}, 255));
         pos += 255;
       }
       if (end - pos > 100) {
         const int length = static_cast<int>(end - pos - 100);
         Put(im, pos, DirRecord("ZZ", 0, 0, 0, {}, length));
         pos += static_cast<size_t>(length);
       }
       memcpy(&(*im)[pos], file.data(), std::min<size_t>(file.size(), end - pos));
       (*im)[pos] = 255;
     },
     0},
};

void PrintTo(const TPatchCase& c, std::ostream* os) { *os << c.label; }

class IsoPatches : public ::testing::TestWithParam<TPatchCase> {};

TEST_P(IsoPatches, FailCleanlyWithGuardsIntact) {
  const TPatchCase& c = GetParam();
  CScratchDir dir("tolvena_isopatch");
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteStandardTree("tree"));
  ASSERT_TRUE(BuildIsoImage("tree", "rr.iso", RockRidgeOptions()));
  TIsoBytes image = ReadBytes("rr.iso");
  const size_t pvd = 16 * kSector;
  const size_t root = Le32(&image[pvd + 156 + 2]);
  const size_t record = FindRecord(image, root, "1ST_READ.BIN;1");
  ASSERT_NE(record, 0u);
  c.patch(&image, pvd, record);
  ASSERT_TRUE(WriteBytes("patched.iso", image));

  // Bounded CPU time: a loop would end the test program.
  std::unique_ptr<CCpuWatchdog> watchdog = std::make_unique<CCpuWatchdog>(60, "a patched image's lookup");
  CDriveFile drive;
  drive.Open("patched.iso");
  constexpr size_t kGuard = 256;
  TIsoBytes buffer(kGuard + 5000 + kGuard, 0xA5);
  const int64_t n = drive.LoadFile("1ST_READ.BIN", buffer.data() + kGuard, 5000);
  EXPECT_EQ(drive.GetFileSize("MISSING.BIN"), 0u);  // scans every sector it can read
  watchdog.reset();
  EXPECT_EQ(n, c.result);
  EXPECT_EQ(TIsoBytes(buffer.begin(), buffer.begin() + kGuard), TIsoBytes(kGuard, 0xA5));
  EXPECT_EQ(TIsoBytes(buffer.end() - kGuard, buffer.end()), TIsoBytes(kGuard, 0xA5));
  if (n == 5000) {
    EXPECT_EQ(TIsoBytes(buffer.begin() + kGuard, buffer.end() - kGuard), FirstReadBytes());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, IsoPatches, ::testing::ValuesIn(kPatchCases),
                         [](const ::testing::TestParamInfo<TPatchCase>& info) {
                           std::string name;
                           for (const char* p = info.param.label; *p; ++p)
                             name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// Random bytes over the directory area of an in-memory image: every lookup
// ends, reads nothing outside its buffers and leaves the guards alone.
TEST(IsoMutations, RandomDirectoryBytesStayBounded) {
  CScratchDir dir("tolvena_isomut");
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteStandardTree("tree"));
  ASSERT_TRUE(BuildIsoImage("tree", "rr.iso", RockRidgeOptions()));
  const TIsoBytes original = ReadBytes("rr.iso");
  std::mt19937 random(20);
  CCpuWatchdog watchdog(120, "the lookups in mutated images");
  for (int round = 0; round < 400; ++round) {
    TIsoBytes image = original;
    // The volume descriptor and the directories live in sectors 16-40.
    const int flips = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < flips; ++i)
      image[16 * kSector + random() % (24 * kSector)] = static_cast<uint8_t>(random());
    CMemoryDrive drive(image);
    constexpr size_t kGuard = 64;
    TIsoBytes buffer(kGuard + 6000 + kGuard, 0xA5);
    if (drive.Mount() == 0) {
      drive.LoadFile("1ST_READ.BIN", buffer.data() + kGuard, 6000);
      drive.LoadFile("SUB/DEEP/X.TXT", buffer.data() + kGuard, 6000);
    }
    ASSERT_EQ(TIsoBytes(buffer.begin(), buffer.begin() + kGuard), TIsoBytes(kGuard, 0xA5)) << round;
    ASSERT_EQ(TIsoBytes(buffer.end() - kGuard, buffer.end()), TIsoBytes(kGuard, 0xA5)) << round;
  }
}

}  // namespace
