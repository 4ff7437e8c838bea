// A guest program sends one transfer list with every kind of frame; the
// interpreter and the recompiler give the protocol's replies.
#include <gtest/gtest.h>

#include <cstring>

#include <SDL.h>

#include "maple/input.h"
#include "maple/maple_bus.h"
#include "maple/pad_condition.h"
#include "memory/memory_map.h"
#include "platform/input_devices.h"
#include "virtual_controllers.h"
#include "recompiler/both_engines.h"
#include "support/scratch_dir.h"

namespace {

constexpr uint32_t kFill = 0xCCCCCCCC;

// Fills the card image with 0x5A so that the final comparison can tell bytes the guest stored from
// untouched ones, and sets distinct conditions for pads 0 and 1.
void Prepare() {
  memset(g_memoryCardImage, 0x5A, kMemoryCardSize);
  g_padCondition[0] = {0xFFF7, 0x01, 0x02, 0x03, 0x04, 0x80, 0x80};
  g_padCondition[1] = {0xFBFF, 0xFF, 0x00, 0xFF, 0x00, 0x80, 0x80};
}

// Builds the guest's expected output: three leading words, then four words per reply frame, with
// kFill filling the words a shorter reply leaves unused, then a checksum.
std::vector<uint32_t> Expected() {
  std::vector<uint32_t> e = {1, 0, 0};
  auto frame = [&e](std::initializer_list<uint32_t> words) {
    std::vector<uint32_t> w(words);
    w.resize(4, kFill);
    e.insert(e.end(), w.begin(), w.end());
  };
  // Header 0x1C210005 packs command 5 in the low byte and length 0x1C in the top byte, so 28 data
  // words follow, the size of the device-info block.
  frame({0x1C210005, 0x01000000, 0xFE060F00, 0});
  frame({0x1C010005, 0x02000000, 0x00110F00, 0});
  frame({0x1C604005, 0x01000000, 0xFE060F00, 0});
  frame({0xFFFFFFFF});
  frame({0xFFFFFFFF});
  // Pad 0's condition from Prepare: 0x0201FFF7 carries buttons 0xFFF7 and the bytes 0x01 and 0x02,
  // and 0x80800403 carries 0x03, 0x04, 0x80 and 0x80.
  frame({0x03210008, 0x01000000, 0x0201FFF7, 0x80800403});
  frame({0x03604008, 0x01000000, 0x00FFFBFF, 0x808000FF});
  frame({0x000000FE});
  frame({0x07010008, 0x02000000, 0x000000FF, 0x00FE00FF});
  // Five frames answered with the bare 0x00010007, which is command 7 with no data words.
  for (int k = 0; k < 5; ++k) frame({0x00010007});
  // 0x2A000000 is the location word for block 42, whose low byte sits in bits 24 to 31.
  frame({0x82010008, 0x02000000, 0x2A000000, 0x00000000});
  frame({0xFFFFFFFF});
  // Folds the four 128-byte phases the guest wrote, in order, with sum = sum * 31 + word. Phase k
  // holds the words 0x10000000 * k + i.
  uint32_t sum = 0;
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t i = 0; i < 32; ++i) sum = sum * 31 + (0x10000000u * k + i);
  e.push_back(sum);
  e.push_back(0x3000001F);
  return e;
}

TEST(MapleGuestTest, EveryKindOfFrameUnderBothEngines) {
  CScratchDir dir("tolvena_mapleguest");
  ASSERT_TRUE(dir.ok());
  std::vector<uint8_t> cardAfter;
  std::vector<uint32_t> interpreted, recompiled;
  TBothEnginesLimits limits;
  limits.machine.parts = E_PART_MAPLE;
  RunGuestOnBothEngines(
      "maple_frames", Prepare, &interpreted, &recompiled,
      [&cardAfter] {
        // Copies the card image after the run, for the block-42 check below.
        cardAfter.assign(g_memoryCardImage, g_memoryCardImage + kMemoryCardSize);
      },
      limits);
  EXPECT_EQ(interpreted, Expected());
  EXPECT_EQ(recompiled, Expected());
  // Only block 42 should change: byte 42 * 512 + k * 128 + i * 4 holds phase k's word i, and every
  // other byte keeps 0x5A.
  std::vector<uint8_t> card(kMemoryCardSize, 0x5A);
  for (uint32_t k = 0; k < 4; ++k)
    for (uint32_t i = 0; i < 32; ++i) {
      const uint32_t w = 0x10000000u * k + i;
      memcpy(&card[42 * 512 + k * 128 + i * 4], &w, 4);
    }
  EXPECT_TRUE(cardAfter == card);
}

// A guest asks for both conditions over and over while SDL's virtual
// controllers are driven between frames: the frame-end poll brings the
// host's controls to the guest's replies.
TEST(MapleGuestTest, GuestSeesTheHostControllers) {
  StartVirtualControllers();
  SDL_Joystick* pads[2] = {AttachVirtualController(), AttachVirtualController()};
  ASSERT_TRUE(pads[0] && pads[1]);
  {
    CRecompilerMachine machine(GuestMachineConfig(E_PART_MAPLE));
    machine.LoadProgram("maple_poll");
    // Reads word i of the guest's poll results at 0x8CE00000.
    auto condition = [](int i) {
      uint32_t w;
      memcpy(&w, RamPointer(0x8CE00000 + 4 * i), 4);
      return w;
    };
    // Eight frames hold four polls.
    auto frames = [&machine] { machine.RunFramesUntil([] { return false; }, 8); };
    frames();
    EXPECT_GT(condition(4), 0u) << "no transfer ended";
    // Idle controls: no button bit cleared, all analog bytes centred at 0x80.
    EXPECT_EQ(condition(0), 0x0000FFFFu);
    EXPECT_EQ(condition(1), 0x80808080u);

    SDL_JoystickSetVirtualButton(pads[0], SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pads[0], SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    SDL_JoystickSetVirtualAxis(pads[1], SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(pads[1], SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    PumpInputEvents();
    frames();
    // A and down clear 0x24 from 0xFFFF. After A alone is released (below), 0xFFDF shows that down
    // is bit 5 and A is bit 2.
    EXPECT_EQ(condition(0), 0x0000FFDBu);
    EXPECT_EQ(condition(1), 0x80808080u);
    EXPECT_EQ(condition(2), 0x00FFFFFFu);
    EXPECT_EQ(condition(3), 0x80808000u);

    SDL_JoystickSetVirtualButton(pads[0], SDL_CONTROLLER_BUTTON_A, 0);
    PumpInputEvents();
    frames();
    EXPECT_EQ(condition(0), 0x0000FFDFu);
  }
  // Runs after the machine's scope has closed.
  StopVirtualControllers();
}

}  // namespace
