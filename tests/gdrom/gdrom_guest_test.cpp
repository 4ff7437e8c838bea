// Guest programs drive the GD-ROM drive's registers on an image that
// genisoimage made: the table of contents and every sector by PIO, by
// direct and by staged DMA, under the interpreter and the recompiler; the
// checksums come from the image file's own bytes.  A second program
// DMA-reads new code over a routine it already ran.
#include <gtest/gtest.h>

#include <cstring>

#include "cd_rom/drive_requests.h"
#include "gdrom/drive_file.h"
#include "gdrom/drive_hw.h"
#include "gdrom/gdrom.h"
#include "memory/memory_map.h"
#include "recompiler/recompiler_machine.h"
#include "support/fake_drive.h"
#include "support/gdrom_read_report.h"
#include "support/iso_tools.h"
#include "support/scratch_dir.h"

namespace {

constexpr uint16_t kFinalTrapa = 0xC300;
constexpr uint16_t kSleep = 0x001B;

// The new routine (nop; mov #2,r0; rts; nop) at the start of a sector
// marked at offset 32.
TIsoBytes CodeSector() {
  TIsoBytes b(2048, 0);
  const uint8_t code[8] = {0x09, 0x00, 0x02, 0xE0, 0x0B, 0x00, 0x09, 0x00};
  memcpy(b.data(), code, sizeof code);
  memcpy(b.data() + 32, "TOLVENA CODE V2.", 16);
  return b;
}

class GdromGuestTest : public ::testing::Test {
 protected:
  // An image whose "1ST_READ.BIN" is the program, with pattern files.
  void MakeImage(const char* program) {
    ASSERT_TRUE(dir_.ok());
    const TIsoBytes bin = ReadBytes(GuestProgramPath(program, ".bin"));
    ASSERT_FALSE(bin.empty());
    ASSERT_TRUE(WriteBytes("tree/1st_read.bin", bin));
    ASSERT_TRUE(WriteBytes("tree/DATA/A.BIN", PatternBytes(70001, 21)));
    ASSERT_TRUE(WriteBytes("tree/B.BIN", PatternBytes(12345, 22)));
    ASSERT_TRUE(WriteBytes("tree/CODE.BIN", CodeSector()));
    ASSERT_TRUE(BuildIsoImage("tree", "g.iso"));
    image_ = ReadBytes("g.iso");
    ASSERT_GT(image_.size(), 100u * 2048);
  }
  // A machine with the drive on the image, as the boot sets it up.
  TMachineConfig DriveOnImage() {
    EXPECT_EQ(drive_.Open("g.iso"), 0);
    TMachineConfig config = GuestMachineConfig(E_PART_GDROM);
    config.disc = &drive_;
    return config;
  }
  // The same disc in an optical drive (e:, over a fake drive), read through
  // the CD drive library as raw Mode 2 sectors.  The program reads as many
  // sectors as the lead-out says, which for an image is its sector count;
  // a drive's lead-out is a FAD, so this disc puts it 150 sectors early.
  TMachineConfig DriveOnPhysicalDrive(CFakeDriveRequests* drives) {
    TFakeDisc disc = DataDisc(image_, 2);
    disc.leadOutLba -= CDrive::kFirstFad;
    drives->Insert(disc);
    CdRomSetRequests(drives);
    EXPECT_EQ(g_driveHW.Open("e:"), 0);
    TMachineConfig config = GuestMachineConfig(E_PART_GDROM);
    config.disc = &g_driveHW;
    return config;
  }
  void TearDown() override {
    GdromInit();
    g_driveHW.Close();
    CdRomSetRequests(nullptr);
  }
  std::vector<uint32_t> ExpectedReadReport() const { return GdromReadReport(image_); }
  // Runs the loaded program to its final trapa on the interpreter.
  std::vector<uint32_t> Interpret(CGuestMachine& machine, uint32_t* endPc) {
    EXPECT_EQ(machine.RunUntilStop(400000), E_STOP_TRAP);
    *endPc = machine.cpu->pc;
    uint16_t before;
    memcpy(&before, RamPointer(*endPc - 2), 2);
    EXPECT_EQ(before, kFinalTrapa) << std::hex << "stopped at " << *endPc;
    return machine.ReadReport();
  }
  // Runs it on the recompiler, which ignores TRAPA: the loop after it
  // sleeps instead.
  std::vector<uint32_t> Recompile(CRecompilerMachine& machine, uint32_t endPc) {
    memcpy(RamPointer(endPc), &kSleep, 2);
    CSh4* cpu = machine.cpu;
    machine.RunFramesUntil([cpu] { return cpu->sleeping != 0; }, 2000);
    EXPECT_EQ(cpu->sleeping, 1) << std::hex << "pc " << cpu->pc;
    return machine.ReadReport();
  }

  CScratchDir dir_{"tolvena_gdromguest"};
  TIsoBytes image_;
  CDriveFile drive_;
};

TEST_F(GdromGuestTest, ReadsTheDiscByPioAndDmaUnderBothEngines) {
  MakeImage("gdrom_read");
  std::vector<uint32_t> interpreted, recompiled;
  uint32_t endPc = 0;
  {
    CGuestMachine machine(DriveOnImage());
    machine.LoadProgram("gdrom_read");
    interpreted = Interpret(machine, &endPc);
  }
  EXPECT_EQ(interpreted, ExpectedReadReport());
  {
    CRecompilerMachine machine(DriveOnImage());
    machine.LoadProgram("gdrom_read");
    recompiled = Recompile(machine, endPc);
  }
  EXPECT_EQ(recompiled, ExpectedReadReport());
}

// The same program with the disc in an optical drive: the same report.
TEST_F(GdromGuestTest, ReadsThePhysicalDriveLikeTheImage) {
  MakeImage("gdrom_read");
  CFakeDriveRequests drives("/dev/sr1");
  uint32_t endPc = 0;
  CGuestMachine machine(DriveOnPhysicalDrive(&drives));
  machine.LoadProgram("gdrom_read");
  EXPECT_EQ(Interpret(machine, &endPc), ExpectedReadReport());
}

TEST_F(GdromGuestTest, DmaOverCompiledCodeRunsTheNewCode) {
  MakeImage("gdrom_code");
  uint32_t codeFad = 0;
  for (const TIsoListing& e : ListIso("g.iso"))
    if (e.path == "/CODE.BIN;1") codeFad = e.extent + 150;
  ASSERT_NE(codeFad, 0u);
  const std::vector<uint32_t> expected = {1, 1, codeFad, 2, 0xE002, 0};
  uint32_t endPc = 0;
  {
    CGuestMachine machine(DriveOnImage());
    machine.LoadProgram("gdrom_code");
    EXPECT_EQ(Interpret(machine, &endPc), expected);
  }
  {
    CRecompilerMachine machine(DriveOnImage());
    machine.LoadProgram("gdrom_code");
    EXPECT_EQ(Recompile(machine, endPc), expected);
  }
}

}  // namespace
