// The real program plays the guest tone on SDL's disk audio driver, which
// writes what the device would play to a file: once the all-zero buffers
// (the device asked before any sound was ready) are dropped, sox measures
// the tone's 441 Hz and its level, and the right side is silent.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boot_fixtures.h"
#include "program_run.h"
#include "support/sox_stat.h"

using namespace boot_test;

namespace {

constexpr size_t kBufferBytes = 1764;  // 441 stereo frames
constexpr size_t kKeptBytes = 25 * kBufferBytes;

// The buffers of `played` that hold sound, one after the other (the
// all-zero ones dropped).
TBytes SoundBuffers(const TBytes& played) {
  TBytes kept;
  for (size_t at = 0; at + kBufferBytes <= played.size(); at += kBufferBytes) {
    bool silent = true;
    for (size_t i = at; i < at + kBufferBytes && silent; ++i) silent = played[i] == 0;
    if (!silent) kept.insert(kept.end(), played.begin() + at, played.begin() + at + kBufferBytes);
  }
  return kept;
}

TEST(ProgramSound, ToneOnTheDiskDriver) {
  CScratchDir dir("program_sound");
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteFile("tone.bin", ReadFile(std::string(TOLVENA_GUEST_DIR) + "/sound_tone.bin")));
  const std::string audio = dir.path() + "/device.raw";
  CRun run({"-file", "tone.bin"}, {{"TOLVENA_AUTOINIT", "1"},
                                   {"SDL_AUDIODRIVER", "disk"},
                                   {"SDL_DISKAUDIOFILE", audio},
                                   {"SDL_DISKAUDIODELAY", "10"}});
  ASSERT_TRUE(run.started());
  // The device plays in real time whatever the emulation's speed, silence
  // when no sound is ready (a slow machine gives more of it): the run lasts
  // until a second has been played and a quarter of a second of it was
  // sound, then ends as SIGTERM ends it.
  run.WaitUntil([&] {
    const TBytes played = ReadFile(audio);
    return played.size() >= 100 * kBufferBytes && SoundBuffers(played).size() >= kKeptBytes;
  });
  run.Signal(SIGTERM);
  ASSERT_EQ(run.Wait(), 0) << run.err();

  const TBytes played = ReadFile(audio);
  const TBytes kept = SoundBuffers(played);
  // At least a quarter of a second of sound.
  ASSERT_GE(kept.size(), kKeptBytes) << played.size();
  ASSERT_TRUE(WriteFile("kept.raw", kept));
  EXPECT_NEAR(SoxStat("kept.raw", 1, "Rough   frequency:"), 441.0, 4.41);
  EXPECT_NEAR(SoxStat("kept.raw", 1, "Maximum amplitude:"), 0.51 * 16000 / 32768, 0.001);
  EXPECT_EQ(SoxStat("kept.raw", 2, "Maximum amplitude:"), 0.0);
}

}  // namespace

namespace {

// Without an audio device the tone plays to nobody: the program runs and
// exits as usual and says nothing about sound.  60 frames are three times
// what the mixer's ready queue holds (32 buffers of 10 ms): it runs full.
TEST(ProgramSound, NoDeviceIsSilent) {
  CScratchDir dir("program_no_sound");
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteFile("tone.bin", ReadFile(std::string(TOLVENA_GUEST_DIR) + "/sound_tone.bin")));
  CRun run({"-file", "tone.bin"}, {{"TOLVENA_AUTOINIT", "1"},
                                   {"TOLVENA_QUIT_AFTER", "60"},
                                   {"SDL_AUDIODRIVER", "no_such_driver"}});
  ASSERT_TRUE(run.started());
  ASSERT_EQ(run.Wait(), 0) << run.err();
  EXPECT_EQ(run.err(), "");
  // The boot line only.
  const std::string out = run.out();
  EXPECT_EQ(out.rfind("booted program file tone.bin:", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

}  // namespace
