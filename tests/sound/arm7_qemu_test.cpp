// The ARM7 against qemu-arm -cpu ti925t (an ARMv4T in user mode) on the
// instructions both define: the same guest image runs on both and reports
// registers, flags and a checksum of its data area after every instruction.
#include <gtest/gtest.h>

#include <cstdio>

#include "sound/arm7_fixture.h"
#include "support/arm7_guest_runner.h"
#include "support/guest_runner.h"

namespace {

std::string Hex(uint32_t v) {
  char text[16];
  snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Compares two reports of cases of `perCase` words, the first word of each
// the instruction; names the first few differing cases.
void CompareCases(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& qemu,
                  size_t perCase) {
  ASSERT_EQ(ours.size(), qemu.size());
  ASSERT_EQ(ours.size() % perCase, 0u);
  int shown = 0;
  for (size_t c = 0; c < ours.size() / perCase && shown < 10; ++c) {
    for (size_t k = 0; k < perCase; ++k) {
      const size_t i = c * perCase + k;
      if (ours[i] == qemu[i]) continue;
      ADD_FAILURE() << "case " << c << ", instruction " << Hex(ours[c * perCase]) << ", word "
                    << k << ": ours " << Hex(ours[i]) << ", qemu " << Hex(qemu[i]);
      ++shown;
      break;
    }
  }
}

TEST(Arm7QemuTest, FuzzedArmAndThumbInstructionsAgree) {
  EnsureSoundRam();
  const TArm7GuestRun ours = RunArm7Guest("arm7_fuzz");
  int status = -1;
  const std::vector<uint32_t> qemu = RunArm7GuestOnQemu("arm7_fuzz", &status);
  EXPECT_EQ(ours.exitStatus, 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(qemu.size(), 14000u * 16);
  CompareCases(ours.words, qemu, 16);
}

}  // namespace

namespace {

// Compiled Thumb code calling ARM code and back: branches, BL, BX, PUSH and
// POP pc, switch tables, stack locals, the conditions after a compare.
TEST(Arm7QemuTest, ThumbProgramCallingArmCodeAgrees) {
  EnsureSoundRam();
  const TArm7GuestRun ours = RunArm7Guest("arm7_mixed");
  int status = -1;
  const std::vector<uint32_t> qemu = RunArm7GuestOnQemu("arm7_mixed", &status);
  EXPECT_EQ(ours.exitStatus, 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(qemu.size(), 12u);
  EXPECT_EQ(qemu[0], 610u);  // fib(15), by hand
  EXPECT_EQ(ours.words, qemu);
}

}  // namespace
