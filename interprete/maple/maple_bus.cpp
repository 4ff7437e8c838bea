#include "maple/maple_bus.h"

#include <cstring>

#include "maple/maple_registers.h"
#include "maple/pad_condition.h"
#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "memory/device_ram_writes.h"
#include "memory/ram_range.h"

namespace {

constexpr uint32_t kNoAnswer = 0xFFFFFFFF;     // a present device refuses
constexpr uint32_t kNoDevice = 0x000000FE;     // nothing at that address
constexpr uint32_t kFunctionController = 0x01000000;
constexpr uint32_t kFunctionMemoryCard = 0x02000000;
constexpr uint32_t kBlockSize = 512;
constexpr uint32_t kBlockCount = kMemoryCardSize / kBlockSize;

enum : uint8_t {
  E_MAPLE_DEVICE_REQUEST = 1,
  E_MAPLE_GET_CONDITION = 9,
  E_MAPLE_GET_MEDIA_INFO = 10,
  E_MAPLE_BLOCK_READ = 11,
  E_MAPLE_BLOCK_WRITE = 12,
  E_MAPLE_BLOCK_COMPLETE = 13,
};

void FillDeviceInfo(TMapleDeviceInfo* info, uint32_t functions, uint32_t data,
                    const char* name, uint16_t standby, uint16_t maximum) {
  static const char kLicence[] = "Produced By or Under License From SEGA ENTERPRISES,LTD.";
  memset(info, 0, sizeof *info);
  info->functions = functions;
  info->functionData[0] = data;
  info->areaCode = 0xFF;
  memset(info->productName, ' ', sizeof info->productName);
  memset(info->licence, ' ', sizeof info->licence);
  memcpy(info->productName, name, strlen(name));
  memcpy(info->licence, kLicence, sizeof kLicence - 1);
  info->standbyCurrent = standby;
  info->maximumCurrent = maximum;
}

void Put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void Put16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

// One entry's frame, read from the list within its bound.
class CFrame {
 public:
  CFrame(const uint8_t* list, uint64_t limit, uint64_t at) : list_(list), limit_(limit), at_(at) {}
  uint32_t header() const { return Word(0); }
  uint8_t command() const { return header() & 0xFF; }
  uint8_t recipient() const { return (header() >> 8) & 0xFF; }
  uint8_t sender() const { return (header() >> 16) & 0xFF; }
  uint8_t length() const { return header() >> 24; }
  // Data word i (0 = the first after the header); 0 past the list's bound.
  uint32_t Data(uint32_t i) const { return Word(1 + i); }
  // The host bytes of data words first..first+count-1, or null unless all
  // of them lie within the list's bound.
  const uint8_t* DataBytes(uint32_t first, uint32_t count) const {
    return Words(1ull + first, count);
  }

 private:
  // Words from the header on.
  const uint8_t* Words(uint64_t first, uint64_t count) const {
    const uint64_t start = at_ + 4 * first;
    return start + 4 * count <= limit_ ? list_ + start : nullptr;
  }
  uint32_t Word(uint32_t i) const {
    const uint8_t* p = Words(i, 1);
    uint32_t v = 0;
    if (p) memcpy(&v, p, 4);
    return v;
  }
  const uint8_t* list_;
  uint64_t limit_;
  uint64_t at_;  // the header's offset from the list's start
};

// Writes `size` bytes of `reply` at guest `address` when all of them lie in
// main RAM.  Code compiled from those bytes is stale.
void WriteReply(uint32_t address, const uint8_t* reply, uint32_t size) {
  if (uint8_t* p = RamRange(address, size)) {
    NoteDeviceRamWrite(address, size);
    memcpy(p, reply, size);
  }
}

void WriteWordReply(uint32_t address, uint32_t word) {
  uint8_t bytes[4];
  Put32(bytes, word);
  WriteReply(address, bytes, 4);
}

void AnswerDeviceRequest(const CFrame& f, uint32_t port, uint32_t address) {
  uint8_t reply[4 + sizeof(TMapleDeviceInfo)];
  TMapleDeviceInfo info;
  const uint8_t r = f.recipient(), s = f.sender();
  if (port == 0 && r == 0x20 && s == 0) {
    Put32(reply, 0x1C210005);
    FillControllerDeviceInfo(&info);
  } else if (port == 0 && r == 0x01 && s == 0) {
    Put32(reply, 0x1C010005);
    FillMemoryCardDeviceInfo(&info);
  } else if (port == 1 && r == 0x60 && s == 0x40) {
    Put32(reply, 0x1C604005);
    FillControllerDeviceInfo(&info);
  } else {
    WriteWordReply(address, kNoAnswer);
    return;
  }
  memcpy(reply + 4, &info, sizeof info);
  WriteReply(address, reply, sizeof reply);
}

void AnswerGetCondition(const CFrame& f, uint32_t port, uint32_t address) {
  const uint8_t r = f.recipient(), s = f.sender();
  const bool port0 = port == 0 && r == 0x20 && s == 0;
  const bool port1 = port == 1 && r == 0x60 && s == 0x40;
  if (!port0 && !port1) {
    WriteWordReply(address, kNoDevice);
    return;
  }
  if (f.length() != 1 || f.Data(0) != kFunctionController) {
    WriteWordReply(address, kNoAnswer);
    return;
  }
  uint8_t reply[16];
  Put32(reply, port0 ? 0x03210008 : 0x03604008);
  Put32(reply + 4, kFunctionController);
  GetPadCondition(static_cast<int>(port), reply + 8);
  WriteReply(address, reply, sizeof reply);
}

void AnswerMediaInfo(uint32_t address) {
  // The reply's length covers 24 bytes of information; its last halfword
  // keeps what the guest's buffer held.
  static const uint16_t kInfo[11] = {0xFF, 0, 0xFF, 0xFE, 1, 0xFD, 13, 0, 0xC8, 0x1F, 0};
  uint8_t reply[8 + sizeof kInfo];
  Put32(reply, 0x07010008);
  Put32(reply + 4, kFunctionMemoryCard);
  for (int i = 0; i < 11; ++i) Put16(reply + 8 + 2 * i, kInfo[i]);
  WriteReply(address, reply, sizeof reply);
}

void AnswerBlockRead(const CFrame& f, uint32_t address) {
  const uint32_t location = f.Data(1);
  const uint32_t block = ((location >> 16) & 0xFF) << 8 | location >> 24;
  if (block >= kBlockCount) {
    WriteWordReply(address, kNoAnswer);
    return;
  }
  uint8_t reply[12 + kBlockSize];
  Put32(reply, 0x82010008);
  Put32(reply + 4, kFunctionMemoryCard);
  Put32(reply + 8, location);
  memcpy(reply + 12, g_memoryCardImage + block * kBlockSize, kBlockSize);
  WriteReply(address, reply, sizeof reply);
}

// A block is often written in phases (a quarter of a block each): phase k
// of a write of m bytes starts at byte k * m of the block.  The write must
// end inside its block.
void AnswerBlockWrite(const CFrame& f, uint32_t address) {
  const uint32_t n = f.length();
  const uint32_t location = f.Data(1);
  const uint32_t block = ((location >> 16) & 0xFF) << 8 | location >> 24;
  const uint32_t phase = (location >> 8) & 0xFF;
  if (n < 2 || block >= kBlockCount) {
    WriteWordReply(address, kNoAnswer);
    return;
  }
  const uint32_t size = n * 4 - 8;
  const uint32_t offset = phase * size;
  const uint8_t* data = f.DataBytes(2, n - 2);
  if (offset + size > kBlockSize || !data) {
    WriteWordReply(address, kNoAnswer);
    return;
  }
  memcpy(g_memoryCardImage + block * kBlockSize + offset, data, size);
  WriteWordReply(address, 0x00010007);
}

void AnswerFrame(const CFrame& f, uint32_t port, uint32_t address) {
  const bool card = port == 0 && f.recipient() == 0x01 && f.sender() == 0;
  switch (f.command()) {
    case E_MAPLE_DEVICE_REQUEST:
      AnswerDeviceRequest(f, port, address);
      return;
    case E_MAPLE_GET_CONDITION:
      AnswerGetCondition(f, port, address);
      return;
    case E_MAPLE_GET_MEDIA_INFO:
      if (card) return AnswerMediaInfo(address);
      break;
    case E_MAPLE_BLOCK_READ:
      if (card) return AnswerBlockRead(f, address);
      break;
    case E_MAPLE_BLOCK_WRITE:
      if (card) return AnswerBlockWrite(f, address);
      break;
    case E_MAPLE_BLOCK_COMPLETE:
      if (card) return WriteWordReply(address, 0x00010007);
      break;
    default:
      break;
  }
  WriteWordReply(address, kNoAnswer);
}

void WriteMapleDmaStart(uint32_t, uint32_t value, uint32_t) {
  if (value & 1) StartMapleDma();
}

// A transfer completes inside the write that starts it, so none is ever
// seen in progress.
uint32_t ReadMapleDmaStart(uint32_t) { return 0; }

const HWRegisters::TDeviceCallbacks kMapleDma = {
    nullptr, nullptr, ReadMapleDmaStart, nullptr, nullptr, WriteMapleDmaStart};

}  // namespace

void FillControllerDeviceInfo(TMapleDeviceInfo* info) {
  FillDeviceInfo(info, kFunctionController, 0xFE060F00, "Dreamcast Controller", 0xAE01, 0xF401);
}

void FillMemoryCardDeviceInfo(TMapleDeviceInfo* info) {
  FillDeviceInfo(info, kFunctionMemoryCard, 0x00110F00, "VISUAL MEMORY", 0x7C00, 0x8200);
}

void StartMapleDma() {
  const uint32_t start = HWRegisters::RawReadDword(kMapleListAddress);
  const uint8_t* list = RamPointer(start);
  if (!list) return;
  // The host buffer ends with the 16 MB; a list never wraps into a mirror.
  const uint64_t limit = kRamSize - (start & (kRamSize - 1));
  uint64_t at = 0;
  for (uint32_t entries = 0; entries < kMapleMaxListEntries && at + 4 <= limit; ++entries) {
    uint32_t word0;
    memcpy(&word0, list + at, 4);
    const bool last = (word0 >> 31) != 0;
    if ((word0 >> 8) & 7) {
      // A pattern entry is one word.
      at += 4;
      if (last) break;
      continue;
    }
    const uint32_t length = word0 & 0xFF;
    const uint64_t size = 12 + 4ull * length;
    if (at + size > limit) break;
    uint32_t replyAddress;
    memcpy(&replyAddress, list + at + 4, 4);
    AnswerFrame(CFrame(list, limit, at + 8), (word0 >> 16) & 3, replyAddress & ~0x1Fu);
    at += size;
    if (last) break;
  }
  RaiseAsicInterrupt(E_ASIC_MAPLE_DMA_END);
}

namespace Maple {
void RegisterRegisters() {
  HWRegisters::RegisterDevice(kMapleDmaStart, kMapleDmaStart, &kMapleDma);
}
}  // namespace Maple
