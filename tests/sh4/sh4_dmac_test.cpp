// The DMA controller's close of a transfer: the channel's registers after
// EndTransfer and the interrupt it requests.
#include <gtest/gtest.h>

#include "sh4/current_cpu_fixture.h"
#include "sh4/sh4_dmac.h"
#include "sh4/sh4_intc.h"

namespace {

class Sh4DmacTest : public CCurrentCpuTest {
 protected:
  // g_sh4Dmac is global, so it is reset before and after each test to keep channel registers from
  // leaking between tests.
  void SetUp() override {
    CCurrentCpuTest::SetUp();
    g_sh4Dmac.Reset();
  }
  void TearDown() override {
    g_sh4Dmac.Reset();
    CCurrentCpuTest::TearDown();
  }
  // Reports whether any queued interrupt request carries the given code.
  bool Requested(uint32_t code) const {
    for (const TSh4IrqRequest& q : cpu_->irqQueue)
      if (q.code == code) return true;
    return false;
  }
};

TEST_F(Sh4DmacTest, EndTransferAdvancesClosesAndInterrupts) {
  struct TCase {
    const char* text;
    uint32_t chcr;
    uint32_t iprc;
    uint32_t sarAfter;
    uint32_t chcrAfter;
    bool interrupt;
  } cases[] = {
      {"increment, 32-byte units, IE", 0x1045, 0x0100, 0x0C100060, 0x1046, true},
      {"decrement: SAR stays", 0x2045, 0x0100, 0x0C100000, 0x2046, true},
      {"TS = 5: unit 0, SAR stays", 0x1055, 0x0100, 0x0C100000, 0x1056, true},
      {"IE clear: TE set, no interrupt", 0x1041, 0x0100, 0x0C100060, 0x1042, false},
      {"IPRC 0: the request is dropped", 0x1045, 0x0000, 0x0C100060, 0x1046, false},
      {"8-byte units, DE already clear", 0x1004, 0x0F00, 0x0C100018, 0x1006, true},
      {"fixed source", 0x0035, 0x0100, 0x0C100000, 0x0036, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The queue is cleared per case so the size check counts only this case's request.
    cpu_->irqQueue.clear();
    g_sh4Intc.iprc = c.iprc;
    g_sh4Dmac.sar[2] = 0x0C100000;
    g_sh4Dmac.dar[2] = 0x12345678;
    g_sh4Dmac.dmatcr[2] = 3;
    g_sh4Dmac.chcr[2] = c.chcr;
    // In every case DAR stays and DMATCR drops to 0; CHCR clears bit 0 and sets bit 1, e.g. 0x1045
    // becomes 0x1046. An incrementing SAR advances by count × unit: 3 × 32 bytes gives 0x0C100060.
    g_sh4Dmac.EndTransfer(2);
    EXPECT_EQ(g_sh4Dmac.sar[2], c.sarAfter);
    EXPECT_EQ(g_sh4Dmac.dar[2], 0x12345678u);
    EXPECT_EQ(g_sh4Dmac.dmatcr[2], 0u);
    EXPECT_EQ(g_sh4Dmac.chcr[2], c.chcrAfter);
    EXPECT_EQ(Requested(0x680), c.interrupt);
    EXPECT_EQ(cpu_->irqQueue.size(), c.interrupt ? 1u : 0u);
  }
}

TEST_F(Sh4DmacTest, ChannelsKeepApartAndQueriesReadTheirFields) {
  g_sh4Intc.iprc = 0x0100;
  g_sh4Dmac.chcr[0] = 0x1015;  // TS 1: bytes
  g_sh4Dmac.sar[0] = 0x100;
  g_sh4Dmac.dmatcr[0] = 5;
  g_sh4Dmac.chcr[3] = 0x3031;  // TS 3: dwords, SM 3
  EXPECT_EQ(g_sh4Dmac.FirstEnabledChannel(), 0);
  EXPECT_EQ(g_sh4Dmac.SourceMode(3), 3u);
  // Unit size in bytes for each TS value 0 to 7; 5 to 7 give 0, so SAR does not move.
  const uint32_t units[8] = {8, 1, 2, 4, 32, 0, 0, 0};
  for (uint32_t ts = 0; ts < 8; ++ts) {
    g_sh4Dmac.chcr[1] = ts << 4;
    EXPECT_EQ(g_sh4Dmac.UnitSize(1), units[ts]) << "TS " << ts;
  }
  // Channel 0 moves 5 one-byte units, so SAR goes from 0x100 to 0x105, and it raises code 0x640
  // where channel 2 raised 0x680.
  g_sh4Dmac.EndTransfer(0);
  EXPECT_EQ(g_sh4Dmac.sar[0], 0x105u);
  // Channel 0 is no longer enabled after ending, so the first enabled channel is now 3, whose CHCR
  // 0x3031 has bit 0 set.
  EXPECT_EQ(g_sh4Dmac.FirstEnabledChannel(), 3);
  EXPECT_TRUE(Requested(0x640));
  g_sh4Dmac.chcr[3] = 0;
  EXPECT_EQ(g_sh4Dmac.FirstEnabledChannel(), -1);
}

}  // namespace
