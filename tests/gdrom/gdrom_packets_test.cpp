// The packet commands' replies, read back through the data port.  The
// expected bytes are the drive's fixed tables, written out by hand from its
// documentation (not taken from the code).
#include <gtest/gtest.h>

#include "gdrom_fixture.h"

using namespace gdrom_test;

namespace {

typedef std::vector<uint8_t> TBytes;

// Appends the parts in list order, so Concat({{1, 2}, Zeros(3)}) is five bytes; an empty list
// gives an empty vector.
TBytes Concat(std::initializer_list<TBytes> parts) {
  TBytes r;
  for (const TBytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}
// Takes the characters up to strlen, without the terminating NUL, so Text("SE") is exactly two
// bytes.
TBytes Text(const char* s) { return TBytes(s, s + strlen(s)); }
TBytes Zeros(size_t n) { return TBytes(n, 0); }

// Builds 100 bytes: a 4-byte header and then 96 zeros, which is the length the "subcode format 0"
// case asks for with b4 = 100. The offsets count from the first header byte, and all of them fall
// between 5 and 98, so each one lands inside the vector.
TBytes SubcodeFormat0() {
  TBytes r = Concat({{0x00, 0x15, 0x00, 0x64}, Zeros(96)});
  for (int offset : {5, 11, 18, 27, 46, 49, 66, 70, 71, 72, 78, 81, 82, 85, 89, 93, 95, 96, 97, 98})
    r[offset] = 0x40;
  return r;
}

// Both b4 = 10 and b4 = 200 expect these same 10 bytes, so a larger request is capped at this
// length. A request with b4 = 4 gets only the first four bytes.
const TBytes kStatus = {0x01, 0x20, 0x01, 0x01, 0x01, 0x00, 0x00, 0x96, 0x00, 0x00};
// Ten bytes and then the 22-character text make 32 bytes. With it, "mode at 10, 22 bytes" yields
// exactly the text, and "mode at 5, 2 bytes" yields bytes 5 and 6 (0xB4, 0x19).
const TBytes kModeArea = Concat({{0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x19, 0x00, 0x00, 0x08},
                                 Text("SE      Rev 6.42990316")});

// The name only labels failures; the reply must match byte for byte, and its size is also the
// expected byte count.
struct TReplyCase {
  const char* name;
  TBytes packet;
  TBytes reply;
};

class GdromPacketTest : public CGdromTest {
 protected:
  // The packet's reply: byte count, the words, and the drive idle after.
  void ExpectReply(const TReplyCase& c) {
    // The cases run in a loop through this one function, so the trace is what tells a failure's
    // case apart.
    SCOPED_TRACE(c.name);
    // Only this packet's interrupt should be seen, so any bits left over from earlier cases are
    // dropped first.
    ClearIrqs();
    SendPacket(c.packet);
    EXPECT_EQ(ByteCount(), c.reply.size());
    EXPECT_EQ(IrqBits(), 1u);
    // Before any data is read, DRQ must be set and BSY clear.
    EXPECT_EQ(In8(kGdAltStatus) & (kGdBsy | kGdDrq), kGdDrq);
    EXPECT_EQ(ReadReply(static_cast<uint32_t>(c.reply.size())), c.reply);
    // Reading the last reply byte must end the data phase: BSY and DRQ are cleared, and DRDY stays
    // set.
    EXPECT_EQ(In8(kGdAltStatus) & (kGdBsy | kGdDrq | kGdDrdy), kGdDrdy);
  }
};

TEST_F(GdromPacketTest, FixedReplies) {
  const TReplyCase cases[] = {
      {"status, b4 = 10", {0x10, 0, 0, 0, 10}, kStatus},
      {"status, b4 = 4", {0x10, 0, 0, 0, 4}, {0x01, 0x20, 0x01, 0x01}},
      {"status, b4 = 200", {0x10, 0, 0, 0, 200}, kStatus},
      {"mode area whole", {0x11, 0, 0, 0, 32}, kModeArea},
      {"mode at 10, 22 bytes: the identification", {0x11, 0, 10, 0, 22},
       Text("SE      Rev 6.42990316")},
      {"mode at 5, 2 bytes", {0x11, 0, 5, 0, 2}, {0xB4, 0x19}},
      {"sense at reset", {0x13, 0, 0, 0, 2}, Concat({{0xF0}, Zeros(9)})},
      {"subcode format 0", {0x40, 0, 0, 0, 100}, SubcodeFormat0()},
      {"subcode format 1, b4 = 14", {0x40, 1, 0, 0, 14},
       {0x00, 0x15, 0x00, 0x0E, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x96}},
      {"subcode format 1, b4 = 4", {0x40, 1, 0, 0, 4}, {0x00, 0x15, 0x00, 0x0E}},
      {"subcode format 2", {0x40, 2, 0, 0, 0xFF},
       Concat({{0x00, 0x15, 0x00, 0x18, 0x02, 0x00, 0x00, 0x00, 0x00}, Text("0000000000000"),
               {0x00, 0x00}})},
      {"subcode format 3", {0x40, 3, 0, 0, 24},
       Concat({{0x00, 0x15, 0x00, 0x18, 0x03}, Zeros(9), Text("0000000"), Zeros(3)})},
  };
  // The cases share one drive with no reset between them; only the interrupt bits are cleared for
  // each case.
  for (const TReplyCase& c : cases) ExpectReply(c);
}

TEST_F(GdromPacketTest, SetModeThenRequestMode) {
  SendPacket({0x12, 0, 0, 0, 4});
  EXPECT_EQ(ByteCount(), 4u);
  // The words arrive little-endian, so 0x3412 stores 0x12 and then 0x34 at mode-area bytes 0 and
  // 1.
  Out16(kGdData, 0x3412);
  Out16(kGdData, 0x7856);
  // Bytes 4 to 11 are still kModeArea's own, so the four-byte set mode changed nothing past byte
  // 3.
  ExpectReply({"after set mode", {0x11, 0, 0, 0, 12},
               {0x12, 0x34, 0x56, 0x78, 0x00, 0xB4, 0x19, 0x00, 0x00, 0x08, 'S', 'E'}});
}

TEST_F(GdromPacketTest, TableOfContentsAndSession) {
  CDrive::TDriveTOC toc;
  ASSERT_EQ(disc_.ReadTOCHW(&toc), 0);
  const uint8_t* t = &toc.entry[0][0];
  // The length is b3 * 256 + b4: 1 * 256 + 0x98 = 408 bytes. The reply is the fake disc's table as
  // stored, from its first entry on.
  ExpectReply({"TOC, b3/b4 = 1/0x98", {0x14, 0, 0, 1, 0x98}, TBytes(t, t + 408)});
  // With b1 = 1, the reply is not the start of the fake disc's table; eight fixed bytes are
  // expected instead.
  ExpectReply({"TOC, b4 = 8", {0x14, 1, 0, 0, 8}, {0x41, 0, 0, 0x96, 0xFF, 0xFF, 0xFF, 0xFF}});

  // A one-session disc: entry 1 the session count and the lead-out FAD.
  disc_.hasSessions = true;
  const uint8_t one[4] = {0x01, 0x00, 0x2E, 0x4C};
  const uint8_t first[4] = {0x01, 0x00, 0x00, 0x96};
  memcpy(disc_.session.entry[1], one, 4);
  memcpy(disc_.session.entry[2], first, 4);
  // Each reply begins with 0x01, 0x00, followed by the four bytes of entry b2 + 1. Here b2 = 0
  // gives entry 1, and b2 = 1 in the next case gives entry 2.
  ExpectReply({"session 0", {0x15, 0, 0, 0, 6}, {0x01, 0x00, 0x01, 0x00, 0x2E, 0x4C}});
  ExpectReply({"session 1", {0x15, 0, 1, 0, 6}, {0x01, 0x00, 0x01, 0x00, 0x00, 0x96}});
  // No session table: zeros.
  disc_.hasSessions = false;
  // Without the table, only the leading 0x01 remains and every other byte is zero.
  ExpectReply({"no session table", {0x15, 0, 0, 0, 6}, {0x01, 0, 0, 0, 0, 0}});
}

TEST_F(GdromPacketTest, ReadDataTypeSelectsMode2) {
  const struct {
    uint8_t b1;
    // Only 0x28 and 0x29 expect mode 2. They share bits 1 to 3 (value 4), while 0x2A, which
    // differs in bit 1, does not.
    bool mode2;
  } cases[] = {{0x28, true}, {0x24, false}, {0x20, false}, {0x29, true}, {0x2A, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.b1));
    // The FAD is in b2 to b4 (150 here) and the count is in b8 to b10 (1), so the reply is one
    // 2048-byte sector whichever mode is chosen.
    SendPacket({0x30, c.b1, 0, 0, 150, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(disc_.lastMode2, c.mode2);
    EXPECT_EQ(ReadReply(2048), disc_.Sectors(150, 1));
  }
}

TEST_F(GdromPacketTest, CommandsWithoutData) {
  // Play, seek (b1 = 4 pauses the audio), test unit with a disc.
  for (const TBytes& p : {TBytes{0x20}, TBytes{0x21, 4}, TBytes{0x21, 1}, TBytes{0x00}}) {
    ClearIrqs();
    SendPacket(p);
    EXPECT_EQ(In8(kGdAltStatus), 0x50u) << static_cast<int>(p[0]);
    EXPECT_EQ(IrqBits(), 1u);
  }
  // Of the four commands, only the seek with b1 = 4 counts as a pause.
  EXPECT_EQ(disc_.pauses, 1);
}

TEST_F(GdromPacketTest, NoDiscAndSettlingSense) {
  // No disc: test unit and read subcode set CHECK and the no-disc sense.
  disc_.present = false;
  GdromUpdateDriveStatus();
  // A single status update after the disc is removed is enough to put 6 in the drive-status byte.
  ASSERT_EQ(In8(kGdSectorNumber), 6u);
  SendPacket({0x00});
  // 0x51 is the completed status 0x50 with bit 0 also set.
  EXPECT_EQ(In8(kGdAltStatus), 0x51u);
  // The packet carries only its code byte, yet the whole 10-byte sense comes back. It differs from
  // the sense at reset in bytes 2 and 8.
  ExpectReply({"sense, no disc", {0x13}, {0xF0, 0, 0x02, 0, 0, 0, 0, 0, 0x3A, 0x00}});
  SendPacket({0x40, 1, 0, 0, 14});
  EXPECT_EQ(In8(kGdAltStatus), 0x51u);
  // No reply was staged, so the data port reads 0.
  EXPECT_EQ(In16(kGdData), 0u);

  // Settling: becoming ready.
  disc_.present = true;
  GdromUpdateDriveStatus();
  // The first update after the disc returns gives 0, which is not yet ready; the sequence test
  // shows 60 such polls.
  ASSERT_EQ(In8(kGdSectorNumber), 0u);
  SendPacket({0x00});
  EXPECT_EQ(In8(kGdAltStatus) & kGdCheck, kGdCheck);
  // The settling sense differs from the no-disc sense only in bytes 8 and 9.
  ExpectReply({"sense, settling", {0x13}, {0xF0, 0, 0x02, 0, 0, 0, 0, 0, 0x04, 0x01}});

  // Ready: test unit clears CHECK.
  Out8(kGdSectorNumber, 0x11);
  SendPacket({0x00});
  EXPECT_EQ(In8(kGdAltStatus) & kGdCheck, 0u);
}

TEST_F(GdromPacketTest, SubcodeFormatAbove3CompletesWithoutData) {
  SendPacket({0x40, 4, 0, 0, 24});
  // Format 4 gets no data phase; it completes at once with a single interrupt, like the commands
  // without data.
  EXPECT_EQ(In8(kGdAltStatus), 0x50u);
  EXPECT_EQ(IrqBits(), 1u);
  EXPECT_EQ(In16(kGdData), 0u);
}

}  // namespace
