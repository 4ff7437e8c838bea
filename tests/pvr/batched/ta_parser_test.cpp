// The batched back end's tile-accelerator input: block streams fed through
// TaWriteBlock and the guest's register writes, checked against the
// interrupts raised, the list-set state, the header count the guest reads
// and the collectors' vertices.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "pvr/batched/ta_parser.h"
#include "pvr/render_device.h"
#include "pvr/vertex_handlers.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

namespace {

using TBlock = std::array<uint32_t, 8>;

constexpr uint32_t kSoftReset = 0x5F8008;
constexpr uint32_t kTaOlBase = 0x5F8124;
constexpr uint32_t kTaIspBase = 0x5F8128;
constexpr uint32_t kTaOlPointer = 0x5F8134;
constexpr uint32_t kTaIspPointer = 0x5F8138;
constexpr uint32_t kTaAllocCtrl = 0x5F8140;
constexpr uint32_t kTaListInit = 0x5F8144;
constexpr uint32_t kTaListCont = 0x5F8160;

uint32_t Bits(float f) {
  uint32_t w;
  memcpy(&w, &f, 4);
  return w;
}

// Parameter control words.
uint32_t Pcw(uint32_t type, uint32_t list, uint32_t low = 0) {
  return type << 29 | list << 24 | low;
}
TBlock EndOfList() { return {Pcw(0, 0)}; }
TBlock Header(uint32_t list, uint32_t low = 0, uint32_t isp = 0) {
  return {Pcw(4, list, low), isp, 0, 0, 0, 0, 0, 0};
}
TBlock Sprite(uint32_t list, uint32_t colour = 0xFF112233) {
  return {Pcw(5, list, 8), 0, 0, 0, colour, 0, 0, 0};
}
// A packed-colour vertex at x = `x` + 0.5 (collected at x).
TBlock Vertex(float x, bool endOfStrip = false) {
  return {Pcw(7, 0, endOfStrip ? 1u << 28 : 0), Bits(x + 0.5f), Bits(1.5f), Bits(1.0f),
          0, 0, 0xFF00FF00, 0};
}
// Bit 28 of the first half ends the strip of a 64-byte vertex.
TBlock FirstHalf(float x, bool endOfStrip = false) { return Vertex(x, endOfStrip); }
// A second half whose w0 (1.0) would be a clip parameter if taken as a PCW.
TBlock SecondHalf() {
  return {Bits(1.0f), Bits(1.0f), Bits(1.0f), Bits(1.0f), 0, 0, 0, 0};
}

// One step of a stream: a block, or a dword register write when reg != 0.
struct TStep {
  TBlock block;
  uint32_t reg = 0;
  uint32_t value = 0;
  TStep(const TBlock& b) : block(b) {}  // NOLINT: steps read as blocks
  TStep(uint32_t r, uint32_t v) : block{}, reg(r), value(v) {}
};

void Feed(const std::vector<TStep>& steps) {
  for (const TStep& s : steps) {
    if (s.reg)
      HWRegisters::WriteLong(0xA0000000 | s.reg, s.value);
    else
      TaWriteBlock(s.block.data());
  }
}

uint32_t Status0() { return HWRegisters::RawReadDword(kAsicStatus0); }
uint32_t Bit(uint16_t id) { return 1u << (id & 0xFF); }

// Every collected vertex of one list, in key order.
std::vector<TScreenVertex> Collected(int list) {
  std::vector<TScreenVertex> all;
  for (auto& kv : g_displayLists[list].collectors)
    all.insert(all.end(), kv.second->vertices.begin(), kv.second->vertices.end());
  return all;
}

void EmptyDisplayLists() {
  ++g_renderFrameNumber;
  for (CDisplayList& l : g_displayLists) l.EndFrame();
}

class TaParser : public ::testing::Test {
 protected:
  void SetUp() override {
    HWRegisters::Reset();
    TaRegisterRegisters();
    g_taCurrentAccumulator = nullptr;
    EmptyDisplayLists();
  }
  void TearDown() override {
    EmptyDisplayLists();
    HWRegisters::UnregisterDevice(kSoftReset, kSoftReset);
    HWRegisters::UnregisterDevice(kTaListInit, kTaListInit);
    HWRegisters::UnregisterDevice(kTaListCont, kTaListCont);
    HWRegisters::UnregisterDevice(kTaOlPointer, kTaOlPointer + 4);
    HWRegisters::Reset();
  }
};

// Block streams with the interrupts they raise and the list-set state they
// leave.  TA_ALLOC_CTRL 0x11111 expects all five lists, 0x101 lists 0 and 2.
TEST_F(TaParser, StreamsRaiseTheListEndInterrupts) {
  struct TRow {
    const char* name;
    uint32_t allocCtrl;
    std::vector<TStep> steps;
    uint32_t status0;
    uint32_t ended;
    uint32_t flags;
    uint32_t collected;  // vertices in all collectors
  } rows[] = {
      {"opaque", 0x11111, {Header(0), Vertex(1, true), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END), 1u << 0, 0, 3},
      {"opaque modifier", 0x11111, {Header(1), Vertex(1), Vertex(2), EndOfList()},
       Bit(E_ASIC_OPAQUE_MODIFIER_LIST_END), 1u << 1, 0, 1},
      {"translucent", 0x11111, {Header(2), EndOfList()},
       Bit(E_ASIC_TRANSLUCENT_LIST_END), 1u << 2, 0, 0},
      {"translucent modifier", 0x11111, {Header(3), EndOfList()},
       Bit(E_ASIC_TRANSLUCENT_MODIFIER_LIST_END), 1u << 3, 0, 0},
      {"punch-through", 0x11111, {Header(4), Vertex(1), EndOfList()},
       Bit(E_ASIC_PUNCH_THROUGH_LIST_END), 1u << 4, 0, 1},
      // Lists 0 and 2 expected: complete only after list 2.
      {"list 0 of 0 and 2", 0x101, {Header(0), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END), 1u << 0, 0, 0},
      {"lists 0 and 2", 0x101, {Header(0), EndOfList(), Header(2), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END) | Bit(E_ASIC_TRANSLUCENT_LIST_END), 0,
       E_TA_LISTS_COMPLETE, 0},
      {"list 2 before 0", 0x101, {Header(2), EndOfList(), Header(0), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END) | Bit(E_ASIC_TRANSLUCENT_LIST_END), 0,
       E_TA_LISTS_COMPLETE, 0},
      // A list outside the expected ones blocks completion until init.
      {"unexpected list", 0x101,
       {Header(0), EndOfList(), Header(4), EndOfList(), Header(2), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END) | Bit(E_ASIC_TRANSLUCENT_LIST_END) |
           Bit(E_ASIC_PUNCH_THROUGH_LIST_END),
       0x15, 0, 0},
      // No list open: nothing to end.
      {"end with no list", 0x11111, {EndOfList(), EndOfList()}, 0, 0, 0, 0},
      // After an end of list, vertices before the next header are ignored.
      {"vertex after end", 0x11111, {Header(0), Vertex(1, true), EndOfList(), Vertex(2, true)},
       Bit(E_ASIC_OPAQUE_LIST_END), 1u << 0, 0, 3},
      {"end after end", 0x11111, {Header(0), EndOfList(), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END), 1u << 0, 0, 0},
      // Types 5-7 have no list: headers and vertices ignored, no
      // interrupt or ended bit at their end.
      {"list types 5-7", 0x11111,
       {Header(5), Vertex(1, true), EndOfList(), Header(6, 0x24), SecondHalf(),
        Vertex(2), EndOfList(), Sprite(7), Vertex(3), SecondHalf(), EndOfList()},
       0, 0, 0, 0},
      // The next list after an end takes the type of its first parameter,
      // a clip or object-list-set parameter too.
      {"clip names the list", 0x11111,
       {TBlock{Pcw(1, 2)}, Header(0), Vertex(1), EndOfList()},
       Bit(E_ASIC_TRANSLUCENT_LIST_END), 1u << 2, 0, 1},
      // A reset or a new set between the lists of a set forgets the ended
      // lists.
      {"init between lists", 0x101,
       {Header(0), EndOfList(), {kTaListInit, 0x80000000}, Header(2), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END) | Bit(E_ASIC_TRANSLUCENT_LIST_END), 1u << 2, 0, 0},
      {"init without bit 31", 0x101,
       {Header(0), EndOfList(), {kTaListInit, 0x7FFFFFFF}, Header(2), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END) | Bit(E_ASIC_TRANSLUCENT_LIST_END), 0,
       E_TA_LISTS_COMPLETE, 0},
      {"continuation keeps the ended lists", 0x101,
       {Header(0), EndOfList(), {kTaListCont, 0}, Header(2), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END) | Bit(E_ASIC_TRANSLUCENT_LIST_END), 0,
       E_TA_LISTS_COMPLETE, 0},
      {"soft reset between lists", 0x101,
       {Header(0), EndOfList(), {kSoftReset, 1}, Header(2), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END) | Bit(E_ASIC_TRANSLUCENT_LIST_END), 1u << 2, 0, 0},
      {"soft reset bit 0 clear", 0x101,
       {Header(0), EndOfList(), {kSoftReset, 6}, Header(2), EndOfList()},
       Bit(E_ASIC_OPAQUE_LIST_END) | Bit(E_ASIC_TRANSLUCENT_LIST_END), 0,
       E_TA_LISTS_COMPLETE, 0},
  };
  for (const TRow& r : rows) {
    SetUp();
    HWRegisters::RawWriteLong(kTaAllocCtrl, r.allocCtrl);
    Feed(r.steps);
    EXPECT_EQ(Status0(), r.status0) << r.name;
    EXPECT_EQ(g_taListsEnded, r.ended) << r.name;
    EXPECT_EQ(g_taRenderFlags, r.flags) << r.name;
    EXPECT_EQ(g_taCollectedVertices, r.collected) << r.name;
    EXPECT_EQ(g_taListType, -1) << r.name;
    EXPECT_EQ(g_taListSetOpen, 1) << r.name;
    TearDown();
  }
}

// A reset or list init between the two halves of a 64-byte vertex or of a
// sprite: the second half arrives with no collector and no pending state;
// nothing is collected and nothing crashes.  The stream goes on normally.
TEST_F(TaParser, ResetBetweenTwoHalvesCollectsNothing) {
  const uint32_t texFloat = 0x18;  // colour type 1, textured: 64-byte vertices
  struct TRow {
    const char* name;
    TBlock header;
    TBlock firstHalf;
    TStep reset;
  } rows[] = {
      {"vertex, soft reset", Header(0, texFloat), FirstHalf(1), {kSoftReset, 1}},
      {"vertex, list init", Header(0, texFloat), FirstHalf(1), {kTaListInit, 0x80000000}},
      {"sprite, soft reset", Sprite(0), FirstHalf(1), {kSoftReset, 1}},
      {"sprite, list init", Sprite(0), FirstHalf(1), {kTaListInit, 0x80000000}},
  };
  for (const TRow& r : rows) {
    SetUp();
    Feed({r.header, r.firstHalf});
    EXPECT_NE(g_taInputState, E_TA_EXPECT_PARAMETER) << r.name;
    Feed({r.reset, SecondHalf(), SecondHalf(), Vertex(2, true)});
    EXPECT_EQ(g_taInputState, E_TA_EXPECT_PARAMETER) << r.name;
    EXPECT_EQ(g_taCollectedVertices, 0u) << r.name;
    EXPECT_EQ(g_taVertexCount, 0u) << r.name;
    // A new header collects again.
    // The second halves, taken as parameters, named list 7 (w0 = 1.0f);
    // after its end a new header collects again.
    Feed({EndOfList(), Header(0), Vertex(3, true), EndOfList()});
    EXPECT_EQ(g_taCollectedVertices, 3u) << r.name;
    EXPECT_EQ(g_taVertexCount, 1u) << r.name;
    TearDown();
  }
}

// The second half of a 64-byte parameter forced with no collector (a state
// left behind by a header of a list without collectors) is consumed.
TEST_F(TaParser, SecondHalfWithoutCollectorIsConsumed) {
  for (int state : {E_TA_EXPECT_SPRITE_HALF, E_TA_EXPECT_VERTEX_HALF}) {
    SetUp();
    Feed({Header(0)});
    g_taCurrentAccumulator = nullptr;
    g_taInputState = state;
    Feed({SecondHalf()});
    EXPECT_EQ(g_taInputState, E_TA_EXPECT_PARAMETER);
    EXPECT_EQ(g_taCollectedVertices, 0u);
    TearDown();
  }
}

// A block with no list set open opens one, then counts as usual.
TEST_F(TaParser, BlockWithoutAnOpenSetOpensOne) {
  Feed({Header(0), Vertex(1), {kSoftReset, 1}});
  EXPECT_EQ(g_taListSetOpen, 0);
  EXPECT_EQ(g_taVertexCount, 0u);
  Feed({Header(0), Vertex(2, true)});
  EXPECT_EQ(g_taListSetOpen, 1);
  EXPECT_EQ(g_taVertexCount, 1u);
  EXPECT_EQ(g_taNewList, 0);
  EXPECT_EQ(g_taListType, 0);
}

// Bit 28 on the first half of a 64-byte vertex ends the strip after the
// second half: the vertex is collected, then repeated twice (a strip of
// one), and the next vertex is doubled.
TEST_F(TaParser, FirstHalfEndOfStripEndsAfterTheSecondHalf) {
  Feed({Header(0, 0x18), FirstHalf(1, true)});
  EXPECT_EQ(g_taCollectedVertices, 0u);
  Feed({SecondHalf()});
  std::vector<TScreenVertex> v = Collected(0);
  ASSERT_EQ(v.size(), 3u);
  for (const TScreenVertex& x : v) EXPECT_EQ(x.x, 1.0f);
  Feed({FirstHalf(2), SecondHalf()});
  v = Collected(0);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[3].x, 2.0f);
  EXPECT_EQ(v[4].x, 2.0f);
  EXPECT_EQ(g_taVertexCount, 2u);
  // A modifier triangle takes two blocks and counts one vertex.
  Feed({EndOfList(), Header(1), FirstHalf(3), SecondHalf()});
  EXPECT_EQ(g_taVertexCount, 3u);
}

// 0x5F8134 reads its base less 8 per header since the set opened (a 64-byte
// header once); every open starts the count again, a continuation of the
// open set does not.
TEST_F(TaParser, HeaderCountMovesTheObjectListPointer) {
  const uint32_t base = 0x00200000;
  HWRegisters::WriteLong(0xA0000000 | kTaOlBase, base);
  auto pointer = [] { return HWRegisters::ReadDword(0xA0000000 | kTaOlPointer); };
  EXPECT_EQ(pointer(), base);
  // A polygon, a 64-byte intensity header with offset, a sprite, a
  // modifier header; vertices and ends do not count.
  Feed({Header(0), Vertex(1, true), Header(0, 0x24), SecondHalf(), Sprite(0),
       FirstHalf(1), SecondHalf(), EndOfList(), Header(1), EndOfList()});
  EXPECT_EQ(pointer(), base - 8 * 4);
  Feed({{kTaListCont, 0}, Header(2)});
  EXPECT_EQ(pointer(), base - 8 * 5);
  Feed({{kTaListInit, 0x80000000}});
  EXPECT_EQ(pointer(), base);
  Feed({Header(2), Header(2), {kSoftReset, 1}, Header(0)});  // implicit open
  EXPECT_EQ(pointer(), base - 8);
  // A continuation of a closed set opens a new one.
  Feed({{kSoftReset, 1}, {kTaListCont, 0}, Header(0), Header(0)});
  EXPECT_EQ(pointer(), base - 16);
}

// 0x5F8138 reads its base plus 32 per vertex parameter since the set
// opened (a 64-byte vertex once, sprites not at all).
TEST_F(TaParser, VertexCountMovesTheParameterPointer) {
  const uint32_t base = 0x00100000;
  HWRegisters::WriteLong(0xA0000000 | kTaIspBase, base);
  auto pointer = [] { return HWRegisters::ReadDword(0xA0000000 | kTaIspPointer); };
  Feed({Header(0), Vertex(1), Vertex(2, true), Header(0, 0x18), FirstHalf(3), SecondHalf(),
        Sprite(0), FirstHalf(4), SecondHalf()});
  EXPECT_EQ(pointer(), base + 32 * 3);
  Feed({{kTaListInit, 0x80000000}});
  EXPECT_EQ(pointer(), base);
}

// The header's bits choose the vertex handler; list types 1 and 3 take the
// modifier handler and sprites the sprite handler whatever the bits.
TEST_F(TaParser, HeaderBitsSelectTheHandler) {
  struct TRow {
    uint32_t param, list, bits;  // bits 6 two volumes, 5-4 colour, 3 texture, 0 uv16
    TVertexHandler handler;
  } rows[] = {
      {4, 0, 0x00, TaVertexPacked},
      {4, 0, 0x40, TaVertexPackedTwoVol},
      {4, 0, 0x41, TaVertexPackedTwoVol},
      {4, 0, 0x08, TaVertexTexPacked},
      {4, 0, 0x48, TaVertexTexPackedTwoVol},
      {4, 0, 0x09, TaVertexTexPacked16},
      {4, 0, 0x49, TaVertexTexPacked16TwoVol},
      {4, 0, 0x10, TaVertexFloat},
      {4, 0, 0x51, TaVertexFloat},
      {4, 2, 0x18, TaVertexTexFloat},
      {4, 2, 0x58, TaVertexTexFloat},
      {4, 4, 0x19, TaVertexTexFloat16},
      {4, 4, 0x59, TaVertexTexFloat16},
      {4, 0, 0x20, TaVertexIntensity},
      {4, 0, 0x31, TaVertexIntensity},
      {4, 0, 0x60, TaVertexIntensityTwoVol},
      {4, 2, 0x71, TaVertexIntensityTwoVol},
      {4, 0, 0x28, TaVertexTexIntensity},
      {4, 0, 0x38, TaVertexTexIntensity},
      {4, 0, 0x68, TaVertexTexIntensityTwoVol},
      {4, 0, 0x29, TaVertexTexIntensity16},
      {4, 2, 0x39, TaVertexTexIntensity16},
      {4, 0, 0x69, TaVertexTexIntensity16TwoVol},
      {4, 0, 0x79, TaVertexTexIntensity16TwoVol},
      {4, 1, 0x00, TaVertexModifier},
      {4, 3, 0x18, TaVertexModifier},
      {5, 0, 0x08, TaVertexSprite},
      {5, 2, 0x00, TaVertexSprite},
      {4, 5, 0x00, nullptr},
      {5, 6, 0x08, nullptr},
  };
  for (const TRow& r : rows) {
    SetUp();
    TBlock header = {Pcw(r.param, r.list, r.bits)};
    Feed({header});
    EXPECT_EQ(g_taVertexHandler, r.handler) << r.param << " " << r.list << " " << std::hex << r.bits;
    TearDown();
  }
}

// Intensity headers: a type 2 header's own face colour, a type 3 header
// keeping it, a 64-byte type 2 header taking it from its second block.
TEST_F(TaParser, IntensityHeadersSetTheFaceColour) {
  // Face A 1.0, R 0.5, G 0.25, B 0; intensity 1.0 gives 0xFF7F3F00.
  TBlock type2 = {Pcw(4, 0, 0x20), 0, 0, 0, Bits(1.0f), Bits(0.5f), Bits(0.25f), 0};
  TBlock type3 = {Pcw(4, 0, 0x30), 1, 0, 0, Bits(0.0f), Bits(0.0f), Bits(0.0f), 0};
  TBlock type2Offset = {Pcw(4, 0, 0x24), 2, 0, 0, 0, 0, 0, 0};
  TBlock face = {Bits(0.5f), Bits(1.0f), 0, Bits(1.0f), Bits(1.0f), 0, 0, 0};
  TBlock vertex = {Pcw(7, 0, 1u << 28), 0, 0, 0, 0, 0, Bits(1.0f), 0};
  Feed({type2, vertex});
  EXPECT_EQ(g_taStagingVertex[0].colour, 0xFF7F3F00u);
  Feed({type3, vertex});
  EXPECT_EQ(g_taStagingVertex[0].colour, 0xFF7F3F00u);
  Feed({type2Offset, face, vertex});
  EXPECT_EQ(g_taStagingVertex[0].colour, 0x7FFF00FFu);
  EXPECT_EQ(g_taCollectedVertices, 9u);
}

// Strips of 3, 4 and 5 vertices under one key (three headers with equal
// words) join into one strip: the last vertex repeated, an odd strip padded
// once more, the next strip's first vertex doubled.
TEST_F(TaParser, StripsUnderOneKeyJoin) {
  std::vector<TStep> steps;
  float x = 1;
  for (int length : {3, 4, 5}) {
    steps.push_back(Header(0, 0, 0x1234));
    for (int k = 0; k < length; ++k, ++x) steps.push_back(Vertex(x, k == length - 1));
  }
  // Another key: a collector of its own.
  steps.push_back(Header(0, 0, 0x9999));
  steps.push_back(Vertex(50, true));
  Feed(steps);
  ASSERT_EQ(g_displayLists[0].collectors.size(), 2u);
  const TRenderKey key = {0, Pcw(4, 0), 0x1234, 0};
  ASSERT_EQ(g_displayLists[0].collectors.count(key), 1u);
  const std::vector<TScreenVertex>& got = g_displayLists[0].collectors[key]->vertices;
  const float expected[] = {1, 2, 3, 3, 3, 4, 4, 5, 6, 7, 7, 8, 8, 9, 10, 11, 12, 12, 12};
  ASSERT_EQ(got.size(), sizeof expected / sizeof expected[0]);
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k].x, expected[k]) << k;
  // Each strip's first triangle (1-2-3, 4-5-6, 8-9-10) starts at an even
  // index: the strip keeps its winding.
  for (float first : {1.0f, 4.0f, 8.0f}) {
    size_t at = 0;
    while (at + 2 < got.size() &&
           !(got[at].x == first && got[at + 1].x == first + 1 && got[at + 2].x == first + 2))
      ++at;
    ASSERT_LT(at + 2, got.size()) << first;
    EXPECT_EQ(at % 2, 0u) << first;
  }
}

// A stream past the vertex budget keeps the collectors at the budget and
// logs one warning per list set; a render (the lists' EndFrame) gives the
// budget back, and so does a new list set (the unrendered one is dropped).
TEST_F(TaParser, VertexBudgetBoundsTheCollectors) {
  CLogCapture log("ta_parser_test");
  ASSERT_TRUE(log.ok());
  TBlock v = Vertex(1);
  for (int set = 0; set < 2; ++set) {
    TaListInit();
    EXPECT_EQ(g_taCollectedVertices, 0u) << set;
    Feed({Header(set == 0 ? 0 : 2)});
    for (uint32_t k = 0; k < kTaMaxCollectedVertices + 100; ++k) TaWriteBlock(v.data());
    EXPECT_EQ(g_taCollectedVertices, kTaMaxCollectedVertices) << set;
    EXPECT_EQ(Collected(set == 0 ? 0 : 2).size(), kTaMaxCollectedVertices) << set;
  }
  EXPECT_TRUE(Collected(0).empty());
  EXPECT_EQ(log.Count("WARNING_L1::TA: more than 1048576 vertices"), 2);
  EmptyDisplayLists();
  EXPECT_EQ(g_taCollectedVertices, 0u);
  Feed({Header(0), Vertex(1, true)});
  EXPECT_EQ(g_taCollectedVertices, 3u);
}

// A new list set drops what the old one collected without a render: by
// TA_LIST_INIT, by TA_LIST_CONT on a closed set and by a block arriving
// with no set open.  TA_LIST_CONT on an open set keeps it, and a key the
// last render kept stays as it would through the next render.
TEST_F(TaParser, NewListSetDropsTheUnrenderedSet) {
  // What a render does to the lists: keys used in it are kept, emptied.
  auto render = [] {
    for (CDisplayList& l : g_displayLists) l.EndFrame();
    ++g_renderFrameNumber;
  };
  struct TRow {
    const char* name;
    std::vector<TStep> open;  // after an unrendered set of keys 1 and 2
    size_t keys;              // keys of list 0 then
    uint32_t collected;
  } rows[] = {
      {"list init", {TStep(kTaListInit, 0x80000000)}, 1, 0},
      {"list continue, set closed", {TStep(kSoftReset, 1), TStep(kTaListCont, 0)}, 1, 0},
      {"first block, set closed", {TStep(kSoftReset, 1), TBlock{Pcw(1, 0)}}, 1, 0},
      {"list continue, set open", {TStep(kTaListCont, 0)}, 3, 6},
  };
  for (const TRow& r : rows) {
    EmptyDisplayLists();
    // A rendered set: its key 9 is kept, empty.
    Feed({TStep(kTaListInit, 0x80000000), Header(0, 0, 9), Vertex(1, true)});
    render();
    // The unrendered set: three vertices under each of keys 1 and 2.
    Feed({TStep(kTaListInit, 0x80000000), Header(0, 0, 1), Vertex(2, true), Header(0, 0, 2),
          Vertex(3, true)});
    ASSERT_EQ(g_displayLists[0].collectors.size(), 3u) << r.name;
    Feed(r.open);
    EXPECT_EQ(g_displayLists[0].collectors.size(), r.keys) << r.name;
    EXPECT_EQ(g_taCollectedVertices, r.collected) << r.name;
    EXPECT_EQ(Collected(0).size(), r.collected) << r.name;
    // The next vertices go to the new set's collectors only.
    Feed({Header(0, 0, 3), Vertex(4, true)});
    EXPECT_EQ(g_displayLists[0].collectors.size(), r.keys + 1) << r.name;
    EXPECT_EQ(g_taCollectedVertices, r.collected + 3) << r.name;
  }
  // Nothing collected since the last render: a new set drops nothing.
  render();
  const size_t kept = g_displayLists[0].collectors.size();
  ASSERT_GT(kept, 0u);
  Feed({TStep(kTaListInit, 0x80000000)});
  EXPECT_EQ(g_displayLists[0].collectors.size(), kept);
}

// Keys are bounded too: headers beyond the budget get no collector.
TEST_F(TaParser, KeyBudgetBoundsTheCollectors) {
  for (uint32_t k = 0; k < kTaMaxRenderKeys + 10; ++k) {
    TBlock h = Header(0, 0, k);
    TaWriteBlock(h.data());
  }
  EXPECT_EQ(g_displayLists[0].collectors.size(), kTaMaxRenderKeys);
  EXPECT_EQ(g_taCurrentAccumulator, nullptr);
  Feed({Vertex(1, true)});
  EXPECT_EQ(g_taCollectedVertices, 0u);
  // A known key still collects.
  Feed({Header(0, 0, 7), Vertex(1, true)});
  EXPECT_EQ(g_taCollectedVertices, 3u);
}

// Collectors of keys unused in the frame just drawn go back to the pool;
// used ones are emptied and kept, and a sprite is one strip C, D, B, A.
TEST_F(TaParser, EndFrameRecyclesUnusedKeys) {
  Feed({Header(0, 0, 1), Vertex(1, true), Header(0, 0, 2), Vertex(2, true)});
  CStripAccumulator* second = std::next(g_displayLists[0].collectors.begin())->second;
  ++g_renderFrameNumber;
  g_displayLists[0].EndFrame();  // both stamped with the old frame
  EXPECT_TRUE(g_displayLists[0].collectors.empty());
  Feed({Header(0, 0, 3), Vertex(3, true)});
  ASSERT_EQ(g_displayLists[0].collectors.size(), 1u);
  CStripAccumulator* reused = g_displayLists[0].collectors.begin()->second;
  EXPECT_EQ(reused, second);  // the pool gives the last one returned
  g_displayLists[0].EndFrame();  // used in this frame: kept, emptied
  ASSERT_EQ(g_displayLists[0].collectors.size(), 1u);
  EXPECT_TRUE(reused->vertices.empty());
  EXPECT_EQ(g_taCollectedVertices, 0u);

  // A sprite: corners A (1,2) B (3,4) C (5,6) D (7,8), added C, D, B, A
  // and ended (an even strip: one repeat).
  TBlock half1 = {Pcw(7, 0), Bits(1.5f), Bits(2.5f), Bits(1.0f), Bits(3.5f), Bits(4.5f),
                  Bits(1.0f), Bits(5.5f)};
  TBlock half2 = {Bits(6.5f), Bits(1.0f), Bits(7.5f), Bits(8.5f), 0, 0, 0, 0};
  const uint32_t vertices = g_taVertexCount;
  Feed({EndOfList(), Sprite(2, 0x80402010), half1, half2});
  std::vector<TScreenVertex> v = Collected(2);
  const float xs[] = {5, 7, 3, 1, 1};
  const float ys[] = {6, 8, 4, 2, 2};
  ASSERT_EQ(v.size(), 5u);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(v[k].x, xs[k]) << k;
    EXPECT_EQ(v[k].y, ys[k]) << k;
    EXPECT_EQ(v[k].colour, 0x80402010u) << k;
    EXPECT_EQ(v[k].offset, 0u) << k;
  }
  EXPECT_EQ(g_taVertexCount, vertices);  // sprites do not count
}

// The tile accelerator's registration takes the list-set controls and the
// pointer registers, and a machine rebuild (the block's reset) resets its
// input; the guest's register writes then act.
TEST_F(TaParser, RegistrationTakesTheListControlsAndTheBlocksReset) {
  CScratchDir dir("ta_parser_test");
  ASSERT_TRUE(dir.ok());
  HWRegisters::UnregisterDevice(kSoftReset, kSoftReset);
  HWRegisters::UnregisterDevice(kTaListInit, kTaListInit);
  HWRegisters::UnregisterDevice(kTaListCont, kTaListCont);
  HWRegisters::UnregisterDevice(kTaOlPointer, kTaOlPointer + 4);
  TaRegisterRegisters();
  Feed({Header(0), Vertex(1)});
  EXPECT_EQ(g_taListSetOpen, 1);
  ASSERT_EQ(MemoryMap::Init(), 0);
  EXPECT_EQ(g_taListSetOpen, 0);
  EXPECT_EQ(g_taVertexCount, 0u);
  EXPECT_EQ(g_taListType, -1);
  for (uint32_t r : {kSoftReset, kTaListInit, kTaListCont, kTaOlPointer, kTaOlPointer + 4})
    EXPECT_NE(HWRegisters::DeviceAt(r), nullptr) << std::hex << r;
  HWRegisters::WriteLong(0xA0000000 | kTaListInit, 0x80000000);
  EXPECT_EQ(g_taListSetOpen, 1);
  HWRegisters::WriteLong(0xA0000000 | kSoftReset, 1);
  EXPECT_EQ(g_taListSetOpen, 0);
  HWRegisters::WriteLong(0xA0000000 | kTaListCont, 0);
  EXPECT_EQ(g_taListSetOpen, 1);
  // TA_LIST_INIT still reads 0.
  EXPECT_EQ(HWRegisters::ReadDword(0xA0000000 | kTaListInit), 0u);
}

// AddVertex: pixel centres (x, y - 0.5), rhw = g_maxVertexW * z, depth
// 0.49 z + 0.01 held inside [0.01, 0.99] (a NaN depth at the near bound).
TEST_F(TaParser, AddVertexMapsPositionAndDepth) {
  const float oldMaxW = g_maxVertexW;
  g_maxVertexW = 4.0f;
  struct {
    float x, y, z;
    float ex, ey, erhw, edepth;
  } rows[] = {
      {10.25f, 20.75f, 1.0f, 9.75f, 20.25f, 4.0f, 0.5f},
      {0.0f, 0.0f, 0.0f, -0.5f, -0.5f, 0.0f, 0.01f},
      {0.5f, 640.5f, 0.5f, 0.0f, 640.0f, 2.0f, 0.255f},
      {1.0f, 1.0f, -1.0f, 0.5f, 0.5f, -4.0f, 0.01f},  // raised
      {1.0f, 1.0f, 3.0f, 0.5f, 0.5f, 12.0f, 0.99f},   // lowered
      {1.0f, 1.0f, 1e30f, 0.5f, 0.5f, 4e30f, 0.99f},
  };
  CStripAccumulator a;
  for (auto& r : rows) {
    TScreenVertex v = {r.x, r.y, r.z, 0, 0, 0, 0, 0};
    a.AddVertex(&v);
    EXPECT_EQ(v.x, r.ex) << r.z;
    EXPECT_EQ(v.y, r.ey) << r.z;
    EXPECT_EQ(v.rhw, r.erhw) << r.z;
    EXPECT_FLOAT_EQ(v.z, r.edepth) << r.z;
    EXPECT_EQ(memcmp(&a.vertices.back(), &v, sizeof v), 0) << r.z;
  }
  TScreenVertex v = {0, 0, NAN, 0, 0, 0, 0, 0};
  a.AddVertex(&v);
  EXPECT_EQ(v.z, 0.01f);
  EXPECT_EQ(a.count, 7u);
  a.Clear();
  EXPECT_EQ(g_taCollectedVertices, 0u);
  g_maxVertexW = oldMaxW;
}

}  // namespace
