// The audio output's two sides: the output device (CSoundOut) and the source
// of the samples it plays (CSoundFeed).  The sound mixer is the source; the
// host's audio device (CWaveOut) or a test's capture is the output.
#pragma once
#include <cstdint>

// Bytes of one output buffer: 441 stereo frames of two signed 16-bit
// samples (10 ms at 44,100 Hz).
constexpr uint32_t kSoundBufferFrames = 441;
constexpr uint32_t kSoundBufferBytes = kSoundBufferFrames * 4;

// Called by the output, on its own thread.
class CSoundFeed {
 public:
  // Fills one buffer: the frames per buffer set by SetBufferFrames, 4 bytes
  // each.
  virtual void FillBuffer(uint8_t* destination) = 0;
  virtual void SetBufferFrames(uint32_t frames) = 0;

 protected:
  ~CSoundFeed() = default;
};

class CSoundOut {
 public:
  virtual ~CSoundOut() = default;
  // The source to play from, then its buffer size (441 frames).
  virtual void SetSource(CSoundFeed* source) = 0;
  virtual void SetValue(uint32_t value) = 0;
  // True while something plays the buffers (a device that opened): without
  // it the mixer recycles its buffers at once instead of queueing them.
  virtual bool IsOpen() const = 0;
};
