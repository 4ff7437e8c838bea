// Sectors the drive reads keep the CPU waiting for the time its interface
// (16.6 MB/s) takes to deliver them: a PIO read, a direct DMA, a staged DMA
// (once, when the sectors are staged, not again for the chunks) and the
// system call's read.  Cycles are bytes x 108,000,000 / 16,600,000, rounded
// up (1,800,000 CPU cycles per sixtieth of a second).  Without a disc
// source nothing is read and nothing waits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdrom/system_bios.h"
#include "gdrom_fixture.h"
#include "sh4/sh4.h"
#include "support/guest_runner.h"

using namespace gdrom_test;

namespace {

constexpr uint32_t kRam = 0x8C100000;

class GdromBusWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdromRegisterDevice();
    g_drive = &disc_;
    GdromInit();
    ClearIrqs();
  }
  void TearDown() override {
    g_drive = nullptr;
    GdromInit();
    SystemBIOS::ResetForTests();
  }
  // The cycles waited since the last call.
  uint32_t Waited() {
    CSh4* cpu = machine_.cpu;
    const uint32_t cycles = cpu->sliceCycles + cpu->busWaitCycles;
    cpu->sliceCycles = 0;
    cpu->busWaitCycles = 0;
    return cycles;
  }
  static std::vector<uint8_t> ReadPacket(uint32_t fad, uint32_t count) {
    return {0x30, 0x24, static_cast<uint8_t>(fad >> 16), static_cast<uint8_t>(fad >> 8),
            static_cast<uint8_t>(fad), 0, 0, 0, static_cast<uint8_t>(count >> 16),
            static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count), 0};
  }
  void PioRead(uint32_t count) {
    Out8(kGdStatus, 0x00);  // ends the reply phase of the read before
    Out8(kGdError, 0);
    SendPacket(ReadPacket(150, count));
  }

  CGuestMachine machine_;
  CFakeDisc disc_{1100};
};

TEST_F(GdromBusWaitTest, PioReads) {
  const struct {
    const char* text;
    uint32_t count;
    uint32_t cycles;
  } cases[] = {
      {"1 sector", 1, 13325},
      {"1,024 sectors", 1024, 13644122},
      {"1,100 sectors: the 1,024 the buffer holds", 1100, 13644122},
      {"0 sectors", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Waited();
    PioRead(c.count);
    EXPECT_EQ(Waited(), c.cycles);
  }
  g_drive = nullptr;
  PioRead(4);
  EXPECT_EQ(Waited(), 0u);
}

TEST_F(GdromBusWaitTest, DirectAndStagedDma) {
  Out32(kGdDmaAddress, kRam);
  Out32(kGdDmaEnable, 1);
  Out8(kGdError, 1);
  // Direct: 4 sectors at once.
  Out32(kGdDmaLength, 4 * 2048);
  SendPacket(ReadPacket(150, 4));
  Waited();
  Out32(kGdDmaStart, 1);
  EXPECT_EQ(Waited(), 53298u);
  // Staged: 8 sectors, moved in chunks of 4 KB; the wait comes with the
  // staging.
  Out32(kGdDmaLength, 4096);
  Out32(kGdDmaStart, 1);
  SendPacket(ReadPacket(150, 8));
  EXPECT_EQ(Waited(), 106595u);
  for (int chunk = 1; chunk < 4; ++chunk) {
    Out32(kGdDmaAddress, kRam + 4096 * chunk);
    Out32(kGdDmaStart, 1);
    EXPECT_EQ(Waited(), 0u) << chunk;
  }
  EXPECT_EQ(memcmp(RamPointer(kRam), disc_.Sectors(150, 8).data(), 8 * 2048), 0);
}

TEST_F(GdromBusWaitTest, SystemCallRead) {
  CSh4* cpu = machine_.cpu;
  const uint32_t params = kRam + 0x10000;
  const uint32_t block[3] = {150, 7, kRam};
  memcpy(RamPointer(params), block, sizeof block);
  for (CDrive* drive : {static_cast<CDrive*>(&disc_), static_cast<CDrive*>(nullptr)}) {
    SCOPED_TRACE(drive ? "disc" : "no disc");
    g_drive = drive;
    cpu->r[4] = 16;  // PIOREAD
    cpu->r[5] = params;
    cpu->r[6] = 0;
    cpu->r[7] = 0;
    cpu->pr = kRam;
    Waited();
    SystemBIOS::Call(0x8C0000BC);
    EXPECT_EQ(Waited(), drive ? 93271u : 0u);
  }
  EXPECT_EQ(memcmp(RamPointer(kRam), disc_.Sectors(150, 7).data(), 7 * 2048), 0);
}

}  // namespace
