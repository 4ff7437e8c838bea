// The length of an emulated frame, in video lines and in SH-4 cycles.  The
// CPU's time base ends a frame after kFrameCycles; the raster derives its
// line from the same count.
#pragma once
#include <cstdint>

constexpr uint32_t kRasterLines = 524;
constexpr uint32_t kFrameCycles = 1800000;
