// Consecutive triangle strips drawn with the same states, gathered and sent
// to the device as one call (which a device may pass on as one draw).  The
// order of the strips is kept.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics_device.h"

class CDrawRun {
 public:
  // A strip of `primitives` triangles from vertex `start` of stream 0.
  void Add(uint32_t start, uint32_t primitives) {
    m_starts.push_back(start);
    m_counts.push_back(primitives);
  }
  // Draws what was added, with the device's current states and stream, and
  // starts a new run.
  void Flush(CGraphicsDevice* device);

 private:
  std::vector<uint32_t> m_starts;
  std::vector<uint32_t> m_counts;
};
