// The sound chip's cost as multiples of real time (emulated seconds of
// sound per host second): the per-slice tick of the sound clock with no
// voice playing, then 1, 16 and 64 playing voices of each sample format
// (ADPCM also at 64 times the pitch, where each output frame decodes 64
// samples).  The aim is 64 PCM voices at 20 times real time or more.
//
//   sound_bench [--seconds N]   (emulated seconds per measurement, default 4)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memory/cpu_port.h"
#include "memory/memory_map.h"
#include "platform/sound_out.h"
#include "sound/aica.h"
#include "sound/sound_mixer.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An output that nothing drains: the mixer recycles its buffers at once.
class CNoOut : public CSoundOut {
 public:
  void SetSource(CSoundFeed* source) override { source->SetBufferFrames(kSoundBufferFrames); }
  void SetValue(uint32_t) override {}
  bool IsOpen() const override { return false; }
};

CSoundOut* MakeNoOut() { return new CNoOut; }

uint32_t g_frame = 0;
const TCpuPort kClockPort = {
    [] {}, [](uint32_t) {}, [] { return g_frame; }, [] { return 0u; }, nullptr, nullptr,
    nullptr, 0, nullptr, nullptr, nullptr};

// The sound clock alone, ticked as the CPU ticks it: 900 slices a frame.
double TickRealTime(double seconds) {
  AICA::Reset();
  const uint32_t frames = static_cast<uint32_t>(seconds * 44100 / 396.9);
  const double start = Now();
  for (uint32_t f = 0; f < frames; ++f)
    for (int s = 0; s < 900; ++s) {
      g_frame = (g_frame + 2000) % 1800000;
      AICA::Tick();
    }
  return frames * 396.9 / 44100 / (Now() - start);
}

double VoicesRealTime(uint32_t voices, uint32_t format, uint32_t step, double seconds) {
  AICA::Reset();
  for (uint32_t c = 0; c < voices; ++c)
    g_soundMixer.KeyOn(c, c * 0x7000, format, 0x20000, 0, step, c & 0x1F, c & 0x1F);
  const uint32_t frames = static_cast<uint32_t>(seconds * 44100);
  const double start = Now();
  for (uint32_t done = 0; done < frames; done += 441) g_soundMixer.Produce(441);
  return seconds / (Now() - start);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 4;
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "--seconds") == 0) seconds = atof(argv[i + 1]);
  if (MemoryMap::Init() != 0) return 1;
  g_cpuPort = &kClockPort;
  for (uint32_t i = 0; i < kWaveRamSize; ++i)
    g_waveRam[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
  AICA::SetOutputFactory(MakeNoOut, 0);

  printf("sound chip, multiples of real time (%.0f emulated seconds each)\n", seconds);
  printf("  tick alone (no voice)   %10.1f\n", TickRealTime(seconds));
  static const char* const kNames[3] = {"16-bit PCM", "8-bit PCM", "ADPCM"};
  for (uint32_t format = 0; format < 3; ++format)
    for (uint32_t voices : {1u, 16u, 64u})
      printf("  %2u voices %-12s  %10.1f\n", voices, kNames[format],
             VoicesRealTime(voices, format, kSoundStepOne, seconds));
  for (uint32_t voices : {1u, 8u, 16u, 64u})
    printf("  %2u voices ADPCM at 64x  %10.1f\n", voices,
           VoicesRealTime(voices, E_SOUND_ADPCM, 64 * kSoundStepOne, seconds / 4));
  g_soundMixer.Stop();
  return 0;
}
