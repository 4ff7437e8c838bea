// Little-endian values in host memory at any alignment, as the guest
// memories and the register stores hold them (x86 is little-endian too).
#pragma once
#include <cstdint>
#include <cstring>

inline uint32_t LoadHost8(const void* p) { return *static_cast<const uint8_t*>(p); }
inline uint32_t LoadHost16(const void* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
inline uint32_t LoadHost32(const void* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void StoreHost8(void* p, uint32_t v) { *static_cast<uint8_t*>(p) = static_cast<uint8_t>(v); }
inline void StoreHost16(void* p, uint32_t v) {
  uint16_t h = static_cast<uint16_t>(v);
  memcpy(p, &h, 2);
}
inline void StoreHost32(void* p, uint32_t v) { memcpy(p, &v, 4); }
