// 32-byte blocks per host second three ways: guest code filling the store
// queues and sending them with PREF into main RAM (through the recompiler,
// eight dword stores and a PREF per block), channel-2 DMA into texture
// memory (one 1 MB transfer per register write), and a plain host copy loop
// of 32-byte blocks.  The RAM and texture memory are checked after.
//
//   dma_bench [--mb N]     (1 to 8 MB per pass, default 4)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "recompiler/recompiler.h"
#include "sh4/mapped_io.h"
#include "sh4/sh4.h"
#include "sh4/sh4_dmac.h"
#include "support/guest_runner.h"

namespace {

constexpr uint32_t kCode = 0x8C800000;
constexpr uint32_t kSource = 0x0C400000;
constexpr int kPasses = 8;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// r2 = 0xE0000000 (QACR 0x0C: RAM from 0x0C000000), r3 = blocks:
//   loop: mov.l r1,@(0..28,r2); pref @r2; add #32,r2 (as add r4,r2);
//         add #1,r1; dt r3; bf loop; sleep
std::vector<uint16_t> QueueLoop() {
  std::vector<uint16_t> code;
  for (uint16_t d = 0; d < 8; ++d) code.push_back(0x1210 | d);  // mov.l r1,@(4d,r2)
  code.push_back(0x0283);  // pref @r2
  code.push_back(0x324C);  // add r4,r2
  code.push_back(0x7101);  // add #1,r1
  code.push_back(0x4310);  // dt r3
  code.push_back(0x8BF2);  // bf loop (-14 halfwords from pc + 4)
  code.push_back(0x001B);  // sleep
  code.push_back(0x0009);  // nop
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t mb = 4;
  if (argc == 3 && strcmp(argv[1], "--mb") == 0) mb = static_cast<uint32_t>(atoi(argv[2]));
  if (mb < 1 || mb > 8) mb = mb < 1 ? 1 : 8;
  const uint32_t blocks = mb * 1024 * 1024 / 32;

  CGuestMachine machine;
  CSh4* cpu = machine.cpu;
  g_recompiler.Init(cpu);
  machine.LoadCode(kCode, QueueLoop());
  g_mappedIo.qacr0 = 0x0C;
  g_mappedIo.qacr1 = 0x0C;

  // Store queues and PREF, in generated code.
  double t = Now();
  for (int pass = 0; pass < kPasses; ++pass) {
    cpu->sleeping = 0;
    cpu->pc = kCode;
    cpu->r[1] = 0;
    cpu->r[2] = 0xE0000000;
    cpu->r[3] = blocks;
    cpu->r[4] = 32;
    while (!cpu->sleeping) g_recompiler.Run();
  }
  const double queues = kPasses * blocks / (Now() - t);
  bool ok = true;
  for (uint32_t b = 0; b < blocks && ok; ++b) {
    uint32_t w;
    memcpy(&w, g_ram + 32 * b + 28, 4);
    ok = w == b;
  }
  g_recompiler.Teardown();

  // Channel-2 DMA into texture memory.
  for (uint32_t i = 0; i < mb * 1024 * 1024; ++i) g_ram[(kSource & 0xFFFFFF) + i] = static_cast<uint8_t>(i * 13);
  t = Now();
  for (int pass = 0; pass < kPasses; ++pass) {
    g_sh4Dmac.sar[2] = kSource;
    g_sh4Dmac.chcr[2] = 0x1041;
    g_sh4Dmac.dmatcr[2] = blocks;
    Write32(0xA05F6800, 0x11000000);
    Write32(0xA05F6804, blocks * 32);
    Write32(0xA05F6808, 1);
  }
  const double dma = kPasses * blocks / (Now() - t);
  ok = ok && memcmp(g_textureMemory64, g_ram + (kSource & 0xFFFFFF), blocks * 32) == 0;

  // A plain host copy of 32-byte blocks.
  std::vector<uint8_t> from(blocks * 32, 1), to(blocks * 32);
  t = Now();
  for (int pass = 0; pass < kPasses; ++pass) {
    from[pass] = static_cast<uint8_t>(pass);
    for (uint32_t b = 0; b < blocks; ++b) memcpy(&to[32 * b], &from[32 * b], 32);
  }
  const double host = kPasses * blocks / (Now() - t);
  ok = ok && to == from;

  printf("32-byte blocks per host second, %u MB per pass, %d passes\n", mb, kPasses);
  printf("  store queues + PREF into RAM (recompiler): %12.0f  (%.3f of the host copy)\n", queues,
         queues / host);
  printf("  channel-2 DMA into texture memory:         %12.0f  (%.3f of the host copy)\n", dma,
         dma / host);
  printf("  host copy loop:                            %12.0f\n", host);
  printf("  data checked: %s\n", ok ? "yes" : "MISMATCH");
  return ok ? 0 : 1;
}
