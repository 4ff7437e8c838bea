// Write-watched host memory.
//
// Guest stores into texture memory are plain host stores (the region
// handlers, the block copies of DMA and store queues, the YUV converter);
// the texture cache still has to learn when the bytes behind one of its
// textures change.  A CWatchedArena is a mapping of its own whose watched
// pages are read-only: the first store into one faults, the process's
// SIGSEGV handler (platform/fault_signal.h) hands the address to
// HandleAccessViolation, the arena calls the watches of that page, drops
// them, makes their pages writable again where no other watch is left, and
// the store runs once more.  A watch fires at most once.
//
// The fault path runs inside a signal handler: it neither allocates nor
// frees (watch records and page entries come from the arena's free lists,
// filled by AddWatch) and its callbacks must be as careful.  Rules for
// writers of watched memory: never write it while holding a lock, and never
// hand it to a system call (the kernel answers EFAULT instead of faulting,
// so the watch would not fire and the call would fail).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/guest_memory.h"

typedef void (*TWatchCallback)(void* userData, uint32_t value);

struct TWatchPageEntry;

struct TWriteWatch {
  uint8_t* address;  // first watched byte (clipped to the block)
  uint32_t size;     // watched bytes
  TWatchCallback callback;
  void* userData;
  uint32_t value;
  // A further watch that fires together with this one (the texture cache
  // passes none).
  TWriteWatch* next;

  // Bookkeeping of the arena.
  TWatchPageEntry* entries;  // one per page the watch covers, in page order
  TWriteWatch* chainedFrom;  // the watch whose `next` this one is
  TWriteWatch* older;        // the arena's live list, in order of creation
  TWriteWatch* newer;
};

// One 4 KB page of an arena: its watches in the order they were added.
// The page is read-only exactly while the list is not empty (or when it was
// made so from outside, which the first write undoes).  The list is linked
// both ways and each watch holds its own entries, so taking one watch away
// costs the pages it covers, whatever else lies on them: a texture cache
// full of small textures (thousands on a page) is emptied in linear time.
struct TWatchedPage {
  uint32_t flags;  // bit 0: some watch was added to the page
  uint32_t count;  // entries in the list
  TWatchPageEntry* first;
  TWatchPageEntry* last;
};

class CWatchedArena {
 public:
  static constexpr uint32_t kPageSize = 4096;

  CWatchedArena();
  ~CWatchedArena();
  CWatchedArena(const CWatchedArena&) = delete;
  CWatchedArena& operator=(const CWatchedArena&) = delete;

  // Maps `size` bytes (a multiple of 4 KB) of zeroed, writable memory as a
  // mapping of its own, low and 64 KB aligned as the guest memories, with
  // an inaccessible page right after it.  0 on
  // success, non-zero when the mapping failed (the arena is then released).
  int Allocate(uint32_t size);
  // Unmaps the block and deletes every watch (none fires).
  void Release();
  // Fires every live watch (in order of creation) and leaves the whole
  // block writable: the memory is about to be rewritten as a whole.
  void FireAll();

  // Watches [address, address + size), clipped to the block; the pages the
  // range touches become read-only.  Null, with nothing protected, when the
  // clipped range is empty.
  TWriteWatch* AddWatch(void* address, uint32_t size, TWatchCallback callback,
                        void* userData, uint32_t value, TWriteWatch* next);
  // Takes a live watch away without calling it; its pages become writable
  // where no other watch is left.
  void RemoveWatch(TWriteWatch* watch);
  // A write fault at `address`, which lies inside the block.
  void HandleFault(const void* address);

  bool IsOpen() const { return m_open != 0; }
  uint8_t* Block() const { return m_block; }
  uint32_t Size() const { return m_size; }
  bool Contains(const void* address) const;
  // Test views: the page entry of a block offset, the live watch count, and
  // the page entries that taking watches away has looked at since the
  // arena was made (a watch's own entries, however full its pages).
  const TWatchedPage& Page(uint32_t offset) const { return m_pages[offset / kPageSize]; }
  uint32_t WatchCount() const { return m_watchCount; }
  uint64_t EntriesVisited() const { return m_entriesVisited; }

 private:
  // Calls the callback of `watch` and of the watches chained behind it,
  // removing each from its pages and from the arena.
  void Fire(TWriteWatch* watch);
  void Remove(TWriteWatch* watch);
  void Protect(uint32_t firstPage, uint32_t lastPage, bool writable);
  void FreeRecords();

  TGuestBlock m_mapping = {nullptr, 0, 0};
  uint32_t m_size = 0;
  uint8_t* m_block = nullptr;
  uint8_t m_open = 0;
  TWatchedPage* m_pages = nullptr;
  TWriteWatch* m_oldest = nullptr;
  TWriteWatch* m_newest = nullptr;
  uint32_t m_watchCount = 0;
  uint64_t m_entriesVisited = 0;
  // Records kept for reuse, so the fault path never frees.
  TWriteWatch* m_freeWatches = nullptr;
  TWatchPageEntry* m_freeEntries = nullptr;
};

class CWriteWatchRegistry {
 public:
  static constexpr int kMaxArenas = 4;
  int Open();
  void Close();
  bool IsOpen() const { return m_open != 0; }
  // Appends an arena (once); 0 on success, non-zero when the table is full.
  int AddArena(CWatchedArena* arena);
  // True when an arena took the write fault at `address`.
  bool HandleFault(const void* address);

 private:
  uint8_t m_open = 0;
  int m_count = 0;
  CWatchedArena* m_arenas[kMaxArenas] = {};
};

// The arena of texture memory (its first 8 MB) and the registry the boot
// creates (null before).
extern CWatchedArena g_textureMemoryArena;
extern CWriteWatchRegistry* g_writeWatchRegistry;

// The filter of a SIGSEGV: `code` is the signal's si_code, `address` its
// si_addr.  True when the fault was a write into a watched arena and has
// been resolved (the faulting store may run again); false otherwise.
bool HandleAccessViolation(int code, const void* address);
