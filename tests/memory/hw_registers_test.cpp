// The system-bus register block: its store, fixed reads, write effects,
// width asymmetries and log lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/system_bus_dma.h"
#include "platform/debug_log.h"
#include "sh4/sh4.h"
#include "sh4/sh4_cpu_port.h"
#include "support/hw_register_store.h"

namespace {

std::vector<std::string> g_boxes;
void RecordBox(const char* caption, const char* text) {
  g_boxes.push_back(std::string(caption) + "|" + text);
}

class HwRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    HWRegisters::Reset();
    // The devices the machine build registers today.
    RegisterAsicInterruptRegisters();
    SystemBusDma::RegisterRegisters();
    g_boxes.clear();
    oldHook_ = SystemBusDma::g_messageBoxHook;
    SystemBusDma::g_messageBoxHook = RecordBox;
    // The log lines name the pc of g_sh4.
    oldPort_ = g_cpuPort;
    g_cpuPort = &kSh4CpuPort;
  }
  void TearDown() override {
    SystemBusDma::g_messageBoxHook = oldHook_;
    g_cpuPort = oldPort_;
  }
  void (*oldHook_)(const char*, const char*) = nullptr;
  const TCpuPort* oldPort_ = nullptr;
};

TEST_F(HwRegisters, ResetClearsTheStoreExceptTheBlankingLines) {
  memset(g_hwRegShadow, 0xA5, sizeof g_hwRegShadow);
  HWRegisters::Reset();
  for (uint32_t off = 0; off < sizeof g_hwRegShadow; off += 4) {
    uint32_t want = off == 0x80CC ? 0x010E0014u : 0u;
    uint32_t got;
    memcpy(&got, g_hwRegShadow + off, 4);
    ASSERT_EQ(got, want) << std::hex << "offset " << off;
  }
}

TEST_F(HwRegisters, ShadowPointerAndReadField) {
  struct TRow {
    uint32_t address;
    bool inside;
  } rows[] = {
      {0x005F0000, true},  {0x005FFFFF, true},  {0xA05F8000, true},
      {0x805F6900, true},  {0x005EFFFF, false}, {0x00600000, false},
      {0x00400000, false}, {0xA06F0000, false}, {0x0C5F8000, false},
  };
  for (const TRow& r : rows) {
    uint8_t* p = HWRegisters::ShadowPointer(r.address);
    if (r.inside)
      EXPECT_EQ(p, g_hwRegShadow + ((r.address & 0x1FFFFFFF) - 0x5F0000))
          << std::hex << r.address;
    else
      EXPECT_EQ(p, nullptr) << std::hex << r.address;
  }
  EXPECT_EQ(HWRegisters::ReadField(0x005F80CC, 0x03FF0000, 16), 0x10Eu);
  EXPECT_EQ(HWRegisters::ReadField(0xA05F80CC, 0x3FF, 0), 0x14u);
  EXPECT_EQ(HWRegisters::ReadField(0x006F80CC, 0xFFFFFFFF, 0), 0u);
  EXPECT_EQ(HWRegisters::PaletteRamPointer(), g_hwRegShadow + 0x9000);
}

TEST_F(HwRegisters, LastBytesOfTheBlockStayInsideTheStore) {
  // A dword at 0x5FFFFD reaches three bytes past the 64 KB; they land in
  // the store's padding and read back.
  HWRegisters::WriteLong(0xA05FFFFD, 0xAABBCCDD);
  EXPECT_EQ(HWRegisters::ReadDword(0xA05FFFFD), 0xAABBCCDDu);
  EXPECT_EQ(HWRegisters::ReadField(0x005FFFFE, 0xFFFFFFFF, 0), 0x00AABBCCu);
  EXPECT_EQ(HWRegisters::ReadField(0x005FFFFF, 0xFFFFFFFF, 8), 0x000000AAu);
  EXPECT_EQ(g_hwRegShadow[0xFFFF], 0xBB);
  EXPECT_EQ(g_hwRegShadow[0x10000], 0xAA);
}

TEST_F(HwRegisters, RawAccessorsUseTheStoreDirectly) {
  HWRegisters::RawWriteByte(0x005F709C, 0x58);
  EXPECT_EQ(g_hwRegShadow[0x709C], 0x58);
  HWRegisters::RawWriteLong(0x005F7414, 0x12345678);
  EXPECT_EQ(Stored(0x5F7414), 0x12345678u);
  EXPECT_EQ(HWRegisters::RawReadDword(0x005F7414), 0x12345678u);
  // An address outside the block still stays inside the store.
  HWRegisters::RawWriteLong(0x12345678, 1);
  HWRegisters::RawWriteByte(0xFFFFFFFF, 1);
  (void)HWRegisters::RawReadDword(0x80000000);
}

// The block's own fixed reads: the store keeps what was written, the read
// answers the fixed value.  The devices' fixed reads come with their
// registrations (tests/machine).
TEST_F(HwRegisters, FixedDwordReads) {
  struct TRow {
    uint32_t address;
    uint32_t answer;
  } rows[] = {
      {0x5F6880, 8},
      {0x5F689C, 0x0B},
  };
  for (const TRow& r : rows) {
    HWRegisters::WriteLong(0xA0000000 | r.address, 0x12345678);
    EXPECT_EQ(HWRegisters::ReadDword(0xA0000000 | r.address), r.answer)
        << std::hex << r.address;
    EXPECT_EQ(HWRegisters::ReadDword(r.address), r.answer) << std::hex << r.address;
    EXPECT_EQ(Stored(r.address), 0x12345678u) << std::hex << r.address;
  }
  // An ordinary register answers what it holds.
  HWRegisters::WriteLong(0xA05F6910, 0x00000808);
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F6910), 0x00000808u);
}

TEST_F(HwRegisters, Register688CTogglesOnEveryDwordRead) {
  uint32_t first = HWRegisters::ReadDword(0xA05F688C);
  ASSERT_LE(first, 1u);
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F688C), first ^ 1);
  EXPECT_EQ(HWRegisters::ReadDword(0x005F688C), first);
  // Other widths and Reset leave it alone; the store is not involved.
  HWRegisters::ReadByte(0xA05F688C);
  HWRegisters::ReadWord(0xA05F688C);
  HWRegisters::Reset();
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F688C), first ^ 1);
  EXPECT_EQ(Stored(0x5F688C), 0u);
}

// Dword writes: (address, stored before, written, stored after, boxes).
TEST_F(HwRegisters, DwordWriteEffects) {
  struct TRow {
    uint32_t address;
    uint32_t before;
    uint32_t value;
    uint32_t after;
    int boxes;
  } rows[] = {
      // Status words: write 1 to clear; word 1 clears only bits 0 and 1.
      {0x5F6900, 0x000800FF, 0x0000000F, 0x000800F0, 0},
      {0x5F6900, 0x00000018, 0x00000000, 0x00000018, 0},
      {0x5F6904, 0x0000000F, 0xFFFFFFFF, 0x0000000C, 0},
      {0x5F6904, 0x00000003, 0x00000002, 0x00000001, 0},
      {0x5F6908, 0x80000003, 0x80000001, 0x00000002, 0},
      // Sort DMA: bit 0 shows the box, nothing else happens.
      {0x5F6820, 0, 0x00000001, 0x00000001, 1},
      {0x5F6820, 0, 0x00000002, 0x00000002, 0},
      // Registers whose devices are not built yet keep the value only.
      // (0x5F6890 = 0x7611, the CPU reset request, belongs to the machine,
      // which registers it: tests/machine.)
      {0x5F6808, 0, 0x00000001, 0x00000001, 0},
      {0x5F6890, 0, 0x00007610, 0x00007610, 0},
      {0x5F6C18, 0, 0x00000001, 0x00000001, 0},
      {0x5F740C, 0, 0x00000001, 0x00000001, 0},
      {0x5F7414, 0, 0x00000001, 0x00000001, 0},
      {0x5F7418, 0, 0x00000001, 0x00000001, 0},
      {0x5F7814, 0, 0x00000001, 0x00000001, 0},
      {0x5F7878, 0, 0x00000001, 0x00000001, 0},
      {0x5F8008, 0, 0x00000001, 0x00000001, 0},
      {0x5F8014, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0},
      {0x5F8050, 0, 0x00200000, 0x00200000, 0},
      {0x5F8144, 0, 0x80000000, 0x80000000, 0},
      {0x5F8160, 0, 0x00000001, 0x00000001, 0},
      // Mask words and the raster registers are plain storage.
      {0x5F6930, 0x00000001, 0x00000008, 0x00000008, 0},
      {0x5F80CC, 0x010E0014, 0x00500010, 0x00500010, 0},
  };
  for (const TRow& r : rows) {
    g_boxes.clear();
    Store(r.address, r.before);
    HWRegisters::WriteLong(0xA0000000 | r.address, r.value);
    EXPECT_EQ(Stored(r.address), r.after) << std::hex << r.address << " " << r.value;
    EXPECT_EQ(static_cast<int>(g_boxes.size()), r.boxes) << std::hex << r.address;
  }
  g_boxes.clear();
  HWRegisters::WriteLong(0x005F6820, 3);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "sort dma|brevoss");
}

TEST_F(HwRegisters, StatusWordClearUsesTheOldValue) {
  // A bit raised by a device, then a clear of another bit: the raised bit
  // survives.
  RaiseAsicInterrupt(E_ASIC_VBLANK_IN);
  RaiseAsicInterrupt(E_ASIC_VBLANK_OUT);
  HWRegisters::WriteLong(0xA05F6900, 1u << 3);
  EXPECT_EQ(Stored(0x5F6900), 1u << 4);
}

enum TAccess { E_RB, E_RW, E_RD, E_WB, E_WW, E_WL };

// Widths: every access kind at an ordinary register, the task file, the
// data port and an address of the handler's range outside the block.
TEST_F(HwRegisters, WidthAsymmetries) {
  struct TRow {
    TAccess access;
    uint32_t address;
    uint32_t value;     // written, for stores
    uint32_t answer;    // read, for loads
    uint32_t dword;     // the stored dword at the (aligned) register after
  } rows[] = {
      // The status word holds 0x00000001 before each row.
      {E_RB, 0xA05F6900, 0, 0xFF, 0x00000001},
      {E_RB, 0xA05F6901, 0, 0xFF, 0x00000001},
      {E_RW, 0xA05F6900, 0, 0xFFFF, 0x00000001},
      {E_RD, 0xA05F6900, 0, 0x00000001, 0x00000001},
      // A byte write is a plain store and can set bits; a word write is
      // dropped, not a clear.
      {E_WB, 0xA05F6900, 0x08, 0, 0x00000008},
      {E_WB, 0xA05F6903, 0x80, 0, 0x80000001},
      {E_WW, 0xA05F6900, 0x0001, 0, 0x00000001},
      {E_WL, 0xA05F6900, 0x00000001, 0, 0x00000000},
      // The task file: bytes are stored; with no drive built a byte read
      // answers all ones.
      {E_RB, 0xA05F709C, 0, 0xFF, 0x00000001},
      {E_WB, 0xA05F709C, 0xA0, 0, 0x000000A0},
      {E_WW, 0xA05F709C, 0x1234, 0, 0x00000001},
      {E_RD, 0xA05F709C, 0, 0x00000001, 0x00000001},
      // The data port is word-only and is never stored.
      {E_RW, 0xA05F7080, 0, 0xFFFF, 0x00000001},
      {E_WW, 0xA05F7080, 0xBEEF, 0, 0x00000001},
      {E_RB, 0xA05F7080, 0, 0xFF, 0x00000001},
      {E_WB, 0xA05F7080, 0x55, 0, 0x00000055},
  };
  const uint32_t kRegs[] = {0x5F6900, 0x5F709C, 0x5F7080};
  for (const TRow& r : rows) {
    uint32_t reg = (r.address & 0x1FFFFFFC);
    for (uint32_t a : kRegs) Store(a, 1);
    uint32_t got = 0;
    switch (r.access) {
      case E_RB: got = HWRegisters::ReadByte(r.address); break;
      case E_RW: got = HWRegisters::ReadWord(r.address); break;
      case E_RD: got = HWRegisters::ReadDword(r.address); break;
      case E_WB: HWRegisters::WriteByte(r.address, r.value); break;
      case E_WW: HWRegisters::WriteWord(r.address, r.value); break;
      case E_WL: HWRegisters::WriteLong(r.address, r.value); break;
    }
    std::string where = "access " + std::to_string(r.access) + " at " +
                        std::to_string(r.address);
    if (r.access <= E_RD) {
      EXPECT_EQ(got, r.answer) << where;
    }
    EXPECT_EQ(Stored(reg), r.dword) << where;
  }
}

TEST_F(HwRegisters, AddressesOutsideTheBlock) {
  // The handlers serve 0x00400000-0x006FFFFF; only 0x005F0000-0x005FFFFF
  // is the block.
  const uint32_t kOutside[] = {0x00400000, 0xA05EFFFC, 0x00600000, 0xA06FFFFC};
  std::vector<uint8_t> before(g_hwRegShadow, g_hwRegShadow + sizeof g_hwRegShadow);
  for (uint32_t a : kOutside) {
    EXPECT_EQ(HWRegisters::ReadDword(a), 0u);
    EXPECT_EQ(HWRegisters::ReadWord(a), 0xFFFFu);
    EXPECT_EQ(HWRegisters::ReadByte(a), 0xFFu);
    HWRegisters::WriteLong(a, 0xFFFFFFFF);
    HWRegisters::WriteWord(a, 0xFFFF);
    HWRegisters::WriteByte(a, 0xFF);
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), g_hwRegShadow));
}

// The names a device gives its lines: the words of a data port, a dword
// register traced twice.
uint32_t DataPortWord(uint32_t) { return 0xFFFF; }
void DataPortWrite(uint32_t, uint32_t) {}
const HWRegisters::TDeviceCallbacks kNamedDataPort = {
    nullptr, DataPortWord, nullptr, nullptr, DataPortWrite, nullptr, "GDROM_DATA"};
const HWRegisters::TDeviceCallbacks kTracedRegister = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true};

// One line per handler, exactly as the log switch writes them.
TEST_F(HwRegisters, LogLines) {
  HWRegisters::RegisterDevice(0x5F7080, 0x5F7080, &kNamedDataPort);
  HWRegisters::RegisterDevice(0x5F7414, 0x5F7414, &kTracedRegister);
  char tmpl[] = "/tmp/hw_registers_log_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string path = std::string(tmpl) + "/kk2.txt";
  bool ownCpu = g_sh4 == nullptr;
  if (ownCpu) g_sh4 = new CSh4;
  uint32_t oldPc = g_sh4->pc;
  g_sh4->pc = 0x8C0012A4;
  uint8_t oldSwitch = g_logEnabled;
  g_logEnabled = 1;
  LogRestart(path.c_str());

  Store(0x5F6910, 0x1234);
  HWRegisters::ReadByte(0xA05F6900);
  HWRegisters::ReadWord(0xA05F7080);
  HWRegisters::ReadWord(0xA05F6900);
  HWRegisters::ReadDword(0xA05F6910);
  HWRegisters::WriteByte(0xA05F709C, 0x1A0);
  HWRegisters::WriteWord(0xA05F7080, 0x1BEEF);
  HWRegisters::WriteWord(0xA05F6900, 0x12);
  HWRegisters::WriteLong(0xA05F6930, 0x8);
  HWRegisters::WriteLong(0xA05F7414, 0x1);

  LogRestart();
  HWRegisters::UnregisterDevice(0x5F7080, 0x5F7080);
  HWRegisters::UnregisterDevice(0x5F7414, 0x5F7414);
  g_logEnabled = oldSwitch;
  g_sh4->pc = oldPc;
  if (ownCpu) {
    delete g_sh4;
    g_sh4 = nullptr;
  }
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::filesystem::remove_all(tmpl);
  EXPECT_EQ(ss.str(),
            "WARNING_L1::HWRegisters::ReadByte (ff)[A05F6900] at 8c0012a4\n"
            "INFO::GDROM_DATA::ReadWord (ffff)[A05F7080] at 8c0012a4\n"
            "WARNING_L1::HWRegisters::ReadWord at A05F6900\n"
            "WARNING_L1::HWRegisters::ReadDword (1234)at A05F6910 at 8c0012a4\n"
            "WARNING_L1::HWRegisters::WriteByte A0 at A05F709C\n"
            "INFO::GDROM_DATA::WriteWord BEEF -> [A05F7080] at 8c0012a4\n"
            "WARNING_L1::HWRegisters::WriteWord 12 -> [A05F6900] at 8c0012a4\n"
            "WARNING_L1::HWRegisters::WriteLong 00000008 at A05F6930 at 8C0012A4\n"
            "WARNING_L1::HWRegisters::WriteLong 00000001 at A05F7414 at 8C0012A4\n"
            "WARNING_L1::HWRegisters::WriteLong 00000001 at A05F7414 at 8C0012A4\n");
}

}  // namespace
