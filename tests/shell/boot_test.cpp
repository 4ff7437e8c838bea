// The boot: which source it chooses, what lands in RAM, where the CPU starts,
// and the fatal errors with their exact texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "boot_fixtures.h"
#include "cd_rom/cd_drive.h"
#include "cd_rom/drive_requests.h"
#include "gdrom/drive_file.h"
#include "gdrom/drive_hw.h"
#include "gdrom/gdrom.h"
#include "support/fake_drive.h"
#include "support/gdrom_read_report.h"
#include "support/guest_runner.h"
#include "support/iso_tools.h"
#include "machine/machine.h"
#include "maple/pad_keyboard.h"
#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/machine_ticks.h"
#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"
#include "sound/arm7.h"
#include "shell/boot.h"

using namespace boot_test;
using ::testing::EndsWith;
using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

namespace {

const std::string kDemoPath = std::string(TOLVENA_GUEST_DIR) + "/demo.bin";

// The fake physical drive: records every drive it was asked to open.
std::vector<std::string> g_openedDrives;
int g_fakeDriveResult = 0;

int FakeOpenDrive(const char* name) {
  g_openedDrives.push_back(name);
  return g_fakeDriveResult;
}

TBytes WithMarkers(TBytes b, bool first, bool second) {
  if (first) PutWord(&b, 0, 0xDEADDEAD);
  if (second) PutWord(&b, 4, 0xDEADDEAD);
  return b;
}

TBytes Concat(const TBytes& a, const TBytes& b) {
  TBytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

TBytes Slice(const TBytes& b, size_t from, size_t length) {
  return TBytes(b.begin() + from, b.begin() + from + length);
}

// The fixture files, built the same way for every test.
const TBytes kPlain = Pattern(10000, 3);
const TBytes kHeader = WithMarkers(Pattern(4096, 50), true, true);
const TBytes kPayload = Pattern(6000, 9);
const TBytes kSmallPayload = Pattern(1000, 61);
const TBytes kMarker1 = WithMarkers(Pattern(3000, 11), true, false);
const TBytes kMarker2 = WithMarkers(Pattern(3000, 13), false, true);
const TBytes kShort3 = Pattern(3, 17);
const TBytes kHeaderShort = WithMarkers(Pattern(100, 19), true, true);
const TBytes kHeaderOnly = WithMarkers(Pattern(4096, 23), true, true);
const TBytes kUpperIso = Pattern(500, 29);
const TBytes kIso2 = Pattern(500, 31);
const TBytes kIpBin = Pattern(0x8000 + 100, 37);  // longer than what is loaded
const TBytes kBios = Pattern(64, 41);

void WriteFixtures() {
  WriteFile("demo.bin", ReadFile(kDemoPath));
  WriteFile("plain.bin", kPlain);
  WriteFile("header.bin", Concat(kHeader, kPayload));
  WriteFile("hdrsmall.bin", Concat(kHeader, kSmallPayload));
  WriteFile("marker1.bin", kMarker1);
  WriteFile("marker2.bin", kMarker2);
  WriteFile("short3.bin", kShort3);
  WriteFile("empty.bin", TBytes());
  WriteFile("hdrshort.bin", kHeaderShort);
  WriteFile("hdronly.bin", kHeaderOnly);
  WriteFile("game.ISO", kUpperIso);
  WriteFile("game.iso2", kIso2);
}

// Compares guest RAM at `address` with `expected`, then checks that the
// `zeros` bytes after it are still zero.
void ExpectRam(uint32_t address, const TBytes& expected, size_t zeros) {
  const uint8_t* ram = RamPointer(address);
  ASSERT_NE(ram, nullptr);
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(ram[i], expected[i])
        << "first difference at 0x" << std::hex << address + i;
  for (size_t i = expected.size(); i < expected.size() + zeros; ++i)
    ASSERT_EQ(ram[i], 0) << "not zero at 0x" << std::hex << address + i;
}

class BootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBootForTests();
    ASSERT_TRUE(dir_.ok());
    WriteFixtures();
    savedOpener_ = g_openPhysicalDrive;
    g_openPhysicalDrive = FakeOpenDrive;
    g_openedDrives.clear();
    g_fakeDriveResult = 0;
    strcpy(g_driveName, "g:");
  }
  void TearDown() override {
    ResetBootForTests();
    g_openPhysicalDrive = savedOpener_;
    SetCommandLine(nullptr, nullptr);
    strcpy(g_driveName, "g:");
    // The CPU's reset loads the guest's round-to-zero mode into MXCSR.
    SetMxcsr(kMxcsrRoundNearest);
  }

  CScratchDir dir_;
  TOpenPhysicalDrive savedOpener_ = nullptr;
};

// --- the table of boots -----------------------------------------------------

struct TBootCase {
  const char* label;
  const char* arg1;  // "@DEMO" stands for the absolute path of demo.bin
  const char* arg2;
  bool ipBinPresent;
  bool biosPresent;
  TBytes (*expectedLoad)();  // bytes at 0x8C010000; null: RAM stays zero
  uint32_t pc;
  uint8_t biosHle;
  const char* drive;  // the drive opened, or null when none is
  bool ipBinLoaded;
  bool warnsImage;
};

void PrintTo(const TBootCase& c, std::ostream* os) { *os << c.label; }

std::string Expand(const char* s) {
  std::string out = s;
  size_t at = out.find("@DEMO");
  if (at != std::string::npos) out.replace(at, 5, kDemoPath);
  return out;
}

TBytes LoadDemo() { return ReadFile(kDemoPath); }
TBytes LoadPlain() { return kPlain; }
TBytes LoadPayload() { return kPayload; }
// A payload shorter than the header: the header passed through the load area
// first, so its tail is still there after the payload.
TBytes LoadSmallPayload() {
  return Concat(kSmallPayload, Slice(kHeader, 1000, 4096 - 1000));
}
TBytes LoadMarker1() { return kMarker1; }
TBytes LoadMarker2() { return kMarker2; }
TBytes LoadShort3() { return kShort3; }
TBytes LoadHeaderShort() { return kHeaderShort; }
TBytes LoadHeaderOnly() { return kHeaderOnly; }
TBytes LoadUpperIso() { return kUpperIso; }
TBytes LoadIso2() { return kIso2; }

constexpr uint32_t kFilePc = 0x8C010000;
constexpr uint32_t kIpPc = 0x8C008300;

const TBootCase kBootCases[] = {
    // label, arg1, arg2, IP.BIN, dc_bios.bin, load, pc, hle, drive, ip, warn
    {"demo", "-file demo.bin", nullptr, false, false, LoadDemo, kFilePc, 1,
     nullptr, false, false},
    {"demo_absolute_two_args", "-file", "@DEMO", false, false, LoadDemo,
     kFilePc, 1, nullptr, false, false},
    {"colon_form", "-file:plain.bin", nullptr, false, false, LoadPlain, kFilePc,
     1, nullptr, false, false},
    {"header_skipped", "-file header.bin", nullptr, false, false, LoadPayload,
     kFilePc, 1, nullptr, false, false},
    {"header_payload_shorter_than_header", "-file hdrsmall.bin", nullptr, false,
     false, LoadSmallPayload, kFilePc, 1, nullptr, false, false},
    {"first_marker_only_loads_whole", "-file marker1.bin", nullptr, false,
     false, LoadMarker1, kFilePc, 1, nullptr, false, false},
    {"second_marker_only_loads_whole", "-file marker2.bin", nullptr, false,
     false, LoadMarker2, kFilePc, 1, nullptr, false, false},
    {"three_bytes", "-file short3.bin", nullptr, false, false, LoadShort3,
     kFilePc, 1, nullptr, false, false},
    {"empty_file", "-file empty.bin", nullptr, false, false, nullptr, kFilePc,
     1, nullptr, false, false},
    {"markers_but_shorter_than_header", "-file hdrshort.bin", nullptr, false,
     false, LoadHeaderShort, kFilePc, 1, nullptr, false, false},
    {"header_and_nothing_else", "-file hdronly.bin", nullptr, false, false,
     LoadHeaderOnly, kFilePc, 1, nullptr, false, false},
    {"ip_bin", "-file plain.bin -ip_bin 1", nullptr, true, false, LoadPlain,
     kIpPc, 1, nullptr, true, false},
    {"ip_bin_first_colon", "-ip_bin:1 -file plain.bin", nullptr, true, false,
     LoadPlain, kIpPc, 1, nullptr, true, false},
    {"ip_bin_value_from_arg2", "-file plain.bin -ip_bin", "yes", true, false,
     LoadPlain, kIpPc, 1, nullptr, true, false},
    {"ip_bin_without_value", "-file plain.bin -ip_bin", nullptr, true, false,
     LoadPlain, kFilePc, 1, nullptr, false, false},
    {"ip_bin_empty_value", "-file plain.bin -ip_bin  1", nullptr, true, false,
     LoadPlain, kFilePc, 1, nullptr, false, false},
    {"image", "-file x.iso", nullptr, false, false, nullptr, kFilePc, 1,
     nullptr, false, true},
    {"image_with_ip_bin", "-file x.iso -ip_bin 1", nullptr, true, false,
     nullptr, kIpPc, 1, nullptr, true, true},
    {"upper_case_iso_is_raw", "-file game.ISO", nullptr, false, false,
     LoadUpperIso, kFilePc, 1, nullptr, false, false},
    {"iso2_is_raw", "-file game.iso2", nullptr, false, false, LoadIso2,
     kFilePc, 1, nullptr, false, false},
    {"drive_e", "-drive e", nullptr, false, true, nullptr, 0, 0, "e:", false,
     false},
    {"drive_colon_form", "-drive:h", nullptr, false, true, nullptr, 0, 0, "h:",
     false, false},
    {"no_command_line", nullptr, nullptr, false, true, nullptr, 0, 0, "g:",
     false, false},
    {"no_option", "hello", nullptr, false, true, nullptr, 0, 0, "g:", false,
     false},
    {"ip_bin_without_file_ignored", "-ip_bin 1", nullptr, true, true, nullptr,
     0, 0, "g:", false, false},
    {"drive_ignored_with_file", "-drive e -file plain.bin", nullptr, false,
     false, LoadPlain, kFilePc, 1, nullptr, false, false},
    {"empty_file_value_is_drive_boot", "-file  plain.bin", nullptr, false, true,
     nullptr, 0, 0, "g:", false, false},
    {"longer_name_is_not_file", "-filex plain.bin", nullptr, false, true,
     nullptr, 0, 0, "g:", false, false},
};

class BootTable : public BootTest,
                  public ::testing::WithParamInterface<TBootCase> {};

TEST_P(BootTable, LoadsAndStarts) {
  const TBootCase& c = GetParam();
  if (c.ipBinPresent) {
    ASSERT_TRUE(WriteFile("IP.BIN", kIpBin));
  }
  if (c.biosPresent) {
    ASSERT_TRUE(WriteFile("dc_bios.bin", kBios));
  }
  std::string a1 = c.arg1 ? Expand(c.arg1) : "";
  std::string a2 = c.arg2 ? Expand(c.arg2) : "";
  SetCommandLine(c.arg1 ? a1.c_str() : nullptr, c.arg2 ? a2.c_str() : nullptr);

  ::testing::internal::CaptureStderr();
  FrontEndInit();
  std::string err = ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(g_started, 1);
  ASSERT_NE(g_sh4, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_sh4) % 16, 0u);
  EXPECT_EQ(g_sh4->initialised, 1);
  EXPECT_EQ(g_sh4->pc, c.pc);
  // The sound processor: reset and stopped until the sound chip releases it.
  ASSERT_NE(g_arm7, nullptr);
  EXPECT_EQ(g_arm7->initialised, 1);
  EXPECT_EQ(g_arm7->running, 0);
  EXPECT_EQ(g_arm7->nextPC, 0u);
  EXPECT_EQ(g_arm7->breakpoint, 0xFFFFFFFFu);
  EXPECT_EQ(g_biosHle, c.biosHle);
  if (c.drive) {
    EXPECT_EQ(g_openedDrives, std::vector<std::string>{c.drive});
  } else {
    EXPECT_TRUE(g_openedDrives.empty());
  }

  TBytes load = c.expectedLoad ? c.expectedLoad() : TBytes();
  ASSERT_FALSE(c.expectedLoad && load.empty()) << "fixture missing";
  ExpectRam(0x8C010000, load, 8192);
  ExpectRam(0x8C008000, c.ipBinLoaded ? Slice(kIpBin, 0, 0x8000) : TBytes(0x8000, 0),
            0);

  if (c.warnsImage) {
    // x.iso does not exist: the boot goes on in empty RAM and says why.
    EXPECT_THAT(err, HasSubstr("x.iso: not a readable ISO 9660 image"));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  } else {
    EXPECT_EQ(err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boots, BootTable, ::testing::ValuesIn(kBootCases),
    [](const ::testing::TestParamInfo<TBootCase>& info) {
      return std::string(info.param.label);
    });

// --- once per run -----------------------------------------------------------

TEST_F(BootTest, SecondInitDoesNothing) {
  SetCommandLine("-file plain.bin", nullptr);
  FrontEndInit();
  CSh4* cpu = g_sh4;
  cpu->SetPC(0x12345678);
  cpu->r[3] = 0xABCD;
  SetCommandLine("-file demo.bin -ip_bin 1", nullptr);  // no IP.BIN: would die
  FrontEndInit();
  EXPECT_EQ(g_sh4, cpu);
  EXPECT_EQ(cpu->pc, 0x12345678u);
  EXPECT_EQ(cpu->r[3], 0xABCDu);
  ExpectRam(0x8C010000, kPlain, 4096);
}

// The boot opens the keyboard controller and takes the Maple bus's start
// register: a guest's transfer list is answered.
TEST_F(BootTest, OpensTheKeyboardPadAndTheMapleBus) {
  SetCommandLine("-file plain.bin", nullptr);
  FrontEndInit();
  EXPECT_EQ(g_currentPad, &g_keyboardPad);
  EXPECT_TRUE(g_keyboardPad.IsOpen());
  const uint32_t list[3] = {0x80000000, 0x0C200000, 0x00002001};
  memcpy(RamPointer(0x8C100000), list, sizeof list);
  Write32(0xA05F6C04, 0x0C100000);
  Write32(0xA05F6C18, 1);
  EXPECT_EQ(Read32(0x8C200000), 0x1C210005u);
  ResetBootForTests();
  EXPECT_EQ(g_currentPad, nullptr);
  EXPECT_FALSE(g_keyboardPad.IsOpen());
}

// The boot puts the new CPU behind the memory layer's CPU port: a page that
// nothing claims sets its stop code, and a system-bus interrupt is queued on
// it.  Once the boot is forgotten, memory runs without a CPU.
TEST_F(BootTest, MemoryReachesTheBootedCpu) {
  SetCommandLine("-file plain.bin", nullptr);
  FrontEndInit();
  CSh4* cpu = g_sh4;
  cpu->stopCode = E_STOP_NONE;
  EXPECT_EQ(Read32(0x10000000), 0u);
  EXPECT_EQ(cpu->stopCode, E_STOP_TRAP);

  uint32_t mask = 1u << 3;
  memcpy(HWRegisters::ShadowPointer(kAsicMaskLevel6), &mask, 4);
  RaiseAsicInterrupt(E_ASIC_VBLANK_IN);
  UpdateAsicIrl();
  ASSERT_EQ(cpu->irqQueue.size(), 1u);
  EXPECT_EQ(cpu->irqQueue.front().code, kIrlLevel6Code);

  ResetBootForTests();
  EXPECT_EQ(Read32(0x10000000), 0u);
  UpdateAsicIrl();
  HWRegisters::Reset();
}

// The boot wires the devices that sit above the memory layer: the tile
// accelerator's list-set controls and pointers, the drive's registers and
// its frame-end poll.
TEST_F(BootTest, MachineBuildWiresTheDevices) {
  SetCommandLine("-file plain.bin", nullptr);
  FrontEndInit();
  for (uint32_t r : {0x5F8134u, 0x5F8138u, 0x5F7018u, 0x5F709Cu})
    EXPECT_NE(HWRegisters::DeviceAt(r), nullptr) << std::hex << r;
  for (uint32_t r : {0x5F8008u, 0x5F8144u, 0x5F8160u})
    EXPECT_NE(HWRegisters::DeviceAt(r), nullptr) << std::hex << r;
  EXPECT_TRUE(InFrameTicks(DriveStatusFrameTick));
}

TEST_F(BootTest, SecondInitAfterEmptyBootDoesNothing) {
  SetCommandLine("-file x.iso", nullptr);
  ::testing::internal::CaptureStderr();
  FrontEndInit();
  ::testing::internal::GetCapturedStderr();
  SetCommandLine("-file plain.bin", nullptr);
  FrontEndInit();
  ExpectRam(0x8C010000, TBytes(), 16384);
  EXPECT_EQ(g_sh4->pc, 0x8C010000u);
}

// --- disc images --------------------------------------------------------------

// "1ST_READ.BIN" of the image's root at 0x8C010000, the image the disc.
TEST_F(BootTest, ImageLoadsItsFirstReadBin) {
  ASSERT_TRUE(WriteBytes("tree/1ST_READ.BIN", Pattern(5000, 21)));
  ASSERT_TRUE(WriteBytes("tree/1ST_READ.OLD", Pattern(6000, 22)));
  ASSERT_TRUE(BuildIsoImage("tree", "t.iso"));
  SetCommandLine("-file t.iso", nullptr);
  ::testing::internal::CaptureStderr();
  FrontEndInit();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ExpectRam(0x8C010000, Pattern(5000, 21), 4096);
  EXPECT_EQ(g_bootReport.kind, E_BOOT_DISC_IMAGE);
  EXPECT_EQ(g_bootReport.loadedBytes, 5000u);
  EXPECT_EQ(g_sh4->pc, 0x8C010000u);
  EXPECT_EQ(g_biosHle, 1);
  ASSERT_EQ(g_drive, &g_driveFile);
  uint32_t toc[CDrive::kTocWords];
  EXPECT_EQ(g_drive->ReadTOC(toc), 0);
  EXPECT_EQ(toc[0], 0x40000096u);
}

// Images that boot into empty RAM, each with one line saying why.
TEST_F(BootTest, ImageWithoutProgramBootsEmpty) {
  ASSERT_TRUE(WriteBytes("tree/OTHER.BIN", Pattern(100, 1)));
  ASSERT_TRUE(BuildIsoImage("tree", "none.iso"));
  ASSERT_TRUE(WriteFile("zeros.iso", TBytes(40 * 2048, 0)));
  const struct {
    const char* image;
    const char* line;
  } cases[] = {{"none.iso", "warning: none.iso: no 1ST_READ.BIN in the image's root; RAM stays empty\n"},
               {"zeros.iso", "warning: zeros.iso: not a readable ISO 9660 image; RAM stays empty\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    ResetBootForTests();
    const std::string arg = std::string("-file ") + c.image;
    SetCommandLine(arg.c_str(), nullptr);
    ::testing::internal::CaptureStderr();
    FrontEndInit();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    ExpectRam(0x8C010000, TBytes(), 4096);
    EXPECT_EQ(g_sh4->pc, 0x8C010000u);
  }
}

// A program-file boot takes the drive "h:" (/dev/sr4) as its disc; where
// it does not open, there is no disc.
TEST_F(BootTest, ProgramFileBootHasNoDisc) {
  CFakeDriveRequests drives("/dev/sr1");
  drives.Insert(DataDisc(Pattern(20 * 2048, 1), 1));
  CdRomSetRequests(&drives);
  SetCommandLine("-file plain.bin", nullptr);
  FrontEndInit();
  CdRomSetRequests(nullptr);
  EXPECT_EQ(drives.opened, std::vector<std::string>{"/dev/sr4"});
  ASSERT_EQ(g_drive, &g_driveHW);
  uint32_t toc[CDrive::kTocWords];
  EXPECT_EQ(g_drive->ReadTOC(toc), -1);
  EXPECT_EQ(g_gdrom.driveStatus & 0x0F, 6);
  EXPECT_TRUE(g_openedDrives.empty());  // not a drive boot
}

// ... and where "h:" holds a disc, that disc.
TEST_F(BootTest, ProgramFileBootReadsTheDiscInDriveH) {
  CFakeDriveRequests drives("/dev/sr4");
  drives.Insert(DataDisc(Pattern(20 * 2048, 1), 1));
  CdRomSetRequests(&drives);
  SetCommandLine("-file plain.bin", nullptr);
  FrontEndInit();
  uint32_t toc[CDrive::kTocWords];
  EXPECT_EQ(g_drive->ReadTOC(toc), 0);
  EXPECT_EQ(toc[0], 0x41000096u);
  EXPECT_EQ(g_gdrom.driveStatus & 0x0F, 1);
  CdRomSetRequests(nullptr);
}

// A drive boot through the real opener, over a fake drive: the system ROM
// starts with the drive's disc ready; a disc taken out shows at the next
// poll, a disc put in settles and then is ready.
TEST_F(BootTest, DriveBootOverTheLibrary) {
  ASSERT_TRUE(WriteFile("dc_bios.bin", kBios));
  g_openPhysicalDrive = savedOpener_;
  CFakeDriveRequests drives("/dev/sr1");
  drives.Insert(DataDisc(Pattern(500 * 2048, 7), 2));
  CdRomSetRequests(&drives);
  SetCommandLine("-drive e", nullptr);
  FrontEndInit();
  ASSERT_EQ(g_drive, &g_driveHW);
  EXPECT_EQ(g_biosHle, 0);
  EXPECT_EQ(g_sh4->pc, 0u);
  EXPECT_EQ(g_gdrom.driveStatus & 0x0F, 1);
  uint32_t toc[CDrive::kTocWords];
  ASSERT_EQ(g_drive->ReadTOC(toc), 0);
  EXPECT_EQ(toc[101], 0x41000000u | (500 + 150));
  TBytes sector(2048);
  EXPECT_EQ(g_drive->ReadSectorsHostFp(sector.data(), 152, 1, false, false), 2048);
  EXPECT_EQ(sector, Slice(Pattern(500 * 2048, 7), 2 * 2048, 2048));

  drives.Remove();
  GdromUpdateDriveStatus();
  EXPECT_EQ(g_gdrom.driveStatus & 0x0F, 6);
  drives.Insert(DataDisc(Pattern(100 * 2048, 8), 1));
  GdromUpdateDriveStatus();
  EXPECT_EQ(g_gdrom.driveStatus & 0x0F, 0);  // settling
  CdRomSetRequests(nullptr);
}

// The whole drive path: the project's own small system ROM starts a program
// that reads the disc in drive e: (a fake drive behind the library) through
// the GD-ROM registers by PIO and DMA, and leaves its checksums in flash and
// in its report; they are the image file's own.
TEST_F(BootTest, SystemRomReadsTheDriveDisc) {
  ASSERT_TRUE(WriteBytes("tree/DATA/A.BIN", PatternBytes(70001, 21)));
  ASSERT_TRUE(WriteBytes("tree/B.BIN", PatternBytes(12345, 22)));
  ASSERT_TRUE(BuildIsoImage("tree", "d.iso"));
  const TBytes image = ReadFile("d.iso");
  const uint32_t sectors = static_cast<uint32_t>(image.size() / 2048);
  ASSERT_GT(sectors, 40u);
  const TBytes rom = ReadFile(GuestProgramPath("drive_rom", ".rom"));
  const TBytes program = ReadFile(GuestProgramPath("gdrom_read", ".bin"));
  ASSERT_EQ(rom.size(), 0x1000u);
  ASSERT_FALSE(program.empty());
  ASSERT_TRUE(WriteFile("dc_bios.bin", Concat(rom, program)));

  // The program reads as many sectors as the lead-out says (an image's
  // sector count); a drive's lead-out is a FAD, so this disc puts it 150
  // sectors early.
  TFakeDisc disc = DataDisc(image, 2);
  disc.leadOutLba -= CDrive::kFirstFad;
  CFakeDriveRequests drives("/dev/sr1");
  drives.Insert(disc);
  CdRomSetRequests(&drives);
  g_openPhysicalDrive = savedOpener_;
  SetCommandLine("-drive e", nullptr);
  FrontEndInit();
  ASSERT_EQ(g_sh4->pc, 0u);
  for (int frame = 0; frame < 3000 && Read32(kGuestReportAddress) == 0; ++frame)
    g_recompiler.Run();
  CRecompiler::RestoreHostFpControl();
  CdRomSetRequests(nullptr);

  const std::vector<uint32_t> expected = GdromReadReport(image);
  std::vector<uint32_t> report, flash;
  for (uint32_t i = 0; i < Read32(kGuestReportAddress) && i < 12; ++i)
    report.push_back(Read32(kGuestReportAddress + 4 + 4 * i));
  for (uint32_t i = 0; i < 12; ++i) flash.push_back(Read32(0xA0200000 + 4 * i));
  EXPECT_EQ(report, expected);
  EXPECT_EQ(flash, expected);
}

// --- the size bound ---------------------------------------------------------

// 0x8C010000 to the end of the 16 MB of RAM: 16,711,680 bytes.
TEST_F(BootTest, ProgramFillingRamToItsEndLoads) {
  ASSERT_TRUE(WriteSparseFile("max.bin", 16711680, Pattern(4, 71), 0xCAFEF00D));
  SetCommandLine("-file max.bin", nullptr);
  FrontEndInit();
  EXPECT_EQ(g_bootReport.loadedBytes, 16711680u);
  EXPECT_EQ(Read32(0x8CFFFFFC), 0xCAFEF00Du);
  ExpectRam(0x8C010000, Pattern(4, 71), 0);
}

TEST_F(BootTest, HeaderedProgramFillingRamToItsEndLoads) {
  ASSERT_TRUE(WriteSparseFile("maxh.bin", 4096 + 16711680, kHeader, 0x0BADCAFE));
  SetCommandLine("-file maxh.bin", nullptr);
  FrontEndInit();
  EXPECT_EQ(g_bootReport.loadedBytes, 16711680u);
  EXPECT_TRUE(g_bootReport.headerSkipped);
  EXPECT_EQ(Read32(0x8C010000), 0u);  // the zeros after the header
  EXPECT_EQ(Read32(0x8CFFFFFC), 0x0BADCAFEu);
}

// --- fatal errors -----------------------------------------------------------

enum TOpener { E_REAL_OPENER, E_FAKE_OPENER };

struct TFatalCase {
  const char* label;
  std::string arg1;
  const char* arg2;
  TOpener opener;
  void (*prepare)();
  std::string message;
};

void PrintTo(const TFatalCase& c, std::ostream* os) { *os << c.label; }

void NoPreparation() {}
void MakeDirectory() { mkdir("adir", 0755); }
void MakeTooBig() {
  WriteSparseFile("big.bin", 16711681, Pattern(8, 3), 1);
}
void MakeTooBigWithHeader() {
  WriteSparseFile("bighdr.bin", 4096 + 16711681, kHeader, 1);
}
void MakeBios() { WriteFile("dc_bios.bin", kBios); }
void ConfigureDriveF() { strcpy(g_driveName, "f:"); }

const std::string kLongName(300, 'a');
const std::string kTooLongDrive(kOptionValueSize, 'e');

const TFatalCase kFatalCases[] = {
    {"missing_program", "-file missing.bin", nullptr, E_FAKE_OPENER,
     NoPreparation, "can't open missing.bin"},
    {"long_missing_name_is_whole", "-file " + kLongName, nullptr, E_FAKE_OPENER,
     NoPreparation, "can't open " + kLongName},
    {"file_value_too_long", "-file " + std::string(kOptionValueSize, 'a'), nullptr,
     E_FAKE_OPENER, NoPreparation,
     "the value of option -file is longer than " + std::to_string(kOptionValueSize - 1) +
         " characters"},
    {"drive_value_too_long", "-drive", kTooLongDrive.c_str(),
     E_FAKE_OPENER, MakeBios,
     "the value of option -drive is longer than " + std::to_string(kOptionValueSize - 1) +
         " characters"},
    {"directory_is_not_a_program", "-file adir", nullptr, E_FAKE_OPENER,
     MakeDirectory, "can't open adir"},
    {"program_too_big", "-file big.bin", nullptr, E_FAKE_OPENER, MakeTooBig,
     "big.bin doesn't fit in memory"},
    {"headered_program_too_big", "-file bighdr.bin", nullptr, E_FAKE_OPENER,
     MakeTooBigWithHeader, "bighdr.bin doesn't fit in memory"},
    {"no_ip_bin", "-file plain.bin -ip_bin 1", nullptr, E_FAKE_OPENER,
     NoPreparation, "can't load IP.BIN"},
    {"image_no_ip_bin", "-file x.iso -ip_bin 1", nullptr, E_FAKE_OPENER,
     NoPreparation, "can't load IP.BIN"},
    {"default_drive_never_opens", "", nullptr, E_REAL_OPENER, MakeBios,
     "can't read TOC from g: drive"},
    {"configured_drive_never_opens", "", nullptr, E_REAL_OPENER,
     ConfigureDriveF, "can't read TOC from f: drive"},
    {"drive_e_never_opens", "-drive e", nullptr, E_REAL_OPENER, MakeBios,
     "can't read TOC from e: drive"},
    {"drive_letter_before_d", "-drive a", nullptr, E_FAKE_OPENER, MakeBios,
     "can't read TOC from a: drive"},
    {"drive_name_two_letters", "-drive ee", nullptr, E_FAKE_OPENER, MakeBios,
     "can't read TOC from ee: drive"},
    {"drive_name_with_colon", "-drive e:", nullptr, E_FAKE_OPENER, MakeBios,
     "can't read TOC from e:: drive"},
    {"drive_name_digit", "-drive 1", nullptr, E_FAKE_OPENER, MakeBios,
     "can't read TOC from 1: drive"},
    {"no_system_rom_after_drive_opened", "-drive e", nullptr, E_FAKE_OPENER,
     NoPreparation, "can't read dc_bios.bin"},
    {"no_options_no_system_rom", "", nullptr, E_FAKE_OPENER, NoPreparation,
     "can't read dc_bios.bin"},
};

class BootFatal : public BootTest,
                  public ::testing::WithParamInterface<TFatalCase> {};

TEST_P(BootFatal, ExitsWithMessage) {
  const TFatalCase& c = GetParam();
  c.prepare();
  if (c.opener == E_REAL_OPENER) g_openPhysicalDrive = savedOpener_;
  SetCommandLine(c.arg1.c_str(), c.arg2);
  EXPECT_EXIT(FrontEndInit(), ExitedWithCode(255),
              EndsWith("ERROR: " + c.message + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Fatal, BootFatal, ::testing::ValuesIn(kFatalCases),
    [](const ::testing::TestParamInfo<TFatalCase>& info) {
      return std::string(info.param.label);
    });

}  // namespace
