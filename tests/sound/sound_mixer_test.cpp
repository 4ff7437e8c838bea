// The mixer and its queues: conversion, summing of voices, buffer
// production, the rate factor, recycling, the ready-queue bound and the two
// threads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "sound/sound_mixer.h"
#include "sound_test_support.h"

namespace {

class SoundMixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemoryMap::Init(), 0);
    memset(g_waveRam, 0, kWaveRamSize);
    mixer_.reset(new CSoundMixer);
  }
  // Starts on a capture output with its source set, as the boot does.
  void StartOpen(bool open = true, uint32_t rateMode = 1) {
    out_ = new CCaptureOut(open);
    ASSERT_EQ(mixer_->Start(out_, rateMode), 0);
    mixer_->SetBufferFrames(kSoundBufferFrames);
  }
  std::unique_ptr<CSoundMixer> mixer_;
  CCaptureOut* out_ = nullptr;
};

TEST(SoundMixedValues, ClampAndTruncate) {
  struct {
    float in;
    int16_t out;
  } rows[] = {{40000.0f, 32767}, {-40000.0f, -32768}, {1.9f, 1},       {-1.9f, -1},
              {32767.9f, 32767}, {-32768.0f, -32768}, {-32767.5f, -32767}, {0.0f, 0}};
  for (const auto& r : rows) EXPECT_EQ(MixedToSample(r.in), r.out) << r.in;
}

TEST_F(SoundMixerTest, NoVoiceMixesSilence) {
  std::vector<int16_t> out(2 * 3000, 0x5555);
  mixer_->Mix(3000, out.data());
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

// Voice 3 (16-bit ramp, TL 0, DIPAN 0x03: left 96) and voice 40 (8-bit
// data, TL 0x10, DIPAN 0x12: right 128) sum frame by frame, over more than
// one mix block.
TEST_F(SoundMixerTest, TwoVoicesSum) {
  const uint32_t n = 1500;
  for (uint32_t i = 0; i < n; ++i) {
    const int16_t s = static_cast<int16_t>(i * 37 - 20000);
    g_waveRam[2 * i] = static_cast<uint8_t>(s);
    g_waveRam[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
    g_waveRam[0x10000 + i] = static_cast<uint8_t>(i * 11);
  }
  mixer_->KeyOn(3, 0, E_SOUND_PCM16, n, -1, kSoundStepOne, 0x00, 0x03);
  mixer_->KeyOn(40, 0x10000, E_SOUND_PCM8, n, -1, kSoundStepOne, 0x10, 0x12);
  std::vector<int16_t> out(2 * n);
  mixer_->Mix(n, out.data());
  for (uint32_t i = 0; i < n; ++i) {
    const double s16 = static_cast<int16_t>(i * 37 - 20000);
    const double s8 = static_cast<int8_t>(static_cast<uint8_t>(i * 11)) * 256.0;
    // Gain = level * 0.002 * pan / 255: levels 255 and 127.
    const double left = 0.51 * 96 / 255 * s16 + 127 * 0.002 * s8;
    const double right = 0.51 * s16 + 127 * 0.002 * 128 / 255 * s8;
    ASSERT_NEAR(out[2 * i], std::trunc(left), 1.0) << i;
    ASSERT_NEAR(out[2 * i + 1], std::trunc(right), 1.0) << i;
  }
}

TEST_F(SoundMixerTest, ProduceQueuesFullBuffers) {
  StartOpen();
  mixer_->Produce(1000);
  EXPECT_EQ(mixer_->ReadyCount(), 2u);
  EXPECT_EQ(mixer_->CurrentFrames(), 118u);
  mixer_->Produce(323);
  EXPECT_EQ(mixer_->ReadyCount(), 3u);
  EXPECT_EQ(mixer_->CurrentFrames(), 0u);
}

// The rate factor from the number of buffers waiting; an empty queue plays
// silence.
TEST_F(SoundMixerTest, RateFactorFollowsTheReadyQueue) {
  struct {
    uint32_t waiting;
    double rate;
  } rows[] = {{0, 64.0}, {1, 16.0}, {3, 4.0}, {7, 1.0}, {15, 0.25}};
  for (const auto& r : rows) {
    StartOpen();
    EXPECT_EQ(mixer_->RateFactor(), 1.0);
    mixer_->Produce(r.waiting * kSoundBufferFrames);
    std::vector<uint8_t> dst(kSoundBufferBytes, 0xAA);
    mixer_->FillBuffer(dst.data());
    EXPECT_EQ(mixer_->RateFactor(), r.rate) << r.waiting;
    for (size_t i = 0; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0) << i;
    EXPECT_EQ(mixer_->ReadyCount(), r.waiting ? r.waiting - 1 : 0);
  }
}

// Before the source is set the buffer size is 0: nothing is written.
TEST_F(SoundMixerTest, NothingIsCopiedBeforeTheBufferSize) {
  out_ = new CCaptureOut(true);
  mixer_->Start(out_, 1);
  mixer_->Produce(441);
  std::vector<uint8_t> dst(kSoundBufferBytes, 0xAA);
  mixer_->FillBuffer(dst.data());
  EXPECT_EQ(dst[0], 0xAA);
  EXPECT_EQ(mixer_->FreeCount(), 1u);
}

// The copied buffer is the oldest one, and it comes back through the free
// queue: a steady producer and consumer allocate nothing more.
TEST_F(SoundMixerTest, BuffersAreReused) {
  StartOpen();
  for (uint32_t i = 0; i < 441; ++i) {
    g_waveRam[2 * i] = static_cast<uint8_t>(i);
    g_waveRam[2 * i + 1] = 0x10;
  }
  mixer_->KeyOn(0, 0, E_SOUND_PCM16, 441, -1, kSoundStepOne, 0, 0x1F);
  mixer_->Produce(882);
  std::vector<int16_t> dst(kSoundBufferFrames * 2);
  mixer_->FillBuffer(reinterpret_cast<uint8_t*>(dst.data()));
  EXPECT_EQ(dst[2 * 5], static_cast<int16_t>(0.51f * (0x1000 + 5)));
  EXPECT_EQ(dst[2 * 5 + 1], 0);
  mixer_->FillBuffer(reinterpret_cast<uint8_t*>(dst.data()));
  EXPECT_EQ(dst[2 * 5], 0);  // the voice ended after one buffer
  const uint32_t made = mixer_->BuffersMade();
  for (int i = 0; i < 1000; ++i) {
    mixer_->Produce(441);
    mixer_->FillBuffer(reinterpret_cast<uint8_t*>(dst.data()));
  }
  EXPECT_EQ(mixer_->BuffersMade(), made);
  EXPECT_LE(made, 3u);
}

// Ten emulated minutes that nobody plays: with a device that never drains
// the ready queue keeps its newest 32 buffers; without a device nothing
// waits and the rate stays 1.0.  Memory stays bounded either way.
TEST_F(SoundMixerTest, UndrainedQueueStaysBounded) {
  const uint32_t tenMinutes = 44100 * 600;
  for (bool open : {true, false}) {
    StartOpen(open);
    mixer_->KeyOn(0, 0, E_SOUND_PCM16, 0xFFFFFFFF, -1, kSoundStepOne, 0, 0);
    for (uint32_t done = 0; done < tenMinutes; done += 44100) mixer_->Produce(44100);
    EXPECT_EQ(mixer_->ReadyCount(), open ? kSoundReadyLimit : 0u);
    EXPECT_LE(mixer_->BuffersMade(), kSoundReadyLimit + 2);
    EXPECT_EQ(mixer_->RateFactor(), 1.0);
  }
}

TEST_F(SoundMixerTest, StopDeletesTheOutputOnce) {
  bool deleted = false;
  mixer_->Start(new CCaptureOut(true, &deleted), 1);
  mixer_->Produce(5000);
  mixer_->Stop();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(mixer_->Started());
  mixer_->Stop();
  mixer_->Produce(5000);  // not started: nothing happens
  EXPECT_EQ(mixer_->ReadyCount(), 0u);
}

// The samples do not depend on the rounding the caller left in the x87 and
// SSE units, and those words come back unchanged.
TEST_F(SoundMixerTest, ProduceUsesTheHostRounding) {
  for (uint32_t i = 0; i < 2000; ++i) g_waveRam[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<int16_t> plain, rounded;
  for (bool guestMode : {false, true}) {
    StartOpen();
    mixer_->KeyOn(0, 0, E_SOUND_PCM16, 1000, -1, 0x5FFA6, 0x13, 0x05);
    mixer_->KeyOn(1, 0, E_SOUND_PCM8, 2000, -1, 0x3FFE, 0x01, 0x19);
    const uint16_t x87 = GetX87Control();
    const uint32_t mxcsr = GetMxcsr();
    if (guestMode) {
      SetX87Control(X87RoundTowardZero(kX87DefaultControl));
      SetMxcsr(kMxcsrRoundToZero);
    }
    const uint16_t x87Before = GetX87Control();
    const uint32_t mxcsrBefore = GetMxcsr();
    mixer_->Produce(441);
    EXPECT_EQ(GetX87Control(), x87Before);
    EXPECT_EQ(GetMxcsr(), mxcsrBefore);
    SetX87Control(x87);
    SetMxcsr(mxcsr);
    std::vector<int16_t> dst(kSoundBufferFrames * 2);
    mixer_->FillBuffer(reinterpret_cast<uint8_t*>(dst.data()));
    (guestMode ? rounded : plain) = dst;
  }
  EXPECT_EQ(plain, rounded);
}

// The main thread produces while another thread drains: every buffer is in
// exactly one place at the end, and nothing was lost or doubled.
TEST_F(SoundMixerTest, ProducerAndConsumerThreads) {
  StartOpen();
  mixer_->KeyOn(0, 0, E_SOUND_PCM16, 0xFFFFFFFF, 0, kSoundStepOne, 0, 0);
  std::atomic<bool> done{false};
  std::atomic<uint32_t> fills{0};
  std::thread consumer([&] {
    std::vector<uint8_t> dst(kSoundBufferBytes);
    while (!done.load()) {
      mixer_->FillBuffer(dst.data());
      fills.fetch_add(1);
      const double r = mixer_->RateFactor();
      // The deepest queue (the bound) gives the lowest factor.
      const double lowest = (8.0 / (kSoundReadyLimit + 1)) * (8.0 / (kSoundReadyLimit + 1));
      if (r < lowest * 0.999999 || r > 64.0) ADD_FAILURE() << r;
    }
  });
  for (int i = 0; i < 3000; ++i) mixer_->Produce(300 + i % 300);
  done.store(true);
  consumer.join();
  EXPECT_GT(fills.load(), 0u);
  EXPECT_EQ(mixer_->ReadyCount() + mixer_->FreeCount() + 1, mixer_->BuffersMade());
  EXPECT_LE(mixer_->ReadyCount(), kSoundReadyLimit);
}

}  // namespace
