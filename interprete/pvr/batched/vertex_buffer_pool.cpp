/*
 * Uploads the collectors' strips into a pool of dynamic vertex buffers for each render. Each
 * CDynamicVB keeps one locked chunk: start is the latest reservation, used the end of what is
 * reserved, and lockEnd the end of the lock (0 when unlocked). Reserve grows inside the lock, then
 * locks the next chunk without overwriting, and wraps to 0 with a discard only if the buffer was
 * not used this frame. UploadAccumulator tries the previous buffer, then the others, then makes a
 * new one; Finish must unlock a buffer before it is drawn from.
 */
#include "pvr/batched/vertex_buffer_pool.h"

#include <algorithm>
#include <cstring>

#include "pvr/batched/display_list.h"

std::vector<std::unique_ptr<CDynamicVB>> g_vertexBufferPool;

namespace {

constexpr uint32_t kVertexBytes = sizeof(TScreenVertex);

}  // namespace

CDynamicVB::CDynamicVB(CDeviceVertexBuffer* b, uint32_t vertices)
    : buffer(b), frame(g_renderFrameNumber), capacity(vertices) {}

bool CDynamicVB::LockRange(uint32_t first, uint32_t count, uint32_t flags) {
  void* p = nullptr;
  if (!buffer->Lock(first * kVertexBytes, count * kVertexBytes, &p, flags) || !p) {
    lockEnd = 0;
    lockPointer = nullptr;
    return false;
  }
  lockPointer = static_cast<uint8_t*>(p);
  return true;
}

bool CDynamicVB::Reserve(uint32_t n) {
  // Fits the open lock: with lockEnd 4096, used 4000 and n 50, start becomes 4000 and used 4050.
  if (lockEnd > used && lockEnd - used >= n) {
    start = used;
    used += n;
    return true;
  }
  const uint32_t chunk = std::max(n, kVertexBufferChunk);
  // The open lock is too small, so it is released and the chunk right after it is locked.
  if (lockEnd != 0) {
    if (capacity - lockEnd < chunk) return false;
    start = lockEnd;
    lockEnd = start + chunk;
    used = start + n;
    buffer->Unlock();
    return LockRange(start, chunk, kLockNoOverwrite | kLockNoSysLock);
  }
  if (capacity >= used && capacity - used >= chunk) {
    start = used;
    used = start + n;
    lockEnd = start + chunk;
    return LockRange(start, chunk, kLockNoOverwrite | kLockNoSysLock);
  }
  // Wrapping discards the contents, which this frame's batches may still draw from.
  if (frame == g_renderFrameNumber || capacity < chunk) return false;
  start = 0;
  used = n;
  lockEnd = chunk;
  return LockRange(0, chunk, kLockDiscard | kLockNoSysLock);
}

void CDynamicVB::Finish() {
  if (lockEnd == 0) return;
  // The reserved but unwritten tail of the chunk is skipped; the next reservation begins after it.
  used = start = lockEnd;
  buffer->Unlock();
  lockPointer = nullptr;
  lockEnd = 0;
}

CDynamicVB* AddVertexBuffer(CGraphicsDevice* device, uint32_t vertices) {
  CDeviceVertexBuffer* b = device->CreateVertexBuffer(
      vertices * kVertexBytes, kUsageDynamic | kUsageWriteOnly, kFvfXyzrhwDiffuseSpecularTex1,
      E_POOL_DEFAULT);
  if (!b) return nullptr;
  g_vertexBufferPool.emplace_back(new CDynamicVB(b, vertices));
  return g_vertexBufferPool.back().get();
}

CDynamicVB* UploadAccumulator(const CStripAccumulator& a, CDynamicVB* previous,
                              CGraphicsDevice* device, uint32_t* start, uint32_t* reserved) {
  const uint32_t n = static_cast<uint32_t>(a.vertices.size());
  CDynamicVB* vb = nullptr;
  if (previous && previous->Reserve(n)) {
    vb = previous;
  } else {
    for (size_t i = 0; i < g_vertexBufferPool.size(); ++i) {
      if (g_vertexBufferPool[i].get() == previous || !g_vertexBufferPool[i]->Reserve(n))
        continue;
      // The chosen buffer moves to the end of the pool, so the most recently used one is last.
      std::unique_ptr<CDynamicVB> moved = std::move(g_vertexBufferPool[i]);
      g_vertexBufferPool.erase(g_vertexBufferPool.begin() + i);
      g_vertexBufferPool.push_back(std::move(moved));
      vb = g_vertexBufferPool.back().get();
      break;
    }
  }
  if (!vb) {
    vb = AddVertexBuffer(device, std::max(n, kVertexBufferVertices));
    if (!vb || !vb->Reserve(n)) return nullptr;
  }
  vb->frame = g_renderFrameNumber;
  // Only n - 1 vertices are copied while n slots are taken; the caller draws n - 3 triangles,
  // which reach vertex n - 2.
  if (n > 1) memcpy(vb->lockPointer, a.vertices.data(), (n - 1) * kVertexBytes);
  vb->lockPointer += n * kVertexBytes;
  *start = vb->start;
  *reserved = n;
  return vb;
}

void ReleaseVertexBufferPool() { g_vertexBufferPool.clear(); }
