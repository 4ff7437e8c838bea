// A set of general registers as text, for test messages and expectations:
// bit r of the mask is Rr; "r0,r4,r15", or "-" for none.
#pragma once
#include <cstdint>
#include <string>

inline std::string RegText(uint32_t mask) {
  std::string s;
  for (int r = 0; r < 16; ++r)
    if ((mask >> r) & 1) s += (s.empty() ? "r" : ",r") + std::to_string(r);
  return s.empty() ? "-" : s;
}
