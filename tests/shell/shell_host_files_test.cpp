// The real program and the files of its working directory when they are not
// what it expects: saves that fail, FIFOs and directories in place of files,
// long program paths.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "boot_fixtures.h"
#include "program_run.h"

using namespace boot_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string kDemoPath = std::string(TOLVENA_GUEST_DIR) + "/demo.bin";
// What the demo leaves in the first flash words: fib(24), then 0x600DF00D.
const TBytes kDemoFlashStart = {0x20, 0xB5, 0x00, 0x00, 0x0D, 0xF0, 0x0D, 0x60};

bool IsDirectory(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

bool HaveProgram(const char* name) {
  return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    ASSERT_TRUE(WriteFile("demo.bin", ReadFile(kDemoPath)));
  }
  // Old images that a failed save must leave whole.
  void WriteOldFiles() {
    ASSERT_TRUE(WriteFile("dc_flash.bin", oldFlash_));
    ASSERT_TRUE(WriteFile("vms.bin", oldCard_));
    ASSERT_TRUE(WriteFile("tolvena.cfg", TBytes{'e'}));
  }
  CScratchDir dir_;
  const TBytes oldFlash_ = Pattern(0x20000, 7);
  const TBytes oldCard_ = Pattern(0x20000, 9);
};

// A directory in the place of a file written at exit: that save fails with
// its reason, the status is 1, and the other files are written as usual.
TEST_F(HostFilesTest, DirectoryInPlaceOfASavedFile) {
  for (const char* name : {"dc_flash.bin", "vms.bin", "tolvena.cfg"}) {
    SCOPED_TRACE(name);
    WriteOldFiles();
    ASSERT_EQ(remove(name), 0);
    ASSERT_EQ(mkdir(name, 0755), 0);
    CRun run({"-file", "demo.bin"}, {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "5"}});
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.Wait(), 1) << run.err();
    EXPECT_THAT(run.err(), HasSubstr(std::string("ERROR: can't save ") + name + ": Is a directory\n"));
    EXPECT_TRUE(IsDirectory(name));
    for (const char* other : {"dc_flash.bin", "vms.bin", "tolvena.cfg"}) {
      if (other == name) continue;
      EXPECT_THAT(run.err(), Not(HasSubstr(std::string("can't save ") + other)));
    }
    if (std::string(name) != "dc_flash.bin") {
      const TBytes flash = ReadFile("dc_flash.bin");
      ASSERT_EQ(flash.size(), 0x20000u);
      EXPECT_EQ(TBytes(flash.begin(), flash.begin() + 8), kDemoFlashStart);
    }
    if (std::string(name) != "tolvena.cfg") {
      EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{'e'});
    }
    ASSERT_EQ(rmdir(name), 0);
  }
}

// A copy of the program and of the library beside it in a directory of its
// own under /tmp that every user may enter and read, for a run as another
// user (the build may lie where only its owner can go, such as /root);
// removed with the object.  path() is empty when it could not be made.
class CProgramCopy {
 public:
  CProgramCopy() {
    namespace fs = std::filesystem;
    std::string dir = "/tmp/tolvena_program_XXXXXX";
    if (!mkdtemp(&dir[0])) return;
    dir_ = dir;
    const fs::path program = TOLVENA_PROGRAM;
    std::error_code ec;
    bool copied = chmod(dir_.c_str(), 0755) == 0;
    for (const char* name : {"libcd_rom.so", ""}) {
      const fs::path from = *name ? program.parent_path() / name : program;
      const fs::path to = dir_ / from.filename();
      copied = copied && fs::copy_file(from, to, ec) && !ec &&
               chmod(to.c_str(), 0755) == 0;
    }
    if (copied) path_ = (dir_ / program.filename()).string();
  }
  ~CProgramCopy() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// A working directory the program may not write: every save fails with its
// reason, the status is 1, and the old files are left whole.  Root writes
// anywhere, so as root the program runs as the user nobody, from a copy
// that nobody can reach.
TEST_F(HostFilesTest, ReadOnlyDirectoryKeepsTheOldFiles) {
  std::vector<std::string> wrapper;
  std::string program = TOLVENA_PROGRAM;
  std::unique_ptr<CProgramCopy> copy;
  if (geteuid() == 0) {
    if (!HaveProgram("setpriv")) GTEST_SKIP() << "root, and no setpriv to run as another user";
    wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    copy = std::make_unique<CProgramCopy>();
    if (copy->path().empty())
      GTEST_SKIP() << "root, and no copy of the program that the user nobody can reach";
    program = copy->path();
  }
  WriteOldFiles();
  ASSERT_EQ(chmod(".", 0555), 0);
  CRun run({"-file", "demo.bin"}, {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "5"}},
           wrapper, program);
  ASSERT_TRUE(run.started());
  const int status = run.Wait();
  ASSERT_EQ(chmod(".", 0755), 0);
  EXPECT_EQ(status, 1) << run.err();
  for (const char* name : {"dc_flash.bin", "vms.bin", "tolvena.cfg"})
    EXPECT_THAT(run.err(), HasSubstr(std::string("ERROR: can't save ") + name +
                                     ": Permission denied\n"));
  EXPECT_EQ(ReadFile("dc_flash.bin"), oldFlash_);
  EXPECT_EQ(ReadFile("vms.bin"), oldCard_);
  EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{'e'});
  EXPECT_THAT(Files(), ::testing::ElementsAre("dc_flash.bin", "demo.bin", "tolvena.cfg", "vms.bin"));
}

// A FIFO in the place of each file the program reads.  Opening one for
// reading would wait for a writer; the program goes on without blocking and
// names the file it could not use: a missing program file or "IP.BIN" is a
// fatal boot error, a missing image or configuration file is not.
struct TFifoCase {
  const char* label;
  const char* fifo;
  std::vector<std::string> args;
  int status;
  const char* message;
};

void PrintTo(const TFifoCase& c, std::ostream* os) { *os << c.label; }

class FifoInPlaceOfAFile : public HostFilesTest,
                           public ::testing::WithParamInterface<TFifoCase> {};

TEST_P(FifoInPlaceOfAFile, DoesNotBlockAndNamesTheFile) {
  const TFifoCase& c = GetParam();
  ASSERT_EQ(remove("demo.bin"), 0);
  ASSERT_TRUE(WriteFile("prog.bin", ReadFile(kDemoPath)));
  ASSERT_EQ(mkfifo(c.fifo, 0644), 0);
  CRun run(c.args, {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "5"}});
  ASSERT_TRUE(run.started());
  // A program that waits on the FIFO never ends; one that ends late on a
  // slow machine is not a fault.
  const int status = run.Wait();
  ASSERT_NE(status, -1) << "still running: " << run.err();
  EXPECT_EQ(status, c.status) << run.err();
  EXPECT_THAT(run.err(), HasSubstr(c.message));
  if (c.status == 0) {
    // The run went on as without the file, and the saves replaced the FIFO.
    EXPECT_THAT(run.out(), HasSubstr("booted program file prog.bin"));
    for (const char* saved : {"dc_flash.bin", "vms.bin", "tolvena.cfg"}) {
      struct stat st;
      EXPECT_TRUE(stat(saved, &st) == 0 && S_ISREG(st.st_mode)) << saved;
    }
    EXPECT_EQ(ReadFile("dc_flash.bin").size(), 0x20000u);
    EXPECT_EQ(ReadFile("vms.bin").size(), 0x20000u);
    EXPECT_EQ(ReadFile("tolvena.cfg"), TBytes{'g'});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, FifoInPlaceOfAFile,
    ::testing::Values(
        TFifoCase{"program_file", "fifo.bin", {"-file fifo.bin"}, 255,
                  "fifo.bin: not a regular file\nERROR: can't open fifo.bin\n"},
        TFifoCase{"ip_bin", "IP.BIN", {"-file prog.bin -ip_bin 1"}, 255,
                  "IP.BIN: not a regular file\nERROR: can't load IP.BIN\n"},
        TFifoCase{"flash", "dc_flash.bin", {"-file prog.bin"}, 0,
                  "warning: can't read dc_flash.bin: not a regular file\n"},
        TFifoCase{"memory_card", "vms.bin", {"-file prog.bin"}, 0,
                  "warning: can't read vms.bin: not a regular file\n"},
        TFifoCase{"system_rom", "dc_bios.bin", {"-file prog.bin"}, 0,
                  "warning: can't read dc_bios.bin: not a regular file\n"},
        TFifoCase{"configuration", "tolvena.cfg", {"-file prog.bin"}, 0,
                  "warning: can't read tolvena.cfg: not a regular file\n"}),
    [](const ::testing::TestParamInfo<TFifoCase>& info) { return std::string(info.param.label); });

// A program path of 300 and of 3,000 characters (nested directories, as a
// name is at most 255) boots that file, named whole.
TEST_F(HostFilesTest, LongProgramPathBootsThatFile) {
  for (size_t length : {300u, 3000u}) {
    SCOPED_TRACE(length);
    std::string path;
    const std::string file = "prog.bin";
    while (path.size() + file.size() < length) {
      const size_t rest = length - path.size() - file.size();
      // Directories of up to 200 characters, each followed by a slash.
      const size_t name = std::min<size_t>(200, rest - 1);
      path += std::string(name, static_cast<char>('a' + path.size() % 26)) + "/";
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << strerror(errno);
    }
    path += file;
    ASSERT_EQ(path.size(), length);
    ASSERT_TRUE(WriteFile(path, ReadFile(kDemoPath)));
    CRun run({"-file " + path}, {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "5"}});
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.Wait(), 0) << run.err();
    EXPECT_THAT(run.out(), HasSubstr("booted program file " + path + ": 132 bytes"));
    const TBytes flash = ReadFile("dc_flash.bin");
    ASSERT_EQ(flash.size(), 0x20000u);
    EXPECT_EQ(TBytes(flash.begin(), flash.begin() + 8), kDemoFlashStart);
    std::filesystem::remove_all(path.substr(0, path.find('/')));
    remove("dc_flash.bin");
  }
}

}  // namespace
