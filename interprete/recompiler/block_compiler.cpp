// Block compilation: from the region at the CPU's pc to one compiled block
// in the code buffer, with its prologues, its translated code and its exits.
//
// Layout of a block, in buffer order: the 32-byte header (node address);
// the system-call prologue (only while system calls are emulated); the
// self-check prologue (entry pc, first and last halfword); the kind check
// (blocks with direct accesses, but profiler blocks); the profiling prologue
// (E_BLOCK_PROFILER only);
// for a loop region with loop pointers, the loop path (pointer checks, the
// region, its fall-through exit, common exit and exit stubs); the normal
// path (the region, its fall-through exit, its common exit RET, its exit
// stubs).
//
// Every exit stores the next guest pc and returns to the dispatcher; only
// jumps inside one path of one compile are direct.  A prologue that wants
// its block recompiled (entered at another pc, guest code rewritten, or the
// profiler's decision) jumps to the recompile stub in the dispatcher's
// buffer rather than calling the compiler from here: that compile may flush
// the cache and write the new block over this very prologue.
#include <cstdio>

#include "gdrom/system_bios.h"
#include "memory/memory_map.h"
#include "platform/debug_log.h"
#include "platform/message_box.h"
#include "recompiler/div_idiom.h"
#include "recompiler/recompiler.h"
#include "recompiler/reg_cache.h"
#include "sh4/sh4_fetch.h"

namespace {

// (pc & 0x1CFFFFFF) up to this, the ROM area and the first 64 KB of RAM,
// never compiles as a profiler block.
constexpr uint32_t kProfilerFloor = 0x0C010000;
constexpr uint32_t kBlockMapMask = 0x1CFFFFFF;
// A profiler block is recompiled when its count byte is above this.
constexpr uint32_t kProfiledRuns = 10;
// Node flags.
constexpr uint32_t kNodeLoopBlock = 0x1;

// Local labels of the prologues.
enum : uint32_t {
  E_LABEL_CHANGED = 1,     // self-check: another entry pc, or rewritten code
  E_LABEL_UNCHANGED = 2,   // self-check passed
  E_LABEL_COUNT = 3,       // profiler: still a profiler block
  E_LABEL_RUN = 4,         // profiler: counted, run the body
  E_LABEL_NO_HANDLER = 5,  // profiler: no region handler was called
  E_LABEL_NO_SYSTEM_CALL = 6,  // system call: pc outside the call range, or kept
  E_LABEL_KIND_KEPT = 7,   // kind check: no direct access left main RAM
};


}  // namespace

uint8_t* CRecompiler::CompileBlock(TBlockKind kind) {
  CRegCache* const keptIntCache = intCache;
  CFpRegCache* const keptFpCache = fpCache;
  FlushCodeCacheIfFull();
  // A pc in the call range is a system call: it runs now, and the block is
  // compiled where it left pc (normally the caller's return address), so
  // the call's own address never gets a block of its own.
  if (g_biosHle && IsBiosCallPc(sh4->pc)) SystemBIOS::Call(sh4->pc);
  if (kind == E_BLOCK_PROFILER && (sh4->pc & kBlockMapMask) <= kProfilerFloor)
    kind = E_BLOCK_MULTI_ACCESS;

  uint8_t* code = CompileBlockOnce(kind);
  if (bufferOverrun) {
    // The buffer filled up: the cleanup discarded every block (this one's
    // beginning too) and nothing was written after that.  Once more, into
    // the empty buffer.
    ClearBufferOverrun();
    code = CompileBlockOnce(kind);
    if (bufferOverrun) {
      char text[128];
      snprintf(text, sizeof text,
               "recompiler: the block at %08X does not fit in the whole code buffer", sh4->pc);
      FatalError(text);
    }
  }
  intCache = keptIntCache;
  fpCache = keptFpCache;
  if (code && g_dumpProfiles) DumpBlockProfile(newestNode, 0);
  return code;
}

uint8_t* CRecompiler::CompileBlockOnce(TBlockKind kind) {
  const uint32_t pc = sh4->pc;
  const uint32_t blockStart = codeSize;
  inDelaySlot = 0;
  loopMode = 0;
  TBlockNode* node = AllocateBlockNode();
  if (bufferOverrun) return nullptr;
  node->flags = 0;
  node->reserved16 = 0;
  node->kind = kind;

  region = analyzer.BuildRegion(pc);
  analyzer.Analyze(region);
  node->loopPointerMask = region->LoopPointers();
  const bool loopRegion = region->IsLoopRegion();
  // The loop path exists for its direct accesses.
  const bool loopPath =
      loopRegion && node->loopPointerMask && kind != E_BLOCK_NO_DIRECT_ACCESS;
  // A loop region is compiled with the static register caches: one mapping
  // for every path and back edge.
  if (loopRegion) {
    node->flags |= kNodeLoopBlock;
    intCache = &g_staticRegCache;
    fpCache = &g_staticFpRegCache;
  }

  node->startPc = region->startPc;
  node->endPc = region->endPc;
  node->startOffset = region->startPc & 0xFFFFFF;
  node->endOffset = region->endPc & 0xFFFFFF;
  node->middleOffset = ((node->startOffset + node->endOffset) >> 1) & 0x7FFFFFFE;
  // Each halfword from the memory the block map's mask names for its own
  // address (a region may run past the end of the ROM area).
  node->startHalfword = SelfCheckHalfword(region->startPc);
  node->middleHalfword =
      SelfCheckHalfword(region->startPc + (((region->endPc - region->startPc) >> 1) & ~1u));
  node->endHalfword = SelfCheckHalfword(region->endPc);

  labelMap.clear();
  if (g_biosHle) EmitSystemCallPrologue();
  EmitSelfCheckPrologue(node);
  if (kind == E_BLOCK_SYSTEM_MEM_ACCESS || (kind == E_BLOCK_MULTI_ACCESS && loopPath))
    EmitKindCheckPrologue(node);
  if (kind == E_BLOCK_PROFILER) EmitProfilingPrologue();

  fixupMap.clear();
  positionMap.clear();
  labelMap.clear();
  pendingCycles = 0;
  if (loopPath) {
    // The loop path, used when every loop pointer points into system RAM at
    // entry; any other value goes to the normal path (key pc + 1).
    intCache->BeginRegion(region, 0);
    loopMode = 1;
    EmitLoopPointerChecks(node->loopPointerMask, pc + 1);
    CompileRegionBody(node);
    ResolvePendingJumps(pc + 1);
    positionMap[pc + 1] = codeSize;
    loopMode = 0;
    // Both ways into the normal path arrive with the registers loaded.
    intCache->BeginRegion(region, kBeginRegionNoLoads);
    KeepOnlyPosition(pc + 1);
  } else {
    intCache->BeginRegion(region, 0);
  }
  CompileRegionBody(node);
  ResolvePendingJumps(kAllPendingJumps);
  if (bufferOverrun) return nullptr;

  node->numExecute = 0;
  node->time = 0;
  node->reserved14 = 0;
  node->codeLength = codeSize - node->codeOffset;
  AlignCodeSize();
  if (codeSize - blockStart > largestCompile) largestCompile = codeSize - blockStart;
  // The block-profile dump comes with code invalidation and profiling.
  // The node keeps the halfword as the guest sees it through the page tables
  // (the self-check compares the host memory the block map's mask names;
  // the two differ only for code outside system RAM and ROM).
  node->startHalfword = FetchOpcodeQuietly(sh4, pc);
  node->reserved16 = 0;

  uint8_t* code = codeBuffer + node->codeOffset;
  // An odd pc (a guest jump to an odd address) shares its block-map slot
  // with the even one before it, which holds real code: its block is run
  // this once without being entered.
  if (!(pc & 1)) SetBlock(pc, code);
  return code;
}

// A block entered with pc in the call range (a block of that address, or of
// a mirror sharing its slot): the system call runs first.  When it moved pc
// the block returns to the dispatcher; when it kept pc (the reset return
// address, or PR pointing at the call itself) the code here runs, as the
// interpreter runs it -- returning would find this block again forever.
// EAX, the block's address, is kept for the prologues after this one.
void CRecompiler::EmitSystemCallPrologue() {
  MovRegMem(1, E_X86_ECX, kModeAbsolute, Address(&sh4->pc));
  CmpRegImm(1, E_X86_ECX, kBiosCallFirst);
  JccToLabel(E_CC_B, E_LABEL_NO_SYSTEM_CALL);
  CmpRegImm(1, E_X86_ECX, kBiosCallEnd);
  JccToLabel(E_CC_AE, E_LABEL_NO_SYSTEM_CALL);
  PushReg(E_X86_EAX);
  CallAbs(reinterpret_cast<uint32_t>(&SystemBIOS::Call));
  TestRegReg(1, E_X86_EAX, E_X86_EAX);
  PopReg(E_X86_EAX);
  JccToLabel(E_CC_E, E_LABEL_NO_SYSTEM_CALL);
  Ret();
  DefineLabel(E_LABEL_NO_SYSTEM_CALL);
}

// Every address outside the ROM area shares its block-map slot with the
// other regions at the same low 24 bits (the RAM mirrors, flash, sound RAM),
// and translated code carries the addresses it was compiled at (pc, PR, the
// PC-relative results): a block runs only when entered at its own start pc.
// Code entered through two regions by turns is compiled again at each
// switch.  The halfwords catch code the guest rewrote in place.
void CRecompiler::EmitSelfCheckPrologue(const TBlockNode* node) {
  CmpAbsImmW(1, Address(&sh4->pc), node->startPc);
  JccToLabel(E_CC_NE, E_LABEL_CHANGED);
  CmpMemWordImm(Address(SelfCheckHalfwordAddress(node->startPc)), node->startHalfword);
  JccToLabel(E_CC_NE, E_LABEL_CHANGED);
  CmpMemWordImm(Address(SelfCheckHalfwordAddress(node->endPc)), node->endHalfword);
  JccToLabel(E_CC_NE, E_LABEL_CHANGED);
  JmpToLabel(E_LABEL_UNCHANGED);
  DefineLabel(E_LABEL_CHANGED);
  MovRegImm(1, E_X86_EDX, Address(this));
  MovRegImm(1, E_X86_ECX, E_BLOCK_PROFILER);
  JmpAbs(Address(g_recompileStub));
  DefineLabel(E_LABEL_UNCHANGED);
}

// The kind byte of such a block changes only when a direct access found its
// address outside main RAM.
void CRecompiler::EmitKindCheckPrologue(const TBlockNode* node) {
  CmpAbsImmW(0, Address(&node->kind), node->kind);
  JccToLabel(E_CC_E, E_LABEL_KIND_KEPT);
  MovRegImm(1, E_X86_EDX, Address(this));
  MovRegImm(1, E_X86_ECX, E_BLOCK_NO_DIRECT_ACCESS);
  JmpAbs(Address(g_recompileStub));
  DefineLabel(E_LABEL_KIND_KEPT);
}

// Entered with EAX = the block's code address (the dispatcher calls blocks
// so, and the recompile stub jumps so).  The body is called, so that its RET
// comes back here to note whether a region handler was used.
void CRecompiler::EmitProfilingPrologue() {
  LeaRegBaseDisp(E_X86_ECX, E_X86_EAX, 0u - kBlockHeaderSize);
  MovRegMem(1, E_X86_ECX, ModeIndirect(E_X86_ECX), 0);  // the node
  CmpByteBaseDisp8Imm(E_X86_ECX, kNodeKindOffset, E_BLOCK_PROFILER);
  JccToLabel(E_CC_E, E_LABEL_COUNT);
  // A run of the body called a region handler (kind byte 2: all accesses
  // through the page tables from now on), or a loop pointer of its loop
  // path left main RAM (3: no loop path either).
  MovzxRegMem(0, E_X86_ECX, ModeDisp8(E_X86_ECX), kNodeKindOffset);
  MovRegImm(1, E_X86_EDX, Address(this));
  JmpAbs(Address(g_recompileStub));
  DefineLabel(E_LABEL_COUNT);
  MovRegMem(0, E_X86_DL, ModeDisp8(E_X86_ECX), kNodeNumExecuteOffset);
  CmpRegImm(0, E_X86_DL, kProfiledRuns);
  JccToLabel(E_CC_BE, E_LABEL_RUN);
  // Enough runs without a handler: straight into system RAM.
  MovRegImm(1, E_X86_EDX, Address(this));
  MovRegImm(1, E_X86_ECX, E_BLOCK_SYSTEM_MEM_ACCESS);
  JmpAbs(Address(g_recompileStub));
  DefineLabel(E_LABEL_RUN);
  AddRegImm(0, E_X86_DL, 1);
  MovMemReg(0, E_X86_DL, ModeDisp8(E_X86_ECX), kNodeNumExecuteOffset);
  MovMemImm(0, kModeAbsolute, Address(&sh4->handlerAccess), 0);
  PushReg(E_X86_ECX);
  // CALL the body, which starts right after this prologue.
  const uint32_t callBody = CallForward();
  PopReg(E_X86_ECX);
  CmpAbsImmW(0, Address(&sh4->handlerAccess), 1);
  JccToLabel(E_CC_NE, E_LABEL_NO_HANDLER);
  // A mark of the loop path (which also called a handler) stays.
  CmpByteBaseDisp8Imm(E_X86_ECX, kNodeKindOffset, E_BLOCK_PROFILER);
  JccToLabel(E_CC_NE, E_LABEL_NO_HANDLER);
  MovMemImm(0, ModeDisp8(E_X86_ECX), kNodeKindOffset, E_BLOCK_MULTI_ACCESS);
  DefineLabel(E_LABEL_NO_HANDLER);
  Ret();
  PatchRel32(callBody, codeSize);
}

void CRecompiler::EmitLoopPointerChecks(uint32_t loopPointerMask, uint32_t normalPathKey) {
  int8_t regMap[16];
  SnapshotRegMap(regMap);
  for (int n = 0; n < 16; ++n) {
    if (!((loopPointerMask >> n) & 1)) continue;
    if (regMap[n] < 0)
      MovRegMem(1, E_X86_EAX, kModeAbsolute, Address(&sh4->r[n]));
    else
      MovRegReg(1, regMap[n], E_X86_EAX);
    // The test of the direct accesses (IsMainRamPage): a pointer outside
    // main RAM at entry takes the normal path and leaves the kind alone.
    AndRegImm(1, E_X86_EAX, kMainRamPageMask);
    CmpRegImm(1, E_X86_EAX, kMainRamPageBits);
    JccToTarget(E_CC_NE, normalPathKey);
  }
}

void CRecompiler::CompileRegionBody(TBlockNode* node) {
  (void)node;
  flags = 0;
  if (region->IsEmpty()) EmitUndecodableEntry();

  for (uint32_t i = 1; i + 1 < region->blockCount; ++i) {
    const TBasicBlock* block = region->byAddress[i];
    positionMap[block->startPc] = codeSize;
    pendingCycles = 0;
    lastBlock = i + 2 == region->blockCount;
    // Bounded by the block's end and by the region's slots: the addresses
    // come from guest code.
    for (uint32_t c = block->startPc; c <= block->endPc && region->SlotOf(c) >= 0;) {
      if (!region->IsReached(c)) {
        c += 2;
        continue;
      }
      const uint32_t opcode = FetchOpcodeQuietly(sh4, c);
      const TSh4OpDesc* desc = sh4->GetDescriptor(opcode);
      if (!desc) {  // never in a region; nothing to translate
        c += 2;
        continue;
      }
      // The division idiom, when all of it lies in this basic block.
      TDivIdiom idiom;
      if (CanStartDivIdiom(desc) && c + kDivIdiomBytes - 2 > c &&
          c + kDivIdiomBytes - 2 <= block->endPc && region->IsReached(c + kDivIdiomBytes - 2) &&
          analyzer.divMatcher && analyzer.divMatcher->Match(c, &idiom)) {
        flags = 0;
        translationPc = c;
        EmitDivIdiom(idiom);
        c += kDivIdiomBytes;
        continue;
      }
      flags = 0;
      translationPc = c;
      TranslateInstruction(opcode, desc);
      c += (desc->flags & E_OP_DELAYED) ? 4 : 2;
    }
    // What the block's code has not charged yet.
    if (!(flags & kCyclesCharged)) {
      if (pendingCycles > 0) AddMemImm(Address(&sh4->sliceCycles), pendingCycles);
      flags |= kCyclesCharged;
      pendingCycles = 0;
    }
  }

  // Fall-through exit, unless the last instruction left by a jump of its own.
  if (!(flags & kEndedWithJump)) {
    const uint32_t next = region->endPc + 2;
    MovMemImm(1, kModeAbsolute, Address(&sh4->pc), next);
    Prefetch(BlockMapEntryAddress(next));
  }
  // The end of the path: every cached register back into the CSh4.
  intCache->FlushAll();
  fpCache->FlushAll();
  positionMap[kCommonExitKey] = codeSize;
  Ret();
}

// No instruction decodes at the entry (0x0000 included: zero-filled memory
// holds nothing else).  The hardware would raise an illegal-instruction
// exception, which is not emulated; the CPU stays at the halfword, as the
// interpreter does, and each visit counts a whole slice, as a sleeping turn
// does, so frames still end and interrupts are still offered.
void CRecompiler::EmitUndecodableEntry() {
  LogPrintf("WARNING_L1::Recompiler::CompileBlock undecodable %04X at %08X",
            FetchOpcodeQuietly(sh4, region->startPc), region->startPc);
  AddMemImm(Address(&sh4->sliceCycles), kSh4SliceCycles);
  flags = kCyclesCharged | kEndedWithJump;  // pc stays where it is
}

void CRecompiler::TranslateInstruction() {
  // A delay slot: the halfword at translationPc.
  const uint32_t opcode = FetchOpcodeQuietly(sh4, translationPc);
  const TSh4OpDesc* desc = sh4->GetDescriptor(opcode);
  if (!desc) return;  // an undecodable slot translates to nothing
  TranslateInstruction(opcode, desc);
}

void CRecompiler::TranslateInstruction(uint32_t opcode, const TSh4OpDesc* desc) {
  intCache->BeginInstruction(translationPc);
  pendingCycles += static_cast<uint32_t>(desc->cycles);
  (this->*translators[desc->index & 0xFF])(opcode, desc);
}

void CRecompiler::FlushPendingCycles() {
  if (pendingCycles == 0) return;
  AddMemImm(Address(&sh4->sliceCycles), pendingCycles);
  flags |= kCyclesCharged;
  pendingCycles = 0;
}

void CRecompiler::ResolvePendingJumps(uint32_t key) {
  const bool loopRegion = region && region->IsLoopRegion();
  auto it = fixupMap.begin();
  while (it != fixupMap.end()) {
    if (key != kAllPendingJumps && it->first == key) {
      ++it;
      continue;
    }
    // The record leaves the map before anything is emitted: an overrun
    // while a stub is written empties the map.
    const uint32_t target = it->first;
    const TJumpFixup record = it->second;
    it = fixupMap.erase(it);

    uint32_t destination;
    auto position = positionMap.find(target);
    if (position != positionMap.end() &&
        (loopRegion || position->second >= static_cast<uint32_t>(record.offset))) {
      destination = position->second;
    } else {
      // An exit stub of its own: the target into pc, the registers of the
      // jump's snapshot into the CSh4.
      destination = codeSize;
      MovMemImm(1, kModeAbsolute, Address(&sh4->pc), target);
      Prefetch(BlockMapEntryAddress(target));
      EmitStoreFromSnapshot(record.regMap);
      Ret();
    }
    // A stub adds no record, so `it` stays valid -- unless the buffer
    // overran, which emptied the map.
    if (bufferOverrun) {
      fixupMap.clear();
      return;
    }
    PatchRel32(static_cast<uint32_t>(record.offset), destination);
  }
}

void CRecompiler::KeepOnlyPosition(uint32_t key) {
  for (auto it = positionMap.begin(); it != positionMap.end();) {
    if (it->first == key)
      ++it;
    else
      it = positionMap.erase(it);
  }
}

void CRecompiler::SnapshotRegMap(int8_t regMap[16]) const {
  for (int n = 0; n < 16; ++n) regMap[n] = static_cast<int8_t>(CachedHostReg(n));
}

int CRecompiler::CachedHostReg(int rn) const {
  if (!intCache) return -1;
  const int host = intCache->GetHostReg(rn);
  return host >= 0 && host < 8 ? host : -1;
}

void CRecompiler::EmitGuestRegFromEax(int rn) { EmitSetGuestReg(rn, X86Reg(E_X86_EAX)); }

THostOperand CRecompiler::GuestOperand(int rn) const {
  return intCache ? intCache->OperandOf(rn & 15) : X86Abs(GuestReg(rn));
}

THostOperand CRecompiler::InRegister(THostOperand operand) {
  if (operand.IsRegister()) return operand;
  Mov(1, X86Reg(E_X86_EAX), operand);
  return X86Reg(E_X86_EAX);
}

void CRecompiler::EmitSetGuestReg(int rn, THostOperand source) {
  const THostOperand d = GuestOperand(rn);
  if (d.IsMemory()) source = InRegister(source);
  Mov(1, d, source);
  if (d.IsRegister()) intCache->MarkDirty(rn);
}

void CRecompiler::EmitStepGuestReg(int rn, uint32_t amount) {
  const THostOperand d = GuestOperand(rn);
  if (d.IsRegister()) {
    AddRegImm(1, d.Reg(), amount);
    intCache->MarkDirty(rn);
  } else {
    AluImm(E_X86_ADD, 1, d, amount);
  }
}

void CRecompiler::EmitStoreFromSnapshot(const int8_t regMap[16]) {
  for (int n = 0; n < 16; ++n)
    if (regMap[n] >= 0) MovMemReg(1, regMap[n], kModeAbsolute, Address(&sh4->r[n]));
}

void CRecompiler::EmitWriteBackDirty() {
  if (!intCache) return;
  for (int host = 0; host < 8; ++host)
    if (intCache->IsHostRegUsed(host) && intCache->IsHostRegDirty(host))
      EmitStoreGuestReg(host, intCache->GetGuestOfHostReg(host));
}

void CRecompiler::SaveHostRegIfUsed(int reg) {
  if (intCache && intCache->IsHostRegUsed(reg)) PushReg(reg);
}

void CRecompiler::RestoreHostRegIfUsed(int reg) {
  if (intCache && intCache->IsHostRegUsed(reg)) PopReg(reg);
}
