// The on-chip register block, through the page tables as the guest reaches
// it: each register at its own width in both address ranges, the canned
// answers, the refresh counter, the port A answers and the log lines.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "memory/memory_map.h"
#include "platform/debug_log.h"
#include "sh4/mapped_io.h"
#include "sh4/sh4.h"
#include "sh4/sh4_dmac.h"
#include "sh4/sh4_intc.h"
#include "sh4/sh4_tmu.h"
#include "support/file_text.h"
#include "support/guest_runner.h"
#include "support/scratch_dir.h"

namespace {

uint32_t Load(int width, uint32_t a) {
  return width == 1 ? Read8(a) : width == 2 ? Read16(a) : Read32(a);
}
void Store(int width, uint32_t a, uint32_t v) {
  if (width == 1) Write8(a, v);
  else if (width == 2) Write16(a, v);
  else Write32(a, v);
}

class MappedIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = std::make_unique<CGuestMachine>();
    cpu_ = machine_->cpu;
    cpu_->stopCode = 0;
  }
  void TearDown() override {
    MappedIo::Reset();
    machine_.reset();
  }
  std::unique_ptr<CGuestMachine> machine_;
  CSh4* cpu_ = nullptr;
};

// (address, width and value written, width read) -> value read.  Each row
// starts from a reset block and runs three times: written and read through
// 0xFF..., through 0x1F..., and written through one, read through the other.
// A width of 0 writes nothing.
TEST_F(MappedIoTest, RegisterTable) {
  struct TRow {
    uint32_t address;
    int writeWidth;
    uint32_t value;
    int readWidth;
    uint32_t expected;
  } rows[] = {
      // Plain dword storage; other widths read 0 and drop a store.
      {0xFF000010, 4, 0x12345678, 4, 0x12345678},  // MMUCR
      {0xFF000010, 4, 0x12345678, 2, 0},
      {0xFF000010, 4, 0x12345678, 1, 0},
      {0xFF000010, 2, 0x1234, 4, 0},
      {0xFF000010, 1, 0x12, 4, 0},
      {0xFF000012, 4, 0x12345678, 4, 0},  // not a register
      {0xFF00001C, 4, 0x0000092B, 4, 0x0000092B},  // CCR
      {0xFF000028, 4, 0x00000400, 4, 0x00000400},  // INTEVT
      {0xFF000028, 4, 0x00000400, 2, 0},
      {0xFF000038, 4, 0x0000001C, 4, 0x0000001C},  // QACR0
      {0xFF00003C, 4, 0x00000010, 4, 0x00000010},  // QACR1
      // Bus state controller and port A.
      {0xFF800010, 0, 0, 4, 0x07777777},  // WCR3, fixed
      {0xFF800010, 4, 0, 4, 0x07777777},
      {0xFF800010, 0, 0, 2, 0},
      {0xFF80001C, 2, 0xA501, 2, 0},  // RTCSR: stored, reads 0
      {0xFF80001C, 2, 0xA501, 4, 0},
      {0xFF800028, 2, 0x0100, 2, 0x0101},  // RFCR: advances on the read
      {0xFF800028, 0, 0, 2, 1},
      {0xFF800028, 4, 0x0100, 2, 1},
      {0xFF800028, 0, 0, 4, 0},
      {0xFF80002C, 4, 0x0000000B, 4, 0},  // PCTRA: stored, reads 0
      {0xFF800030, 2, 0x0002, 2, 0},      // PDTRA with PCTRA 0
      // DMA controller: plain dword storage.
      {0xFFA00000, 4, 0x0C100000, 4, 0x0C100000},  // SAR0
      {0xFFA00004, 4, 0x00000004, 4, 0x00000004},  // DAR0
      {0xFFA00008, 4, 0x00000003, 4, 0x00000003},  // DMATCR0
      {0xFFA0000C, 4, 0x00001045, 4, 0x00001045},  // CHCR0
      {0xFFA00020, 4, 0x8C001000, 4, 0x8C001000},  // SAR2
      {0xFFA0003C, 4, 0x000012C1, 4, 0x000012C1},  // CHCR3
      {0xFFA0003C, 4, 0x000012C1, 2, 0},
      {0xFFA00040, 4, 0x00008201, 4, 0x00008201},  // DMAOR
      {0xFFA00044, 4, 0x00008201, 4, 0},
      // Interrupt controller: words, zero-extended.
      {0xFFD00000, 2, 0x0080, 2, 0x0080},  // ICR
      {0xFFD00004, 2, 0x1234, 2, 0x1234},  // IPRA
      {0xFFD00004, 2, 0xFFFF1234, 2, 0x1234},
      {0xFFD00004, 2, 0x1234, 4, 0},
      {0xFFD00004, 4, 0x1234, 2, 0},
      {0xFFD00004, 1, 0x12, 2, 0},
      {0xFFD00008, 2, 0x5678, 2, 0x5678},  // IPRB
      {0xFFD0000C, 2, 0x0300, 2, 0x0300},  // IPRC
      {0xFFD00010, 0, 0, 2, 0xDA74},       // IPRD after reset
      {0xFFD00010, 2, 0x1111, 2, 0x1111},
      // Timer unit.
      {0xFFD80000, 1, 0x01, 1, 0x01},  // TOCR
      {0xFFD80004, 1, 0x107, 1, 0x07},  // TSTR
      {0xFFD80004, 1, 0x07, 2, 0},
      {0xFFD80004, 2, 0x07, 1, 0},
      {0xFFD80008, 0, 0, 4, 0xFFFFFFFF},  // TCOR0 after reset
      {0xFFD8000C, 0, 0, 4, 0xFFFFFFFF},  // TCNT0
      {0xFFD80014, 0, 0, 4, 0xFFFFFFFF},  // TCOR1
      {0xFFD80018, 0, 0, 4, 0xFFFFFFFF},  // TCNT1
      {0xFFD80020, 0, 0, 4, 0xFFFFFFFF},  // TCOR2
      {0xFFD80024, 0, 0, 4, 0xFFFFFFFF},  // TCNT2
      {0xFFD80008, 4, 11250, 4, 11250},
      {0xFFD80024, 4, 77, 4, 77},
      {0xFFD8000C, 4, 77, 2, 0},
      {0xFFD80010, 0, 0, 2, 0},            // TCR0
      {0xFFD80010, 2, 0x0120, 2, 0x0020},  // UNF cleared, UNIE kept
      {0xFFD80010, 2, 0x0025, 2, 0x0025},
      {0xFFD8001C, 2, 0x01FF, 2, 0x00FF},  // TCR1
      {0xFFD80028, 2, 0xFFFF, 2, 0xFEFF},  // TCR2
      {0xFFD80010, 2, 0x0020, 4, 0},
      {0xFFD80010, 4, 0x0020, 2, 0},
      // Serial port status, fixed.
      {0xFFE80010, 0, 0, 2, 0x0062},
      {0xFFE80010, 2, 0x0000, 2, 0x0062},
      {0xFFE80010, 0, 0, 4, 0},
      // Nothing there.
      {0xFF000000, 4, 0xFFFFFFFF, 4, 0},
      {0xFFFFFFFC, 4, 0xFFFFFFFF, 4, 0},
  };
  const uint32_t kForms[3][2] = {
      {0x00000000, 0x00000000},  // 0xFF... both ways
      {0xE0000000, 0xE0000000},  // 0x1F... both ways
      {0x00000000, 0xE0000000},  // written at 0xFF..., read at 0x1F...
  };
  for (const TRow& r : rows) {
    for (const auto& form : kForms) {
      const uint32_t writeAt = r.address - form[0], readAt = r.address - form[1];
      SCOPED_TRACE(testing::Message() << std::hex << "write" << r.writeWidth * 8 << " "
                                      << r.value << " at " << writeAt << ", read"
                                      << r.readWidth * 8 << " at " << readAt);
      MappedIo::Reset();
      if (r.writeWidth) Store(r.writeWidth, writeAt, r.value);
      EXPECT_EQ(Load(r.readWidth, readAt), r.expected);
    }
  }
  // Nothing of it is an unmapped access.
  EXPECT_EQ(cpu_->stopCode, 0u);
}

// The registers the rest of the system shares land in their units' fields.
TEST_F(MappedIoTest, StorageIsTheUnitsOwn) {
  Write16(0xFFD00004, 0x1234);  // IPRA
  EXPECT_EQ(g_sh4Intc.ipra, 0x1234u);
  EXPECT_EQ(g_sh4Intc.GetPriority(0x400), 1u);
  EXPECT_EQ(g_sh4Intc.GetPriority(0x420), 2u);
  EXPECT_EQ(g_sh4Intc.GetPriority(0x440), 3u);
  Write16(0x1FD0000C, 0x0500);  // IPRC
  EXPECT_EQ(g_sh4Intc.GetPriority(0x660), 5u);

  Write32(0xFFD8001C - 8, 999);    // TCOR1
  Write32(0xFFD8001C - 4, 123);    // TCNT1
  Write16(0xFFD8001C, 0x0022);     // TCR1
  Write8(0xFFD80004, 0x02);        // TSTR
  EXPECT_EQ(g_sh4Tmu.tcor[1], 999u);
  EXPECT_EQ(g_sh4Tmu.tcnt[1], 123u);
  EXPECT_EQ(g_sh4Tmu.tcr[1], 0x22u);
  EXPECT_EQ(g_sh4Tmu.tstr, 2u);
  // The timer's own changes are what the guest reads.
  g_sh4Tmu.tcnt[1] = 5;
  g_sh4Tmu.tcr[1] |= kTcrUnf;
  EXPECT_EQ(Read32(0xFFD80018), 5u);
  EXPECT_EQ(Read16(0xFFD8001C), 0x0122u);
  // A read-modify-write of TCR clears a pending UNF.
  Write16(0xFFD8001C, Read16(0xFFD8001C));
  EXPECT_EQ(g_sh4Tmu.tcr[1], 0x22u);

  Write32(0xFFA00028, 7);  // DMATCR2
  EXPECT_EQ(g_sh4Dmac.dmatcr[2], 7u);
  Write32(0xFF000028, 0x320);
  EXPECT_EQ(g_mappedIo.intevt, 0x320u);
}

TEST_F(MappedIoTest, ResetValues) {
  Write32(0xFF00001C, 0x929);
  Write32(0xFFA00040, 1);
  Write16(0xFFD00010, 0);
  Write16(0xFF800028, 77);
  Write8(0xFFD80004, 7);
  Write32(0xFFD80008, 5);
  g_sh4Tmu.acc[0] = 9;
  g_tmuLastCycles = 12345;
  MappedIo::Reset();
  EXPECT_EQ(Read32(0xFF00001C), 0u);
  EXPECT_EQ(Read32(0xFFA00040), 0u);
  EXPECT_EQ(Read16(0xFFD00010), 0xDA74u);
  EXPECT_EQ(Read16(0xFF800028), 1u);  // counts again from 0
  EXPECT_EQ(Read8(0xFFD80004), 0u);
  EXPECT_EQ(Read32(0xFFD80008), 0xFFFFFFFFu);
  EXPECT_EQ(g_sh4Tmu.acc[0], 0u);
  EXPECT_EQ(g_tmuLastCycles, 0u);
}

// Each read advances the count; past its limit (1,024, or 512 with RTCSR's
// LMTS) it reads 0 and starts again.
TEST_F(MappedIoTest, RefreshCountSequence) {
  for (uint32_t lmts : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "LMTS " << lmts);
    MappedIo::Reset();
    Write16(0xFF80001C, 0xA500 | lmts);
    const uint32_t limit = lmts ? 512 : 1024;
    for (uint32_t i = 1; i <= limit; ++i) ASSERT_EQ(Read16(0xFF800028), i);
    EXPECT_EQ(Read16(0x1F800028), 0u);
    EXPECT_EQ(Read16(0xFF800028), 1u);
  }
  // A count written above the limit reads 0 at once; 0xFFFF wraps to 0.
  Write16(0xFF800028, 600);
  EXPECT_EQ(Read16(0xFF800028), 0u);
  Write16(0xFF800028, 0xFFFF);
  EXPECT_EQ(Read16(0xFF800028), 0u);
}

// Port A: the answer depends on the whole 32-bit PCTRA and on whether
// PDTRA holds 2.
TEST_F(MappedIoTest, PortAAnswers) {
  struct TRow {
    uint32_t pctra, pdtra, answer;
  } rows[] = {
      {0x8, 2, 3},  {0x8, 0, 3},  {0x8, 0x302, 3},
      {0xB, 2, 0},  {0xB, 0, 3},  {0xB, 0x102, 3},
      {0xC, 2, 3},  {0xC, 0, 0},  {0xC, 5, 0},
      {0x0, 2, 0},  {0x0, 0, 0},  {0x1000B, 2, 0}, {0x1000C, 2, 0}, {0xA, 2, 0},
  };
  for (const TRow& r : rows) {
    MappedIo::Reset();
    Write32(0xFF80002C, r.pctra);
    Write16(0xFF800030, r.pdtra);
    EXPECT_EQ(Read16(0xFF800030), r.answer) << std::hex << r.pctra << " " << r.pdtra;
    EXPECT_EQ(Read16(0x1F800030), r.answer);  // no state changes on the read
  }
}

// With the log on, each handler writes its line: the value, the guest
// address as given and the pc.
TEST_F(MappedIoTest, LogLines) {
  CScratchDir scratch("mapped_io_log");
  ASSERT_TRUE(scratch.ok());
  const uint8_t oldSwitch = g_logEnabled;
  const std::string path = scratch.path() + "/kk2.txt";
  LogRestart(path.c_str());
  g_logEnabled = 1;
  cpu_->pc = 0x8C0ABCDE;
  Write8(0xFFD80004, 0x103);
  Read8(0xFFD80004);
  Write16(0x1FD00004, 0xFFFF1234);
  Read16(0x1FD00004);
  Write32(0xFF00001C, 0x929);
  Read32(0xFF00001C);
  Read32(0xFFFFFFF0);
  g_logEnabled = 0;
  LogRestart();
  g_logEnabled = oldSwitch;
  EXPECT_EQ(ReadFileText(path),
            "WARNING_L1::MappedIo::WriteByte 03 at FFD80004 at 8C0ABCDE\n"
            "WARNING_L1::MappedIo::ReadByte(3) at FFD80004 at 8C0ABCDE\n"
            "WARNING_L1::MappedIo::WriteWord 1234 at 1FD00004 at 8C0ABCDE\n"
            "WARNING_L1::MappedIo::ReadWord(1234) at 1FD00004 at 8C0ABCDE\n"
            "WARNING_L1::MappedIo::WriteLong 929 at FF00001C at 8C0ABCDE\n"
            "WARNING_L1::MappedIo::ReadDword(929) at FF00001C at 8c0abcde\n"
            "WARNING_L1::MappedIo::ReadDword(0) at FFFFFFF0 at 8c0abcde\n");
}

TEST_F(MappedIoTest, LogOffWritesNothing) {
  CScratchDir scratch("mapped_io_log");
  ASSERT_TRUE(scratch.ok());
  const uint8_t oldSwitch = g_logEnabled;
  const std::string path = scratch.path() + "/kk2.txt";
  LogRestart(path.c_str());
  g_logEnabled = 0;
  for (int width : {1, 2, 4}) {
    Store(width, 0xFFD8000C, 1);
    Load(width, 0xFFD8000C);
  }
  LogRestart();
  g_logEnabled = oldSwitch;
  std::ifstream in(path);
  EXPECT_FALSE(in.good());
}

// Interrupt acceptance leaves the code in INTEVT through the real block:
// no unmapped access, and the guest reads it at either address.
TEST_F(MappedIoTest, AcceptanceWritesIntevt) {
  cpu_->sr = 0x40000000;
  cpu_->UpdateSR();
  cpu_->vbr = 0x8C000000;
  g_sh4Intc.ipra = 0x0040;  // timer channel 2 at level 4
  cpu_->RaiseInterrupt(0x440);
  cpu_->CheckInterrupts();
  EXPECT_EQ(cpu_->pc, 0x8C000600u);
  EXPECT_EQ(cpu_->stopCode, 0u);
  EXPECT_EQ(Read32(0xFF000028), 0x440u);
  EXPECT_EQ(Read32(0x1F000028), 0x440u);
}

}  // namespace
