// Maple transfer lists built in main RAM, answered by the emulated
// controllers and memory card: the answer table, the list walk's bounds,
// replies that do not fit in RAM, and memory-card round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "maple/maple_bus.h"
#include "maple/pad_condition.h"
#include "memory/asic_interrupts.h"
#include "memory/device_ram_writes.h"
#include "memory/hw_registers.h"
#include "memory/memory_test_support.h"

namespace {

constexpr uint32_t kList = 0x8C100000;
constexpr uint32_t kReply = 0x8C200000;
constexpr uint32_t kFill = 0xCCCCCCCC;
constexpr uint32_t kMapleEndBit = 1u << 12;

uint32_t Header(uint8_t command, uint8_t recipient, uint8_t sender, uint8_t length) {
  return command | recipient << 8 | sender << 16 | static_cast<uint32_t>(length) << 24;
}

// An entry of a transfer list.
std::vector<uint32_t> Entry(uint32_t port, uint32_t reply, uint32_t header,
                            const std::vector<uint32_t>& data, bool last = true) {
  std::vector<uint32_t> e = {static_cast<uint32_t>(data.size()) | port << 16 | (last ? 1u << 31 : 0),
                             reply, header};
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

uint32_t Location(uint32_t block, uint32_t phase = 0, uint32_t partition = 0) {
  return partition | phase << 8 | (block >> 8 & 0xFF) << 16 | (block & 0xFF) << 24;
}

class MapleBusTest : public TempWorkingDirectory {
 protected:
  void SetUp() override {
    TempWorkingDirectory::SetUp();
    InitMemoryMap();
    Maple::RegisterRegisters();
    ResetPadConditions();
    for (uint32_t i = 0; i < kMemoryCardSize; ++i)
      g_memoryCardImage[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  }
  void TearDown() override {
    ResetPadConditions();
    TempWorkingDirectory::TearDown();
  }
  static void Put(uint32_t address, const std::vector<uint32_t>& words) {
    memcpy(RamPointer(address), words.data(), words.size() * 4);
  }
  static std::vector<uint32_t> Get(uint32_t address, size_t count) {
    std::vector<uint32_t> w(count);
    memcpy(w.data(), RamPointer(address), count * 4);
    return w;
  }
  static void FillReply(uint32_t address, size_t words) {
    Put(address, std::vector<uint32_t>(words, kFill));
  }
  // Starts the list at `list` through the guest's register writes; returns
  // whether the end-of-transfer interrupt was raised.
  static bool Run(uint32_t list) {
    HWRegisters::RawWriteLong(kAsicStatus0, 0);
    HWRegisters::WriteLong(0xA05F6C04, list & 0x1FFFFFFF);
    HWRegisters::WriteLong(0xA05F6C18, 1);
    return (HWRegisters::RawReadDword(kAsicStatus0) & kMapleEndBit) != 0;
  }
};

std::vector<uint32_t> InfoWords(bool card) {
  TMapleDeviceInfo info;
  if (card)
    FillMemoryCardDeviceInfo(&info);
  else
    FillControllerDeviceInfo(&info);
  std::vector<uint32_t> w(28);
  memcpy(w.data(), &info, sizeof info);
  return w;
}

TEST(MapleDeviceInfo, TextsAndFieldsAreByteExact) {
  TMapleDeviceInfo info;
  FillControllerDeviceInfo(&info);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&info);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 18), 30),
            "Dreamcast Controller          ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 48), 60),
            "Produced By or Under License From SEGA ENTERPRISES,LTD.     ");
  const uint8_t head[18] = {0, 0, 0, 1, 0, 0x0F, 0x06, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0};
  EXPECT_EQ(memcmp(b, head, 18), 0);
  EXPECT_EQ(b[108] | b[109] << 8, 0xAE01);
  EXPECT_EQ(b[110] | b[111] << 8, 0xF401);
  FillMemoryCardDeviceInfo(&info);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 18), 30),
            "VISUAL MEMORY                 ");
  const uint8_t cardHead[8] = {0, 0, 0, 2, 0, 0x0F, 0x11, 0};
  EXPECT_EQ(memcmp(b, cardHead, 8), 0);
  EXPECT_EQ(b[108] | b[109] << 8, 0x7C00);
  EXPECT_EQ(b[110] | b[111] << 8, 0x8200);
}

// Every row of the answer table: one frame in a one-entry list.
TEST_F(MapleBusTest, AnswerTable) {
  g_padCondition[0] = {0xFFFB, 0x11, 0x22, 0x33, 0x44, 0x80, 0x80};
  g_padCondition[1] = {0xFDFF, 0x55, 0x66, 0x77, 0x88, 0x80, 0x80};
  const std::vector<uint32_t> pad0 = {0x2211FFFB, 0x80804433};
  const std::vector<uint32_t> pad1 = {0x6655FDFF, 0x80808877};
  auto with = [](std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  std::vector<uint32_t> block3(128), block255(128);
  memcpy(block3.data(), g_memoryCardImage + 3 * 512, 512);
  memcpy(block255.data(), g_memoryCardImage + 255 * 512, 512);
  const uint32_t media[6] = {0x000000FF, 0x00FE00FF, 0x00FD0001, 0x0000000D, 0x001F00C8,
                             0xCCCC0000};
  struct TCase {
    const char* what;
    uint32_t port;
    uint32_t header;
    std::vector<uint32_t> data;
    std::vector<uint32_t> reply;
  } cases[] = {
      {"device request, port 0 controller", 0, Header(1, 0x20, 0, 0), {},
       with({0x1C210005}, InfoWords(false))},
      {"device request, port 0 card", 0, Header(1, 0x01, 0, 0), {},
       with({0x1C010005}, InfoWords(true))},
      {"device request, port 1 controller", 1, Header(1, 0x60, 0x40, 0), {},
       with({0x1C604005}, InfoWords(false))},
      {"device request, port 0 unit 2", 0, Header(1, 0x02, 0, 0), {}, {0xFFFFFFFF}},
      {"device request, port 2", 2, Header(1, 0xA0, 0x80, 0), {}, {0xFFFFFFFF}},
      {"device request, port 1 addressed as port 0", 1, Header(1, 0x20, 0, 0), {}, {0xFFFFFFFF}},
      {"condition, port 0", 0, Header(9, 0x20, 0, 1), {0x01000000},
       with({0x03210008, 0x01000000}, pad0)},
      {"condition, port 1", 1, Header(9, 0x60, 0x40, 1), {0x01000000},
       with({0x03604008, 0x01000000}, pad1)},
      {"condition, n = 2", 0, Header(9, 0x20, 0, 2), {0x01000000, 0}, {0xFFFFFFFF}},
      {"condition, card function", 1, Header(9, 0x60, 0x40, 1), {0x02000000}, {0xFFFFFFFF}},
      {"condition, port 2", 2, Header(9, 0x20, 0, 2), {0x01000000, 0}, {0x000000FE}},
      {"condition, port 3", 3, Header(9, 0xE0, 0xC0, 1), {0x01000000}, {0x000000FE}},
      {"condition, to the card", 0, Header(9, 0x01, 0, 1), {0x01000000}, {0x000000FE}},
      {"media info", 0, Header(10, 0x01, 0, 1), {0x02000000},
       with({0x07010008, 0x02000000}, std::vector<uint32_t>(media, media + 6))},
      {"media info, port 1", 1, Header(10, 0x01, 0, 1), {0x02000000}, {0xFFFFFFFF}},
      {"block read 3", 0, Header(11, 0x01, 0, 2), {0x02000000, Location(3, 2, 1)},
       with({0x82010008, 0x02000000, Location(3, 2, 1)}, block3)},
      {"block read 255", 0, Header(11, 0x01, 0, 2), {0x02000000, Location(255)},
       with({0x82010008, 0x02000000, Location(255)}, block255)},
      {"block read 256", 0, Header(11, 0x01, 0, 2), {0x02000000, Location(256)}, {0xFFFFFFFF}},
      {"block read, controller address", 0, Header(11, 0x20, 0, 2), {0x02000000, Location(3)},
       {0xFFFFFFFF}},
      {"block complete", 0, Header(13, 0x01, 0, 2), {0x02000000, Location(3)}, {0x00010007}},
      {"block complete, port 1", 1, Header(13, 0x01, 0, 2), {0x02000000, Location(3)},
       {0xFFFFFFFF}},
      {"unknown command", 0, Header(14, 0x20, 0, 0), {}, {0xFFFFFFFF}},
      {"command 0", 0, Header(0, 0x20, 0, 0), {}, {0xFFFFFFFF}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    FillReply(kReply, 140);
    Put(kList, Entry(c.port, kReply, c.header, c.data));
    EXPECT_TRUE(Run(kList));
    EXPECT_EQ(Get(kReply, c.reply.size()), c.reply);
    EXPECT_EQ(Get(kReply + 4 * c.reply.size(), 1)[0], kFill) << "one word too many";
  }
}

TEST_F(MapleBusTest, ControllerNameAtReplyByte22) {
  Put(kList, Entry(0, kReply | 0x1F, Header(1, 0x20, 0, 0), {}));
  EXPECT_TRUE(Run(kList));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(RamPointer(kReply + 22)), 20),
            "Dreamcast Controller");
}

// Several entries: a pattern entry is one word, the reply addresses drop
// their low five bits, the walk ends after bit 31.
TEST_F(MapleBusTest, WalkFollowsLengthsPatternsAndTheLastBit) {
  std::vector<uint32_t> list = {0x00000700};  // pattern 7, bit 31 clear
  auto a = Entry(0, kReply + 0x13, Header(1, 0x02, 0, 0), {}, false);
  auto b = Entry(1, kReply + 0x100, Header(9, 0x60, 0x40, 1), {0x01000000}, false);
  auto c = Entry(2, kReply + 0x200, Header(1, 0xA0, 0x80, 0), {});
  auto d = Entry(3, kReply + 0x300, Header(1, 0xE0, 0xC0, 0), {});  // after the end
  for (auto* e : {&a, &b, &c, &d}) list.insert(list.end(), e->begin(), e->end());
  for (uint32_t off : {0u, 0x100u, 0x200u, 0x300u}) FillReply(kReply + off, 8);
  Put(kList, list);
  EXPECT_TRUE(Run(kList));
  EXPECT_EQ(Get(kReply, 1)[0], 0xFFFFFFFF);
  EXPECT_EQ(Get(kReply + 0x100, 1)[0], 0x03604008);
  EXPECT_EQ(Get(kReply + 0x200, 1)[0], 0xFFFFFFFF);
  EXPECT_EQ(Get(kReply + 0x300, 1)[0], kFill);

  // A pattern entry with bit 31 set ends the walk.
  FillReply(kReply, 8);
  list = {0x80000300};
  list.insert(list.end(), a.begin(), a.end());
  Put(kList, list);
  EXPECT_TRUE(Run(kList));
  EXPECT_EQ(Get(kReply, 1)[0], kFill);
}

// A list without an end is answered as far as a full bus reaches: 4 ports
// of a main device and 5 units make 24 entries (pattern entries count too);
// the 25th gets no reply, and the end interrupt still comes.
TEST_F(MapleBusTest, WalkStopsAfterAFullBusOfEntries) {
  for (const uint32_t patterns : {0u, 3u}) {
    SCOPED_TRACE(patterns);
    std::vector<uint32_t> list(patterns, 0x00000100);
    for (uint32_t i = 0; i < 40; ++i) {
      auto e = Entry(0, kReply + 0x20 * i, Header(1, 0x02, 0, 0), {}, false);
      list.insert(list.end(), e.begin(), e.end());
    }
    FillReply(kReply, 8 * 40);
    Put(kList, list);
    EXPECT_TRUE(Run(kList));
    const uint32_t answered = 24 - patterns;
    for (uint32_t i = 0; i < 40; ++i)
      EXPECT_EQ(Get(kReply + 0x20 * i, 1)[0], i < answered ? 0xFFFFFFFFu : kFill) << i;
  }
}

TEST_F(MapleBusTest, ListBounds) {
  // Not in RAM: nothing, no interrupt.
  for (uint32_t start : {0x00000000u, 0x05000000u, 0x10000000u}) {
    SCOPED_TRACE(start);
    EXPECT_FALSE(Run(start));
  }
  // Entries without bit 31 up to the end of RAM: the walk ends there (the
  // last entry would need more words than remain), interrupt raised.
  const uint32_t end = 0x8CFFFFF0;  // 16 bytes before the end
  memset(RamPointer(kList), 0, 0x1000);
  Put(end, {0x00000001, kReply, Header(1, 0x20, 0, 0), 0});  // 16 bytes: fits
  FillReply(kReply, 30);
  EXPECT_TRUE(Run(end));
  EXPECT_EQ(Get(kReply, 1)[0], 0x1C210005);
  FillReply(kReply, 30);
  Put(end, {0x00000002, kReply, Header(1, 0x20, 0, 0), 0});  // 20 bytes: does not
  EXPECT_TRUE(Run(end));
  EXPECT_EQ(Get(kReply, 1)[0], kFill);
  // A list of zero words runs to the end of RAM without wrapping.
  memset(RamPointer(0x8C000000) + 0xF00000, 0, 0x100000);
  EXPECT_TRUE(Run(0x8CF00000));
  // A pattern walk up to the last word of RAM.
  std::vector<uint32_t> patterns(0x40, 0x00000100);
  Put(0x8D000000 - 0x100, patterns);
  EXPECT_TRUE(Run(0x8D000000 - 0x100));
}

TEST_F(MapleBusTest, RepliesOnlyWhenWhollyInRam) {
  std::vector<uint32_t> list;
  // The device info needs 116 bytes; 96 remain.
  auto a = Entry(0, 0x8CFFFFA0, Header(1, 0x20, 0, 0), {}, false);
  // Outside RAM: nothing written, the walk goes on.
  auto b = Entry(0, 0x00000000, Header(1, 0x20, 0, 0), {}, false);
  auto c = Entry(0, kReply, Header(1, 0x02, 0, 0), {});
  for (auto* e : {&a, &b, &c}) list.insert(list.end(), e->begin(), e->end());
  FillReply(0x8CFFFFA0, 24);
  FillReply(kReply, 4);
  Put(kList, list);
  EXPECT_TRUE(Run(kList));
  EXPECT_EQ(Get(0x8CFFFFA0, 24), std::vector<uint32_t>(24, kFill));
  EXPECT_EQ(Get(kReply, 1)[0], 0xFFFFFFFF);
  // A four-byte answer fits in the last 32 bytes.
  Put(kList, Entry(0, 0x8CFFFFE0, Header(1, 0x02, 0, 0), {}));
  EXPECT_TRUE(Run(kList));
  EXPECT_EQ(Get(0x8CFFFFE0, 1)[0], 0xFFFFFFFF);
}

// Every reply written to RAM is reported (code compiled from those bytes is
// stale); a reply that does not fit writes and reports nothing.
std::vector<std::pair<uint32_t, uint32_t>> g_ramWrites;
void RecordRamWrite(uint32_t address, uint32_t length) { g_ramWrites.push_back({address, length}); }

TEST_F(MapleBusTest, RepliesInRamAreReportedAsDeviceWrites) {
  g_ramWrites.clear();
  SetRamWrittenHook(RecordRamWrite);
  std::vector<uint32_t> list;
  auto a = Entry(0, 0x8CFFFFA0, Header(1, 0x20, 0, 0), {}, false);  // does not fit
  auto b = Entry(0, kReply, Header(1, 0x20, 0, 0), {}, false);      // device info, 116 bytes
  auto c = Entry(0, kReply + 0x100, Header(1, 0x02, 0, 0), {});     // no device: 4 bytes
  for (auto* e : {&a, &b, &c}) list.insert(list.end(), e->begin(), e->end());
  Put(kList, list);
  EXPECT_TRUE(Run(kList));
  SetRamWrittenHook(nullptr);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{kReply, 116}, {kReply + 0x100, 4}};
  EXPECT_EQ(g_ramWrites, expected);
}

TEST_F(MapleBusTest, BlockWrites) {
  std::vector<uint8_t> before(g_memoryCardImage, g_memoryCardImage + kMemoryCardSize);
  auto payload = [](uint32_t words, uint32_t seed) {
    std::vector<uint32_t> w(words);
    for (uint32_t i = 0; i < words; ++i) w[i] = seed * 0x01010101u + i * 0x00100010u;
    return w;
  };
  auto write = [&](uint32_t location, uint32_t n, const std::vector<uint32_t>& data) {
    std::vector<uint32_t> frame = {0x02000000, location};
    frame.insert(frame.end(), data.begin(), data.end());
    FillReply(kReply, 2);
    Put(kList, Entry(0, kReply, Header(12, 0x01, 0, static_cast<uint8_t>(n)), frame));
    EXPECT_TRUE(Run(kList));
    return Get(kReply, 1)[0];
  };
  // n = 34 stores 128 bytes at the block's first byte.
  auto a = payload(32, 1);
  EXPECT_EQ(write(Location(5), 34, a), 0x00010007u);
  EXPECT_EQ(memcmp(g_memoryCardImage + 5 * 512, a.data(), 128), 0);
  EXPECT_EQ(memcmp(g_memoryCardImage + 5 * 512 + 128, before.data() + 5 * 512 + 128, 384), 0);
  // Four phases of 128 bytes fill a whole block, read back in one piece.
  std::vector<uint32_t> whole;
  for (uint32_t phase = 0; phase < 4; ++phase) {
    auto part = payload(32, 10 + phase);
    EXPECT_EQ(write(Location(200, phase), 34, part), 0x00010007u);
    whole.insert(whole.end(), part.begin(), part.end());
  }
  FillReply(kReply, 140);
  Put(kList, Entry(0, kReply, Header(11, 0x01, 0, 2), {0x02000000, Location(200)}));
  EXPECT_TRUE(Run(kList));
  EXPECT_EQ(Get(kReply + 12, 128), whole);
  // A whole block at phase 0, and the last block.
  auto full = payload(128, 30);
  EXPECT_EQ(write(Location(255), 130, full), 0x00010007u);
  EXPECT_EQ(memcmp(g_memoryCardImage + 255 * 512, full.data(), 512), 0);

  // Refused, nothing stored: n < 2, block 256, a phase past the block's end,
  // more than a block.
  std::vector<uint8_t> after(g_memoryCardImage, g_memoryCardImage + kMemoryCardSize);
  EXPECT_EQ(write(Location(7), 1, {}), 0xFFFFFFFFu);
  EXPECT_EQ(write(Location(7), 0, {}), 0xFFFFFFFFu);
  EXPECT_EQ(write(Location(256), 34, payload(32, 2)), 0xFFFFFFFFu);
  EXPECT_EQ(write(Location(0xFFFF), 34, payload(32, 2)), 0xFFFFFFFFu);
  EXPECT_EQ(write(Location(7, 4), 34, payload(32, 2)), 0xFFFFFFFFu);
  EXPECT_EQ(write(Location(7, 1), 130, payload(128, 2)), 0xFFFFFFFFu);
  EXPECT_EQ(write(Location(7), 131, payload(129, 2)), 0xFFFFFFFFu);
  EXPECT_EQ(write(Location(7), 255, payload(253, 2)), 0xFFFFFFFFu);
  EXPECT_EQ(std::vector<uint8_t>(g_memoryCardImage, g_memoryCardImage + kMemoryCardSize), after);
}

// A write frame whose length byte claims more words than the list holds
// before the end of RAM stores nothing.
TEST_F(MapleBusTest, WriteFrameRunningPastRamStoresNothing) {
  std::vector<uint8_t> before(g_memoryCardImage, g_memoryCardImage + kMemoryCardSize);
  const uint32_t at = 0x8D000000 - 16;
  Put(at, {0x80000001, kReply, Header(12, 0x01, 0, 130), 0x02000000});
  FillReply(kReply, 2);
  EXPECT_TRUE(Run(at));
  EXPECT_EQ(Get(kReply, 1)[0], 0xFFFFFFFF);
  FillReply(kReply, 2);
  Put(at - 4, {0x80000002, kReply, Header(12, 0x01, 0, 130), 0x02000000, Location(1)});
  EXPECT_TRUE(Run(at - 4));
  EXPECT_EQ(Get(kReply, 1)[0], 0xFFFFFFFF);
  EXPECT_EQ(std::vector<uint8_t>(g_memoryCardImage, g_memoryCardImage + kMemoryCardSize), before);
}

// Random lists at the end of RAM, with frames of every command and reply
// addresses near the end as well: every walk ends, raises its interrupt,
// and stays inside the guest memories (the sanitizer builds check the
// host side).
TEST_F(MapleBusTest, RandomListsNearTheEndOfRam) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const uint32_t area = 0x8D000000 - 0x4000;
  const uint8_t commands[] = {1, 9, 10, 11, 12, 13, 14, 0};
  const uint8_t recipients[] = {0x20, 0x01, 0x60, 0x02, 0xA0};
  for (int round = 0; round < 300; ++round) {
    std::vector<uint32_t> words(0x1000);
    for (size_t i = 0; i < words.size(); ++i) {
      switch (next() % 4) {
        case 0:  // an entry's first word
          words[i] = (next() % 140) | (next() % 8 == 0 ? (next() % 8) << 8 : 0) |
                     (next() % 4) << 16 | (next() % 16 == 0 ? 1u << 31 : 0);
          break;
        case 1:  // a reply address, often near the end
          words[i] = next() % 2 ? 0x0CFFFF00 + (next() % 0x100) : next();
          break;
        case 2:  // a frame header
          words[i] = commands[next() % 8] | recipients[next() % 5] << 8 | (next() % 2 ? 0x40u : 0) << 16 |
                     (next() % 256) << 24;
          break;
        default:
          words[i] = next() % 2 ? Location(next() % 300, next() % 8) : next();
          break;
      }
    }
    Put(area, words);
    const uint32_t start = area + 4 * (next() % 0x1000);
    ASSERT_TRUE(Run(start)) << round;
  }
}

// Written blocks reach "vms.bin" and come back with the next machine.
TEST_F(MapleBusTest, CardRoundTripThroughVmsBin) {
  std::vector<uint32_t> data(128);
  for (uint32_t i = 0; i < 128; ++i) data[i] = 0xA5000000u + i;
  std::vector<uint32_t> frame = {0x02000000, Location(17)};
  frame.insert(frame.end(), data.begin(), data.end());
  Put(kList, Entry(0, kReply, Header(12, 0x01, 0, 130), frame));
  EXPECT_TRUE(Run(kList));
  ASSERT_EQ(MemoryMap::SaveMemoryCard(), 0);
  memset(g_memoryCardImage, 0, kMemoryCardSize);
  InitMemoryMap();
  Maple::RegisterRegisters();
  FillReply(kReply, 140);
  Put(kList, Entry(0, kReply, Header(11, 0x01, 0, 2), {0x02000000, Location(17)}));
  EXPECT_TRUE(Run(kList));
  EXPECT_EQ(Get(kReply + 12, 128), data);
}

}  // namespace
