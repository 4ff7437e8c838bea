// The block-profile dump: a developer's view of what a block compiled to,
// the guest's instructions beside the generated x86 code.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "recompiler/recompiler.h"
#include "sh4/sh4.h"
#include "sh4/sh4_fetch.h"
#include "sh4/sh4_op_text.h"
#include "x86dis/x86_disasm.h"

uint8_t g_dumpProfiles = 0;
uint32_t g_uTimeRefresh = 0;

namespace {

FILE* g_profileFile = nullptr;

const char* KindName(uint32_t kind) {
  switch (kind & 0xFF) {  // generated code rewrites the low byte only
    case E_BLOCK_PROFILER: return "E_BLOCK_PROFILER";
    case E_BLOCK_SYSTEM_MEM_ACCESS: return "E_BLOCK_SYSTEM_MEM_ACCESS";
    case E_BLOCK_NO_DIRECT_ACCESS: return "E_BLOCK_NO_DIRECT_ACCESS";
    default: return "E_BLOCK_MULTI_ACCESS";
  }
}

// The dump's files are appended to in the working directory.
FILE* OpenDumpFile(const char* name) { return fopen(name, "a"); }

// One block's text: kind, counters, loop pointer registers, the SH-4 text of
// its region and the x86 listing of its code.
void WriteBlock(FILE* f, CSh4* sh4, const uint8_t* codeBuffer, const TBlockNode* node,
                uint32_t totalTime) {
  fprintf(f, "begin block\n\n%s\n", KindName(node->kind));
  if (totalTime)
    fprintf(f, "numExecute:%d, time:%d cpu:%f%%\n", static_cast<int>(node->numExecute),
            static_cast<int>(node->time), 100.0 * node->time / totalTime);
  else
    fprintf(f, "numExecute:%d, time:%d\n", static_cast<int>(node->numExecute), static_cast<int>(node->time));
  if (node->flags & 1) {
    fprintf(f, "Loop block\n");
    for (int n = 0; n < 16; ++n)
      if ((node->loopPointerMask >> n) & 1) fprintf(f, "R%d:%x ", n, sh4->r[n]);
    fprintf(f, "\n");
  }
  char text[kSh4TextSize];
  // The region's halfwords, bounded: a region never spans more than the
  // analyser's instruction limit (and a delay slot).
  for (uint32_t pc = node->startPc, n = 0; pc <= node->endPc && n <= 2 * kRegionInstructionLimit;
       pc += 2, ++n) {
    Sh4InstructionText(*sh4, FetchOpcodeQuietly(sh4, pc), pc, text);
    fprintf(f, "%8x %s\n", pc, text);
  }
  DumpX86Listing(codeBuffer + node->codeOffset, node->codeLength, f);
  fprintf(f, "\nend block\n");
  fflush(f);
}

}  // namespace

void EndBlockProfileDump() {
  if (g_profileFile) fclose(g_profileFile);
  g_profileFile = nullptr;
}

void CRecompiler::DumpBlockProfile(const TBlockNode* node, uint32_t totalTime) {
  if (!g_dumpProfiles || !node) return;
  if (!g_profileFile) g_profileFile = OpenDumpFile("raw.bin");
  if (!g_profileFile) return;
  WriteBlock(g_profileFile, sh4, codeBuffer, node, totalTime);
}

void CRecompiler::DumpAllBlockProfiles() {
  if (!g_dumpProfiles) return;
  std::vector<const TBlockNode*> nodes;
  uint32_t totalTime = 0;
  for (const TBlockNode* node = newestNode; node; node = node->next) {
    nodes.push_back(node);
    // Saturating: a wrapped total would give shares above 100 %.
    totalTime = node->time > UINT32_MAX - totalTime ? UINT32_MAX : totalTime + node->time;
  }
  if (FILE* all = OpenDumpFile("raw2.bin")) {
    for (const TBlockNode* node : nodes) WriteBlock(all, sh4, codeBuffer, node, 0);
    fclose(all);
  }
  if (!g_profileFile) g_profileFile = OpenDumpFile("raw.bin");
  if (!g_profileFile) return;
  fprintf(g_profileFile, "uTotalTime:%d, g_uTimeRefresh:%d\n", static_cast<int>(totalTime),
          static_cast<int>(g_uTimeRefresh));
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const TBlockNode* a, const TBlockNode* b) { return a->time > b->time; });
  for (const TBlockNode* node : nodes) WriteBlock(g_profileFile, sh4, codeBuffer, node, totalTime);
}
