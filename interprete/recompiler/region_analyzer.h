// Region analysis for the recompiler: which SH-4 code one compile covers, its
// basic blocks, the registers live into them and, for a loop, the loop
// pointer registers whose memory accesses may go straight to system RAM.
//
// A region is either a loop that starts at the entry PC and runs back to it
// (every path inside followed), or a straight line from the entry to the first
// branch.  Everything is bounded by the entry: no instruction more than
// `regionLimit` bytes past it is taken, so the per-instruction sets below are
// indexed by (pc - startPc) / 2 and never grow.
#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

#include "sh4/sh4.h"

class CDivIdiomMatcher;  // the division-idiom recogniser (div_idiom.h)

// Kinds of TBasicBlock.
enum TBasicBlockKind : int32_t {
  E_BASIC_BLOCK_ENTRY = 0,   // the entry sentinel, before the region
  E_BASIC_BLOCK_EXIT = 1,    // the exit sentinel, every way out of the region
  E_BASIC_BLOCK_NORMAL = 2,  // a run of guest instructions
};

// TBasicBlock::flags bits.
enum : uint32_t {
  E_BASIC_BLOCK_IN_LOOP = 0x1,      // part of a loop body
  E_BASIC_BLOCK_LOOP_HEADER = 0x2,  // target of a back edge
};

struct TBasicBlock {
  int32_t kind;      // TBasicBlockKind
  uint32_t startPc;  // first instruction (sentinels: 0, or 0xFFFFFFFF)
  uint32_t endPc;    // last instruction (the delay slot when it ends in one)
  uint32_t defMask;  // bit n: the first access of Rn here writes it unread
  uint32_t useMask;  // bit n: the first access of Rn here reads it
  int32_t dfsNumber;  // depth-first number, -1 when unreached from the entry
  uint32_t liveIn;
  uint32_t liveOut;
  uint32_t flags;            // E_BASIC_BLOCK_IN_LOOP, E_BASIC_BLOCK_LOOP_HEADER
  uint32_t loopPointerMask;  // loop pointers still verified at the block's
                             // end; entry sentinel: the region's loop pointers
  uint8_t visited;
  std::vector<TBasicBlock*> successors;    // capacity kept between compiles
  std::vector<TBasicBlock*> predecessors;
};

struct TCodeRegion {
  static constexpr uint32_t kSlots = 700;      // instruction slots from startPc
  static constexpr uint32_t kMaxBlocks = 200;  // basic blocks incl. sentinels

  std::bitset<kSlots> reached;  // bit (pc - startPc) / 2: pc is in the region
  std::bitset<kSlots> leaders;  // same indexing: pc starts a basic block
  uint32_t startPc;
  uint32_t endPc;  // highest reached address, clipped to endLimit
  // Per instruction (same indexing): bit n set = Rn still holds its checked
  // loop-pointer value before that instruction.  Zero outside loop regions.
  uint32_t pointerMasks[kSlots];
  uint32_t blockCount;  // including both sentinels
  TBasicBlock* blocks;  // kMaxBlocks, owned by CRegionAnalyzer
  TBasicBlock* byAddress[kMaxBlocks];  // entry sentinel, blocks, exit sentinel
  TBasicBlock* byDfs[kMaxBlocks];      // by depth-first number
  uint32_t endLimit;  // no instruction above this address belongs to it

  // The slot of pc, or -1 when pc is before the entry, not on its halfword
  // grid or beyond the sets.
  int32_t SlotOf(uint32_t pc) const;
  bool IsReached(uint32_t pc) const;
  bool IsLeader(uint32_t pc) const;
  // Bit r of the pointer mask at p; false outside [startPc, endPc].
  bool IsVerifiedPointer(uint32_t r, uint32_t p) const;
  // No instruction decoded at the entry: the compile has nothing to run.
  bool IsEmpty() const { return !reached.test(0); }
  // The block at the entry PC (the exit sentinel for an empty region).
  TBasicBlock* FirstNormalBlock() const { return byAddress[1]; }
  // The first normal block is a loop header: a loop region.
  bool IsLoopRegion() const;
  // Registers live into the region (the entry sentinel's liveOut).
  uint32_t LiveIntoRegion() const { return byAddress[0]->liveOut; }
  // The loop pointer registers (the entry sentinel's loopPointerMask).
  uint32_t LoopPointers() const { return byAddress[0]->loopPointerMask; }
};

class CRegionAnalyzer;

// How the walk goes on after an instruction: writes up to two successor
// addresses and returns their count (0, 1 or 2).  A successor with bit 0 set
// starts a basic block (a leader); the bit is cleared before use.
typedef uint32_t (*TSuccessorCalc)(const CRegionAnalyzer& analyzer, uint32_t opcode,
                                   const TSh4OpDesc* desc, uint32_t pc,
                                   uint32_t successors[2]);

class CRegionAnalyzer {
 public:
  CRegionAnalyzer();
  ~CRegionAnalyzer();
  CRegionAnalyzer(const CRegionAnalyzer&) = delete;
  CRegionAnalyzer& operator=(const CRegionAnalyzer&) = delete;

  // instructionLimit: how many instructions past the entry a region may
  // reach (100 for the recompiler; clamped to what the storage holds).
  void Init(CSh4* cpu, uint32_t instructionLimit);
  void Shutdown();

  // Finds the region at the entry PC; reached, leaders, startPc, endPc and
  // endLimit are final.  Then Analyze fills in the rest.
  TCodeRegion* BuildRegion(uint32_t pc);
  void Analyze(TCodeRegion* target);

  // One walk from pc, taking no instruction above limit.
  void Discover(uint32_t pc, uint32_t limit);
  // Blocks, edges, loop marks and depth-first numbers of `region`; false
  // when a block cannot be reached from the entry.
  bool BuildBlocks();
  // Loop pointer registers and pointerMasks of a loop region.
  void FindLoopPointers();

  // --- fields, in this order ---
  TSuccessorCalc successorCalculators[256];  // by descriptor slot
  uint8_t initialised;
  CSh4* sh4;
  uint32_t regionLimit;  // bytes past the entry (twice the instruction limit)
  TCodeRegion region;
  CDivIdiomMatcher* divMatcher;  // created by Init, owned
  uint8_t followBranches;  // 1: BF, BT, BF/S, BT/S and BRA are followed

 private:
  void Walk(uint32_t c, uint32_t depth);
  const TSh4OpDesc* DescriptorAt(uint32_t pc, uint32_t* opcode) const;
  // The descriptor of a reached slot from the opcode the walk fetched; null
  // for a slot outside the region or an undecodable one.
  const TSh4OpDesc* DescriptorOfSlot(uint32_t slot, uint32_t* opcode) const;
  bool IsLastInstruction(uint32_t slot) const;
  void AddEdge(TBasicBlock* from, TBasicBlock* to);
  TBasicBlock* BlockContaining(uint32_t pc) const;
  void LinkBlock(TBasicBlock* block);
  void MarkLoops();
  void NumberFrom(TBasicBlock* block, uint32_t* counter);
  bool NumberDepthFirst();
  void ComputeDefUse(TBasicBlock* block);
  void ComputeLiveness();

  std::vector<TBasicBlock> blockStorage;
  std::vector<TBasicBlock*> workList;
  uint16_t opcodes[TCodeRegion::kSlots];  // per reached slot, as fetched
  int8_t aliasOut[TCodeRegion::kMaxBlocks][16];  // per block, FindLoopPointers
};
