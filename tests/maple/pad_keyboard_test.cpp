// The keyboard controller over a replaced key-state provider.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "maple/pad_keyboard.h"
#include "platform/host_keyboard.h"

namespace {

// State read by the replacement provider installed in SetUp.
bool g_focus;
std::set<int> g_down;

bool Focus() { return g_focus; }
bool Down(int key) { return g_down.count(key) != 0; }

// Swaps the global key-state provider for Focus and Down, and restores the saved one in TearDown.
class PadKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_keyboardProvider;
    g_keyboardProvider = {Focus, Down};
  }
  void TearDown() override { g_keyboardProvider = saved_; }
  TKeyboardProvider saved_;
};

TEST_F(PadKeyboardTest, KeysGiveTheCondition) {
  const struct {
    const char* what;
    bool focus;
    std::set<int> keys;
    TPadCondition expected;
  } cases[] = {
      {"nothing held", true, {}, kIdlePadCondition},
      {"focus elsewhere", false, {'a', 'k', 'w', E_HOST_KEY_ENTER}, kIdlePadCondition},
      {"K and I", true, {'k', 'i'}, {0xFFFF, 0, 0, 0x80, 0xFF, 0x80, 0x80}},
      {"I", true, {'i'}, {0xFFFF, 0, 0, 0x80, 0x00, 0x80, 0x80}},
      {"J and L", true, {'j', 'l'}, {0xFFFF, 0, 0, 0x00, 0x80, 0x80, 0x80}},
      {"L", true, {'l'}, {0xFFFF, 0, 0, 0xFF, 0x80, 0x80, 0x80}},
      {"W", true, {'w'}, {0xFFFF, 0, 0xFF, 0x80, 0x80, 0x80, 0x80}},
      {"E", true, {'e'}, {0xFFFF, 0xFF, 0, 0x80, 0x80, 0x80, 0x80}},
      {"Enter", true, {E_HOST_KEY_ENTER}, {0xFFF7, 0, 0, 0x80, 0x80, 0x80, 0x80}},
      {"arrows", true, {E_HOST_KEY_UP, E_HOST_KEY_DOWN, E_HOST_KEY_LEFT, E_HOST_KEY_RIGHT},
       {0xFF0F, 0, 0, 0x80, 0x80, 0x80, 0x80}},
      {"A S D", true, {'a', 's', 'd'}, {0xFFF8, 0, 0, 0x80, 0x80, 0x80, 0x80}},
      {"Z X C", true, {'z', 'x', 'c'}, {0xF8FF, 0, 0, 0x80, 0x80, 0x80, 0x80}},
      {"unused letters", true, {'q', 'b', 'y'}, kIdlePadCondition},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_focus = c.focus;
    g_down = c.keys;
    TPadCondition got;
    // Filled with 0x5A so that memcmp also catches any byte GetState leaves unwritten.
    memset(&got, 0x5A, sizeof got);
    EXPECT_EQ(g_keyboardPad.GetState(&got), 0);
    EXPECT_EQ(memcmp(&got, &c.expected, sizeof got), 0);
  }
}

// Opening an open pad still returns 0, and closing a closed one leaves it closed.
TEST_F(PadKeyboardTest, OpenAndClose) {
  CPadKeyboard pad;
  EXPECT_FALSE(pad.IsOpen());
  EXPECT_EQ(pad.Open(), 0);
  EXPECT_TRUE(pad.IsOpen());
  EXPECT_EQ(pad.Open(), 0);
  EXPECT_TRUE(pad.IsOpen());
  pad.Close();
  EXPECT_FALSE(pad.IsOpen());
  pad.Close();
  EXPECT_FALSE(pad.IsOpen());
}

// The host provider without a window: never focused.
TEST(PadKeyboardHost, NoWindowNoFocus) {
  // With no window set, the host provider reports no focus and no key held.
  SetInputWindow(nullptr);
  EXPECT_FALSE(InputWindowHasKeyboardFocus());
  EXPECT_FALSE(IsHostKeyDown('1'));
}

}  // namespace
