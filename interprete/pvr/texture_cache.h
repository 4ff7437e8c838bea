// The texture cache: one device texture per distinct pair of texture words
// (texture control word, TSP size fields), decoded from texture memory once
// and kept until the guest writes its texels.  Each upload puts a write
// watch on the bytes it read; the first write marks the entry stale, and its
// next use decodes it again into the same device texture.
//
// Textures are handed out as shared handles carrying a creation serial: the
// renderer orders its keys by the serial (never by an address), and a key or
// strip record that holds a handle keeps the texture alive across a purge.
//
// The watch callback runs inside the SIGSEGV handler: it only sets a flag in
// a slot of a fixed table, checked against the slot's generation, so a watch
// of an entry dropped since does nothing.
//
// The host memory of all textures alive (in the cache or held by the
// renderer after the cache let go) has a budget that holds whenever a
// texture is made: a guest sending ever new texture words must not grow the
// process without end.  A texture counts its texels and the fixed cost of
// a texture whatever its size (the driver's texture object, the entry, the
// write watch), so a flood of tiny textures meets the budget as large ones
// do.  The number of entries is capped as well: it bounds the host work one
// guest store can start (a channel-2 DMA of megabytes of headers, each with
// a texture of its own, runs inside one store) and the teardown at exit.
// Over budget or cap, the least recently used entries not used since the
// list set being collected opened are dropped first; if that is not
// enough, the new texture is not made and the polygon goes untextured.
//
// The cache never brackets its device work with the host's floating-point
// control words: its callers (the renderer) run it inside their bracket.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics_device.h"
#include "pvr/texture_decode.h"

class CWatchedArena;
struct TWriteWatch;

// A cached texture: the device texture and its creation serial.  While it
// lives, its host bytes count in its cache's total (`live`).
class CCachedTexture {
 public:
  CCachedTexture(CDeviceTexture* texture, uint32_t serial, uint64_t hostBytes,
                 std::shared_ptr<uint64_t> live)
      : m_texture(texture), m_serial(serial), m_hostBytes(hostBytes), m_live(std::move(live)) {
    *m_live += m_hostBytes;
  }
  ~CCachedTexture() { *m_live -= m_hostBytes; }
  CCachedTexture(const CCachedTexture&) = delete;
  CCachedTexture& operator=(const CCachedTexture&) = delete;
  CDeviceTexture* Texture() const { return m_texture.get(); }
  uint32_t Serial() const { return m_serial; }

 private:
  std::unique_ptr<CDeviceTexture> m_texture;
  uint32_t m_serial;
  uint64_t m_hostBytes;
  std::shared_ptr<uint64_t> m_live;
};
typedef std::shared_ptr<CCachedTexture> TTextureRef;

class CTextureCache {
 public:
  // Above this many source bytes created since the last purge, EndFrame
  // drops every entry.
  static constexpr uint32_t kPurgeBytes = 0x1000000;
  // Host memory all live textures may take together: texture memory full
  // of 16-bit textures takes 24 MB on the host with the GL driver's copy,
  // full of 4-bit paletted ones 128 MB.
  static constexpr uint64_t kHostBudgetBytes = 128u << 20;
  // Entries the cache holds at most.  No program needs more textures for
  // one picture; since the entries of the list set being collected are
  // never dropped, it is also the most textures one list set makes, so one
  // store (one header, or a DMA of many) makes or decodes at most this many.
  static constexpr uint32_t kMaxTextures = 4096;
  // The host memory of a texture beyond its texels on the device: the
  // cache's entry and handle, the write watch and its page records, the
  // device's texture object (measured by bench/texture_memory_bench: about
  // 340 bytes).  The driver's own objects are counted by the device.
  static constexpr uint64_t kEntryHostBytes = 384;

  CTextureCache();
  ~CTextureCache();

  // Drops every entry and takes the device textures are made on (null: no
  // textures) and the arena whose first 8 MB is texture memory.
  void Reset(CGraphicsDevice* device, CWatchedArena* arena);
  // Drops every entry and forgets the device when it is `device` (called
  // before the device is destroyed).
  void ForgetDevice(const CGraphicsDevice* device);
  // Drops every entry (handles held elsewhere stay valid).
  void Clear();
  // Once per render: the purge.
  void EndFrame();
  // A new list set opens: textures used before it are no longer needed by
  // the lists being collected, and may be dropped for the budget.
  void BeginListSet() { ++m_listSet; }
  // Replace the host-memory budget and the cap of entries (tests use small
  // ones).
  void SetHostBudget(uint64_t bytes) { m_hostBudget = bytes; }
  void SetMaxTextures(uint32_t count) { m_maxTextures = count; }
  // The host bytes a texture counts towards the budget (0 without a device).
  uint64_t TextureHostBytes(uint32_t width, uint32_t height, uint32_t usage,
                            TTextureFormat format) const;

  // The texture of a polygon or sprite header (words 0-3: PCW, ISP, TSP,
  // TCW); null when the header has no texture or it cannot be drawn.  Reads
  // the palette RAM, its mode and the stride register.
  TTextureRef TaPolygonTexture(const uint32_t* header);
  // The texture of a descriptor; `palette` (256 ARGB8888 words) serves the
  // paletted formats.
  TTextureRef GetTexture(const TTextureDesc& desc, const uint32_t* palette);

  // Source bytes of the textures made since the last purge.
  uint32_t SourceBytes() const { return m_sourceBytes; }
  size_t EntryCount() const { return m_entries.size(); }
  // Host bytes of the textures alive, held by the cache or by others.
  uint64_t HostBytes() const { return *m_liveBytes; }

 private:
  struct TEntry {
    uint32_t slot;
    TTextureRef texture;
    TWriteWatch* watch;  // live while the entry is not stale
    uint32_t listSet;    // m_listSet at the last use
    std::list<uint64_t>::iterator lru;  // the entry's key in m_lru
  };
  bool Upload(const TTextureDesc& desc, const uint8_t* source, const uint32_t* palette,
              CDeviceTexture* texture);
  void Watch(TEntry* entry, uint8_t* source, uint32_t bytes);
  void Drop(TEntry* entry);
  void Touch(TEntry* entry);
  // Drops entries, least recently used first, while `bytes` more would
  // pass the budget or one more entry the cap; true when it then fits.
  bool MakeRoom(uint64_t bytes);

  CGraphicsDevice* m_device = nullptr;
  CWatchedArena* m_arena = nullptr;
  uint32_t m_sourceBytes = 0;
  std::map<uint64_t, TEntry> m_entries;
  // Keys by last use, the least recent first.
  std::list<uint64_t> m_lru;
  uint32_t m_listSet = 0;
  uint64_t m_hostBudget = kHostBudgetBytes;
  uint32_t m_maxTextures = kMaxTextures;
  std::shared_ptr<uint64_t> m_liveBytes;
  bool m_budgetWarned = false;
  std::vector<uint32_t> m_convertedPalette;
};

extern CTextureCache g_textureCache;

// The write-watch callback: `slot` is the entry's slot index, `generation`
// the slot's generation when the watch was added.
void OnTextureSourceWritten(void* slot, uint32_t generation);
