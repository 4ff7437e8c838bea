// The program.  For now it boots the machine at once (the "Init" command),
// reports what it loaded and saves the console's flash and memory card; the
// main window and the main loop that runs guest code come later.
#include <cstdio>
#include <cstring>

#include "memory/memory_map.h"
#include "platform/cpu_features.h"
#include "platform/message_box.h"
#include "sh4/sh4.h"
#include "shell/boot.h"

namespace {

void PrintUsage(const char* path) {
  const char* program = strrchr(path, '/') ? strrchr(path, '/') + 1 : path;
  printf(
      "usage: %s [\"OPTIONS\" [VALUE]]\n"
      "\n"
      "Only the first argument is searched for options; quote it to give\n"
      "several, e.g.  %s \"-file x.bin -ip_bin 1\"\n"
      "\n"
      "  -file NAME    boot a program file at 0x8C010000 (a 4096-byte header\n"
      "                is skipped when the file starts with DEADDEAD DEADDEAD);\n"
      "                a NAME ending in .iso is a disc image\n"
      "  -ip_bin 1     with -file: also load IP.BIN of the working directory\n"
      "                at 0x8C008000 and start at 0x8C008300\n"
      "  -drive L      without -file: boot the system ROM (dc_bios.bin) with\n"
      "                the CD drive L: (default g:) as the disc source\n"
      "\n"
      "An option is written -NAME followed by one blank, colon or minus sign\n"
      "and its value (-file:x.bin); when NAME ends the first argument, the\n"
      "second argument is the value (%s -file \"my game.bin\").\n",
      program, program, program);
}

const char* BootKindText(TBootKind kind) {
  switch (kind) {
    case E_BOOT_PROGRAM_FILE: return "program file";
    case E_BOOT_DISC_IMAGE: return "disc image";
    case E_BOOT_DRIVE: return "drive";
    default: return "nothing";
  }
}

void PrintBootSummary() {
  const TBootReport& r = g_bootReport;
  printf("booted %s %s", BootKindText(r.kind), r.source.c_str());
  if (r.kind == E_BOOT_PROGRAM_FILE) {
    printf(": %u bytes at 0x%08X", r.loadedBytes, kLoadAddress);
    if (r.headerSkipped) printf(" (header skipped)");
  } else if (r.kind == E_BOOT_DISC_IMAGE) {
    printf(": nothing loaded");
  }
  if (r.ipBinLoaded) printf(", IP.BIN %u bytes at 0x%08X", r.ipBinBytes, kIpBinAddress);
  printf(", start PC 0x%08X\n", r.startPc);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--help") == 0) {
    PrintUsage(argv[0]);
    return 0;
  }
  if (!CpuHasSse()) FatalError("your cpu doesn't support SSE");

  SetCommandLine(argc > 1 ? argv[1] : nullptr, argc > 2 ? argv[2] : nullptr);
  FrontEndInit();
  PrintBootSummary();

  if (g_started) {
    MemoryMap::SaveFlash();
    MemoryMap::SaveMemoryCard();
  }
  delete g_sh4;
  g_sh4 = nullptr;
  return 0;
}
