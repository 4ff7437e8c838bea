// The SDL audio output under the dummy driver: the device opens, its thread
// pulls whole buffers from the source with the host's floating-point words,
// nothing runs after Close, and a driver that does not exist is a silent
// failure.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/fp_control.h"
#include "platform/wave_out.h"

namespace {

class CCountingFeed : public CSoundFeed {
 public:
  void FillBuffer(uint8_t* destination) override {
    if (frames.load() != kSoundBufferFrames) badOrder.store(true);
    if (GetMxcsr() != kMxcsrRoundNearest || GetX87Control() != kHostX87Control)
      badFp.store(true);
    if (std::this_thread::get_id() == mainThread) onMainThread.store(true);
    for (uint32_t i = 0; i < frames.load() * 4; ++i) destination[i] = 0x11;
    fills.fetch_add(1);
  }
  void SetBufferFrames(uint32_t n) override { frames.store(n); }
  std::atomic<uint32_t> frames{0};
  std::atomic<uint32_t> fills{0};
  std::atomic<bool> badOrder{false}, badFp{false}, onMainThread{false};
  std::thread::id mainThread = std::this_thread::get_id();
};

// Waits (at most about ten seconds) until `done` holds.
template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 1000 && !done(); ++i) usleep(10000);
  return done();
}

TEST(WaveOut, PullsBuffersUntilClosed) {
  CWaveOut out;
  ASSERT_EQ(out.Open(), 0) << SDL_GetError();
  EXPECT_TRUE(out.IsOpen());
  CCountingFeed feed;
  out.SetSource(&feed);
  EXPECT_EQ(feed.frames.load(), kSoundBufferFrames);
  EXPECT_TRUE(WaitFor([&] { return feed.fills.load() >= 3; }));
  out.Close();
  EXPECT_FALSE(out.IsOpen());
  const uint32_t after = feed.fills.load();
  usleep(50000);
  EXPECT_EQ(feed.fills.load(), after);
  EXPECT_FALSE(feed.badOrder.load());
  EXPECT_FALSE(feed.badFp.load());
  EXPECT_FALSE(feed.onMainThread.load());
  // Opening again after a close works, and the destructor closes.
  EXPECT_EQ(out.Open(), 0);
}

TEST(WaveOut, MissingDriverFailsSilently) {
  const char* old = getenv("SDL_AUDIODRIVER");
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  CWaveOut out;
  EXPECT_EQ(out.Open(), 1);
  EXPECT_FALSE(out.IsOpen());
  CCountingFeed feed;
  out.SetSource(&feed);
  out.Close();
  EXPECT_EQ(feed.fills.load(), 0u);
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
