// Guest code that ran with main RAM and then met another memory (the guest
// program ram_guard): one-block routines called fourteen times with main RAM
// and then with video RAM, sound RAM and the store queues, and loops whose
// pointer (or R0) steps out of main RAM.  On both engines every value lands
// in the memory the guest addressed and main RAM at the same low 24 bits
// keeps its canary; the program's report is also left in flash.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler/both_engines.h"

namespace {

constexpr uint32_t kCanary = 0x5A5A5A5A;

// The report of guest/sh4mem/ram_guard.c, worked out by hand: per access
// the word the guest addressed, then main RAM under it.
std::vector<uint32_t> Expected() {
  std::vector<uint32_t> e = {
      0x11223344, kCanary,  // dword into video RAM
      0x0000BEEF, kCanary,  // word into video RAM
      0x55667788, kCanary,  // dword into sound RAM
  };
  for (uint32_t k = 0; k < 8; ++k) {  // the store queue, sent to video RAM
    e.push_back(0x70000000 + k);
    e.push_back(kCanary);
  }
  const uint32_t rest[] = {
      0x99AABBCC, kCanary,  // @(R0,Rn) with the sum in video RAM
      0x600DF00D,           // the routine again with main RAM
      0xCAFEF00D,           // a load from video RAM
      0x0BADC0DE,           // a load from sound RAM
      // Loops: the store in main RAM, the one outside, main RAM under it.
      0x13572468, 0x13572468, kCanary,  // ADD steps into video RAM
      0x24681357, 0x24681357, kCanary,  // into sound RAM
      0x0F1E2D3C, 0x0F1E2D3C, kCanary,  // R0 steps into video RAM
      0x4B5A6978, kCanary, 0x4B5A6978, kCanary,  // base + R0 in video RAM
      0x101,  // a loaded word from main RAM plus one from video RAM
  };
  e.insert(e.end(), std::begin(rest), std::end(rest));
  return e;
}

std::vector<uint32_t> FlashWords(size_t count) {
  std::vector<uint32_t> words(count);
  memcpy(words.data(), g_flashRom, 4 * count);
  return words;
}

TEST(RamGuardGuest, EveryAccessReachesTheMemoryItAddressed) {
  const std::vector<uint32_t> expected = Expected();
  std::vector<uint32_t> interpreted, recompiled, interpretedFlash;
  RunGuestOnBothEngines(
      "ram_guard", [] { memset(g_flashRom, 0xFF, kFlashSize); }, &interpreted, &recompiled,
      [&] { interpretedFlash = FlashWords(expected.size()); });
  EXPECT_EQ(interpreted, expected);
  EXPECT_EQ(recompiled, expected);
  EXPECT_EQ(interpretedFlash, expected);
  EXPECT_EQ(FlashWords(expected.size()), expected);
}

}  // namespace
