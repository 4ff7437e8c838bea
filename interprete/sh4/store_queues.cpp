/*
 * Keeps the two store queues as sixteen words that dword stores fill; a flush picks one queue by
 * address bit 5, works out its target through QACR or the UTLB, and sends the 32 bytes on.
 */
#include "sh4/store_queues.h"

#include <cstring>

#include "memory/render_input_hooks.h"
#include "sh4/mapped_io.h"
#include "sh4/utlb.h"

alignas(32) uint32_t g_storeQueues[16];

namespace {

constexpr uint32_t kBlockBytes = 32;
constexpr uint32_t kMmucrAt = 1;

uint32_t TargetAddress(uint32_t address) {
  if (g_mappedIo.mmucr & kMmucrAt) return Utlb::Translate(address & ~0x1Fu);
  const uint32_t qacr = (address & 0x20) ? g_mappedIo.qacr1 : g_mappedIo.qacr0;
  // QACR bits 2-4 become address bits 26-28: with QACR1 = 0x10, address 0xE0000020 gives
  // 0x10000000 | 0x20 = 0x10000020, a tile-accelerator block.
  return ((qacr & 0x1C) << 24) | (address & 0x03FFFFE0);
}

}  // namespace

namespace StoreQueues {

// Address 0xE0000024 gives 0x24 >> 2 = 9: queue 1, word 1.
MEMORY_WRITE_HANDLER(Write) { g_storeQueues[(address & 0x3C) >> 2] = value; }

void Reset() { memset(g_storeQueues, 0, sizeof g_storeQueues); }

const TRegionHandlers kHandlers = {Write, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace StoreQueues

void HANDLER_FASTCALL StoreQueueFlush(uint32_t address) {
  const uint32_t* queue = &g_storeQueues[(address & 0x20) ? 8 : 0];
  const uint32_t target = TargetAddress(address);
  if (target >= 0x10000000 && target < 0x10800000) {
    if (g_taWriteBlockHook) g_taWriteBlockHook(queue);
    return;
  }
  const uint32_t t = PhysicalAddress(target);
  if (t >= 0x04000000 && t < 0x04800000) {
    TextureMemory64::CopyBlocks(t - 0x04000000, queue, 1);
    return;
  }
  // The target is 32-byte aligned, so the block lies inside either memory.
  if (uint8_t* ram = RamPointer(target)) {
    memcpy(ram, queue, kBlockBytes);
  } else if (uint8_t* vram = VramPointer(target)) {
    memcpy(vram, queue, kBlockBytes);
  }
}
