// The drive at register level: sequences of guest register accesses, each
// followed by the status byte, the byte count and the interrupt bits it must
// leave, and the reply words it must answer.  The expected values follow the
// hardware's status transitions by hand: packet command 0x58, packet taken
// 0xD0, reply 0x58, reply read 0x50, DMA end 0x50.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "gdrom_fixture.h"
#include "memory/machine_ticks.h"
#include "sh4/sh4.h"
#include "support/log_capture.h"

using namespace gdrom_test;

namespace {

// Marks a TRow field that is not checked. The checks compare against the value cast to uint32_t,
// so -1 never stands for a real expectation.
constexpr int kSkip = -1;
// MarkRam marks from 0x1000 below this address for 0x10000 bytes, which leaves 4 KB of marker
// before the destination and 60 KB after its start.
constexpr uint32_t kRam = 0x8C100000;

enum TOp { E_OUT8, E_IN8, E_OUT16, E_IN16, E_OUT32, E_IN32, E_PACKET, E_TICKS, E_POLLS, E_DISC, E_CLEAR };

// The expected status, byte count and interrupt bits are checked after the row's operation. The
// packet field is used only by E_PACKET, and E_POLLS reuses reg as the expected drive-status byte.
struct TRow {
  TOp op;
  uint32_t reg;
  uint32_t value;  // written, or expected from a read, ticks or polls to run, disc in
  int status;      // alternate status afterwards
  int byteCount;
  int irq;  // IrqBits afterwards
  std::vector<uint8_t> packet;
};

TRow Out8(uint32_t r, uint32_t v, int st = kSkip, int irq = kSkip) { return {E_OUT8, r, v, st, kSkip, irq, {}}; }
TRow In8(uint32_t r, uint32_t v, int st = kSkip, int irq = kSkip) { return {E_IN8, r, v, st, kSkip, irq, {}}; }
TRow Word(uint32_t v, int st = kSkip, int irq = kSkip) { return {E_OUT16, kGdData, v, st, kSkip, irq, {}}; }
TRow Data(uint32_t v, int st = kSkip, int irq = kSkip) { return {E_IN16, kGdData, v, st, kSkip, irq, {}}; }
TRow Out32(uint32_t r, uint32_t v, int st = kSkip, int irq = kSkip) { return {E_OUT32, r, v, st, kSkip, irq, {}}; }
TRow In32(uint32_t r, uint32_t v) { return {E_IN32, r, v, kSkip, kSkip, kSkip, {}}; }
// All three expectations must be given, though any of them may be kSkip.
TRow Packet(std::vector<uint8_t> p, int st, int bc, int irq) { return {E_PACKET, 0, 0, st, bc, irq, p}; }
TRow Ticks(uint32_t n, int st, int irq = kSkip) { return {E_TICKS, 0, n, st, kSkip, irq, {}}; }
// `n` polls, each leaving the drive-status byte `ds`.
TRow Polls(uint32_t n, uint32_t ds, int st = kSkip) { return {E_POLLS, ds, n, st, kSkip, kSkip, {}}; }
// This only sets the fake disc's flag; the drive sees the change at its next poll.
TRow Disc(bool in) { return {E_DISC, 0, in, kSkip, kSkip, kSkip, {}}; }
// The interrupt bits are checked as 0 straight after clearing.
TRow Clear() { return {E_CLEAR, 0, 0, kSkip, kSkip, 0, {}}; }

// The read packet: data type 2 (b1 0x24), `fad`, `count` sectors.
std::vector<uint8_t> ReadPacket(uint32_t fad, uint32_t count) {
  // FAD and count are big-endian over three bytes each; for example, ReadPacket(154, 4) gives
  // {0x30, 0x24, 0, 0, 154, 0, 0, 0, 0, 0, 4}. Bits above 24 are lost in the casts.
  return {0x30, 0x24, static_cast<uint8_t>(fad >> 16), static_cast<uint8_t>(fad >> 8),
          static_cast<uint8_t>(fad), 0, 0, 0, static_cast<uint8_t>(count >> 16),
          static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count)};
}

// The GD-DMA set up for `length` bytes to `address`, enabled, DMA selected.
std::vector<TRow> DmaSetUp(uint32_t address, uint32_t length) {
  // No expectations are set on these rows; the write of 1 to the error register's address comes
  // last.
  return {Out32(kGdDmaAddress, address), Out32(kGdDmaLength, length), Out32(kGdDmaEnable, 1),
          Out8(kGdError, 1)};
}

// The parts are joined in order, so shared pieces such as DmaSetUp's rows can lead a sequence.
// check runs only after every row.
struct TSequence {
  const char* name;
  std::vector<std::vector<TRow>> parts;
  // Checks after the rows (RAM contents, the disc's calls).
  std::function<void(CFakeDisc&)> check = nullptr;
  bool hasSessions = false;
};

void RunSequence(CFakeDisc& disc, const TSequence& s) {
  std::vector<TRow> rows;
  // The row numbers in the traces count through the joined list, not through each part.
  for (const auto& p : s.parts) rows.insert(rows.end(), p.begin(), p.end());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TRow& r = rows[i];
    SCOPED_TRACE(testing::Message() << s.name << ", row " << i);
    switch (r.op) {
      case E_OUT8: gdrom_test::Out8(r.reg, r.value); break;
      case E_OUT16: gdrom_test::Out16(r.reg, r.value); break;
      case E_OUT32: gdrom_test::Out32(r.reg, r.value); break;
      case E_IN8: EXPECT_EQ(gdrom_test::In8(r.reg), r.value); break;
      case E_IN16: EXPECT_EQ(gdrom_test::In16(r.reg), r.value); break;
      case E_IN32: EXPECT_EQ(gdrom_test::In32(r.reg), r.value); break;
      case E_PACKET: SendPacket(r.packet); break;
      case E_TICKS:
        for (uint32_t k = 0; k < r.value; ++k) SystemBusTick();
        break;
      case E_POLLS:
        for (uint32_t k = 0; k < r.value; ++k) {
          GdromUpdateDriveStatus();
          // An ASSERT here returns from RunSequence, which ends only this sequence; the calling
          // loop goes on with the next one.
          ASSERT_EQ(gdrom_test::In8(kGdSectorNumber), r.reg) << "poll " << k;
        }
        break;
      case E_DISC: disc.present = r.value != 0; break;
      case E_CLEAR: ClearIrqs(); break;
    }
    // The status is read through the alternate status register after every row that names one.
    if (r.status != kSkip) { EXPECT_EQ(gdrom_test::In8(kGdAltStatus), static_cast<uint32_t>(r.status)); }
    if (r.byteCount != kSkip) { EXPECT_EQ(ByteCount(), static_cast<uint32_t>(r.byteCount)); }
    if (r.irq != kSkip) { EXPECT_EQ(IrqBits(), static_cast<uint32_t>(r.irq)); }
  }
  if (s.check) s.check(disc);
}

// RAM from 0x8CFF0000 on and around kRam, filled with a marker before a
// sequence so that bytes no transfer may touch can be checked.
constexpr uint8_t kMarker = 0x5C;
// Marks the last 64 KB below 0x8D000000 and the area around kRam, the two places the DMA sequences
// write near.
void MarkRam() {
  memset(RamPointer(0x8CFF0000), kMarker, 0x10000);
  memset(RamPointer(kRam - 0x1000), kMarker, 0x10000);
}
// True only if all length bytes still hold the marker; a length of 0 gives true.
bool Marked(uint32_t address, uint32_t length) {
  const uint8_t* p = RamPointer(address);
  for (uint32_t i = 0; i < length; ++i)
    if (p[i] != kMarker) return false;
  return true;
}
// Compares only bytes.size() bytes from the address; the bytes after them are checked separately
// with Marked.
bool RamHolds(uint32_t address, const TIsoBytes& bytes) {
  return memcmp(RamPointer(address), bytes.data(), bytes.size()) == 0;
}

std::vector<TSequence> Sequences() {
  std::vector<TSequence> s;
  // Reading the alternate status keeps the interrupt bit at 1, while reading kGdStatus clears it.
  // The words come little-endian, so 0x2001 is the bytes 0x01, 0x20. The fifth word ends the phase
  // at 0x50 with a new interrupt, and a sixth read gives 0.
  s.push_back({"status reply of 10 bytes: five reads, then nothing",
               {{Packet({0x10, 0, 0, 0, 10}, 0x58, 10, 1), In8(kGdAltStatus, 0x58, 0x58, 1),
                 In8(kGdStatus, 0x58, 0x58, 0), Data(0x2001, 0x58, 0), Data(0x0101, 0x58, 0),
                 Data(0x0001, 0x58, 0), Data(0x9600, 0x58, 0), Data(0x0000, 0x50, 1),
                 Data(0, 0x50, 1), In8(kGdByteCountLow, 10), In8(kGdError, 0),
                 In8(kGdSectorCount, 0), In8(kGdDriveSelect, 0)}}});
  // The command leaves 0x51 with an interrupt. Twenty ticks change nothing, the 21st gives 0x50
  // and a second interrupt, and later ticks raise none.
  s.push_back({"ATA 0x00: CHECK until the 21st tick",
               {{Out8(kGdStatus, 0x00, 0x51, 1), Clear(), Ticks(20, 0x51, 0), Ticks(1, 0x50, 1),
                 Clear(), Ticks(30, 0x50, 0)}},
               [](CFakeDisc& d) { EXPECT_EQ(d.aborts, 1); }});
  // Sixty polls stay at 0 with status 0x50 after the disc is inserted, and the 61st reaches 0x11.
  s.push_back({"poll: no disc, then 60 polls settling, then ready",
               {{Disc(false), Polls(1, 6), Polls(3, 6), Disc(true), Polls(60, 0, 0x50),
                 Polls(1, 0x11), Polls(5, 0x11)}}});
  // The written value reads back until the next poll replaces it.
  s.push_back({"writing the sector number sets the drive-status byte",
               {{Out8(kGdSectorNumber, 0x22), In8(kGdSectorNumber, 0x22), Polls(1, 0x11)}}});
  // 4 × 2048 = 8192, so one start moves everything. The status goes from BSY (0xD0, no interrupt)
  // to 0x50 with interrupt bits 3, and the start bit reads 0 afterwards.
  s.push_back({"DMA of 4 sectors with length 8192: done in the start write",
               {DmaSetUp(kRam, 8192),
                {Packet(ReadPacket(154, 4), 0xD0, kSkip, 0), Out32(kGdDmaStart, 1, 0x50, 3),
                 In32(kGdDmaStart, 0), In32(kGdDmaLastLength, 8192)}},
               [](CFakeDisc& d) {
                 EXPECT_TRUE(RamHolds(kRam, d.Sectors(154, 4)));
                 EXPECT_TRUE(Marked(kRam - 0x1000, 0x1000));
                 EXPECT_TRUE(Marked(kRam + 8192, 0x1000));
                 EXPECT_FALSE(d.lastMode2);
               }});
  // Each start moves 4096 bytes, which is two sectors. The first start keeps 0xD0 and raises only
  // bit 1. The guest then advances the address itself, and the second start finishes with bits 3,
  // leaving sectors 150 to 153 contiguous.
  s.push_back({"DMA of 4 sectors with length 4096: two start writes",
               {DmaSetUp(kRam, 4096),
                {Packet(ReadPacket(150, 4), 0xD0, kSkip, 0), Out32(kGdDmaStart, 1, 0xD0, 2),
                 In32(kGdDmaStart, 0), Out32(kGdDmaAddress, kRam + 4096),
                 Out32(kGdDmaStart, 1, 0x50, 3), In32(kGdDmaStart, 0)}},
               [](CFakeDisc& d) {
                 EXPECT_TRUE(RamHolds(kRam, d.Sectors(150, 4)));
                 EXPECT_TRUE(Marked(kRam + 8192, 0x1000));
               }});
  // A start with nothing staged stays pending, reading 1 with no interrupt. The later packet then
  // moves the sector and completes in the same call.
  s.push_back({"DMA started before the read command: BSY until it comes, then at once",
               {{Out32(kGdDmaAddress, kRam), Out32(kGdDmaLength, 2048), Out32(kGdDmaEnable, 1),
                 Out32(kGdDmaStart, 1, 0x50, 0), In32(kGdDmaStart, 1), Out8(kGdError, 1),
                 Packet(ReadPacket(151, 1), 0x50, kSkip, 3)}},
               [](CFakeDisc& d) { EXPECT_TRUE(RamHolds(kRam, d.Sectors(151, 1))); }});
  // The fake disc is asked for 16384 sectors, which is 32 MB. Each start moves 16 MB, so the
  // second one completes, and a third start after Clear raises nothing.
  s.push_back({"read count 0x200000: staged, capped at 32 MB, two chunks of 16 MB",
               {DmaSetUp(0x8C000000, 0x1000000),
                {Packet({0x30, 0x24, 0, 0, 150, 0, 0, 0, 0x20, 0, 0}, 0xD0, kSkip, 0),
                 Out32(kGdDmaStart, 1, 0xD0, 2), Out32(kGdDmaStart, 1, 0x50, 3),
                 Clear(), Out32(kGdDmaStart, 1, 0x50, 0)}},
               [](CFakeDisc& d) { EXPECT_EQ(d.lastCount, 16384); }});
  // The length-0 chunk moves nothing but still raises bit 1. The rewritten length then carries
  // both sectors.
  s.push_back({"DMA length 0 against 2 sectors: an empty chunk, then the rest",
               {DmaSetUp(kRam, 0),
                {Packet(ReadPacket(150, 2), 0xD0, kSkip, 0), Out32(kGdDmaStart, 1, 0xD0, 2),
                 Out32(kGdDmaLength, 4096), Out32(kGdDmaStart, 1, 0x50, 3)}},
               [](CFakeDisc& d) { EXPECT_TRUE(RamHolds(kRam, d.Sectors(150, 2))); }});
  // The start bit stays at 1, the second enable write changes neither status nor interrupts, and
  // the disc is never read.
  s.push_back({"a start with no read command moves nothing and keeps the start bit",
               {{Out32(kGdDmaAddress, kRam), Out32(kGdDmaLength, 4096), Out32(kGdDmaEnable, 1),
                 Out32(kGdDmaStart, 1, 0x50, 0), In32(kGdDmaStart, 1),
                 Out32(kGdDmaEnable, 1, 0x50, 0)}},
               [](CFakeDisc& d) {
                 EXPECT_EQ(d.reads, 0);
                 EXPECT_TRUE(Marked(kRam, 4096));
               }});
  // Both the destination at 0x80000000 and the one from 0x8CFFF000 for 8192 bytes complete with
  // bits 3 and write nothing. In the third case, the first 4096-byte chunk, aimed across
  // 0x8D000000, is dropped. The second chunk then takes sectors 152 and 153 to 0x8CFFE000.
  s.push_back({"DMA destination outside RAM or crossing its end: no data, still completes",
               {DmaSetUp(0x80000000, 4096),
                {Packet(ReadPacket(150, 2), 0xD0, kSkip, 0), Out32(kGdDmaStart, 1, 0x50, 3),
                 In32(kGdDmaStart, 0), Clear(), Out32(kGdDmaAddress, 0x8CFFF000),
                 Out32(kGdDmaLength, 8192), Packet(ReadPacket(150, 4), 0xD0, kSkip, 0),
                 Out32(kGdDmaStart, 1, 0x50, 3), Clear(), Out32(kGdDmaAddress, 0x8CFFF800),
                 Out32(kGdDmaLength, 4096), Packet(ReadPacket(150, 4), 0xD0, kSkip, 0),
                 Out32(kGdDmaStart, 1, 0xD0, 2), Out32(kGdDmaAddress, 0x8CFFE000),
                 Out32(kGdDmaStart, 1, 0x50, 3)}},
               [](CFakeDisc& d) {
                 EXPECT_TRUE(Marked(0x8CFF0000, 0xE000));
                 EXPECT_TRUE(RamHolds(0x8CFFE000, d.Sectors(152, 2)));
                 EXPECT_TRUE(Marked(0x8CFFF000, 0x1000));
               }});
  // The new packet leaves the interrupt bits at 2. Only the new sectors 160 and 161 reach the
  // second address; 152 and 153 are never moved.
  s.push_back({"a new read command drops the staged sectors of the old one",
               {DmaSetUp(kRam, 4096),
                {Packet(ReadPacket(150, 4), 0xD0, kSkip, 0), Out32(kGdDmaStart, 1, 0xD0, 2),
                 Out32(kGdDmaAddress, kRam + 0x4000), Packet(ReadPacket(160, 2), 0xD0, kSkip, 2),
                 Out32(kGdDmaStart, 1, 0x50, 3)}},
               [](CFakeDisc& d) {
                 EXPECT_TRUE(RamHolds(kRam, d.Sectors(150, 2)));
                 EXPECT_TRUE(RamHolds(kRam + 0x4000, d.Sectors(160, 2)));
               }});
  // After the cancel, a fresh start only stays pending, and nothing reaches kRam + 0x4000.
  s.push_back({"ATA 0x00 cancels a staged DMA",
               {DmaSetUp(kRam, 4096),
                {Packet(ReadPacket(150, 4), 0xD0, kSkip, 0), Out32(kGdDmaStart, 1, 0xD0, 2),
                 Out8(kGdStatus, 0, 0x51, 3), Clear(), Out32(kGdDmaAddress, kRam + 0x4000),
                 Out32(kGdDmaStart, 1, 0x51, 0), In32(kGdDmaStart, 1)}},
               [](CFakeDisc&) { EXPECT_TRUE(Marked(kRam + 0x4000, 4096)); }});
  s.push_back({"101 disables of a pending DMA: the stored status bytes read 0x50",
               {DmaSetUp(kRam, 2048),
                {Packet(ReadPacket(150, 2), 0xD0, kSkip, 0), Out32(kGdDmaStart, 1, 0xD0, 2)}},
               [](CFakeDisc& d) {
                 // One hundred disables leave the stored byte alone and abort nothing; the 101st
                 // aborts once and clears dmaPending.
                 for (int i = 0; i < 100; ++i) gdrom_test::Out32(kGdDmaEnable, 0);
                 EXPECT_EQ(gdrom_test::In32(kGdStatus) & 0xFF, 0xA0u);  // the stored command byte
                 EXPECT_EQ(d.aborts, 0);
                 gdrom_test::Out32(kGdDmaEnable, 0);
                 EXPECT_EQ(gdrom_test::In32(kGdStatus) & 0xFF, 0x50u);
                 EXPECT_EQ(gdrom_test::In32(kGdAltStatus) & 0xFF, 0x50u);
                 EXPECT_EQ(gdrom_test::In8(kGdAltStatus), 0xD0u);  // the drive itself stays busy
                 EXPECT_EQ(d.aborts, 1);
                 EXPECT_FALSE(g_gdrom.dmaPending);
               }});
  // A zero length ends the command at once, with one interrupt and no data phase.
  s.push_back({"request status with b4 = 0 completes at once",
               {{Packet({0x10, 0, 0, 0, 0}, 0x50, kSkip, 1), Data(0, 0x50, 1)}}});
  s.push_back({"PIO read of 0 sectors completes at once without a read",
               {{Packet(ReadPacket(150, 0), 0x50, kSkip, 1), Data(0, 0x50)}},
               [](CFakeDisc& d) { EXPECT_EQ(d.reads, 0); }});
  // No DMA was selected, so the sectors come through the data port as PIO.
  s.push_back({"PIO read of 2 sectors: byte count 4096, 2048 words",
               {{Packet(ReadPacket(150, 2), 0x58, 4096, 1)}},
               [](CFakeDisc& d) {
                 const TIsoBytes want = d.Sectors(150, 2);
                 EXPECT_EQ(ReadReply(4096), want);
                 EXPECT_EQ(gdrom_test::In8(kGdAltStatus), 0x50u);
               }});
  // 1024 sectors is 0x200000 bytes, and the 16-bit byte count shows 0x200000 mod 65536 = 0. Status
  // stays 0x58 until the 0x100000th word is read.
  s.push_back({"PIO read of 0x200000 sectors: the 1024 that fit, byte count mod 65536",
               {{Packet(ReadPacket(150, 0x200000), 0x58, 0, 1)}},
               [](CFakeDisc& d) {
                 EXPECT_EQ(d.lastCount, 1024);
                 for (int i = 0; i < 0x100000 - 1; ++i) In16(kGdData);
                 EXPECT_EQ(gdrom_test::In8(kGdAltStatus), 0x58u);
                 In16(kGdData);
                 EXPECT_EQ(gdrom_test::In8(kGdAltStatus), 0x50u);
               }});
  // The session table is filled with 0xEE, so the zeros cannot come from it. The word 0x0001 is
  // the leading bytes 0x01, 0x00.
  s.push_back({"request session b2 = 200: zeros past the table",
               {{Packet({0x15, 0, 200, 0, 6}, 0x58, 6, 1), Data(0x0001), Data(0), Data(0, 0x50)}},
               nullptr, true});
  // From offset 30, only 2 of the 32 mode bytes remain, so the byte count is 2. The word 0x3631
  // holds 0x31, 0x36, the identification text's last two characters.
  s.push_back({"request mode b2 = 30, b4 = 10: the last two bytes",
               {{Packet({0x11, 0, 30, 0, 10}, 0x58, 2, 1), Data(0x3631, 0x50), Data(0, 0x50)}}});
  s.push_back({"request mode b2 = 32: complete without data",
               {{Packet({0x11, 0, 32, 0, 10}, 0x50, kSkip, 1), Data(0, 0x50)}}});
  // Five bytes take three words, and the third word's read ends the phase.
  s.push_back({"odd reply length: the third word ends a 5-byte reply",
               {{Packet({0x14, 0, 0, 0, 5}, 0x58, 5, 1), Data(0x0041, 0x58), Data(0x9600, 0x58),
                 Data(0xFFFF, 0x50), Data(0, 0x50)}}});
  // Words written to the data port during a reply neither use up the reply nor change the status.
  s.push_back({"writes during a reply are ignored",
               {{Packet({0x10, 0, 0, 0, 4}, 0x58, 4, 1), Word(0x1234), Word(0x5678),
                 Data(0x2001, 0x58), Word(0x9ABC), Data(0x0101, 0x50)}}});
  {
    // Set mode of 40 bytes: 20 words, the first 16 kept, the rest dropped;
    // request mode then answers the 16 words.
    std::vector<TRow> set = {Packet({0x12, 0, 0, 0, 40}, 0x58, 40, 1), Clear()};
    // For k = 0 to 18, the words are 0x1111 × (k + 1) masked to 16 bits; for example, k = 15 gives
    // 0x1110. Each leaves 0x58 and raises no interrupt.
    for (uint32_t k = 0; k < 19; ++k) set.push_back(Word(0x1111 * (k + 1) & 0xFFFF, 0x58, 0));
    // The 20th word ends the phase with status 0x10 and an interrupt.
    set.push_back(Word(0x0B0B, 0x10, 1));
    std::vector<TRow> get = {Packet({0x11, 0, 0, 0, 32}, 0x18, 32, 1)};
    for (uint32_t k = 0; k < 15; ++k) get.push_back(Data(0x1111 * (k + 1) & 0xFFFF, 0x18));
    // The 16th word, 0x1111 × 16 masked to 0x1110, is the last kept, since 16 words fill the
    // 32-byte mode area.
    get.push_back(Data(0x1111 * 16 & 0xFFFF, 0x50));
    s.push_back({"set mode of 40 bytes", {set, get}});
  }
  // The word 0xBEEF written before the cancel stays in mode bytes 0 and 1. Bytes 2 and 3 keep
  // their reset value of zero.
  s.push_back({"ATA 0x00 ends a set-mode phase: the next packet is a packet",
               {{Packet({0x12, 0, 0, 0, 8}, 0x58, 8, 1), Word(0xBEEF, 0x58),
                 Out8(kGdStatus, 0, 0x51), Packet({0x10, 0, 0, 0, 2}, 0x58, 2, kSkip),
                 Data(0x2001, 0x50), Packet({0x11, 0, 0, 0, 4}, 0x58, 4, kSkip),
                 Data(0xBEEF), Data(0x0000, 0x50)}}});
  // The cancel drops the rest of the reply, so the data port reads 0. The next request sense is
  // served as a fresh packet.
  s.push_back({"ATA 0x00 ends a PIO reply",
               {{Packet({0x10, 0, 0, 0, 10}, 0x58, 10, 1), Data(0x2001),
                 Out8(kGdStatus, 0, 0x51), Data(0, 0x51), Packet({0x13}, 0x58, 10, kSkip),
                 Data(0x00F0), Data(0), Data(0), Data(0), Data(0, 0x50)}}});
  // The drive never leaves BSY, never raises an interrupt, and offers no data.
  s.push_back({"an unsupported packet keeps BSY",
               {{Packet({0x50}, 0xD0, kSkip, 0), Data(0, 0xD0)}},
               nullptr});
  return s;
}

class GdromSequenceTest : public CGdromTest {};

TEST_F(GdromSequenceTest, EachSequenceLeavesTheExpectedRegisters) {
  for (const TSequence& s : Sequences()) {
    // Every sequence starts from a fresh drive, mode area, register file and fake disc, with RAM
    // re-marked, so no sequence depends on the one before it.
    GdromInit();
    GdromResetModeAreaForTests();
    HWRegisters::Reset();
    ClearIrqs();
    MarkRam();
    disc_ = CFakeDisc();
    // Filling the table with 0xEE lets a reply of zeros prove that bytes beyond the table were
    // never copied.
    if (s.hasSessions) memset(&disc_.session, 0xEE, sizeof disc_.session);
    disc_.hasSessions = s.hasSessions;
    RunSequence(disc_, s);
  }
}

// The drive's registers name their lines in the debug log: the data port's
// words are GDROM_DATA lines (a word at another register stays the block's
// warning), and the GD-DMA direction, enable and start writes are traced
// twice; the DMA address once.
TEST_F(GdromSequenceTest, RegistersNameTheirLogLines) {
  CLogCapture log("gdrom_log");
  ASSERT_TRUE(log.ok());
  // A packet is six words, which gives six WriteWord lines.
  SendPacket({0x00});
  In16(kGdData);
  In16(kGdStatus);
  EXPECT_EQ(log.Count("INFO::GDROM_DATA::WriteWord "), 6);
  EXPECT_EQ(log.Count("INFO::GDROM_DATA::ReadWord "), 1);
  EXPECT_EQ(log.Count("WARNING_L1::HWRegisters::ReadWord at A05F709C"), 1);
  // Only the warning line counts here, because the data port's read is logged under GDROM_DATA
  // instead.
  EXPECT_EQ(log.Count("HWRegisters::ReadWord"), 1);
  struct TRow {
    uint32_t reg;
    int lines;
  } rows[] = {{0x5F740C, 2}, {0x5F7414, 2}, {0x5F7418, 2}, {0x5F7404, 1}};
  for (const TRow& r : rows) {
    gdrom_test::Out32(r.reg, 0);
    char text[64];
    // The address is shown as reg with 0xA0000000 OR-ed in; for example, 0x5F740C prints as
    // A05F740C.
    snprintf(text, sizeof text, "WriteLong 00000000 at %08X", 0xA0000000u | r.reg);
    EXPECT_EQ(log.Count(text), r.lines) << std::hex << r.reg;
  }
}

TEST_F(GdromSequenceTest, UnsupportedPacketShowsItsCode) {
  SendPacket({0x50});
  SendPacket({0x50});
  // Every unsupported packet adds its own box, with no merging of repeats.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0], "ERROR: gd-rom command 50 not supported");
  SendPacket({0xAB});
  // The code is printed in lowercase hex.
  EXPECT_EQ(Boxes().back(), "ERROR: gd-rom command ab not supported");
}

// A direct DMA writes exactly its destination, at any offset in a page.
TEST_F(GdromSequenceTest, DirectDmaWritesOverTheWholeDestination) {
  memset(RamPointer(kRam), 0, 0x3000);
  gdrom_test::Out32(kGdDmaAddress, kRam + 0x800);
  gdrom_test::Out32(kGdDmaLength, 4096);
  gdrom_test::Out32(kGdDmaEnable, 1);
  gdrom_test::Out8(kGdError, 1);
  SendPacket(ReadPacket(150, 2));
  gdrom_test::Out32(kGdDmaStart, 1);
  EXPECT_TRUE(RamHolds(kRam + 0x800, disc_.Sectors(150, 2)));
  // The transfer ends at kRam + 0x1800, so the bytes just before and just after the destination
  // must still be 0.
  EXPECT_EQ(RamPointer(kRam)[0x7FF], 0);
  EXPECT_EQ(RamPointer(kRam)[0x1800], 0);
}

// The end of a frame polls the drive on 64 consecutive frames of every 128
// (the machine's build added the drive's frame tick).
TEST_F(GdromSequenceTest, FramesPollTheDriveOn64Of128) {
  std::unique_ptr<CSh4> cpu(new CSh4);
  // The tick counter is zeroed so that the pattern begins at a known phase, and it is restored
  // afterwards for the other tests.
  const uint32_t savedTicks = g_frameTicks;
  g_frameTicks = 0;
  std::vector<uint32_t> polled;
  for (uint32_t frame = 1; frame <= 256; ++frame) {
    // Each poll reads the TOC, so a change in tocReads marks the frames that polled.
    const int before = disc_.tocReads;
    cpu->EndOfFrame();
    if (disc_.tocReads != before) polled.push_back(frame);
  }
  g_frameTicks = savedTicks;
  std::vector<uint32_t> expected;
  for (uint32_t frame = 64; frame < 128; ++frame) expected.push_back(frame);
  for (uint32_t frame = 192; frame < 256; ++frame) expected.push_back(frame);
  EXPECT_EQ(polled, expected);
}

// The disc type in the drive-status byte: 1 when the scan of the track
// entries stops at the first (one track, or bit 30 of the first entry's
// little-endian word, bit 6 of its last byte, set), else 2.
TEST_F(GdromSequenceTest, DiscTypeFromTheTrackEntries) {
  const struct {
    uint8_t lastTrack;
    uint8_t fadLow;
    uint32_t driveStatus;
  } cases[] = {{1, 0x96, 0x11}, {2, 0x96, 0x21}, {2, 0x40, 0x11}, {5, 0x96, 0x21},
               {1, 0x40, 0x11}, {3, 0xBF, 0x21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.lastTrack) << " tracks, " << int(c.fadLow));
    disc_.lastTrack = c.lastTrack;
    disc_.firstTrack[3] = c.fadLow;
    gdrom_test::Out8(kGdSectorNumber, 0x01);  // ready, so the poll does not settle
    GdromUpdateDriveStatus();
    EXPECT_EQ(gdrom_test::In8(kGdSectorNumber), c.driveStatus);
  }
}

}  // namespace
