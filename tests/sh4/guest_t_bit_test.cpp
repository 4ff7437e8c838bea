// The guest programs' own code: every conditional branch of every SH-4 guest
// program tests a T bit that an instruction on its way wrote, never one that
// an earlier conditional branch already tested.
//
// Debian's GCC 12 for SH, at -O1 and above, may drop the tst of a plain
// "x == 0" test and branch on whatever T a loop's last compare left.  Both
// the emulator and qemu-sh4 then run the same wrong code, so an oracle test
// agrees while the program does not do what its source says.  The branches
// are found in binutils' disassembly of the built programs; a hit means:
// put  #pragma GCC optimize("O0")  at the top of the C file, or rewrite the
// test, or (where the reuse is meant, in hand-written code) change this
// check.
//
// What is followed: the code reached from each symbol, through branches,
// calls (T is the callee's after them) and the jump tables of GCC's switch
// code; code reached only through other computed jumps is not checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/guest_runner.h"
#include "support/sh4_objdump.h"

namespace {

struct TInsn {
  uint16_t raw;
  std::string mnemonic;
  std::string operands;  // without objdump's "!" comment
};

struct TListing {
  std::map<uint32_t, TInsn> code;
  std::map<uint32_t, std::string> symbols;  // address -> name
};

// objdump -d lines: "8c010038 <main>:" and "8c01003c:\t22 31       \tcmp/hs\tr2,r1".
TListing ParseListing(const std::string& text) {
  TListing listing;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    char* end;
    const uint32_t address = static_cast<uint32_t>(strtoul(line.c_str() + first, &end, 16));
    if (end == line.c_str() + first) continue;
    if (end[0] == ' ' && end[1] == '<' && line.size() > 2 &&
        line.compare(line.size() - 2, 2, ">:") == 0) {
      const size_t open = static_cast<size_t>(end - line.c_str()) + 2;
      listing.symbols[address] = line.substr(open, line.size() - 2 - open);
      continue;
    }
    if (end[0] != ':' || end[1] != '\t') continue;
    unsigned lo, hi;
    if (sscanf(end + 2, "%2x %2x", &lo, &hi) != 2) continue;
    // Tab-separated: bytes, mnemonic, operands, comment.
    std::vector<std::string> fields;
    std::istringstream rest(end + 2);
    std::string field;
    while (std::getline(rest, field, '\t')) fields.push_back(field);
    TInsn insn;
    insn.raw = static_cast<uint16_t>(lo | hi << 8);
    if (fields.size() > 1) insn.mnemonic = fields[1];
    if (fields.size() > 2 && fields[2].compare(0, 1, "!") != 0) insn.operands = fields[2];
    while (!insn.mnemonic.empty() && insn.mnemonic.back() == ' ') insn.mnemonic.pop_back();
    listing.code[address] = insn;
  }
  return listing;
}

bool IsConditionalBranch(const std::string& m) {
  return m == "bt" || m == "bf" || m == "bt.s" || m == "bf.s" || m == "bt/s" || m == "bf/s";
}
bool HasDelaySlot(const std::string& m) {
  return m == "bt.s" || m == "bf.s" || m == "bt/s" || m == "bf/s" || m == "bra" || m == "bsr" ||
         m == "braf" || m == "bsrf" || m == "jmp" || m == "jsr" || m == "rts" || m == "rte";
}
bool IsCall(const std::string& m) { return m == "bsr" || m == "bsrf" || m == "jsr"; }

// The instructions that write T (shll2 and the other multi-bit shifts do not).
bool WritesT(const TInsn& insn) {
  static const std::set<std::string> kWriters = {
      "cmp/eq", "cmp/hs", "cmp/ge", "cmp/hi", "cmp/gt", "cmp/pz", "cmp/pl", "cmp/str",
      "tst",    "tst.b",  "dt",     "shll",   "shlr",   "shal",   "shar",   "rotl",
      "rotr",   "rotcl",  "rotcr",  "addc",   "addv",   "subc",   "subv",   "negc",
      "div0s",  "div0u",  "div1",   "sett",   "clrt",   "tas.b",  "fcmp/eq", "fcmp/gt"};
  if (kWriters.count(insn.mnemonic)) return true;
  const std::string& o = insn.operands;
  return (insn.mnemonic == "ldc" || insn.mnemonic == "ldc.l") && o.size() >= 3 &&
         o.compare(o.size() - 3, 3, ",sr") == 0;
}

uint32_t BranchTarget(const TInsn& insn) {
  return static_cast<uint32_t>(strtoul(insn.operands.c_str(), nullptr, 16));
}

int ReadByte(const TListing& l, uint32_t a) {
  auto it = l.code.find(a & ~1u);
  if (it == l.code.end()) return -1;
  return (it->second.raw >> ((a & 1) * 8)) & 0xFF;
}

// GCC's switch: "mova table,r0; [shll2 / add rN,rN]; mov.x @(r0,rN),rN;
// [extu.x rN,rN]; braf rN; nop; table:", each entry the offset of its case
// from the table.  The table ends where the first case starts, or at an
// entry that points into the table (its padding).
std::vector<uint32_t> JumpTableTargets(const TListing& l, uint32_t braf) {
  std::vector<uint32_t> targets;
  uint32_t size = 0, base = 0;
  bool isUnsigned = false;
  for (uint32_t a = braf - 2; a + 8 >= braf; a -= 2) {
    auto it = l.code.find(a);
    if (it == l.code.end()) return targets;
    const std::string& m = it->second.mnemonic;
    const std::string& o = it->second.operands;
    if (m == "extu.b" || m == "extu.w") isUnsigned = true;
    if (o.compare(0, 5, "@(r0,") == 0)
      size = m == "mov.b" ? 1 : m == "mov.w" ? 2 : m == "mov.l" ? 4 : 0;
    if (m == "mova") {
      base = BranchTarget(it->second);
      break;
    }
  }
  if (!size || base != braf + 4) return targets;
  uint32_t end = 0xFFFFFFFFu;
  for (uint32_t pos = base; pos < end && pos < base + 4096; pos += size) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < size; ++i) {
      const int b = ReadByte(l, pos + i);
      if (b < 0) return targets;
      v |= static_cast<uint32_t>(b) << (8 * i);
    }
    if (!isUnsigned && size < 4 && (v >> (8 * size - 1)) & 1) v |= ~0u << (8 * size);
    const uint32_t target = base + v;
    if (target >= base && target < pos + size) break;
    if (!l.code.count(target)) break;
    targets.push_back(target);
    if (target > base && target < end) end = target;
  }
  return targets;
}

// The conditional branches whose T may come from somewhere other than a
// T-writing instruction on their way: one line each.
std::vector<std::string> StaleTBranches(const TListing& l) {
  struct TEdge {
    uint32_t from;
    bool callReturn;  // from a call's delay slot to its return address
  };
  std::map<uint32_t, std::vector<TEdge>> preds;
  std::set<uint32_t> seen;
  std::vector<uint32_t> work;
  for (const auto& s : l.symbols) work.push_back(s.first);
  auto edge = [&](uint32_t from, uint32_t to, bool callReturn) {
    preds[to].push_back({from, callReturn});
    work.push_back(to);
  };
  while (!work.empty()) {
    const uint32_t a = work.back();
    work.pop_back();
    auto it = l.code.find(a);
    if (it == l.code.end() || !seen.insert(a).second) continue;
    const TInsn& insn = it->second;
    const std::string& m = insn.mnemonic;
    if (m == "bt" || m == "bf") {
      edge(a, a + 2, false);
      edge(a, BranchTarget(insn), false);
      continue;
    }
    if (!HasDelaySlot(m)) {
      edge(a, a + 2, false);
      continue;
    }
    const uint32_t slot = a + 2;
    if (!l.code.count(slot)) continue;
    preds[slot].push_back({a, false});
    seen.insert(slot);
    if (IsConditionalBranch(m)) {
      edge(slot, a + 4, false);
      edge(slot, BranchTarget(insn), false);
    } else if (m == "bra") {
      edge(slot, BranchTarget(insn), false);
    } else if (IsCall(m)) {
      edge(slot, a + 4, true);
    } else if (m == "braf") {
      for (uint32_t t : JumpTableTargets(l, a)) edge(slot, t, false);
    }
  }

  std::vector<std::string> hits;
  for (uint32_t b : seen) {
    const TInsn& branch = l.code.at(b);
    if (!IsConditionalBranch(branch.mnemonic)) continue;
    // Backwards from the branch until a T writer on every path.
    std::string why;
    std::set<uint32_t> visited;
    std::vector<uint32_t> stack = {b};
    bool first = true;
    while (!stack.empty() && why.empty()) {
      const uint32_t a = stack.back();
      stack.pop_back();
      if (!first) {
        if (!visited.insert(a).second) continue;
        const TInsn& insn = l.code.at(a);
        if (WritesT(insn)) continue;
        if (IsConditionalBranch(insn.mnemonic)) {
          char text[64];
          snprintf(text, sizeof text, "the T the branch at %08x tested", a);
          why = text;
          break;
        }
      }
      first = false;
      if (l.symbols.count(a)) {
        why = "the caller's T (" + l.symbols.at(a) + " entered)";
        break;
      }
      for (const TEdge& e : preds[a]) {
        if (e.callReturn) {
          char text[64];
          snprintf(text, sizeof text, "a T the call at %08x left", e.from - 2);
          why = text;
          break;
        }
        stack.push_back(e.from);
      }
    }
    if (why.empty()) continue;
    auto sym = l.symbols.upper_bound(b);
    std::string where = sym == l.symbols.begin() ? "?" : std::prev(sym)->second;
    char text[160];
    snprintf(text, sizeof text, "%08x (in %s) %s %s tests %s", b, where.c_str(),
             branch.mnemonic.c_str(), branch.operands.c_str(), why.c_str());
    hits.push_back(text);
  }
  return hits;
}

std::string Disassemble(const std::string& path) {
  std::string text;
  FILE* pipe = popen(("sh4-linux-gnu-objdump -d '" + path + "' 2>&1").c_str(), "r");
  if (!pipe) return text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
  pclose(pipe);
  return text;
}

// The cross compiler's stale test, as it made it of a GD-ROM program
// without "O0" (main: after the copy loop the tst of "found == 0" is gone
// and the second bf.s tests the loop's dt); a branch right after a call; and
// a switch whose first case tests a compare of its own while the second
// tests the T of the range check.
const char kStaleListing[] = R"(
8c01008c <main>:
8c01008c:	0a 91       	mov.w	8c0100a4 <main+0x18>,r1	! cc
8c01008e:	e1 63       	mov.w	@r14,r3
8c010090:	10 41       	dt	r1
8c010092:	31 22       	mov.w	r3,@r2
8c010094:	fb 8f       	bf.s	8c01008e <main+0x2>
8c010096:	02 72       	add	#2,r2
8c010098:	02 8f       	bf.s	8c0100a0 <main+0x14>
8c01009a:	09 00       	nop
8c01009c:	0b 00       	rts
8c01009e:	09 00       	nop
8c0100a0:	0b 00       	rts
8c0100a2:	09 00       	nop
8c0100a4:	cc 00       	mov.b	@(r0,r12),r0
8c0100a6:	09 00       	nop

8c0100a8 <after_call>:
8c0100a8:	0b 41       	jsr	@r1
8c0100aa:	09 00       	nop
8c0100ac:	00 8b       	bf	8c0100b0 <after_call+0x8>
8c0100ae:	09 00       	nop
8c0100b0:	0b 00       	rts
8c0100b2:	09 00       	nop

8c0100b4 <dispatch>:
8c0100b4:	06 e1       	mov	#6,r1
8c0100b6:	16 34       	cmp/hi	r1,r4
8c0100b8:	0c 8d       	bt.s	8c0100d4 <dispatch+0x20>
8c0100ba:	00 e0       	mov	#0,r0
8c0100bc:	01 c7       	mova	8c0100c4 <dispatch+0x10>,r0
8c0100be:	4c 04       	mov.b	@(r0,r4),r4
8c0100c0:	23 04       	braf	r4
8c0100c2:	09 00       	nop
8c0100c4:	04 0c       	mov.b	r0,@(r0,r12)
8c0100c6:	09 00       	nop
8c0100c8:	58 25       	tst	r5,r5
8c0100ca:	03 89       	bt	8c0100d4 <dispatch+0x20>
8c0100cc:	02 a0       	bra	8c0100d4 <dispatch+0x20>
8c0100ce:	09 00       	nop
8c0100d0:	00 8b       	bf	8c0100d4 <dispatch+0x20>
8c0100d2:	09 00       	nop
8c0100d4:	0b 00       	rts
8c0100d6:	09 00       	nop
)";

TEST(GuestTBit, TheCheckFindsABranchOnAStaleT) {
  const TListing listing = ParseListing(kStaleListing);
  ASSERT_EQ(listing.code.size(), 38u);
  ASSERT_EQ(listing.symbols.size(), 3u);
  const std::vector<std::string> hits = StaleTBranches(listing);
  // The loop's bf.s, the range check's bt.s and the first case's bt are
  // fine.
  const char* expected[] = {
      "8c010098 (in main) bf.s 8c0100a0 <main+0x14> tests the T the branch at 8c010094 tested",
      "8c0100ac (in after_call) bf 8c0100b0 <after_call+0x8> tests a T the call at 8c0100a8 left",
      "8c0100d0 (in dispatch) bf 8c0100d4 <dispatch+0x20> tests the T the branch at 8c0100b8 tested",
  };
  ASSERT_EQ(hits.size(), 3u) << ::testing::PrintToString(hits);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(hits[i], expected[i]);
}

TEST(GuestTBit, EveryGuestProgramBranchesOnAFreshT) {
  if (!ToolAvailable("sh4-linux-gnu-objdump")) GTEST_SKIP() << "sh4-linux-gnu-objdump not installed";
  const std::filesystem::path dir = std::filesystem::path(GuestProgramPath("", "")).parent_path();
  std::vector<std::string> programs;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const bool arm7 = name.size() > 9 && name.compare(name.size() - 9, 9, ".arm7.elf") == 0;
    if (entry.path().extension() == ".elf" && !arm7) programs.push_back(entry.path().string());
  }
  ASSERT_GE(programs.size(), 20u) << "guest programs in " << dir;
  for (const std::string& path : programs) {
    const TListing listing = ParseListing(Disassemble(path));
    EXPECT_GT(listing.code.size(), 4u) << path;
    for (const std::string& hit : StaleTBranches(listing)) ADD_FAILURE() << path << ": " << hit;
  }
}

}  // namespace
