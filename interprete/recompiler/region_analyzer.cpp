// Region analysis: the walk over guest code, basic blocks, liveness and loop
// pointer registers.
//
// Every address the walk meets comes from guest memory, so nothing here trusts
// it: slots are computed as offsets from the entry (never as absolute
// addresses, which could wrap past 0xFFFFFFFF), each set index is checked, and
// every loop has a bound.
#include "recompiler/region_analyzer.h"

#include <algorithm>
#include <cstring>

#include "memory/memory_map.h"
#include "recompiler/div_idiom.h"
#include "sh4/sh4_fetch.h"

namespace {

// Instructions past the entry that the storage can hold: with one delay slot
// and the 65-instruction division idioms taken whole (at most three fit) a
// region then stays within the 200 blocks (each instruction is at most one
// block, plus two sentinels) and well within the 700 slots.
constexpr uint32_t kMaxInstructionLimit = 130;

constexpr uint32_t kAllRegisters = 0xFFFF;  // R0-R15

// Alias-table values besides a register number.
constexpr int8_t kNoAlias = -1;    // the register is its own root
constexpr int8_t kAliasUnset = -2; // not computed yet (first pass)

// The signed 8-bit displacement of BF, BT, BF/S and BT/S, in bytes.
uint32_t Disp8Target(uint32_t opcode, uint32_t pc) {
  int32_t d = static_cast<int8_t>(opcode & 0xFF);
  return pc + 4 + static_cast<uint32_t>(d * 2);
}

// The signed 12-bit displacement of BRA, in bytes.
uint32_t Disp12Target(uint32_t opcode, uint32_t pc) {
  int32_t d = static_cast<int32_t>((opcode & 0xFFF) << 20) >> 20;
  return pc + 4 + static_cast<uint32_t>(d * 2);
}

uint32_t SuccessorNext(const CRegionAnalyzer&, uint32_t, const TSh4OpDesc*, uint32_t pc,
                       uint32_t successors[2]) {
  successors[0] = pc + 2;
  return 1;
}

// BF and BT: the next instruction and the target both start blocks.
uint32_t SuccessorBranch(const CRegionAnalyzer& analyzer, uint32_t opcode,
                         const TSh4OpDesc*, uint32_t pc, uint32_t successors[2]) {
  if (!analyzer.followBranches) return 0;
  successors[0] = (pc + 2) | 1;
  successors[1] = Disp8Target(opcode, pc) | 1;
  return 2;
}

// BF/S and BT/S: the fall-through is after the delay slot.
uint32_t SuccessorBranchDelayed(const CRegionAnalyzer& analyzer, uint32_t opcode,
                                const TSh4OpDesc*, uint32_t pc, uint32_t successors[2]) {
  if (!analyzer.followBranches) return 0;
  successors[0] = (pc + 4) | 1;
  successors[1] = Disp8Target(opcode, pc) | 1;
  return 2;
}

uint32_t SuccessorBra(const CRegionAnalyzer& analyzer, uint32_t opcode, const TSh4OpDesc*,
                      uint32_t pc, uint32_t successors[2]) {
  if (!analyzer.followBranches) return 0;
  successors[0] = Disp12Target(opcode, pc) | 1;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCodeRegion queries

int32_t TCodeRegion::SlotOf(uint32_t pc) const {
  if (pc < startPc) return -1;
  const uint32_t offset = pc - startPc;
  if (offset & 1) return -1;
  if (offset / 2 >= kSlots) return -1;
  return static_cast<int32_t>(offset / 2);
}

bool TCodeRegion::IsReached(uint32_t pc) const {
  const int32_t slot = SlotOf(pc);
  return slot >= 0 && reached.test(slot);
}

bool TCodeRegion::IsLeader(uint32_t pc) const {
  const int32_t slot = SlotOf(pc);
  return slot >= 0 && leaders.test(slot);
}

bool TCodeRegion::IsVerifiedPointer(uint32_t r, uint32_t p) const {
  if (r > 15 || p > endPc) return false;
  const int32_t slot = SlotOf(p);
  return slot >= 0 && (pointerMasks[slot] >> r) & 1;
}

bool TCodeRegion::IsLoopRegion() const {
  const TBasicBlock* first = byAddress[1];
  return blockCount > 2 && first && first->kind == E_BASIC_BLOCK_NORMAL &&
         (first->flags & E_BASIC_BLOCK_LOOP_HEADER);
}

// ---------------------------------------------------------------------------
// CRegionAnalyzer

CRegionAnalyzer::CRegionAnalyzer()
    : initialised(0), sh4(nullptr), regionLimit(0), divMatcher(nullptr), followBranches(0) {
  for (TSuccessorCalc& calc : successorCalculators) calc = SuccessorNext;
  region.reached.reset();
  region.leaders.reset();
  region.startPc = 0;
  region.endPc = 0;
  memset(region.pointerMasks, 0, sizeof region.pointerMasks);
  region.blockCount = 0;
  region.blocks = nullptr;
  for (uint32_t i = 0; i < TCodeRegion::kMaxBlocks; ++i) {
    region.byAddress[i] = nullptr;
    region.byDfs[i] = nullptr;
  }
  region.endLimit = 0xFFFFFFFF;
  memset(opcodes, 0, sizeof opcodes);
}

CRegionAnalyzer::~CRegionAnalyzer() {
  Shutdown();
  delete divMatcher;
}

void CRegionAnalyzer::Init(CSh4* cpu, uint32_t instructionLimit) {
  sh4 = cpu;
  for (int slot = 0; slot < 256; ++slot) successorCalculators[slot] = SuccessorNext;
  successorCalculators[E_SH4_BF] = SuccessorBranch;
  successorCalculators[E_SH4_BT] = SuccessorBranch;
  successorCalculators[E_SH4_BF_S] = SuccessorBranchDelayed;
  successorCalculators[E_SH4_BT_S] = SuccessorBranchDelayed;
  successorCalculators[E_SH4_BRA] = SuccessorBra;
  regionLimit = 2 * std::min(instructionLimit, kMaxInstructionLimit);
  if (!divMatcher) divMatcher = new CDivIdiomMatcher();
  divMatcher->Init(cpu);

  blockStorage.assign(TCodeRegion::kMaxBlocks, TBasicBlock());
  for (TBasicBlock& b : blockStorage) {
    b.successors.reserve(4);
    b.predecessors.reserve(16);
  }
  workList.reserve(TCodeRegion::kMaxBlocks * 4);
  region.blocks = blockStorage.data();
  initialised = 1;

  // An empty region at 0, so the queries answer before the first compile.
  followBranches = 0;
  region.reached.reset();
  region.leaders.reset();
  region.startPc = region.endPc = 0;
  region.endLimit = 0xFFFFFFFF;
  Analyze(&region);
}

void CRegionAnalyzer::Shutdown() {
  initialised = 0;
  if (divMatcher) divMatcher->Shutdown();
}

const TSh4OpDesc* CRegionAnalyzer::DescriptorAt(uint32_t pc, uint32_t* opcode) const {
  // Looking ahead is not executing.
  *opcode = FetchOpcodeQuietly(sh4, pc);
  return sh4->GetDescriptor(*opcode);
}

const TSh4OpDesc* CRegionAnalyzer::DescriptorOfSlot(uint32_t slot, uint32_t* opcode) const {
  if (slot >= TCodeRegion::kSlots || !region.reached.test(slot)) return nullptr;
  *opcode = opcodes[slot];
  return sh4->GetDescriptor(*opcode);
}

// ---------------------------------------------------------------------------
// The walk

void CRegionAnalyzer::Discover(uint32_t pc, uint32_t limit) {
  for (TBasicBlock& b : blockStorage) {
    b.successors.clear();
    b.predecessors.clear();
  }
  region.reached.reset();
  region.leaders.reset();
  memset(region.pointerMasks, 0, sizeof region.pointerMasks);
  region.endLimit = limit;
  region.startPc = pc;
  region.endPc = pc;
  if (initialised && sh4) Walk(pc, 0);
  if (region.endLimit < region.endPc) region.endPc = std::max(region.endLimit, region.startPc);
  // Nothing above the final end belongs to the region, even where a path
  // reached it before a later instruction lowered the limit.
  const uint32_t lastSlot = (region.endPc - region.startPc) / 2;
  for (uint32_t slot = lastSlot + 1; slot < TCodeRegion::kSlots; ++slot) {
    region.reached.reset(slot);
    region.leaders.reset(slot);
  }
}

void CRegionAnalyzer::Walk(uint32_t c, uint32_t depth) {
  // Each level of recursion takes one new slot, so the depth is bounded by
  // the slots; the test only guards against a mistake here.
  if (depth > TCodeRegion::kSlots) return;
  if (c < region.startPc) return;
  const uint32_t offset = c - region.startPc;
  if (offset > regionLimit) return;
  if (c > region.endLimit) return;
  // SH-4 instructions sit on halfwords; an odd PC decodes to nothing (and bit
  // 0 of a successor address is the leader mark).
  if (c & 1) return;
  const uint32_t slot = offset / 2;
  if (slot + 1 >= TCodeRegion::kSlots) return;
  if (region.reached.test(slot)) return;

  uint32_t opcode;
  const TSh4OpDesc* desc = DescriptorAt(c, &opcode);
  if (!desc) return;
  // The division idiom is taken whole (its 65 instructions hold no branch),
  // also where it reaches past the region limit, or not at all.
  if (divMatcher && CanStartDivIdiom(desc) && divMatcher->Match(c) &&
      static_cast<uint64_t>(c) + kDivIdiomBytes - 2 <= region.endLimit &&
      slot + kDivIdiomInstructions < TCodeRegion::kSlots) {
    for (uint32_t i = 0; i < kDivIdiomInstructions; ++i) {
      region.reached.set(slot + i);
      opcodes[slot + i] = static_cast<uint16_t>(FetchOpcodeQuietly(sh4, c + 2 * i));
    }
    const uint32_t e = c + kDivIdiomBytes - 2;
    region.endPc = std::max(region.endPc, e);
    Walk(e + 2, depth + 1);
    if (!region.IsReached(e + 2)) region.endLimit = std::min(region.endLimit, e);
    return;
  }

  uint32_t e = c;
  if (desc->flags & E_OP_DELAYED) {
    // A delayed branch comes with its slot or not at all: a slot past the
    // limit (or past 0xFFFFFFFF) leaves the branch out of the region.
    if (static_cast<uint64_t>(c) + 2 > region.endLimit) return;
  }
  region.reached.set(slot);
  opcodes[slot] = static_cast<uint16_t>(opcode);
  region.endPc = std::max(region.endPc, c);
  if (desc->flags & E_OP_DELAYED) {
    e = c + 2;
    uint32_t slotOpcode;
    DescriptorAt(e, &slotOpcode);
    region.reached.set(slot + 1);
    opcodes[slot + 1] = static_cast<uint16_t>(slotOpcode);
    region.endPc = std::max(region.endPc, e);
  }
  if (desc->flags & E_OP_ENDS_REGION) {
    region.endLimit = std::min(region.endLimit, e);
    return;
  }
  if (desc->flags & E_OP_DYNAMIC_TARGET) return;

  uint32_t successors[2];
  const int index = desc->index & 0xFF;
  const uint32_t count = std::min<uint32_t>(
      successorCalculators[index](*this, opcode, desc, c, successors), 2);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t s = successors[i];
    if (s & 1) {
      s &= ~1u;
      if (s >= region.startPc && s - region.startPc <= regionLimit)
        region.leaders.set((s - region.startPc) / 2);
    }
    Walk(s, depth + 1);
    // The code compiled for an instruction runs on into the code of the next
    // reached instruction.  When the one after it in memory does not decode,
    // the region must end here, or the fall-through would run whatever lies
    // beyond the hole.
    if (s == e + 2 && e + 2 > e && !region.IsReached(s))
      region.endLimit = std::min(region.endLimit, e);
  }
}

// ---------------------------------------------------------------------------
// The region

bool CRegionAnalyzer::IsLastInstruction(uint32_t slot) const {
  if (slot >= TCodeRegion::kSlots || !region.reached.test(slot)) return false;
  if (slot + 1 >= TCodeRegion::kSlots) return true;
  return !region.reached.test(slot + 1) || region.leaders.test(slot + 1);
}

TCodeRegion* CRegionAnalyzer::BuildRegion(uint32_t pc) {
  if (!initialised) return &region;  // no block storage to build into
  followBranches = 1;
  Discover(pc, 0xFFFFFFFF);
  Discover(pc, region.endPc);

  bool straight = false;
  // A branch into a delay slot: the slot would have to be compiled twice.
  const uint32_t lastSlot = (region.endPc - region.startPc) / 2;
  for (uint32_t slot = 0; slot < lastSlot && !straight; ++slot) {
    uint32_t opcode;
    const TSh4OpDesc* desc = DescriptorOfSlot(slot, &opcode);
    if (desc && IsLastInstruction(slot) && (desc->flags & E_OP_DELAYED)) straight = true;
  }
  if (!straight && !BuildBlocks()) straight = true;
  if (!straight && region.IsLoopRegion()) {
    // Everything up to the furthest latch.
    uint32_t furthest = region.startPc;
    for (const TBasicBlock* p : region.byAddress[1]->predecessors)
      if (p->kind == E_BASIC_BLOCK_NORMAL) furthest = std::max(furthest, p->endPc);
    followBranches = 1;
    Discover(pc, furthest);
    return &region;
  }
  followBranches = 0;
  Discover(pc, 0xFFFFFFFF);
  return &region;
}

void CRegionAnalyzer::AddEdge(TBasicBlock* from, TBasicBlock* to) {
  from->successors.push_back(to);
  to->predecessors.push_back(from);
}

TBasicBlock* CRegionAnalyzer::BlockContaining(uint32_t pc) const {
  for (uint32_t i = 1; i + 1 < region.blockCount; ++i) {
    TBasicBlock* b = region.byAddress[i];
    if (b->startPc <= pc && pc <= b->endPc) return b;
  }
  return region.byAddress[region.blockCount - 1];
}

void CRegionAnalyzer::LinkBlock(TBasicBlock* block) {
  TBasicBlock* exit = region.byAddress[region.blockCount - 1];
  // The branch that ends the block, which is the instruction before the last
  // when the last is its delay slot.
  uint32_t at = block->endPc;
  uint32_t opcode;
  if (at > block->startPc) {
    const TSh4OpDesc* before = DescriptorOfSlot(region.SlotOf(at - 2), &opcode);
    if (before && (before->flags & E_OP_DELAYED)) at -= 2;
  }
  const TSh4OpDesc* desc = DescriptorOfSlot(region.SlotOf(at), &opcode);
  uint32_t successors[2];
  uint32_t count = 0;
  if (desc && !(desc->flags & (E_OP_DYNAMIC_TARGET | E_OP_ENDS_REGION)))
    count = std::min<uint32_t>(
        successorCalculators[desc->index & 0xFF](*this, opcode, desc, at, successors), 2);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t s = successors[i] & ~1u;
    if (s <= region.endPc && region.IsReached(s))
      AddEdge(block, BlockContaining(s));
    else
      AddEdge(block, exit);
  }
  if (count == 0) AddEdge(block, exit);
}

bool CRegionAnalyzer::BuildBlocks() {
  TCodeRegion& g = region;
  TBasicBlock* blocks = g.blocks;
  const uint32_t lastSlot = (g.endPc - g.startPc) / 2;

  uint32_t lasts = 0;
  for (uint32_t slot = 0; slot <= lastSlot && slot < TCodeRegion::kSlots; ++slot)
    if (IsLastInstruction(slot)) ++lasts;
  // The limits keep a region far below the block storage; should that ever
  // fail, the trailing instructions are left out rather than stored past it.
  g.blockCount = std::min<uint32_t>(2 + lasts, TCodeRegion::kMaxBlocks);

  for (uint32_t i = 0; i < g.blockCount; ++i) {
    TBasicBlock& b = blocks[i];
    b.kind = E_BASIC_BLOCK_NORMAL;
    b.startPc = b.endPc = 0;
    b.defMask = b.useMask = 0;
    b.dfsNumber = 0;
    b.liveIn = b.liveOut = 0;
    b.flags = 0;
    b.loopPointerMask = 0;
    b.visited = 0;
    b.successors.clear();
    b.predecessors.clear();
    g.byAddress[i] = &b;
  }
  blocks[0].kind = E_BASIC_BLOCK_ENTRY;

  uint32_t next = 1;
  uint32_t c = g.startPc;
  for (uint32_t slot = 0; slot <= lastSlot && slot < TCodeRegion::kSlots; ++slot) {
    const uint32_t p = g.startPc + 2 * slot;
    // A block starts at a leader, and (defensively) at the first reached
    // instruction after a hole.
    if (g.leaders.test(slot) ||
        (g.reached.test(slot) && (slot == 0 || !g.reached.test(slot - 1))))
      c = p;
    if (IsLastInstruction(slot) && next + 1 < g.blockCount) {
      blocks[next].startPc = c;
      blocks[next].endPc = p;
      ++next;
    }
  }
  TBasicBlock* exit = &blocks[g.blockCount - 1];
  exit->kind = E_BASIC_BLOCK_EXIT;
  exit->startPc = exit->endPc = 0xFFFFFFFF;

  // Edges.
  AddEdge(&blocks[0], g.byAddress[1]);
  for (uint32_t i = 1; i + 1 < g.blockCount; ++i) {
    TBasicBlock* b = g.byAddress[i];
    LinkBlock(b);
    // The code after the last block leaves the region.
    if (i + 2 == g.blockCount &&
        std::find(b->successors.begin(), b->successors.end(), exit) == b->successors.end())
      AddEdge(b, exit);
  }

  MarkLoops();
  return NumberDepthFirst();
}

void CRegionAnalyzer::MarkLoops() {
  TCodeRegion& g = region;
  for (uint32_t i = 1; i + 1 < g.blockCount; ++i) g.byAddress[i]->flags = 0;
  for (uint32_t i = 1; i + 1 < g.blockCount; ++i) {
    TBasicBlock* h = g.byAddress[i];
    if (h->predecessors.size() < 2) continue;
    for (TBasicBlock* s : h->predecessors) {
      // Only a normal block can close a loop (the entry sentinel's start of
      // 0 is no address).
      if (s->kind != E_BASIC_BLOCK_NORMAL || s->startPc < h->startPc) continue;
      h->flags |= E_BASIC_BLOCK_LOOP_HEADER | E_BASIC_BLOCK_IN_LOOP;
      s->flags |= E_BASIC_BLOCK_IN_LOOP;
      if (s == h) continue;
      // The natural loop: everything that reaches s backwards without
      // passing h.  Each block enters the work list at most once.
      for (uint32_t k = 0; k < g.blockCount; ++k) g.byAddress[k]->visited = 0;
      h->visited = 1;
      s->visited = 1;
      workList.clear();
      workList.push_back(s);
      while (!workList.empty()) {
        TBasicBlock* b = workList.back();
        workList.pop_back();
        for (TBasicBlock* p : b->predecessors) {
          if (p->visited) continue;
          p->visited = 1;
          if (p->kind == E_BASIC_BLOCK_NORMAL) p->flags |= E_BASIC_BLOCK_IN_LOOP;
          workList.push_back(p);
        }
      }
    }
  }
}

void CRegionAnalyzer::NumberFrom(TBasicBlock* b, uint32_t* counter) {
  b->visited = 1;
  for (TBasicBlock* s : b->successors)
    if (!s->visited) NumberFrom(s, counter);
  b->dfsNumber = static_cast<int32_t>(--*counter);
  region.byDfs[b->dfsNumber] = b;
}

bool CRegionAnalyzer::NumberDepthFirst() {
  TCodeRegion& g = region;
  for (uint32_t i = 0; i < g.blockCount; ++i) {
    g.byAddress[i]->dfsNumber = -1;
    g.byAddress[i]->visited = 0;
    g.byDfs[i] = nullptr;
  }
  TBasicBlock* exit = g.byAddress[g.blockCount - 1];
  exit->visited = 1;
  exit->dfsNumber = static_cast<int32_t>(g.blockCount - 1);
  g.byDfs[g.blockCount - 1] = exit;
  uint32_t counter = g.blockCount - 1;
  // Recursion depth is at most the block count (200).
  NumberFrom(g.byAddress[0], &counter);
  // Blocks the entry cannot reach keep -1; they still fill the free places
  // of byDfs, so that every pass over byDfs sees every block.
  bool complete = true;
  uint32_t free = 0;
  for (uint32_t i = 0; i < g.blockCount; ++i) {
    TBasicBlock* b = g.byAddress[i];
    if (b->dfsNumber >= 0) continue;
    complete = false;
    while (free < g.blockCount && g.byDfs[free]) ++free;
    if (free < g.blockCount) g.byDfs[free] = b;
  }
  return complete;
}

// ---------------------------------------------------------------------------
// Data flow

void CRegionAnalyzer::ComputeDefUse(TBasicBlock* b) {
  uint32_t seen = 0;
  b->defMask = b->useMask = 0;
  for (uint32_t pc = b->startPc;; pc += 2) {
    uint32_t opcode;
    const TSh4OpDesc* desc = DescriptorOfSlot(region.SlotOf(pc), &opcode);
    if (desc) {
      const TSh4RegEffects e = Sh4RegEffects(desc, opcode);
      const uint32_t accessed = e.reads | e.writes;
      const uint32_t first = accessed & ~seen;
      b->useMask |= first & e.reads;
      b->defMask |= first & ~e.reads;
      seen |= accessed;
    }
    if (pc >= b->endPc) break;
  }
}

void CRegionAnalyzer::ComputeLiveness() {
  TCodeRegion& g = region;
  // Past the exit the guest goes on with every register it has: a register
  // that the region writes on some paths only must be live into it, or code
  // that stores the region's registers at the exit would store a value that
  // was never loaded.  Registers the region never names are of no interest.
  uint32_t named = 0;
  for (uint32_t i = 1; i + 1 < g.blockCount; ++i)
    named |= g.byAddress[i]->defMask | g.byAddress[i]->useMask;
  TBasicBlock* exit = g.byAddress[g.blockCount - 1];
  exit->useMask = named;
  exit->liveIn = named;

  // Each pass can only add bits, so 16 bits per block bound the passes.
  const uint32_t maxPasses = 16 * g.blockCount + 2;
  for (uint32_t pass = 0; pass < maxPasses; ++pass) {
    bool changed = false;
    for (uint32_t i = 0; i < g.blockCount; ++i) {
      TBasicBlock* b = g.byDfs[i];
      if (!b) continue;
      uint32_t out = b->liveOut;
      for (const TBasicBlock* s : b->successors) out |= s->liveIn;
      const uint32_t in = ((out & ~b->defMask) | b->useMask) & kAllRegisters;
      if (out != b->liveOut || in != b->liveIn) changed = true;
      b->liveOut = out & kAllRegisters;
      b->liveIn = in;
    }
    if (!changed) break;
  }
}

void CRegionAnalyzer::Analyze(TCodeRegion* target) {
  if (target != &region || !initialised) return;
  BuildBlocks();
  for (uint32_t i = 1; i + 1 < region.blockCount; ++i) ComputeDefUse(region.byAddress[i]);
  ComputeLiveness();
  region.byAddress[0]->loopPointerMask = 0;
  memset(region.pointerMasks, 0, sizeof region.pointerMasks);
  if (region.IsLoopRegion()) FindLoopPointers();
}

// The loop pointers.  Per point of the loop, each register has a bit (it
// still holds a value derived in place from a checked register) and an alias
// (the register whose checked value it is a copy of, or kNoAlias for its own).
// Unlike a table carried in address order, the aliases are merged over the
// predecessors: where paths disagree about the root of a register, it is not
// verified there.
void CRegionAnalyzer::FindLoopPointers() {
  TCodeRegion& g = region;
  for (uint32_t i = 0; i < g.blockCount; ++i) {
    g.byAddress[i]->loopPointerMask = 0xFFFFFFFF;
    memset(aliasOut[i], kAliasUnset, sizeof aliasOut[i]);
  }
  TBasicBlock* entry = g.byAddress[0];
  entry->loopPointerMask = 0;
  memset(aliasOut[0], kNoAlias, sizeof aliasOut[0]);
  if (g.blockCount <= 2) return;

  const uint32_t liveIn = entry->liveOut;
  for (int n = 0; n < 16; ++n)
    if (((liveIn >> n) & 1) && IsRamAddress(sh4->GetReg(n))) entry->loopPointerMask |= 1u << n;

  for (uint32_t slot = 0; slot < TCodeRegion::kSlots; ++slot)
    g.pointerMasks[slot] = g.reached.test(slot) ? 0xFFFFFFFF : 0;

  uint32_t addressUse = 0;
  // Masks only lose bits and aliases only fall from unset to a register to
  // none, so passes end; the bound is a guard.
  const uint32_t maxPasses = 3 * 16 * g.blockCount + 2;
  bool converged = false;
  for (uint32_t pass = 0; pass < maxPasses && !converged; ++pass) {
    converged = true;
    for (uint32_t i = 1; i + 1 < g.blockCount; ++i) {
      TBasicBlock* b = g.byAddress[i];
      uint32_t in = b->predecessors.empty() ? 0 : 0xFFFFFFFF;
      int8_t alias[16];
      bool conflict[16] = {};
      memset(alias, kAliasUnset, sizeof alias);
      for (const TBasicBlock* p : b->predecessors) {
        in &= p->loopPointerMask;
        const int8_t* from = aliasOut[p - g.blocks];
        for (int r = 0; r < 16; ++r) {
          if (from[r] == kAliasUnset) continue;  // not computed yet
          if (alias[r] == kAliasUnset)
            alias[r] = from[r];
          else if (alias[r] != from[r])
            conflict[r] = true;
        }
      }
      for (int r = 0; r < 16; ++r) {
        if (conflict[r]) in &= ~(1u << r);
        if (conflict[r] || alias[r] == kAliasUnset) alias[r] = kNoAlias;
      }

      for (uint32_t pc = b->startPc;; pc += 2) {
        const int32_t slot = g.SlotOf(pc);
        uint32_t opcode;
        const TSh4OpDesc* desc = DescriptorOfSlot(slot, &opcode);
        if (desc) g.pointerMasks[slot] &= in | ~kAllRegisters;
        if (desc) {
          const uint32_t f = desc->flags;
          const uint32_t m = desc->m.Get(opcode) & 15;
          const uint32_t n = desc->n.Get(opcode) & 15;
          auto root = [&](uint32_t r) { return alias[r] >= 0 ? uint32_t(alias[r]) : r; };
          if (f & E_OP_INDEXED) addressUse |= 1u << root(0);
          if ((f & E_OP_LOAD_RM) && (f & E_OP_M_GPR)) addressUse |= 1u << root(m);
          if ((f & E_OP_STORE_RN) && (f & E_OP_N_GPR)) addressUse |= 1u << root(n);

          // A replaced register loses its checked value (a bank switch
          // replaces R0-R7); one stepped in place keeps it.  MOV Rm,Rn makes
          // Rn a copy of Rm instead.
          const uint32_t replaced = Sh4RegEffects(desc, opcode).overwrites;
          for (uint32_t r = 0; r < 16; ++r) {
            if (!((replaced >> r) & 1)) continue;
            if (desc->index == E_SH4_MOV && r == n) {
              if (m != n) {
                const uint32_t source = root(m);
                in = (in & ~(1u << n)) | (((in >> m) & 1) << n);
                alias[n] = source == n ? kNoAlias : static_cast<int8_t>(source);
              }
            } else {
              in &= ~(1u << r);
              alias[r] = kNoAlias;
            }
          }
        }
        if (pc >= b->endPc) break;
      }

      if (b->loopPointerMask != in) converged = false;
      b->loopPointerMask = in;
      int8_t* out = aliasOut[i];
      if (memcmp(out, alias, sizeof alias) != 0) converged = false;
      memcpy(out, alias, sizeof alias);
    }
  }
  if (!converged) {
    // Never expected; without a fixed point nothing counts as verified.
    for (uint32_t slot = 0; slot < TCodeRegion::kSlots; ++slot) g.pointerMasks[slot] = 0;
    entry->loopPointerMask = 0;
    return;
  }

  uint32_t header = 0xFFFFFFFF;
  for (const TBasicBlock* p : g.byAddress[1]->predecessors) header &= p->loopPointerMask;
  entry->loopPointerMask = addressUse & header & kAllRegisters;
  for (uint32_t slot = 0; slot < TCodeRegion::kSlots; ++slot) g.pointerMasks[slot] &= kAllRegisters;
  for (uint32_t i = 1; i < g.blockCount; ++i) g.byAddress[i]->loopPointerMask &= kAllRegisters;
}
