// Handlers of the small regions behind the page tables: system ROM, flash,
// sound RAM, the 32-bit view of video RAM, the unused areas and the pages
// that nothing claims.
//
// Every handler masks the guest address down to an offset inside its own
// memory, so whatever address reaches it, the access stays inside that
// memory (plus the slack after it, for the bytes of a word or dword that
// starts at the last byte).
#include "memory/cpu_port.h"
#include "memory/host_bytes.h"
#include "memory/memory_map.h"

namespace {

inline uint8_t* Rom(uint32_t a) { return g_systemRom + (a & (kSystemRomSize - 1)); }
inline uint8_t* Flash(uint32_t a) {
  return g_flashRom + ((PhysicalAddress(a) - 0x200000) & (kFlashSize - 1));
}
inline uint8_t* Wave(uint32_t a) {
  return g_waveRam + ((PhysicalAddress(a) - 0x800000) & (kWaveRamSize - 1));
}
inline uint8_t* Video(uint32_t a) {
  return g_vram + ((PhysicalAddress(a) - 0x5000000) & (kVramSize - 1));
}

}  // namespace

// The boot ROM: readable at every width, stores are ignored as on the chip.
namespace SystemRom {
MEMORY_READ_HANDLER(ReadByte) { return LoadHost8(Rom(address)); }
MEMORY_READ_HANDLER(ReadWord) { return LoadHost16(Rom(address)); }
MEMORY_READ_HANDLER(ReadDword) { return LoadHost32(Rom(address)); }
MEMORY_WRITE_HANDLER(WriteByte) {}
MEMORY_WRITE_HANDLER(WriteWord) {}
MEMORY_WRITE_HANDLER(WriteLong) {}
}  // namespace SystemRom

// The flash holds the console's settings.  Its command protocol is not
// emulated: stores go straight into the image, which is saved at exit.
namespace FlashRom {
MEMORY_READ_HANDLER(ReadByte) { return LoadHost8(Flash(address)); }
MEMORY_READ_HANDLER(ReadWord) { return LoadHost16(Flash(address)); }
MEMORY_READ_HANDLER(ReadDword) { return LoadHost32(Flash(address)); }
MEMORY_WRITE_HANDLER(WriteByte) { StoreHost8(Flash(address), value); }
MEMORY_WRITE_HANDLER(WriteWord) { StoreHost16(Flash(address), value); }
MEMORY_WRITE_HANDLER(WriteLong) { StoreHost32(Flash(address), value); }
}  // namespace FlashRom

// Sound RAM sits on a 32-bit bus behind the system bus: the SH-4 reads it by
// dword and writes it by word or dword.
namespace WaveRam {
MEMORY_READ_HANDLER(ReadDword) { return LoadHost32(Wave(address)); }
MEMORY_WRITE_HANDLER(WriteWord) { StoreHost16(Wave(address), value); }
MEMORY_WRITE_HANDLER(WriteLong) { StoreHost32(Wave(address), value); }
}  // namespace WaveRam

// The 32-bit view of video RAM (framebuffers): no byte stores on this bus.
namespace Vram {
MEMORY_READ_HANDLER(ReadByte) { return LoadHost8(Video(address)); }
MEMORY_READ_HANDLER(ReadWord) { return LoadHost16(Video(address)); }
MEMORY_READ_HANDLER(ReadDword) { return LoadHost32(Video(address)); }
MEMORY_WRITE_HANDLER(WriteWord) { StoreHost16(Video(address), value); }
MEMORY_WRITE_HANDLER(WriteLong) { StoreHost32(Video(address), value); }
}  // namespace Vram

// No device: the open bus reads 0 and takes stores without complaint.
namespace OpenBus {
MEMORY_READ_HANDLER(Read) { return 0; }
MEMORY_WRITE_HANDLER(Write) {}
}  // namespace OpenBus

// A page nothing claims behaves as the open bus, and the CPU is told.
namespace Unmapped {
MEMORY_READ_HANDLER(Read) {
  CpuSignalUnmapped();
  return OpenBus::Read(address);
}
MEMORY_WRITE_HANDLER(Write) {
  CpuSignalUnmapped();
  OpenBus::Write(address, value);
}
}  // namespace Unmapped
