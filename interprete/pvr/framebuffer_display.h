// The directly written framebuffer: a guest that draws with the CPU into
// video RAM, with the display enabled and no tile-accelerator use for 8
// frames, has its framebuffer copied into a 640 x 480 texture and stretched
// over the whole picture.  A framebuffer the renderer produced carries
// kFramebufferMarker in its first word and is never taken for one.
#pragma once
#include <cstdint>

class CGraphicsDevice;
class CDeviceTexture;

// Written by every render at the start of its framebuffer.
constexpr uint32_t kFramebufferMarker = 0xABCDEFAB;

// The CPU's frame count at the last render.
extern uint32_t g_lastRenderFrame;

// The two framebuffer textures (640 x 480): R5G6B5 for the 16-bit depths,
// A8R8G8B8 for the others.  Null without a device.
CDeviceTexture* FramebufferTexture16();
CDeviceTexture* FramebufferTexture32();
// Makes both on `device` (null: none), releasing the old ones.
void CreateFramebufferTextures(CGraphicsDevice* device);
void ReleaseFramebufferTextures();

// Writes the marker at FB_W_SOF1 in video RAM (nothing when that is not
// video RAM).
void WriteFramebufferMarker();

// Once per frame, at line 522: shows the framebuffer when the guest wrote
// it directly (see above).
void CheckFramebufferDisplay();
// Copies the displayed framebuffer into its texture and draws and presents
// it.  Nothing when FB_R_SOF1 is not in video RAM or there is no device.
void ShowFramebuffer();
