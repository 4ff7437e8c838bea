// Frame rendering of the batched back end on the recording device: the
// state tables, the state cache, the vertex-buffer pool's reservations,
// the draws of whole scenes fed as parameter blocks, the background plane,
// and the render's effects the guest sees (interrupts, marker, list set).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "machine/machine.h"
#include "memory/asic_interrupts.h"
#include "memory/hw_registers.h"
#include "memory/memory_map.h"
#include "pvr/batched/render_frame.h"
#include "pvr/batched/render_state_cache.h"
#include "pvr/batched/vertex_buffer_pool.h"
#include "pvr/framebuffer_display.h"
#include "pvr/render_device.h"
#include "pvr/render_states.h"
#include "pvr/ta_scene.h"
#include "support/recording_device.h"

using namespace ta_scene;

namespace {

uint32_t Status0() { return HWRegisters::RawReadDword(kAsicStatus0); }
void ClearStatus0() { HWRegisters::RawWriteLong(kAsicStatus0, 0); }
constexpr uint32_t kRenderDone = 1u << E_ASIC_RENDER_DONE;

// The vertices a recorded draw read.
std::vector<TScreenVertex> DrawnVertices(const TRecordedDraw& d) {
  std::vector<TScreenVertex> v(d.vertices.size() / sizeof(TScreenVertex));
  memcpy(v.data(), d.vertices.data(), v.size() * sizeof(TScreenVertex));
  return v;
}

// A machine with video RAM, the tile accelerator's registers and a render
// device on a recording device.
class RenderFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedVram_ = g_vram;
    vram_.assign(kVramSize + 0x10000, 0);
    g_vram = vram_.data();
    HWRegisters::Reset();
    rec_ = new CRecordingDevice;
    ASSERT_EQ(BuildRenderer(rec_), 0);
    HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00010001);  // opaque and punch-through
    g_drawListsEnabled = 1;
    g_drawListsToggle = 0;
    rec_->draws.clear();
    rec_->clears.clear();
    rec_->presents = 0;
  }
  void TearDown() override {
    DestroyRenderDevice();
    ResetRenderer();
    HWRegisters::Reset();
    g_vram = savedVram_;
  }
  // The draws of the lists (from the pool's buffers), in order.
  std::vector<TRecordedDraw> ListDraws() const {
    std::vector<TRecordedDraw> out;
    for (const TRecordedDraw& d : rec_->draws)
      for (const auto& vb : g_vertexBufferPool)
        if (!d.fromMemory && d.states.stream == vb->buffer.get()) out.push_back(d);
    return out;
  }
  std::vector<TRecordedDraw> MemoryDraws() const {
    std::vector<TRecordedDraw> out;
    for (const TRecordedDraw& d : rec_->draws)
      if (d.fromMemory && d.stride == sizeof(TScreenVertex) - 4) out.push_back(d);
    return out;
  }
  // Lists 0 and 4 with the given blocks, then STARTRENDER.
  void RenderScene(const std::vector<TBlock>& opaque,
                   const std::vector<TBlock>& punchThrough = {}) {
    WriteRegister(kTaListInit, 0x80000000);
    Feed(Header(0, 0xC0000000));  // depth mode 6: GREATEREQUAL
    Feed(opaque);
    Feed(EndOfList());
    Feed(Header(4));
    Feed(punchThrough);
    Feed(EndOfList());
    WriteRegister(kStartRender, 1);
  }

  std::vector<uint8_t> vram_;
  uint8_t* savedVram_ = nullptr;
  CRecordingDevice* rec_ = nullptr;
};

// Every field of the ISP/TSP and TSP words against the device state it
// sets, through the state cache on a fresh pass.
TEST_F(RenderFrameTest, StateTablesSetTheirStates) {
  struct TRow {
    uint32_t isp, tsp;
    TRenderState state;
    uint32_t value;
  };
  std::vector<TRow> rows;
  const uint32_t zfuncs[8] = {E_CMP_NEVER,   E_CMP_LESS,     E_CMP_EQUAL,        E_CMP_LESSEQUAL,
                              E_CMP_GREATER, E_CMP_NOTEQUAL, E_CMP_GREATEREQUAL, E_CMP_ALWAYS};
  for (uint32_t f = 0; f < 8; ++f) rows.push_back({f << 29, 0, E_RS_ZFUNC, zfuncs[f]});
  const uint32_t culls[4] = {E_CULL_NONE, E_CULL_NONE, E_CULL_CCW, E_CULL_CW};
  for (uint32_t f = 0; f < 4; ++f) rows.push_back({f << 27, 0, E_RS_CULLMODE, culls[f]});
  rows.push_back({0, 0, E_RS_ZWRITEENABLE, 1});
  rows.push_back({1u << 26, 0, E_RS_ZWRITEENABLE, 0});
  rows.push_back({0, 0, E_RS_SPECULARENABLE, 0});
  rows.push_back({1u << 24, 0, E_RS_SPECULARENABLE, 1});
  const uint32_t src[8] = {E_BLEND_ZERO,     E_BLEND_ONE,         E_BLEND_DESTCOLOR,
                           E_BLEND_INVDESTCOLOR, E_BLEND_SRCALPHA, E_BLEND_INVSRCALPHA,
                           E_BLEND_DESTALPHA, E_BLEND_INVDESTALPHA};
  const uint32_t dst[8] = {E_BLEND_ZERO,     E_BLEND_ONE,         E_BLEND_SRCCOLOR,
                           E_BLEND_INVSRCCOLOR, E_BLEND_SRCALPHA, E_BLEND_INVSRCALPHA,
                           E_BLEND_DESTALPHA, E_BLEND_INVDESTALPHA};
  for (uint32_t f = 0; f < 8; ++f) {
    rows.push_back({0, f << 29, E_RS_SRCBLEND, src[f]});
    rows.push_back({0, f << 26, E_RS_DESTBLEND, dst[f]});
  }
  for (const TRow& r : rows) {
    CRecordingDevice d;
    CRenderStateCache cache;
    cache.BeginTranslucent(&d);
    cache.ApplyTranslucent({0, 0, r.isp, r.tsp}, nullptr);
    EXPECT_EQ(d.GetRenderState(r.state), r.value)
        << std::hex << "isp " << r.isp << " tsp " << r.tsp << " state " << std::dec << r.state;
  }

  // The texture stage and the sampler, from the TSP word.
  struct TStageRow {
    uint32_t tsp;
    uint32_t colorOp, alphaOp, addressU, addressV, filter, mip;
  } stageRows[] = {
      {0u << 6, E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TADDRESS_WRAP, E_TADDRESS_WRAP,
       E_TEXF_POINT, E_TEXF_NONE},
      {1u << 6, E_TOP_MODULATE, E_TOP_SELECTARG1, E_TADDRESS_WRAP, E_TADDRESS_WRAP,
       E_TEXF_POINT, E_TEXF_NONE},
      {2u << 6, E_TOP_BLENDDIFFUSEALPHA, E_TOP_SELECTARG2, E_TADDRESS_WRAP, E_TADDRESS_WRAP,
       E_TEXF_POINT, E_TEXF_NONE},
      {3u << 6, E_TOP_MODULATE, E_TOP_MODULATE, E_TADDRESS_WRAP, E_TADDRESS_WRAP,
       E_TEXF_POINT, E_TEXF_NONE},
      // Clamp U only; flip V only; flip and clamp U; both clamped.
      {1u << 16, E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TADDRESS_CLAMP, E_TADDRESS_WRAP,
       E_TEXF_POINT, E_TEXF_NONE},
      {1u << 17, E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TADDRESS_WRAP, E_TADDRESS_MIRROR,
       E_TEXF_POINT, E_TEXF_NONE},
      {1u << 18 | 1u << 16, E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TADDRESS_CLAMP,
       E_TADDRESS_WRAP, E_TEXF_POINT, E_TEXF_NONE},
      {1u << 18, E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TADDRESS_MIRROR, E_TADDRESS_WRAP,
       E_TEXF_POINT, E_TEXF_NONE},
      {1u << 15, E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TADDRESS_WRAP, E_TADDRESS_CLAMP,
       E_TEXF_POINT, E_TEXF_NONE},
      // Any filter bit: linear everywhere.
      {1u << 12, E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TADDRESS_WRAP, E_TADDRESS_WRAP,
       E_TEXF_LINEAR, E_TEXF_LINEAR},
      {4u << 12, E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TADDRESS_WRAP, E_TADDRESS_WRAP,
       E_TEXF_LINEAR, E_TEXF_LINEAR},
  };
  for (const TStageRow& r : stageRows) {
    for (bool translucent : {false, true}) {
      CRecordingDevice d;
      CRenderStateCache cache;
      if (translucent) {
        cache.BeginTranslucent(&d);
        cache.ApplyTranslucent({0, 0, 0, r.tsp}, nullptr);
      } else {
        cache.BeginPunchThrough(&d);
        cache.ApplyOpaque({0, 0, 0, r.tsp}, nullptr);
      }
      const TDeviceStates& s = d.States();
      EXPECT_EQ(s.stage[0][E_TSS_COLOROP], r.colorOp) << std::hex << r.tsp;
      // Every pass takes the alpha operation from the key.
      EXPECT_EQ(s.stage[0][E_TSS_ALPHAOP], r.alphaOp) << std::hex << r.tsp;
      EXPECT_EQ(s.stage[0][E_TSS_ALPHAARG1], static_cast<uint32_t>(E_TA_TEXTURE));
      EXPECT_EQ(s.stage[0][E_TSS_ALPHAARG2], static_cast<uint32_t>(E_TA_DIFFUSE));
      EXPECT_EQ(s.sampler[0][E_SAMP_ADDRESSU], r.addressU) << std::hex << r.tsp;
      EXPECT_EQ(s.sampler[0][E_SAMP_ADDRESSV], r.addressV) << std::hex << r.tsp;
      EXPECT_EQ(s.sampler[0][E_SAMP_MINFILTER], r.filter) << std::hex << r.tsp;
      EXPECT_EQ(s.sampler[0][E_SAMP_MAGFILTER], r.filter) << std::hex << r.tsp;
      EXPECT_EQ(s.sampler[0][E_SAMP_MIPFILTER], r.mip) << std::hex << r.tsp;
    }
  }
}

// The cache sets a state only when it changes between batches; a new pass
// sets everything again.
TEST_F(RenderFrameTest, StateCacheSetsOnlyWhatChanges) {
  CRecordingDevice d;
  CRenderStateCache cache;
  const TRenderKey a = {0, 0, 0x9C000000u, 0x94000040u};
  TRenderKey b = a;
  b.tsp ^= 1u << 16;  // clamp U
  cache.BeginTranslucent(&d);
  cache.ApplyTranslucent(a, nullptr);
  const int afterFirst = d.stateChanges;
  cache.ApplyTranslucent(a, nullptr);
  EXPECT_EQ(d.stateChanges, afterFirst) << "a repeated key sets nothing";
  cache.ApplyTranslucent(b, nullptr);
  EXPECT_EQ(d.stateChanges, afterFirst + 2) << "only the address modes, V and U together";
  EXPECT_EQ(d.States().sampler[0][E_SAMP_ADDRESSU], static_cast<uint32_t>(E_TADDRESS_CLAMP));
  // A new pass forgets the cache: the same key is set again.
  d.SetRenderState(E_RS_ZFUNC, E_CMP_NEVER);
  cache.BeginTranslucent(&d);
  cache.ApplyTranslucent(b, nullptr);
  EXPECT_EQ(d.GetRenderState(E_RS_ZFUNC), IspZFunc(a.ispTsp));
}

// Keys that set the same states are drawn as one device call in key
// order; a key that changes a state starts the next call.  The header of
// the second key differs only in its Gouraud bit, which no state reads.
TEST_F(RenderFrameTest, KeysOfEqualStatesAreOneCall) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0, 6u << 29));
  Feed(Rect(0, 0, 8, 8, 1.0f, 0xFF000001));
  Feed(TBlock{Pcw(4, 0, 1u << 1), 6u << 29, 0, 0, 0, 0, 0, 0});
  Feed(Rect(8, 0, 16, 8, 1.0f, 0xFF000002));
  Feed(Header(0, 1u << 29));  // LESS: sorts first
  Feed(Rect(16, 0, 24, 8, 1.0f, 0xFF000003));
  Feed(EndOfList());
  Feed(Header(4));
  Feed(EndOfList());
  WriteRegister(kStartRender, 1);
  const auto draws = ListDraws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(DrawnVertices(draws[0])[0].colour, 0xFF000003u);
  EXPECT_EQ(DrawnVertices(draws[1])[0].colour, 0xFF000001u);
  EXPECT_EQ(DrawnVertices(draws[2])[0].colour, 0xFF000002u);
  EXPECT_NE(draws[0].call, draws[1].call);
  EXPECT_EQ(draws[1].call, draws[2].call);
  EXPECT_TRUE(draws[1].states == draws[2].states);
  EXPECT_EQ(draws[0].states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_LESS));
}

// Reservations in one buffer, as a table of steps on one CDynamicVB.
TEST_F(RenderFrameTest, ReserveTakesChunksAndDiscardsOnlyOldBuffers) {
  CRecordingDevice d;
  const uint32_t capacity = 0x20000;  // four chunks
  CDynamicVB vb(d.CreateVertexBuffer(capacity * 32, kUsageDynamic, 0x1C4, E_POOL_DEFAULT),
                capacity);
  const uint32_t frame = g_renderFrameNumber;
  struct TStep {
    const char* name;
    uint32_t n;
    bool finishFirst;     // the render's writing ends before the step
    uint32_t frameDelta;  // renders since the buffer was written
    bool ok;
    uint32_t start, used, lockEnd;
    uint32_t lockFlags;  // of the lock the step made (0: none)
  } steps[] = {
      {"fresh buffer", 10, false, 0, true, 0, 10, 0x8000, kLockNoOverwrite | kLockNoSysLock},
      {"inside the chunk", 20, false, 0, true, 10, 30, 0x8000, 0},
      {"chunk used up, room left", 0x7FF0, false, 0, true, 0x8000, 0xFFF0, 0x10000,
       kLockNoOverwrite | kLockNoSysLock},
      {"larger than a chunk", 0x9000, false, 0, true, 0x10000, 0x19000, 0x19000,
       kLockNoOverwrite | kLockNoSysLock},
      {"locked, no room for a chunk", 0x100, false, 0, false, 0x10000, 0x19000, 0x19000, 0},
      {"unlocked, full in this render", 0x100, true, 0, false, 0x19000, 0x19000, 0, 0},
      {"full from an older render: from the start", 0x100, false, 1, true, 0, 0x100, 0x8000,
       kLockDiscard | kLockNoSysLock},
  };
  for (const TStep& s : steps) {
    if (s.finishFirst) vb.Finish();
    g_renderFrameNumber = frame + s.frameDelta;
    const size_t unlocksBefore = d.unlocks.size();
    const bool wasLocked = vb.buffer->Locked();
    EXPECT_EQ(vb.Reserve(s.n), s.ok) << s.name;
    EXPECT_EQ(vb.start, s.start) << s.name;
    EXPECT_EQ(vb.used, s.used) << s.name;
    EXPECT_EQ(vb.lockEnd, s.lockEnd) << s.name;
    if (s.lockFlags) {
      EXPECT_TRUE(vb.buffer->Locked()) << s.name;
      EXPECT_EQ(vb.buffer->LockFlags(), s.lockFlags) << s.name;
      EXPECT_EQ(vb.lockPointer != nullptr, true) << s.name;
      // A new chunk in a locked buffer unlocks the old one first.
      EXPECT_EQ(d.unlocks.size() - unlocksBefore, wasLocked ? 1u : 0u) << s.name;
    }
  }
  g_renderFrameNumber = frame;
  vb.Finish();
  EXPECT_FALSE(vb.buffer->Locked());
  EXPECT_EQ(vb.lockEnd, 0u);
  EXPECT_EQ(vb.used, 0x8000u) << "the rest of the chunk is abandoned";
}

// The pool's first buffer is made with the device, before any render; a
// collector larger than it gets a buffer of its own size; the pool keeps
// the buffers across renders and reuses them.
TEST_F(RenderFrameTest, LargeCollectorGetsItsOwnBuffer) {
  ASSERT_EQ(g_vertexBufferPool.size(), 1u);
  EXPECT_EQ(g_vertexBufferPool[0]->capacity, kVertexBufferVertices);
  std::vector<TBlock> strip;
  const uint32_t n = kVertexBufferVertices + 6;
  for (uint32_t k = 0; k < n; ++k)
    strip.push_back(Vertex(static_cast<float>(k % 600), static_cast<float>(k % 2) * 10, 1.0f,
                           0xFF0000FF, k + 1 == n));
  RenderScene(strip);
  ASSERT_EQ(ListDraws().size(), 1u);
  ASSERT_EQ(g_vertexBufferPool.size(), 2u);
  EXPECT_GE(g_vertexBufferPool[1]->capacity, n);
  EXPECT_EQ(ListDraws()[0].count + 3, g_vertexBufferPool[1]->used - 0);
  const size_t poolAfterFirst = g_vertexBufferPool.size();
  RenderScene(Rect(0, 0, 8, 8, 1.0f, 0xFFFFFFFF));
  EXPECT_EQ(g_vertexBufferPool.size(), poolAfterFirst) << "the second render reuses it";
  EXPECT_EQ(ListDraws().size(), 2u);
}

// Strips of 3, 4 and 5 vertices under one key draw as one strip whose
// non-degenerate triangles are exactly the strips' own, each with its
// winding, and nothing else.
TEST_F(RenderFrameTest, JoinedStripsCoverExactlyTheirTriangles) {
  using TTri = std::array<std::pair<float, float>, 3>;
  // Winding-preserving canonical form: rotate the smallest corner first.
  auto canon = [](TTri t) {
    auto m = std::min_element(t.begin(), t.end()) - t.begin();
    std::rotate(t.begin(), t.begin() + m, t.end());
    return t;
  };
  std::vector<std::vector<std::pair<float, float>>> strips = {
      {{0, 0}, {10, 0}, {0, 10}},
      {{20, 0}, {30, 0}, {20, 10}, {30, 10}},
      {{40, 0}, {50, 0}, {40, 10}, {50, 10}, {40, 20}},
  };
  std::vector<TBlock> blocks;
  std::set<TTri> expected;
  for (const auto& s : strips) {
    for (size_t k = 0; k < s.size(); ++k)
      blocks.push_back(Vertex(s[k].first, s[k].second, 1.0f, 0xFFFFFFFF, k + 1 == s.size()));
    for (size_t k = 0; k + 2 < s.size(); ++k) {
      TTri t = {s[k], s[k + 1], s[k + 2]};
      if (k & 1) std::swap(t[0], t[1]);
      expected.insert(canon(t));
    }
  }
  RenderScene(blocks);
  const auto draws = ListDraws();
  ASSERT_EQ(draws.size(), 1u);
  const std::vector<TScreenVertex> v = DrawnVertices(draws[0]);
  ASSERT_EQ(v.size(), draws[0].count + 2);
  std::set<TTri> drawn;
  for (size_t k = 0; k + 2 < v.size(); ++k) {
    TTri t;
    for (int j = 0; j < 3; ++j) t[j] = {v[k + j].x + 0.5f, v[k + j].y + 0.5f};
    if (k & 1) std::swap(t[0], t[1]);
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;  // degenerate
    EXPECT_TRUE(drawn.insert(canon(t)).second) << "triangle drawn twice at " << k;
  }
  EXPECT_EQ(drawn, expected);
}

// Untextured two-volume vertices are drawn in volume 0's colours.
TEST_F(RenderFrameTest, TwoVolumeVerticesDrawVolumeZero) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(TwoVolumeScene(0xC0000000));
  Feed(EndOfList());
  Feed(Header(4));
  Feed(EndOfList());
  WriteRegister(kStartRender, 1);
  uint32_t packed = 0, intensity = 0;
  for (const TRecordedDraw& d : ListDraws())
    for (const TScreenVertex& v : DrawnVertices(d)) {
      const bool left = v.x < 25;
      EXPECT_EQ(v.colour, left ? kTwoVolumePackedColour : kTwoVolumeIntensityColour)
          << std::hex << v.x;
      ++(left ? packed : intensity);
    }
  EXPECT_GE(packed, 4u);
  EXPECT_GE(intensity, 4u);
}

// A whole render: the clear from ISP_BACKGND_D's raw bits, the passes in
// order with their states, the vertices as collected, the picture
// presented, the marker at FB_W_SOF1 and interrupt 0x002.
TEST_F(RenderFrameTest, RenderDrawsThePassesInOrderAndMarksTheFramebuffer) {
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00010101);  // opaque, translucent, punch-through
  HWRegisters::RawWriteLong(kIspBackgroundDepth, Bits(0.25f));
  HWRegisters::RawWriteLong(kFbWriteStart, 0x200000);
  WriteRegister(kTaListInit, 0x80000000);
  // Translucent first in the stream: the render still draws it last.
  Feed(Header(2, 0, 5u << 29 | 4u << 26 | 3u << 6));
  Feed(Rect(0, 0, 4, 4, 0.5f, 0x80FF0000));
  Feed(EndOfList());
  Feed(Header(0, 6u << 29));
  Feed(Rect(0, 0, 8, 8, 1.0f, 0xFF00FF00));
  Feed(EndOfList());
  Feed(Header(4, 6u << 29 | 1u << 26));
  Feed(Rect(8, 0, 16, 8, 1.0f, 0xFF0000FF));
  Feed(EndOfList());
  ClearStatus0();
  EXPECT_EQ(rec_->presents, 0);
  WriteRegister(kStartRender, 1);

  ASSERT_EQ(rec_->clears.size(), 1u);
  EXPECT_EQ(rec_->clears[0].z, 0.25f);
  EXPECT_EQ(rec_->clears[0].color, 0xFF000000u);
  const auto draws = ListDraws();
  ASSERT_EQ(draws.size(), 3u);
  // Opaque: depth test GREATEREQUAL, writes on, no blending or alpha test.
  EXPECT_EQ(DrawnVertices(draws[0])[0].colour, 0xFF00FF00u);
  EXPECT_EQ(draws[0].states.render[E_RS_ZFUNC], static_cast<uint32_t>(E_CMP_GREATEREQUAL));
  EXPECT_EQ(draws[0].states.render[E_RS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(draws[0].states.render[E_RS_ALPHATESTENABLE], 0u);
  EXPECT_EQ(draws[0].states.render[E_RS_ZENABLE], 1u);
  EXPECT_EQ(draws[0].states.render[E_RS_CLIPPING], 1u);
  // Punch-through: the alpha test on vertex or texel alpha above 0.
  EXPECT_EQ(DrawnVertices(draws[1])[0].colour, 0xFF0000FFu);
  EXPECT_EQ(draws[1].states.render[E_RS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(draws[1].states.render[E_RS_ALPHAFUNC], static_cast<uint32_t>(E_CMP_GREATER));
  EXPECT_EQ(draws[1].states.render[E_RS_ALPHAREF], 0u);
  EXPECT_EQ(draws[1].states.render[E_RS_ZWRITEENABLE], 0u);
  // Translucent: SRCALPHA / INVSRCALPHA, blending on.
  EXPECT_EQ(DrawnVertices(draws[2])[0].colour, 0x80FF0000u);
  EXPECT_EQ(draws[2].states.render[E_RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(draws[2].states.render[E_RS_SRCBLEND], static_cast<uint32_t>(E_BLEND_INVSRCALPHA));
  EXPECT_EQ(draws[2].states.render[E_RS_DESTBLEND], static_cast<uint32_t>(E_BLEND_SRCALPHA));
  EXPECT_EQ(draws[2].states.stage[0][E_TSS_ALPHAOP], static_cast<uint32_t>(E_TOP_MODULATE));
  for (const auto& d : draws) {
    EXPECT_EQ(d.type, E_PT_TRIANGLESTRIP);
    EXPECT_EQ(d.count, 2u) << "a four-vertex strip: two triangles";
    EXPECT_EQ(d.states.fvf, kFvfXyzrhwDiffuseSpecularTex1);
  }
  // The first vertex as collected: pixel centres, depth from 1/w.
  const TScreenVertex v = DrawnVertices(draws[0])[0];
  EXPECT_EQ(v.x, -0.5f);
  EXPECT_EQ(v.y, -0.5f);
  EXPECT_FLOAT_EQ(v.z, 0.49f * 1.0f + 0.01f);
  // No buffer stays locked.
  for (const auto& vb : g_vertexBufferPool) EXPECT_FALSE(vb->buffer->Locked());

  EXPECT_EQ(rec_->presents, 1);
  EXPECT_EQ(Status0() & kRenderDone, kRenderDone);
  uint32_t marker;
  memcpy(&marker, g_vram + 0x200000, 4);
  EXPECT_EQ(marker, kFramebufferMarker);
  EXPECT_EQ(g_taListSetOpen, 0);
  EXPECT_EQ(g_taRenderFlags, 0u);
  EXPECT_EQ(g_taVertexCount, 0u) << "the framebuffer display may take over";
  for (const CDisplayList& l : g_displayLists)
    for (const auto& kv : l.collectors) EXPECT_TRUE(kv.second->vertices.empty());
}

// The edge cases of a render as the guest sees them.
TEST_F(RenderFrameTest, EarlyStartRenderRaisesTheInterruptTwice) {
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  Feed(Rect(0, 0, 8, 8, 1.0f, 0xFFFFFFFF));
  Feed(EndOfList());
  ClearStatus0();
  WriteRegister(kStartRender, 1);
  EXPECT_EQ(Status0(), kRenderDone) << "at once";
  EXPECT_EQ(rec_->presents, 0) << "the render waits for the last list";
  ClearStatus0();
  Feed(Header(4));
  Feed(EndOfList());
  EXPECT_EQ(Status0() & kRenderDone, kRenderDone) << "again after the render";
  EXPECT_EQ(rec_->presents, 1);
  EXPECT_EQ(ListDraws().size(), 1u);
  // A zero write is no STARTRENDER.
  ClearStatus0();
  WriteRegister(kStartRender, 0);
  EXPECT_EQ(Status0(), 0u);
}

TEST_F(RenderFrameTest, DisabledDrawingStillClearsPresentsMarksAndInterrupts) {
  g_drawListsEnabled = 0;
  g_drawListsToggle = 1;
  HWRegisters::RawWriteLong(kFbWriteStart, 0x100);
  ClearStatus0();
  RenderScene(Rect(0, 0, 8, 8, 1.0f, 0xFFFFFFFF));
  EXPECT_TRUE(ListDraws().empty());
  EXPECT_EQ(rec_->clears.size(), 1u);
  EXPECT_EQ(rec_->presents, 1);
  EXPECT_EQ(Status0() & kRenderDone, kRenderDone);
  uint32_t marker;
  memcpy(&marker, g_vram + 0x100, 4);
  EXPECT_EQ(marker, kFramebufferMarker);
  // The toggle flipped drawing back on after the render.
  EXPECT_EQ(g_drawListsEnabled, 1);
  EXPECT_EQ(g_drawListsToggle, 0);
  RenderScene(Rect(0, 0, 8, 8, 1.0f, 0xFFFFFFFF));
  EXPECT_EQ(ListDraws().size(), 1u);
}

// Three collected vertices are no triangle of the strip (the last one is
// never drawn); four make one.
TEST_F(RenderFrameTest, ThreeVertexCollectorIsNotDrawn) {
  RenderScene({Vertex(0, 0, 1, 0xFFFFFFFF), Vertex(8, 0, 1, 0xFFFFFFFF),
               Vertex(0, 8, 1, 0xFFFFFFFF)});
  EXPECT_TRUE(ListDraws().empty());
  RenderScene({Vertex(0, 0, 1, 0xFFFFFFFF), Vertex(8, 0, 1, 0xFFFFFFFF),
               Vertex(0, 8, 1, 0xFFFFFFFF), Vertex(8, 8, 1, 0xFFFFFFFF)});
  ASSERT_EQ(ListDraws().size(), 1u);
  EXPECT_EQ(ListDraws()[0].count, 1u);
}

// A render into texture memory is not presented and leaves the set open.
TEST_F(RenderFrameTest, RenderToTextureMemoryIsNotPresented) {
  HWRegisters::RawWriteLong(kFbWriteStart, 0x1000000);
  ClearStatus0();
  RenderScene(Rect(0, 0, 8, 8, 1.0f, 0xFFFFFFFF));
  EXPECT_EQ(rec_->presents, 0);
  EXPECT_EQ(g_taListSetOpen, 1);
  EXPECT_NE(g_taRenderFlags & E_TA_LISTS_COMPLETE, 0u);
  EXPECT_EQ(Status0() & kRenderDone, kRenderDone);
  EXPECT_EQ(ListDraws().size(), 1u) << "drawn, not shown";
  // The same set once more, still into texture memory.
  HWRegisters::RawWriteLong(kFbWriteStart, 0x1800000);
  WriteRegister(kStartRender, 1);
  EXPECT_EQ(rec_->presents, 0);
  EXPECT_EQ(g_taListSetOpen, 1);
}

// Without a device the guest still gets its interrupt and marker, and the
// lists are emptied for the next set.
TEST_F(RenderFrameTest, NoDeviceStillInterruptsAndMarks) {
  DestroyRenderDevice();
  HWRegisters::RawWriteLong(kFbWriteStart, 0x40);
  ClearStatus0();
  const uint32_t frame = g_renderFrameNumber;
  RenderScene(Rect(0, 0, 8, 8, 1.0f, 0xFFFFFFFF));
  EXPECT_EQ(Status0() & kRenderDone, kRenderDone);
  uint32_t marker;
  memcpy(&marker, g_vram + 0x40, 4);
  EXPECT_EQ(marker, kFramebufferMarker);
  EXPECT_EQ(g_renderFrameNumber, frame + 1);
  EXPECT_EQ(g_taListSetOpen, 0);
  EXPECT_EQ(g_taCollectedVertices, 0u);
}

// The punch-through pass takes its alpha operation from its own key, not
// from the last translucent batch of the frame before.
TEST_F(RenderFrameTest, PunchThroughAlphaDoesNotDependOnThePreviousFrame) {
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00010101);
  WriteRegister(kTaListInit, 0x80000000);
  Feed(Header(0));
  Feed(EndOfList());
  Feed(Header(4));
  Feed(EndOfList());
  Feed(Header(2, 0, 4u << 29 | 5u << 26 | 2u << 6));  // SELECTARG2 alpha
  Feed(Rect(0, 0, 8, 8, 1.0f, 0x00FFFFFF));
  Feed(EndOfList());
  WriteRegister(kStartRender, 1);
  ASSERT_EQ(ListDraws().back().states.stage[0][E_TSS_ALPHAOP],
            static_cast<uint32_t>(E_TOP_SELECTARG2));
  rec_->draws.clear();
  HWRegisters::RawWriteLong(kTaAllocCtrl, 0x00010001);
  RenderScene({}, Rect(0, 0, 8, 8, 1.0f, 0x00FFFFFF));
  ASSERT_EQ(ListDraws().size(), 1u);
  EXPECT_EQ(ListDraws()[0].states.stage[0][E_TSS_ALPHAOP],
            static_cast<uint32_t>(E_TOP_SELECTARG1));
}

// The background plane: skip 1 a flat rectangle over the vertices' bounds;
// skip 2 nothing; an object that is not wholly in video RAM (or has no
// word before it) nothing; the depth clear happens in every case.
TEST_F(RenderFrameTest, BackgroundPlaneDrawsOnlyWholeObjects) {
  auto put = [this](uint32_t offset, std::vector<uint32_t> words) {
    memcpy(g_vram + offset, words.data(), 4 * words.size());
  };
  const std::vector<uint32_t> flat = {
      0, 0, 0,  // ISP/TSP, TSP, TCW
      Bits(100), Bits(50), Bits(0.5f), 0xFF102030,  // A
      Bits(300), Bits(60), Bits(0.5f), 0xFF000000,  // B
      Bits(120), Bits(200), Bits(0.5f), 0xFF000000};  // C
  struct TRow {
    const char* name;
    uint32_t offset, skip;
    bool drawn;
  } rows[] = {
      {"skip 1", 0x1000, 1, true},
      {"skip 2", 0x1000, 2, false},
      {"skip 0", 0x1000, 0, false},
      {"at offset 0: no word before it", 0, 1, false},
      {"ends at the end of video RAM", kVramSize - 4 * 15, 1, true},
      {"runs past the end", kVramSize - 4 * 14, 1, false},
  };
  for (const TRow& r : rows) {
    put(r.offset, flat);
    HWRegisters::RawWriteLong(kParamBase, 0);
    HWRegisters::RawWriteLong(kIspBackgroundTag, r.skip << 24 | (r.offset / 4) << 3);
    rec_->draws.clear();
    rec_->clears.clear();
    RenderScene({});
    EXPECT_EQ(rec_->clears.size(), 1u) << r.name;
    const auto bg = MemoryDraws();
    if (!r.drawn) {
      EXPECT_TRUE(bg.empty()) << r.name;
      continue;
    }
    ASSERT_EQ(bg.size(), 1u) << r.name;
    struct TRectVertex { float x, y, z, rhw; uint32_t colour; float u, v; } v[4];
    memcpy(v, bg[0].vertices.data(), sizeof v);
    EXPECT_EQ(v[0].x, 300.0f) << r.name;  // right top
    EXPECT_EQ(v[0].y, 50.0f) << r.name;
    EXPECT_EQ(v[3].x, 100.0f) << r.name;  // left bottom
    EXPECT_EQ(v[3].y, 200.0f) << r.name;
    EXPECT_EQ(v[0].colour, 0xFF102030u) << r.name;
    EXPECT_EQ(v[1].z, 0.5f) << r.name;
    EXPECT_EQ(bg[0].states.render[E_RS_ZENABLE], 0u) << r.name;
    EXPECT_EQ(bg[0].states.render[E_RS_CULLMODE], static_cast<uint32_t>(E_CULL_NONE));
    EXPECT_EQ(bg[0].states.texture, nullptr) << r.name;
    memset(g_vram + r.offset, 0, 4 * flat.size());
  }
}

}  // namespace
