// The system-call emulation.  Every guest pointer and range is checked to lie
// wholly in main RAM; a call that would reach outside answers R0 = -1 and
// writes nothing.  Calls that fill guest memory drop the compiled code there.
#include "gdrom/system_bios.h"

#include <cstring>

#include "cd_rom/cd_drive.h"
#include "gdrom/gdrom.h"
#include "memory/device_ram_writes.h"
#include "memory/memory_map.h"
#include "memory/ram_range.h"
#include "platform/debug_log.h"
#include "sh4/sh4.h"

// Accepted GD-ROM requests. Accept appends to it, CheckCommand removes the matching entry by id,
// and ResetForTests empties it.
std::deque<TBiosRequest> g_biosRequests;

// Indexed by the partition number FlashromInfo takes in R4. Each entry is a byte offset into the
// flash image and a size; partition 4, for example, spans 0x00000 up to 0x10000.
const TFlashPartition g_flashPartitions[5] = {
    {0x1A000, 0x2000}, {0x18000, 0x2000}, {0x1C000, 0x4000},
    {0x10000, 0x8000}, {0x00000, 0x10000},
};

namespace {

// The guest sees this as R0 = -1, the answer for any rejected call.
constexpr uint32_t kFailed = 0xFFFFFFFFu;
// CheckCommand always answers this, since SendCommand does all of a command's work before
// returning its id.
constexpr uint32_t kCommandCompleted = 2;
// Request ids run 1 to 0xFFFF: console software reads an id of 0 (or less)
// as a command that was not submitted.
constexpr uint32_t kFirstRequestId = 1;
constexpr uint32_t kLastRequestId = 0xFFFF;
constexpr uint32_t kSystemIdAddress = 0x8C000068;

// Vectors.
constexpr uint32_t kResetReturn = 0x8C000004;
constexpr uint32_t kSysInfoVector = 0x8C0000B0;
constexpr uint32_t kFlashVector = 0x8C0000B8;
constexpr uint32_t kGdromVector = 0x8C0000BC;
constexpr uint32_t kMenuVector = 0x8C0000E0;

// GD-ROM commands.
constexpr uint32_t kCmdPioRead = 16;
constexpr uint32_t kCmdGetToc2 = 19;
constexpr uint32_t kCmd22 = 22;
constexpr uint32_t kCmdInit = 24;
constexpr uint32_t kCmd30 = 30;

// Next id to hand out. NextRequestId advances it, and ResetForTests puts it back at
// kFirstRequestId.
uint32_t g_nextRequestId = kFirstRequestId;

uint32_t Reg(int n) { return g_sh4->GetReg(n); }
void SetR0(uint32_t v) { g_sh4->SetReg(0, v); }

// The caller must already have checked, through RamRange, that all 4 * count bytes at p lie in
// RAM.
void PutWords(uint8_t* p, const uint32_t* words, int count) {
  memcpy(p, words, 4 * static_cast<size_t>(count));  // the host is little-endian too
}

uint32_t GetWord(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// R7 picks the query. An unknown selector leaves R0 unchanged.
void SystemInfo() {
  switch (Reg(7)) {
    case 0: LogPrintf("INFO::BIOS_SYS_INFO_INIT"); SetR0(0); break;
    case 1: LogPrintf("INFO::BIOS_SYS_INFO_1_UNKNOWN"); SetR0(0); break;
    case 2: LogPrintf("INFO::BIOS_SYS_INFO_ICON"); SetR0(0); break;
    case 3: LogPrintf("INFO::BIOS_SYS_INFO_ID"); SetR0(kSystemIdAddress); break;
    default: break;
  }
}

// R4 is the partition and R5 an 8-byte buffer that receives the partition's offset, then its size.
// A partition above 4 or a buffer outside RAM fails with nothing written.
void FlashromInfo() {
  LogPrintf("INFO::BIOS_FLASHROM_INFO");
  const uint32_t partition = Reg(4);
  uint8_t* out = RamRange(Reg(5), 8);
  if (partition > 4 || !out) {
    SetR0(kFailed);
    return;
  }
  NoteDeviceRamWrite(Reg(5), 8);
  const uint32_t words[2] = {g_flashPartitions[partition].offset, g_flashPartitions[partition].size};
  PutWords(out, words, 2);
  SetR0(0);
}

void FlashromRead() {
  LogPrintf("INFO::BIOS_FLASHROM_READ");
  const uint32_t offset = Reg(4), dst = Reg(5), size = Reg(6);
  uint8_t* out = RamRange(dst, size);
  // The size test is written as a subtraction so that offset + size cannot wrap. For offset
  // 0xFFFFF000 and size 0x2000 the sum would wrap to 0x1000; here the first test rejects the call
  // instead.
  if (offset > kFlashSize || size > kFlashSize - offset || !out) {
    SetR0(kFailed);
    return;
  }
  NoteDeviceRamWrite(dst, size);
  memcpy(out, g_flashRom + offset, size);
  // On success R0 is the byte count copied.
  SetR0(size);
}

// A command whose work is done; its id is the result.
void Accept(uint32_t command) {
  // The id is drawn first; when the list is full, the oldest request is dropped so the new one
  // still fits.
  const uint32_t id = SystemBIOS::NextRequestId();
  if (g_biosRequests.size() >= kMaxBiosRequests) g_biosRequests.pop_front();
  g_biosRequests.push_back(TBiosRequest{command, id});
  SetR0(id);
}

// R4 is the command and R5 the address of its parameter block. An unknown command or a bad range
// answers -1 without using up a request id.
void SendCommand() {
  const uint32_t command = Reg(4);
  const uint32_t block = Reg(5);
  switch (command) {
    case kCmdPioRead: {
      LogPrintf("INFO::BIOS_CD_ROM_CMD_PIOREAD");
      const uint8_t* params = RamRange(block, 12);
      if (!params) return SetR0(kFailed);
      // The block holds three words: start sector (fad), sector count and destination address.
      const uint32_t fad = GetWord(params), count = GetWord(params + 4), dst = GetWord(params + 8);
      // The product is taken in 64 bits so that a huge count cannot wrap to a small length that
      // RamRange would accept.
      const uint64_t bytes = static_cast<uint64_t>(count) * CDrive::kSectorSize;
      uint8_t* out = RamRange(dst, bytes);
      if (!out) return SetR0(kFailed);
      NoteDeviceRamWrite(dst, bytes);
      // A failed read leaves the buffer as it was; the request completes.
      if (g_drive && fad <= 0x7FFFFFFF && count <= 0x7FFFFFFF) {
        g_drive->ReadSectorsHostFp(out, static_cast<int>(fad), static_cast<int>(count), false,
                                   true);
        GdromWaitForSectors(count);
      }
      break;
    }
    case kCmdGetToc2: {
      LogPrintf("INFO::BIOS_CD_ROM_CMD_GETTOC2");
      const uint8_t* params = RamRange(block, 8);
      if (!params) return SetR0(kFailed);
      // Only the block's second word, the destination, is read here.
      const uint32_t dst = GetWord(params + 4);
      uint8_t* out = RamRange(dst, 4 * CDrive::kTocWords);
      if (!out) return SetR0(kFailed);
      uint32_t toc[CDrive::kTocWords];
      // The TOC is written only when the drive read succeeds; otherwise the buffer stays as it was
      // and the command is still accepted.
      if (g_drive && g_drive->ReadTOC(toc) == 0) {
        NoteDeviceRamWrite(dst, sizeof toc);
        PutWords(out, toc, CDrive::kTocWords);
      }
      break;
    }
    // Accepted with no work done.
    case kCmd22: break;
    case kCmdInit: LogPrintf("INFO::BIOS_CD_ROM_CMD_INIT"); break;
    case kCmd30: LogPrintf("INFO::BIOS_CD_ROM_CMD_30"); break;
    default: return SetR0(kFailed);
  }
  Accept(command);
}

// Removes only the first entry with that id. An id that is not in the list still reports
// completed.
void CheckCommand() {
  LogPrintf("INFO::BIOS_CDROM_CHECK_COMMAND");
  const uint32_t id = Reg(4);
  for (auto it = g_biosRequests.begin(); it != g_biosRequests.end(); ++it) {
    if (it->id == id) {
      g_biosRequests.erase(it);
      break;
    }
  }
  SetR0(kCommandCompleted);
}

void CheckDrive() {
  LogPrintf("INFO::BIOS_CDROM_CHECK_DRIVE");
  // R4 points at 8 bytes that receive a fixed pair of words.
  uint8_t* out = RamRange(Reg(4), 8);
  if (!out) return SetR0(kFailed);
  NoteDeviceRamWrite(Reg(4), 8);
  const uint32_t words[2] = {0x80, 0x80};
  PutWords(out, words, 2);
  SetR0(0);
}

void SectorMode() {
  LogPrintf("INFO::BIOS_CDROM_SECTOR_MODE");
  // The whole 16-byte block must lie in RAM, even when only its first word is read.
  uint8_t* block = RamRange(Reg(4), 16);
  if (!block) return SetR0(kFailed);
  // Only when the first word is 1 are the three words after it filled.
  if (GetWord(block) == 1) {
    NoteDeviceRamWrite(Reg(4) + 4, 12);
    const uint32_t words[3] = {0x2000, 0x400, 0x800};
    PutWords(block + 4, words, 3);
  }
  SetR0(0);
}

// R6 picks the group. R6 = 0 dispatches on R7, R6 = 0xFFFFFFFF with R7 = 1 is the misc init, and
// any other pair leaves R0 unchanged.
void GdromAndMisc() {
  const uint32_t r6 = Reg(6), r7 = Reg(7);
  if (r6 == 0) {
    switch (r7) {
      case 0: SendCommand(); break;
      case 1: CheckCommand(); break;
      case 2: LogPrintf("INFO::BIOS_CDROM_MAIN_LOOP"); break;
      case 3: LogPrintf("INFO::BIOS_INIT_CD-ROM"); break;
      case 4: CheckDrive(); break;
      case 10: SectorMode(); break;
      default: break;
    }
  } else if (r6 == 0xFFFFFFFFu && r7 == 1) {
    LogPrintf("INFO::BIOS_MISC_INIT");
    SetR0(0);
  }
}

}  // namespace

namespace SystemBIOS {

uint32_t NextRequestId() {
  const uint32_t id = g_nextRequestId;
  // The id returned is the old value. At 0xFFFF it returns 0xFFFF, and the next call returns 1.
  g_nextRequestId = id >= kLastRequestId ? kFirstRequestId : id + 1;
  return id;
}

void ResetForTests() {
  g_biosRequests.clear();
  g_nextRequestId = kFirstRequestId;
}

// The return to PR sets pc directly: SetPC would hand a PR inside the call
// range straight back here while a delayed branch completes.
uint32_t HANDLER_FASTCALL Call(uint32_t pc) {
  CSh4* const cpu = g_sh4;
  // With no CPU, nothing is answered and 0 tells the caller that pc stays.
  if (!cpu) return 0;
  // The reset return address is no service: the code there runs.
  if (pc == kResetReturn) return 0;
  // Each case, the default included, returns to PR.
  switch (pc) {
    case kSysInfoVector:
      SystemInfo();
      cpu->pc = cpu->pr;
      break;
    case kFlashVector:
      switch (Reg(7)) {
        case 0: FlashromInfo(); break;
        case 1: FlashromRead(); break;
        default: break;
      }
      cpu->pc = cpu->pr;
      break;
    case kGdromVector:
      cpu->pc = cpu->pr;
      GdromAndMisc();
      break;
    case kMenuVector:
      LogPrintf("INFO::SystemBIOS::Call menu");
      cpu->pc = cpu->pr;
      break;
    default:
      cpu->pc = cpu->pr;
      break;
  }
  // The result is 0 only when PR equals the call's own pc, in which case the code at pc runs.
  return cpu->pc != pc ? 1 : 0;
}

}  // namespace SystemBIOS
