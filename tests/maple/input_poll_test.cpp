// The input poll over synthetic key events: the records of the bound keys
// reach the controllers' condition at the poll, at most 10 per device and
// poll, at most 16 waiting; focus loss releases what is held.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "maple/input.h"
#include "maple/pad_condition.h"
#include "platform/input_devices.h"

namespace {

TInputBinding KeyBinding(int action, SDL_Scancode s) {
  return {action, kInputKeyboard, {E_CONTROL_KEY, 0, 0, static_cast<int16_t>(s)}};
}

SDL_Event KeyEvent(SDL_Scancode s, bool down, bool repeat = false) {
  SDL_Event e;
  memset(&e, 0, sizeof e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat;
  e.key.keysym.scancode = s;
  return e;
}

int Waiting() {
  TInputRecord r[kInputQueueCapacity];
  return TakeInputRecords(kInputKeyboard, r, kInputQueueCapacity);
}

bool Same(const TPadCondition& a, const TPadCondition& b) { return memcmp(&a, &b, sizeof a) == 0; }

class InputPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPadConditions();
    // Sixteen keys: F1.. on the buttons and stick buttons of both players.
    const int actions[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 18, 19, 20, 21, 22};
    std::vector<TInputBinding> b;
    for (int i = 0; i < 16; ++i) b.push_back(KeyBinding(actions[i], Key(i)));
    b.push_back(KeyBinding(14, SDL_SCANCODE_J));
    b.push_back(KeyBinding(31, SDL_SCANCODE_J));  // one key, two actions
    SetInputBindings(b);
  }
  void TearDown() override {
    SetInputBindings({});
    ResetPadConditions();
  }
  static SDL_Scancode Key(int i) { return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i); }
};

TEST_F(InputPollTest, NothingBeforeThePollThenTheLastEventWins) {
  HandleInputEvent(KeyEvent(Key(0), true));  // P1 B
  EXPECT_TRUE(Same(g_padCondition[0], kIdlePadCondition));
  PollInput();
  EXPECT_EQ(g_padCondition[0].buttons, 0xFFFD);
  HandleInputEvent(KeyEvent(Key(0), false));
  HandleInputEvent(KeyEvent(Key(0), true));
  HandleInputEvent(KeyEvent(Key(0), true, true));  // a repeat: no record
  HandleInputEvent(KeyEvent(Key(0), false));
  HandleInputEvent(KeyEvent(Key(11), true));  // P2 B
  PollInput();
  EXPECT_TRUE(Same(g_padCondition[0], kIdlePadCondition));
  EXPECT_EQ(g_padCondition[1].buttons, 0xFFFD);
  // One key bound to both players' JOYX Left.
  HandleInputEvent(KeyEvent(SDL_SCANCODE_J, true));
  PollInput();
  EXPECT_EQ(g_padCondition[0].stickX, 0);
  EXPECT_EQ(g_padCondition[1].stickX, 0);
  // Unbound keys give nothing.
  HandleInputEvent(KeyEvent(SDL_SCANCODE_Q, true));
  EXPECT_EQ(Waiting(), 0);
}

TEST_F(InputPollTest, TenRecordsPerPollSixteenWaiting) {
  for (int i = 0; i < 16; ++i) HandleInputEvent(KeyEvent(Key(i), true));
  HandleInputEvent(KeyEvent(Key(0), false));  // the 17th record is lost
  PollInput();
  // Ten applied: port 0's B A START UP DOWN LEFT RIGHT Y X and R trigger.
  EXPECT_EQ(g_padCondition[0].buttons, 0xF901);
  EXPECT_EQ(g_padCondition[0].rightTrigger, 0xFF);
  EXPECT_EQ(g_padCondition[0].leftTrigger, 0);
  EXPECT_TRUE(Same(g_padCondition[1], kIdlePadCondition));
  PollInput();
  EXPECT_EQ(g_padCondition[0].leftTrigger, 0xFF);
  EXPECT_EQ(g_padCondition[1].buttons, 0xFFC1);
  EXPECT_EQ(g_padCondition[0].buttons, 0xF901) << "the lost release of B";
  PollInput();
  EXPECT_EQ(g_padCondition[0].buttons, 0xF901);
}

TEST_F(InputPollTest, FocusLossReleasesEveryHeldAction) {
  HandleInputEvent(KeyEvent(Key(1), true));
  HandleInputEvent(KeyEvent(Key(9), true));
  HandleInputEvent(KeyEvent(Key(12), true));
  HandleInputEvent(KeyEvent(SDL_SCANCODE_J, true));
  PollInput();
  ASSERT_FALSE(Same(g_padCondition[0], kIdlePadCondition));
  SDL_Event focus;
  memset(&focus, 0, sizeof focus);
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  HandleInputEvent(focus);
  PollInput();
  EXPECT_TRUE(Same(g_padCondition[0], kIdlePadCondition));
  EXPECT_TRUE(Same(g_padCondition[1], kIdlePadCondition));
  // The key-ups that follow add nothing.
  HandleInputEvent(KeyEvent(Key(1), false));
  EXPECT_EQ(Waiting(), 0);
}

// Key events pushed through SDL's queue and read back as the window's pump
// reads them.
TEST_F(InputPollTest, KeyEventsThroughSdlsQueue) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  for (SDL_Event e : {KeyEvent(Key(2), true), KeyEvent(Key(9), true), KeyEvent(Key(9), false),
                      KeyEvent(Key(10), true), KeyEvent(Key(2), true, true)})
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleInputEvent(e);
  PollInput();
  const TPadCondition expected = {0xFFF7, 0, 0xFF, 0x80, 0x80, 0x80, 0x80};
  EXPECT_TRUE(Same(g_padCondition[0], expected));
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST(InputPollFrames, FourOfEveryEight) {
  int polls = 0;
  for (unsigned t = 0; t < 64; ++t) polls += IsInputPollFrame(t);
  EXPECT_EQ(polls, 32);
  for (unsigned t : {4u, 5u, 6u, 7u, 12u}) EXPECT_TRUE(IsInputPollFrame(t)) << t;
  for (unsigned t : {0u, 1u, 2u, 3u, 8u}) EXPECT_FALSE(IsInputPollFrame(t)) << t;
}

}  // namespace
