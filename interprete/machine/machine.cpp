#include "machine/machine.h"

#include <cstdint>

#include "cd_rom/cd_drive.h"
#include "gdrom/gdrom.h"
#include "gdrom/system_bios.h"
#include "machine/cpu_reset_register.h"
#include "machine/time_slice.h"
#include "maple/input.h"
#include "maple/maple_bus.h"
#include "memory/asic_interrupts.h"
#include "memory/cpu_port.h"
#include "memory/machine_ticks.h"
#include "memory/memory_map.h"
#include "memory/render_input_hooks.h"
#include "memory/write_watch.h"
#include "platform/fault_signal.h"
#include "platform/message_box.h"
#include "pvr/framebuffer_display.h"
#include "pvr/render_device.h"
#include "pvr/renderer.h"
#include "pvr/yuv.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"
#include "sh4/sh4_cpu_port.h"
#include "sh4/sh4_tmu.h"
#include "sound/aica.h"
#include "sound/arm7.h"
#include "sound/sound_mixer.h"

namespace {

// What the build made, so that the reset undoes exactly that (a test may
// have put its own ARM7 or CPU in the globals meanwhile).
bool g_built = false;
TMachineConfig g_builtConfig;
CSh4* g_builtCpu = nullptr;
CArm7* g_builtArm7 = nullptr;

bool Has(const TMachineConfig& config, TMachinePart part) { return (config.parts & part) != 0; }

// The renderer's part of the build: the render device on `device` when
// given, else on the window's OpenGL context.  A machine whose device cannot
// be made still runs (its renderer raises its interrupts without drawing).
int BuildRendererOn(CGraphicsDevice* device, const TPresentWindow& window) {
  // The registers first: they add the renderer's reset to the system-bus
  // block's reset hooks, which the map's reset (before) did not run.
  TaRegisterRegisters();
  g_renderDevice = new CRenderDevice;
  const int result = device
                         ? g_renderDevice->CreateOn(device, kBackBufferWidth, kBackBufferHeight)
                         : g_renderDevice->Create(kBackBufferWidth, kBackBufferHeight, window);
  // The device before the renderer's reset, which adopts it and puts the
  // texture cache on it.
  ResetRenderer();
  return result;
}

// The CPU's system-call hook (the CPU tests the range of the vectors).
void SystemCallAt(uint32_t pc) { SystemBIOS::Call(pc); }

}  // namespace

void DriveStatusFrameTick() {
  if (g_frameTicks & 64) GdromUpdateDriveStatus();
}

void InputFrameTick() {
  if (IsInputPollFrame(g_frameTicks)) PollInput();
}

int BuildRenderer(CGraphicsDevice* device) { return BuildRendererOn(device, TPresentWindow()); }

bool MachineBuilt() { return g_built; }

void BuildMachine(const TMachineConfig& config) {
  ResetMachine();

  // 1. The CPU object, reset.  Generated code exchanges its register banks
  // 16 bytes at a time, so the object must be 16-byte aligned.
  static_assert(alignof(CSh4) >= 16, "the CPU object is 16-byte aligned");
  CSh4* cpu = new CSh4;
  if (reinterpret_cast<uintptr_t>(cpu) % 16 != 0)
    FatalError("the CPU object is not 16-byte aligned");
  g_builtCpu = cpu;
  g_sh4 = cpu;
  g_sh4->Init();
  // The slice's and the frame's ticks run in the order they are added
  // here: the timer unit first in every slice.
  ClearMachineTicks();
  AddSliceTick(Sh4TmuTick);

  // 2. The memory layer reaches the CPU through its port: set before the
  // map, which maps the CPU's on-chip pages and resets its registers.
  g_cpuPort = &kSh4CpuPort;

  // 3. Write watches on texture memory: the registry (made once per
  // process) must exist before the map makes the texture arena, which
  // joins it then; the SIGSEGV handler resolves their faults.
  if (Has(config, E_PART_WRITE_WATCH)) {
    if (!g_writeWatchRegistry) {
      g_writeWatchRegistry = new CWriteWatchRegistry;
      g_writeWatchRegistry->Open();
    }
    if (!InstallFaultSignalHandler(HandleAccessViolation))
      FatalError("can't install the write-watch fault handler");
  }

  // 4. The sound processor, reset and stopped until the sound chip releases
  // it: it exists before the chip's reset (step 8) can write its control.
  if (Has(config, E_PART_SOUND)) {
    g_builtArm7 = new CArm7;
    g_arm7 = g_builtArm7;
    g_arm7->Init();
  }

  // 5. The guest memories and page tables; the system-bus register block is
  // reset, its own devices (interrupts, DMA, clock) registered.  The sound
  // chip's register page joins the tables first, with or without the sound
  // part: the guest always finds the page there.
  AICA::RegisterRegisters();
  MemoryMap::Init();
  // The system bus's raster and interrupts (with the drive's countdown)
  // after the timer unit in every slice, then the sound chip's clock, which
  // counts with or without the sound part, as its register page answers.
  // At a frame's end the guest's clock advances one second and the raster's
  // edges are armed again, before the polls below.
  AddSliceTick(SystemBusTick);
  AddSliceTick(AICA::Tick);
  AddFrameTick(RealTimeClock::Tick);
  AddFrameTick(ResetRasterFlags);

  // 6. The tile accelerator and the renderer, after the map: its registers
  // sit behind the system-bus block the map just reset, and the renderer's
  // texture cache sits on the texture arena the map made.  The store queues
  // and channel-2 DMA feed it through the hook.
  if (Has(config, E_PART_RENDERER)) {
    BuildRendererOn(config.graphicsDevice, config.window);
    g_taWriteBlockHook = TaWriteBlock;
    g_framebufferDisplayCheck = CheckFramebufferDisplay;
    g_convertYuv420Hook = ConvertYuv420;
  }

  // 7. The GD-ROM drive behind the system-bus block, reset with no disc
  // yet: its reset's poll then leaves it settled, so the first poll with the
  // disc (step 10) finds a disc ready at once.
  g_drive = nullptr;
  if (Has(config, E_PART_GDROM)) {
    GdromRegisterDevice();
    GdromInit();
    AddFrameTick(DriveStatusFrameTick);
  }

  // 8. The sound chip, and its output on the host's audio device; after the
  // map, whose sound RAM it reads and whose register page it answers.
  if (Has(config, E_PART_SOUND)) AICA::Init();

  // 9. The Maple bus's DMA behind the system-bus block.
  if (Has(config, E_PART_MAPLE)) Maple::RegisterRegisters();
  // The host's input is polled on its frames after the drive, whatever the
  // parts.
  AddFrameTick(InputFrameTick);

  // 10. The disc source and the system calls, then the first drive-status
  // poll: a disc found now is ready at once.
  g_biosHle = config.systemCalls ? 1 : 0;
  g_systemCallHook = {kBiosCallFirst, kBiosCallEnd, SystemCallAt};
  SystemBIOS::ResetForTests();  // no request of an earlier run
  g_drive = config.disc;
  if (Has(config, E_PART_GDROM)) GdromUpdateDriveStatus();

  // 11. The machine's tick, which both engines call after a slice, and the
  // CPU reset register, whose request both engines take at the start of a
  // frame: the new machine starts one, with no request of an earlier run.
  g_machineSliceTick = TickMachineSliceForRecompiler;
  RegisterCpuResetRegister();
  g_recompiler.resetRequested = 0;
  MarkMachineFrameStart();

  // 12. The recompiler last: it is built for this CPU object (its generated
  // code holds the CPU's field addresses).
  if (config.engine == E_ENGINE_RECOMPILER) {
    g_recompiler.Init(g_sh4);
    g_recompiler.AfterInit();
  }

  g_builtConfig = config;
  g_builtConfig.graphicsDevice = nullptr;  // the render device owns it
  g_built = true;
}

void ResetMachine() {
  if (!g_built) return;
  const TMachineConfig& config = g_builtConfig;
  // The sound output first: its thread reads the sound chip and sound RAM.
  if (Has(config, E_PART_SOUND)) g_soundMixer.Stop();
  // The render device while its OpenGL context still exists.
  if (Has(config, E_PART_RENDERER)) DestroyRenderDevice();
  // The generated code before the CPU object whose fields it addresses.
  if (config.engine == E_ENGINE_RECOMPILER) g_recompiler.Teardown();
  if (g_sh4 == g_builtCpu) g_sh4 = nullptr;
  delete g_builtCpu;
  g_builtCpu = nullptr;
  g_cpuPort = nullptr;
  if (g_arm7 == g_builtArm7) g_arm7 = nullptr;
  delete g_builtArm7;
  g_builtArm7 = nullptr;
  if (Has(config, E_PART_RENDERER)) {
    g_taWriteBlockHook = nullptr;
    g_convertYuv420Hook = nullptr;
    g_framebufferDisplayCheck = nullptr;
  }
  ClearMachineTicks();
  g_machineSliceTick = nullptr;
  g_drive = nullptr;
  g_biosHle = 0;
  g_systemCallHook = {0, 0, nullptr};
  SystemBIOS::ResetForTests();
  g_built = false;
}
