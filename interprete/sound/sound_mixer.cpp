// The mixer, its two buffer queues and the output's source.
#include "sound/sound_mixer.h"

#include <algorithm>
#include <cstring>

#include "platform/fp_control.h"

CSoundMixer g_soundMixer;
CMixerFeed g_soundFeed;

void CSoundQueue::Push(TSoundBuffer* b) { PushBounded(b, UINT32_MAX); }

TSoundBuffer* CSoundQueue::PushBounded(TSoundBuffer* b, uint32_t limit) {
  b->next = nullptr;
  std::lock_guard<std::mutex> hold(lock_);
  if (tail_)
    tail_->next = b;
  else
    head_ = b;
  tail_ = b;
  ++count_;
  // Trimmed under the same lock: the other side never sees more than
  // `limit` waiting.
  if (count_ <= limit) return nullptr;
  TSoundBuffer* oldest = head_;
  head_ = oldest->next;
  oldest->next = nullptr;
  --count_;
  return oldest;
}

TSoundBuffer* CSoundQueue::PopCounted(uint32_t* count) {
  std::lock_guard<std::mutex> hold(lock_);
  *count = count_;
  TSoundBuffer* b = head_;
  if (b) {
    head_ = b->next;
    if (!head_) tail_ = nullptr;
    --count_;
    b->next = nullptr;
  }
  return b;
}

TSoundBuffer* CSoundQueue::Pop() {
  uint32_t count;
  return PopCounted(&count);
}

uint32_t CSoundQueue::Count() {
  std::lock_guard<std::mutex> hold(lock_);
  return count_;
}

void CSoundQueue::FreeAll() {
  std::lock_guard<std::mutex> hold(lock_);
  while (head_) {
    TSoundBuffer* next = head_->next;
    delete head_;
    head_ = next;
  }
  tail_ = nullptr;
  count_ = 0;
}

int CSoundMixer::Start(CSoundOut* output, uint32_t rateMode) {
  Stop();
  output_ = output;
  ready_.FreeAll();
  free_.FreeAll();
  buffersMade_ = 0;
  current_ = TakeFree();
  framesPerBuffer_.store(0);
  rateFactor_.store(1.0);
  rateMode_ = rateMode;
  started_ = true;
  return 0;
}

void CSoundMixer::Stop() {
  if (!started_) return;
  started_ = false;
  // The output first: deleting it closes the device, which waits for its
  // thread, so no FillBuffer runs while the buffers go.
  delete output_;
  output_ = nullptr;
  ready_.FreeAll();
  free_.FreeAll();
  delete current_;
  current_ = nullptr;
  framesPerBuffer_.store(0);
}

TSoundBuffer* CSoundMixer::TakeFree() {
  TSoundBuffer* b = free_.Pop();
  if (!b) {
    b = new TSoundBuffer;
    ++buffersMade_;
  }
  b->frames = 0;
  b->next = nullptr;
  return b;
}

void CSoundMixer::PushReady(TSoundBuffer* b) {
  // Nothing plays the buffers without an open output: they come back at once
  // and the rate factor stays where it is.  With one, a queue that stopped
  // draining keeps only its newest buffers.
  if (!output_ || !output_->IsOpen()) {
    free_.Push(b);
    return;
  }
  if (TSoundBuffer* oldest = ready_.PushBounded(b, kSoundReadyLimit)) free_.Push(oldest);
}

void CSoundMixer::Produce(uint32_t frames) {
  if (!started_) return;
  // Samples never depend on the rounding the guest left in the FP units.
  CHostFpScope host;
  while (frames > 0) {
    const uint32_t m = std::min(frames, kSoundBufferFrames - current_->frames);
    Mix(m, current_->samples + 2 * current_->frames);
    current_->frames += m;
    if (current_->frames == kSoundBufferFrames) {
      PushReady(current_);
      current_ = TakeFree();
    }
    frames -= m;
  }
}

bool CSoundMixer::RenderChannel(uint32_t c, uint32_t frames, bool add) {
  CSoundVoice& v = voices_[c & 63];
  if (!v.active || v.format > E_SOUND_ADPCM_STREAM) return false;
  return v.Render(frames, mix_, add);
}

void CSoundMixer::Mix(uint32_t frames, int16_t* destination) {
  while (frames > 0) {
    const uint32_t m = std::min(frames, kSoundMixFrames);
    bool rendered = false;
    for (uint32_t c = 0; c < kSoundVoices; ++c)
      if (RenderChannel(c, m, rendered)) rendered = true;
    if (!rendered) std::fill(mix_, mix_ + 2 * m, 0.0f);
    for (uint32_t i = 0; i < 2 * m; ++i) destination[i] = MixedToSample(mix_[i]);
    destination += 2 * m;
    frames -= m;
  }
}

void CSoundMixer::FillBuffer(uint8_t* destination) {
  uint32_t waiting = 0;
  TSoundBuffer* b = ready_.PopCounted(&waiting);
  // Fewer buffers waiting speed the sound clock up, more slow it down:
  // 64 with none, 1.0 with seven, 0.25 with fifteen.
  const double f = 8.0 / (waiting + 1);
  rateFactor_.store(f * f, std::memory_order_relaxed);
  const uint32_t bytes = std::min(framesPerBuffer_.load(), kSoundBufferFrames) * 4;
  if (b) {
    memcpy(destination, b->samples, bytes);
    free_.Push(b);
  } else {
    memset(destination, 0, bytes);
  }
}
