// Guest register caches: which SH-4 general register lives in which x86
// register while a region is translated.
//
// Generated code keeps guest registers in ECX, EDX, EBX, EBP, ESI and EDI
// (EAX is every translator's scratch register, ESP the host stack).  A cache
// records, at translation time, which guest register each x86 register holds
// and whether the x86 copy is newer than the CSh4's (dirty), and emits the
// loads and stores that move values between the two.
//
// - CDynamicRegCache (straight regions): registers are mapped on demand for
//   each instruction and evicted (the lowest eligible x86 register first)
//   when the six run out.  The code is one straight line, so the mapping
//   follows it.
// - CStaticRegCache (g_staticRegCache, loop regions): at the start of the
//   region the most used guest registers get fixed x86 registers for every
//   path and every back edge; the others stay in the CSh4.  Every assigned
//   register is loaded at the region's entry -- also when nothing is live
//   into the loop -- and counts as dirty, so each exit stores exactly what
//   the guest register holds: a register that a path never wrote is stored
//   back with the value it was loaded with, never with whatever the host
//   register happened to contain.
//
// The floating-point caches keep the same interface over XMM registers, but
// never cache anything: FR and XF live in the CSh4 between instructions.
#pragma once
#include <cstdint>

#include "recompiler/x86_emitter.h"

class CRecompiler;
struct TCodeRegion;

// Where a guest register is (CRegCache::GetLocation).
enum TRegLocation : int {
  E_REG_IN_MEMORY = 0,  // in the CSh4 only
  E_REG_IN_GPR = 1,     // in an x86 general register
  E_REG_IN_XMM = 2,     // in an XMM register (host numbers 8-15)
};

// Allocate's flags: the register is written only, so it is not loaded.
constexpr uint32_t kAllocWriteOnlyA = 0x1;
constexpr uint32_t kAllocWriteOnlyB = 0x2;

// BeginRegion's mode bit 0: assign as usual but emit no loads (the code
// that follows is only reached with the registers already loaded).
constexpr uint32_t kBeginRegionNoLoads = 0x1;

class CRegCache {
 public:
  struct THostReg {
    uint32_t spare;  // cleared by the static assignment
    uint8_t dirty;   // the x86 copy must be stored before it is reused
    int32_t guest;   // guest register held, -1 for none
  };
  struct TGuestReg {
    uint8_t mapped;
    int32_t host;  // x86 register holding it, -1 for none
  };

  CRegCache();
  virtual ~CRegCache();

  // Unbinds, binds `owner`, resets every mapping; returns 0.
  int Init(CRecompiler* owner);
  virtual void Shutdown();
  // Makes guest registers a, b and c (each -1 for none) cached for the
  // current instruction; see kAllocWriteOnlyA/B.  c is always loaded.
  virtual void Allocate(int a, int b, int c, uint32_t flags) = 0;
  virtual void BeginInstruction(uint32_t pc);
  int GetLocation(int guest) const;
  int GetHostReg(int guest) const;
  int GetXmmReg(int guest) const;
  // Where the instruction finds guest register `guest` (0-15): its x86
  // register while one holds it, else its word R(guest) of the CSh4.
  THostOperand OperandOf(int guest) const;
  // No scratch register is ever handed out: callers use memory forms.
  int GetScratchReg() const { return -1; }
  // The guest register was changed in its x86 register.
  void MarkDirty(int guest);
  // MOV [R(guest)], reg for the guest that x86 register `host` holds.
  void EmitStore(int host);
  // MOV reg, [R(guest)] into the guest's x86 register.
  void EmitLoad(int guest);
  virtual void BeginRegion(const TCodeRegion* region, uint32_t mode);
  // Stores every dirty register and unmaps all.
  virtual void FlushAll();
  bool IsHostRegUsed(int host) const;
  bool IsHostRegDirty(int host) const;
  int GetGuestOfHostReg(int host) const;

  uint8_t initialised;
  CRecompiler* recompiler;
  THostReg hostRegs[8];
  TGuestReg guestRegs[16];

 protected:
  void ResetMappings();
  // Gives x86 register `host` to guest `guest` (clean).
  void Bind(int guest, int host);
  void Unbind(int host);
};

class CDynamicRegCache : public CRegCache {
 public:
  CDynamicRegCache();
  void Allocate(int a, int b, int c, uint32_t flags) override;
  void BeginRegion(const TCodeRegion* region, uint32_t mode) override;
  void FlushAll() override;

  int32_t victim;    // the x86 register of the last eviction
  uint32_t scratch;  // cleared by Allocate

 private:
  // Maps guest g (when not mapped yet) into a free x86 register other than
  // `avoid1` and `avoid2`, evicting the lowest eligible one if none is free;
  // loads it unless writeOnly.
  void MapOne(int g, int avoid1, int avoid2, bool writeOnly);
};

class CStaticRegCache : public CRegCache {
 public:
  // Loop regions map in BeginRegion; per instruction nothing changes.
  void Allocate(int a, int b, int c, uint32_t flags) override;
  // The static assignment: uses counted over the region's reached
  // instructions (+1 per R0-implicit use, +1 per explicit Rn or Rm other
  // than R0), +5 for each register live into the region; the highest counts
  // (ties: the lower register number) get EBX, ECX, EDX, ESI, EDI, EBP in
  // this order.  Without kBeginRegionNoLoads every assigned register is
  // loaded, in x86 register order.
  void BeginRegion(const TCodeRegion* region, uint32_t mode) override;
};

extern CStaticRegCache g_staticRegCache;

// The floating-point caches: FR0-FR15 over XMM0-XMM7.  Allocation does
// nothing, so no FR register is ever held in an XMM register.
class CFpRegCache {
 public:
  CFpRegCache();
  virtual ~CFpRegCache();
  int Init(CRecompiler* owner);
  void Shutdown() { initialised = 0; }
  virtual void Allocate(int a, int b, int c, uint32_t flags) = 0;
  int GetHostReg(int fr) const;
  void MarkDirty(int fr);
  // MOVSS [FR(guest)], xmm / MOVSS xmm, [FR(guest)].
  void EmitStore(int xmm);
  void EmitLoad(int fr);
  void FlushAll();
  bool IsHostRegUsed(int xmm) const;

  uint8_t initialised;
  CRecompiler* recompiler;
  CRegCache::THostReg hostRegs[8];
  CRegCache::TGuestReg guestRegs[16];
};

class CDynamicFpRegCache : public CFpRegCache {
 public:
  void Allocate(int, int, int, uint32_t) override {}
};

class CStaticFpRegCache : public CFpRegCache {
 public:
  void Allocate(int, int, int, uint32_t) override {}
};

extern CStaticFpRegCache g_staticFpRegCache;
