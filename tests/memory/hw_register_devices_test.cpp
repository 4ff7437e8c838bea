// The system-bus register block's device table: which accesses reach a
// registered device, what the block still does around the callbacks, and
// the registration rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/memory_test_support.h"
#include "support/hw_register_store.h"

namespace {

enum TAccess { E_RB, E_RW, E_RD, E_WB, E_WW, E_WL };

// One callback call of the fake device, with the dword the store held at
// the call (to see whether the block stored first).
struct TCall {
  TAccess access;
  uint32_t reg;
  uint32_t value;
  uint32_t old;
  uint32_t storedAtCall;
  bool operator==(const TCall& o) const {
    return access == o.access && reg == o.reg && value == o.value &&
           old == o.old && storedAtCall == o.storedAtCall;
  }
};

std::ostream& operator<<(std::ostream& os, const TCall& c) {
  return os << "{" << c.access << " " << std::hex << c.reg << " " << c.value
            << " " << c.old << " " << c.storedAtCall << "}";
}

std::vector<TCall> g_calls;

uint32_t StoredAround(uint32_t reg) { return Stored(reg & ~3u); }

// The fake's answers carry the access's address, so a wrong routing shows.
uint32_t FakeReadByte(uint32_t reg) {
  g_calls.push_back({E_RB, reg, 0, 0, StoredAround(reg)});
  return 0x40 | (reg & 3);
}
uint32_t FakeReadWord(uint32_t reg) {
  g_calls.push_back({E_RW, reg, 0, 0, StoredAround(reg)});
  return 0xBE00 | (reg & 0xFF);
}
uint32_t FakeReadDword(uint32_t reg) {
  g_calls.push_back({E_RD, reg, 0, 0, StoredAround(reg)});
  return 0xD0000000 | (reg & 0xFFFF);
}
void FakeWriteByte(uint32_t reg, uint32_t value) {
  g_calls.push_back({E_WB, reg, value, 0, StoredAround(reg)});
}
void FakeWriteWord(uint32_t reg, uint32_t value) {
  g_calls.push_back({E_WW, reg, value, 0, StoredAround(reg)});
}
void FakeWriteDword(uint32_t reg, uint32_t value, uint32_t old) {
  g_calls.push_back({E_WL, reg, value, old, StoredAround(reg)});
}

const HWRegisters::TDeviceCallbacks kFake = {FakeReadByte,  FakeReadWord,
                                             FakeReadDword, FakeWriteByte,
                                             FakeWriteWord, FakeWriteDword};
// A device that only takes dword writes.
const HWRegisters::TDeviceCallbacks kWriteOnlyFake = {
    nullptr, nullptr, nullptr, nullptr, nullptr, FakeWriteDword};

// The fake's registers: three the block only stores (a tile accelerator
// answers 0x5F8134 and 0x5F8138 in a machine).
constexpr uint32_t kFirst = 0x5F8130;
constexpr uint32_t kLast = 0x5F8138;

uint32_t Access(TAccess access, uint32_t address, uint32_t value) {
  switch (access) {
    case E_RB: return HWRegisters::ReadByte(address);
    case E_RW: return HWRegisters::ReadWord(address);
    case E_RD: return HWRegisters::ReadDword(address);
    case E_WB: HWRegisters::WriteByte(address, value); break;
    case E_WW: HWRegisters::WriteWord(address, value); break;
    case E_WL: HWRegisters::WriteLong(address, value); break;
  }
  return 0;
}

class HwRegisterDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    HWRegisters::Reset();
    g_calls.clear();
  }
  // The table outlives the test: give the fakes' registers back.
  void TearDown() override {
    HWRegisters::UnregisterDevice(kFirst, kLast);
    HWRegisters::UnregisterDevice(0x5F6880, 0x5F6880);
    HWRegisters::UnregisterDevice(0x5F689C, 0x5F689C);
  }
};

// Every width the block routes reaches the device, with the physical
// address of the access and the value of its width.
TEST_F(HwRegisterDevices, EveryWidthReachesTheDevice) {
  HWRegisters::RegisterDevice(0xA0000000 | kFirst, kLast, &kFake);
  struct TRow {
    TAccess access;
    uint32_t address;
    uint32_t value;   // written, for stores
    uint32_t answer;  // read, for loads
    TCall call;       // storedAtCall of the register that holds 0x11223344
    uint32_t after;   // the stored dword after
  } rows[] = {
      // Reads: any byte, either half, the aligned dword; the store is left
      // alone.
      {E_RB, 0xA05F8134, 0, 0x40, {E_RB, 0x5F8134, 0, 0, 0x11223344}, 0x11223344},
      {E_RB, 0x005F8137, 0, 0x43, {E_RB, 0x5F8137, 0, 0, 0x11223344}, 0x11223344},
      {E_RW, 0x805F8130, 0, 0xBE30, {E_RW, 0x5F8130, 0, 0, 0x11223344}, 0x11223344},
      {E_RW, 0xA05F8136, 0, 0xBE36, {E_RW, 0x5F8136, 0, 0, 0x11223344}, 0x11223344},
      {E_RD, 0xA05F8134, 0, 0xD0008134, {E_RD, 0x5F8134, 0, 0, 0x11223344}, 0x11223344},
      {E_RD, 0x005F8138, 0, 0xD0008138, {E_RD, 0x5F8138, 0, 0, 0x11223344}, 0x11223344},
      // Byte writes are stored first, then passed on as the byte.
      {E_WB, 0xA05F8132, 0x1A5, 0, {E_WB, 0x5F8132, 0xA5, 0, 0x11A53344}, 0x11A53344},
      // Word writes are passed on as the word and still not stored.
      {E_WW, 0xA05F8136, 0x1BEEF, 0, {E_WW, 0x5F8136, 0xBEEF, 0, 0x11223344}, 0x11223344},
      // Dword writes are stored first; the device gets the old value.
      {E_WL, 0xA05F8138, 0xCAFEF00D, 0,
       {E_WL, 0x5F8138, 0xCAFEF00D, 0x11223344, 0xCAFEF00D}, 0xCAFEF00D},
  };
  for (const TRow& r : rows) {
    uint32_t reg = r.address & 0x1FFFFFFC;
    Store(reg, 0x11223344);
    g_calls.clear();
    uint32_t got = Access(r.access, r.address, r.value);
    std::string where = "access " + std::to_string(r.access) + " at " +
                        std::to_string(r.address);
    if (r.access <= E_RD) {
      EXPECT_EQ(got, r.answer) << where;
    }
    EXPECT_EQ(g_calls, std::vector<TCall>{r.call}) << where;
    EXPECT_EQ(Stored(reg), r.after) << where;
  }
}

// Accesses the device does not get: its neighbours at every width, a dword
// that straddles two registers, and the addresses of the handler's range
// outside the block.
TEST_F(HwRegisterDevices, OtherAccessesKeepTheBlocksBehaviour) {
  HWRegisters::RegisterDevice(kFirst, kLast, &kFake);
  struct TRow {
    TAccess access;
    uint32_t address;
    uint32_t answer;
  } rows[] = {
      {E_RB, 0xA05F812F, 0xFF},       {E_RB, 0xA05F813C, 0xFF},
      {E_RW, 0xA05F812E, 0xFFFF},     {E_RW, 0xA05F813C, 0xFFFF},
      {E_RD, 0xA05F812C, 0x0000812C}, {E_RD, 0xA05F813C, 0x0000813C},
      // Bytes 1-3 of 0x5F8134 and byte 0 of 0x5F8138.
      {E_RD, 0xA05F8135, 0x38000081}, {E_WB, 0xA05F812F, 0},
      {E_WB, 0xA05F813C, 0},          {E_WW, 0xA05F812C, 0},
      {E_WW, 0xA05F813E, 0},          {E_WL, 0xA05F812C, 0},
      {E_WL, 0xA05F813C, 0},          {E_WL, 0xA05F8131, 0},
      {E_RD, 0x00400130, 0},          {E_WL, 0x006F8130, 0},
  };
  for (const TRow& r : rows) {
    for (uint32_t a = 0x5F8128; a <= 0x5F8140; a += 4) Store(a, a & 0xFFFF);
    g_calls.clear();
    uint32_t got = Access(r.access, r.address, 0x99);
    if (r.access <= E_RD) {
      EXPECT_EQ(got, r.answer) << std::hex << r.address;
    }
    EXPECT_TRUE(g_calls.empty()) << std::hex << r.address << " " << g_calls[0];
  }
  // A straddling dword write goes into the store as before.
  for (uint32_t a = 0x5F8128; a <= 0x5F8140; a += 4) Store(a, a & 0xFFFF);
  HWRegisters::WriteLong(0xA05F8131, 0x99AABBCC);
  EXPECT_EQ(Stored(0x5F8130), 0xAABBCC30u);
  EXPECT_EQ(Stored(0x5F8134), 0x00008199u);
}

// A device that takes only dword writes leaves the other widths and the
// block's fixed answer to the block; a device that reads dwords answers in
// place of the fixed answer.
TEST_F(HwRegisterDevices, MissingCallbacksFallBackToTheBlock) {
  HWRegisters::RegisterDevice(0x5F689C, 0x5F689C, &kWriteOnlyFake);
  Store(0x5F689C, 0x01020304);
  EXPECT_EQ(HWRegisters::ReadByte(0xA05F689C), 0xFFu);
  EXPECT_EQ(HWRegisters::ReadWord(0xA05F689C), 0xFFFFu);
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F689C), 0x0Bu);
  HWRegisters::WriteByte(0xA05F689D, 0x77);
  HWRegisters::WriteWord(0xA05F689E, 0x5555);
  EXPECT_EQ(Stored(0x5F689C), 0x01027704u);
  EXPECT_TRUE(g_calls.empty());
  HWRegisters::WriteLong(0xA05F689C, 5);
  EXPECT_EQ(g_calls, (std::vector<TCall>{{E_WL, 0x5F689C, 5, 0x01027704, 5}}));
  HWRegisters::RegisterDevice(0x5F6880, 0x5F6880, &kFake);
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F6880), 0xD0006880u);
  HWRegisters::UnregisterDevice(0x5F6880, 0x5F6880);
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F6880), 8u);
}

TEST_F(HwRegisterDevices, UnregisterGivesTheRegistersBackAndResetKeepsThem) {
  HWRegisters::RegisterDevice(kFirst, kLast, &kFake);
  Store(0x5F8128, 0x00123400);
  HWRegisters::Reset();
  EXPECT_EQ(HWRegisters::DeviceAt(0xA05F8137), &kFake);
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F8134), 0xD0008134u);
  // Registering the same callbacks again changes nothing.
  HWRegisters::RegisterDevice(kFirst, kLast, &kFake);
  HWRegisters::UnregisterDevice(0x5F8134, 0x5F8134);
  EXPECT_EQ(HWRegisters::DeviceAt(0x5F8134), nullptr);
  EXPECT_EQ(HWRegisters::DeviceAt(0x5F8130), &kFake);
  EXPECT_EQ(HWRegisters::DeviceAt(0x5F8138), &kFake);
  g_calls.clear();
  EXPECT_EQ(HWRegisters::ReadDword(0xA05F8134), 0u);  // the stored value
  EXPECT_EQ(HWRegisters::ReadByte(0xA05F8134), 0xFFu);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(HwRegisterDevices, BadRegistrationsEndTheProgram) {
  HWRegisters::RegisterDevice(kFirst, kLast, &kFake);
  // Another device on one register of a taken range.
  EXPECT_EXIT(HWRegisters::RegisterDevice(0x5F8120, 0x5F8130, &kWriteOnlyFake),
              ::testing::ExitedWithCode(255), "claimed twice at 005F8130");
  EXPECT_EXIT(HWRegisters::RegisterDevice(0x5F8000, 0x600000, &kWriteOnlyFake),
              ::testing::ExitedWithCode(255), "bad device range");
  EXPECT_EXIT(HWRegisters::RegisterDevice(0x5F8004, 0x5F8000, &kWriteOnlyFake),
              ::testing::ExitedWithCode(255), "bad device range");
  EXPECT_EXIT(HWRegisters::RegisterDevice(0x5F8000, 0x5F8000, nullptr),
              ::testing::ExitedWithCode(255), "bad device range");
  EXPECT_EQ(HWRegisters::DeviceAt(0x5F8120), nullptr);
}

class MachineBuildRegistrations : public TempWorkingDirectory {};

// The machine build gives the interrupt words and the sort-DMA start to
// their owners; a second build and the block's Reset keep them.
TEST_F(MachineBuildRegistrations, InitRegistersTheDevicesOnce) {
  InitMemoryMap();
  InitMemoryMap();
  HWRegisters::Reset();
  const HWRegisters::TDeviceCallbacks* interrupts = HWRegisters::DeviceAt(0x5F6900);
  ASSERT_NE(interrupts, nullptr);
  EXPECT_EQ(HWRegisters::DeviceAt(0xA05F6938), interrupts);
  EXPECT_EQ(HWRegisters::DeviceAt(0x5F693C), nullptr);
  EXPECT_EQ(HWRegisters::DeviceAt(0x5F68FC), nullptr);
  const HWRegisters::TDeviceCallbacks* dma = HWRegisters::DeviceAt(0x5F6820);
  ASSERT_NE(dma, nullptr);
  EXPECT_NE(dma, interrupts);
  EXPECT_EQ(HWRegisters::DeviceAt(0x5F681C), nullptr);
  EXPECT_EQ(HWRegisters::DeviceAt(0x5F6824), nullptr);
  // And they act: a status word clears after the Reset.
  RaiseAsicInterrupt(E_ASIC_VBLANK_IN);
  RaiseAsicInterrupt(E_ASIC_VBLANK_OUT);
  HWRegisters::WriteLong(0xA05F6900, 1u << 4);
  EXPECT_EQ(Stored(0x5F6900), 1u << 3);
}

}  // namespace
