// The strip-array back end on the recording device: the strip records that
// block streams leave in lists A and B, sprites, a stray vertex after an
// end of list, the arrays' limits, the ring buffers across renders, a
// repeated render, the states each list draws with and the wireframe key.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "pvr/framebuffer_display.h"
#include "pvr/render_device.h"
#include "pvr/render_states.h"
#include "pvr/strip/render_frame.h"
#include "pvr/strip/ta_parser.h"
#include "pvr/ta_scene.h"
#include "support/log_capture.h"
#include "support/recording_device.h"

using namespace ta_scene;

namespace {

constexpr uint32_t kDepthGreaterEqual = 6u << 29;
constexpr uint32_t kDepthLess = 1u << 29;
constexpr uint32_t kCullCw = 2u << 27;
constexpr uint32_t kOpaqueAndTranslucent = 0x00000101;
constexpr uint32_t kSoftResetRegister = 0x5F8008;

bool g_keyDown = false;
bool FakeKey() { return g_keyDown; }

class StripRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedVram_ = g_vram;
    vram_.assign(kVramSize + 0x10000, 0);
    g_vram = vram_.data();
    HWRegisters::Reset();
    rec_ = new CRecordingDevice;
    ASSERT_EQ(BuildRenderer(rec_), 0);
    HWRegisters::RawWriteLong(kTaAllocCtrl, kOpaqueAndTranslucent);
    g_drawListsEnabled = 1;
    g_keyDown = false;
    g_wireframeKeyQuery = FakeKey;
    rec_->draws.clear();
    rec_->unlocks.clear();
  }
  void TearDown() override {
    DestroyRenderDevice();
    ResetRenderer();
    HWRegisters::Reset();
    g_vram = savedVram_;
  }
  // The draws from list `list`'s vertex buffer, in order.
  std::vector<TRecordedDraw> Draws(const CStripList& list) const {
    std::vector<TRecordedDraw> out;
    for (const TRecordedDraw& d : rec_->draws)
      if (!d.fromMemory && d.states.stream == list.vertexBuffer.get()) out.push_back(d);
    return out;
  }
  std::vector<TRecordedUnlock> Unlocks(const CStripList& list) const {
    std::vector<TRecordedUnlock> out;
    for (const TRecordedUnlock& u : rec_->unlocks)
      if (u.buffer == list.vertexBuffer.get()) out.push_back(u);
    return out;
  }
  void Render() { WriteRegister(kStartRender, 1); }

  std::vector<uint8_t> vram_;
  uint8_t* savedVram_ = nullptr;
  CRecordingDevice* rec_ = nullptr;
};

std::vector<TBlock> Strip(float x, int n) {
  std::vector<TBlock> b;
  for (int k = 0; k < n; ++k)
    b.push_back(Vertex(x + 10 * (k / 2), 10.0f + 10 * (k % 2), 1.0f, 0xFF00FF00, k == n - 1));
  return b;
}

// Strips are drawn in order, each run of strips with the same states as
// one device call: strips without a header, and headed ones whose header
// sets what the one before set.  A header that changes a state, and a
// strip too short to draw, do not change the order.
TEST_F(StripRendererTest, StripsOfEqualStatesAreOneCall) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0, kDepthGreaterEqual));
  Feed(Join(Strip(0, 3), Strip(100, 4)));
  Feed(Header(0, kDepthGreaterEqual));
  Feed(Join(Strip(200, 4), Strip(250, 2)));
  Feed(Header(0, kDepthLess));
  Feed(Strip(300, 4));
  Feed(Header(0, kDepthGreaterEqual));
  Feed(Strip(400, 4));
  Feed(EndOfList());
  Feed(Header(2));
  Feed(EndOfList());
  Render();
  const std::vector<TRecordedDraw> d = Draws(g_stripListA);
  ASSERT_EQ(d.size(), 5u);
  const float xs[5] = {-0.5f, 99.5f, 199.5f, 299.5f, 399.5f};
  for (int i = 0; i < 5; ++i) {
    TScreenVertex v;
    memcpy(&v, d[i].vertices.data(), sizeof v);
    EXPECT_EQ(v.x, xs[i]) << i;
  }
  EXPECT_EQ(d[0].call, d[1].call);
  EXPECT_EQ(d[1].call, d[2].call);
  EXPECT_NE(d[2].call, d[3].call);
  EXPECT_NE(d[3].call, d[4].call);
  EXPECT_EQ(d[3].states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_LESS));
  EXPECT_EQ(d[4].states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_GREATEREQUAL));
}

// One opaque polygon sent as three strips: one headed record and two
// without header, drawn in order, all three with the header's states.
TEST_F(StripRendererTest, ThreeStripsOfOnePolygon) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0, kDepthLess | kCullCw, 0));
  Feed(Join(Join(Strip(0, 3), Strip(100, 4)), Strip(200, 5)));
  Feed(EndOfList());
  ASSERT_EQ(g_stripListA.recordCount, 3u);
  const uint32_t firsts[] = {0, 3, 7}, ends[] = {3, 7, 12};
  for (int k = 0; k < 3; ++k) {
    const TStripRecord& r = g_stripListA.records[k];
    EXPECT_EQ(r.first, firsts[k]);
    EXPECT_EQ(r.end, ends[k]);
    EXPECT_EQ(r.hasHeader, k == 0);
  }
  EXPECT_EQ(g_stripListA.records[0].ispTsp, kDepthLess | kCullCw);
  EXPECT_EQ(g_stripListB.recordCount, 0u);
  Feed(Header(2));
  Feed(EndOfList());
  Render();
  const std::vector<TRecordedDraw> d = Draws(g_stripListA);
  ASSERT_EQ(d.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(d[k].type, E_PT_TRIANGLESTRIP);
    EXPECT_EQ(d[k].start, firsts[k]);
    EXPECT_EQ(d[k].count, ends[k] - firsts[k] - 2);
    EXPECT_EQ(d[k].states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_LESS));
    EXPECT_EQ(d[k].states.render[E_RS_CULLMODE], IspCullMode(kCullCw));
    EXPECT_EQ(d[k].states.render[E_RS_ALPHABLENDENABLE], 0u);
  }
  // The first vertex as the device draws it: pixel centre, 1/w, depth.
  TScreenVertex v;
  memcpy(&v, d[0].vertices.data(), sizeof v);
  EXPECT_FLOAT_EQ(v.x, -0.5f);
  EXPECT_FLOAT_EQ(v.y, 9.5f);
  EXPECT_FLOAT_EQ(v.rhw, g_maxVertexW * 1.0f);
  EXPECT_FLOAT_EQ(v.z, 0.5f);
  EXPECT_EQ(v.colour, 0xFF00FF00u);
}

// A strip ended with no vertex: counted (and skipped at draw time) in list
// A, left open and reused by the next strip in list B.  A one-vertex strip
// is recorded but not drawn.
TEST_F(StripRendererTest, EmptyStripCountedInAReusedInB) {
  const uint32_t header[8] = {Pcw(4, 0)};
  for (CStripList* list : {&g_stripListA, &g_stripListB}) {
    list->Rewind();
    list->BeginStrip(nullptr, header);
    list->EndStrip();
    EXPECT_EQ(list->recordCount, list == &g_stripListA ? 1u : 0u);
    list->Rewind();
  }
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  Feed(Join(Strip(0, 1), Strip(50, 3)));
  Feed(EndOfList());
  Feed(Header(2));
  Feed(Strip(0, 3));
  Feed(EndOfList());
  EXPECT_EQ(g_stripListA.recordCount, 2u);
  Render();
  const std::vector<TRecordedDraw> d = Draws(g_stripListA);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].start, 1u);
}

// A sprite in list 2: four vertices in list B in the order C, D, B, A, one
// record, the sprite's colour on every corner.
TEST_F(StripRendererTest, SpriteIsOneRecordOfFourCorners) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  Feed(EndOfList());
  Feed(TBlock{Pcw(5, 2), 0, 0, 0, 0xFF102030, 0, 0, 0});
  // A (10, 20), B (30, 20), C (30, 40), D (10, 40).
  Feed(TBlock{Pcw(7, 0, 1u << 28), Bits(10), Bits(20), Bits(1), Bits(30), Bits(20), Bits(1),
              Bits(30)});
  Feed(TBlock{Bits(40), Bits(1), Bits(10), Bits(40), 0, 0, 0, 0});
  Feed(EndOfList());
  ASSERT_EQ(g_stripListB.recordCount, 1u);
  EXPECT_EQ(g_stripListB.records[0].first, 0u);
  EXPECT_EQ(g_stripListB.records[0].end, 4u);
  EXPECT_EQ(g_stripListB.write, 4u);
  const float x[] = {30, 10, 30, 10}, y[] = {40, 40, 20, 20};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(g_stripListB.vertices[k].x, x[k] - 0.5f) << k;
    EXPECT_FLOAT_EQ(g_stripListB.vertices[k].y, y[k] - 0.5f) << k;
    EXPECT_EQ(g_stripListB.vertices[k].colour, 0xFF102030u) << k;
  }
}

// 64-byte vertices are finished in their second half where they lie; a
// soft reset between the halves leaves the half-written slot to the next
// strip; a modifier triangle (two blocks) adds no vertex to either list.
TEST_F(StripRendererTest, SixtyFourByteVerticesAndModifierTriangles) {
  const uint32_t texFloat = 0x18;  // colour type 1, textured: 64-byte vertices
  const TBlock second = {Bits(1.0f), Bits(1.0f), Bits(0.0f), Bits(0.5f), 0, 0, 0, 0};
  WriteRegister(kTaListInit, 0x80000000);
  Feed(TBlock{Pcw(4, 0, texFloat)});
  Feed(Vertex(0, 0, 1, 0));
  WriteRegister(kSoftResetRegister, 1);
  Feed(second);  // taken as a parameter: names list 7 and ends nothing
  EXPECT_EQ(g_stripListA.recordCount, 0u);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(TBlock{Pcw(4, 0, texFloat)});
  for (int k = 0; k < 3; ++k) {
    Feed(Vertex(float(10 * k), 0, 1, 0, k == 2));
    Feed(second);
  }
  Feed(EndOfList());
  Feed(TBlock{Pcw(4, 1)});
  for (int k = 0; k < 2; ++k) {
    Feed(TBlock{Pcw(7, 0)});
    Feed(second);
  }
  Feed(EndOfList());
  ASSERT_EQ(g_stripListA.recordCount, 1u);
  EXPECT_EQ(g_stripListA.records[0].end, 3u);
  EXPECT_EQ(g_stripListA.write, 3u);
  EXPECT_EQ(g_stripListB.write, 0u);
  EXPECT_EQ(g_taInputState, E_TA_EXPECT_PARAMETER);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(g_stripListA.vertices[k].colour, 0xFFFF007Fu) << k;
    EXPECT_FLOAT_EQ(g_stripListA.vertices[k].x, 10.0f * k - 0.5f) << k;
  }
}

// Untextured two-volume vertices are drawn in volume 0's colours, each
// vertex once.
TEST_F(StripRendererTest, TwoVolumeVerticesDrawVolumeZero) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(TwoVolumeScene(kDepthGreaterEqual));
  Feed(EndOfList());
  Feed(Header(2));
  Feed(EndOfList());
  Render();
  const std::vector<TRecordedDraw> d = Draws(g_stripListA);
  ASSERT_EQ(d.size(), 2u);
  std::vector<uint32_t> colours;
  for (const TRecordedDraw& draw : d)
    for (size_t k = 0; k < draw.vertices.size() / sizeof(TScreenVertex); ++k) {
      TScreenVertex v;
      memcpy(&v, &draw.vertices[k * sizeof v], sizeof v);
      colours.push_back(v.colour);
    }
  const uint32_t p = kTwoVolumePackedColour, i = kTwoVolumeIntensityColour;
  EXPECT_EQ(colours, (std::vector<uint32_t>{p, p, p, p, i, i, i, i}));
}

// A vertex between an end of list and the next header is ignored: it
// lands in no list and leaves the next list's records whole.
TEST_F(StripRendererTest, StrayVertexAfterEndOfListIsIgnored) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  Feed(Strip(0, 3));
  Feed(EndOfList());
  Feed(Vertex(5, 5, 1, 0xFFFFFFFF));
  Feed(Vertex(6, 6, 1, 0xFFFFFFFF, true));
  Feed(Header(2));
  Feed(Strip(0, 4));
  Feed(EndOfList());
  EXPECT_EQ(g_taVertexCount, 7u);
  EXPECT_EQ(g_stripListA.recordCount, 1u);
  EXPECT_EQ(g_stripListA.write, 3u);
  ASSERT_EQ(g_stripListB.recordCount, 1u);
  EXPECT_EQ(g_stripListB.records[0].first, 0u);
  EXPECT_EQ(g_stripListB.records[0].end, 4u);
  EXPECT_EQ(g_stripListB.vertices[0].colour, 0xFF00FF00u);
}

// More than 90,000 vertices, or more than 20,000 strips, in one list: the
// list stops at its room with one warning, what it holds is drawn, and the
// next list init gives the room back.
TEST_F(StripRendererTest, ArraysStopAtTheirRoom) {
  CLogCapture log("strip_renderer_test");
  ASSERT_TRUE(log.ok());
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  // 10,000 strips of 9 vertices, then one vertex more.
  for (uint32_t k = 0; k <= kStripListVertices; ++k) {
    TBlock v = Vertex(float(k % 9), float(k % 2), 1, 0xFF000000 | k, k % 9 == 8);
    TaWriteBlock(v.data());
  }
  EXPECT_TRUE(g_stripListA.full);
  EXPECT_EQ(g_stripListA.write, kStripListVertices);
  EXPECT_EQ(g_stripListA.recordCount, kStripListVertices / 9);
  EXPECT_EQ(g_stripListA.begin, 0u);
  EXPECT_EQ(g_stripListA.vertices[kStripListVertices - 1].colour,
            0xFF000000u | (kStripListVertices - 1));
  Feed(EndOfList());
  Feed(Header(2));
  for (uint32_t k = 0; k <= kStripListRecords; ++k) Feed(Strip(0, 3));
  Feed(EndOfList());
  EXPECT_TRUE(g_stripListB.full);
  EXPECT_EQ(g_stripListB.recordCount, kStripListRecords);
  EXPECT_EQ(g_stripListB.write, 3 * kStripListRecords);
  Render();
  EXPECT_EQ(Draws(g_stripListA).size(), kStripListVertices / 9);
  EXPECT_EQ(Draws(g_stripListB).size(), kStripListRecords);
  EXPECT_EQ(log.Count("more than 90000 vertices"), 1);
  EXPECT_EQ(log.Count("more than 20000 strips"), 1);
  WriteRegister(kTaListInit, 0x80000000);
  EXPECT_FALSE(g_stripListA.full);
  Feed(Header(0));
  Feed(Strip(0, 3));
  EXPECT_EQ(g_stripListA.recordCount, 1u);
}

// The buffers are rings: a frame's vertices go behind the last frame's
// (no overwrite) and start again at 0 (discarding) when they would run past
// 90,000.  A second render without a list init draws the same records
// (renders into texture memory keep the list set for the next one).
TEST_F(StripRendererTest, RingBuffersAndRepeatedRender) {
  HWRegisters::RawWriteLong(kFbWriteStart, 0x1000000);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  for (int k = 0; k < 4000; ++k) Feed(Strip(float(k % 600), 10));
  Feed(EndOfList());
  Feed(Header(2));
  Feed(EndOfList());
  for (int r = 0; r < 2; ++r) {
    rec_->draws.clear();
    rec_->unlocks.clear();
    Render();
    const std::vector<TRecordedUnlock> u = Unlocks(g_stripListA);
    ASSERT_EQ(u.size(), 1u) << r;
    EXPECT_EQ(u[0].offset, r == 0 ? 0u : 40000u * 32) << r;
    EXPECT_EQ(u[0].size, 40000u * 32) << r;
    EXPECT_EQ(u[0].lockFlags, kLockNoOverwrite | kLockNoSysLock) << r;
    const std::vector<TRecordedDraw> d = Draws(g_stripListA);
    ASSERT_EQ(d.size(), 4000u);
    EXPECT_EQ(d[1].start, (r == 0 ? 0u : 40000u) + 10);
    EXPECT_EQ(d[1].count, 8u);
    EXPECT_EQ(d[3999].vertices, Draws(g_stripListA)[3999].vertices);
  }
  const std::vector<uint8_t> before = Draws(g_stripListA)[1234].vertices;
  rec_->draws.clear();
  rec_->unlocks.clear();
  Render();
  const std::vector<TRecordedUnlock> u = Unlocks(g_stripListA);
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0].offset, 0u);
  EXPECT_EQ(u[0].lockFlags, kLockDiscard | kLockNoSysLock);
  const std::vector<TRecordedDraw> d = Draws(g_stripListA);
  ASSERT_EQ(d.size(), 4000u);
  EXPECT_EQ(d[1234].start, 12340u);
  EXPECT_EQ(d[1234].vertices, before);
}

// List B draws blended in arrival order, without depth writes and with
// GREATEREQUAL whatever the header asked, and without alpha test (also the
// punch-through list); list A keeps the guest's depth mode.
TEST_F(StripRendererTest, ListBBlendsWithoutDepthWrites) {
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00010101);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0, kDepthLess));
  Feed(Strip(0, 3));
  Feed(EndOfList());
  Feed(Header(4, kDepthLess));  // punch-through first
  Feed(Strip(10, 3));
  Feed(EndOfList());
  Feed(Header(2, kDepthLess, 4u << 29 | 5u << 26));
  Feed(Strip(20, 3));
  Feed(EndOfList());
  Render();
  const std::vector<TRecordedDraw> a = Draws(g_stripListA), b = Draws(g_stripListB);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(a[0].states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_LESS));
  EXPECT_EQ(a[0].states.render[E_RS_ZWRITEENABLE], 1u);
  for (const TRecordedDraw& d : b) {
    EXPECT_EQ(d.states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_GREATEREQUAL));
    EXPECT_EQ(d.states.render[E_RS_ZWRITEENABLE], 0u);
    EXPECT_EQ(d.states.render[E_RS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(d.states.render[E_RS_ALPHATESTENABLE], 0u);
  }
  // Submission order: the punch-through strip first.
  TScreenVertex v;
  memcpy(&v, b[0].vertices.data(), sizeof v);
  EXPECT_FLOAT_EQ(v.x, 9.5f);
  EXPECT_EQ(b[1].states.render[E_RS_SRCBLEND], static_cast<uint32_t>(E_BLEND_SRCALPHA));
}

// A translucent list whose first parameter is a user tile clip with opaque
// list bits: the clip names no list, so the header that follows does, and
// the polygon is drawn with the blended states of list B and ends the
// translucent list.
TEST_F(StripRendererTest, ClipWithOpaqueBitsLeavesTheListTranslucent) {
  const uint32_t blend = 4u << 29 | 5u << 26;  // source alpha, inverse source alpha
  HWRegisters::RawWriteLong(kAsicStatus0, 0);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(TBlock{Pcw(1, 0), 0, 0, 0, 0, 0, 19, 14});  // tiles 0-19 x 0-14: 640 x 480
  Feed(Header(2, kDepthLess, blend));
  Feed(Strip(20, 3));
  Feed(EndOfList());
  const uint32_t status = HWRegisters::RawReadDword(kAsicStatus0);
  EXPECT_TRUE(status & (1u << E_ASIC_TRANSLUCENT_LIST_END));
  EXPECT_FALSE(status & (1u << E_ASIC_OPAQUE_LIST_END));
  Feed(Header(0, kDepthLess));
  Feed(Strip(0, 3));
  Feed(EndOfList());
  Render();
  const std::vector<TRecordedDraw> a = Draws(g_stripListA), b = Draws(g_stripListB);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  TScreenVertex v;
  memcpy(&v, b[0].vertices.data(), sizeof v);
  EXPECT_FLOAT_EQ(v.x, 19.5f);
  EXPECT_EQ(b[0].states.render[E_RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(b[0].states.render[E_RS_ZWRITEENABLE], 0u);
  EXPECT_EQ(b[0].states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_GREATEREQUAL));
  EXPECT_EQ(b[0].states.render[E_RS_SRCBLEND], static_cast<uint32_t>(E_BLEND_SRCALPHA));
  EXPECT_EQ(b[0].states.render[E_RS_DESTBLEND], static_cast<uint32_t>(E_BLEND_INVSRCALPHA));
  EXPECT_EQ(a[0].states.render[E_RS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(a[0].states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_LESS));
}

// The parameter types besides headers, vertices and end of list: a user
// tile clip does nothing (names no list, keeps the polygon open); an
// object list set names the list only as a list's first parameter and ends
// the polygon; the reserved types 3 and 6 only end the polygon.
TEST_F(StripRendererTest, ClipObjectListSetAndReservedTypes) {
  const uint32_t opaqueEnd = 1u << E_ASIC_OPAQUE_LIST_END,
                 translucentEnd = 1u << E_ASIC_TRANSLUCENT_LIST_END;
  const std::vector<TBlock> twoVertices = {Vertex(0, 10, 1, 0xFF00FF00),
                                           Vertex(0, 20, 1, 0xFF00FF00)};
  const TBlock lastVertex = Vertex(10, 10, 1, 0xFF00FF00, true);
  struct TRow {
    const char* name;
    std::vector<TBlock> blocks;  // then an end of list
    uint32_t listEnds;           // end-of-list interrupts raised
    uint32_t recordsA, recordsB;
  } rows[] = {
      {"clip first", Join({TBlock{Pcw(1, 0)}, Header(2)}, Strip(0, 3)), translucentEnd, 0, 1},
      {"clip inside a strip",
       Join(Join({Header(2)}, twoVertices), {TBlock{Pcw(1, 0)}, lastVertex}), translucentEnd,
       0, 1},
      {"object list set first", Join({TBlock{Pcw(2, 2)}, Header(0)}, Strip(0, 3)),
       translucentEnd, 0, 1},
      {"object list set after a header",
       Join({Header(0), TBlock{Pcw(2, 2)}, Header(0)}, Strip(0, 3)), opaqueEnd, 1, 0},
      {"object list set inside a strip",
       Join(Join({Header(2)}, twoVertices), {TBlock{Pcw(2, 0)}, lastVertex}), translucentEnd,
       0, 0},
      {"type 3 first", Join({TBlock{Pcw(3, 2)}, Header(0)}, Strip(0, 3)), opaqueEnd, 1, 0},
      {"type 3 inside a strip",
       Join(Join({Header(2)}, twoVertices), {TBlock{Pcw(3, 0)}, lastVertex}), translucentEnd,
       0, 0},
      {"type 6 first", Join({TBlock{Pcw(6, 0)}, Header(2)}, Strip(0, 3)), translucentEnd, 0, 1},
      {"type 6 inside a strip",
       Join(Join({Header(0)}, twoVertices), {TBlock{Pcw(6, 2)}, lastVertex}), opaqueEnd, 0,
       0},
  };
  for (const TRow& r : rows) {
    HWRegisters::RawWriteLong(kAsicStatus0, 0);
    WriteRegister(kTaListInit, 0x80000000);
    Feed(r.blocks);
    Feed(EndOfList());
    EXPECT_EQ(HWRegisters::RawReadDword(kAsicStatus0) & (opaqueEnd | translucentEnd),
              r.listEnds)
        << r.name;
    EXPECT_EQ(g_stripListA.recordCount, r.recordsA) << r.name;
    EXPECT_EQ(g_stripListB.recordCount, r.recordsB) << r.name;
    // A strip that was kept open holds all three vertices.
    for (const CStripList* list : {&g_stripListA, &g_stripListB}) {
      if (list->recordCount == 1) {
        EXPECT_EQ(list->records[0].end - list->records[0].first, 3u) << r.name;
      }
    }
    EXPECT_EQ(g_taListType, -1) << r.name;
  }
}

// W held at a render draws the lists as edges; the frame-rate line after
// them, and the next render with W released, are filled.
TEST_F(StripRendererTest, WireframeWhileWIsHeld) {
  for (bool held : {true, false}) {
    g_keyDown = held;
    rec_->draws.clear();
    WriteRegister(kTaListInit, 0x80000000);
    Feed(Header(0));
    Feed(Strip(0, 4));
    Feed(EndOfList());
    Feed(Header(2));
    Feed(EndOfList());
    Render();
    const std::vector<TRecordedDraw> d = Draws(g_stripListA);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].states.render[E_RS_FILLMODE],
              static_cast<uint32_t>(held ? E_FILL_WIREFRAME : E_FILL_SOLID));
    EXPECT_EQ(rec_->GetRenderState(E_RS_FILLMODE), static_cast<uint32_t>(E_FILL_SOLID));
  }
}

// Without a device only the drawing is skipped: the marker and the
// end-of-render interrupt still come.
TEST_F(StripRendererTest, NoDeviceStillMarksAndInterrupts) {
  DestroyRenderDevice();
  rec_ = nullptr;
  ResetRenderer();
  HWRegisters::RawWriteLong(kAsicStatus0, 0);
  HWRegisters::RawWriteLong(kFbWriteStart, 0x200000);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  Feed(Strip(0, 4));
  Feed(EndOfList());
  Feed(Header(2));
  Feed(EndOfList());
  Render();
  uint32_t marker;
  memcpy(&marker, g_vram + 0x200000, 4);
  EXPECT_EQ(marker, kFramebufferMarker);
  EXPECT_TRUE(HWRegisters::RawReadDword(kAsicStatus0) & (1u << E_ASIC_RENDER_DONE));
}

// The depth of a received 1/w: 0.49 z + 0.01 within [0.001, 0.99] (the
// batched back end's floor is 0.01); NaN takes the floor.
TEST(StripMapDepth, MapsAndBounds) {
  const struct {
    float z, depth;
  } rows[] = {{0.0f, 0.01f}, {1.0f, 0.5f}, {-0.01f, 0.0051f}, {-1.0f, 0.001f},
              {3.0f, 0.99f}, {NAN, 0.001f}, {-INFINITY, 0.001f}, {INFINITY, 0.99f}};
  for (const auto& r : rows) EXPECT_FLOAT_EQ(MapDepth(r.z), r.depth) << r.z;
}

}  // namespace
