// The GD-ROM drive tests' machine: a test machine with the drive, a disc
// source in memory that records what the drive asks of it, and guest-side
// register accesses through the page tables (the P2 addresses a program
// uses).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cd_rom/cd_drive.h"
#include "gdrom/gdrom.h"
#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "support/guest_runner.h"
#include "support/iso_tools.h"

namespace gdrom_test {

constexpr uint32_t kP2 = 0xA0000000;
constexpr uint32_t kSectorBytes = 2048;

// A disc of `sectors` pattern sectors from FAD 150 (one data track), or no
// disc at all.
class CFakeDisc : public CDrive {
 public:
  explicit CFakeDisc(uint32_t sectors = 64) : data(PatternBytes(sectors * kSectorBytes, 17)) {
    memset(&session, 0, sizeof session);
    open = true;
  }
  int ReadTOCHW(TDriveTOC* toc) override {
    ++tocReads;
    if (!present) return -1;
    memset(toc, 0xFF, sizeof *toc);
    memcpy(toc->entry[0], firstTrack, 4);
    for (uint8_t t = 2; t <= lastTrack; ++t) {
      const uint8_t entry[4] = {0x41, 0x00, t, 0x00};
      memcpy(toc->entry[t - 1], entry, 4);
    }
    const uint32_t leadOut = 150 + static_cast<uint32_t>(data.size() / kSectorBytes);
    const uint8_t tracks[3][4] = {{0x41, 1, 0, 0},
                                  {0x41, lastTrack, 0, 0},
                                  {0x41, static_cast<uint8_t>(leadOut >> 16),
                                   static_cast<uint8_t>(leadOut >> 8),
                                   static_cast<uint8_t>(leadOut)}};
    memcpy(toc->entry[99], tracks, sizeof tracks);
    return 0;
  }
  int ReadInfoSession(TInfoSession* out) override {
    if (!hasSessions) return -1;
    *out = session;
    return 0;
  }
  int ReadSectors(void* buffer, int fad, int count, bool mode2Flag, bool) override {
    ++reads;
    lastMode2 = mode2Flag;
    lastCount = count;
    if (!present || fad < 150 || count <= 0) return -1;
    const uint64_t offset = static_cast<uint64_t>(fad - 150) * kSectorBytes;
    const uint64_t bytes = static_cast<uint64_t>(count) * kSectorBytes;
    if (offset + bytes > data.size()) return -1;
    memcpy(buffer, data.data() + offset, bytes);
    return 0;
  }
  int PauseAudio() override { return ++pauses; }
  void AbortCommand() override { ++aborts; }

  // The bytes of `count` sectors from `fad` on.
  TIsoBytes Sectors(uint32_t fad, uint32_t count) const {
    const size_t offset = (fad - 150) * kSectorBytes;
    return TIsoBytes(data.begin() + offset, data.begin() + offset + count * kSectorBytes);
  }

  TIsoBytes data;
  bool present = true;
  // Track 1's packet-form entry, and the last track number.
  uint8_t firstTrack[4] = {0x41, 0x00, 0x00, 0x96};
  uint8_t lastTrack = 1;
  bool hasSessions = false;
  TInfoSession session;
  int reads = 0, pauses = 0, aborts = 0, lastCount = 0, tocReads = 0;
  bool lastMode2 = false;
};

// Guest-side accesses of the drive's registers.
inline uint32_t In8(uint32_t reg) { return Read8(kP2 | reg); }
inline uint32_t In16(uint32_t reg) { return Read16(kP2 | reg); }
inline uint32_t In32(uint32_t reg) { return Read32(kP2 | reg); }
inline void Out8(uint32_t reg, uint32_t v) { Write8(kP2 | reg, v); }
inline void Out16(uint32_t reg, uint32_t v) { Write16(kP2 | reg, v); }
inline void Out32(uint32_t reg, uint32_t v) { Write32(kP2 | reg, v); }

// The interrupt bits of the drive: 1 = its interrupt (0x5F6904 bit 0),
// 2 = the GD-DMA end (0x5F6900 bit 14); read from the store, without effect.
inline uint32_t IrqBits() {
  return (HWRegisters::RawReadDword(kAsicStatus1) & 1) |
         ((HWRegisters::RawReadDword(kAsicStatus0) >> 14 & 1) << 1);
}
inline void ClearIrqs() {
  Out32(kAsicStatus1, 1);
  Out32(kAsicStatus0, 1u << 14);
}

// ATA packet command, then the packet's six words.
inline void SendPacket(const std::vector<uint8_t>& bytes) {
  uint8_t p[12] = {};
  memcpy(p, bytes.data(), bytes.size() < 12 ? bytes.size() : 12);
  Out8(kGdStatus, 0xA0);
  for (int i = 0; i < 6; ++i) Out16(kGdData, p[2 * i] | p[2 * i + 1] << 8);
}

// `bytes` bytes of a reply, read word by word.
inline std::vector<uint8_t> ReadReply(uint32_t bytes) {
  std::vector<uint8_t> r;
  for (uint32_t i = 0; i < bytes; i += 2) {
    const uint32_t w = In16(kGdData);
    r.push_back(static_cast<uint8_t>(w));
    r.push_back(static_cast<uint8_t>(w >> 8));
  }
  r.resize(bytes);
  return r;
}

inline uint32_t ByteCount() { return In8(kGdByteCountHigh) << 8 | In8(kGdByteCountLow); }

// A fresh machine with the drive on the fake disc, the mode area at its
// power-on bytes.  The buffers' guard bytes are checked after every test.
class CGdromTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TMachineConfig config = GuestMachineConfig(E_PART_GDROM);
    config.disc = &disc_;
    machine_.reset(new CGuestMachine(config));
    GdromResetModeAreaForTests();
    ClearIrqs();
    oldHook_ = g_gdromMessageBoxHook;
    g_gdromMessageBoxHook = RecordBox;
    Boxes().clear();
  }
  void TearDown() override {
    g_gdromMessageBoxHook = oldHook_;
    machine_.reset();
    GdromInit();
    GdromResetModeAreaForTests();
    EXPECT_TRUE(GdromBufferGuardsIntact());
  }
  static std::vector<std::string>& Boxes() {
    static std::vector<std::string> boxes;
    return boxes;
  }
  static void RecordBox(const char* caption, const char* text) {
    Boxes().push_back(std::string(caption) + ": " + text);
  }

  CFakeDisc disc_;
  std::unique_ptr<CGuestMachine> machine_;
  void (*oldHook_)(const char*, const char*) = nullptr;
};

}  // namespace gdrom_test
