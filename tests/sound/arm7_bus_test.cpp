// The ARM7's bus: sound RAM with its wrap at the end, the unmapped range of
// all ones, and the sound chip's page behind its port.
#include "sound/arm7_fixture.h"

namespace {

using Arm7BusTest = Arm7Test;

TEST_F(Arm7BusTest, MapReadsRamOnesAndThePort) {
  const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
  memcpy(g_waveRam, bytes, sizeof bytes);
  // Neither aligned nor rotated.
  EXPECT_EQ(Arm7ReadWord(1), 0x55443322u);
  EXPECT_EQ(Arm7ReadHalf(3), 0x5544u);
  EXPECT_EQ(Arm7ReadByte(4), 0x55u);
  struct {
    uint32_t address, word, half, byte;
  } const ones[] = {{0x200000, 0xFFFFFFFF, 0xFFFF, 0xFF},
                    {0x300000, 0xFFFFFFFF, 0xFFFF, 0xFF},
                    {0x7FFFFF, 0xFFFFFFFF, 0xFFFF, 0xFF}};
  for (const auto& c : ones) {
    EXPECT_EQ(Arm7ReadWord(c.address), c.word) << std::hex << c.address;
    EXPECT_EQ(Arm7ReadHalf(c.address), c.half) << std::hex << c.address;
    EXPECT_EQ(Arm7ReadByte(c.address), c.byte) << std::hex << c.address;
  }
  // Without a sound chip the page reads 0 and drops writes.
  EXPECT_EQ(Arm7ReadWord(0x802814), 0u);
  EXPECT_EQ(Arm7ReadHalf(0x800000), 0u);
  EXPECT_EQ(Arm7ReadByte(0x80FFFF), 0u);
  Arm7WriteWord(0x802C00, 1);
  g_arm7SoundPort = &kRecordingPort;
  EXPECT_EQ(Arm7ReadWord(0x802814), 0x2814u ^ 0xA5A5A5A5);
  EXPECT_EQ(Arm7ReadHalf(0x800002), (2u ^ 0xA5A5A5A5) & 0xFFFF);
  EXPECT_EQ(Arm7ReadByte(0x800003), (3u ^ 0xA5A5A5A5) & 0xFF);
  // A dword at the page's last bytes goes to the chip whole, at its offset.
  Arm7WriteWord(0x80FFFD, 0xCAFEF00D);
  Arm7WriteHalf(0x800010, 0x12345678);
  Arm7WriteByte(0x810000, 0x1FF);
  ASSERT_EQ(g_portLog.size(), 6u);
  EXPECT_EQ(g_portLog[3].kind, 'd');
  EXPECT_EQ(g_portLog[3].offset, 0xFFFDu);
  EXPECT_EQ(g_portLog[3].value, 0xCAFEF00Du);
  EXPECT_EQ(g_portLog[4].kind, 'w');
  EXPECT_EQ(g_portLog[4].value, 0x5678u);
  EXPECT_EQ(g_portLog[5].kind, 'b');
  EXPECT_EQ(g_portLog[5].offset, 0x10000u);
  EXPECT_EQ(g_portLog[5].value, 0xFFu);
}

TEST_F(Arm7BusTest, WritesLandWhereTheyShould) {
  Arm7WriteHalf(3, 0xBBAA);
  for (uint32_t a = 0; a < 8; ++a)
    EXPECT_EQ(g_waveRam[a], a == 3 ? 0xAA : a == 4 ? 0xBB : 0) << a;
  Arm7WriteWord(0x10, 0x44332211);
  Arm7WriteByte(0x15, 0x99);
  EXPECT_EQ(Get32(0x10), 0x44332211u);
  EXPECT_EQ(g_waveRam[0x15], 0x99);
  // The unmapped range drops writes: sound RAM keeps its bytes.
  g_arm7SoundPort = &kRecordingPort;
  Arm7WriteWord(0x400000, 0xFFFFFFFF);
  Arm7WriteWord(0x7FFFFE, 0xFFFFFFFF);
  EXPECT_TRUE(g_portLog.empty());
  for (uint32_t a = 0; a < 0x20; ++a) {
    if (a >= 0x10 && a <= 0x15) continue;
    EXPECT_EQ(g_waveRam[a], a == 3 ? 0xAA : a == 4 ? 0xBB : 0) << a;
  }
}

TEST_F(Arm7BusTest, AccessesPastTheEndOfSoundRamWrapToItsStart) {
  g_waveRam[0] = 0x01;
  g_waveRam[1] = 0x02;
  g_waveRam[2] = 0x03;
  g_waveRam[0x1FFFFE] = 0xFE;
  g_waveRam[0x1FFFFF] = 0xFF;
  EXPECT_EQ(Arm7ReadWord(0x1FFFFE), 0x0201FFFEu);
  EXPECT_EQ(Arm7ReadWord(0x1FFFFD), 0x01FFFE00u);
  EXPECT_EQ(Arm7ReadHalf(0x1FFFFF), 0x01FFu);
  EXPECT_EQ(Arm7FetchWord(0x1FFFFF), 0x030201FFu);
  EXPECT_EQ(Arm7FetchWord(0xFFFFFFFF), 0x030201FFu);
  EXPECT_EQ(Arm7FetchHalf(0x3FFFFF), 0x01FFu);
  Arm7WriteWord(0x1FFFFE, 0xA4A3A2A1);
  EXPECT_EQ(g_waveRam[0x1FFFFE], 0xA1);
  EXPECT_EQ(g_waveRam[0x1FFFFF], 0xA2);
  EXPECT_EQ(g_waveRam[0], 0xA3);
  EXPECT_EQ(g_waveRam[1], 0xA4);
  EXPECT_EQ(g_waveRam[2], 0x03);
  Arm7WriteHalf(0x1FFFFF, 0xB2B1);
  EXPECT_EQ(g_waveRam[0x1FFFFF], 0xB1);
  EXPECT_EQ(g_waveRam[0], 0xB2);
  EXPECT_EQ(g_waveRam[0x200000], 0);  // the slack after sound RAM stays clear
}

TEST_F(Arm7BusTest, TheMaskedReadAlwaysReadsSoundRam) {
  g_arm7SoundPort = &kRecordingPort;
  Put32(0x10, 0x12345678);
  EXPECT_EQ(Arm7FetchWord(0x00800010), 0x12345678u);
  EXPECT_EQ(Arm7FetchWord(0x00200010), 0x12345678u);
  EXPECT_EQ(Arm7FetchWord(0xFFE00010), 0x12345678u);
  EXPECT_TRUE(g_portLog.empty());
}

}  // namespace
