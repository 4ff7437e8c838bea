#include "memory/write_watch.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/guest_memory.h"

struct TWatchPageEntry {
  TWriteWatch* watch;
  TWatchPageEntry* next;      // the page's list (and the free list)
  TWatchPageEntry* previous;  // the page's list
  TWatchPageEntry* ofWatch;   // the watch's entry on its next page
};

CWatchedArena g_textureMemoryArena;
CWriteWatchRegistry* g_writeWatchRegistry = nullptr;

CWatchedArena::CWatchedArena() = default;

CWatchedArena::~CWatchedArena() {
  Release();
  FreeRecords();
}

int CWatchedArena::Allocate(uint32_t size) {
  Release();
  // The bookkeeping is per 4 KB page; a host with other pages would
  // protect more than a watch covers.
  if (sysconf(_SC_PAGESIZE) != kPageSize || size == 0 || size % kPageSize != 0)
    return 1;
  // A low block as every guest memory has; its slack is made inaccessible
  // too, so that the page right after the block faults.
  if (!AllocateGuestBlock(size, &m_mapping)) return 1;
  m_block = m_mapping.base;
  m_size = size;
  mprotect(m_block + size, m_mapping.mappedSize - size, PROT_NONE);
  m_pages = new TWatchedPage[size / kPageSize]();
  m_open = 1;
  return 0;
}

void CWatchedArena::Release() {
  if (!m_open) return;
  m_open = 0;
  // Every watch and page entry goes back to the free lists, which are
  // deleted with the arena.
  while (m_oldest) {
    TWriteWatch* w = m_oldest;
    m_oldest = w->newer;
    w->next = m_freeWatches;
    m_freeWatches = w;
  }
  m_newest = nullptr;
  m_watchCount = 0;
  for (uint32_t i = 0; i < m_size / kPageSize; ++i) {
    TWatchPageEntry* e = m_pages[i].first;
    while (e) {
      TWatchPageEntry* next = e->next;
      e->next = m_freeEntries;
      m_freeEntries = e;
      e = next;
    }
  }
  delete[] m_pages;
  m_pages = nullptr;
  ReleaseGuestBlock(&m_mapping);
  m_block = nullptr;
  m_size = 0;
}

void CWatchedArena::FreeRecords() {
  while (m_freeWatches) {
    TWriteWatch* w = m_freeWatches;
    m_freeWatches = w->next;
    delete w;
  }
  while (m_freeEntries) {
    TWatchPageEntry* e = m_freeEntries;
    m_freeEntries = e->next;
    delete e;
  }
}

bool CWatchedArena::Contains(const void* address) const {
  const uint8_t* a = static_cast<const uint8_t*>(address);
  return m_open && a >= m_block && a < m_block + m_size;
}

namespace {

// A record from a free list (linked through `next`), or a new one: only
// AddWatch takes records, never the fault path.
template <typename T>
T* TakeRecord(T** freeList) {
  T* r = *freeList;
  if (r)
    *freeList = r->next;
  else
    r = new T;
  r->next = nullptr;
  return r;
}

}  // namespace

void CWatchedArena::Protect(uint32_t firstPage, uint32_t lastPage, bool writable) {
  mprotect(m_block + firstPage * kPageSize, (lastPage - firstPage + 1) * kPageSize,
           writable ? PROT_READ | PROT_WRITE : PROT_READ);
}

TWriteWatch* CWatchedArena::AddWatch(void* address, uint32_t size, TWatchCallback callback,
                                     void* userData, uint32_t value, TWriteWatch* next) {
  if (!m_open) return nullptr;
  // Clip to the block: a range that starts before it or runs past it
  // watches only its bytes inside.
  uintptr_t begin = reinterpret_cast<uintptr_t>(address);
  uint64_t end = static_cast<uint64_t>(begin) + size;
  const uintptr_t blockBegin = reinterpret_cast<uintptr_t>(m_block);
  const uint64_t blockEnd = static_cast<uint64_t>(blockBegin) + m_size;
  if (begin < blockBegin) begin = blockBegin;
  if (end > blockEnd) end = blockEnd;
  if (end <= begin) return nullptr;

  TWriteWatch* w = TakeRecord(&m_freeWatches);
  w->address = reinterpret_cast<uint8_t*>(begin);
  w->size = static_cast<uint32_t>(end - begin);
  w->callback = callback;
  w->userData = userData;
  w->value = value;
  w->next = next;
  w->chainedFrom = nullptr;
  if (next) next->chainedFrom = w;

  const uint32_t firstPage = static_cast<uint32_t>(begin - blockBegin) / kPageSize;
  const uint32_t lastPage = static_cast<uint32_t>(end - 1 - blockBegin) / kPageSize;
  Protect(firstPage, lastPage, false);
  TWatchPageEntry** ownTail = &w->entries;
  for (uint32_t p = firstPage; p <= lastPage; ++p) {
    TWatchPageEntry* e = TakeRecord(&m_freeEntries);
    e->watch = w;
    e->ofWatch = nullptr;
    *ownTail = e;
    ownTail = &e->ofWatch;
    TWatchedPage& page = m_pages[p];
    e->previous = page.last;
    if (page.last)
      page.last->next = e;
    else
      page.first = e;
    page.last = e;
    ++page.count;
    page.flags |= 1;
  }

  w->older = m_newest;
  w->newer = nullptr;
  if (m_newest)
    m_newest->newer = w;
  else
    m_oldest = w;
  m_newest = w;
  ++m_watchCount;
  return w;
}

void CWatchedArena::Remove(TWriteWatch* w) {
  // Only this watch's entries leave its pages, each unlinked where it
  // stands; a page becomes writable when no watch is left on it, so a
  // neighbour sharing a page still fires.
  const uint32_t firstPage = static_cast<uint32_t>(w->address - m_block) / kPageSize;
  const uint32_t lastPage =
      static_cast<uint32_t>(w->address + w->size - 1 - m_block) / kPageSize;
  uint32_t runStart = 0;
  bool inRun = false;
  TWatchPageEntry* e = w->entries;
  for (uint32_t p = firstPage; p <= lastPage; ++p) {
    TWatchedPage& page = m_pages[p];
    TWatchPageEntry* const ofWatch = e->ofWatch;
    if (e->previous)
      e->previous->next = e->next;
    else
      page.first = e->next;
    if (e->next)
      e->next->previous = e->previous;
    else
      page.last = e->previous;
    --page.count;
    ++m_entriesVisited;
    e->next = m_freeEntries;
    m_freeEntries = e;
    e = ofWatch;
    const bool empty = page.count == 0;
    if (empty) page.flags = 0;
    if (empty && !inRun) {
      runStart = p;
      inRun = true;
    } else if (!empty && inRun) {
      Protect(runStart, p - 1, true);
      inRun = false;
    }
  }
  if (inRun) Protect(runStart, lastPage, true);
  w->entries = nullptr;

  // The chain stays whole around a watch that leaves it.
  if (w->chainedFrom) w->chainedFrom->next = w->next;
  if (w->next) w->next->chainedFrom = w->chainedFrom;

  if (w->older)
    w->older->newer = w->newer;
  else
    m_oldest = w->newer;
  if (w->newer)
    w->newer->older = w->older;
  else
    m_newest = w->older;
  --m_watchCount;
}

void CWatchedArena::Fire(TWriteWatch* w) {
  while (w) {
    w->callback(w->userData, w->value);
    TWriteWatch* next = w->next;
    Remove(w);
    w->next = m_freeWatches;
    m_freeWatches = w;
    w = next;
  }
}

void CWatchedArena::RemoveWatch(TWriteWatch* w) {
  if (!m_open || !w) return;
  Remove(w);
  w->next = m_freeWatches;
  m_freeWatches = w;
}

void CWatchedArena::HandleFault(const void* address) {
  const uint32_t index =
      static_cast<uint32_t>(static_cast<const uint8_t*>(address) - m_block) / kPageSize;
  TWatchedPage& page = m_pages[index];
  // A page made read-only with no watch left on it just becomes writable.
  if (!page.first) Protect(index, index, true);
  while (page.first) Fire(page.first->watch);
  page.flags = 0;
}

void CWatchedArena::FireAll() {
  if (!m_open) return;
  while (m_oldest) Fire(m_oldest);
  Protect(0, m_size / kPageSize - 1, true);
}

int CWriteWatchRegistry::Open() {
  m_open = 1;
  return 0;
}

void CWriteWatchRegistry::Close() { m_open = 0; }

int CWriteWatchRegistry::AddArena(CWatchedArena* arena) {
  for (int i = 0; i < m_count; ++i)
    if (m_arenas[i] == arena) return 0;
  if (m_count == kMaxArenas) return 1;
  m_arenas[m_count++] = arena;
  return 0;
}

bool CWriteWatchRegistry::HandleFault(const void* address) {
  for (int i = 0; i < m_count; ++i) {
    if (m_arenas[i]->Contains(address)) {
      m_arenas[i]->HandleFault(address);
      return true;
    }
  }
  return false;
}

bool HandleAccessViolation(int code, const void* address) {
  // Only a write into a mapped but protected page can be a watch; a fault
  // on an unmapped page (SEGV_MAPERR) or a general-protection fault (si_addr
  // 0, SI_KERNEL) never is.
  if (code != SEGV_ACCERR || !g_writeWatchRegistry) return false;
  return g_writeWatchRegistry->HandleFault(address);
}
