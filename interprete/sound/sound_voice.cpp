// Sound voices: pitch and level tables, key-on, ADPCM decoding and the
// renderers of the three sample formats.
#include "sound/sound_voice.h"

#include <cmath>

#include "memory/memory_map.h"
#include "platform/fp_control.h"

namespace {

constexpr uint32_t kWaveMask = kWaveRamSize - 1;

inline uint32_t WaveByte(uint32_t address) { return g_waveRam[address & kWaveMask]; }

// Gains of the pan table, indexed by DIPAN AND 15.
const int32_t kPanGain[16] = {255, 196, 128, 96, 64, 48, 32, 24,
                              16,  8,   6,   4,  3,  2,  1,  0};

const float kAdpcmFactor[8] = {0.8984375f, 0.8984375f, 0.8984375f, 0.8984375f,
                               1.19921875f, 1.59765625f, 2.0f, 2.3984375f};

// Steps of every (OCT, FNS) and levels of every total level, computed once in
// the host's mode.
struct TSoundTables {
  uint32_t step[16 * 1024];
  int32_t level[256];
  TSoundTables() {
    CHostFpScope host;
    for (uint32_t oct = 0; oct < 16; ++oct)
      for (uint32_t fns = 0; fns < 1024; ++fns)
        step[oct * 1024 + fns] =
            StepFromOctaves(PitchToOctaves(oct, static_cast<float>(fns)));
    for (uint32_t tl = 0; tl < 256; ++tl) level[tl] = AttenuationToLevel(tl);
  }
};

const TSoundTables& Tables() {
  static const TSoundTables tables;
  return tables;
}

// Built at program start, in the host's mode, rather than at the first
// key-on in the middle of guest code.
[[maybe_unused]] const TSoundTables& g_buildTablesAtStart = Tables();

// The sample at `position` of each format.
template <uint32_t kFormat>
inline float Sample(CSoundVoice* v, uint32_t position) {
  if (kFormat == E_SOUND_PCM16) {
    const uint32_t a = v->start + position * 2;
    const int16_t w = static_cast<int16_t>(WaveByte(a) | WaveByte(a + 1) << 8);
    if (w != -32768) v->lastPcm16 = w;
    return v->lastPcm16;
  }
  if (kFormat == E_SOUND_PCM8)
    return static_cast<float>(static_cast<int8_t>(WaveByte(v->start + position)) * 256);
  return v->DecodeAdpcmTo(static_cast<int32_t>(position));
}

// The rendering pass of one format; the gains are taken at the start of the
// pass and again after each loop wrap.
template <uint32_t kFormat, bool kAdd>
bool RenderFormat(CSoundVoice* v, uint32_t n, float* out) {
  if (n == 0) return false;
  uint32_t remaining = n;
  for (;;) {
    const float g = v->level * 0.002f;
    const float gainL = v->leftGain * g * 0.003921569f;
    const float gainR = v->rightGain * g * 0.003921569f;
    uint32_t position = v->position;
    uint32_t fraction = v->fraction;
    const uint32_t end = v->end;
    const uint32_t step = v->step;
    while (position < end && remaining) {
      const float s = Sample<kFormat>(v, position);
      fraction += step;
      position += fraction >> 18;
      fraction &= 0x3FFFF;
      if (kAdd) {
        out[0] += gainL * s;
        out[1] += gainR * s;
      } else {
        out[0] = gainL * s;
        out[1] = gainR * s;
      }
      out += 2;
      --remaining;
    }
    v->position = position;
    v->fraction = fraction;
    if (position < end) return true;  // the block is full
    // At the end: loop, unless there is no loop or the loop would land on
    // the end again (a loop start not below the end), which stops the voice
    // instead of spinning without advancing.
    if (v->loopStart >= 0) {
      v->position = static_cast<uint32_t>(v->loopStart);
      if (v->position < end) {
        if (remaining) continue;
        return true;
      }
    }
    v->active = false;
    if (!kAdd)
      for (uint32_t i = 0; i < 2 * remaining; ++i) out[i] = 0.0f;
    return true;
  }
}

}  // namespace

float PitchToOctaves(uint32_t oct, float fns) {
  const int o = (oct & 8) ? static_cast<int>(oct & 15) - 16 : static_cast<int>(oct & 7);
  return (std::log((fns + 1024.0f) * 0.0009765625f) * 1731.234f +
          static_cast<float>(o) * 1200.0f) *
         0.00083333335f;
}

uint32_t StepFromOctaves(float octaves) {
  const float t = octaves * 12.0f;  // semitones
  const int i = static_cast<int>(t);
  float b = 7680.0f - static_cast<float>((i + 48) * 64) -
            static_cast<float>(static_cast<int>((t - static_cast<float>(i)) * 127.0f) / 2);
  if (b < 0.0f) b = 0.0f;
  if (b > 7680.0f) b = 7680.0f;
  const uint32_t freq =
      static_cast<uint32_t>(std::pow(2.0f, (4608.0f - b) / 768.0f) * 44100.0f);
  return ((freq / 44100) << 18) +
         static_cast<uint32_t>(static_cast<float>(freq % 44100) / 44100.0f * 262144.0f);
}

int32_t AttenuationToLevel(uint32_t totalLevel) {
  static const float kWeight[8] = {0.4f, 0.8f, 1.5f, 3.0f, 6.0f, 12.0f, 24.0f, 48.0f};
  float db = 0.0f;
  for (int bit = 0; bit < 8; ++bit)
    if (totalLevel & (1u << bit)) db += kWeight[bit];
  return static_cast<int32_t>(255.0f * std::pow(10.0f, -db / 20.0f));
}

uint32_t PitchStep(uint32_t pitchWord) {
  return Tables().step[((pitchWord >> 11) & 15) * 1024 + (pitchWord & 0x3FF)];
}

int32_t TotalLevelToLevel(uint32_t totalLevel) { return Tables().level[totalLevel & 0xFF]; }

uint32_t AdpcmDecodeNibble(TAdpcmDecoder* d, float* out, uint32_t byte) {
  const uint32_t nibble = (byte >> (d->nibbleSelect * 4)) & 0xF;
  float delta = d->stepSize * 0.125f;
  if (nibble & 1) delta += d->stepSize * 0.25f;
  if (nibble & 2) delta += d->stepSize * 0.5f;
  if (nibble & 4) delta += d->stepSize;
  if (nibble & 8) delta = -delta;
  float p = d->predictor + delta;
  if (p > 32767.0f) p = 32767.0f;
  if (p < -32768.0f) p = -32768.0f;
  d->predictor = p;
  float s = static_cast<float>(static_cast<int32_t>(kAdpcmFactor[nibble & 7] * d->stepSize));
  if (s < 127.0f) s = 127.0f;
  if (s > 24576.0f) s = 24576.0f;
  d->stepSize = s;
  *out = p;
  const uint32_t used = d->nibbleSelect;
  d->nibbleSelect ^= 1;
  return used;
}

void CSoundVoice::KeyOn(uint32_t startAddress, uint32_t sampleFormat, uint32_t endIndex,
                        int32_t loop, uint32_t newStep, uint32_t totalLevel,
                        uint32_t dipan) {
  step = newStep;
  SetLevel(totalLevel);
  SetPan(dipan);
  start = startAddress;
  format = sampleFormat;
  loopStart = loop;
  end = endIndex;
  position = 0;
  fraction = 0;
  lastPcm16 = 0.0f;
  active = true;
  if (format == E_SOUND_ADPCM || format == E_SOUND_ADPCM_STREAM) {
    // Format 2 continues one sample after the loop start (unsigned
    // arithmetic: 0x7FFFFFFF + 1 turns negative, no loop, without overflow).
    if (format == E_SOUND_ADPCM && loopStart != -1)
      loopStart = static_cast<int32_t>(static_cast<uint32_t>(loopStart) + 1);
    adpcm = TAdpcmDecoder{0, 0.0f, 127.0f, -1, 0.0f, 0};
  }
  // A negative loop start (bit 31 set) means no loop; a loop beyond the end
  // starts at the end.
  if (loopStart >= 0 && static_cast<uint32_t>(loopStart) > end)
    loopStart = static_cast<int32_t>(end);
}

void CSoundVoice::SetPan(uint32_t dipan) {
  leftGain = 255;
  rightGain = 255;
  if (dipan & 0x10)
    rightGain = kPanGain[dipan & 15];
  else
    leftGain = kPanGain[dipan & 15];
}

float CSoundVoice::DecodeAdpcmTo(int32_t target) {
  TAdpcmDecoder& d = adpcm;
  if (d.decodedUpTo > target) {
    // Looped back: continue decoding from the loop start with the predictor
    // and step size where the end left them.
    d.decodedUpTo = static_cast<int32_t>(static_cast<uint32_t>(loopStart) - 1);
    d.byteIndex = static_cast<uint32_t>(loopStart / 2);
    d.nibbleSelect = static_cast<uint32_t>(loopStart) & 1;
  }
  while (d.decodedUpTo < target) {
    d.byteIndex += AdpcmDecodeNibble(&d, &d.lastSample, WaveByte(start + d.byteIndex));
    ++d.decodedUpTo;
  }
  return d.lastSample;
}

bool CSoundVoice::Render(uint32_t n, float* out, bool add) {
  switch (format) {
    case E_SOUND_PCM16:
      return add ? RenderFormat<E_SOUND_PCM16, true>(this, n, out)
                 : RenderFormat<E_SOUND_PCM16, false>(this, n, out);
    case E_SOUND_PCM8:
      return add ? RenderFormat<E_SOUND_PCM8, true>(this, n, out)
                 : RenderFormat<E_SOUND_PCM8, false>(this, n, out);
    default:
      return add ? RenderFormat<E_SOUND_ADPCM, true>(this, n, out)
                 : RenderFormat<E_SOUND_ADPCM, false>(this, n, out);
  }
}
