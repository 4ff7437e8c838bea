// The PowerVR's registers in the system-bus register block (physical
// addresses): the core's identity and controls, the framebuffer, the
// texture unit and the tile accelerator.  The raster registers the bus's
// interrupt timing keeps (memory/asic_interrupts.h), the YUV converter's
// registers the channel-2 DMA feeds (memory/system_bus_dma.h) and the palette
// RAM (HWRegisters::PaletteRamPointer) belong to the memory layer, which
// cannot see this header.
#pragma once
#include <cstdint>

enum : uint32_t {
  kPvrId = 0x5F8000,        // reads 0x17FD11DB
  kPvrRevision = 0x5F8004,  // reads 0x11
  kSoftReset = 0x5F8008,    // bit 0: the tile accelerator
  kStartRender = 0x5F8014,  // non-zero: render the received list set
  kParamBase = 0x5F8020,    // bits 20-23: the parameter buffer's megabyte
  kFbReadCtrl = 0x5F8044,   // bit 0 display on, bits 2-3 pixel depth
  kFbReadStart = 0x5F8050,  // the displayed framebuffer's video-RAM offset
  kFbReadSize = 0x5F805C,   // bits 0-9 row words - 1, 10-19 lines - 1, 20-29 modulo
  kFbWriteStart = 0x5F8060,  // where the next render goes (FB_W_SOF1)
  kIspBackgroundDepth = 0x5F8088,  // the background plane's depth (a float)
  kIspBackgroundTag = 0x5F808C,    // the background plane's object in the parameter buffer
  kSpgControl = 0x5F80D0,          // bit 4: interlace
  kTextControl = 0x5F80E4,         // bits 0-4: the stride of strided textures
  kPaletteRamControl = 0x5F8108,   // bits 0-1: palette entry format
  kTaObjectListBase = 0x5F8124,    // TA_OL_BASE
  kTaParameterBase = 0x5F8128,     // TA_ISP_BASE
  kTaObjectListPointer = 0x5F8134,  // the object list's next entry (read)
  kTaParameterPointer = 0x5F8138,   // the parameter buffer's next byte (read)
  kTaAllocCtrl = 0x5F8140,  // which list types the set holds, two bits each
  kTaListInit = 0x5F8144,   // bit 31: open a new list set; reads 0
  kTaListCont = 0x5F8160,   // continue the list set
};
