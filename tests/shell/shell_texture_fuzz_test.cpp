// The real program under a guest that mixes random tile-accelerator input
// with random stores into texture memory (guest/pvr/ta_texture_fuzz.c):
// the stores hit the texels of textures just made, so the write watches
// fire inside compiled code, many times a frame.  The guest runs to its end
// and the program quits in order.  The same test under the address
// sanitizer's build (see the README) shows the fault path clean there.
#include <gtest/gtest.h>

#include "boot_fixtures.h"
#include "program_run.h"

using namespace boot_test;

namespace {

constexpr uint32_t kStartMarker = 0x7A7E0F00;
constexpr uint32_t kEndMarker = 0xE0D0F00D;
constexpr uint32_t kFrames = 4 * 3;  // seeds x frames (the guest's constants)

TEST(TextureFuzzGuestTest, RunsToItsEndAndQuitsInOrder) {
  CScratchDir dir;
  ASSERT_TRUE(dir.ok());
  // The guest needs some 15 frames; the quit comes long after.
  CRun run({"-file", GuestPath("ta_texture_fuzz")},
           {{"TOLVENA_AUTOINIT", "1"}, {"TOLVENA_QUIT_AFTER", "120"}});
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.Wait(), 0) << run.err().substr(0, 2000);
  EXPECT_EQ(FlashWord(0), kStartMarker);
  EXPECT_EQ(FlashWord(1), kFrames);
  EXPECT_EQ(FlashWord(3), kEndMarker);
}

}  // namespace
