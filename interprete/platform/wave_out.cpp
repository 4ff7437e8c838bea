// The sound output over SDL2's audio device, in the pull model: SDL's audio
// thread asks for each 10 ms buffer when the device needs it, so the depth of
// the mixer's ready queue tells the emulation how far ahead it is.
#include "platform/wave_out.h"

#include <algorithm>
#include <cstring>

#include "platform/fp_control.h"

int CWaveOut::Open() {
  if (open_) Close();
  open_ = true;
  source_.store(nullptr);
  stop_.store(false);
  stagingPos_ = stagingEnd_ = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Close();
    return 1;
  }
  audioSubsystem_ = true;
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = 44100;
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = kSoundBufferFrames;
  want.callback = &CWaveOut::WaveOutCallback;
  want.userdata = this;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts and rebuffers, so each call asks for
  // exactly one buffer of 1,764 bytes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    Close();
    return 1;
  }
  SDL_PauseAudioDevice(device_, 0);
  return 0;
}

void CWaveOut::Close() {
  if (!open_) return;
  stop_.store(true);
  // Returns once the audio thread has ended: no callback runs after it.
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (audioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioSubsystem_ = false;
  open_ = false;
}

void CWaveOut::SetSource(CSoundFeed* source) {
  // The buffer size first: the audio thread may use the source at once.
  source->SetBufferFrames(kSoundBufferFrames);
  source_.store(source);
}

void SDLCALL CWaveOut::WaveOutCallback(void* self, Uint8* stream, int length) {
  // The host's rounding, whatever thread SDL runs this on.
  CHostFpScope host;
  // SDL does not clear the stream: silence wherever nothing is copied.
  memset(stream, 0, static_cast<size_t>(length));
  static_cast<CWaveOut*>(self)->Fill(stream, static_cast<uint32_t>(length));
}

void CWaveOut::Fill(uint8_t* stream, uint32_t length) {
  CSoundFeed* source = source_.load();
  if (stop_.load() || !source) return;
  while (length > 0) {
    if (stagingPos_ == stagingEnd_) {
      if (length >= kSoundBufferBytes) {
        source->FillBuffer(stream);
        stream += kSoundBufferBytes;
        length -= kSoundBufferBytes;
        continue;
      }
      memset(staging_, 0, sizeof staging_);
      source->FillBuffer(staging_);
      stagingPos_ = 0;
      stagingEnd_ = kSoundBufferBytes;
    }
    const uint32_t n = std::min(length, stagingEnd_ - stagingPos_);
    memcpy(stream, staging_ + stagingPos_, n);
    stagingPos_ += n;
    stream += n;
    length -= n;
  }
}
