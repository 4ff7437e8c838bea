// End to end: the guest program "sound_tone" writes a sine period into sound
// RAM and plays it on channel 0; one second of emulated frames runs through
// the recompiler with the mixer on a capturing output at rate 1.0, and the
// captured sound is measured with sox (an independent oracle) and sample by
// sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "recompiler/recompiler_machine.h"
#include "sound/aica.h"
#include "sound/sound_mixer.h"
#include "sound_test_support.h"
#include "support/scratch_dir.h"
#include "support/sox_stat.h"

namespace {

CSoundOut* MakeCapture() { return new CCaptureOut(true); }

// The value sox's "stat" prints after `label` ("Rough   frequency:").
TEST(SoundTone, OneSecondMeasured) {
  CRecompilerMachine m;
  m.LoadProgram("sound_tone");
  AICA::SetOutputFactory(MakeCapture, 0);
  ASSERT_EQ(AICA::Reset(), 0);

  // 44,100 frames at 396.9 a frame: 112 frames; the buffers are taken as
  // the device would take them.
  std::vector<int16_t> pcm;
  std::vector<int16_t> buffer(kSoundBufferFrames * 2);
  m.RunFramesUntil(
      [&] {
        while (g_soundMixer.ReadyCount() > 0) {
          g_soundFeed.FillBuffer(reinterpret_cast<uint8_t*>(buffer.data()));
          pcm.insert(pcm.end(), buffer.begin(), buffer.end());
        }
        return pcm.size() >= 2 * 44100;
      },
      200);
  g_soundMixer.Stop();
  AICA::SetOutputFactory(nullptr, 1);
  ASSERT_GE(pcm.size(), 2u * 44100);
  pcm.resize(2 * 44100);

  // The right side is silent; the left peaks at 0.51 of the sine's 16000,
  // and its sign changes 2 * 441 times (less the start before the key-on).
  int16_t peak = 0;
  uint32_t rises = 0;
  for (size_t f = 0; f < 44100; ++f) {
    ASSERT_EQ(pcm[2 * f + 1], 0) << f;
    peak = std::max<int16_t>(peak, pcm[2 * f]);
    if (f > 0 && pcm[2 * (f - 1)] <= 0 && pcm[2 * f] > 0) ++rises;
  }
  EXPECT_NEAR(peak, 0.51 * 16000, 1.0);
  EXPECT_NEAR(rises, 441, 2);

  CScratchDir dir("sound_tone");
  ASSERT_TRUE(dir.ok());
  FILE* f = fopen("out.raw", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(fwrite(pcm.data(), 2, pcm.size(), f), pcm.size());
  fclose(f);
  // 44,100 * step / 0x40000 / period = 441 Hz.
  EXPECT_NEAR(SoxStat("out.raw", 1, "Rough   frequency:"), 441.0, 4.41);
  EXPECT_NEAR(SoxStat("out.raw", 1, "Maximum amplitude:"), 0.51 * 16000 / 32768, 0.001);
  EXPECT_EQ(SoxStat("out.raw", 2, "Maximum amplitude:"), 0.0);
}

}  // namespace
