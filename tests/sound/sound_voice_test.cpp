// The voices against hand-computed values: pitch steps, levels, pan, the
// ADPCM decoder, the 0x8000 rule, loops, ends, and register values that must
// neither hang the renderer nor read outside sound RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "sound/sound_voice.h"

namespace {

// Centre pan at total level 0 scales a sample by 255 * 0.51 / 255.
constexpr float kFullGain = 0.51f;

class SoundVoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemoryMap::Init(), 0);
    memset(g_waveRam, 0, kWaveRamSize);
  }
  static void Put16(uint32_t byteAddress, int16_t v) {
    g_waveRam[byteAddress] = static_cast<uint8_t>(v);
    g_waveRam[byteAddress + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  }
  // A 16-bit ramp: sample i holds i.
  static void Ramp16(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Put16(i * 2, static_cast<int16_t>(i));
  }
  // Renders n frames (store variant) and returns the left samples divided by
  // the full gain, i.e. the sample values played.
  static std::vector<float> Play(CSoundVoice* v, uint32_t n) {
    std::vector<float> out(2 * n, 7.0f);
    EXPECT_TRUE(v->Render(n, out.data(), false));
    std::vector<float> left(n);
    for (uint32_t i = 0; i < n; ++i) left[i] = out[2 * i] / kFullGain;
    return left;
  }
};

TEST(SoundTables, PitchSteps) {
  struct {
    uint32_t oct, fns, step;
  } rows[] = {
      {0, 0, 0x40000},    {1, 0, 0x80000},   {15, 0, 0x20000},
      {0, 512, 0x5FFA6},  {8, 0, 0x3FFE},    {7, 1023, 0x1000000},
      {6, 0, 0x1000000},  // 64 times: the clamp
  };
  for (const auto& r : rows) {
    EXPECT_EQ(PitchStep(r.oct << 11 | r.fns), r.step) << r.oct << "," << r.fns;
    EXPECT_EQ(StepFromOctaves(PitchToOctaves(r.oct, static_cast<float>(r.fns))), r.step);
  }
}

TEST(SoundTables, Levels) {
  struct {
    uint32_t tl;
    int32_t level;
  } rows[] = {{0, 255}, {1, 243}, {0x10, 127}, {0x20, 64}, {0x80, 1}, {0xFF, 0}};
  for (const auto& r : rows) {
    EXPECT_EQ(TotalLevelToLevel(r.tl), r.level) << r.tl;
    EXPECT_EQ(AttenuationToLevel(r.tl), r.level) << r.tl;
  }
}

TEST(SoundTables, Pan) {
  struct {
    uint32_t dipan;
    int32_t left, right;
  } rows[] = {{0x00, 255, 255}, {0x10, 255, 255}, {0x1F, 255, 0},
              {0x0F, 0, 255},   {0x01, 196, 255}, {0x11, 255, 196},
              {0x08, 16, 255},  {0x1C, 255, 3}};
  for (const auto& r : rows) {
    CSoundVoice v;
    v.SetPan(r.dipan);
    EXPECT_EQ(v.leftGain, r.left) << r.dipan;
    EXPECT_EQ(v.rightGain, r.right) << r.dipan;
  }
}

TEST(SoundAdpcm, DecodesHandComputedBytes) {
  const uint8_t bytes[] = {0x77, 0x07, 0xF8, 0x01};
  const float samples[] = {238.125f, 808.125f, 2175.0f, 2393.5f,
                           2197.25f, -446.5f,  821.375f};
  const float steps[] = {304, 729, 1748, 1570, 1410, 3381, 3037};
  TAdpcmDecoder d = {0, 0.0f, 127.0f, -1, 0.0f, 0};
  uint32_t byteIndex = 0;
  for (int i = 0; i < 7; ++i) {
    float out = 0;
    byteIndex += AdpcmDecodeNibble(&d, &out, bytes[byteIndex]);
    EXPECT_EQ(out, samples[i]) << i;
    EXPECT_EQ(d.stepSize, steps[i]) << i;
    EXPECT_EQ(byteIndex, static_cast<uint32_t>((i + 1) / 2)) << i;
  }
}

TEST(SoundAdpcm, Clamps) {
  struct {
    float predictor, step;
    uint32_t byte;
    float wantPredictor, wantStep;
  } rows[] = {
      {32000.0f, 24576.0f, 0x07, 32767.0f, 24576.0f},   // both at the top
      {-32000.0f, 24576.0f, 0x0F, -32768.0f, 24576.0f},
      {0.0f, 127.0f, 0x00, 15.875f, 127.0f},            // 114 -> 127
      {100.0f, 130.0f, 0x08, 83.75f, 127.0f},
  };
  for (const auto& r : rows) {
    TAdpcmDecoder d = {0, r.predictor, r.step, -1, 0.0f, 0};
    float out = 0;
    EXPECT_EQ(AdpcmDecodeNibble(&d, &out, r.byte), 0u);
    EXPECT_EQ(out, r.wantPredictor);
    EXPECT_EQ(d.stepSize, r.wantStep);
    EXPECT_EQ(d.nibbleSelect, 1u);
  }
}

// 0x8000 repeats the sample before it; at key-on that is 0.
TEST_F(SoundVoiceTest, Pcm16ReplacesMinusZero) {
  const int16_t data[] = {-32768, 100, -32768, -300, -32768};
  for (int i = 0; i < 5; ++i) Put16(i * 2, data[i]);
  CSoundVoice v;
  v.KeyOn(0, E_SOUND_PCM16, 5, -1, kSoundStepOne, 0, 0);
  std::vector<float> got = Play(&v, 5);
  const float want[] = {0, 100, 100, -300, -300};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 0.01f) << i;
}

TEST_F(SoundVoiceTest, Pcm8IsScaledBy256) {
  g_waveRam[0x100] = 0x7F;
  g_waveRam[0x101] = 0x80;
  g_waveRam[0x102] = 0xFF;
  CSoundVoice v;
  v.KeyOn(0x100, E_SOUND_PCM8, 3, -1, kSoundStepOne, 0, 0);
  std::vector<float> got = Play(&v, 3);
  EXPECT_NEAR(got[0], 127 * 256, 1.0f);
  EXPECT_NEAR(got[1], -128 * 256, 1.0f);
  EXPECT_NEAR(got[2], -256, 0.1f);
}

// Loop 100/200: 0-199, then 100-199 again and again.  Format 2 with the
// same registers continues from 101.
TEST_F(SoundVoiceTest, LoopsFromTheLoopStart) {
  Ramp16(200);
  CSoundVoice v;
  v.KeyOn(0, E_SOUND_PCM16, 200, 100, kSoundStepOne, 0, 0);
  std::vector<float> got = Play(&v, 450);
  for (uint32_t k = 0; k < 450; ++k) {
    const float want = k < 200 ? k : 100 + (k - 200) % 100;
    ASSERT_NEAR(got[k], want, 0.01f) << k;
  }
  EXPECT_TRUE(v.active);

  CSoundVoice a;
  a.KeyOn(0, E_SOUND_ADPCM, 200, 100, kSoundStepOne, 0, 0);
  EXPECT_EQ(a.loopStart, 101);
  Play(&a, 200);
  EXPECT_EQ(a.position, 101u);
  CSoundVoice s;  // the stream format keeps the loop start
  s.KeyOn(0, E_SOUND_ADPCM_STREAM, 200, 100, kSoundStepOne, 0, 0);
  Play(&s, 200);
  EXPECT_EQ(s.position, 100u);
}

// Nibbles of 1 at step size 127 add 47.625 each.  A loop continues with the
// predictor where the end left it; format 2 restarts at loop start + 1.
TEST_F(SoundVoiceTest, AdpcmLoopCarriesThePredictor) {
  g_waveRam[0] = 0x11;
  g_waveRam[1] = 0x11;
  CSoundVoice v;
  v.KeyOn(0, E_SOUND_ADPCM_STREAM, 4, 0, kSoundStepOne, 0, 0);
  std::vector<float> got = Play(&v, 6);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], 47.625f * (i + 1), 0.01f) << i;

  CSoundVoice f2;
  f2.KeyOn(0, E_SOUND_ADPCM, 4, 1, kSoundStepOne, 0, 0);
  got = Play(&f2, 8);
  // Positions 0 1 2 3 | 2 3 | 2 3: each decoded nibble adds 47.625.
  const float want[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(got[i], 47.625f * want[i], 0.01f) << i;
}

// An end inside the block: the store variant leaves silence after it and the
// voice stops; the add variant leaves the rest of the block alone.
TEST_F(SoundVoiceTest, EndInsideABlock) {
  Ramp16(20);
  for (bool add : {false, true}) {
    CSoundVoice v;
    v.KeyOn(0, E_SOUND_PCM16, 10, -1, kSoundStepOne, 0, 0);
    std::vector<float> out(40, 7.0f);
    ASSERT_TRUE(v.Render(20, out.data(), add));
    EXPECT_FALSE(v.active);
    for (int f = 10; f < 20; ++f) {
      EXPECT_EQ(out[2 * f], add ? 7.0f : 0.0f) << f;
      EXPECT_EQ(out[2 * f + 1], add ? 7.0f : 0.0f) << f;
    }
    EXPECT_NEAR(out[2 * 9], (add ? 7.0f : 0.0f) + 9 * kFullGain, 0.01f);
  }
  CSoundVoice v;
  float frame[2] = {1, 1};
  EXPECT_FALSE(v.Render(0, frame, false));
}

// Loops that would land on the end again stop the voice; the renderer
// returns with the rest of the block silent.  A loop start with bit 31 set is
// no loop.
TEST_F(SoundVoiceTest, DegenerateLoopsStop) {
  Ramp16(100);
  struct {
    uint32_t format, end;
    int32_t loop;
    uint32_t playedFrames;
  } rows[] = {
      {E_SOUND_PCM16, 50, 50, 50},     // loop start = end
      {E_SOUND_PCM16, 50, 70, 50},     // beyond the end: set to the end
      {E_SOUND_PCM16, 0, 0, 0},        // end 0 with a loop
      {E_SOUND_ADPCM, 50, 49, 50},     // format 2: 49 + 1 = end
      {E_SOUND_PCM8, 30, static_cast<int32_t>(0x80000005u), 30},
      {E_SOUND_ADPCM, 30, 0x7FFFFFFF, 30},  // + 1 turns negative
  };
  for (const auto& r : rows) {
    CSoundVoice v;
    v.KeyOn(0, r.format, r.end, r.loop, kSoundStepOne, 0, 0);
    std::vector<float> out(2 * 1024, 7.0f);
    ASSERT_TRUE(v.Render(1024, out.data(), false));
    EXPECT_FALSE(v.active) << r.end << " " << r.loop;
    for (uint32_t f = r.playedFrames; f < 1024; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
  }
}

// Sample bytes wrap at 2 MB: a start of 0x3E0000 (the 4 MB field) with end
// 0xFFFFFFFF plays sound RAM from 0x1E0000 on, round and round.
TEST_F(SoundVoiceTest, ReadsStayInSoundRam) {
  Put16(0x1E0000, 1234);
  Put16(0x1FFFFE, -555);
  Put16(0, 777);
  CSoundVoice v;
  v.KeyOn(0x3E0000, E_SOUND_PCM16, 0xFFFFFFFF, -1, kSoundStepOne, 0, 0);
  std::vector<float> got = Play(&v, 0x10000);
  EXPECT_NEAR(got[0], 1234, 0.01f);
  EXPECT_NEAR(got[0xFFFF], -555, 0.01f);
  got = Play(&v, 1);
  EXPECT_NEAR(got[0], 777, 0.01f);

  // 64 times the pitch, every format, for many blocks: no read leaves the
  // memory (the sanitizer builds check it) and the voice keeps playing.
  for (uint32_t format = 0; format < 4; ++format) {
    CSoundVoice w;
    w.KeyOn(0x3FFFFF, format, 0xFFFFFFFF, 0x7FFFFFF0, 0x1000000, 0, 0x1F);
    std::vector<float> out(2 * 1024);
    for (int block = 0; block < 64; ++block) ASSERT_TRUE(w.Render(1024, out.data(), block & 1));
    EXPECT_TRUE(w.active);
  }
}

// Pitch, level and pan: a step of 2 skips every other sample; TL 0x10 halves
// the output; the pan feeds one side only.
TEST_F(SoundVoiceTest, StepLevelAndPan) {
  Ramp16(100);
  CSoundVoice v;
  v.KeyOn(0, E_SOUND_PCM16, 100, -1, 2 * kSoundStepOne, 0x10, 0x1F);
  std::vector<float> out(8);
  v.Render(4, out.data(), false);
  const float gain = 127 * 0.002f;  // level 127, left gain 255
  for (int f = 0; f < 4; ++f) {
    EXPECT_NEAR(out[2 * f], 2 * f * gain, 0.001f) << f;
    EXPECT_EQ(out[2 * f + 1], 0.0f) << f;
  }
  EXPECT_EQ(v.position, 8u);
}

}  // namespace
