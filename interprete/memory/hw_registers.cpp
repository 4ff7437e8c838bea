#include "memory/hw_registers.h"

#include <cstdio>
#include <cstring>

#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/host_bytes.h"
#include "platform/debug_log.h"
#include "platform/message_box.h"

uint8_t g_hwRegShadow[kHwRegSize + kHwRegPadding];

namespace {

// Registers the block answers for itself (physical addresses).
enum : uint32_t {
  kIdentity6880 = 0x5F6880,
  kToggle688C = 0x5F688C,
  kIdentity689C = 0x5F689C,
  kPaletteRam = 0x5F9000,
};

constexpr uint32_t kRegisterCount = kHwRegSize / 4;

// The owner of every dword register, by (offset >> 2); null: the block's own
// behaviour.  Zero-initialised storage, so no constructor order matters.
const HWRegisters::TDeviceCallbacks* g_devices[kRegisterCount];

// Flips on every dword read of 0x5F688C; a boot ROM loop waits for it to
// change.  Survives Reset.
uint32_t g_toggle688C = 0;

inline bool InBlock(uint32_t p) { return p - kHwRegBase < kHwRegSize; }
// Only for addresses inside the block (the padding takes the overhang).
inline uint8_t* Store(uint32_t p) { return g_hwRegShadow + (p - kHwRegBase); }
inline uint32_t Pc() { return CpuPc(); }

// Dword reads no device answers: the block's own fixed answers, else the
// stored value.
uint32_t ReadDwordValue(uint32_t p) {
  switch (p) {
    case kIdentity6880: return 8;
    case kToggle688C: {
      uint32_t v = g_toggle688C;
      g_toggle688C ^= 1;
      return v;
    }
    case kIdentity689C: return 0x0B;
  }
  return LoadHost32(Store(p));
}

// Only for addresses inside the block.
inline const HWRegisters::TDeviceCallbacks* Device(uint32_t p) {
  return g_devices[(p - kHwRegBase) >> 2];
}

// The device of p, or null (p outside the block, or no device).
inline const HWRegisters::TDeviceCallbacks* DeviceOrNull(uint32_t p) {
  return InBlock(p) ? Device(p) : nullptr;
}

// The device's callback of one width for p, or null (p outside the block,
// no device, or the device leaves that width to the block).
template <typename F>
inline F Callback(uint32_t p, F HWRegisters::TDeviceCallbacks::*member) {
  const HWRegisters::TDeviceCallbacks* d = DeviceOrNull(p);
  return d ? d->*member : nullptr;
}

}  // namespace

namespace HWRegisters {

uint8_t* ShadowPointer(uint32_t address) {
  uint32_t p = PhysicalAddress(address);
  return InBlock(p) ? Store(p) : nullptr;
}

uint32_t ReadField(uint32_t address, uint32_t mask, uint32_t shift) {
  const uint8_t* r = ShadowPointer(address);
  if (!r || shift > 31) return 0;
  return (LoadHost32(r) & mask) >> shift;
}

uint32_t RawReadDword(uint32_t address) {
  return LoadHost32(g_hwRegShadow + ((address - kHwRegBase) & (kHwRegSize - 1)));
}

void RawWriteLong(uint32_t address, uint32_t value) {
  StoreHost32(g_hwRegShadow + ((address - kHwRegBase) & (kHwRegSize - 1)), value);
}

void RawWriteByte(uint32_t address, uint32_t value) {
  g_hwRegShadow[(address - kHwRegBase) & (kHwRegSize - 1)] =
      static_cast<uint8_t>(value);
}

uint8_t* PaletteRamPointer() { return Store(kPaletteRam); }

namespace {

// Devices whose own state goes back to its reset values with the block's.
constexpr int kMaxResetHooks = 8;
void (*g_resetHooks[kMaxResetHooks])() = {};

}  // namespace

void AddResetHook(void (*hook)()) {
  for (void (*&slot)() : g_resetHooks) {
    if (slot == hook) return;
    if (!slot) {
      slot = hook;
      return;
    }
  }
  FatalError("system-bus register block: too many reset hooks");
}

void Reset() {
  memset(g_hwRegShadow, 0, sizeof g_hwRegShadow);
  ResetVBlankInt();
  for (void (*hook)() : g_resetHooks)
    if (hook) hook();
}

namespace {

// Slot range of first..last, or false when it is not a range of the block.
bool Slots(uint32_t first, uint32_t last, uint32_t* from, uint32_t* to) {
  uint32_t a = PhysicalAddress(first), b = PhysicalAddress(last);
  if (!InBlock(a) || !InBlock(b) || a > b) return false;
  *from = (a - kHwRegBase) >> 2;
  *to = (b - kHwRegBase) >> 2;
  return true;
}

[[noreturn]] void BadRegistration(const char* what, uint32_t address) {
  char text[120];
  snprintf(text, sizeof text, "system-bus registers: %s at %08X", what,
           address);
  FatalError(text);
}

}  // namespace

void RegisterDevice(uint32_t first, uint32_t last,
                    const TDeviceCallbacks* device) {
  uint32_t from, to;
  if (!device || !Slots(first, last, &from, &to))
    BadRegistration("bad device range", first);
  // All or nothing: check the whole range before taking any of it.
  for (uint32_t k = from; k <= to; ++k)
    if (g_devices[k] && g_devices[k] != device)
      BadRegistration("register claimed twice", kHwRegBase + 4 * k);
  for (uint32_t k = from; k <= to; ++k) g_devices[k] = device;
}

void UnregisterDevice(uint32_t first, uint32_t last) {
  uint32_t from, to;
  if (!Slots(first, last, &from, &to)) return;
  for (uint32_t k = from; k <= to; ++k) g_devices[k] = nullptr;
}

const TDeviceCallbacks* DeviceAt(uint32_t address) {
  uint32_t p = PhysicalAddress(address);
  return InBlock(p) ? Device(p) : nullptr;
}

MEMORY_READ_HANDLER(ReadByte) {
  // Only the GD-ROM drive's task file is read by bytes, through the
  // callbacks the drive registers; any other register answers all ones, so
  // a status word read by bytes shows 0xFF.  The store is not read.
  uint32_t p = PhysicalAddress(address);
  auto read = Callback(p, &TDeviceCallbacks::readByte);
  uint32_t value = read ? read(p) : 0xFF;
  LogPrintf("WARNING_L1::HWRegisters::ReadByte (%x)[%08X] at %8x", value,
            address, Pc());
  return value;
}

MEMORY_READ_HANDLER(ReadWord) {
  // Only the GD-ROM drive's data port is read by words; with no device
  // answering, the bus reads all ones.
  uint32_t p = PhysicalAddress(address);
  const TDeviceCallbacks* device = DeviceOrNull(p);
  const char* name = device ? device->wordLogName : nullptr;
  uint32_t value = device && device->readWord ? device->readWord(p) : 0xFFFF;
  if (name)
    LogPrintf("INFO::%s::ReadWord (%x)[%08X] at %8x", name, value, address,
              Pc());
  else
    LogPrintf("WARNING_L1::HWRegisters::ReadWord at %08X", address);
  return value;
}

MEMORY_READ_HANDLER(ReadDword) {
  uint32_t p = PhysicalAddress(address);
  auto read = (p & 3) ? nullptr : Callback(p, &TDeviceCallbacks::readDword);
  uint32_t value = read ? read(p) : InBlock(p) ? ReadDwordValue(p) : 0;
  LogPrintf("WARNING_L1::HWRegisters::ReadDword (%x)at %08X at %08x", value,
            address, Pc());
  return value;
}

MEMORY_WRITE_HANDLER(WriteByte) {
  uint32_t p = PhysicalAddress(address);
  // A plain store, even into a status word (where it can set bits).
  if (InBlock(p)) *Store(p) = static_cast<uint8_t>(value);
  // The GD-ROM drive's task-file registers pass the byte on to the
  // callbacks the drive registers.
  if (auto write = Callback(p, &TDeviceCallbacks::writeByte))
    write(p, value & 0xFF);
  LogPrintf("WARNING_L1::HWRegisters::WriteByte %02X at %08X", value & 0xFF,
            address);
}

MEMORY_WRITE_HANDLER(WriteWord) {
  // Words are never stored: the drive's data port takes them through its
  // callbacks, and every word no device takes is dropped.
  uint32_t p = PhysicalAddress(address);
  const TDeviceCallbacks* device = DeviceOrNull(p);
  const char* name = device ? device->wordLogName : nullptr;
  if (device && device->writeWord) device->writeWord(p, value & 0xFFFF);
  if (name)
    LogPrintf("INFO::%s::WriteWord %02X -> [%08X] at %8x", name,
              value & 0xFFFF, address, Pc());
  else
    LogPrintf("WARNING_L1::HWRegisters::WriteWord %02X -> [%08X] at %8x",
              value & 0xFFFF, address, Pc());
}

MEMORY_WRITE_HANDLER(WriteLong) {
  uint32_t p = PhysicalAddress(address);
  if (InBlock(p)) {
    // Store first: the effects read their parameters from the store.
    uint8_t* r = Store(p);
    uint32_t old = LoadHost32(r);
    StoreHost32(r, value);
    // The registers of a device that asks for it (the GD-ROM drive's DMA)
    // are traced twice, the first time before their effect.
    const TDeviceCallbacks* device = (p & 3) ? nullptr : Device(p);
    if (device && device->traceWritesTwice)
      LogPrintf("WARNING_L1::HWRegisters::WriteLong %08X at %08X at %08X",
                value, address, Pc());
    // The effects of the channel-2, Maple, GD-ROM and G2 DMA starts, the CPU
    // reset request (0x5F6890 = 0x7611), the tile accelerator and the
    // renderer come with their devices' registrations; until then those
    // registers only keep the value.
    if (device && device->writeDword) device->writeDword(p, value, old);
  }
  LogPrintf("WARNING_L1::HWRegisters::WriteLong %08X at %08X at %08X", value,
            address, Pc());
}

const TRegionHandlers kHandlers = {WriteLong, WriteWord, WriteByte,
                                   ReadDword, ReadWord,  ReadByte};

}  // namespace HWRegisters
