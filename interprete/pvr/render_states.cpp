/*
 * Decodes the ISP/TSP and TSP words into device state values by shifting out each bit field and,
 * for indexed fields, reading one of the tables below. The Apply functions push the TSP word's
 * addressing and filtering to sampler 0. PrepareRenderStates steps one TDeviceStates through every
 * combination and hands each to the device.
 */
#include "pvr/render_states.h"

namespace {

// Indexed by bits 28-27: values 0 and 1 both disable culling, while 2 and 3 cull counter-clockwise
// and clockwise.
const uint32_t kCullModes[4] = {E_CULL_NONE, E_CULL_NONE, E_CULL_CCW, E_CULL_CW};
const uint32_t kSrcBlends[8] = {E_BLEND_ZERO,     E_BLEND_ONE,         E_BLEND_DESTCOLOR,
                                E_BLEND_INVDESTCOLOR, E_BLEND_SRCALPHA, E_BLEND_INVSRCALPHA,
                                E_BLEND_DESTALPHA, E_BLEND_INVDESTALPHA};
const uint32_t kDestBlends[8] = {E_BLEND_ZERO,     E_BLEND_ONE,         E_BLEND_SRCCOLOR,
                                 E_BLEND_INVSRCCOLOR, E_BLEND_SRCALPHA, E_BLEND_INVSRCALPHA,
                                 E_BLEND_DESTALPHA, E_BLEND_INVDESTALPHA};
// Decal, modulate, decal with alpha, modulate with alpha.
const uint32_t kColorOps[4] = {E_TOP_SELECTARG1, E_TOP_MODULATE, E_TOP_BLENDDIFFUSEALPHA,
                               E_TOP_MODULATE};
const uint32_t kAlphaOps[4] = {E_TOP_SELECTARG1, E_TOP_SELECTARG1, E_TOP_SELECTARG2,
                               E_TOP_MODULATE};
// Index flip + 2 * clamp.
const uint32_t kAddressModes[4] = {E_TADDRESS_WRAP, E_TADDRESS_MIRROR, E_TADDRESS_CLAMP,
                                   E_TADDRESS_CLAMP};

}  // namespace

// Adds the three-bit mode to E_CMP_NEVER, so mode m yields the value m steps after it; for
// example, mode 4 gives E_CMP_NEVER + 4.
uint32_t IspZFunc(uint32_t isp) { return E_CMP_NEVER + (isp >> 29); }
uint32_t IspCullMode(uint32_t isp) { return kCullModes[(isp >> 27) & 3]; }
// Inverted: a set bit returns 0, which turns depth writes off.
uint32_t IspZWrite(uint32_t isp) { return ((isp >> 26) & 1) ? 0 : 1; }
uint32_t IspSpecular(uint32_t isp) { return (isp >> 24) & 1; }
uint32_t TspSrcBlend(uint32_t tsp) { return kSrcBlends[tsp >> 29]; }
uint32_t TspDestBlend(uint32_t tsp) { return kDestBlends[(tsp >> 26) & 7]; }
uint32_t TspColorOp(uint32_t tsp) { return kColorOps[(tsp >> 6) & 3]; }
uint32_t TspAlphaOp(uint32_t tsp) { return kAlphaOps[(tsp >> 6) & 3]; }
// The index is flip plus twice clamp. Flip alone gives 1 (mirror), and a set clamp bit gives 2 or
// 3, both clamp, so clamp wins over flip.
uint32_t TspAddressU(uint32_t tsp) {
  return kAddressModes[((tsp >> 18) & 1) + 2 * ((tsp >> 16) & 1)];
}
uint32_t TspAddressV(uint32_t tsp) {
  return kAddressModes[((tsp >> 17) & 1) + 2 * ((tsp >> 15) & 1)];
}

void ApplyTspAddressing(CGraphicsDevice* device, uint32_t tsp) {
  device->SetSamplerState(0, E_SAMP_ADDRESSV, TspAddressV(tsp));
  device->SetSamplerState(0, E_SAMP_ADDRESSU, TspAddressU(tsp));
}

void ApplyTspFilter(CGraphicsDevice* device, uint32_t tsp) {
  const bool point = TspFilterBits(tsp) == 0;
  device->SetSamplerState(0, E_SAMP_MINFILTER, point ? E_TEXF_POINT : E_TEXF_LINEAR);
  device->SetSamplerState(0, E_SAMP_MAGFILTER, point ? E_TEXF_POINT : E_TEXF_LINEAR);
  device->SetSamplerState(0, E_SAMP_MIPFILTER, point ? E_TEXF_NONE : E_TEXF_LINEAR);
}

void PrepareRenderStates(CGraphicsDevice* device) {
  TDeviceStates s;
  uint32_t* t = s.stage[0];
  t[E_TSS_COLORARG1] = t[E_TSS_ALPHAARG1] = E_TA_TEXTURE;
  t[E_TSS_COLORARG2] = t[E_TSS_ALPHAARG2] = E_TA_DIFFUSE;
  // Four shading values times two specular times two alpha-test settings make 16 combinations.
  // Each is prepared twice, and one more follows for the text.
  for (uint32_t shading = 0; shading < 4; ++shading) {
    // Shifting the loop index into bits 7-6 builds a TSP word that TspColorOp and TspAlphaOp
    // decode back to this same instruction.
    t[E_TSS_COLOROP] = TspColorOp(shading << 6);
    t[E_TSS_ALPHAOP] = TspAlphaOp(shading << 6);
    for (uint32_t specular = 0; specular < 2; ++specular) {
      s.render[E_RS_SPECULARENABLE] = specular;
      // Punch-through: alpha above 0.
      for (uint32_t alphaTest = 0; alphaTest < 2; ++alphaTest) {
        s.render[E_RS_ALPHATESTENABLE] = alphaTest;
        s.render[E_RS_ALPHAFUNC] = E_CMP_GREATER;
        device->PrepareStates(s, true);
        device->PrepareStates(s, false);
      }
    }
  }
  // The overlay text: texel alpha times the colour's, tested against 8.
  s.render[E_RS_SPECULARENABLE] = 0;
  s.render[E_RS_ALPHATESTENABLE] = 1;
  s.render[E_RS_ALPHAFUNC] = E_CMP_GREATEREQUAL;
  t[E_TSS_COLOROP] = t[E_TSS_ALPHAOP] = E_TOP_MODULATE;
  device->PrepareStates(s, true);
}
