// The program itself, run as a process from a scratch working directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "boot_fixtures.h"

using namespace boot_test;
using ::testing::HasSubstr;

namespace {

// status stays -1 when system fails or the program does not exit normally, for example when a
// signal ends it.
struct TRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the program with `args` in `dir`, headless.
TRun RunProgram(const std::string& dir, const std::vector<std::string>& args) {
  // The SDL variables apply only to the program. Each argument is quoted on its own, so "-file
  // missing.bin" reaches the program as one first argument, the only one the option scan searches.
  std::string cmd = "cd " + ShellQuote(dir) +
                    " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                    ShellQuote(TOLVENA_PROGRAM);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  // The output files sit beside the run directory, not in it, so the directory holds only what the
  // program writes.
  const std::string out = dir + ".out", err = dir + ".err";
  cmd += " >" + ShellQuote(out) + " 2>" + ShellQuote(err);
  TRun r;
  int rc = system(cmd.c_str());
  // WEXITSTATUS keeps only the low eight bits of the exit code, which is why the fatal runs below
  // are expected to report 255.
  if (rc != -1 && WIFEXITED(rc)) r.status = WEXITSTATUS(rc);
  TBytes o = ReadFile(out), e = ReadFile(err);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  remove(out.c_str());
  remove(err.c_str());
  return r;
}

bool Exists(const std::string& name) { return std::filesystem::exists(name); }

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }
  CScratchDir dir_;
};

// Besides the exit status and the exact message, a fatal start must write neither dc_flash.bin nor
// vms.bin.
TEST_F(ProgramTest, MissingProgramFileIsFatalAndSavesNothing) {
  TRun r = RunProgram(dir_.path(), {"-file missing.bin"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "ERROR: can't open missing.bin\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(Exists("dc_flash.bin"));
  EXPECT_FALSE(Exists("vms.bin"));
}

TEST_F(ProgramTest, DriveBootWithoutDriveIsFatal) {
  TRun r = RunProgram(dir_.path(), {});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "ERROR: can't read TOC from g: drive\n");
}

// Both images are compared byte for byte after the run, so what is written back at exit must equal
// what the boot read.
TEST_F(ProgramTest, BootsDemoWithIpBinAndKeepsFlashAndCard) {
  ASSERT_TRUE(WriteFile("demo.bin", ReadFile(std::string(TOLVENA_GUEST_DIR) + "/demo.bin")));
  ASSERT_TRUE(WriteFile("IP.BIN", Pattern(0x8000, 5)));
  // The images are read at the boot and written back at exit.
  const TBytes flash = Pattern(0x20000, 7), card = Pattern(0x20000, 9);
  ASSERT_TRUE(WriteFile("dc_flash.bin", flash));
  ASSERT_TRUE(WriteFile("vms.bin", card));

  TRun r = RunProgram(dir_.path(), {"-file demo.bin -ip_bin 1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("demo.bin"));
  EXPECT_THAT(r.out, HasSubstr("start PC 0x8C008300"));
  EXPECT_EQ(ReadFile("dc_flash.bin"), flash);
  EXPECT_EQ(ReadFile("vms.bin"), card);
}

// With no images present, the exit creates both at 0x20000 bytes. Without -ip_bin, the 64-byte
// program loads and starts at 0x8C010000.
TEST_F(ProgramTest, NewFlashAndCardAreWrittenAtExit) {
  ASSERT_TRUE(WriteFile("prog.bin", Pattern(64, 1)));
  TRun r = RunProgram(dir_.path(), {"-file", "prog.bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("64 bytes at 0x8C010000"));
  EXPECT_THAT(r.out, HasSubstr("start PC 0x8C010000"));
  EXPECT_EQ(ReadFile("dc_flash.bin").size(), 0x20000u);
  EXPECT_EQ(ReadFile("vms.bin").size(), 0x20000u);
}

// The name ends the first argument, so the second is taken whole, blank included.
TEST_F(ProgramTest, SecondArgumentIsTakenWhole) {
  ASSERT_TRUE(WriteFile("my game.bin", Pattern(16, 1)));
  TRun r = RunProgram(dir_.path(), {"-file", "my game.bin"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("my game.bin: 16 bytes"));
}

// The test never creates x.iso, yet the run is expected to succeed, with only a warning and the
// usual start PC.
TEST_F(ProgramTest, ImageBootsWithWarning) {
  TRun r = RunProgram(dir_.path(), {"-file x.iso"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("disc images are not supported yet"));
  EXPECT_THAT(r.out, HasSubstr("start PC 0x8C010000"));
}

// --help exits with status 0 before any boot, so no flash file appears.
TEST_F(ProgramTest, HelpNamesTheFirstArgumentRule) {
  TRun r = RunProgram(dir_.path(), {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("Only the first argument"));
  EXPECT_THAT(r.out, HasSubstr("\"-file x.bin -ip_bin 1\""));
  EXPECT_FALSE(Exists("dc_flash.bin"));
}

}  // namespace
