// The emulated machine: the CPU, the guest memories and page tables, and the
// devices around them, built in one order for a configuration and taken
// apart again.
//
// The program's boot fills a TMachineConfig from its options and calls
// BuildMachine; test fixtures call the same two functions with the parts
// their test needs.  Only one machine exists at a time: the devices are the
// process's globals (g_sh4, g_arm7, g_renderDevice, g_drive, the bus hooks).
#pragma once
#include <cstdint>

#include "platform/gl_device.h"

class CDrive;
class CGraphicsDevice;

// Which engine runs guest code: the interpreter's RunSlice only, or the
// recompiler as well (built for the machine's CPU).
enum TMachineEngine {
  E_ENGINE_INTERPRETER,
  E_ENGINE_RECOMPILER,
};

// The parts of the machine beyond the CPU and the memories (bits).
enum TMachinePart : uint32_t {
  // The tile accelerator's registers and input, the renderer on the render
  // device, the directly written framebuffer and the YUV converter.
  E_PART_RENDERER = 1u << 0,
  // The write watches on texture memory and the fault handler that resolves
  // them (the texture cache sees guest writes through them).
  E_PART_WRITE_WATCH = 1u << 1,
  // The GD-ROM drive on the disc source `disc`.
  E_PART_GDROM = 1u << 2,
  // The sound processor (ARM7) and the sound chip with its host output.
  E_PART_SOUND = 1u << 3,
  // The Maple bus's DMA.
  E_PART_MAPLE = 1u << 4,
};
constexpr uint32_t kMachineAllParts =
    E_PART_RENDERER | E_PART_WRITE_WATCH | E_PART_GDROM | E_PART_SOUND | E_PART_MAPLE;

struct TMachineConfig {
  TMachineEngine engine = E_ENGINE_INTERPRETER;
  uint32_t parts = kMachineAllParts;
  // The disc source the drive reads (null: no drive, the drive reports no
  // disc).  Opened by the caller before the build: the build's first
  // drive-status poll sees the disc.
  CDrive* disc = nullptr;
  // The program runs without the system ROM: its system calls are emulated.
  bool systemCalls = false;
  // The render device (with E_PART_RENDERER): on `graphicsDevice` when
  // given (tests; the render device owns it from then on), else on the
  // window's OpenGL context.  A machine whose device cannot be made still
  // runs: its renderer raises its interrupts without drawing.
  CGraphicsDevice* graphicsDevice = nullptr;
  TPresentWindow window;
};

// Builds the machine for `config`: guest memories cleared and reloaded from
// the working directory's image files, the CPU reset (pc 0xA0000000, and
// the guest's SSE control word loaded: the caller gives the host its own
// back), every part wired.  A machine already built is taken apart first.  Failures are
// fatal (a message, then the program ends).
void BuildMachine(const TMachineConfig& config);

// Takes the built machine apart: the sound output stopped, the render
// device, the recompiler's code, the CPU and the ARM7 the build made are
// gone, the bus hooks and the disc source are cleared, the system calls'
// state is empty.  The next BuildMachine then builds the same machine again.
// The guest memories stay allocated (the next build clears them), and the
// devices' register registrations stay (registering again is a no-op).
// Does nothing when no machine is built.
void ResetMachine();

// The frame ticks of the drive's status and of the host's input (frame
// ticks: machine_ticks.h): each polls on the frames the frame count picks
// (RunFrameTicks counts the frame first), the drive on 64 consecutive
// frames of every 128, input on 4 of every 8.
void DriveStatusFrameTick();
void InputFrameTick();

// True between BuildMachine and ResetMachine.
bool MachineBuilt();

// The renderer's part of the build alone, for the renderer's tests on a
// partial machine (their own video RAM, no CPU): the tile accelerator's
// registers, a render device on `device` (which it owns from then on) and
// the renderer reset onto it.  0 when the device was made, else 1.
int BuildRenderer(CGraphicsDevice* device);
