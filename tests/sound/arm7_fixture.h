// A reset ARM7 over a cleared sound RAM, with helpers that place code and
// run it, and a recording stand-in for the sound chip's register page.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "memory/memory_map.h"
#include "sound/arm7.h"
#include "sound/arm7_bus.h"

// Sound RAM for tests that run without the memory map (which allocates its
// own when a test in the same process builds it).
inline void EnsureSoundRam() {
  static std::vector<uint8_t> ram(kWaveRamSize + 16);
  if (!g_waveRam) g_waveRam = ram.data();
  memset(g_waveRam, 0, kWaveRamSize);
}

// The sound chip's register page as the ARM7 reaches it: records every
// access; reads answer offset ^ 0xA5A5A5A5 (cut to the width); a 32-bit
// write to 0x2C00 acts as the chip's control register does.
struct TPortAccess {
  char kind;  // 'D', 'W', 'B' for reads; 'd', 'w', 'b' for writes
  uint32_t offset;
  uint32_t value;
};
extern std::vector<TPortAccess> g_portLog;
extern const TArm7SoundPort kRecordingPort;
void ResetRecordingPort();

class Arm7Test : public ::testing::Test {
 public:
  Arm7Test() : savedArm7_(g_arm7) {}
  void SetUp() override {
    EnsureSoundRam();
    ResetRecordingPort();
    g_arm7SoundPort = nullptr;
    cpu_.Init();
    cpu_.running = 1;
    // Tests call SetUp again to start afresh: the pointer to put back is the
    // one from before the fixture (see the constructor), never cpu_ itself.
    g_arm7 = &cpu_;
  }
  void TearDown() override {
    g_arm7SoundPort = nullptr;
    g_arm7 = savedArm7_;
  }

  uint32_t& R(int n) { return cpu_.regs[n]; }
  static void Put32(uint32_t a, uint32_t v) { memcpy(g_waveRam + a, &v, 4); }
  static void Put16(uint32_t a, uint16_t v) { memcpy(g_waveRam + a, &v, 2); }
  static uint32_t Get32(uint32_t a) {
    uint32_t v;
    memcpy(&v, g_waveRam + a, 4);
    return v;
  }
  // ARM words from `at`.
  static void Code(uint32_t at, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      Put32(at, w);
      at += 4;
    }
  }
  // Thumb halfwords from `at`.
  static void Thumb(uint32_t at, std::initializer_list<uint16_t> halves) {
    for (uint16_t h : halves) {
      Put16(at, h);
      at += 2;
    }
  }
  // Continue at `pc` in the given state, as a branch does.
  void Jump(uint32_t pc, bool arm = true) {
    cpu_.flags.armState = arm;
    cpu_.nextPC = pc;
    R(15) = pc + (arm ? 4 : 2);
  }
  // Executes one instruction and returns its cycles.
  uint32_t Step() {
    cpu_.Step();
    return cpu_.cycles;
  }
  uint32_t Cpsr() {
    cpu_.PackCPSR();
    return R(E_ARM7_CPSR);
  }
  void SetFlags(int n, int z, int c, int v) {
    cpu_.flags.N = n;
    cpu_.flags.Z = z;
    cpu_.flags.C = c;
    cpu_.flags.V = v;
  }
  // NZCV as bits 3-0.
  uint32_t Nzcv() const {
    const TArm7Flags& f = cpu_.flags;
    return (f.N << 3) | (f.Z << 2) | (f.C << 1) | f.V;
  }

  CArm7 cpu_;
  CArm7* savedArm7_;
};

// One instruction at 0x100 from given registers and flags (NZCV as bits
// 3-0), checked for registers, flags and cycles.
struct TCase {
  const char* text;
  uint32_t opcode;
  std::initializer_list<std::pair<int, uint32_t>> in;  // register, value
  uint32_t nzcvIn;
  std::initializer_list<std::pair<int, uint32_t>> out;
  uint32_t nzcvOut;
  uint32_t cycles;
};

inline void RunCases(Arm7Test* t, bool arm, const std::vector<TCase>& cases) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    t->SetUp();
    if (arm)
      Arm7Test::Code(0x100, {c.opcode});
    else
      Arm7Test::Thumb(0x100, {uint16_t(c.opcode)});
    t->Jump(0x100, arm);
    for (auto& r : c.in) t->cpu_.regs[r.first] = r.second;
    t->SetFlags((c.nzcvIn >> 3) & 1, (c.nzcvIn >> 2) & 1, (c.nzcvIn >> 1) & 1, c.nzcvIn & 1);
    g_arm7->Step();
    for (auto& r : c.out) EXPECT_EQ(t->cpu_.regs[r.first], r.second) << "r" << r.first;
    EXPECT_EQ(t->Nzcv(), c.nzcvOut);
    EXPECT_EQ(g_arm7->cycles, c.cycles);
  }
}
