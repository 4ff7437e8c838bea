// The tile accelerator's ISP/TSP instruction word and TSP word turned into
// the device's states: depth compare, culling, depth writes, specular,
// blending, the texture stage's operations, addressing and filtering.
// Both renderer back ends and the background plane draw with these tables.
//
// With the depth mapping of the collected vertices (a larger 1/w is nearer
// and gives a larger depth), the compare functions keep the hardware's
// meaning of each depth mode.
#pragma once
#include <cstdint>

#include "platform/graphics_device.h"

// ISP/TSP word (the header's word 1).
uint32_t IspZFunc(uint32_t isp);      // bits 31-29
uint32_t IspCullMode(uint32_t isp);   // bits 28-27
uint32_t IspZWrite(uint32_t isp);     // bit 26 (set: no depth writes)
uint32_t IspSpecular(uint32_t isp);   // bit 24
// TSP word (the header's word 2).
uint32_t TspSrcBlend(uint32_t tsp);   // bits 31-29
uint32_t TspDestBlend(uint32_t tsp);  // bits 28-26
uint32_t TspColorOp(uint32_t tsp);    // bits 7-6, the shading instruction
uint32_t TspAlphaOp(uint32_t tsp);    // bits 7-6
uint32_t TspAddressU(uint32_t tsp);   // bit 18 flip, bit 16 clamp
uint32_t TspAddressV(uint32_t tsp);   // bit 17 flip, bit 15 clamp
// The four address bits and the three filter bits: what the sampler
// states depend on.
inline uint32_t TspAddressBits(uint32_t tsp) { return (tsp >> 15) & 0xF; }
inline uint32_t TspFilterBits(uint32_t tsp) { return (tsp >> 12) & 7; }

// Sets sampler 0's address modes from the TSP word.
void ApplyTspAddressing(CGraphicsDevice* device, uint32_t tsp);
// Sets sampler 0's filters: all zero point sampling without mipmaps,
// otherwise linear everywhere.
void ApplyTspFilter(CGraphicsDevice* device, uint32_t tsp);

// Readies on the device the stage and test states the renderers, the
// framebuffer display and the overlay text draw with (every shading
// instruction, with and without texture, specular and the punch-through
// alpha test), so that no render waits for them.
void PrepareRenderStates(CGraphicsDevice* device);
