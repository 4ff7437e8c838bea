/*
 * Truncates SDL's 64-bit millisecond ticks to 32 bits, so the count wraps after 2^32 ms, about
 * 49.7 days.
 */
#include "platform/host_clock.h"

#include <SDL.h>

uint32_t HostMilliseconds() { return static_cast<uint32_t>(SDL_GetTicks64()); }
