// The vertex buffers a render uploads its collectors into: a pool of
// dynamic buffers, each filled front to back across renders in locked
// chunks, and restarted from its start (discarding) only when it is full
// and the render in progress has not written it.  Counts are vertices of
// 32 bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics_device.h"

class CStripAccumulator;

// Vertices of a new buffer, and the least a lock takes.
constexpr uint32_t kVertexBufferVertices = 0x40000;
constexpr uint32_t kVertexBufferChunk = 0x8000;

class CDynamicVB {
 public:
  explicit CDynamicVB(CDeviceVertexBuffer* b, uint32_t vertices);
  std::unique_ptr<CDeviceVertexBuffer> buffer;
  uint32_t frame = 0;     // g_renderFrameNumber when last written
  uint32_t capacity = 0;
  uint32_t used = 0;      // first free vertex
  uint32_t start = 0;     // first vertex of the last reservation
  uint32_t lockEnd = 0;   // end of the locked range, 0 when not locked
  uint8_t* lockPointer = nullptr;  // where the next vertex goes while locked

  // Reserves n vertices at `start`, locking a new chunk when the locked one
  // has no room.  False when the buffer cannot take them this render (or
  // the lock fails).
  bool Reserve(uint32_t n);
  // Ends the render's writing: the rest of the locked chunk is abandoned.
  void Finish();

 private:
  bool LockRange(uint32_t first, uint32_t count, uint32_t flags);
};

// In pool order: a buffer that takes a reservation goes to the back.
extern std::vector<std::unique_ptr<CDynamicVB>> g_vertexBufferPool;

// Appends a new buffer of `vertices` to the pool; null when the device
// cannot make it.
CDynamicVB* AddVertexBuffer(CGraphicsDevice* device, uint32_t vertices);

// Copies the collector's vertices but the last into a buffer (`previous`
// first, then the pool in order, then a new buffer of at least
// kVertexBufferVertices) and returns it, with the first vertex in `start`
// and the vertices reserved in `reserved`; null when no buffer could take
// them.
CDynamicVB* UploadAccumulator(const CStripAccumulator& a, CDynamicVB* previous,
                              CGraphicsDevice* device, uint32_t* start, uint32_t* reserved);

// Drops every buffer (before their device goes).
void ReleaseVertexBufferPool();
