// The renderer back end's entry points.  A build holds exactly one back
// end (the batched one in the first configuration, the strip-array one in
// the second and third); both take these calls from the same callers: the
// store queues and channel-2 DMA (TaWriteBlock), the list-set registers and
// the machine's reset.
#pragma once
#include <cstdint>

#include "pvr/ta_parameters.h"

// One parameter block (8 words).
void TaWriteBlock(const uint32_t block[kTaBlockWords]);
// TA_LIST_INIT: a new list set.
void TaListInit();
// TA_LIST_CONT: further lists of the open set (a new set when none is open).
void TaListCont();
// SOFTRESET: the input forgets the set and any half-received parameter.
void TaSoftReset();

// STARTRENDER written with a non-zero value: renders now when every
// expected list has ended; otherwise raises the end-of-render interrupt at
// once and leaves the render to the end of the last list.
void TaStartRender();
// The render.  Without a device nothing is drawn, but the counters
// advance, the marker is written and the interrupt is raised all the same,
// so a guest that waits for it runs on.
void RenderFrame();
// The renderer's time, shared by both back ends.  A render starts once the
// render before it has ended in emulated time (RenderCycles after its
// start); a guest that starts one sooner keeps the CPU waiting for it, as it
// waits for a bulk transfer's bus (CpuWaitForBus), so a guest that renders
// in a loop fits a bounded number of renders into a frame, and a guest that
// renders once a frame never waits.  The render itself, its picture and its
// interrupt come at once.
//
// TaRenderBegin, before the render's host work: false when the renderer is
// behind by more than a few frames of renders, which only many renders
// inside one store reach (a DMA of list ends into texture memory, the CPU
// waiting for none of them): such a render is not drawn on the host, and
// costs no time; its marker and interrupt come as for any other.  So one
// store draws a bounded number of renders.
bool TaRenderBegin();
// The end of every render, whichever back end made it: the marker, the
// end-of-render interrupt, the debugger's display-list toggle, and, for a
// render TaRenderBegin let draw, its time (RenderCycles of the
// `sceneVertices` the back end held for it, drawn on a device or not).
void TaRenderDone(uint32_t sceneVertices);
// The renderer idle, at the machine's reset (both back ends' ResetRenderer).
void TaResetRenderTime();
// The CPU cycles a render of `sceneVertices` vertices takes the hardware:
// shading the whole 640 x 480 screen once (the background plane covers it)
// at the texture and shading unit's 100 Mpixels a second, plus the
// vertices at the accelerator's 7 M a second.
uint32_t RenderCycles(uint32_t sceneVertices);
// The machine's reset: the texture cache on the current device, the input's
// list state, the framebuffer textures and the back end's lists.
void ResetRenderer();

// 1: the lists are uploaded and drawn (the debugger's toggle clears it).
extern uint8_t g_drawListsEnabled;
// Set by the debugger: g_drawListsEnabled flips after the next render.
extern uint8_t g_drawListsToggle;

// Takes the PowerVR's registers with behaviour among the system-bus
// registers (pvr/pvr_registers.h): the identity and revision reads, the
// list-set controls SOFTRESET (bit 0), STARTRENDER (non-zero), TA_LIST_INIT
// (bit 31; reads 0) and TA_LIST_CONT, with the pointer registers and the
// input's reset (TaRegisterInputRegisters); every later reset of the
// register block resets the renderer.  Called when the machine is built.
void TaRegisterRegisters();
