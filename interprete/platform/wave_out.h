// The host's audio device as the sound output: 44,100 Hz, 16-bit stereo,
// pulled by SDL's audio thread in buffers of 441 frames from the source.
//
// Shared with the audio thread: the source and the stop flag (atomics).  The
// callback always fills the whole stream, with silence where the source gave
// nothing.  Close (and the destructor) waits for the audio thread to finish.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/sound_out.h"

class CWaveOut : public CSoundOut {
 public:
  ~CWaveOut() override { Close(); }
  // Opens the default device; 0 on success, 1 on failure (no device, no
  // report: the emulation then runs silent).
  int Open();
  void Close();
  void SetSource(CSoundFeed* source) override;
  void SetValue(uint32_t value) override { value_ = value; }
  bool IsOpen() const override { return device_ != 0; }

 private:
  static void SDLCALL WaveOutCallback(void* self, Uint8* stream, int length);
  void Fill(uint8_t* stream, uint32_t length);

  bool open_ = false;
  bool audioSubsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::atomic<CSoundFeed*> source_{nullptr};
  std::atomic<bool> stop_{false};
  uint32_t value_ = 0;
  // A buffer the device took only part of: the rest starts the next call.
  uint8_t staging_[kSoundBufferBytes];
  uint32_t stagingPos_ = 0;
  uint32_t stagingEnd_ = 0;
};
