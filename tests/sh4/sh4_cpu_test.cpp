// The CPU object: power-on state, register banks, SR and FPSCR bookkeeping,
// interrupt requests across a reset, and the fixed layout generated code
// relies on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <ostream>
#include <memory>
#include <new>
#include <vector>

#include "platform/fp_control.h"
#include "sh4/sh4.h"
#include "support/sh4_power_on.h"

namespace {

class Sh4CpuTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMxcsr(0x1F80); }
  // A reset loads the guest's round-to-zero mode into the host MXCSR.
  void TearDown() override { SetMxcsr(0x1F80); }
};

// The power-on state, field by field: the registers, the host's SSE
// control word loaded with the guest's image, and the object's own counters
// and flags.
void ExpectPowerOnState(const CSh4& c) {
  ExpectPowerOnRegisters(c);
  EXPECT_EQ(GetMxcsr(), 0x7F80u);
  const uint32_t zeros[] = {c.frameCycles, c.jumpTarget, c.sliceCycles, c.scratch0,
                            c.scratch1,    c.delayTarget, c.stopCode,   c.frameCount};
  for (size_t i = 0; i < sizeof zeros / sizeof zeros[0]; ++i)
    EXPECT_EQ(zeros[i], 0u) << "field #" << i << " of the zero list";
  EXPECT_EQ(c.handlerAccess, 0);
  EXPECT_EQ(c.irqPending, 0);
}

// Every register field set to something non-zero.
void Scribble(CSh4* c) {
  for (int i = 0; i < 16; ++i) {
    c->r[i] = 0x1000 + i;
    c->fr[i] = 0x2000 + i;
    c->xf[i] = 0x3000 + i;
  }
  for (int i = 0; i < 8; ++i) c->rBank[i] = 0x4000 + i;
  c->pc = c->gbr = c->ssr = c->spc = c->sgr = c->vbr = c->pr = c->dbr = 0x55;
  c->macl = c->mach = c->fpul = c->frameCycles = c->jumpTarget = 0x66;
  c->sliceCycles = c->scratch0 = c->scratch1 = c->delayTarget = 0x77;
  c->stopCode = 3;
  c->frameCount = 99;
  c->sr = 0x00000301;
  c->t = 1;
  c->gprBank = 0;
  c->fpscr = 0x00200000;  // FR set
  c->fprBank = 1;
  c->sleeping = c->handlerAccess = c->irqPending = c->delayPending = 1;
  c->mxcsrImage = 0x1F80;
}

TEST_F(Sh4CpuTest, InitFromGarbageGivesPowerOnState) {
  // The object's memory is not cleared before construction.
  alignas(16) static unsigned char storage[sizeof(CSh4)];
  memset(storage, 0xA5, sizeof storage);
  CSh4* c = new (storage) CSh4;
  EXPECT_EQ(c->initialised, 0);
  EXPECT_TRUE(c->irqQueue.empty());
  EXPECT_EQ(c->Init(), 0);
  EXPECT_EQ(c->initialised, 1);
  ExpectPowerOnState(*c);
  EXPECT_TRUE(c->irqQueue.empty());
  c->~CSh4();
  EXPECT_EQ(c->initialised, 0);
}

TEST_F(Sh4CpuTest, ResetRestoresPowerOnStateAndKeepsTables) {
  std::unique_ptr<CSh4> c(new CSh4);
  c->Init();
  Scribble(c.get());
  Sh4Handler marker = reinterpret_cast<Sh4Handler>(0x1234);
  Sh4Handler saved = c->handlers[E_SH4_MOV_W_ST_DISP];
  c->handlers[E_SH4_MOV_W_ST_DISP] = marker;
  uint8_t slot = c->decodeTable[0x0009];
  c->decodeTable[0x0009] = E_SH4_RTS;
  SetMxcsr(0x1F80);

  c->Reset();
  ExpectPowerOnState(*c);
  EXPECT_EQ(c->initialised, 1);
  EXPECT_EQ(c->handlers[E_SH4_MOV_W_ST_DISP], marker);
  EXPECT_EQ(c->decodeTable[0x0009], E_SH4_RTS);
  c->handlers[E_SH4_MOV_W_ST_DISP] = saved;
  c->decodeTable[0x0009] = slot;
}

TEST_F(Sh4CpuTest, ResetKeepsQueuedInterruptsAndLeavesNoneAnnounced) {
  std::unique_ptr<CSh4> c(new CSh4);
  c->Init();
  c->irqQueue.push_back({0x400, 12});
  c->irqQueue.push_back({0x640, 3});
  c->irqPending = 1;
  c->Reset();
  ASSERT_EQ(c->irqQueue.size(), 2u);
  EXPECT_EQ(c->irqQueue.front().code, 0x400u);
  EXPECT_EQ(c->irqQueue.front().level, 12u);
  EXPECT_EQ(c->irqQueue.back().code, 0x640u);
  EXPECT_EQ(c->irqQueue.back().level, 3u);
  EXPECT_EQ(c->irqPending, 0);
  // Any later SR write offers the queued requests again.
  c->UpdateSR();
  EXPECT_EQ(c->irqPending, 1);
}

TEST_F(Sh4CpuTest, SrWriteWithEmptyQueueAnnouncesNothing) {
  std::unique_ptr<CSh4> c(new CSh4);
  c->Init();
  c->sr = 0x40000000;
  c->UpdateSR();
  EXPECT_EQ(c->irqPending, 0);
}

// --- register banks ---------------------------------------------------------

struct TBankCase {
  uint32_t startBank;  // 1: MD = 1, RB = 1 (the reset state); 0: MD = 1, RB = 0
  uint32_t md, rb;
  uint32_t bank;       // the bank selected after the write
  bool swaps;          // R0-R7 exchanged with the other bank
};

void PrintTo(const TBankCase& k, std::ostream* os) {
  *os << "bank " << k.startBank << ", MD " << k.md << ", RB " << k.rb;
}

// Only privileged mode with RB = 1 selects bank 1.
const TBankCase kBankCases[] = {
    {1, 0, 0, 0, true},  {1, 0, 1, 0, true},  {1, 1, 0, 0, true},
    {1, 1, 1, 1, false}, {0, 0, 0, 0, false}, {0, 0, 1, 0, false},
    {0, 1, 0, 0, false}, {0, 1, 1, 1, true},
};

class Sh4Banks : public Sh4CpuTest,
                 public ::testing::WithParamInterface<TBankCase> {};

TEST_P(Sh4Banks, SrWriteSwapsExactlyWhenBankChanges) {
  const TBankCase& k = GetParam();
  std::unique_ptr<CSh4> c(new CSh4);
  c->Init();
  if (k.startBank == 0) {
    c->sr = 0x400000F0;
    c->UpdateSR();
    ASSERT_EQ(c->gprBank, 0u);
  }
  uint32_t active[8], other[8], high[8];
  for (int i = 0; i < 8; ++i) {
    c->r[i] = active[i] = 0xA0 + i;
    c->rBank[i] = other[i] = 0xB0 + i;
    c->r[8 + i] = high[i] = 0xC0 + i;
  }
  // T, S, Q and M set as well: no bit of SR is masked.
  const uint32_t value = (k.md << 30) | (k.rb << 29) | 0x000003F3;
  for (int write = 0; write < 2; ++write) {
    c->sr = value;
    c->UpdateSR();
    EXPECT_EQ(c->gprBank, k.bank);
    EXPECT_EQ(c->sr, value);
    EXPECT_EQ(c->t, 1u);
    for (int i = 0; i < 8; ++i) {
      // The second write of the same value swaps nothing more.
      EXPECT_EQ(c->r[i], k.swaps ? other[i] : active[i]) << "R" << i << " write " << write;
      EXPECT_EQ(c->rBank[i], k.swaps ? active[i] : other[i]) << "bank R" << i;
      EXPECT_EQ(c->r[8 + i], high[i]) << "R" << 8 + i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    MdRb, Sh4Banks, ::testing::ValuesIn(kBankCases),
    [](const ::testing::TestParamInfo<TBankCase>& info) {
      const TBankCase& k = info.param;
      return "from" + std::to_string(k.startBank) + "_md" + std::to_string(k.md) +
             "_rb" + std::to_string(k.rb);
    });

TEST_F(Sh4CpuTest, FrToggledTwiceIsTheIdentity) {
  std::unique_ptr<CSh4> c(new CSh4);
  c->Init();
  uint32_t f[16], x[16];
  for (int i = 0; i < 16; ++i) {
    c->fr[i] = f[i] = 0x3F800000 + i;
    c->xf[i] = x[i] = 0x40000000 + i;
  }
  c->fpscr ^= 1u << 21;  // FRCHG
  c->UpdateFPSCR();
  EXPECT_EQ(c->fprBank, 1u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(c->fr[i], x[i]);
    EXPECT_EQ(c->xf[i], f[i]);
  }
  // FR written with the value it already has: no exchange.
  c->UpdateFPSCR();
  EXPECT_EQ(c->fr[0], x[0]);
  c->fpscr ^= 1u << 21;
  c->UpdateFPSCR();
  EXPECT_EQ(c->fprBank, 0u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(c->fr[i], f[i]);
    EXPECT_EQ(c->xf[i], x[i]);
  }
  EXPECT_EQ(c->FloatRegAddress(5), &c->fr[5]);
}

TEST_F(Sh4CpuTest, MergeTIntoSrTouchesOnlyBitZero) {
  CSh4 c;
  const struct {
    uint32_t sr, t, merged;
  } cases[] = {{0x700000F0, 1, 0x700000F1},
               {0x700000F1, 0, 0x700000F0},
               {0xFFFFFFFE, 1, 0xFFFFFFFF},
               {0x00000001, 1, 0x00000001}};
  for (const auto& k : cases) {
    c.sr = k.sr;
    c.t = k.t;
    c.MergeTIntoSR();
    EXPECT_EQ(c.sr, k.merged) << std::hex << k.sr << " t " << k.t;
    EXPECT_EQ(c.t, k.t);
  }
}

TEST_F(Sh4CpuTest, FpscrModeBits) {
  CSh4 c;
  c.fpscr = 0x00100000;
  EXPECT_EQ(c.GetFpscrSZ(), 1u);
  EXPECT_EQ(c.GetFpscrPR(), 0u);
  c.fpscr = 0x00080000;
  EXPECT_EQ(c.GetFpscrSZ(), 0u);
  EXPECT_EQ(c.GetFpscrPR(), 1u);
}

// Without a pending delayed branch, or outside the system-call vectors, or
// with the system-call emulation off, SetPC only sets pc.
TEST_F(Sh4CpuTest, SetPcOnlySetsPcOutsideSystemCalls) {
  std::unique_ptr<CSh4> c(new CSh4);
  c->Init();
  const uint8_t savedHle = g_biosHle;
  const struct {
    uint32_t address;
    uint8_t delay, hle;
  } cases[] = {{0x8C0000B0, 0, 1}, {0x8C000100, 1, 1}, {0x8C0000B0, 1, 0},
               {0x8C010000, 1, 1}};
  for (const auto& k : cases) {
    c->r[4] = 0x1111;
    c->delayPending = k.delay;
    g_biosHle = k.hle;
    c->SetPC(k.address);
    EXPECT_EQ(c->pc, k.address);
    EXPECT_EQ(c->r[4], 0x1111u);
  }
  g_biosHle = savedHle;
}

// --- layout -----------------------------------------------------------------

TEST_F(Sh4CpuTest, LayoutIsFixedAndAligned) {
  std::unique_ptr<CSh4> c(new CSh4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c.get()) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c->r) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c->rBank) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c->fr) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c->xf) % 16, 0u);
  for (size_t o : {offsetof(TSh4State, r), offsetof(TSh4State, rBank),
                   offsetof(TSh4State, fr), offsetof(TSh4State, xf)})
    EXPECT_EQ(o % 16, 0u);

  // The state's fields in their fixed order; generated code addresses each
  // one.
  const size_t order[] = {
      offsetof(TSh4State, r),           offsetof(TSh4State, rBank),
      offsetof(TSh4State, fr),          offsetof(TSh4State, xf),
      offsetof(TSh4State, pc),          offsetof(TSh4State, gbr),
      offsetof(TSh4State, sr),          offsetof(TSh4State, ssr),
      offsetof(TSh4State, spc),         offsetof(TSh4State, sgr),
      offsetof(TSh4State, vbr),         offsetof(TSh4State, pr),
      offsetof(TSh4State, dbr),         offsetof(TSh4State, macl),
      offsetof(TSh4State, mach),        offsetof(TSh4State, fpul),
      offsetof(TSh4State, fpscr),       offsetof(TSh4State, gprBank),
      offsetof(TSh4State, fprBank),     offsetof(TSh4State, t),
      offsetof(TSh4State, frameCycles), offsetof(TSh4State, jumpTarget),
      offsetof(TSh4State, sliceCycles), offsetof(TSh4State, scratch0),
      offsetof(TSh4State, scratch1),    offsetof(TSh4State, sleeping),
      offsetof(TSh4State, handlerAccess), offsetof(TSh4State, irqPending),
      offsetof(TSh4State, delayTarget), offsetof(TSh4State, delayPending),
      offsetof(TSh4State, mxcsrImage),  offsetof(TSh4State, stopCode),
      offsetof(TSh4State, frameCount)};
  for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
    EXPECT_LT(order[i - 1], order[i]) << "field #" << i << " out of order";
  EXPECT_EQ(offsetof(TSh4State, rBank) - offsetof(TSh4State, r), 64u);
  EXPECT_EQ(offsetof(TSh4State, fr) - offsetof(TSh4State, rBank), 32u);
  EXPECT_EQ(offsetof(TSh4State, xf) - offsetof(TSh4State, fr), 64u);

  // What a reset keeps lies outside the state, which a reset assigns whole.
  const uint8_t* state = reinterpret_cast<const uint8_t*>(static_cast<TSh4State*>(c.get()));
  for (const void* kept : {static_cast<const void*>(c->handlers),
                           static_cast<const void*>(&c->initialised),
                           static_cast<const void*>(c->decodeTable),
                           static_cast<const void*>(&c->irqQueue)}) {
    const uint8_t* p = static_cast<const uint8_t*>(kept);
    EXPECT_TRUE(p < state || p >= state + sizeof(TSh4State));
  }
}

}  // namespace
