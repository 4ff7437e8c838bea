// One voice of the sound chip: a channel's sample data played from sound RAM
// at a fixed level and pan, stepped at its pitch, looped or stopped at its end.
//
// There are no envelopes, filters, LFO or interpolation.  A voice holds a byte
// address in sound RAM, never a host pointer: every sample byte is read at
// (start + offset) AND (2 MB - 1), so no register value can make a voice read
// outside sound RAM.
#pragma once
#include <cstdint>

// Sample formats of the channel register (bits 7-8 of its first word).
enum TSoundFormat : uint32_t {
  E_SOUND_PCM16 = 0,
  E_SOUND_PCM8 = 1,
  E_SOUND_ADPCM = 2,
  E_SOUND_ADPCM_STREAM = 3,
};

// One step of 14.18 fixed point: one sample per output frame.
constexpr uint32_t kSoundStepOne = 0x40000;

// The 4-bit ADPCM decoder of one voice.
struct TAdpcmDecoder {
  uint32_t nibbleSelect;  // 0: the low nibble comes next, 1: the high one
  float predictor;
  float stepSize;
  int32_t decodedUpTo;    // sample index of lastSample; -1 before the first
  float lastSample;
  uint32_t byteIndex;     // from the voice's start address
};

// Pitch in octaves from the octave (signed 4 bits) and the 10-bit fraction.
float PitchToOctaves(uint32_t oct, float fns);
// The 14.18 step of a pitch in octaves, clamped to 1/16..64 samples a frame.
uint32_t StepFromOctaves(float octaves);
// Level 0-255 of the total-level attenuation byte.
int32_t AttenuationToLevel(uint32_t totalLevel);

// The same two results from tables built once in the host's floating-point
// mode, so that a key-on does not depend on the guest's rounding.
// `pitchWord` holds OCT in bits 11-14 and FNS in bits 0-9.
uint32_t PitchStep(uint32_t pitchWord);
int32_t TotalLevelToLevel(uint32_t totalLevel);

// Decodes one nibble of `byte` into *out; 1 when the high nibble was used
// (the byte is done), else 0.
uint32_t AdpcmDecodeNibble(TAdpcmDecoder* d, float* out, uint32_t byte);

class CSoundVoice {
 public:
  // Starts the voice from sample 0.  `loopStart` is a sample index, negative
  // for no loop.
  void KeyOn(uint32_t start, uint32_t format, uint32_t end, int32_t loopStart,
             uint32_t step, uint32_t totalLevel, uint32_t dipan);
  void SetStep(uint32_t newStep) { step = newStep; }
  void SetLevel(uint32_t totalLevel) { level = TotalLevelToLevel(totalLevel); }
  void SetPan(uint32_t dipan);
  // Decodes the ADPCM data up to sample `target` and returns that sample.
  float DecodeAdpcmTo(int32_t target);
  // Renders n stereo frames into `out`, adding to it or storing; false when
  // n is 0.  A voice that stops inside the block leaves the rest silent.
  bool Render(uint32_t n, float* out, bool add);

  bool active = false;
  uint32_t start = 0;  // byte address in sound RAM (masked on every read)
  uint32_t format = 0;
  int32_t loopStart = -1;
  uint32_t position = 0;
  uint32_t fraction = 0;  // 18 bits
  uint32_t end = 0;
  uint32_t step = kSoundStepOne;
  int32_t level = 0;
  int32_t leftGain = 0;
  int32_t rightGain = 0;
  TAdpcmDecoder adpcm = {0, 0.0f, 127.0f, -1, 0.0f, 0};
  float lastPcm16 = 0.0f;  // replaces the word 0x8000 in 16-bit data
};
