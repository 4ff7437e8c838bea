// Throughput of the GD-ROM drive's transfers, from a disc source in memory:
// a PIO read through the data-port handler (1,024 handler calls per sector),
// a direct DMA (sectors read straight into main RAM) and a staged DMA moved
// in 64 KB chunks.  The PIO words and the RAM after the DMAs are checked
// against the source.
//
//   gdrom_bench [--mb N]     (1 to 8 MB per transfer kind, default 8)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cd_rom/cd_drive.h"
#include "gdrom/gdrom.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"

namespace {

constexpr uint32_t kP2 = 0xA0000000;
constexpr uint32_t kSector = 2048;

class CMemoryDisc : public CDrive {
 public:
  explicit CMemoryDisc(uint32_t sectors) : data(static_cast<size_t>(sectors) * kSector) {
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    open = true;
  }
  int ReadSectors(void* buffer, int fad, int count, bool, bool) override {
    const uint64_t offset = static_cast<uint64_t>(fad - 150) * kSector;
    const uint64_t bytes = static_cast<uint64_t>(count) * kSector;
    if (fad < 150 || count <= 0 || offset + bytes > data.size()) return -1;
    memcpy(buffer, data.data() + offset, bytes);
    return 0;
  }
  std::vector<uint8_t> data;
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Packet(const uint8_t* p) {
  Write8(kP2 | kGdStatus, 0xA0);
  for (int i = 0; i < 6; ++i) Write16(kP2 | kGdData, p[2 * i] | p[2 * i + 1] << 8);
}

void ReadPacket(uint8_t* p, uint32_t fad, uint32_t count) {
  memset(p, 0, 12);
  p[0] = 0x30;
  p[1] = 0x24;
  p[2] = static_cast<uint8_t>(fad >> 16);
  p[3] = static_cast<uint8_t>(fad >> 8);
  p[4] = static_cast<uint8_t>(fad);
  p[8] = static_cast<uint8_t>(count >> 16);
  p[9] = static_cast<uint8_t>(count >> 8);
  p[10] = static_cast<uint8_t>(count);
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t mb = 8;
  if (argc == 3 && strcmp(argv[1], "--mb") == 0) mb = static_cast<uint32_t>(atoi(argv[2]));
  if (mb < 1 || mb > 8) mb = mb < 1 ? 1 : 8;  // a direct DMA must fit in the 16 MB of RAM
  const uint32_t sectors = mb * 1024 * 1024 / kSector;
  CMemoryDisc disc(sectors);
  MemoryMap::Init();
  GdromRegisterDevice();
  g_drive = &disc;
  GdromInit();
  uint8_t p[12];

  // PIO: 1,024 sectors per command (what the reply buffer holds).
  double t = Now();
  uint32_t check = 0;
  for (uint32_t s = 0; s < sectors; s += 1024) {
    ReadPacket(p, 150 + s, 1024);
    Packet(p);
    for (uint32_t w = 0; w < 1024 * kSector / 2; ++w) check += Read16(kP2 | kGdData);
  }
  const double pio = Now() - t;

  // Direct DMA: the whole read in one start write.
  Write8(kP2 | kGdError, 1);
  Write32(kP2 | kGdDmaAddress, 0x8C000000);
  Write32(kP2 | kGdDmaLength, sectors * kSector);
  Write32(kP2 | kGdDmaEnable, 1);
  t = Now();
  ReadPacket(p, 150, sectors);
  Packet(p);
  Write32(kP2 | kGdDmaStart, 1);
  const double direct = Now() - t;

  // Staged DMA in 64 KB chunks.
  Write32(kP2 | kGdDmaLength, 0x10000);
  t = Now();
  ReadPacket(p, 150, sectors);
  Packet(p);
  for (uint32_t done = 0; done < sectors * kSector; done += 0x10000) {
    Write32(kP2 | kGdDmaAddress, 0x8C000000 + done);
    Write32(kP2 | kGdDmaStart, 1);
  }
  const double staged = Now() - t;

  uint32_t want = 0;
  for (size_t i = 0; i < disc.data.size(); i += 2) want += disc.data[i] | disc.data[i + 1] << 8;
  const bool same = check == want &&
                    memcmp(RamPointer(0x8C000000), disc.data.data(), disc.data.size()) == 0;
  printf("GD-ROM transfers of %u MB (checksum %08x%s)\n", mb, check,
         same ? "" : ", DATA DIFFERS");
  printf("  PIO through the data port  %8.1f MB/s\n", mb / pio);
  printf("  direct DMA                 %8.1f MB/s\n", mb / direct);
  printf("  staged DMA, 64 KB chunks   %8.1f MB/s\n", mb / staged);
  g_drive = nullptr;
  return same ? 0 : 1;
}
