// What the GD-ROM reader guest program (guest/gdrom/gdrom_read.c) reports
// for a disc whose lead-out is the image's sector count: drive ready, the
// table of contents, and the image's own checksum for the PIO, the direct
// DMA and the staged DMA read.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

inline uint32_t GdromReadSum(const uint8_t* p, size_t bytes) {
  uint32_t s = 0;
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t w;
    memcpy(&w, p + i, 4);
    s = s * 31 + w;
  }
  return s;
}

inline std::vector<uint32_t> GdromReadReport(const std::vector<uint8_t>& image) {
  const uint32_t sectors = static_cast<uint32_t>(image.size() / 2048);
  const uint32_t bytes = sectors * 2048;
  const uint32_t sum = GdromReadSum(image.data(), bytes);
  const uint32_t leadOut = 0x41 | (sectors >> 16 & 0xFF) << 8 | (sectors >> 8 & 0xFF) << 16 |
                           (sectors & 0xFF) << 24;
  return {0x11, 408, 0x96000041, leadOut, sectors, sum, 1, sum, (bytes + 0x17FF) / 0x1800, sum, 0,
          0x50};
}
