// Write watches with the real mechanism: read-only pages, SIGSEGV and the
// kernel re-running the store.  The operating system is the oracle: a page
// that is still protected faults again, which the counting filter sees.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "memory/write_watch.h"
#include "memory_test_support.h"
#include "platform/fault_signal.h"

namespace {

constexpr uint32_t kPage = CWatchedArena::kPageSize;

// What the callbacks saw, in order; written inside the signal handler, so a
// fixed array.
struct TFired {
  int count;
  uintptr_t data[16];
  uint32_t value[16];
};
TFired g_fired;
int g_faults = 0;

void Record(void* data, uint32_t value) {
  if (g_fired.count < 16) {
    g_fired.data[g_fired.count] = reinterpret_cast<uintptr_t>(data);
    g_fired.value[g_fired.count] = value;
  }
  ++g_fired.count;
}

bool CountingFilter(int code, const void* address) {
  ++g_faults;
  return HandleAccessViolation(code, address);
}

// GCC may move a plain store past a volatile access: read what the handler
// wrote only after a barrier.
inline void Barrier() { __asm__ __volatile__("" ::: "memory"); }

void Store(uint8_t* p, uint8_t v) {
  *static_cast<volatile uint8_t*>(p) = v;
  Barrier();
}

class WriteWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_writeWatchRegistry;
    registry_.Open();
    ASSERT_EQ(arena_.Allocate(8 * kPage), 0);
    ASSERT_EQ(registry_.AddArena(&arena_), 0);
    g_writeWatchRegistry = &registry_;
    ASSERT_TRUE(InstallFaultSignalHandler(CountingFilter));
    g_fired = TFired();
    g_faults = 0;
  }
  void TearDown() override {
    arena_.Release();
    g_writeWatchRegistry = saved_;
    InstallFaultSignalHandler(HandleAccessViolation);
  }
  uint8_t* PageAt(int n) { return arena_.Block() + n * kPage; }
  TWriteWatch* Watch(int firstPage, uint32_t bytes, uint32_t value) {
    return arena_.AddWatch(PageAt(firstPage) + 16, bytes, Record,
                           reinterpret_cast<void*>(uintptr_t(value) * 16), value, nullptr);
  }

  CWatchedArena arena_;
  CWriteWatchRegistry registry_;
  CWriteWatchRegistry* saved_ = nullptr;
};

TEST_F(WriteWatchTest, TwoWatchesOnOnePageFireInOrderOfCreation) {
  Watch(1, 100, 7);
  arena_.AddWatch(PageAt(1) + 2000, 8, Record, nullptr, 9, nullptr);
  EXPECT_EQ(arena_.WatchCount(), 2u);
  Store(PageAt(1) + 4000, 0x5A);
  ASSERT_EQ(g_fired.count, 2);
  EXPECT_EQ(g_fired.value[0], 7u);
  EXPECT_EQ(g_fired.data[0], 7u * 16);
  EXPECT_EQ(g_fired.value[1], 9u);
  EXPECT_EQ(g_faults, 1);
  EXPECT_EQ(PageAt(1)[4000], 0x5A);  // the store ran again
  EXPECT_EQ(arena_.WatchCount(), 0u);
  EXPECT_EQ(arena_.Page(kPage).count, 0u);
  EXPECT_EQ(arena_.Page(kPage).flags, 0u);
  Store(PageAt(1), 1);
  EXPECT_EQ(g_fired.count, 2);
  EXPECT_EQ(g_faults, 1);
}

TEST_F(WriteWatchTest, WatchOverThreePagesFiresOnceAndFreesAllThree) {
  Watch(1, 2 * kPage + 8, 3);  // pages 1, 2 and 3
  Store(PageAt(2) + 5, 1);
  EXPECT_EQ(g_fired.count, 1);
  EXPECT_EQ(g_faults, 1);
  Store(PageAt(1) + 100, 2);
  Store(PageAt(3) + 10, 3);
  Store(PageAt(3) + kPage - 1, 4);
  EXPECT_EQ(g_fired.count, 1);
  EXPECT_EQ(g_faults, 1);
}

// X on page 1, W on pages 1-2: W firing must leave X watching page 1.
TEST_F(WriteWatchTest, NeighbourKeepsItsWatchOnASharedPage) {
  arena_.AddWatch(PageAt(1) + 100, 50, Record, nullptr, 1, nullptr);  // X
  arena_.AddWatch(PageAt(1) + 3000, 2000, Record, nullptr, 2, nullptr);  // W
  Store(PageAt(2) + 200, 1);
  ASSERT_EQ(g_fired.count, 1);
  EXPECT_EQ(g_fired.value[0], 2u);
  EXPECT_EQ(arena_.Page(kPage).count, 1u);
  Store(PageAt(1) + 120, 1);
  ASSERT_EQ(g_fired.count, 2);
  EXPECT_EQ(g_fired.value[1], 1u);
  EXPECT_EQ(g_faults, 2);
  EXPECT_EQ(arena_.WatchCount(), 0u);
}

TEST_F(WriteWatchTest, CopyStraddlingTwoWatchedPagesFiresBoth) {
  arena_.AddWatch(PageAt(3) + kPage - 8, 8, Record, nullptr, 1, nullptr);
  arena_.AddWatch(PageAt(4), 8, Record, nullptr, 2, nullptr);
  uint8_t source[32];
  for (int i = 0; i < 32; ++i) source[i] = static_cast<uint8_t>(i + 1);
  memcpy(PageAt(3) + kPage - 16, source, 32);
  Barrier();
  EXPECT_EQ(g_fired.count, 2);
  EXPECT_EQ(g_faults, 2);
  EXPECT_EQ(memcmp(PageAt(3) + kPage - 16, source, 32), 0);
}

TEST_F(WriteWatchTest, RangesAreClippedToTheBlock) {
  // Past the end: only the last page is watched; the guard page stays.
  TWriteWatch* w = arena_.AddWatch(PageAt(8) - 100, 3 * kPage, Record, nullptr, 1, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->size, 100u);
  EXPECT_EQ(arena_.Page(7 * kPage).count, 1u);
  // Before the start: from the first byte.
  w = arena_.AddWatch(arena_.Block() - 50, 60, Record, nullptr, 2, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->address, arena_.Block());
  EXPECT_EQ(w->size, 10u);
  // Size 0, or wholly outside: nothing, and nothing protected.
  EXPECT_EQ(arena_.AddWatch(PageAt(5), 0, Record, nullptr, 3, nullptr), nullptr);
  EXPECT_EQ(arena_.AddWatch(PageAt(8) + 10, 10, Record, nullptr, 4, nullptr), nullptr);
  Store(PageAt(5), 1);
  EXPECT_EQ(g_faults, 0);
  EXPECT_EQ(arena_.WatchCount(), 2u);

  Store(PageAt(8) - 1, 1);
  EXPECT_EQ(g_fired.count, 1);

  // The guard page after the block is still inaccessible.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    Store(PageAt(8), 1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
}

TEST_F(WriteWatchTest, ReadOnlyPageWithoutWatchBecomesWritableSilently) {
  ASSERT_EQ(mprotect(PageAt(6), kPage, PROT_READ), 0);
  Store(PageAt(6) + 7, 9);
  EXPECT_EQ(g_faults, 1);
  EXPECT_EQ(g_fired.count, 0);
  EXPECT_EQ(PageAt(6)[7], 9);
  Store(PageAt(6) + 8, 9);
  EXPECT_EQ(g_faults, 1);
}

TEST_F(WriteWatchTest, ChainedWatchesFireTogether) {
  TWriteWatch* n = arena_.AddWatch(PageAt(5), 8, Record, nullptr, 2, nullptr);
  arena_.AddWatch(PageAt(2), 8, Record, nullptr, 1, n);
  Store(PageAt(2), 1);
  ASSERT_EQ(g_fired.count, 2);
  EXPECT_EQ(g_fired.value[0], 1u);
  EXPECT_EQ(g_fired.value[1], 2u);
  Store(PageAt(5), 1);
  EXPECT_EQ(g_faults, 1);
  EXPECT_EQ(arena_.WatchCount(), 0u);
}

// A chained watch that fires on its own leaves the chain: its head later
// fires alone, never reaching a reused record.
TEST_F(WriteWatchTest, ChainedWatchFiringAloneLeavesTheChain) {
  TWriteWatch* n = arena_.AddWatch(PageAt(5), 8, Record, nullptr, 2, nullptr);
  TWriteWatch* head = arena_.AddWatch(PageAt(2), 8, Record, nullptr, 1, n);
  Store(PageAt(5), 1);
  EXPECT_EQ(head->next, nullptr);
  arena_.AddWatch(PageAt(6), 8, Record, nullptr, 3, nullptr);  // may reuse n
  Store(PageAt(2), 1);
  ASSERT_EQ(g_fired.count, 2);
  EXPECT_EQ(g_fired.value[1], 1u);
  EXPECT_EQ(arena_.WatchCount(), 1u);
}

TEST_F(WriteWatchTest, RemovedWatchIsNotCalledAndSparesItsNeighbour) {
  arena_.AddWatch(PageAt(1) + 100, 50, Record, nullptr, 1, nullptr);  // X
  TWriteWatch* w = arena_.AddWatch(PageAt(1) + 3000, 2000, Record, nullptr, 2, nullptr);
  arena_.RemoveWatch(w);
  EXPECT_EQ(arena_.WatchCount(), 1u);
  Store(PageAt(2) + 200, 1);
  EXPECT_EQ(g_faults, 0);
  Store(PageAt(1) + 3000, 1);
  ASSERT_EQ(g_fired.count, 1);
  EXPECT_EQ(g_fired.value[0], 1u);
}

TEST_F(WriteWatchTest, FireAllCallsEveryWatchAndUnprotects) {
  Watch(0, 10, 1);
  Watch(3, kPage, 2);
  arena_.FireAll();
  EXPECT_EQ(g_fired.count, 2);
  Store(PageAt(0) + 16, 1);
  Store(PageAt(4), 1);
  EXPECT_EQ(g_faults, 0);
}

// A page may carry tens of thousands of watches (a texture cache of small
// textures, or many texture words naming the same texels).  Taking one away
// looks only at that watch's own page entries, whichever order they go in,
// so emptying the arena is linear in the watches: counted, not timed.  The
// page lists stay whole: the watches left fire in order of creation.
TEST_F(WriteWatchTest, TakingWatchesAwayCostsTheirOwnPagesOnly) {
  constexpr uint32_t kWatches = 30000;
  std::vector<TWriteWatch*> watches;
  uint64_t pages = 0;
  for (uint32_t i = 0; i < kWatches; ++i) {
    // Every 64th watch runs from page 1 over pages 2 and 3.
    const bool spans = i % 64 == 0;
    watches.push_back(arena_.AddWatch(PageAt(1) + (i * 32) % kPage, spans ? 2 * kPage + 1 : 32,
                                      Record, nullptr, i, nullptr));
    ASSERT_NE(watches.back(), nullptr);
    pages += spans ? 3 : 1;
  }
  EXPECT_EQ(arena_.Page(kPage).count, kWatches);
  const uint64_t visitedBefore = arena_.EntriesVisited();
  // Taken away: every third from the oldest on, then every third but one
  // from the newest back.  One in three stays.
  uint64_t removedPages = 0;
  for (uint32_t i = 0; i < kWatches; i += 3) {
    removedPages += i % 64 == 0 ? 3 : 1;
    arena_.RemoveWatch(watches[i]);
  }
  for (uint32_t i = kWatches; i-- > 0;) {
    if (i % 3 != 1) continue;
    removedPages += i % 64 == 0 ? 3 : 1;
    arena_.RemoveWatch(watches[i]);
  }
  EXPECT_EQ(arena_.EntriesVisited() - visitedBefore, removedPages);
  EXPECT_EQ(arena_.WatchCount(), kWatches / 3);
  EXPECT_EQ(arena_.Page(kPage).count, kWatches / 3);
  EXPECT_EQ(g_faults, 0);

  // One store on page 1 fires the rest, oldest first (watches 2, 5, 8, ...),
  // in one fault; pages 2 and 3 keep the long watches left (i % 3 == 2).
  Store(PageAt(1) + 8, 1);
  EXPECT_EQ(g_faults, 1);
  ASSERT_EQ(g_fired.count, static_cast<int>(kWatches / 3));
  for (int k = 0; k < 16; ++k) EXPECT_EQ(g_fired.value[k], 2u + 3u * k) << k;
  EXPECT_EQ(arena_.EntriesVisited() - visitedBefore, pages);
  EXPECT_EQ(arena_.WatchCount(), 0u);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(arena_.Page(p * kPage).count, 0u) << p;
    EXPECT_EQ(arena_.Page(p * kPage).first, nullptr) << p;
  }
  Store(PageAt(1), 1);
  Store(PageAt(2), 1);
  Store(PageAt(3), 1);
  EXPECT_EQ(g_faults, 1);

  // The records are reused: the same again visits as many entries.
  for (uint32_t i = 0; i < kWatches; ++i)
    watches[i] = arena_.AddWatch(PageAt(1) + (i * 32) % kPage, 32, Record, nullptr, i, nullptr);
  const uint64_t visitedAgain = arena_.EntriesVisited();
  for (uint32_t i = kWatches; i-- > 0;) arena_.RemoveWatch(watches[i]);
  EXPECT_EQ(arena_.EntriesVisited() - visitedAgain, kWatches);
  EXPECT_EQ(arena_.Page(kPage).flags, 0u);
}

TEST_F(WriteWatchTest, FilterTakesOnlyWriteFaultsInsideAnArena) {
  uint8_t outside = 0;
  EXPECT_FALSE(HandleAccessViolation(SEGV_ACCERR, &outside));
  EXPECT_FALSE(HandleAccessViolation(SEGV_MAPERR, PageAt(1)));
  EXPECT_FALSE(HandleAccessViolation(SEGV_ACCERR, PageAt(8)));  // the guard page
  EXPECT_TRUE(HandleAccessViolation(SEGV_ACCERR, PageAt(1)));
  g_writeWatchRegistry = nullptr;
  EXPECT_FALSE(HandleAccessViolation(SEGV_ACCERR, PageAt(1)));
}

// A protected page outside every arena is not swallowed: the process dies
// of SIGSEGV.
TEST_F(WriteWatchTest, FaultOutsideEveryArenaKillsTheProcess) {
  void* p = mmap(nullptr, kPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    Store(static_cast<uint8_t*>(p), 1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
  munmap(p, kPage);
}

// Texture memory is the arena's first 8 MB: its handlers and the block
// copies fire the watches, and no page-table entry points into it.
TEST(TextureMemoryWatch, HandlersAndBlockCopiesFireWatches) {
  ASSERT_TRUE(InstallFaultSignalHandler(CountingFilter));
  CWriteWatchRegistry registry;
  registry.Open();
  CWriteWatchRegistry* saved = g_writeWatchRegistry;
  g_writeWatchRegistry = &registry;
  InitMemoryMap();
  ASSERT_EQ(g_textureMemory64, g_textureMemoryArena.Block());
  ASSERT_EQ(g_textureMemoryArena.Size(), kTextureArenaSize);
  const uintptr_t begin = reinterpret_cast<uintptr_t>(g_textureMemoryArena.Block());
  for (int k = 0; k < 6; ++k) {
    for (uint32_t p = 0; p < 65536; ++p) {
      const uint32_t e = g_pageTables[k][p];
      if (e & 0x80000000u) continue;
      EXPECT_FALSE(e + 0x10000 > begin && e < begin + kTextureArenaSize)
          << "table " << k << " page " << std::hex << p;
    }
  }

  g_fired = TFired();
  g_faults = 0;
  g_textureMemoryArena.AddWatch(g_textureMemory64 + 0x10000, 64, Record, nullptr, 1, nullptr);
  g_textureMemoryArena.AddWatch(g_textureMemory64 + 0x20FF0, 0x20, Record, nullptr, 2, nullptr);
  g_textureMemoryArena.AddWatch(g_textureMemory64 + 0x21000, 0x20, Record, nullptr, 3, nullptr);
  Write32(0xA4010010, 0x12345678);  // 64-bit path, offset 0x10010
  Barrier();
  EXPECT_EQ(g_fired.count, 1);
  uint8_t block[32];
  memset(block, 0xAB, sizeof block);
  TextureMemory64::CopyBlocks(0x20FF0, block, 1);
  Barrier();
  EXPECT_EQ(g_fired.count, 3);
  EXPECT_EQ(g_textureMemory64[0x2100F], 0xAB);

  // A new machine clears the memory and fires what is left.
  g_textureMemoryArena.AddWatch(g_textureMemory64 + 0x30000, 8, Record, nullptr, 4, nullptr);
  InitMemoryMap();
  EXPECT_EQ(g_fired.count, 4);
  EXPECT_EQ(g_textureMemoryArena.WatchCount(), 0u);

  g_writeWatchRegistry = saved;
  InstallFaultSignalHandler(HandleAccessViolation);
}

}  // namespace
