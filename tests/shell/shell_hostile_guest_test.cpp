// The real program driven by hostile guest programs (guest/shell/): a guest
// that raises a message box on every store, one that raises it with another
// text each time (unsupported GD-ROM commands), one that sleeps for good,
// one that stops the emulator with an unsupported instruction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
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

// The program under an X server of its own (xvfb-run), so that its message
// boxes open.  The shell keeps its pid for the program (exec), so that a
// signal goes to the program and not to xvfb-run.  xvfb-run -a picks the
// first free display from its start number, and two of them starting at once
// can pick the same one: start away from the other X tests' numbers.
std::unique_ptr<CRun> RunUnderX11(const std::vector<std::string>& args, TEnv env) {
  remove("program.pid");
  env["SDL_VIDEODRIVER"] = "x11";
  const std::string firstDisplay = std::to_string(200 + getpid() % 400);
  return std::make_unique<CRun>(args, env,
                                std::vector<std::string>{"xvfb-run", "-a", "-n", firstDisplay,
                                                         "sh", "-c",
                                                         "echo $$ > program.pid; exec \"$0\" \"$@\""});
}

// The pid of the program that RunUnderX11 started, once it is known.
pid_t ProgramPid() {
  const TBytes pidText = ReadFile("program.pid");
  return atoi(std::string(pidText.begin(), pidText.end()).c_str());
}

// Waits for the exit of a program under RunUnderX11; one still running
// after `seconds` is killed, so that xvfb-run ends its X server as well.
int WaitUnderX11(CRun* run, pid_t pid, int seconds) {
  const int status = run->Wait(seconds);
  if (status == -1 && pid > 0) {
    kill(pid, SIGKILL);
    run->Wait(60);
  }
  return status;
}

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
  EXPECT_EQ(run.Wait(), 0) << run.err().substr(0, 200);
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
    std::unique_ptr<CRun> run =
        RunUnderX11({"-file", GuestPath("sort_dma_flood")}, {{"TOLVENA_AUTOINIT", "1"}});
    ASSERT_TRUE(run->started());
    ASSERT_TRUE(run->WaitForError("sort dma: brevoss")) << run->err();
    const pid_t pid = ProgramPid();
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    EXPECT_EQ(WaitUnderX11(run.get(), pid, 60), 0) << run->err();
    EXPECT_EQ(FirstFlashWord(), kSortDmaFloodMarker);
  }
}

// A guest that sends the drive one unsupported command after another: the
// first opens the one box of its kind, which holds the frame (no further
// command is seen while it is open); one SIGTERM closes it and ends the
// program in order, and no other box opens meanwhile.
TEST_F(HostileGuestTest, UnsupportedGdromCommandsOpenOneBoxThatSigtermEnds) {
  if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
  remove("dc_flash.bin");
  std::unique_ptr<CRun> run =
      RunUnderX11({"-file", GuestPath("gdrom_bad_commands")}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run->started());
  ASSERT_TRUE(run->WaitForError("ERROR: gd-rom command 41 not supported")) << run->err();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(run->err().find("gd-rom command 42"), std::string::npos) << run->err();
  const pid_t pid = ProgramPid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitUnderX11(run.get(), pid, 60), 0) << run->err().substr(0, 300);
  EXPECT_EQ(Count(run->err(), "gd-rom command 41 not supported"), 1u);
  EXPECT_EQ(FirstFlashWord(), 0xBADC0DE5u);
}

// With a display the fatal stop's box opens; it gives way to SIGTERM and to
// the test switch's count of turns, and the program ends as a fatal stop
// does (status 255, the guest's flash saved before the box).
TEST_F(HostileGuestTest, FatalBoxGivesWayToCloseRequests) {
  if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
  for (const bool signal : {true, false}) {
    SCOPED_TRACE(signal ? "SIGTERM" : "TOLVENA_QUIT_AFTER");
    remove("dc_flash.bin");
    TEnv env = {{"TOLVENA_AUTOINIT", "1"}};
    // Few turns: the guest stops in its first frame, and a turn of the box
    // under Xvfb took over a second through qemu-i386 on a loaded machine
    // (40 outlasted the 60 s below).
    if (!signal) env["TOLVENA_QUIT_AFTER"] = "10";
    std::unique_ptr<CRun> run = RunUnderX11({"-file", GuestPath("ldtlb_after_flash")}, env);
    ASSERT_TRUE(run->started());
    ASSERT_TRUE(run->WaitForError("ERROR: mmu not supported")) << run->err();
    const pid_t pid = ProgramPid();
    ASSERT_GT(pid, 0);
    if (signal) kill(pid, SIGTERM);
    EXPECT_EQ(WaitUnderX11(run.get(), pid, 60), 255) << run->err().substr(0, 300);
    EXPECT_EQ(FirstFlashWord(), 0x1DB0F1A5u);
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
  EXPECT_EQ(run.Wait(), 255) << run.err();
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
  // The first reading comes after a warm-up counted in turns (a busy
  // machine turns fewer in the same time; the window's first frames make
  // the GL driver's memory), then one every 20 ms until the exit.
  CRun run({"-file", GuestPath("sleep_forever")},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "3000"}, {"TOLVENA_MARK_TURN", "20"}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("turn 20\n")) << run.err();
  const long first = ResidentKb(run.pid());
  long most = first;
  int readings = 0;
  // 3,000 turns, or a minute of the program's CPU time where the machine
  // is slow (qemu-i386, where a turn's drawing alone costs the software
  // rasteriser a large part of a second): then SIGTERM ends the run through
  // the orderly path.  CPU time, so that a busy machine reads as many turns.
  const double stopCpu = run.CpuSeconds() + 60;
  bool termSent = false;
  for (long kb = first; kb > 0; kb = ResidentKb(run.pid())) {
    most = std::max(most, kb);
    ++readings;
    if (!termSent && readings % 50 == 0 && run.CpuSeconds() > stopCpu) {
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
