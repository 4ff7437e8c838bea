// A guest program calls every system-call vector; the interpreter and the
// recompiler give the same report, and it matches the flash contents and
// the image as isoinfo extracts it.
#include <gtest/gtest.h>

#include <cstring>

#include "disc_fixtures.h"
#include "gdrom/drive_file.h"
#include "memory/memory_map.h"
#include "recompiler/both_engines.h"
#include "support/scratch_dir.h"

using namespace disc_test;

namespace {

constexpr uint32_t kParams = 0x8CE00000;

uint32_t Sum(const uint8_t* bytes, size_t words) {
  uint32_t s = 0;
  for (size_t i = 0; i < words; ++i) {
    uint32_t w;
    memcpy(&w, bytes + 4 * i, 4);
    s = s * 31 + w;
  }
  return s;
}

class BiosGuestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(WriteStandardTree("tree"));
    ASSERT_TRUE(BuildIsoImage("tree", "t.iso"));
    image_ = ReadBytes("t.iso");
    for (const TIsoListing& e : ListIso("t.iso"))
      if (e.path == "/SUB/DEEP/X.TXT;1") file_ = e;
    ASSERT_EQ(file_.size, 3000u);
    fileBytes_ = ExtractIsoFile("t.iso", file_.path);
    ASSERT_EQ(drive_.Open("t.iso"), 0);
  }
  // The machine: system calls emulated, the image as the disc.
  TMachineConfig Machine() {
    TMachineConfig config = GuestMachineConfig();
    config.systemCalls = true;
    config.disc = &drive_;
    return config;
  }
  // After the machine's memory map is built: flash and parameters.
  void Prepare() {
    for (uint32_t i = 0; i < kFlashSize; ++i) g_flashRom[i] = static_cast<uint8_t>(i * 5 + (i >> 8));
    const uint32_t params[3] = {file_.extent + 150, (file_.size + kSector - 1) / kSector,
                                file_.size};
    memcpy(RamPointer(kParams), params, sizeof params);
  }
  std::vector<uint32_t> Expected() const {
    std::vector<uint32_t> e = {0, 0x8C000068};
    const uint32_t parts[5][2] = {
        {0x1A000, 0x2000}, {0x18000, 0x2000}, {0x1C000, 0x4000}, {0x10000, 0x8000}, {0, 0x10000}};
    for (const auto& p : parts) e.insert(e.end(), {0, p[0], p[1]});
    e.insert(e.end(), {0xFFFFFFFF, 0xCCCCCCCC, 0xCCCCCCCC});
    uint32_t first;
    memcpy(&first, g_flashRom + 0x1A000, 4);
    e.insert(e.end(), {0x2000, Sum(g_flashRom + 0x1A000, 0x800), first, 0xFFFFFFFF, 0xFFFFFFFF});
    // Request ids count from 1.
    e.insert(e.end(), {1, 2, 2, 0x40000096, 0, 0x00010000, 0x00010000,
                       static_cast<uint32_t>(image_.size() / kSector)});
    uint32_t pvd[2];
    memcpy(pvd, &image_[16 * kSector], 8);
    e.insert(e.end(), {3, pvd[0], pvd[1], Sum(&image_[16 * kSector], 512)});
    e.insert(e.end(), {4, Sum(fileBytes_.data(), 750), 0xFFFFFFFF, 0xFFFFFFFF});
    e.insert(e.end(), {0, 0x80, 0x80, 0, 0x2000, 0x400, 0x800, 0, 0xE0E0E0E0, 123, 42, 42});
    e.push_back(static_cast<uint32_t>(e.size()));
    return e;
  }

  CScratchDir dir_{"tolvena_biosguest"};
  TIsoBytes image_, fileBytes_;
  TIsoListing file_{};
  CDriveFile drive_;
};

TEST_F(BiosGuestTest, SameAnswersUnderBothEngines) {
  std::vector<uint32_t> interpreted, recompiled;
  TBothEnginesLimits limits;
  limits.machine = Machine();
  RunGuestOnBothEngines(
      "bios_calls", [this] { Prepare(); }, &interpreted, &recompiled,
      [&] { EXPECT_EQ(interpreted, Expected()); }, limits);
  EXPECT_EQ(recompiled, interpreted);
}

// A jump to the reset return address with nothing there: both engines keep
// running the (undecodable) halfword, and frames still end.
TEST_F(BiosGuestTest, JumpToTheResetReturnAddressKeepsFramesEnding) {
  CRecompilerMachine machine(60, Machine());
  Prepare();
  CSh4* cpu = machine.cpu;
  cpu->pc = 0x8C000004;
  cpu->pr = 0x8C000004;
  const uint32_t frames = machine.RunFramesUntil([cpu] { return cpu->frameCount >= 3; }, 3);
  EXPECT_EQ(frames, 3u);
  EXPECT_EQ(cpu->frameCount, 3u);
  EXPECT_EQ(cpu->pc, 0x8C000004u);
}

}  // namespace
