// The real program under a guest that starts one bulk transfer over and over
// (guest/shell/bus_flood.c), each store making the host move megabytes: a
// Maple list without an end, channel-2 DMA to the tile accelerator and to
// texture memory, G2 DMA, GD-ROM PIO and staged DMA reads, the system call's
// read.  SIGTERM and TOLVENA_QUIT_AFTER still end the program in order, with
// status 0 and the flash saved, within seconds: the transfers cost the guest
// their bus time and a close request ends the running frame at its next
// time slice.  (The transfers' results are the other tests' business; here
// the guest only counts the transfers it started and those whose end it
// saw.)
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "boot_fixtures.h"
#include "program_run.h"
#include "support/guest_runner.h"
#include "support/iso_tools.h"

using namespace boot_test;

namespace {

// How much CPU time the program may use to end once asked, by SIGTERM or by
// TOLVENA_QUIT_AFTER.  A native host needs a second or two; the bound is
// generous for qemu-i386, which runs the program several times slower.  It
// counts CPU time, not wall-clock time: a machine busy with other work
// stretches the run but does not make it cost more.  Before the mends a run
// took minutes to hours.
constexpr double kQuitSeconds = 20;
// TOLVENA_QUIT_AFTER's turns come before its quit: each is one emulated
// frame, about 0.15 s of CPU time through qemu-i386 (a waiting CPU's frame
// still ticks the devices 900 times); the bound allows 1 s.
constexpr int kQuitTurns = 20;
constexpr double kSecondsPerTurn = 1;
// How long the guest runs its loop before SIGTERM.
constexpr auto kLoopTime = std::chrono::milliseconds(2000);

constexpr uint32_t kMarker = 0xB05F1000;  // + the selector, in flash word 0

// The buses' rates, in bytes per second of emulated time: channel 2 moves
// 64 bits at 100 MHz, G2 16 bits at 25 MHz, the drive's interface 16.6 MB/s
// (ATA PIO mode 4).
constexpr double kCh2Rate = 800e6;
constexpr double kG2Rate = 50e6;
constexpr double kDriveRate = 16.6e6;
constexpr double kFramesPerSecond = 60;
constexpr uint64_t kSector = 2048;

struct TFlood {
  uint32_t selector;  // the guest's transfer
  const char* name;
  // The bytes of one transfer and their bus's rate (0: the transfer is
  // bounded by itself and costs no bus time).
  uint64_t bytes;
  double rate;
  // Whether one transfer ends within kQuitTurns frames (the longer ones
  // take 52 and 121 frames; their start count shows they waited).
  bool endsWithinTheTurns;
};

void PrintTo(const TFlood& c, std::ostream* os) { *os << c.name; }

const TFlood kFloods[] = {
    {0, "MapleListWithoutEnd", 0, 0, true},
    {1, "Ch2DmaOf15MbToTheTileAccelerator", 15 << 20, kCh2Rate, true},
    {2, "Ch2DmaOf8MbToTextureMemory", 8 << 20, kCh2Rate, true},
    {3, "G2DmaOf2Mb", 2 << 20, kG2Rate, true},
    {4, "GdromPioReadOf1024Sectors", 1024 * kSector, kDriveRate, true},
    {5, "GdromDmaReadOf32MbStaged", 16384 * kSector, kDriveRate, false},
    {6, "SystemCallReadOf7000Sectors", 7000 * kSector, kDriveRate, false},
};

class BusFloodTest : public ::testing::TestWithParam<TFlood> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    // The disc: the guest as 1ST_READ.BIN and enough sectors behind it for
    // the largest read (16,384 sectors from FAD 150).
    ASSERT_TRUE(WriteBytes("tree/1st_read.bin", ReadBytes(GuestProgramPath("bus_flood", ".bin"))));
    ASSERT_TRUE(WriteSparseFile("tree/BIG.BIN", 34ll << 20, TBytes{1}, 0x0B16F11E));
    ASSERT_TRUE(BuildIsoImage("tree", "disc.iso"));
    // "dc_flash.bin" with the selector in its second word.
    TBytes flash(0x20000, 0);
    PutWord(&flash, 4, GetParam().selector);
    ASSERT_TRUE(WriteFile("dc_flash.bin", flash));
  }

  // The program ends in order within `limit` seconds of CPU time from
  // `startCpu` (its CpuSeconds when it was asked): status 0 and the guest's
  // marker in the saved flash.  The CPU time taken is kept as the test's
  // property `name`.
  static void ExpectOrderlyEnd(CRun* run, double startCpu, double limit, const char* name) {
    const int status = run->Wait(static_cast<int>(limit) + 1);
    const double seconds = run->CpuSeconds() - startCpu;
    EXPECT_EQ(status, 0) << run->err().substr(0, 300);
    EXPECT_LT(seconds, limit);
    RecordProperty(name, std::to_string(seconds));
    EXPECT_EQ(ReadFile("dc_flash.bin").size(), 0x20000u);
    EXPECT_EQ(FlashWord(0), kMarker + GetParam().selector) << "the guest's marker was not saved";
  }

  CScratchDir dir_{"tolvena_busflood"};
};

TEST_P(BusFloodTest, SigtermEndsTheProgramInOrder) {
  CRun run({"-file", "disc.iso"}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("booted disc image")) << run.err();
  std::this_thread::sleep_for(kLoopTime);
  const double startCpu = run.CpuSeconds();
  run.Signal(SIGTERM);
  ExpectOrderlyEnd(&run, startCpu, kQuitSeconds, "quit_cpu_seconds");
}

// The guest started no more transfers than the emulated time of the turns
// lets the bus move (one emulated frame per turn at most; each start comes
// after the wait for the transfer before), and saw them end.
TEST_P(BusFloodTest, QuitAfterEndsTheProgramInOrder) {
  const TFlood& flood = GetParam();
  CRun run({"-file", "disc.iso"},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", std::to_string(kQuitTurns)}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("booted disc image")) << run.err();
  ExpectOrderlyEnd(&run, run.CpuSeconds(), kQuitSeconds + kSecondsPerTurn * kQuitTurns,
                   "run_cpu_seconds");
  const uint32_t started = FlashWord(3), ended = FlashWord(2);
  RecordProperty("started", std::to_string(started));
  RecordProperty("ended", std::to_string(ended));
  EXPECT_GE(started, 1u);
  EXPECT_LE(ended, started);
  if (flood.endsWithinTheTurns) {
    EXPECT_GE(ended, 1u) << "the guest saw no transfer end";
  }
  if (flood.rate > 0) {
    const double framesPerTransfer = flood.bytes / flood.rate * kFramesPerSecond;
    EXPECT_LE(started, kQuitTurns / framesPerTransfer + 1)
        << "more transfers than the bus moves in " << kQuitTurns << " frames";
  }
}

INSTANTIATE_TEST_SUITE_P(Floods, BusFloodTest, ::testing::ValuesIn(kFloods),
                         [](const ::testing::TestParamInfo<TFlood>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
