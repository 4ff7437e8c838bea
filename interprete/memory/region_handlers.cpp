// Handlers of the small regions behind the page tables: system ROM, flash,
// sound RAM, the 32-bit view of video RAM, the unused areas and the pages
// that nothing claims.
//
// Every handler masks the guest address down to an offset inside its own
// memory, so whatever address reaches it, the access stays inside that
// memory (plus the slack after it, for the bytes of a word or dword that
// starts at the last byte).
#include <cstring>

#include "memory/memory_map.h"
#include "memory/cpu_port.h"

namespace {

inline uint32_t Load8(const uint8_t* p) { return *p; }
inline uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
  uint16_t h = static_cast<uint16_t>(v);
  memcpy(p, &h, 2);
}
inline void Store32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// The physical address: the SH-4 ignores the top three bits outside P4.
inline uint32_t Physical(uint32_t a) { return a & 0x1FFFFFFF; }

inline uint8_t* Rom(uint32_t a) { return g_systemRom + (a & (kSystemRomSize - 1)); }
inline uint8_t* Flash(uint32_t a) {
  return g_flashRom + ((Physical(a) - 0x200000) & (kFlashSize - 1));
}
inline uint8_t* Wave(uint32_t a) {
  return g_waveRam + ((Physical(a) - 0x800000) & (kWaveRamSize - 1));
}
inline uint8_t* Video(uint32_t a) {
  return g_vram + ((Physical(a) - 0x5000000) & (kVramSize - 1));
}

}  // namespace

// The boot ROM: readable at every width, stores are ignored as on the chip.
namespace SystemRom {
MEMORY_READ_HANDLER(ReadByte) { return Load8(Rom(address)); }
MEMORY_READ_HANDLER(ReadWord) { return Load16(Rom(address)); }
MEMORY_READ_HANDLER(ReadDword) { return Load32(Rom(address)); }
MEMORY_WRITE_HANDLER(WriteByte) {}
MEMORY_WRITE_HANDLER(WriteWord) {}
MEMORY_WRITE_HANDLER(WriteLong) {}
}  // namespace SystemRom

// The flash holds the console's settings.  Its command protocol is not
// emulated: stores go straight into the image, which is saved at exit.
namespace FlashRom {
MEMORY_READ_HANDLER(ReadByte) { return Load8(Flash(address)); }
MEMORY_READ_HANDLER(ReadWord) { return Load16(Flash(address)); }
MEMORY_READ_HANDLER(ReadDword) { return Load32(Flash(address)); }
MEMORY_WRITE_HANDLER(WriteByte) { *Flash(address) = static_cast<uint8_t>(value); }
MEMORY_WRITE_HANDLER(WriteWord) { Store16(Flash(address), value); }
MEMORY_WRITE_HANDLER(WriteLong) { Store32(Flash(address), value); }
}  // namespace FlashRom

// Sound RAM sits on a 32-bit bus behind the system bus: the SH-4 reads it by
// dword and writes it by word or dword.
namespace WaveRam {
MEMORY_READ_HANDLER(ReadDword) { return Load32(Wave(address)); }
MEMORY_WRITE_HANDLER(WriteWord) { Store16(Wave(address), value); }
MEMORY_WRITE_HANDLER(WriteLong) { Store32(Wave(address), value); }
}  // namespace WaveRam

// The 32-bit view of video RAM (framebuffers): no byte stores on this bus.
namespace Vram {
MEMORY_READ_HANDLER(ReadByte) { return Load8(Video(address)); }
MEMORY_READ_HANDLER(ReadWord) { return Load16(Video(address)); }
MEMORY_READ_HANDLER(ReadDword) { return Load32(Video(address)); }
MEMORY_WRITE_HANDLER(WriteWord) { Store16(Video(address), value); }
MEMORY_WRITE_HANDLER(WriteLong) { Store32(Video(address), value); }
}  // namespace Vram

// Areas with no device behind them: open bus, read as 0 without complaint.
namespace Area1Unused {
MEMORY_READ_HANDLER(ReadByte) { return 0; }
MEMORY_READ_HANDLER(ReadWord) { return 0; }
MEMORY_READ_HANDLER(ReadDword) { return 0; }
MEMORY_WRITE_HANDLER(WriteByte) {}
MEMORY_WRITE_HANDLER(WriteWord) {}
MEMORY_WRITE_HANDLER(WriteLong) {}
}  // namespace Area1Unused

namespace Area5Unused {
MEMORY_READ_HANDLER(ReadByte) { return 0; }
MEMORY_READ_HANDLER(ReadWord) { return 0; }
MEMORY_READ_HANDLER(ReadDword) { return 0; }
MEMORY_WRITE_HANDLER(WriteByte) {}
MEMORY_WRITE_HANDLER(WriteWord) {}
MEMORY_WRITE_HANDLER(WriteLong) {}
}  // namespace Area5Unused

namespace Unmapped {
MEMORY_READ_HANDLER(ReadByte) {
  CpuSignalUnmapped();
  return 0;
}
MEMORY_READ_HANDLER(ReadWord) {
  CpuSignalUnmapped();
  return 0;
}
MEMORY_READ_HANDLER(ReadDword) {
  CpuSignalUnmapped();
  return 0;
}
MEMORY_WRITE_HANDLER(WriteByte) { CpuSignalUnmapped(); }
MEMORY_WRITE_HANDLER(WriteWord) { CpuSignalUnmapped(); }
MEMORY_WRITE_HANDLER(WriteLong) { CpuSignalUnmapped(); }
}  // namespace Unmapped
