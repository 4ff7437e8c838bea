// The system-call emulation called directly: R4-R7 and PR in; R0, pc and
// guest memory out, for every service and every rejection.
#include <gtest/gtest.h>

#include <cstring>

#include "disc_fixtures.h"
#include "gdrom/drive_file.h"
#include "gdrom/system_bios.h"
#include "memory/memory_map.h"
#include "recompiler/recompiler.h"
#include "support/guest_runner.h"
#include "support/scratch_dir.h"

using namespace disc_test;

namespace {

constexpr uint32_t kReturn = 0x8C012340;
constexpr uint32_t kBuffer = 0x8C100000;
constexpr uint32_t kUntouched = 0xCCCCCCCCu;
constexpr uint32_t kFailed = 0xFFFFFFFFu;
// The last 4 bytes of RAM: a range of 8 from here runs past its end.
constexpr uint32_t kRamTail = 0x8CFFFFFC;

class SystemBiosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemBIOS::ResetForTests();
    for (uint32_t i = 0; i < kFlashSize; ++i) g_flashRom[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    memset(RamPointer(kBuffer), 0xCC, 0x10000);
    memset(RamPointer(kRamTail), 0xCC, 4);
    g_drive = nullptr;
  }
  void TearDown() override {
    g_drive = nullptr;
    SystemBIOS::ResetForTests();
  }
  // Calls the vector with R4-R7; PR = kReturn, R0 = a marker.
  uint32_t Call(uint32_t pc, uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
    CSh4* cpu = machine_.cpu;
    cpu->r[0] = 0x5A5A5A5A;
    cpu->r[4] = r4;
    cpu->r[5] = r5;
    cpu->r[6] = r6;
    cpu->r[7] = r7;
    cpu->pr = kReturn;
    cpu->pc = pc;
    moved_ = SystemBIOS::Call(pc);
    return cpu->r[0];
  }
  uint32_t Word(uint32_t address) const {
    uint32_t v;
    memcpy(&v, RamPointer(address), 4);
    return v;
  }
  void SetWord(uint32_t address, uint32_t v) { memcpy(RamPointer(address), &v, 4); }
  uint32_t Pc() const { return machine_.cpu->pc; }

  CGuestMachine machine_;
  uint32_t moved_ = 0;
};

TEST_F(SystemBiosTest, SystemInformation) {
  const uint32_t results[] = {0, 0, 0, 0x8C000068, 0x5A5A5A5A, 0x5A5A5A5A};
  const uint32_t r7s[] = {0, 1, 2, 3, 4, 0xFFFFFFFF};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Call(0x8C0000B0, 0, 0, 0, r7s[i]), results[i]) << r7s[i];
    EXPECT_EQ(Pc(), kReturn);
    EXPECT_EQ(moved_, 1u);
  }
}

// Vectors without a service return to PR, R0 untouched; the reset return
// address is no call at all.
TEST_F(SystemBiosTest, OtherAddressesOfTheRange) {
  for (uint32_t pc : {0x8C0000B4u, 0x8C0000E0u, 0x8C000000u, 0x8C0000FEu}) {
    EXPECT_EQ(Call(pc, 1, 2, 3, 4), 0x5A5A5A5Au) << std::hex << pc;
    EXPECT_EQ(Pc(), kReturn);
    EXPECT_EQ(moved_, 1u);
  }
  EXPECT_EQ(Call(0x8C000004, 1, 2, 3, 4), 0x5A5A5A5Au);
  EXPECT_EQ(Pc(), 0x8C000004u);
  EXPECT_EQ(moved_, 0u);
  // PR at the call itself: pc stays, so the caller runs the code there.
  machine_.cpu->pr = 0x8C0000B4;
  machine_.cpu->pc = 0x8C0000B4;
  EXPECT_EQ(SystemBIOS::Call(0x8C0000B4), 0u);
  EXPECT_EQ(Pc(), 0x8C0000B4u);
}

TEST_F(SystemBiosTest, FlashPartitions) {
  const uint32_t expected[5][2] = {
      {0x1A000, 0x2000}, {0x18000, 0x2000}, {0x1C000, 0x4000}, {0x10000, 0x8000}, {0, 0x10000}};
  for (uint32_t p = 0; p < 5; ++p) {
    EXPECT_EQ(Call(0x8C0000B8, p, kBuffer, 0, 0), 0u) << p;
    EXPECT_EQ(Word(kBuffer), expected[p][0]);
    EXPECT_EQ(Word(kBuffer + 4), expected[p][1]);
  }
  memset(RamPointer(kBuffer), 0xCC, 8);
  for (uint32_t p : {5u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Call(0x8C0000B8, p, kBuffer, 0, 0), kFailed) << p;
    EXPECT_EQ(Pc(), kReturn);
  }
  EXPECT_EQ(Word(kBuffer), kUntouched);
  // Destinations that are not wholly RAM.
  for (uint32_t dst : {kRamTail, 0x00000000u, 0xA5000000u, 0x8DFFFFFCu}) {
    EXPECT_EQ(Call(0x8C0000B8, 0, dst, 0, 0), kFailed) << std::hex << dst;
  }
  EXPECT_EQ(Word(kRamTail), kUntouched);
  // Another R7: nothing at all.
  EXPECT_EQ(Call(0x8C0000B8, 0, kBuffer, 0, 2), 0x5A5A5A5Au);
  EXPECT_EQ(Word(kBuffer), kUntouched);
}

TEST_F(SystemBiosTest, FlashReads) {
  struct {
    uint32_t offset, dst, size, r0;
  } cases[] = {
      {0x1E000, kBuffer, 0x2000, 0x2000},     // ends exactly at 128 KB
      {0x1A000, kBuffer + 1, 0x40, 0x40},     // any alignment
      {0x20000, kBuffer, 0, 0},               // nothing, at the end
      {0x1E001, kBuffer, 0x2000, kFailed},    // one byte past
      {0x20001, kBuffer, 0, kFailed},
      {0xFFFFFF00, kBuffer, 0x200, kFailed},  // the sum wraps in 32 bits
      {0x100, kBuffer, 0xFFFFFFFF, kFailed},
      {0, kRamTail, 8, kFailed},              // runs past the end of RAM
      {0, 0x8D100000, 4, 4},                  // a RAM mirror is RAM, but ...
      {0, 0x0C000000 - 4, 8, kFailed},        // ... not what lies before it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    memset(RamPointer(kBuffer), 0xCC, 0x3000);
    EXPECT_EQ(Call(0x8C0000B8, c.offset, c.dst, c.size, 1), c.r0);
    EXPECT_EQ(Pc(), kReturn);
    if (c.r0 != kFailed && c.size) {
      EXPECT_EQ(memcmp(RamPointer(c.dst), g_flashRom + c.offset, c.size), 0);
      EXPECT_EQ(*RamPointer(c.dst + c.size), 0xCC);
    } else if (RamPointer(c.dst)) {
      EXPECT_EQ(*RamPointer(c.dst), 0xCC);
    }
  }
  EXPECT_EQ(Word(kRamTail), kUntouched);
}

TEST_F(SystemBiosTest, RequestIdsAndChecks) {
  // Accepted commands get ids 1, 2, ... (0 would read as "not submitted");
  // unknown ones get -1 and no id.
  EXPECT_EQ(Call(0x8C0000BC, 24, 0, 0, 0), 1u);
  EXPECT_EQ(Pc(), kReturn);
  EXPECT_EQ(Call(0x8C0000BC, 99, 0, 0, 0), kFailed);
  EXPECT_EQ(Call(0x8C0000BC, 30, 0, 0, 0), 2u);
  EXPECT_EQ(Call(0x8C0000BC, 22, 0, 0, 0), 3u);
  ASSERT_EQ(g_biosRequests.size(), 3u);
  EXPECT_EQ(g_biosRequests[1].command, 30u);
  EXPECT_EQ(g_biosRequests[1].id, 2u);

  EXPECT_EQ(Call(0x8C0000BC, 77, 0, 0, 1), 2u);  // never issued
  EXPECT_EQ(g_biosRequests.size(), 3u);
  EXPECT_EQ(Call(0x8C0000BC, 2, 0, 0, 1), 2u);
  ASSERT_EQ(g_biosRequests.size(), 2u);
  EXPECT_EQ(g_biosRequests[0].id, 1u);
  EXPECT_EQ(g_biosRequests[1].id, 3u);
  EXPECT_EQ(Call(0x8C0000BC, 2, 0, 0, 1), 2u);  // already removed
  EXPECT_EQ(g_biosRequests.size(), 2u);
  // Checking 0 finds nothing: no request ever has it.
  EXPECT_EQ(Call(0x8C0000BC, 0, 0, 0, 1), 2u);
  EXPECT_EQ(g_biosRequests.size(), 2u);

  // After 0xFFFF the ids start again at 1, never passing through 0; the
  // list keeps the newest 65,536.
  for (uint32_t i = 4; i < 0xFFFF; ++i) SystemBIOS::NextRequestId();
  EXPECT_EQ(Call(0x8C0000BC, 24, 0, 0, 0), 0xFFFFu);
  EXPECT_EQ(Call(0x8C0000BC, 24, 0, 0, 0), 1u);
  uint32_t zeros = 0;
  for (uint32_t i = 0; i < 0x10000; ++i) zeros += Call(0x8C0000BC, 24, 0, 0, 0) == 0;
  EXPECT_EQ(zeros, 0u);
  EXPECT_EQ(g_biosRequests.size(), kMaxBiosRequests);
  // Those 65,536 ids were 2 to 0xFFFF, then 1 and 2.
  EXPECT_EQ(g_biosRequests.back().id, 2u);
  for (const TBiosRequest& r : g_biosRequests) ASSERT_NE(r.id, 0u);
}

TEST_F(SystemBiosTest, DriveAndSectorModeAndMisc) {
  EXPECT_EQ(Call(0x8C0000BC, kBuffer, 0, 0, 4), 0u);
  EXPECT_EQ(Word(kBuffer), 0x80u);
  EXPECT_EQ(Word(kBuffer + 4), 0x80u);
  EXPECT_EQ(Word(kBuffer + 8), kUntouched);
  EXPECT_EQ(Call(0x8C0000BC, kRamTail, 0, 0, 4), kFailed);
  EXPECT_EQ(Word(kRamTail), kUntouched);

  SetWord(kBuffer + 0x100, 0);
  EXPECT_EQ(Call(0x8C0000BC, kBuffer + 0x100, 0, 0, 10), 0u);
  EXPECT_EQ(Word(kBuffer + 0x104), kUntouched);
  SetWord(kBuffer + 0x100, 1);
  EXPECT_EQ(Call(0x8C0000BC, kBuffer + 0x100, 0, 0, 10), 0u);
  EXPECT_EQ(Word(kBuffer + 0x104), 0x2000u);
  EXPECT_EQ(Word(kBuffer + 0x108), 0x400u);
  EXPECT_EQ(Word(kBuffer + 0x10C), 0x800u);
  EXPECT_EQ(Word(kBuffer + 0x110), kUntouched);
  EXPECT_EQ(Call(0x8C0000BC, 0x8CFFFFF8, 0, 0, 10), kFailed);

  // Calls with nothing to do keep R0; the misc init answers 0.
  for (uint32_t r7 : {2u, 3u, 5u, 9u, 11u})
    EXPECT_EQ(Call(0x8C0000BC, 0, 0, 0, r7), 0x5A5A5A5Au) << r7;
  EXPECT_EQ(Call(0x8C0000BC, 0, 0, 0xFFFFFFFF, 1), 0u);
  EXPECT_EQ(Call(0x8C0000BC, 0, 0, 0xFFFFFFFF, 0), 0x5A5A5A5Au);
  EXPECT_EQ(Call(0x8C0000BC, 0, 0, 1, 0), 0x5A5A5A5Au);
  EXPECT_TRUE(g_biosRequests.empty());
}

// PIOREAD and GETTOC2 over an image, and every range they refuse.
TEST_F(SystemBiosTest, DiscReadsAndTableOfContents) {
  CScratchDir dir("tolvena_bios");
  ASSERT_TRUE(dir.ok());
  ASSERT_TRUE(WriteStandardTree("tree"));
  ASSERT_TRUE(BuildIsoImage("tree", "t.iso"));
  const TIsoBytes image = ReadBytes("t.iso");
  CDriveFile drive;
  g_drive = &drive;

  // Closed: the commands complete and write nothing.
  const uint32_t params = kBuffer + 0x8000;
  SetWord(params, 166);
  SetWord(params + 4, 1);
  SetWord(params + 8, kBuffer);
  EXPECT_EQ(Call(0x8C0000BC, 16, params, 0, 0), 1u);
  EXPECT_EQ(Word(kBuffer), kUntouched);
  SetWord(params + 4, kBuffer);
  EXPECT_EQ(Call(0x8C0000BC, 19, params, 0, 0), 2u);
  EXPECT_EQ(Word(kBuffer), kUntouched);

  ASSERT_EQ(drive.Open("t.iso"), 0);
  EXPECT_EQ(Call(0x8C0000BC, 19, params, 0, 0), 3u);
  EXPECT_EQ(Word(kBuffer), 0x40000096u);
  for (uint32_t i = 1; i <= 98; ++i) ASSERT_EQ(Word(kBuffer + 4 * i), 0u) << i;
  EXPECT_EQ(Word(kBuffer + 4 * 99), 0x00010000u);
  EXPECT_EQ(Word(kBuffer + 4 * 100), 0x00010000u);
  EXPECT_EQ(Word(kBuffer + 4 * 101), image.size() / kSector);
  EXPECT_EQ(Word(kBuffer + 408), kUntouched);

  memset(RamPointer(kBuffer), 0xCC, 0x4000);
  SetWord(params, 166);
  SetWord(params + 4, 2);
  SetWord(params + 8, kBuffer);
  EXPECT_EQ(Call(0x8C0000BC, 16, params, 0, 0), 4u);
  EXPECT_EQ(memcmp(RamPointer(kBuffer), &image[16 * kSector], 2 * kSector), 0);
  EXPECT_EQ(Word(kBuffer + 2 * kSector), kUntouched);

  // Refused: R0 = -1, no id, nothing written.
  memset(RamPointer(kBuffer), 0xCC, 0x4000);
  const struct {
    const char* label;
    uint32_t command, block, p0, p1, p2;
  } refused[] = {
      {"parameter block past RAM", 16, 0x8CFFFFF8, 0, 0, 0},
      {"parameter block outside RAM", 16, 0x00001000, 0, 0, 0},
      {"count past the end of RAM", 16, params, 166, 0x801, 0x8CC00000},
      {"count wrapping in 32 bits", 16, params, 166, 0x200000, kBuffer},
      {"count 0xFFFFFFFF", 16, params, 166, 0xFFFFFFFF, kBuffer},
      {"destination outside RAM", 16, params, 166, 1, 0x05000000},
      {"table past RAM", 19, params, 0, 0x8CFFFF00, 0},
      {"table block past RAM", 19, 0x8CFFFFFC, 0, 0, 0},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    if (c.block == params) {
      SetWord(params, c.p0);
      SetWord(params + 4, c.p1);
      SetWord(params + 8, c.p2);
    }
    EXPECT_EQ(Call(0x8C0000BC, c.command, c.block, 0, 0), kFailed);
    EXPECT_EQ(Word(kBuffer), kUntouched);
  }
  EXPECT_EQ(g_biosRequests.size(), 4u);
  EXPECT_EQ(Word(0x8CFFFFFC), kUntouched);
}

// Calls that write RAM drop the compiled blocks there, and only those.
TEST_F(SystemBiosTest, WritesDropCompiledCode) {
  g_recompiler.Init(machine_.cpu);
  uint8_t* const fake = reinterpret_cast<uint8_t*>(0x1000);
  for (uint32_t a = kBuffer - 4; a < kBuffer + 0x50; a += 2) g_recompiler.SetBlock(a, fake);
  EXPECT_EQ(Call(0x8C0000B8, 0, kBuffer, 0x40, 1), 0x40u);   // flash read
  EXPECT_EQ(Call(0x8C0000BC, kBuffer + 0x40, 0, 0, 4), 0u);  // check drive: 8 bytes
  for (uint32_t a = kBuffer - 4; a < kBuffer + 0x50; a += 2)
    EXPECT_EQ(g_recompiler.LookupBlock(a), a < kBuffer || a >= kBuffer + 0x48 ? fake : nullptr)
        << std::hex << a;
  g_recompiler.Teardown();
}

}  // namespace

namespace {

// SetPC runs a system call only while a delayed branch completes, with the
// emulation on, for a pc inside the range.
TEST(SystemBiosEntry, SetPcRunsTheCallOnlyForADelayedBranch) {
  CGuestMachine machine;
  CSh4* cpu = machine.cpu;
  const struct {
    uint8_t hle, delay;
    uint32_t target, pc;
  } cases[] = {{1, 1, 0x8C0000B0, 0x8C012340}, {1, 0, 0x8C0000B0, 0x8C0000B0},
               {0, 1, 0x8C0000B0, 0x8C0000B0}, {1, 1, 0x8C000100, 0x8C000100},
               {1, 1, 0x8BFFFFFE, 0x8BFFFFFE}, {1, 1, 0x8C000004, 0x8C000004}};
  for (const auto& c : cases) {
    g_biosHle = c.hle;
    cpu->delayPending = c.delay;
    cpu->pr = 0x8C012340;
    cpu->r[7] = 3;
    cpu->SetPC(c.target);
    EXPECT_EQ(cpu->pc, c.pc) << std::hex << c.target << " hle " << int(c.hle) << " delay "
                             << int(c.delay);
  }
  g_biosHle = 0;
  cpu->delayPending = 0;
}

// A BRA to a vector: the slot runs, then the call, then the caller's code.
TEST(SystemBiosEntry, BranchToAVectorUnderTheInterpreter) {
  CGuestMachine machine;
  CSh4* cpu = machine.cpu;
  // 0x8C001000: bra 0x8C0000B0 (disp = (0xB0 - 0x1004) / 2); mov #3, r7
  machine.LoadCode(0x8C001000, {static_cast<uint16_t>(0xA000 | ((0xB0 - 0x1004) / 2 & 0xFFF)), 0xE703});
  cpu->pc = 0x8C001000;
  cpu->pr = 0x8C001234;
  g_biosHle = 1;
  cpu->ExecuteOne();
  cpu->DebugStep();
  g_biosHle = 0;
  EXPECT_EQ(cpu->pc, 0x8C001234u);
  EXPECT_EQ(cpu->r[0], 0x8C000068u);
  EXPECT_EQ(cpu->delayPending, 0);
}

}  // namespace
