// The real program as a process, headless (SDL's offscreen video and dummy
// audio), from a scratch working directory: which files it leaves at exit
// on each way out, and its fatal messages with status 255.
//
// The program runs through qemu-i386 on some machines and starts slowly, so
// each run has a generous time limit and the runs are few.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "boot_fixtures.h"
#include "program_run.h"
#include "support/iso_tools.h"

extern char** environ;

using namespace boot_test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const std::string kDemoPath = std::string(TOLVENA_GUEST_DIR) + "/demo.bin";

class ProgramRunTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

// Closing before "Init" boots nothing (so a bad command line is never
// read) and writes only the configuration byte, kept as it was read.
TEST_F(ProgramRunTest, CloseBeforeInitWritesOnlyTheConfiguration) {
  ASSERT_TRUE(WriteFile("tolvena.cfg", TBytes{'e'}));
  CRun run({"-file missing.bin"}, {{"TOLVENA_QUIT_AFTER", "3"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_EQ(run.out(), "");
  EXPECT_THAT(Files(), ElementsAre("tolvena.cfg"));
  EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{'e'});
}

// "Init" and an orderly quit keep the flash and memory card that were read
// at the boot, and a first run writes "g".
TEST_F(ProgramRunTest, InitThenQuitSavesFlashCardAndConfiguration) {
  ASSERT_TRUE(WriteFile("demo.bin", ReadFile(kDemoPath)));
  ASSERT_TRUE(WriteFile("IP.BIN", Pattern(0x8000, 5)));
  const TBytes flash = Pattern(0x20000, 7), card = Pattern(0x20000, 9);
  ASSERT_TRUE(WriteFile("dc_flash.bin", flash));
  ASSERT_TRUE(WriteFile("vms.bin", card));
  CRun run({"-file demo.bin -ip_bin 1"},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "3"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_THAT(run.out(), HasSubstr("booted program file demo.bin"));
  EXPECT_THAT(run.out(), HasSubstr("start PC 0x8C008300"));
  std::vector<std::string> files = Files();
#ifdef TOLVENA_DEBUG_LOG
  // A build with the debug log on writes its log file as well.
  files.erase(std::remove(files.begin(), files.end(), "kk2.txt"), files.end());
#endif
  EXPECT_THAT(files, ElementsAre("IP.BIN", "dc_flash.bin", "demo.bin",
                                 "tolvena.cfg", "vms.bin"));
  EXPECT_EQ(ReadFile("dc_flash.bin"), flash);
  EXPECT_EQ(ReadFile("vms.bin"), card);
  EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{'g'});
}

// SIGTERM while the loop runs ends it through the orderly path: new flash
// and memory-card images of 128 KB each and the configuration byte.
TEST_F(ProgramRunTest, SigtermDuringTheLoopSaves) {
  ASSERT_TRUE(WriteFile("demo.bin", ReadFile(kDemoPath)));
  CRun run({"-file", "demo.bin"}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.WaitForOutput("booted program file demo.bin")) << run.err();
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_EQ(ReadFile("dc_flash.bin").size(), 0x20000u);
  EXPECT_EQ(ReadFile("vms.bin").size(), 0x20000u);
  EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{'g'});
}

// The demo program runs as generated code, stores its results in flash
// through the flash handler, and the orderly exit writes them to the file.
TEST_F(ProgramRunTest, DemoLeavesItsResultsInTheSavedFlash) {
  ASSERT_TRUE(WriteFile("demo.bin", ReadFile(kDemoPath)));
  CRun run({"-file", "demo.bin"},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "5"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  const TBytes flash = ReadFile("dc_flash.bin");
  ASSERT_EQ(flash.size(), 0x20000u);
  // fib(24) = 46368 = 0xB520, then the marker 0x600DF00D, little-endian.
  const TBytes expected = {0x20, 0xB5, 0x00, 0x00, 0x0D, 0xF0, 0x0D, 0x60};
  EXPECT_EQ(TBytes(flash.begin(), flash.begin() + 8), expected);
}

// With the debugger open the main loop runs no frames: the processor waits
// in step mode, the demo computes nothing, and the exit still saves.
TEST_F(ProgramRunTest, TheDebuggerHoldsTheProcessorAndTheExitStillSaves) {
  ASSERT_TRUE(WriteFile("demo.bin", ReadFile(kDemoPath)));
  CRun run({"-file", "demo.bin"},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "5"}, {"TOLVENA_DEBUGGER", "1"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  const TBytes flash = ReadFile("dc_flash.bin");
  ASSERT_EQ(flash.size(), 0x20000u);
  const TBytes computed = {0x20, 0xB5, 0x00, 0x00, 0x0D, 0xF0, 0x0D, 0x60};
  EXPECT_NE(TBytes(flash.begin(), flash.begin() + 8), computed);
  // No trace unless it is asked for.
  EXPECT_THAT(Files(), ElementsAre("dc_flash.bin", "demo.bin", "tolvena.cfg", "vms.bin"));
}

// A value taken from the second argument is taken whole, blanks included.
TEST_F(ProgramRunTest, SecondArgumentIsTakenWhole) {
  ASSERT_TRUE(WriteFile("my game.bin", Pattern(16, 1)));
  CRun run({"-file", "my game.bin"},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "3"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_THAT(run.out(), HasSubstr("my game.bin: 16 bytes"));
}

// An image that cannot be read: the boot goes on in empty memory and says so.
TEST_F(ProgramRunTest, ImageBootsWithWarning) {
  CRun run({"-file x.iso"}, {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "3"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_THAT(run.err(), HasSubstr("x.iso: not a readable ISO 9660 image"));
  EXPECT_THAT(run.out(), HasSubstr("start PC 0x8C010000"));
}

// The demo program as "1ST_READ.BIN" of an image runs as it does from a
// program file, and leaves its results in the saved flash.
TEST_F(ProgramRunTest, ImageRunsItsFirstReadBin) {
  ASSERT_TRUE(WriteBytes("tree/1ST_READ.BIN", ReadFile(kDemoPath)));
  ASSERT_TRUE(WriteBytes("tree/OTHER.TXT", Pattern(5000, 3)));
  ASSERT_TRUE(BuildIsoImage("tree", "t.iso", {"-R"}));
  CRun run({"-file", "t.iso"}, {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "5"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err();
  EXPECT_EQ(run.err(), "");
  EXPECT_THAT(run.out(), HasSubstr("booted disc image t.iso: 1ST_READ.BIN, " +
                                   std::to_string(ReadFile(kDemoPath).size()) +
                                   " bytes at 0x8C010000, start PC 0x8C010000"));
  const TBytes flash = ReadFile("dc_flash.bin");
  ASSERT_EQ(flash.size(), 0x20000u);
  const TBytes expected = {0x20, 0xB5, 0x00, 0x00, 0x0D, 0xF0, 0x0D, 0x60};
  EXPECT_EQ(TBytes(flash.begin(), flash.begin() + 8), expected);
}

// A "1ST_READ.BIN" that does not fit in RAM from 0x8C010000 is refused as a
// program file is; one that just fits is not.
TEST_F(ProgramRunTest, OversizedFirstReadBinIsFatal) {
  std::filesystem::create_directory("tree");
  ASSERT_TRUE(WriteSparseFile("tree/1ST_READ.BIN", 16711680 + 1, Pattern(4, 1), 0));
  ASSERT_TRUE(BuildIsoImage("tree", "big.iso"));
  CRun run({"-file big.iso"}, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 255);
  EXPECT_THAT(run.err(), HasSubstr("ERROR: big.iso doesn't fit in memory\n"));
  EXPECT_FALSE(std::filesystem::exists("dc_flash.bin"));
}

TEST_F(ProgramRunTest, WindowThatCannotBeCreatedEndsWithStatus255) {
  CRun run({}, {{"SDL_VIDEODRIVER", "nonexistent"}, {"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 255);
  EXPECT_THAT(run.err(), StartsWith("ERROR: can't create the main window: "));
  EXPECT_THAT(Files(), ElementsAre());
}

// The fatal boot errors after "Init": the message, status 255, and nothing
// saved, not even the configuration byte.
struct TFatalCase {
  const char* label;
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const TFatalCase& c, std::ostream* os) { *os << c.label; }

class ProgramFatalTest : public ::testing::TestWithParam<TFatalCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

TEST_P(ProgramFatalTest, MessageAndStatus255AndNothingSaved) {
  const TFatalCase& c = GetParam();
  ASSERT_TRUE(WriteFile("prog.bin", Pattern(64, 1)));
  CRun run(c.args, {{"TOLVENA_AUTOINIT", "1"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 255);
  EXPECT_THAT(run.err(), HasSubstr(std::string("ERROR: ") + c.message + "\n"));
  EXPECT_THAT(Files(), ElementsAre("prog.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFatalTest,
    ::testing::Values(
        TFatalCase{"missing_program_file", {"-file missing.bin"}, "can't open missing.bin"},
        TFatalCase{"drive_boot_without_drive", {}, "can't read TOC from g: drive"},
        TFatalCase{"drive_q_does_not_open", {"-drive q"}, "can't read TOC from q: drive"},
        TFatalCase{"ip_bin_missing", {"-file prog.bin -ip_bin 1"}, "can't load IP.BIN"}),
    [](const ::testing::TestParamInfo<TFatalCase>& info) { return std::string(info.param.label); });

TEST_F(ProgramRunTest, HelpNamesTheFirstArgumentRule) {
  CRun run({"--help"}, {});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_THAT(run.out(), HasSubstr("Only the first argument"));
  EXPECT_THAT(run.out(), HasSubstr("\"-file x.bin -ip_bin 1\""));
  EXPECT_THAT(Files(), ElementsAre());
}

}  // namespace
