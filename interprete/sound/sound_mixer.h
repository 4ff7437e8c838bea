// The sound mixer: 64 voices mixed into 16-bit stereo at 44,100 Hz, in
// buffers of 441 frames that travel from the main thread to the audio
// output's thread through a ready queue and back through a free queue.
//
// The main thread produces (CSoundMixer::Produce, from the sound clock); the
// output's thread consumes (g_soundFeed.FillBuffer).  The depth of the ready
// queue gives the rate factor, which the sound clock uses to produce about as
// fast as the device plays.  Each queue has its own lock, never held with the
// other one nor around a call into the output.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/sound_out.h"
#include "sound/sound_voice.h"

constexpr uint32_t kSoundVoices = 64;
constexpr uint32_t kSoundMixFrames = 1024;  // frames mixed per block
// The most full buffers that wait for a device: beyond, the oldest is
// dropped (a device that stopped draining).
constexpr uint32_t kSoundReadyLimit = 32;

// A mixed value as a 16-bit sample: clamped, then truncated toward zero.
inline int16_t MixedToSample(float v) {
  if (v > 32767.0f) v = 32767.0f;
  if (v < -32768.0f) v = -32768.0f;
  return static_cast<int16_t>(v);
}

struct TSoundBuffer {
  uint32_t frames;
  int16_t samples[kSoundBufferFrames * 2];  // left first
  TSoundBuffer* next;
};

// A queue of buffers, oldest first, with its lock.
class CSoundQueue {
 public:
  void Push(TSoundBuffer* b);
  // Pushes, then takes the oldest out when more than `limit` wait; returns
  // it, or null.
  TSoundBuffer* PushBounded(TSoundBuffer* b, uint32_t limit);
  TSoundBuffer* Pop();  // null when empty
  // Pops the oldest, and the number queued before the pop.
  TSoundBuffer* PopCounted(uint32_t* count);
  uint32_t Count();
  void FreeAll();

 private:
  std::mutex lock_;
  TSoundBuffer* head_ = nullptr;
  TSoundBuffer* tail_ = nullptr;
  uint32_t count_ = 0;
};

class CSoundMixer {
 public:
  ~CSoundMixer() { Stop(); }
  // Takes `output` (owned from now on) and rate mode 1 (the rate factor
  // scales the sound clock) or 0 (rate 1.0); stops a previous start first.
  // Returns 0.
  int Start(CSoundOut* output, uint32_t rateMode);
  // Deletes the output (which stops its thread), then the buffers.
  void Stop();
  bool Started() const { return started_; }

  void Produce(uint32_t frames);
  // n frames of 16-bit stereo from every voice into `destination`.
  void Mix(uint32_t frames, int16_t* destination);
  // The output's side.
  void FillBuffer(uint8_t* destination);
  void SetBufferFrames(uint32_t frames) { framesPerBuffer_.store(frames); }

  // The voices, as the sound chip's channel registers drive them.
  void KeyOn(uint32_t c, uint32_t start, uint32_t format, uint32_t end, int32_t loopStart,
             uint32_t step, uint32_t totalLevel, uint32_t dipan) {
    voices_[c & 63].KeyOn(start, format, end, loopStart, step, totalLevel, dipan);
  }
  void SetPitch(uint32_t c, uint32_t step) { voices_[c & 63].SetStep(step); }
  void SetLevel(uint32_t c, uint32_t totalLevel) { voices_[c & 63].SetLevel(totalLevel); }
  void SetPan(uint32_t c, uint32_t dipan) { voices_[c & 63].SetPan(dipan); }
  void KeyOff(uint32_t c) { voices_[c & 63].active = false; }
  CSoundVoice& Voice(uint32_t c) { return voices_[c & 63]; }
  // Renders voice c into the mix buffer; true when it was playing.
  bool RenderChannel(uint32_t c, uint32_t frames, bool add);

  uint32_t RateMode() const { return rateMode_; }
  double RateFactor() const { return rateFactor_.load(std::memory_order_relaxed); }
  // For tests: the queues' depths and the buffer being filled.
  uint32_t ReadyCount() { return ready_.Count(); }
  uint32_t FreeCount() { return free_.Count(); }
  uint32_t CurrentFrames() const { return current_ ? current_->frames : 0; }
  uint32_t BuffersMade() const { return buffersMade_; }

 private:
  void PushReady(TSoundBuffer* b);
  TSoundBuffer* TakeFree();

  bool started_ = false;
  CSoundVoice voices_[kSoundVoices];
  float mix_[kSoundMixFrames * 2];
  CSoundOut* output_ = nullptr;
  TSoundBuffer* current_ = nullptr;
  CSoundQueue ready_;
  CSoundQueue free_;
  std::atomic<uint32_t> framesPerBuffer_{0};
  uint32_t rateMode_ = 1;
  std::atomic<double> rateFactor_{1.0};
  uint32_t buffersMade_ = 0;
};

extern CSoundMixer g_soundMixer;

// The mixer as the output's source.
class CMixerFeed : public CSoundFeed {
 public:
  void FillBuffer(uint8_t* destination) override { g_soundMixer.FillBuffer(destination); }
  void SetBufferFrames(uint32_t frames) override { g_soundMixer.SetBufferFrames(frames); }
};
extern CMixerFeed g_soundFeed;
