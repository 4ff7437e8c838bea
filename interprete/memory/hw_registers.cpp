#include "memory/hw_registers.h"

#include <cstring>

#include "memory/asic_interrupts.h"
#include "platform/message_box.h"
#include "sh4/sh4.h"
#include "shell/debug_log.h"

uint8_t g_hwRegShadow[kHwRegSize + kHwRegPadding];

namespace {

// Registers with behaviour of their own (physical addresses).
enum : uint32_t {
  kCh2DmaStart = 0x5F6808,
  kSortDmaStart = 0x5F6820,
  kIdentity6880 = 0x5F6880,
  kToggle688C = 0x5F688C,
  kCpuReset = 0x5F6890,
  kIdentity689C = 0x5F689C,
  kMapleDmaStart = 0x5F6C18,
  kGdromDataPort = 0x5F7080,
  kGdromDmaStart = 0x5F7414,
  kGdromDmaEnable = 0x5F740C,
  kGdromDmaStatus = 0x5F7418,
  kPvrId = 0x5F8000,
  kPvrRevision = 0x5F8004,
  kTaSoftReset = 0x5F8008,
  kStartRender = 0x5F8014,
  kDisplayAddress = 0x5F8050,
  kTaOlBase = 0x5F8124,
  kTaIspBase = 0x5F8128,
  kTaOlPointer = 0x5F8134,
  kTaIspPointer = 0x5F8138,
  kTaListInit = 0x5F8144,
  kTaListCont = 0x5F8160,
  kPaletteRam = 0x5F9000,
};

// Flips on every dword read of 0x5F688C; a boot ROM loop waits for it to
// change.  Survives Reset.
uint32_t g_toggle688C = 0;

inline uint32_t Physical(uint32_t a) { return a & 0x1FFFFFFF; }
inline bool InBlock(uint32_t p) { return p - kHwRegBase < kHwRegSize; }
// Only for addresses inside the block (the padding takes the overhang).
inline uint8_t* Store(uint32_t p) { return g_hwRegShadow + (p - kHwRegBase); }
inline uint32_t Load32(const uint8_t* r) {
  uint32_t v;
  memcpy(&v, r, 4);
  return v;
}
inline void Store32(uint8_t* r, uint32_t v) { memcpy(r, &v, 4); }
inline uint32_t Pc() { return g_sh4 ? g_sh4->pc : 0; }

void ShowSortDmaBox(const char* caption, const char* text) {
  ShowGuestMessageBox(caption, text, E_MESSAGE_INFO);
}

// Dword reads that do not answer the stored value.
uint32_t ReadDwordValue(uint32_t p) {
  switch (p) {
    case kIdentity6880: return 8;
    case kToggle688C: {
      uint32_t v = g_toggle688C;
      g_toggle688C ^= 1;
      return v;
    }
    case kIdentity689C: return 0x0B;
    // Maple transfers complete inside the write that starts them, so none
    // is ever seen in progress.
    case kMapleDmaStart: return 0;
    case kPvrId: return 0x17FD11DB;
    case kPvrRevision: return 0x11;
    // The tile accelerator's object-list pointer: the list base less 8 per
    // header received.  The tile accelerator is not built, so no header
    // has been received either way; it reads 0 until it exists.
    case kTaOlPointer: return 0;
    // Its parameter pointer: the base plus 32 per vertex block received;
    // none without the tile accelerator.
    case kTaIspPointer: return Load32(Store(kTaIspBase));
    case kTaListInit: return 0;
  }
  return Load32(Store(p));
}

}  // namespace

namespace HWRegisters {

void (*g_messageBoxHook)(const char* caption, const char* text) = ShowSortDmaBox;

uint8_t* ShadowPointer(uint32_t address) {
  uint32_t p = Physical(address);
  return InBlock(p) ? Store(p) : nullptr;
}

uint32_t ReadField(uint32_t address, uint32_t mask, uint32_t shift) {
  const uint8_t* r = ShadowPointer(address);
  if (!r || shift > 31) return 0;
  return (Load32(r) & mask) >> shift;
}

uint32_t RawReadDword(uint32_t address) {
  return Load32(g_hwRegShadow + ((address - kHwRegBase) & (kHwRegSize - 1)));
}

void RawWriteLong(uint32_t address, uint32_t value) {
  Store32(g_hwRegShadow + ((address - kHwRegBase) & (kHwRegSize - 1)), value);
}

void RawWriteByte(uint32_t address, uint32_t value) {
  g_hwRegShadow[(address - kHwRegBase) & (kHwRegSize - 1)] =
      static_cast<uint8_t>(value);
}

uint8_t* PaletteRamPointer() { return Store(kPaletteRam); }

void Reset() {
  memset(g_hwRegShadow, 0, sizeof g_hwRegShadow);
  ResetVBlankInt();
  // The renderer and the GD-ROM drive are reset here once they exist.
}

MEMORY_READ_HANDLER(ReadByte) {
  // Only the GD-ROM drive's task file is read by bytes (0x5F7018 alternate
  // status, 0x5F7084 error, 0x5F7088 interrupt reason, 0x5F708C sector
  // number, 0x5F7090 and 0x5F7094 byte count, 0x5F7098 drive select,
  // 0x5F709C status); any other register answers all ones, so a status word
  // read by bytes shows 0xFF.  The drive is not built yet: nothing answers on
  // its task file either, which reads as an empty bus.
  uint32_t value = 0xFF;
  LogPrintf("WARNING_L1::HWRegisters::ReadByte (%x)[%08X] at %8x", value,
            address, Pc());
  return value;
}

MEMORY_READ_HANDLER(ReadWord) {
  if (Physical(address) == kGdromDataPort) {
    // The drive's data port; with no drive built the bus reads all ones.
    uint32_t value = 0xFFFF;
    LogPrintf("INFO::GDROM_DATA::ReadWord (%x)[%08X] at %8x", value, address,
              Pc());
    return value;
  }
  LogPrintf("WARNING_L1::HWRegisters::ReadWord at %08X", address);
  return 0xFFFF;
}

MEMORY_READ_HANDLER(ReadDword) {
  uint32_t p = Physical(address);
  uint32_t value = InBlock(p) ? ReadDwordValue(p) : 0;
  LogPrintf("WARNING_L1::HWRegisters::ReadDword (%x)at %08X at %08x", value,
            address, Pc());
  return value;
}

MEMORY_WRITE_HANDLER(WriteByte) {
  uint32_t p = Physical(address);
  // A plain store, even into a status word (where it can set bits).
  if (InBlock(p)) *Store(p) = static_cast<uint8_t>(value);
  // The task-file registers (0x5F7018 device control, 0x5F7084 features,
  // 0x5F7088 sector count, 0x5F708C sector number, 0x5F7090 and 0x5F7094
  // byte count, 0x5F7098 drive select, 0x5F709C command) pass the byte on to
  // the GD-ROM drive once it exists.
  LogPrintf("WARNING_L1::HWRegisters::WriteByte %02X at %08X", value & 0xFF,
            address);
}

MEMORY_WRITE_HANDLER(WriteWord) {
  if (Physical(address) == kGdromDataPort) {
    // The drive's data port takes the word once the drive exists.
    LogPrintf("INFO::GDROM_DATA::WriteWord %02X -> [%08X] at %8x",
              value & 0xFFFF, address, Pc());
    return;
  }
  // Every other word write is dropped.
  LogPrintf("WARNING_L1::HWRegisters::WriteWord %02X -> [%08X] at %8x",
            value & 0xFFFF, address, Pc());
}

MEMORY_WRITE_HANDLER(WriteLong) {
  uint32_t p = Physical(address);
  if (InBlock(p)) {
    // Store first: the effects read their parameters from the store.
    uint8_t* r = Store(p);
    uint32_t old = Load32(r);
    Store32(r, value);
    switch (p) {
      // Interrupt status words: writing 1 clears a bit.  Only the two low
      // bits of word 1 (drive and sound chip) can be cleared by the guest.
      case kAsicStatus0:
      case kAsicStatus2:
        Store32(r, old & ~value);
        break;
      case kAsicStatus1:
        Store32(r, old & ~(value & 3));
        break;
      // The sort-DMA engine is not emulated: the user is told, and no
      // transfer is made and no interrupt raised.
      case kSortDmaStart:
        if (value & 1) g_messageBoxHook("sort dma", "brevoss");
        break;
      // The GD-ROM DMA registers are traced twice.
      case kGdromDmaEnable:
      case kGdromDmaStart:
      case kGdromDmaStatus:
        LogPrintf("WARNING_L1::HWRegisters::WriteLong %08X at %08X at %08X",
                  value, address, Pc());
        break;
      // Channel-2 DMA (kCh2DmaStart), the CPU reset request (kCpuReset,
      // 0x7611), Maple DMA (kMapleDmaStart), the GD-ROM DMA start, the G2 DMA
      // channels (0x5F7814 + 32n, 0x5F7818 + 32n), the tile accelerator
      // (kTaSoftReset, kTaListInit, kTaListCont), the start of a render
      // (kStartRender) and the display address (kDisplayAddress) act through
      // their devices once those exist; until then the value is only
      // stored.
      default:
        break;
    }
  }
  LogPrintf("WARNING_L1::HWRegisters::WriteLong %08X at %08X at %08X", value,
            address, Pc());
}

const TRegionHandlers kHandlers = {WriteLong, WriteWord, WriteByte,
                                   ReadDword, ReadWord,  ReadByte};

}  // namespace HWRegisters
