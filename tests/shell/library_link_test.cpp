// The program links the CD drive library at build time and finds it beside
// itself: copied with it the program starts anywhere; copied without it,
// the loader stops it before it runs (status 127).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/iso_tools.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(LibraryLinkTest, ProgramStartsOnlyBesideTheDriveLibrary) {
  CScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const fs::path program(TOLVENA_PROGRAM);
  const fs::path library = program.parent_path() / "libcd_rom.so";
  ASSERT_TRUE(fs::exists(library));
  fs::create_directory("alone");
  fs::create_directory("together");
  fs::copy_file(program, "alone/interprete");
  fs::copy_file(program, "together/interprete");
  fs::copy_file(library, "together/libcd_rom.so");

  int status = 0;
  const std::string alone = RunForOutput({"sh", "-c", "alone/interprete --help 2>&1"}, &status);
  EXPECT_EQ(status, 127);
  EXPECT_THAT(alone, HasSubstr("libcd_rom.so"));
  const std::string together =
      RunForOutput({"sh", "-c", "together/interprete --help 2>&1"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_THAT(together, HasSubstr("Only the first argument"));
}

}  // namespace
