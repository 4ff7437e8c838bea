#include "sh4/sh4_intc.h"

CSh4Intc g_sh4Intc = {0, 0, 0, 0, 0xDA74};

void CSh4Intc::Reset() {
  icr = 0;
  ipra = 0;
  iprb = 0;
  iprc = 0;
  iprd = 0xDA74;
}

uint32_t CSh4Intc::GetPriority(uint32_t code) const {
  // External interrupt lines: the code encodes the level, 0x200 being 15
  // and each step of 0x20 one level lower.
  if (code >= 0x200 && code <= 0x3C0) return 15 - ((code - 0x200) >> 5);
  switch (code) {
    case 0x400: return (ipra >> 12) & 15;  // timer channel 0 underflow
    case 0x420: return (ipra >> 8) & 15;   // timer channel 1
    case 0x440: return (ipra >> 4) & 15;   // timer channel 2
  }
  // DMA controller, end of transfer on channels 0-3: one field for all.
  if (code >= 0x640 && code <= 0x6A0) return (iprc >> 8) & 15;
  return 0;
}
