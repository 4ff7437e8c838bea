#include "recompiler/recompiler.h"

#include <cstring>

#include "memory/device_ram_writes.h"
#include "memory/memory_map.h"
#include "platform/host_fp_section.h"
#include "platform/message_box.h"
#include "recompiler/code_buffer.h"
#include "recompiler/reg_cache.h"

CRecompiler g_recompiler;

namespace {
// The recompiler that is running fills the lower layers' hooks: devices that
// write RAM drop its code there, and host floating-point code gets the
// host's modes back for its duration.
CRecompiler* g_running = nullptr;
void RamWritten(uint32_t address, uint32_t length) { g_running->InvalidateCodeRange(address, length); }
void HostFpEnter() { g_running->EnterHostFpCode(); }
void HostFpLeave() { g_running->RestoreGuestFpControl(); }
}  // namespace

CRecompiler::CRecompiler()
    : initialised(0),
      nodeBuffer(nullptr),
      nodeSize(0),
      sh4(nullptr),
      intCache(nullptr),
      blockMap(nullptr),
      fpCache(nullptr),
      translationPc(0),
      pendingCycles(0),
      region(nullptr),
      branchScratch(0),
      newestNode(nullptr),
      flags(0),
      lastBlock(0),
      inDelaySlot(0),
      loopMode(0),
      hostFpActive(0),
      resetRequested(0),
      compileCodeMargin(kCompileCodeMargin),
      largestCompile(0),
      guestX87Control(0),
      dynamicIntCache(nullptr),
      dynamicFpCache(nullptr) {
  for (TSh4Translator& t : translators) t = nullptr;
}

CRecompiler::~CRecompiler() {
  Teardown();
  analyzer.Shutdown();
}

int CRecompiler::Init(CSh4* cpu) {
  if (initialised) Teardown();
  sh4 = cpu;
  resetRequested = 0;
  // The dynamic caches serve straight regions; the static ones, bound to
  // this object too, serve loop regions while they are compiled.
  dynamicIntCache = new CDynamicRegCache;
  dynamicIntCache->Init(this);
  if (!dynamicFpCache) dynamicFpCache = new CDynamicFpRegCache;
  dynamicFpCache->Init(this);
  g_staticRegCache.Init(this);
  g_staticFpRegCache.Init(this);
  intCache = dynamicIntCache;
  fpCache = dynamicFpCache;

  AttachBuffer(AllocateCodeMemory(kCodeBufferSize), kCodeCapacity);
  // The node buffer and the block map are allocated once and kept for the
  // life of the process; a new run starts them empty.
  if (!nodeBuffer) nodeBuffer = AllocateDataMemory(kNodeBufferSize);
  nodeSize = 0;
  if (!blockMap)
    blockMap = reinterpret_cast<uint32_t*>(
        AllocateDataMemory(kBlockMapEntries * sizeof(uint32_t)));
  else
    memset(blockMap, 0, kBlockMapEntries * sizeof(uint32_t));

  fixupMap.clear();
  labelMap.clear();
  positionMap.clear();
  translationPc = 0;
  branchScratch = 0;
  region = nullptr;
  analyzer.Init(sh4, kRegionInstructionLimit);
  newestNode = nullptr;
  hostFpActive = 0;
  compileCodeMargin = kCompileCodeMargin;
  largestCompile = 0;
  InstallTranslators();
  BuildDispatcher();
  initialised = 1;
  g_running = this;
  SetRamWrittenHook(RamWritten);
  SetHostFpHooks(HostFpEnter, HostFpLeave);
  return 0;
}

void CRecompiler::AfterInit() {}

void CRecompiler::Teardown() {
  if (!initialised) return;
  delete dynamicIntCache;
  dynamicIntCache = nullptr;
  intCache = nullptr;
  FreeMappedMemory(codeBuffer, kCodeBufferSize);
  codeBuffer = nullptr;
  codeSize = 0;
  initialised = 0;
  if (g_running == this) {
    SetRamWrittenHook(nullptr);
    SetHostFpHooks(nullptr, nullptr);
    g_running = nullptr;
  }
}

void CRecompiler::FlushCodeCacheIfFull() {
  if (codeSize + compileCodeMargin < capacity &&
      nodeSize + kCompileNodeMargin < kNodeBufferSize)
    return;
  FlushCodeCache();
}

void CRecompiler::FlushCodeCache() {
  nodeSize = 0;
  codeSize = 0;
  if (blockMap) memset(blockMap, 0, kBlockMapEntries * sizeof(uint32_t));
  newestNode = nullptr;
}

void CRecompiler::ReportBufferOverrun() {
  CX86Emitter::ReportBufferOverrun();
  // The cursor must not start again at 0 while the block map still points
  // into the buffer: drop every block, then the compile starts over.
  FlushCodeCache();
  positionMap.clear();
  labelMap.clear();
  fixupMap.clear();
}

namespace {

// What AllocateBlockNode hands out while the buffers overran: written by the
// abandoned compile, read by nobody.
TBlockNode* ScratchNode() {
  static TBlockNode scratch;
  memset(&scratch, 0, sizeof scratch);
  return &scratch;
}

}  // namespace

TBlockNode* CRecompiler::AllocateBlockNode() {
  AlignCodeSize();
  if (bufferOverrun || nodeSize + kNodeSize > kNodeBufferSize) {
    // Node space ran out under a compile that skipped the margin check: the
    // same recovery as a full code buffer.
    SignalBufferOverrun();
    return ScratchNode();
  }
  TBlockNode* node = reinterpret_cast<TBlockNode*>(nodeBuffer + nodeSize);
  Put32(Address(node));
  for (uint32_t i = 4; i < kBlockHeaderSize; i += 4) Put32(0);
  // A header that did not fit: the cleanup has emptied the node list, and
  // this node must not join it.
  if (bufferOverrun) return ScratchNode();
  nodeSize = (nodeSize + kNodeSize + 15) & ~15u;
  memset(node, 0, sizeof *node);
  node->codeOffset = codeSize;
  node->next = newestNode;
  newestNode = node;
  return node;
}

void CRecompiler::AlignCodeSize() { codeSize = (codeSize + 15) & ~15u; }

uint32_t CRecompiler::BlockMapIndex(uint32_t pc) {
  const uint32_t m = pc & 0x1CFFFFFF;
  if (m < 0x200000) return m >> 1;
  return 0x100000 + ((m & 0x03FFFFFF) >> 1);
}

uint8_t* CRecompiler::LookupBlock(uint32_t pc) const {
  return reinterpret_cast<uint8_t*>(blockMap[BlockMapIndex(pc)]);
}

void CRecompiler::SetBlock(uint32_t pc, const uint8_t* code) {
  blockMap[BlockMapIndex(pc)] = Address(code);
}

uint32_t CRecompiler::BlockMapEntryAddress(uint32_t pc) const {
  return Address(blockMap + BlockMapIndex(pc));
}

const uint8_t* CRecompiler::SelfCheckHalfwordAddress(uint32_t pc) {
  const uint32_t m = pc & 0x1CFFFFFF;
  if (m < 0x200000) return g_systemRom + (m & (kSystemRomSize - 2));
  return g_ram + (pc & (kRamSize - 2));
}

uint32_t CRecompiler::SelfCheckHalfword(uint32_t pc) {
  uint16_t v;
  memcpy(&v, SelfCheckHalfwordAddress(pc), 2);
  return v;
}
