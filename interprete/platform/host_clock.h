// The host's millisecond clock.
#pragma once
#include <cstdint>

// Milliseconds since the program started, as an unsigned count that wraps:
// callers take differences with unsigned arithmetic.
uint32_t HostMilliseconds();
