// The sound chip's register store, its effects, and the sound clock.
#include "sound/aica.h"

#include "sound/arm7.h"
#include "sound/arm7_bus.h"

#include <cstring>

#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/frame_timing.h"
#include "memory/hw_registers.h"
#include "platform/debug_log.h"
#include "platform/fp_control.h"
#include "platform/wave_out.h"
#include "sound/sound_mixer.h"

uint8_t g_aicaRegs[kAicaRegSize];
uint32_t g_aicaClockBase = 0;
double g_aicaSampleAcc = 0.0;
double g_aicaTimerAcc[3] = {0.0, 0.0, 0.0};

namespace {

AICA::TSoundOutFactory g_outputFactory = nullptr;
uint32_t g_rateMode = 1;

// Samples per SH-4 cycle: 44,100 per 200,000,000.
constexpr double kSamplesPerCycle = 0.0002205;
// The mixer runs once this many samples are due.
constexpr uint32_t kMinProduce = 128;
constexpr uint32_t kChannelRegsEnd = 0x1FFC;

// Little-endian access of `size` bytes; bytes past the store read 0 and
// are not written.
uint32_t Load(uint32_t offset, uint32_t size) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < size; ++i)
    if (offset < kAicaRegSize && i < kAicaRegSize - offset)
      v |= static_cast<uint32_t>(g_aicaRegs[offset + i]) << (8 * i);
  return v;
}

void Store(uint32_t offset, uint32_t value, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i)
    if (offset < kAicaRegSize && i < kAicaRegSize - offset)
      g_aicaRegs[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t Reg(uint32_t offset) { return Load(offset, 4); }
inline void SetReg(uint32_t offset, uint32_t value) { Store(offset, value, 4); }

// The low 16 bits of the selected channel's play position, 0 when it is not
// playing.
uint32_t PlayPosition() {
  const CSoundVoice& v = g_soundMixer.Voice((Reg(kAicaPositionSelect) >> 8) & 0x3F);
  return v.active ? v.position & 0xFFFF : 0;
}

// The interrupt registers' effects, shared by every width.
void InterruptEffects(uint32_t offset, uint32_t value) {
  if (offset == kAicaMcire) {
    const uint32_t pending = Reg(kAicaMcipd) & ~value;
    SetReg(kAicaMcipd, pending);
    // No enabled request left: withdraw the SH-4's sound interrupt.
    if ((pending & Reg(kAicaMcieb)) == 0)
      if (uint8_t* status = HWRegisters::ShadowPointer(kAsicStatus1))
        status[0] &= static_cast<uint8_t>(~(1u << (E_ASIC_AICA & 0xFF)));
  }
  if (offset == kAicaScire) SetReg(kAicaScipd, Reg(kAicaScipd) & ~value);
  if (offset == kAicaMcipd && (value & Reg(kAicaMcieb) & 0x20))
    RaiseAsicInterrupt(E_ASIC_AICA);
}

// A narrow write: stored, and the channel's effects applied only when the
// dword that holds it changed.
void WriteNarrow(uint32_t offset, uint32_t value, uint32_t size) {
  InterruptEffects(offset, value);
  if (offset >= kAicaRegSize) return;
  const uint32_t word = offset & ~3u;
  const uint32_t old = Reg(word);
  Store(offset, value, size);
  if (Reg(word) != old) AICA::ApplyChannelRegister(word);
}

CSoundOut* OpenWaveOut() {
  CWaveOut* out = new CWaveOut;
  out->Open();  // a device that does not open leaves the emulation silent
  return out;
}

}  // namespace

namespace AICA {

uint32_t ReadDword(uint32_t offset) {
  return offset == kAicaPlayPosition ? PlayPosition() : Load(offset, 4);
}

uint32_t ReadWord(uint32_t offset) {
  return offset == kAicaPlayPosition ? PlayPosition() : Load(offset, 2);
}

uint32_t ReadByte(uint32_t offset) {
  if (offset == kAicaPlayPosition) return PlayPosition() & 0xFF;
  if (offset == kAicaPlayPosition + 1) return PlayPosition() >> 8;
  return Load(offset, 1);
}

void WriteDword(uint32_t offset, uint32_t value) {
  InterruptEffects(offset, value);
  if (offset == kAicaArmControl) {
    // Bit 0 holds the ARM7 in reset.  A change stops and resets it, or
    // releases it; a release also restarts the sound clock's count from the
    // CPU's current cycle.  A reset asked for by the ARM7's own store takes
    // effect when that instruction ends.
    if ((value ^ Reg(kAicaArmControl)) & 1) {
      if (g_arm7) g_arm7->running = (value & 1) ? 0 : 1;
      if (value & 1) {
        if (g_arm7) g_arm7->Reset();
      } else {
        g_aicaClockBase = CpuFrameCycles();
      }
    }
    LogPrintf("WARNING_L1::AICA::WriteDword %04X at %08X", value, kAicaArmControl);
  }
  Store(offset, value, 4);
  ApplyChannelRegister(offset);
}

void WriteWord(uint32_t offset, uint32_t value) { WriteNarrow(offset, value & 0xFFFF, 2); }

void WriteByte(uint32_t offset, uint32_t value) { WriteNarrow(offset, value & 0xFF, 1); }

void ApplyChannelRegister(uint32_t offset) {
  if (offset > kChannelRegsEnd) return;
  const uint32_t c = offset / 0x80;
  const uint32_t base = c * 0x80;
  switch (offset % 0x80) {
    case 0x00:
    case 0x04: {
      const uint32_t word0 = Reg(base);
      if (!(word0 & 0x4000)) {
        g_soundMixer.KeyOff(c);
        break;
      }
      const uint32_t start = (word0 & 0x3F) << 16 | (Reg(base + 4) & 0xFFFF);
      const int32_t loop = (word0 & 0x200) ? static_cast<int32_t>(Reg(base + 8)) : -1;
      g_soundMixer.KeyOn(c, start, (word0 >> 7) & 3, Reg(base + 0x0C), loop,
                         PitchStep(Reg(base + 0x18)), g_aicaRegs[base + 0x29],
                         Reg(base + 0x24) & 0x1F);
      break;
    }
    case 0x18:
      g_soundMixer.SetPitch(c, PitchStep(Reg(base + 0x18)));
      break;
    case 0x24:
      g_soundMixer.SetPan(c, Reg(base + 0x24) & 0x1F);
      break;
    case 0x28:
      g_soundMixer.SetLevel(c, g_aicaRegs[base + 0x29]);
      break;
    default:
      break;
  }
}

namespace {

// The register page as the ARM7's bus sees it from 0x800000.
const TArm7SoundPort kArm7Port = {ReadDword, ReadWord, ReadByte,
                                  WriteDword, WriteWord, WriteByte};

}  // namespace

void Init() {
  g_arm7SoundPort = &kArm7Port;
  RegisterRegisters();
  Reset();
}

void RegisterRegisters() {
  MemoryMap::RegisterDeviceRegion(&AicaRegisterPage::kHandlers, 0x00700000, 0x0070FFFF);
  MemoryMap::RegisterDeviceRegion(&AicaRegisterPage::kHandlers, 0xA0700000, 0xA070FFFF);
}

int Reset() {
  memset(g_aicaRegs, 0, sizeof g_aicaRegs);
  SetReg(kAicaScieb, 0x40);
  for (uint32_t c = 0; c < kSoundVoices; ++c) g_soundMixer.KeyOff(c);
  g_aicaClockBase = CpuFrameCycles() % kFrameCycles;
  g_aicaSampleAcc = 0.0;
  for (double& acc : g_aicaTimerAcc) acc = 0.0;
  CSoundOut* out = g_outputFactory ? g_outputFactory() : OpenWaveOut();
  const int result = g_soundMixer.Start(out, g_rateMode);
  if (result == 0) out->SetSource(&g_soundFeed);
  return result;
}

void SetOutputFactory(TSoundOutFactory factory, uint32_t rateMode) {
  g_outputFactory = factory;
  g_rateMode = factory ? rateMode : 1;
}

void Tick() {
  AdvanceTime();
  SetReg(kAicaBusy, 0x100);
}

void AdvanceTime() {
  // The clock's arithmetic in the host's rounding, not the guest's.
  CHostFpScope host;
  const uint32_t now = CpuFrameCycles();
  const uint32_t delta =
      now >= g_aicaClockBase ? now - g_aicaClockBase : now + kFrameCycles - g_aicaClockBase;
  const double rate = g_soundMixer.RateMode() == 1 ? g_soundMixer.RateFactor() : 1.0;
  const double samples = delta * rate * kSamplesPerCycle;
  g_aicaSampleAcc += samples;
  const uint32_t n = static_cast<uint32_t>(g_aicaSampleAcc);
  if (n >= kMinProduce) {
    g_soundMixer.Produce(n);
    g_aicaSampleAcc -= n;
  }
  for (uint32_t t = 0; t < 3; ++t) {
    g_aicaTimerAcc[t] += samples;
    const uint32_t k = static_cast<uint32_t>(g_aicaTimerAcc[t]);
    if (k != 0) {
      const uint32_t leftover = StepTimer(k, kAicaTimerA + 4 * t, 0x40u << t);
      g_aicaTimerAcc[t] = g_aicaTimerAcc[t] - k + leftover;
    }
  }
  g_aicaClockBase += delta;
  if (g_aicaClockBase >= kFrameCycles) g_aicaClockBase -= kFrameCycles;
}

uint32_t StepTimer(uint32_t k, uint32_t offset, uint32_t bit) {
  const uint32_t old = Reg(offset);
  const uint32_t sum = (old & 0xFF) + k;
  uint32_t count = sum;
  uint32_t leftover = 0;
  if (sum >= 256) {
    SetReg(kAicaScipd, Reg(kAicaScipd) | bit);
    SetReg(kAicaMcipd, Reg(kAicaMcipd) | bit);
    // The ARM7's FIQ, with its reason in 0x2D00.
    if (bit & Reg(kAicaScieb)) {
      if (g_arm7) g_arm7->RaiseFIQ();
      SetReg(kAicaFiqReason, 2);
    }
    if (bit & Reg(kAicaMcieb)) RaiseAsicInterrupt(E_ASIC_AICA);
    count = 0;
    leftover = sum & 0xFF;
  }
  SetReg(offset, (old & 0x00FFFF00) | count);
  return leftover;
}

}  // namespace AICA

namespace AicaRegisterPage {
namespace {
inline uint32_t Offset(uint32_t address) { return PhysicalAddress(address) & 0xFFFF; }
}  // namespace
MEMORY_READ_HANDLER(ReadDword) { return AICA::ReadDword(Offset(address)); }
MEMORY_READ_HANDLER(ReadWord) { return AICA::ReadWord(Offset(address)); }
MEMORY_READ_HANDLER(ReadByte) { return AICA::ReadByte(Offset(address)); }
MEMORY_WRITE_HANDLER(WriteLong) { AICA::WriteDword(Offset(address), value); }
MEMORY_WRITE_HANDLER(WriteWord) { AICA::WriteWord(Offset(address), value); }
MEMORY_WRITE_HANDLER(WriteByte) { AICA::WriteByte(Offset(address), value); }
const TRegionHandlers kHandlers = {WriteLong, WriteWord, WriteByte,
                                   ReadDword, ReadWord,  ReadByte};
}  // namespace AicaRegisterPage
