// Accesses at the very end of every guest memory, and the register and stack
// convention of the region handlers as generated code calls them.
#include <gtest/gtest.h>

#include <cstring>

#include "memory_test_support.h"
#include "platform/guest_memory.h"

namespace {

// A guest word or dword that starts at the last byte of a memory reads and
// writes the slack after it.  An access that went further would hit the
// guard page and kill the test.
TEST(GuardPages, LastByteOfEveryMemory) {
  InitMemoryMap();
  struct TEnd {
    uint32_t lastByte;  // guest address of the last byte
    bool writable;      // dword stores reach memory there
  };
  const TEnd ends[] = {
      {0x0CFFFFFF, true},  {0x8FFFFFFF, true},  {0xAFFFFFFF, true},
      {0x001FFFFF, false}, {0xA01FFFFF, false}, {0x0021FFFF, true},
      {0x009FFFFF, true},  {0x209FFFFF, true},  {0x047FFFFF, true},
      {0x057FFFFF, true},  {0xA57FFFFF, true},
  };
  for (const TEnd& e : ends) {
    Write32(e.lastByte, 0x9ABCDEF0);
    Write16(e.lastByte, 0x9ABC);
    uint32_t v = Read32(e.lastByte);
    if (e.writable) {
      EXPECT_EQ(v & 0xFF, 0xBCu) << std::hex << e.lastByte;
    }
    Read16(e.lastByte);
  }
  // The same through the devices' pointer functions.
  uint8_t* const ends2[] = {RamPointer(0x0FFFFFFF), RomPointer(0x001FFFFF),
                            WaveRamPointer(0x009FFFFF), VramPointer(0x057FFFFF),
                            CodePointer(0x8CFFFFFF), CodePointer(0x801FFFFF),
                            g_flashRom + kFlashSize - 1,
                            g_memoryCardImage + kMemoryCardSize - 1,
                            g_textureMemory64 + kTextureMemorySize - 1};
  for (uint8_t* p : ends2) {
    ASSERT_NE(p, nullptr);
    uint32_t v;
    memcpy(&v, p, 4);
    memcpy(p, &v, 4);
  }
  // And a whole 32-byte texture block at the last offset.
  uint8_t block[32] = {1};
  TextureMemory64::CopyBlocks(kTextureMemorySize - 32, block, 1);
}

// The guard page really is there, so the test above would have failed.
TEST(GuardPagesDeathTest, PastTheSlackFaults) {
  InitMemoryMap();
  EXPECT_DEATH(
      {
        volatile uint8_t* p = g_ram + kRamSize + kGuestBlockSlack;
        *p = 1;
      },
      "");
}

// Calls `handler` as generated code does: guest address in ECX, value in
// EDX, result in EAX, with ESP at entry `misalign` bytes below the 16-byte
// boundary that GCC expects.
uint32_t CallFromGeneratedCode(const void* handler, uint32_t ecx, uint32_t edx,
                               uint32_t misalign) {
  uint32_t eax;
  __asm__ __volatile__(
      "mov %%esp, %%esi\n\t"
      "and $-16, %%esp\n\t"
      "sub %[misalign], %%esp\n\t"
      "call *%[handler]\n\t"
      "mov %%esi, %%esp\n\t"
      : "=a"(eax), "+c"(ecx), "+d"(edx)
      : [handler] "r"(handler), [misalign] "r"(misalign)
      : "esi", "memory", "cc");
  return eax;
}

// A handler-like function with a 16-byte aligned local: it lands on a
// 16-byte boundary only when the prologue realigns the stack.
__attribute__((noinline)) uint32_t HANDLER_FASTCALL ProbeLocalAlignment(
    uint32_t address, uint32_t value) {
  alignas(16) volatile uint8_t local[16];
  local[0] = static_cast<uint8_t>(address + value);
  uint32_t p = reinterpret_cast<uint32_t>(&local[0]);
  __asm__("" : "+r"(p));  // hide the known alignment from the optimiser
  return (p & 15) | (local[0] == static_cast<uint8_t>(address + value) ? 0 : 0x100);
}

TEST(HandlerAbi, FastcallWithMisalignedStack) {
  InitMemoryMap();
  memcpy(g_systemRom + 0x100, "\x78\x56\x34\x12", 4);
  for (uint32_t misalign : {0u, 4u, 8u, 12u}) {
    SCOPED_TRACE(misalign);
    EXPECT_EQ(CallFromGeneratedCode((void*)SystemRom::ReadDword, 0xA0000100, 0,
                                    misalign),
              0x12345678u);
    CallFromGeneratedCode((void*)TextureMemory64::WriteLong, 0xA4000040,
                          0xC0DE0000 + misalign, misalign);
    EXPECT_EQ(CallFromGeneratedCode((void*)TextureMemory64::ReadDword,
                                    0x04000040, 0xFFFFFFFF, misalign),
              0xC0DE0000 + misalign);
    EXPECT_EQ(CallFromGeneratedCode((void*)ProbeLocalAlignment, 3, 4, misalign),
              0u);
  }
  // Through the table entry, as generated code finds it.
  uint32_t e = g_pageTables[ReadWord][0xA000];
  ASSERT_NE(e & 0x80000000u, 0u);
  EXPECT_EQ(CallFromGeneratedCode(reinterpret_cast<void*>(e & 0x7FFFFFFF),
                                  0xA0000102, 0, 4) & 0xFFFF,
            0x1234u);
}

}  // namespace
