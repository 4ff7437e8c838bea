// The real program driven by hostile guest programs (guest/shell/): a guest
// that raises a message box on every store, one that sleeps for good, one
// that stops the emulator with an unsupported instruction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "boot_fixtures.h"
#include "program_run.h"

using namespace boot_test;
using ::testing::HasSubstr;

namespace {

// The first word of "dc_flash.bin"; 0 when it is missing.
uint32_t FirstFlashWord() { return FlashWord(0); }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

bool HaveXvfbRun() { return system("command -v xvfb-run >/dev/null 2>&1") == 0; }

constexpr uint32_t kSortDmaFloodMarker = 0x50F7D3A0;

class HostileGuestTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

// The sort-DMA start register written in a loop: its box is one line on
// stderr for the whole run, and the frames go on ending, so the requested
// quit comes and the flash is saved.
TEST_F(HostileGuestTest, SortDmaLoopHeadlessWritesOneLine) {
  CRun run({"-file", GuestPath("sort_dma_flood")},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "30"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(240), 0) << run.err().substr(0, 200);
  const std::string err = run.err();
  EXPECT_LT(err.size(), 2048u);
  EXPECT_EQ(Count(err, "sort dma: brevoss"), 1u) << err.substr(0, 200);
  EXPECT_EQ(FirstFlashWord(), kSortDmaFloodMarker);
}

// With a display the box opens inside the emulated frame; SIGTERM and
// SIGINT still end the program through the orderly path while it is open.
TEST_F(HostileGuestTest, SignalEndsTheProgramWhileTheGuestsBoxIsOpen) {
  if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    remove("dc_flash.bin");
    remove("program.pid");
    // The shell keeps its pid for the program (exec), so the signal goes to
    // the program and not to xvfb-run.
    // xvfb-run -a picks the first free display from its start number, and
    // two of them starting at once can pick the same one: start away from
    // the other X tests' numbers.
    const std::string firstDisplay = std::to_string(200 + getpid() % 400);
    CRun run({"-file", GuestPath("sort_dma_flood")},
             {{"TOLVENA_AUTOINIT", "1"}, {"SDL_VIDEODRIVER", "x11"}},
             {"xvfb-run", "-a", "-n", firstDisplay, "sh", "-c",
              "echo $$ > program.pid; exec \"$0\" \"$@\""});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitForError("sort dma: brevoss")) << run.err();
    const TBytes pidText = ReadFile("program.pid");
    const pid_t pid = atoi(std::string(pidText.begin(), pidText.end()).c_str());
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    const int status = run.Wait(60);
    EXPECT_EQ(status, 0) << run.err();
    if (status == -1) {
      // Still running: end it, so that xvfb-run ends its X server as well.
      kill(pid, SIGKILL);
      run.Wait(60);
    }
    EXPECT_EQ(FirstFlashWord(), kSortDmaFloodMarker);
  }
}

// An instruction the emulator does not support ends the program with its
// message and status 255, but the flash written before it is saved, as is
// the memory card.  (A fatal boot error saves nothing: see the program
// tests.)
TEST_F(HostileGuestTest, GuestFatalStopSavesFlashAndCard) {
  const TBytes card = Pattern(0x20000, 11);
  ASSERT_TRUE(WriteFile("vms.bin", card));
  CRun run({"-file", GuestPath("ldtlb_after_flash")}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(60), 255) << run.err();
  EXPECT_THAT(run.err(), HasSubstr("ERROR: mmu not supported\n"));
  EXPECT_EQ(FirstFlashWord(), 0x1DB0F1A5u);
  EXPECT_EQ(ReadFile("dc_flash.bin").size(), 0x20000u);
  EXPECT_EQ(ReadFile("vms.bin"), card);
  EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{});  // only an orderly exit writes it
}

// A sleeping guest's frames end at once, so the loop turns as fast as the
// window's frames are drawn: each turn waits for the GL work of the frame
// before, and the resident memory stays flat over a couple of thousand
// turns.
TEST_F(HostileGuestTest, SleepingGuestKeepsMemoryFlat) {
  CRun run({"-file", GuestPath("sleep_forever")},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "3000"}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("booted program file")) << run.err();
  // A hundred turns or so in, then every 20 ms until the exit.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const long first = ResidentKb(run.pid());
  long most = first;
  int readings = 0;
  // 3,000 frames, or a minute of readings where the machine is slow
  // (qemu-i386): then SIGTERM ends the run through the orderly path.
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool termSent = false;
  for (long kb = first; kb > 0; kb = ResidentKb(run.pid())) {
    most = std::max(most, kb);
    ++readings;
    if (!termSent && std::chrono::steady_clock::now() > stop) {
      kill(run.pid(), SIGTERM);
      termSent = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(run.Wait(), 0) << run.err();
  ASSERT_GT(first, 0) << "the program ended before the first reading";
  EXPECT_GE(readings, 10) << "too few readings to see a growth";
  EXPECT_LT(most - first, 4 * 1024) << "kB, from " << first << " kB";
}

}  // namespace
