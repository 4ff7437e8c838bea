// The SH-4 recompiler object: turns guest code into x86-32 code with SSE and
// keeps what it produced.
//
// It owns three buffers kept for the whole run:
// - the code buffer (16 MB of generated code, executable memory), written
//   through the x86 emitter that CRecompiler derives from;
// - the node buffer (8 MB of 80-byte TBlockNode records, one per compiled
//   block);
// - the block map: one host code address per 16-bit instruction slot of the
//   system ROM and of system RAM (36 MB).
// Besides, it holds the per-compile bookkeeping (compiled positions, local
// labels, pending jumps), the embedded region analyser, the register caches
// in use, the translator table and the translation state the translators
// share.
//
// Code buffer layout: each compiled block starts at a 16-byte aligned offset
// with a 32-byte header whose first dword is the address of its TBlockNode
// (the other 28 bytes are zero), followed by the block's code; the code
// address (header + 32) is what the block map holds, so a prologue finds its
// node as the dword 32 bytes before its own entry.  After a block, codeSize
// is rounded up to a multiple of 16 (AlignCodeSize).
//
// The block map index of a guest PC (BlockMapIndex): m = PC & 0x1CFFFFFF;
// m < 0x200000 (system ROM in any region) -> m >> 1; else 0x100000 +
// ((PC & 0xFFFFFF) >> 1).  So every address outside the ROM area shares the
// 8,388,608 RAM slots by its low 24 bits: code at the same low 24 bits in
// flash, sound RAM or a RAM mirror uses the same entry.  The self-check
// prologue tells them apart: it compares the entry pc with the block's start
// pc (a block carries the addresses it was compiled at), then the halfwords
// that SelfCheckHalfwordAddress names (system RAM for all of them).
//
// Room and overruns.  Before every compile FlushCodeCacheIfFull discards all
// code when less than `compileCodeMargin` bytes of code space (or
// kCompileNodeMargin bytes of node space) remain; the margin is at least the
// largest code one compile can write (measured by the compile tests).
// Should a compile still reach the end of the buffer, the emitter's room
// check calls ReportBufferOverrun, which shows the "dynaBufferOverrun" box
// and discards the whole cache (block map cleared, cursor and node space back
// to 0, record maps emptied), and then sets the emitter's `bufferOverrun`
// flag: from then on nothing more is written (nothing past the buffer,
// nothing over the live code at its start).  CompileBlock tests the flag
// after its compile, clears it and compiles the block once more into the
// empty buffer; a second overrun (one block larger than the whole buffer) is
// a fatal error.  No C++ exception is ever thrown: generated code, which
// calls the compiler, could not be unwound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include "platform/fp_control.h"
#include "recompiler/region_analyzer.h"
#include "recompiler/x86_emitter.h"
#include "sh4/sh4.h"
#include "sh4/sh4_opdesc.h"

class CRegCache;    // the integer guest-register caches
class CFpRegCache;  // the floating-point guest-register caches
class CRecompiler;
struct TDivIdiom;   // a matched division idiom (div_idiom.h)

// Block-profile dumping on (see CRecompiler::DumpBlockProfile).
extern uint8_t g_dumpProfiles;
// The time base beside the blocks' total in the profile summary.  Nothing
// measures it (nor a block's `time`), so both stay 0.
extern uint32_t g_uTimeRefresh;
// Closes the dump's file; the next dump opens "raw.bin" again.
void EndBlockProfileDump();

// How a block is compiled (TBlockNode::kind).  An access that goes straight
// into system RAM (every access of E_BLOCK_SYSTEM_MEM_ACCESS, the verified
// loop pointers of a loop path in the first three kinds) first tests that its
// address lies in main RAM; one that does not takes the page tables and sets
// the kind byte to E_BLOCK_NO_DIRECT_ACCESS, so that the block's next entry
// recompiles it as such, and such a block is never compiled otherwise again
// (unless its code changes).
enum TBlockKind : uint32_t {
  E_BLOCK_PROFILER = 0,           // counts its runs, watches for handler access
  E_BLOCK_SYSTEM_MEM_ACCESS = 1,  // every access straight into system RAM
  E_BLOCK_MULTI_ACCESS = 2,       // every access through the page tables
  E_BLOCK_NO_DIRECT_ACCESS = 3,   // the same, and no loop path either
};

// One compiled block: twenty 32-bit fields; generated code reads `kind` and
// `numExecute` by their offsets.
struct TBlockNode {
  uint32_t startOffset;     // region start PC & 0xFFFFFF
  uint32_t middleOffset;    // ((startOffset + endOffset) >> 1) & 0x7FFFFFFE
  uint32_t endOffset;       // region end PC & 0xFFFFFF (its last instruction)
  uint32_t startHalfword;   // guest halfword at the start
  uint32_t middleHalfword;  // guest halfword at middleOffset
  uint32_t endHalfword;     // guest halfword at the end
  uint32_t reserved6;
  uint32_t reserved7;
  uint32_t startPc;         // region start PC (full guest address)
  uint32_t endPc;           // region end PC (full guest address)
  uint32_t flags;           // bit 0: a loop block
  uint32_t time;
  uint32_t codeOffset;      // offset in the code buffer of the first code byte
  uint32_t numExecute;      // run counter (the profiler counts its low byte)
  uint32_t reserved14;
  uint32_t codeLength;      // bytes of code, before the 16-byte rounding
  uint32_t reserved16;
  TBlockNode* next;         // the previously newest node
  uint32_t kind;            // TBlockKind; generated code rewrites its low byte
  uint32_t loopPointerMask; // bit n: Rn is a loop pointer register
};

static_assert(sizeof(void*) == 4, "generated code holds host addresses in 32 bits");
static_assert(sizeof(TBlockNode) == 80, "a block node is twenty dwords");

// Offsets of node fields that generated code reads.
constexpr uint32_t kNodeNumExecuteOffset = 52;
constexpr uint32_t kNodeKindOffset = 72;
static_assert(offsetof(TBlockNode, numExecute) == kNodeNumExecuteOffset, "node layout");
static_assert(offsetof(TBlockNode, kind) == kNodeKindOffset, "node layout");

// Buffer sizes.
constexpr uint32_t kCodeBufferSize = 0x1001000;  // 16 MB + 4 KB of slack
constexpr uint32_t kCodeCapacity = 0x1000000;    // the emitter's bound
constexpr uint32_t kNodeBufferSize = 0x800000;
constexpr uint32_t kNodeSize = 80;
constexpr uint32_t kBlockMapEntries = 0x900000;
constexpr uint32_t kBlockHeaderSize = 32;
// Room kept free before each compile.  The code margin must cover the
// largest code one compile writes (both paths of a loop block, prologues and
// exit stubs); the compile tests measure that bound over every instruction
// kind and hold this margin to twice it.  The translators of the memory
// accesses write far more per instruction than the handler calls do: they
// must measure again.
constexpr uint32_t kCompileCodeMargin = 0x20000;
constexpr uint32_t kCompileNodeMargin = 0x2000;
// The region limit handed to the analyser: instructions past the entry.
constexpr uint32_t kRegionInstructionLimit = 100;

// A translator: a CRecompiler method given the opcode and its descriptor.
typedef void (CRecompiler::*TSh4Translator)(uint32_t opcode, const TSh4OpDesc* desc);

// Bits of CRecompiler::flags, the state of the instruction being translated.
constexpr uint32_t kCyclesCharged = 0x1;  // its code charged the pending cycles
constexpr uint32_t kEndedWithJump = 0x2;  // its code ended the region with a jump

// ResolvePendingJumps: resolve every record.
constexpr uint32_t kAllPendingJumps = 0xFFFFFFFFu;

// The host functions the dispatcher calls; BuildDispatcher() uses the real
// ones, tests put probes in their place.
struct TDispatcherTargets {
  uint32_t timeSliceTick;      // cdecl, no arguments
  uint32_t checkInterrupts;    // cdecl, no arguments
  uint32_t compileBlockThunk;  // fastcall: ECX = kind, EDX = recompiler; EAX = code
};

class CRecompiler : public CX86Emitter {
 public:
  CRecompiler();
  ~CRecompiler() override;

  // Builds everything for a run on `cpu`; returns 0.  A second call tears
  // the first down (the node buffer and the block map are reused).
  int Init(CSh4* cpu);
  // Called by the boot right after Init; nothing to do.
  void AfterInit();
  // Frees the code buffer and clears `initialised`.  The node buffer and the
  // block map stay for the life of the process.
  void Teardown();

  // Called at the start of every compile: discards all compiled code when
  // fewer than kCompileCodeMargin bytes of code space or kCompileNodeMargin
  // bytes of node space remain.
  void FlushCodeCacheIfFull();
  // Discards all compiled code at once: cursor and node space back to 0,
  // every block-map entry 0, the node list empty.
  void FlushCodeCache();

  // Allocates the node of a new block at nodeSize, rounds codeSize up to a
  // multiple of 16, writes the 32-byte block header there (node address,
  // then zeros) and moves codeSize past it.  The node is zeroed except:
  // codeOffset = the new codeSize, next = the previous newestNode;
  // newestNode = the node.  The caller fills the rest.  Node space that has
  // run out is handled like a full code buffer: the overrun is signalled and
  // a scratch node (written nowhere that matters) is returned.
  TBlockNode* AllocateBlockNode();
  // Rounds codeSize up to a multiple of 16 (the next block's start).
  void AlignCodeSize();

  // Removes the blocks of every halfword slot of system RAM that the
  // `count` bytes from `address` overlap (an odd start included), before a
  // device writes guest memory there; the slots stop at the end of the
  // block map.  Nothing for a count below 2.
  void InvalidateCodeRange(uint32_t address, uint32_t count);
  // The debugger's patch command: discards all compiled code, then writes
  // SLEEP at guest 0x8C641F9A and NOP at 0x8C641F9C (system RAM).  Only
  // between frames: generated code that called it could not return into
  // its own discarded block.
  void ResetCodeCacheAndPatch();
  // A diagnostic: appends the node's block (kind, counters, loop pointer
  // registers, the SH-4 text of its region, the x86 listing of its code) to
  // "raw.bin" in the working directory.  Does nothing while g_dumpProfiles
  // is 0, which nothing in the program changes.  A total time above 0 adds
  // the block's share of it.
  void DumpBlockProfile(const TBlockNode* node, uint32_t totalTime);
  // The same for every compiled block, newest first, to "raw2.bin"; then to
  // "raw.bin" the line "uTotalTime:%d, g_uTimeRefresh:%d" (the total of the
  // blocks' times) and every block again, by time, highest first, each with
  // its share of the total.  Does nothing while g_dumpProfiles is 0; nothing
  // in the program calls it.
  void DumpAllBlockProfiles();

  // The block map.
  static uint32_t BlockMapIndex(uint32_t pc);
  // The code of the block compiled for pc, or null.
  uint8_t* LookupBlock(uint32_t pc) const;
  // Enters (or, with null, removes) the block for pc.
  void SetBlock(uint32_t pc, const uint8_t* code);
  // The host address of pc's block-map entry (prefetched by exit code).
  uint32_t BlockMapEntryAddress(uint32_t pc) const;

  // --- dispatcher, run entry and the host floating-point bracket ---
  // Generates the dispatcher loop, the prologue recompile stub and the run
  // entry into a new 64 KB buffer of their own (never flushed, never freed).
  void BuildDispatcher();
  void BuildDispatcher(const TDispatcherTargets& targets);
  // Runs guest code until the current frame is complete.  The guest's MXCSR
  // image and the x87 rounding of its slices are in place while guest code
  // runs; the host's control words are back when Run returns.
  void Run();
  // Brackets host floating-point work done on behalf of emulated hardware
  // while guest code runs: the host's MXCSR and x87 word in between, the
  // guest's again after.
  void EnterHostFpCode();
  void RestoreGuestFpControl();
  // The SH-4 is reset at the start of the next frame: the next Run, or the
  // machine's next slice that starts a frame on the interpreter.
  void RequestCpuReset();
  // The requested reset, made now on `cpu` (CSh4::Reset) and consumed;
  // nothing when none was requested.
  void ResetCpuIfRequested(CSh4* cpu);
  // Puts the host's MXCSR (0x1F80) and x87 word in place; the shell calls it
  // after each frame and after the boot, which load the guest's.
  static void RestoreHostFpControl();

  // --- block compilation ---
  // Compiles the region at the CPU's pc as a block of `kind` (a profiler
  // block at the start of the ROM or RAM area is made a multi-access block),
  // enters it into the block map and returns its code.
  uint8_t* CompileBlock(TBlockKind kind);
  // Translates the region once (one path of the block).
  void CompileRegionBody(TBlockNode* node);
  // Translates one instruction: its cycles are added to pendingCycles, then
  // its slot's translator runs.  Without arguments: the instruction at
  // translationPc (a delay slot); an undecodable one emits nothing.
  void TranslateInstruction();
  void TranslateInstruction(uint32_t opcode, const TSh4OpDesc* desc);
  // ADD dword [sliceCycles], pendingCycles when there are any; flags bit 0.
  void FlushPendingCycles();
  // Patches the pending rel32 jumps (all but those to `key`, or all with
  // kAllPendingJumps): to a compiled position of this path, or to an exit
  // stub of their own that stores the target into pc and returns.
  void ResolvePendingJumps(uint32_t key);
  // Erases every compiled position but `key`.
  void KeepOnlyPosition(uint32_t key);

  // --- services for translators ---
  // The host register of each guest R0-R15 in the integer cache, or -1.
  void SnapshotRegMap(int8_t regMap[16]) const;
  // MOV [R(n)], reg for every guest register the snapshot holds.
  void EmitStoreFromSnapshot(const int8_t regMap[16]);
  // Stores every changed guest register the integer cache holds.
  void EmitWriteBackDirty();
  // PUSH / POP reg when the integer cache uses it.
  void SaveHostRegIfUsed(int reg);
  void RestoreHostRegIfUsed(int reg);
  // The x86 register of guest Rn in the integer cache, or -1.
  int CachedHostReg(int rn) const;
  // Guest Rn = EAX: into the register that holds Rn (marked changed), else
  // into the CSh4.
  void EmitGuestRegFromEax(int rn);
  // The host address of guest Rn's word in the CSh4, R(n).
  uint32_t GuestReg(int rn) const { return Address(&sh4->r[rn & 15]); }
  // Where guest Rn is for the instruction being translated: the operand the
  // integer cache gives (its host register, or R(n)).
  THostOperand GuestOperand(int rn) const;
  // The operand in a register: a register as it is, memory loaded into EAX.
  THostOperand InRegister(THostOperand operand);
  // Guest Rn = `source`, wherever either is (memory to memory through EAX);
  // a host register that receives it is marked changed.
  void EmitSetGuestReg(int rn, THostOperand source);
  // Guest Rn += amount, in place (the flags are not wanted).
  void EmitStepGuestReg(int rn, uint32_t amount);
  // SR written as a whole needs its T copy merged before it is read, and the
  // register bank and T brought in line after it was written: the calls of
  // Sh4MergeTIntoSR and Sh4UpdateSR, with the cached registers kept right
  // (after the update every cached register is reloaded from the new bank).
  void EmitMergeTIntoSrCall();
  void EmitUpdateSrCall();

  // --- guest registers in host registers (reg_cache.cpp) ---
  // MOV reg, [R(n)] / MOV [R(n)], reg.
  void EmitLoadGuestReg(int host, int guest);
  void EmitStoreGuestReg(int host, int guest);
  // MOVSS xmm, [FR(n)] / MOVSS [FR(n)], xmm.
  void EmitLoadGuestFr(int xmm, int fr);
  void EmitStoreGuestFr(int xmm, int fr);

  // --- guest memory accesses (memory_access.cpp) ---
  // Each takes the x86 register `address` holding the guest address (EAX or
  // a guest register's host register; it is copied to EAX first) and writes
  // the page-table shape, or, where CanAccessRamDirectly allows it, the
  // direct shape behind a test of the address that falls back to the
  // page-table shape.  Guest-register operands are in their cached host register or
  // in R(n); a load into a cached register leaves it changed (the caller
  // marks it dirty).  Byte and word loads sign-extend.
  void EmitWrite8(int address, int rn);
  void EmitWrite16(int address, int rn);
  void EmitWrite32(int address, int rn);
  void EmitRead8(int address, int rn);
  void EmitRead16(int address, int rn);
  void EmitRead32(int address, int rn);
  // 32 bits between guest memory and the host dword at `field`.
  void EmitRead32ToMem(int address, uint32_t field);
  void EmitWrite32FromMem(int address, uint32_t field);
  // 32 bits between guest memory and FR(fr).
  void EmitReadFr(int address, int fr);
  void EmitWriteFr(int address, int fr);
  // Two dwords: guest address and address + 4 with field and field + 4.
  void EmitRead64ToMem(int address, uint32_t field);
  void EmitWrite64FromMem(int address, uint32_t field);
  // FR(fr) at the address, FR(fr + 1) at address + 4.
  void EmitReadFrPair(int address, int fr);
  void EmitWriteFrPair(int address, int fr);
  // True when the access of the instruction at translationPc (its
  // descriptor, or the one fetched there when null) may go straight into
  // system RAM while its address lies there: in an E_BLOCK_SYSTEM_MEM_ACCESS
  // block, or through a verified loop pointer in the loop path.  Gives the
  // offset mask and the host address of system RAM when asked.
  bool CanAccessRamDirectly(const TSh4OpDesc* desc = nullptr, uint32_t* mask = nullptr,
                            uint32_t* ramBase = nullptr);
  // The call of the region handler whose tagged page-table entry is in EAX
  // (a profiler block first notes that a handler was used).
  void EmitHandlerCall();

  // --- translators ---
  // Fills the translator table by the instruction table's translator column
  // (Sh4TranslatorOf): the data moves, the integer arithmetic and logic, the
  // branches, the system instructions and the floating-point unit have their
  // own translators; every slot marked HANDLER runs through its interpreter
  // handler.
  void InstallTranslators();
  // The translators by family, each choosing its code by the descriptor's
  // slot (translate_moves.cpp, translate_alu.cpp, translate_branches.cpp,
  // translate_system.cpp, translate_float.cpp).
  void TranslateMove(uint32_t opcode, const TSh4OpDesc* desc);
  void TranslateAlu(uint32_t opcode, const TSh4OpDesc* desc);
  void TranslateBranch(uint32_t opcode, const TSh4OpDesc* desc);
  void TranslateSystem(uint32_t opcode, const TSh4OpDesc* desc);
  void TranslateFloat(uint32_t opcode, const TSh4OpDesc* desc);
  // The address operand of a load or store: the register holding Rb (h(b),
  // or EAX loaded from R(b)); EAX = Rb + R0 for the indexed forms.
  int AddressRegisterOf(int rb);
  void EmitIndexedAddress(int rb);
  // Parts of the translators, by the shape of the instruction.
  void TranslateAluToDestination(int slot, int n, int m);
  void TranslateMultiply(int slot, int n, int m);
  void TranslateFloatMove(uint32_t opcode, const TSh4OpDesc* desc);
  void TranslateBranchThroughPc(uint32_t opcode, const TSh4OpDesc* desc);
  // A load or store of E_SH4_MOV_B_ST ... E_SH4_MOV_L_LD_GBR.
  void TranslateMemoryMove(int slot, int n, int m, uint32_t disp);
  // The instruction table gave a translator an instruction it has no code
  // for: fatal error (the table and the translators disagree).
  [[noreturn]] void NotTranslatedBy(const char* translator, uint32_t opcode,
                                    const TSh4OpDesc* desc) const;
  // The default translator: a call of the slot's interpreter handler, with
  // the guest registers it reads stored before and those it writes reloaded
  // after.
  void EmitHandlerFallback(uint32_t opcode, const TSh4OpDesc* desc);
  // The call itself, for the register placement `regMap` (host register of
  // each guest R0-R15, or -1); translationPc is left alone.
  void EmitHandlerCall(uint32_t opcode, const TSh4OpDesc* desc, const int8_t regMap[16]);
  // A branch run through its handler: the delay slot after it, then the
  // block returns to the dispatcher with the pc the handlers left.
  void EmitBranchThroughHandler(uint32_t opcode, const TSh4OpDesc* desc);
  // The division idiom at translationPc (div_idiom.cpp), either form, as a
  // whole: its 65 cycles, q and h left changed in the cache.
  void EmitDivIdiom(const TDivIdiom& idiom);

  // The host address from which a block's self-check reads the halfword at
  // guest address pc, chosen with the block map's mask: the system ROM for
  // the ROM area of any region, system RAM at the low 24 bits otherwise.
  // Always inside the memory it names.
  static const uint8_t* SelfCheckHalfwordAddress(uint32_t pc);
  static uint32_t SelfCheckHalfword(uint32_t pc);

  // --- fields, in this order (codeBuffer, codeSize, capacity, labelMap and
  // fixupMap are the emitter's, inherited from CX86Emitter) ---
  uint8_t initialised;
  uint8_t* nodeBuffer;
  uint32_t nodeSize;  // offset of the next free node, a multiple of 16
  CSh4* sh4;
  CRegCache* intCache;  // integer register cache in use
  uint32_t* blockMap;   // kBlockMapEntries host code addresses, 0 = none
  CFpRegCache* fpCache;  // floating-point register cache in use
  // Compiled positions of the current compile: guest PC of a basic block's
  // first instruction, PC + 1 (normal path of a loop block) or
  // kCommonExitKey -> code offset.
  std::map<uint32_t, uint32_t> positionMap;
  CRegionAnalyzer analyzer;
  uint32_t translationPc;  // guest address of the instruction being translated
  uint32_t pendingCycles;  // cycles of the current basic block not yet charged
  TCodeRegion* region;     // the region of the current compile
  uint8_t branchScratch;   // read and written by conditional delayed branches
  TSh4Translator translators[256];  // by descriptor slot
  TBlockNode* newestNode;  // head of the node list, newest first
  // kCyclesCharged and kEndedWithJump, cleared before each instruction.
  uint32_t flags;
  uint8_t lastBlock;    // the last basic block of the region is translated
  uint8_t inDelaySlot;  // a delayed branch is translating its slot
  uint8_t loopMode;     // the loop path of a loop block is translated
  uint8_t hostFpActive;   // between EnterHostFpCode and RestoreGuestFpControl
  uint8_t resetRequested;  // consumed at the start of the next frame
  // Code room kept free before a compile (kCompileCodeMargin; tests lower
  // it to reach the overrun path).
  uint32_t compileCodeMargin;
  // The largest code one compile wrote since Init, header included.
  uint32_t largestCompile;
  // The guest's x87 word, kept by EnterHostFpCode for RestoreGuestFpControl.
  uint16_t guestX87Control;
  // The two caches Init makes for straight regions.
  CRegCache* dynamicIntCache;
  CFpRegCache* dynamicFpCache;

 protected:
  // The buffer is full: the box, then the whole cache is discarded so that
  // the compile can start again (see the top of this file).
  void ReportBufferOverrun() override;

 private:
  // One attempt of CompileBlock; null when the buffer overran.
  uint8_t* CompileBlockOnce(TBlockKind kind);
  void EmitSystemCallPrologue();
  void EmitSelfCheckPrologue(const TBlockNode* node);
  void EmitProfilingPrologue();
  // A block whose accesses may go straight into system RAM, other than a
  // profiler block: its next entry after one of them found its address
  // outside main RAM recompiles it as E_BLOCK_NO_DIRECT_ACCESS.
  void EmitKindCheckPrologue(const TBlockNode* node);
  void EmitLoopPointerChecks(uint32_t loopPointerMask, uint32_t normalPathKey);
  // The code of an entry that holds no instruction: time passes, pc stays.
  void EmitUndecodableEntry();
  // The shared core of the memory-access generators: one access of `bits`
  // (8, 16, 32) between guest memory at the address in `address` and the
  // operand (host register `host`, or the dword at `field` when host < 0).
  void EmitMemoryAccess(bool load, uint32_t bits, int address, int host, uint32_t field);
  // Branch helpers (translate_branches.cpp).
  // In a loop region, a backward branch to a target inside the region.
  bool IsLoopBackEdge(uint32_t target, bool backward) const;
  // Charges the pending cycles; a loop's back edge also ends the slice there.
  void ChargeBranchCycles(uint32_t branchPc, bool loopBackEdge);
  // The exit of a branch whose target is in pc: the end code follows in the
  // last block, else the common exit.
  void EmitDynamicBranchExit();
  // The idiom's 65 steps by a call of Sh4DivIdiomSteps.
  void EmitDivIdiomCall(const TDivIdiom& idiom);
};

// The program's recompiler, the one way other subsystems reach it
// (generated code holds its address); in use while `initialised`, between
// Init and Teardown.
extern CRecompiler g_recompiler;

// The generated dispatcher (the first byte of its buffer).
extern uint8_t* g_dispatcherCode;
// In the dispatcher's buffer: CALL CompileBlockThunk; JMP EAX.  A block's
// prologue that wants itself recompiled jumps here with ECX and EDX set, so
// that a flush inside that compile never overwrites code still to run.
extern uint8_t* g_recompileStub;
// 1 once TimeSliceTick ended the frame; cleared by Run.
extern uint8_t g_frameDone;

// The dispatcher's tick: every 2,000 counted cycles, and every turn while the
// CPU sleeps or waits for a bus.  Passes a slice of a bus wait, then has the
// machine tick (g_machineSliceTick: the frame's end at 1,800,000 cycles, the
// devices, interrupts, the ARM7), and ends the frame when that did or the
// program is asked to end.
void GENERATED_CALLABLE TimeSliceTick();
// The machine's tick of a slice, filled when the machine is built; true when
// the slice ended a frame.
extern bool (*g_machineSliceTick)();
// SR's T copy merged (CSh4::MergeTIntoSR) and SR's effects applied
// (CSh4::UpdateSR) on g_sh4, for generated code.
void GENERATED_CALLABLE Sh4MergeTIntoSR();
void GENERATED_CALLABLE Sh4UpdateSR();
// The compile entry of generated code: ECX = the TBlockKind, EDX = the
// recompiler; returns the block's code address in EAX.
uint32_t HANDLER_FASTCALL CompileBlockThunk(uint32_t kind, CRecompiler* recompiler) noexcept;
