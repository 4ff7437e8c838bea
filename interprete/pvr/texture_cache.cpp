#include "pvr/texture_cache.h"

#include <cstring>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "memory/write_watch.h"
#include "platform/debug_log.h"
#include "pvr/pvr_registers.h"

namespace {

constexpr uint32_t kPaletteRamEntries = 1024;

// The entries' slots, shared by every cache: what a write watch reaches
// from inside the signal handler.  A slot's generation changes whenever its
// entry is dropped, so the watch of an old entry finds a generation that is
// not its own.  The table grows only in GetTexture, never while a watched
// store is under way.
struct TSlot {
  uint32_t generation;
  volatile uint8_t stale;
};
std::vector<TSlot> g_slots;
std::vector<uint32_t> g_freeSlots;
uint32_t g_nextSerial = 1;

uint32_t TakeSlot() {
  if (!g_freeSlots.empty()) {
    uint32_t s = g_freeSlots.back();
    g_freeSlots.pop_back();
    return s;
  }
  g_slots.push_back(TSlot{0, 0});
  return static_cast<uint32_t>(g_slots.size() - 1);
}

}  // namespace

// After the slot table, so that it is destroyed first.
CTextureCache g_textureCache;

void OnTextureSourceWritten(void* slot, uint32_t generation) {
  const uintptr_t s = reinterpret_cast<uintptr_t>(slot);
  if (s < g_slots.size() && g_slots[s].generation == generation) g_slots[s].stale = 1;
}

CTextureCache::CTextureCache()
    : m_liveBytes(std::make_shared<uint64_t>(0)), m_convertedPalette(256, 0) {}

CTextureCache::~CTextureCache() {
  // The arena may be gone at exit: the slots are given back without it.
  m_arena = nullptr;
  Clear();
}

void CTextureCache::Reset(CGraphicsDevice* device, CWatchedArena* arena) {
  Clear();
  m_device = device;
  m_arena = arena;
  m_budgetWarned = false;
}

void CTextureCache::ForgetDevice(const CGraphicsDevice* device) {
  if (m_device != device) return;
  Clear();
  m_device = nullptr;
}

void CTextureCache::Drop(TEntry* entry) {
  TSlot& slot = g_slots[entry->slot];
  // A watch that has not fired is still registered: take it away, so
  // watches do not pile up on pages that are never written.
  if (!slot.stale && m_arena) m_arena->RemoveWatch(entry->watch);
  ++slot.generation;
  slot.stale = 0;
  g_freeSlots.push_back(entry->slot);
  m_lru.erase(entry->lru);
}

void CTextureCache::Touch(TEntry* entry) {
  entry->listSet = m_listSet;
  m_lru.splice(m_lru.end(), m_lru, entry->lru);
}

uint64_t CTextureCache::TextureHostBytes(uint32_t width, uint32_t height, uint32_t usage,
                                         TTextureFormat format) const {
  if (!m_device) return 0;
  return m_device->TextureHostBytes(width, height, usage, format) + kEntryHostBytes;
}

bool CTextureCache::MakeRoom(uint64_t bytes) {
  if (bytes > m_hostBudget || m_maxTextures == 0) return false;
  while (*m_liveBytes > m_hostBudget - bytes || m_entries.size() >= m_maxTextures) {
    if (m_lru.empty()) return false;
    auto it = m_entries.find(m_lru.front());
    // Each use moves an entry to the back, so from the first entry used in
    // this list set on, every entry is needed by the lists.
    if (it->second.listSet == m_listSet) return false;
    // A texture the renderer still holds stays alive until it lets go.
    Drop(&it->second);
    m_entries.erase(it);
  }
  return true;
}

void CTextureCache::Clear() {
  for (auto& e : m_entries) Drop(&e.second);
  m_entries.clear();
  m_sourceBytes = 0;
}

void CTextureCache::EndFrame() {
  if (m_sourceBytes > kPurgeBytes) Clear();
}

TTextureRef CTextureCache::TaPolygonTexture(const uint32_t* header) {
  if (!(header[0] & 8)) return nullptr;  // PCW: not textured
  const TTextureDesc desc = DecodeTextureDescriptor(
      header[2], header[3], HWRegisters::RawReadDword(kTextControl));
  if (desc.format == E_TEX_PALETTE4 || desc.format == E_TEX_PALETTE8) {
    const uint32_t count = desc.format == E_TEX_PALETTE4 ? 16 : 256;
    uint32_t raw[256];
    memcpy(raw, HWRegisters::PaletteRamPointer() + 4 * PaletteBankStart(desc), 4 * count);
    static_assert(16 * 63 + 16 <= kPaletteRamEntries && 256 * 3 + 256 <= kPaletteRamEntries,
                  "every bank lies in palette RAM");
    ConvertPalette(HWRegisters::RawReadDword(kPaletteRamControl) & 3, count, raw,
                   m_convertedPalette.data());
  }
  return GetTexture(desc, m_convertedPalette.data());
}

bool CTextureCache::Upload(const TTextureDesc& desc, const uint8_t* source,
                           const uint32_t* palette, CDeviceTexture* texture) {
  const TRect rect = {0, 0, static_cast<int32_t>(TextureUploadColumns(desc)),
                      static_cast<int32_t>(desc.height)};
  TLockedRect locked;
  if (!texture->LockRect(0, &locked, &rect, kLockNoSysLock) || !locked.bits) return false;
  DecodeTexture(desc, source, palette, static_cast<uint8_t*>(locked.bits), locked.pitch);
  return texture->UnlockRect(0);
}

void CTextureCache::Watch(TEntry* entry, uint8_t* source, uint32_t bytes) {
  entry->watch = m_arena->AddWatch(source, bytes, OnTextureSourceWritten,
                                   reinterpret_cast<void*>(uintptr_t(entry->slot)),
                                   g_slots[entry->slot].generation, nullptr);
}

TTextureRef CTextureCache::GetTexture(const TTextureDesc& desc, const uint32_t* palette) {
  TTextureFormat format;
  if (!TextureDeviceFormat(desc, &format) || !m_arena || !m_arena->IsOpen()) return nullptr;
  // The whole source (codebook, smaller levels, the level read) must lie in
  // the 8 MB, else the polygon goes untextured.
  const uint32_t offset = TextureSourceOffset(desc.textureWord);
  const uint32_t extent = TextureSourceExtent(desc);
  if (static_cast<uint64_t>(offset) + extent > kTextureMemorySize) {
    LogPrintf("WARNING_L1::TextureCache: texture at %06X of %u bytes passes the end of texture "
              "memory",
              offset, extent);
    return nullptr;
  }
  uint8_t* source = m_arena->Block() + offset;

  auto found = m_entries.find(desc.key);
  if (found != m_entries.end()) {
    TEntry& entry = found->second;
    Touch(&entry);
    TSlot& slot = g_slots[entry.slot];
    if (!slot.stale) return entry.texture;
    // Written since: decode again into the same texture, and watch again.
    slot.stale = 0;
    if (!Upload(desc, source, palette, entry.texture->Texture())) {
      slot.stale = 1;  // tried again at the next use
      return entry.texture;
    }
    Watch(&entry, source, extent);
    return entry.texture;
  }

  if (!m_device) return nullptr;
  const uint32_t usage = desc.mipmapped ? kUsageAutoGenMipmap : 0;
  const uint64_t hostBytes = TextureHostBytes(desc.width, desc.height, usage, format);
  if (!MakeRoom(hostBytes)) {
    if (!m_budgetWarned)
      LogPrintf("WARNING_L1::TextureCache: the textures in use fill the %llu kB host-memory "
                "budget or the %u textures the cache holds; polygons with new textures are "
                "drawn untextured",
                static_cast<unsigned long long>(m_hostBudget >> 10), m_maxTextures);
    m_budgetWarned = true;
    return nullptr;
  }
  CDeviceTexture* texture =
      m_device->CreateTexture(desc.width, desc.height, 1, usage, format, E_POOL_MANAGED);
  if (!texture) return nullptr;
  TTextureRef ref =
      std::make_shared<CCachedTexture>(texture, g_nextSerial++, hostBytes, m_liveBytes);
  if (!Upload(desc, source, palette, texture)) return nullptr;
  // Only a texture that was made counts towards the purge.
  m_sourceBytes += TextureCountedBytes(desc);
  TEntry& entry = m_entries[desc.key];
  entry.slot = TakeSlot();
  entry.texture = ref;
  entry.listSet = m_listSet;
  entry.lru = m_lru.insert(m_lru.end(), desc.key);
  Watch(&entry, source, extent);
  return ref;
}
