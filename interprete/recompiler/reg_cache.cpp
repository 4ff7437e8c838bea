// Guest register caches (see reg_cache.h).
#include "recompiler/reg_cache.h"

#include <algorithm>

#include "recompiler/recompiler.h"
#include "recompiler/region_analyzer.h"
#include "sh4/sh4_fetch.h"

// One shared instance of each static cache serves the whole program.
CStaticRegCache g_staticRegCache;
CStaticFpRegCache g_staticFpRegCache;

namespace {

// x86 registers a cache may hand out, by number (EAX and ESP never).
bool IsCacheRegister(int host) { return host >= 1 && host <= 7 && host != 4; }

// The static assignment hands these out in this order.
constexpr int kStaticOrder[6] = {E_X86_EBX, E_X86_ECX, E_X86_EDX,
                                 E_X86_ESI, E_X86_EDI, E_X86_EBP};

// A use count for the static assignment: live-in registers are worth five
// uses, since each saves a load on every entry.
constexpr uint32_t kLiveInWeight = 5;

}  // namespace

// --- CRegCache ---

CRegCache::CRegCache() : initialised(0), recompiler(nullptr) { ResetMappings(); }
CRegCache::~CRegCache() {}

// Can be called again on a live cache: it shuts down, takes the new owner and clears every mapping
// before marking the cache ready.
int CRegCache::Init(CRecompiler* owner) {
  Shutdown();
  recompiler = owner;
  ResetMappings();
  initialised = 1;
  return 0;
}

void CRegCache::Shutdown() { initialised = 0; }

void CRegCache::BeginInstruction(uint32_t pc) { (void)pc; }

// Every guest register in memory, every host register free.
template <typename TGuests, typename THosts>
static void ClearMappings(TGuests& guests, THosts& hosts) {
  for (auto& g : guests) {
    g.mapped = 0;
    g.host = -1;
  }
  for (auto& h : hosts) {
    h.spare = 0;
    h.dirty = 0;
    h.guest = -1;
  }
}

// Afterwards every guest register is read from memory and no host register holds a guest.
void CRegCache::ResetMappings() { ClearMappings(guestRegs, hostRegs); }

// Records the pairing both ways; the new binding starts clean, so nothing is written back until
// MarkDirty is called.
void CRegCache::Bind(int guest, int host) {
  hostRegs[host].guest = guest;
  hostRegs[host].dirty = 0;
  guestRegs[guest].mapped = 1;
  guestRegs[guest].host = host;
}

// Drops the pairing without storing anything, so callers write a dirty register back first, as
// MapOne and FlushAll do; a host holding no guest only has its own entry cleared.
void CRegCache::Unbind(int host) {
  const int guest = hostRegs[host].guest;
  if (guest >= 0) {
    guestRegs[guest].mapped = 0;
    guestRegs[guest].host = -1;
  }
  hostRegs[host].guest = -1;
  hostRegs[host].dirty = 0;
}

// Host numbers 0-7 count as general registers, 8 and up as XMM registers.
int CRegCache::GetLocation(int guest) const {
  const int host = GetHostReg(guest);
  if (host < 0) return E_REG_IN_MEMORY;
  return host < 8 ? E_REG_IN_GPR : E_REG_IN_XMM;
}

// Out-of-range or unmapped guest numbers give -1.
int CRegCache::GetHostReg(int guest) const {
  if (guest < 0 || guest > 15 || !guestRegs[guest].mapped) return -1;
  return guestRegs[guest].host;
}

// A guest held in a general register yields that register; otherwise the operand is the guest's
// slot in memory at an absolute address, so emitters can take either form.
THostOperand CRegCache::OperandOf(int guest) const {
  const int host = GetHostReg(guest);
  if (host >= 0 && host < 8) return X86Reg(host);
  return X86Abs(recompiler->GuestReg(guest));
}

// Host number 8 gives XMM 0, 9 gives XMM 1, and so on; -1 means the guest is not in an XMM
// register.
int CRegCache::GetXmmReg(int guest) const {
  const int host = GetHostReg(guest);
  return host >= 8 ? host - 8 : -1;
}

// Only hosts 0-7 record dirtiness here; an unmapped guest is ignored.
void CRegCache::MarkDirty(int guest) {
  const int host = GetHostReg(guest);
  if (host >= 0 && host < 8) hostRegs[host].dirty = 1;
}

void CRegCache::EmitStore(int host) {
  const int guest = hostRegs[host].guest;
  if (guest >= 0) recompiler->EmitStoreGuestReg(host, guest);
}

void CRegCache::EmitLoad(int guest) {
  const int host = GetHostReg(guest);
  if (host >= 0) recompiler->EmitLoadGuestReg(host, guest);
}

void CRegCache::BeginRegion(const TCodeRegion* region, uint32_t mode) {
  (void)region;
  (void)mode;
}

// Dirty registers are written back before unbinding; clean ones are simply dropped, since memory
// already holds their value. Afterwards every guest register lives in memory.
void CRegCache::FlushAll() {
  for (int n = 0; n < 16; ++n) {
    if (!guestRegs[n].mapped) continue;
    const int host = guestRegs[n].host;
    if (hostRegs[host].dirty) recompiler->EmitStoreGuestReg(host, n);
    Unbind(host);
  }
}

bool CRegCache::IsHostRegUsed(int host) const {
  return host >= 0 && host < 8 && hostRegs[host].guest >= 0;
}

bool CRegCache::IsHostRegDirty(int host) const {
  return host >= 0 && host < 8 && hostRegs[host].dirty;
}

int CRegCache::GetGuestOfHostReg(int host) const {
  return host >= 0 && host < 8 ? hostRegs[host].guest : -1;
}

// --- CDynamicRegCache ---

CDynamicRegCache::CDynamicRegCache() : victim(0), scratch(0) {}

// Already-mapped or out-of-range guests are left alone. Free registers are tried in the order 1,
// 2, 3, 5, 6, 7, skipping the two hosts the other operands occupy.
void CDynamicRegCache::MapOne(int g, int avoid1, int avoid2, bool writeOnly) {
  if (g < 0 || g > 15 || guestRegs[g].mapped) return;
  int chosen = -1;
  for (int e = 1; e < 8 && chosen < 0; ++e)
    if (IsCacheRegister(e) && e != avoid1 && e != avoid2 && hostRegs[e].guest < 0) chosen = e;
  // Nothing is free, so the first allowed register is evicted; with six candidates and at most two
  // avoided, one is always found. Example: all six held, avoid1=1, avoid2=2, so host 3 is stored
  // if dirty and then reused.
  if (chosen < 0) {
    for (int e = 1; e < 8 && chosen < 0; ++e)
      if (IsCacheRegister(e) && e != avoid1 && e != avoid2) chosen = e;
    victim = chosen;
    if (hostRegs[chosen].dirty) EmitStore(chosen);
    Unbind(chosen);
  }
  Bind(g, chosen);
  if (!writeOnly) EmitLoad(g);
}

// Example: a=2, c=2 with kAllocWriteOnlyA set; the next lines clear that flag because r2 is also
// read as c, so it is loaded.
void CDynamicRegCache::Allocate(int a, int b, int c, uint32_t flags) {
  // A register named twice is read as well: it is loaded.
  if (a >= 0 && a == b) flags &= ~(kAllocWriteOnlyA | kAllocWriteOnlyB);
  if ((flags & kAllocWriteOnlyA) && a >= 0 && (a == b || a == c)) flags &= ~kAllocWriteOnlyA;
  if ((flags & kAllocWriteOnlyB) && b >= 0 && (b == a || b == c)) flags &= ~kAllocWriteOnlyB;
  // Each operand keeps clear of the registers that hold the other two.
  MapOne(a, GetHostReg(b), GetHostReg(c), (flags & kAllocWriteOnlyA) != 0);
  MapOne(b, GetHostReg(a), GetHostReg(c), (flags & kAllocWriteOnlyB) != 0);
  // c is never mapped write-only, so a newly mapped c is always loaded.
  MapOne(c, GetHostReg(a), GetHostReg(b), false);
  scratch = 0;
}

// Each region starts with nothing held: earlier mappings are forgotten without any stores.
void CDynamicRegCache::BeginRegion(const TCodeRegion* region, uint32_t mode) {
  (void)region;
  (void)mode;
  ResetMappings();
  victim = 0;
}

void CDynamicRegCache::FlushAll() {
  CRegCache::FlushAll();
  victim = 0;
}

// --- CStaticRegCache ---

void CStaticRegCache::Allocate(int a, int b, int c, uint32_t flags) {
  (void)a;
  (void)b;
  (void)c;
  (void)flags;
}

// Counts how often each guest register is used in the region, binds the busiest ones to fixed
// hosts and loads them on entry; Allocate then has nothing to do.
void CStaticRegCache::BeginRegion(const TCodeRegion* region, uint32_t mode) {
  ResetMappings();
  if (!region || region->IsEmpty()) return;

  uint32_t counts[16] = {};
  CSh4* const cpu = recompiler->sh4;
  // The walk stops at the first address past endPc or without a slot, and skips halfwords the
  // region never reaches.
  for (uint32_t pc = region->startPc; pc <= region->endPc && region->SlotOf(pc) >= 0; pc += 2) {
    if (!region->IsReached(pc)) continue;
    const uint32_t opcode = FetchOpcodeQuietly(cpu, pc);
    const TSh4OpDesc* desc = cpu->GetDescriptor(opcode);
    if (!desc) continue;
    // An implicit r0 use is counted; the n and m fields are counted only when they name a register
    // other than r0.
    if (desc->flags & E_OP_R0) ++counts[0];
    const uint32_t n = desc->n.Get(opcode);
    const uint32_t m = desc->m.Get(opcode);
    if ((desc->flags & E_OP_N_GPR) && n != 0) ++counts[n & 15];
    if ((desc->flags & E_OP_M_GPR) && m != 0) ++counts[m & 15];
  }
  // Example: r1 used 3 times and r4 3 times with r4 live-in gives r4 8 and r1 3, so r4 is bound
  // first.
  const uint32_t liveIn = region->LiveIntoRegion();
  for (int n = 0; n < 16; ++n)
    if ((liveIn >> n) & 1) counts[n] += kLiveInWeight;

  // Highest count first; equal counts by register number, so the same
  // region always gets the same code.
  int order[16];
  for (int n = 0; n < 16; ++n) order[n] = n;
  // stable_sort keeps equal counts in register order, so r1 precedes r2 when they tie.
  std::stable_sort(order, order + 16, [&counts](int x, int y) { return counts[x] > counts[y]; });

  int handedOut = 0;
  // At most six guests are bound; the sort puts every zero count last, so the first zero ends the
  // loop.
  for (int k = 0; k < 16 && handedOut < 6; ++k) {
    const int g = order[k];
    if (counts[g] == 0) break;
    const int host = kStaticOrder[handedOut++];
    Bind(g, host);
    hostRegs[host].spare = 0;
    // Every exit stores it: it is loaded below on every way into the
    // region, so the stored value is always the guest register's own.
    hostRegs[host].dirty = 1;
  }

  // With kBeginRegionNoLoads the mappings are made but no load is emitted here.
  if (mode & kBeginRegionNoLoads) return;
  for (int host = 1; host < 8; ++host)
    if (IsCacheRegister(host) && hostRegs[host].guest >= 0) EmitLoad(hostRegs[host].guest);
}

// --- the floating-point caches ---

CFpRegCache::CFpRegCache() : initialised(0), recompiler(nullptr) {
  ClearMappings(guestRegs, hostRegs);
}

CFpRegCache::~CFpRegCache() {}

// Clears the tables the same way the constructor does before marking the cache ready.
int CFpRegCache::Init(CRecompiler* owner) {
  Shutdown();
  recompiler = owner;
  for (auto& g : guestRegs) {
    g.mapped = 0;
    g.host = -1;
  }
  for (auto& h : hostRegs) {
    h.spare = 0;
    h.dirty = 0;
    h.guest = -1;
  }
  initialised = 1;
  return 0;
}

int CFpRegCache::GetHostReg(int fr) const {
  if (fr < 0 || fr > 15 || !guestRegs[fr].mapped) return -1;
  return guestRegs[fr].host;
}

void CFpRegCache::MarkDirty(int fr) {
  const int host = GetHostReg(fr);
  if (host >= 0 && host < 8) hostRegs[host].dirty = 1;
}

void CFpRegCache::EmitStore(int xmm) {
  // Any value passed in is reduced to 0-7 before it indexes the host table and is handed to the
  // store.
  const int fr = hostRegs[xmm & 7].guest;
  if (fr >= 0) recompiler->EmitStoreGuestFr(xmm & 7, fr);
}

void CFpRegCache::EmitLoad(int fr) {
  const int host = GetHostReg(fr);
  if (host >= 0) recompiler->EmitLoadGuestFr(host, fr);
}

// Unbinds inline rather than through a helper, reducing the host number to 0-7 before it indexes
// the host table.
void CFpRegCache::FlushAll() {
  for (int n = 0; n < 16; ++n) {
    if (!guestRegs[n].mapped) continue;
    const int host = guestRegs[n].host & 7;
    if (hostRegs[host].dirty) recompiler->EmitStoreGuestFr(host, n);
    hostRegs[host].dirty = 0;
    hostRegs[host].guest = -1;
    guestRegs[n].mapped = 0;
    guestRegs[n].host = -1;
  }
}

bool CFpRegCache::IsHostRegUsed(int xmm) const {
  return xmm >= 0 && xmm < 8 && hostRegs[xmm].guest >= 0;
}

// --- the recompiler's loads and stores of guest registers ---

void CRecompiler::EmitLoadGuestReg(int host, int guest) {
  // The guest number is reduced to 0-15 before it picks the slot in sh4->r.
  MovRegMem(1, host, kModeAbsolute, Address(&sh4->r[guest & 15]));
}

void CRecompiler::EmitStoreGuestReg(int host, int guest) {
  MovMemReg(1, host, kModeAbsolute, Address(&sh4->r[guest & 15]));
}

// Loads and stores are single-precision moves between the XMM register and the address
// FloatRegAddress gives for that register.
void CRecompiler::EmitLoadGuestFr(int xmm, int fr) {
  MovssLoadAbs(xmm, Address(sh4->FloatRegAddress(fr)));
}

void CRecompiler::EmitStoreGuestFr(int xmm, int fr) {
  MovssStoreAbs(xmm, Address(sh4->FloatRegAddress(fr)));
}
