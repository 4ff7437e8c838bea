// The memory-access generators, emitted and run: each shape (direct into
// system RAM, through the page table to a host page, through the page table
// to a region handler) against system RAM, a probe handler region and
// unmapped memory, for every width and at the ends of regions.  A direct
// access whose address is not in main RAM goes through the page tables as
// well and marks its block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "memory/memory_map.h"
#include "recompiler/reg_cache.h"
#include "recompiler_machine.h"

namespace {

uint32_t Address(const void* p) { return reinterpret_cast<uint32_t>(p); }

// The probe region: one 64 KB page whose handler records what it got.
constexpr uint32_t kProbePage = 0x1400;  // guest 0x14000000-0x1400FFFF
uint32_t g_probeEcx, g_probeEdx, g_probeCalls;
uint32_t HANDLER_FASTCALL ProbeRead(uint32_t address) {
  g_probeEcx = address;
  ++g_probeCalls;
  return 0x12348685;  // bytes and words of it are negative
}
void HANDLER_FASTCALL ProbeWrite(uint32_t address, uint32_t value) {
  g_probeEcx = address;
  g_probeEdx = value;
  ++g_probeCalls;
}

// Puts the probe into every table at `page`, and back on destruction.
struct TProbePage {
  uint32_t page, saved[6];
  explicit TProbePage(uint32_t p) : page(p) {
    for (int k = 0; k < 6; ++k) {
      saved[k] = g_pageTables[k][page];
      g_pageTables[k][page] =
          0x80000000u | (k < ReadDword ? Address(reinterpret_cast<void*>(&ProbeWrite))
                                       : Address(reinterpret_cast<void*>(&ProbeRead)));
    }
  }
  ~TProbePage() {
    for (int k = 0; k < 6; ++k) g_pageTables[k][page] = saved[k];
  }
};



// Maps `guest` into `host` (dummies R8.. take the registers before it).
void Pin(int guest, int host) {
  CRegCache* c = g_recompiler.intCache;
  int dummy = 8;
  for (int h : kCacheRegs) {
    if (h == host) break;
    if (c->IsHostRegUsed(h)) continue;
    while (c->GetHostReg(dummy) >= 0) ++dummy;
    c->Allocate(dummy, -1, -1, 0);
  }
  c->Allocate(guest, -1, -1, 0);
  ASSERT_EQ(c->GetHostReg(guest), host);
}

uint32_t SignExtend(uint32_t v, uint32_t bits) {
  if (bits == 8) return static_cast<uint32_t>(static_cast<int8_t>(v));
  if (bits == 16) return static_cast<uint32_t>(static_cast<int16_t>(v));
  return v;
}

struct TPlace {
  int address;  // host register of R4 (the address), EAX for a scratch address
  int value;    // host register of R5 (the value), -1: in memory
};
const TPlace kPlaces[] = {
    {E_X86_EAX, -1},        {E_X86_ECX, E_X86_EDX}, {E_X86_EDX, E_X86_ECX},
    {E_X86_ESI, E_X86_EBX}, {E_X86_EBX, E_X86_ESI}, {E_X86_EDI, E_X86_EBP},
    {E_X86_EBP, -1},        {E_X86_ECX, E_X86_EDI},
};

// Emits one access of `bits` with the operands placed; runs it; returns R5
// and leaves the CSh4 with every register stored.
void RunAccess(CSh4* cpu, TBlockKind kind, bool load, uint32_t bits, uint32_t address,
               const TPlace& p, uint32_t value) {
  CRecompiler& r = g_recompiler;
  uint8_t* code = BeginRoutine(kind);
  for (int n = 0; n < 16; ++n) cpu->r[n] = 0x7700u + n;
  cpu->r[4] = address;
  cpu->r[5] = value;
  // Higher host register pinned last.
  if (p.address != E_X86_EAX && p.value >= 0 && p.value < p.address) {
    Pin(5, p.value);
    Pin(4, p.address);
  } else {
    if (p.address != E_X86_EAX) Pin(4, p.address);
    if (p.value >= 0) Pin(5, p.value);
  }
  // Every other cache register holds a guest register too, so the
  // handler path must keep ECX and EDX.
  for (int h : kCacheRegs) {
    if (r.intCache->IsHostRegUsed(h)) continue;
    int g = 6;
    while (r.intCache->GetHostReg(g) >= 0) ++g;
    Pin(g, h);
  }
  if (p.address == E_X86_EAX) r.MovRegImm(1, E_X86_EAX, address);
  const int a = p.address;
  switch ((load ? 10 : 0) + bits / 8) {
    case 1: r.EmitWrite8(a, 5); break;
    case 2: r.EmitWrite16(a, 5); break;
    case 4: r.EmitWrite32(a, 5); break;
    case 11: r.EmitRead8(a, 5); break;
    case 12: r.EmitRead16(a, 5); break;
    case 14: r.EmitRead32(a, 5); break;
  }
  if (load) r.intCache->MarkDirty(5);
  // The guest registers in host registers must have survived: make them
  // dirty so that the flush stores what the host registers now hold.
  for (int n = 0; n < 16; ++n) r.intCache->MarkDirty(n);
  r.intCache->FlushAll();
  r.Ret();
  ASSERT_FALSE(r.bufferOverrun);
  CallBlockWithEax(code);
}

// The host bytes an access reaches: direct, or as the tables say.
uint8_t* HostBytes(bool direct, uint32_t address, TAccessKind kind) {
  if (direct) return g_ram + (address & 0xFFFFFF);
  const uint32_t e = g_pageTables[kind][address >> 16];
  return IsHostPageEntry(e) ? reinterpret_cast<uint8_t*>(e + (address & 0xFFFF)) : nullptr;
}

struct TCase {
  const char* what;
  TBlockKind kind;
  uint32_t address;
  int region;  // 0 system RAM, 1 probe handler, 2 unmapped
};

TEST(MemoryAccess, EveryShapeWidthAndPlacement) {
  CRecompilerMachine m;
  CSh4* cpu = m.cpu;
  TProbePage probe(kProbePage);
  // The end of the first page that every kind leaves unmapped.
  uint32_t unmapped = 0;
  for (uint32_t page = 0x100; page < 0x10000 && !unmapped; ++page) {
    bool all = true;
    const uint32_t handlers[6] = {
        Address(reinterpret_cast<void*>(&Unmapped::Write)),
        Address(reinterpret_cast<void*>(&Unmapped::Write)),
        Address(reinterpret_cast<void*>(&Unmapped::Write)),
        Address(reinterpret_cast<void*>(&Unmapped::Read)),
        Address(reinterpret_cast<void*>(&Unmapped::Read)),
        Address(reinterpret_cast<void*>(&Unmapped::Read))};
    for (int k = 0; k < 6; ++k) all = all && g_pageTables[k][page] == (0x80000000u | handlers[k]);
    if (all) unmapped = (page << 16) + 0xFFFC;
  }
  ASSERT_NE(unmapped, 0u);
  const TCase cases[] = {
      {"RAM direct", E_BLOCK_SYSTEM_MEM_ACCESS, 0x8C001000, 0},
      {"RAM direct, its last bytes", E_BLOCK_SYSTEM_MEM_ACCESS, 0x8CFFFFFC, 0},
      {"RAM direct, unaligned at the end", E_BLOCK_SYSTEM_MEM_ACCESS, 0x8CFFFFFF, 0},
      {"RAM direct through P0", E_BLOCK_SYSTEM_MEM_ACCESS, 0x0C001000, 0},
      {"RAM direct, a mirror with bit 29", E_BLOCK_SYSTEM_MEM_ACCESS, 0x2E001000, 0},
      {"RAM direct, the last mirror of P2", E_BLOCK_SYSTEM_MEM_ACCESS, 0xAFFFFFFC, 0},
      {"direct, but a handler region", E_BLOCK_SYSTEM_MEM_ACCESS, 0x14000010, 1},
      {"direct, but area 3 in P3 (unmapped)", E_BLOCK_SYSTEM_MEM_ACCESS, 0xCC001000, 2},
      {"direct, but area 3 with bit 30 (unmapped)", E_BLOCK_SYSTEM_MEM_ACCESS, 0x4C001000, 2},
      {"RAM through the table", E_BLOCK_MULTI_ACCESS, 0x0C001000, 0},
      {"RAM through the table, page end", E_BLOCK_MULTI_ACCESS, 0x8C00FFFC, 0},
      {"RAM through the table, its last bytes", E_BLOCK_MULTI_ACCESS, 0xACFFFFFC, 0},
      {"RAM through the table, unaligned end", E_BLOCK_PROFILER, 0x8CFFFFFE, 0},
      {"handler region", E_BLOCK_MULTI_ACCESS, 0x14000010, 1},
      {"handler region, its end", E_BLOCK_PROFILER, 0x1400FFFC, 1},
      {"unmapped", E_BLOCK_PROFILER, unmapped, 2},
  };
  for (const TCase& c : cases) {
    for (uint32_t bits : {8u, 16u, 32u}) {
      for (bool load : {true, false}) {
        for (const TPlace& p : kPlaces) {
          SCOPED_TRACE(testing::Message() << c.what << ", " << bits << (load ? " load" : " store")
                                          << ", address in " << p.address << ", value in "
                                          << p.value);
          const bool direct = c.kind == E_BLOCK_SYSTEM_MEM_ACCESS;
          const TAccessKind kind = load ? (bits == 8 ? ReadByte : bits == 16 ? ReadWord : ReadDword)
                                        : (bits == 8 ? WriteByte : bits == 16 ? WriteWord : WriteLong);
          uint8_t* host = c.region == 0 ? HostBytes(direct, c.address, kind) : nullptr;
          const uint8_t pattern[4] = {0x81, 0x92, 0xA3, 0xB4};
          if (host) memcpy(host, pattern, 4);
          cpu->stopCode = 0;
          cpu->handlerAccess = 0;
          g_probeCalls = 0;
          g_probeEcx = g_probeEdx = 0;
          const uint32_t value = 0xC6D7E8F9;
          RunAccess(cpu, c.kind, load, bits, c.address, p, value);
          // A direct access outside main RAM asks for its block to be
          // compiled without direct accesses.
          const bool leftRam = c.kind == E_BLOCK_SYSTEM_MEM_ACCESS && c.region != 0;
          EXPECT_EQ(g_recompiler.newestNode->kind,
                    static_cast<uint32_t>(leftRam ? E_BLOCK_NO_DIRECT_ACCESS : c.kind));
          // Registers not involved are untouched, wherever they live.
          for (int n = 0; n < 16; ++n)
            if (n != 4 && n != 5) {
              EXPECT_EQ(cpu->r[n], 0x7700u + n) << "R" << n;
            }
          EXPECT_EQ(cpu->r[4], c.address);
          uint32_t raw = 0;
          memcpy(&raw, pattern, 4);
          if (c.region == 0) {
            if (load) {
              EXPECT_EQ(cpu->r[5], SignExtend(raw & (bits == 32 ? ~0u : (1u << bits) - 1), bits));
            } else {
              uint8_t want[4];
              memcpy(want, pattern, 4);
              memcpy(want, &value, bits / 8);
              EXPECT_EQ(memcmp(host, want, 4), 0) << "stored bytes";
            }
            EXPECT_EQ(g_probeCalls, 0u);
            EXPECT_EQ(cpu->handlerAccess, 0);
            if (host) memset(host, 0, 4);
          } else if (c.region == 1) {
            EXPECT_EQ(g_probeCalls, 1u);
            EXPECT_EQ(g_probeEcx, c.address);
            if (load) {
              EXPECT_EQ(cpu->r[5], SignExtend(bits == 32 ? 0x12348685u : bits == 16 ? 0x8685u : 0x85u, bits));
            } else {
              EXPECT_EQ(g_probeEdx & (bits == 32 ? ~0u : (1u << bits) - 1),
                        value & (bits == 32 ? ~0u : (1u << bits) - 1));
            }
            EXPECT_EQ(cpu->handlerAccess, c.kind == E_BLOCK_PROFILER ? 1 : 0);
          } else {
            if (load) {
              EXPECT_EQ(cpu->r[5], 0u);
            }
            EXPECT_EQ(cpu->stopCode, 2u);
            EXPECT_EQ(cpu->handlerAccess, c.kind == E_BLOCK_PROFILER ? 1 : 0);
          }
        }
      }
    }
  }
}

// The memory-operand forms and the pairs: FR and CSh4 fields, two lookups
// across a 64 KB boundary (RAM in the first page, the probe in the next).
TEST(MemoryAccess, FieldsAndPairs) {
  CRecompilerMachine m;
  CSh4* cpu = m.cpu;
  CRecompiler& r = g_recompiler;
  const uint32_t a = 0x8C1FFFFC;  // the next page, 0x8C20, becomes the probe
  TProbePage probe((a + 4) >> 16);
  const uint32_t words[2] = {0x3F800000, 0x40000000};
  memcpy(RamPointer(a), words, 4);

  for (TBlockKind kind : {E_BLOCK_MULTI_ACCESS, E_BLOCK_PROFILER}) {
    // Read pair into FR2/FR3, then field forms.
    uint8_t* code = BeginRoutine(kind);
    Pin(4, E_X86_ESI);
    cpu->r[4] = a;
    cpu->fr[2] = cpu->fr[3] = 0;
    cpu->macl = cpu->mach = cpu->fpul = 0;
    g_probeCalls = 0;
    r.EmitReadFrPair(E_X86_ESI, 2);
    r.MovRegImm(1, E_X86_EAX, a);
    r.EmitRead32ToMem(E_X86_EAX, Address(&cpu->fpul));
    r.MovRegImm(1, E_X86_EAX, a);
    r.EmitRead64ToMem(E_X86_EAX, Address(&cpu->macl));  // MACL, then MACH
    r.intCache->FlushAll();
    r.Ret();
    CallBlockWithEax(code);
    EXPECT_EQ(cpu->fr[2], words[0]);
    EXPECT_EQ(cpu->fr[3], 0x12348685u) << "the second half from the probe page";
    EXPECT_EQ(cpu->fpul, words[0]);
    EXPECT_EQ(cpu->macl, words[0]);
    EXPECT_EQ(cpu->mach, 0x12348685u);
    EXPECT_EQ(g_probeCalls, 2u);
    EXPECT_EQ(g_probeEcx, a + 4);
    EXPECT_EQ(cpu->r[4], a);
  }

  // Write pair from FR6/FR7 and the single FR and field forms.
  uint8_t* code = BeginRoutine(E_BLOCK_MULTI_ACCESS);
  Pin(4, E_X86_ECX);
  cpu->r[4] = a;
  memcpy(RamPointer(a), words, 4);
  cpu->fr[6] = 0x11111111;
  cpu->fr[7] = 0x22222222;
  cpu->fpul = 0x33333333;
  g_probeCalls = 0;
  r.EmitWriteFrPair(E_X86_ECX, 6);
  r.intCache->FlushAll();
  r.Ret();
  CallBlockWithEax(code);
  uint32_t got;
  memcpy(&got, RamPointer(a), 4);
  EXPECT_EQ(got, 0x11111111u);
  EXPECT_EQ(g_probeCalls, 1u);
  EXPECT_EQ(g_probeEdx, 0x22222222u);

  code = BeginRoutine(E_BLOCK_SYSTEM_MEM_ACCESS);
  r.MovRegImm(1, E_X86_EAX, 0xAC000100);
  r.EmitWrite32FromMem(E_X86_EAX, Address(&cpu->fpul));
  r.MovRegImm(1, E_X86_EAX, 0x0C000100);
  r.EmitReadFr(E_X86_EAX, 9);
  r.MovRegImm(1, E_X86_EAX, 0x0C000200);
  r.EmitWriteFr(E_X86_EAX, 6);
  r.MovRegImm(1, E_X86_EAX, 0x8C000300);
  r.EmitWrite64FromMem(E_X86_EAX, Address(&cpu->fr[6]));
  r.Ret();
  CallBlockWithEax(code);
  EXPECT_EQ(cpu->fr[9], 0x33333333u);
  memcpy(&got, RamPointer(0x8C000200), 4);
  EXPECT_EQ(got, 0x11111111u);
  uint32_t pair[2];
  memcpy(pair, RamPointer(0x8C000300), 8);
  EXPECT_EQ(pair[0], 0x11111111u);
  EXPECT_EQ(pair[1], 0x22222222u);
  EXPECT_EQ(r.newestNode->kind, static_cast<uint32_t>(E_BLOCK_SYSTEM_MEM_ACCESS));

  // A direct pair at the end of main RAM's area: its second half, at
  // 0x10000000, is the probe's, and main RAM at offset 0 stays as it was.
  TProbePage past(0x1000);
  const uint32_t canary = 0x5A5A5A5A;
  memcpy(RamPointer(0x8C000000), &canary, 4);
  code = BeginRoutine(E_BLOCK_SYSTEM_MEM_ACCESS);
  r.MovRegImm(1, E_X86_EAX, 0x0FFFFFFC);
  r.EmitWrite64FromMem(E_X86_EAX, Address(&cpu->fr[6]));
  r.Ret();
  g_probeCalls = 0;
  CallBlockWithEax(code);
  memcpy(&got, RamPointer(0x0FFFFFFC), 4);
  EXPECT_EQ(got, 0x11111111u);
  EXPECT_EQ(g_probeCalls, 1u);
  EXPECT_EQ(g_probeEcx, 0x10000000u);
  EXPECT_EQ(g_probeEdx, 0x22222222u);
  memcpy(&got, RamPointer(0x8C000000), 4);
  EXPECT_EQ(got, canary);
  EXPECT_EQ(r.newestNode->kind, static_cast<uint32_t>(E_BLOCK_NO_DIRECT_ACCESS));
}

// The direct shape is chosen for E_BLOCK_SYSTEM_MEM_ACCESS blocks only,
// outside the loop path.
TEST(MemoryAccess, CanAccessRamDirectly) {
  CRecompilerMachine m;
  CRecompiler& r = g_recompiler;
  const TSh4OpDesc* desc = m.cpu->GetDescriptor(0x6236);
  uint32_t mask = 0, base = 0;
  BeginRoutine(E_BLOCK_SYSTEM_MEM_ACCESS);
  EXPECT_TRUE(r.CanAccessRamDirectly(desc, &mask, &base));
  EXPECT_EQ(mask, 0xFFFFFFu);
  EXPECT_EQ(base, Address(g_ram));
  BeginRoutine(E_BLOCK_MULTI_ACCESS);
  EXPECT_FALSE(r.CanAccessRamDirectly(desc));
  BeginRoutine(E_BLOCK_PROFILER);
  EXPECT_FALSE(r.CanAccessRamDirectly(desc));
  BeginRoutine(E_BLOCK_NO_DIRECT_ACCESS);
  EXPECT_FALSE(r.CanAccessRamDirectly(desc));
}

}  // namespace
