// The 64-bit view of video RAM, where textures live.  The texture DMA, the
// store queues, the YUV converter and the texture cache use it; the 32-bit
// view (g_vram) is a separate buffer.
//
// The memory is the first 8 MB of the 9 MB write-watched arena: the texture
// cache watches the texels it decoded and learns when the guest rewrites
// them.  It is reached only through these handlers and the converters, never
// through a host page of the page tables, so generated code never stores
// into it directly.
#include <cstring>

#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/message_box.h"

uint8_t* g_textureMemory64 = nullptr;

namespace {

inline uint8_t* Texture(uint32_t a) {
  return g_textureMemory64 +
         ((PhysicalAddress(a) - 0x4000000) & (kTextureMemorySize - 1));
}

}  // namespace

namespace TextureMemory64 {

void Allocate() {
  // Allocated on the first call only; a later machine start reuses it.  Its
  // watches fire then, as the memory is cleared as a whole.
  if (!g_textureMemoryArena.IsOpen()) {
    if (g_textureMemoryArena.Allocate(kTextureArenaSize) != 0)
      FatalError("can't allocate texture memory");
  } else {
    g_textureMemoryArena.FireAll();
  }
  if (g_writeWatchRegistry) g_writeWatchRegistry->AddArena(&g_textureMemoryArena);
  g_textureMemory64 = g_textureMemoryArena.Block();
  memset(g_textureMemory64, 0, kTextureArenaSize);
}

uint32_t CopyBlocks(uint32_t offset, const void* source, uint32_t count) {
  // The destination comes from guest-programmed DMA registers: blocks that
  // would fall outside the 8 MB are dropped, the transfer still completes.
  const uint64_t bytes = static_cast<uint64_t>(count) * 32;
  if (offset < kTextureMemorySize) {
    uint64_t room = kTextureMemorySize - offset;
    uint64_t n = bytes <= room ? bytes : room & ~uint64_t(31);
    if (n) memcpy(g_textureMemory64 + offset, source, static_cast<size_t>(n));
  }
  return static_cast<uint32_t>(bytes);
}

MEMORY_READ_HANDLER(ReadWord) { return LoadHost16(Texture(address)); }
MEMORY_READ_HANDLER(ReadDword) { return LoadHost32(Texture(address)); }
MEMORY_WRITE_HANDLER(WriteWord) { StoreHost16(Texture(address), value); }
MEMORY_WRITE_HANDLER(WriteLong) { StoreHost32(Texture(address), value); }

}  // namespace TextureMemory64
