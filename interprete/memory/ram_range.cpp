/*
 * Clips guest ranges to one memory's host buffer: RamSpan and WaveRamSpan check the address,
 * reduce it to an offset and let Span cut the length at the memory's end; RamRange rejects any
 * cut.
 */
#include "memory/ram_range.h"

#include "memory/memory_map.h"

namespace {

// `length` bytes from `offset` of a memory of `size` bytes at `base`.
TGuestSpan Span(uint8_t* base, uint64_t size, uint64_t offset, uint64_t length) {
  if (!base || offset >= size) return TGuestSpan{nullptr, 0};
  const uint64_t room = size - offset;
  // The minimum never exceeds size, so it fits in 32 bits; offset 0xFFFFF0 of 16 MB with length
  // 0x100 leaves room 0x10, so bytes is 0x10.
  return TGuestSpan{base + offset, static_cast<uint32_t>(length < room ? length : room)};
}

}  // namespace

TGuestSpan RamSpan(uint32_t address, uint64_t length) {
  if (!RamPointer(address)) return TGuestSpan{nullptr, 0};
  return Span(g_ram, kRamSize, address & (kRamSize - 1), length);
}

TGuestSpan WaveRamSpan(uint32_t address, uint64_t length) {
  if (!WaveRamPointer(address)) return TGuestSpan{nullptr, 0};
  return Span(g_waveRam, kWaveRamSize, PhysicalAddress(address) - 0x800000, length);
}

TGuestSpan TextureSpan(uint64_t offset, uint64_t length) {
  return Span(g_textureMemory64, kTextureMemorySize, offset, length);
}

uint8_t* RamRange(uint32_t address, uint64_t length) {
  const TGuestSpan span = RamSpan(address, length);
  if (!span.host || span.bytes != length) return nullptr;
  return span.host;
}
