// Large-file offsets, so that a program file of 2 GB or more is measured
// (and refused) rather than failing to open in a confusing way.
#define _FILE_OFFSET_BITS 64

#include "shell/boot.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "cd_rom/drive_requests.h"
#include "gdrom/drive_file.h"
#include "gdrom/drive_hw.h"
#include "machine/machine.h"
#include "maple/pad_keyboard.h"
#include "memory/memory_map.h"
#include "platform/host_files.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "recompiler/recompiler.h"
#include "sh4/sh4.h"
#include "shell/main_window.h"

uint8_t g_started = 0;
CPadInput* g_currentPad = nullptr;
char g_driveName[kOptionValueSize] = "g:";
TBootReport g_bootReport;

namespace {

// The physical drive as the disc source of a drive boot.
int OpenPhysicalDrive(const char* driveName) { return g_driveHW.Open(driveName); }

// A sector the drive cannot read: its box, raised by guest reads, is shown
// as every guest-raised box is (once per run).
void ReportDriveError(const char* caption, const char* text) {
  ShowGuestMessageBox("disc drive", caption, text, E_MESSAGE_ERROR);
}

// The command line as main recorded it.
bool g_haveArg1 = false;
bool g_haveArg2 = false;
std::string g_arg1;
std::string g_arg2;

const char* CommandArg1() { return g_haveArg1 ? g_arg1.c_str() : nullptr; }
const char* CommandArg2() { return g_haveArg2 ? g_arg2.c_str() : nullptr; }

// A fatal boot error with one text argument.  The text is built to its full
// length: a long file or drive name never overflows a message buffer.
[[noreturn]] void BootFatal(const char* format, const std::string& arg) {
  int n = snprintf(nullptr, 0, format, arg.c_str());
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) snprintf(&text[0], text.size() + 1, format, arg.c_str());
  FatalError(text.c_str());
}

// The reason a file could not be used, on its own line before the fatal
// message.
void PrintOpenFailure(const std::string& name, int error) {
  fprintf(stderr, "%s: %s\n", name.c_str(), FileErrorText(error));
  fflush(stderr);
}

// The value of an option of the command line; one too long to take ends
// the boot rather than being cut.
int TakeOption(const char* name, char* value) {
  int length = ParseOption(CommandArg1(), CommandArg2(), name, value);
  if (length < 0) {
    const std::string text = std::string("the value of option -") + name + " is longer than " +
                             std::to_string(kOptionValueSize - 1) + " characters";
    FatalError(text.c_str());
  }
  return length;
}

uint32_t LittleEndianWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Loads a raw program file at the load area, less a 4096-byte header when
// the file starts with two marker words.  Refuses a program that does not fit
// in main RAM from the load address.
void LoadProgramFile(const std::string& name, uint8_t* load) {
  long long size = 0;
  int error = 0;
  FILE* f = OpenRegularFile(name.c_str(), &size, &error);
  if (!f) {
    PrintOpenFailure(name, error);
    BootFatal("can't open %s", name);
  }

  uint8_t first[8];
  size_t got = fread(first, 1, sizeof first, f);
  fseeko(f, 0, SEEK_SET);
  bool header = got == sizeof first &&
                LittleEndianWord(first) == kProgramHeaderMarker &&
                LittleEndianWord(first + 4) == kProgramHeaderMarker;
  long long payload = size;
  if (header) {
    // A file that is all header (or less) loads nothing past it.
    payload = size > kProgramHeaderSize ? size - kProgramHeaderSize : 0;
  }
  if (payload > static_cast<long long>(kMaxProgramSize)) {
    fclose(f);
    BootFatal("%s doesn't fit in memory", name);
  }

  // The header passes through the load area and is then overwritten by the
  // program, which starts at file offset 4096.
  memcpy(load, first, got);
  if (header) fread(load, 1, kProgramHeaderSize, f);
  size_t loaded = fread(load, 1, static_cast<size_t>(payload), f);
  fclose(f);

  g_bootReport.loadedBytes = static_cast<uint32_t>(loaded);
  g_bootReport.headerSkipped = header;
}

// An image boot: "1ST_READ.BIN" of the image's root at the load area.  An
// image that did not mount (`opened` false), or lacks the file, boots into
// empty RAM with one line saying why; a file that does not fit in RAM is
// refused.
void LoadImageProgram(const char* image, bool opened, uint8_t* load) {
  g_bootReport.kind = E_BOOT_DISC_IMAGE;
  g_bootReport.source = image;
  const char* problem = nullptr;
  CDrive::TIsoFile file;
  if (!opened) {
    problem = "not a readable ISO 9660 image";
  } else if (g_driveFile.OpenFile(kImageProgramName, &file) != 0) {
    problem = "no 1ST_READ.BIN in the image's root";
  } else if (file.size > kMaxProgramSize) {
    BootFatal("%s doesn't fit in memory", image);
  } else {
    const int64_t n = g_driveFile.ReadFile(&file, load, file.size);
    if (n < 0) problem = "1ST_READ.BIN cannot be read";
    else g_bootReport.loadedBytes = static_cast<uint32_t>(n);
  }
  if (problem) {
    fprintf(stderr, "warning: %s: %s; RAM stays empty\n", image, problem);
    fflush(stderr);
  }
}

// "IP.BIN" of the working directory: up to 0x8000 bytes at 0x8C008000.
void LoadIpBin() {
  int error = 0;
  FILE* f = OpenRegularFile("IP.BIN", nullptr, &error);
  if (!f) {
    PrintOpenFailure("IP.BIN", error);
    FatalError("can't load IP.BIN");
  }
  size_t n = fread(RamPointer(kIpBinAddress), 1, kIpBinSize, f);
  fclose(f);
  g_bootReport.ipBinLoaded = true;
  g_bootReport.ipBinBytes = static_cast<uint32_t>(n);
}

}  // namespace

TOpenPhysicalDrive g_openPhysicalDrive = OpenPhysicalDrive;

void SetCommandLine(const char* arg1, const char* arg2) {
  g_haveArg1 = arg1 != nullptr;
  g_haveArg2 = arg2 != nullptr;
  g_arg1 = arg1 ? arg1 : "";
  g_arg2 = arg2 ? arg2 : "";
}

// Only the first argument is scanned.  An option is a minus sign, a name and
// one separator (a blank, a colon or a minus sign) before its value; a name
// that ends the first argument takes the second argument whole as its value.
int ParseOption(const char* arg1, const char* arg2, const char* name,
                char* out) {
  if (!arg1) return 0;
  const char* p = arg1;
  for (;;) {
    p = strchr(p, '-');
    if (!p) break;

    // The name runs to a blank, a minus sign, the end, or a colon outside
    // double quotes; the quotes themselves are not part of it.
    const char* q = p + 1;
    bool quoted = false;
    std::string found;
    for (; *q; ++q) {
      char c = *q;
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (c == ' ' || c == '-' || (c == ':' && !quoted)) break;
      found += c;
    }
    if (found.empty() || found != name) {
      if (!*q) break;
      p = q;  // the character that ended the name may start the next option
      continue;
    }

    const char* value;
    size_t length;
    if (!*q) {
      value = arg2 ? arg2 : "";
      length = strlen(value);
    } else {
      value = q + 1;  // exactly one separator
      const char* end;
      if (*value == '"') {
        ++value;
        end = strchr(value, '"');
      } else {
        end = strchr(value, ' ');
      }
      length = end ? static_cast<size_t>(end - value) : strlen(value);
    }
    if (length > kOptionValueSize - 1) {
      if (out) out[0] = 0;
      return -1;
    }
    if (out) {
      memcpy(out, value, length);
      out[length] = 0;
    }
    return static_cast<int>(length);
  }
  if (out) out[0] = 0;
  return 0;
}

void FrontEndInit() {
  if (g_started) return;
  g_started = 1;

  CdRomSetErrorReport(ReportDriveError);

  // The options choose the disc source (opened now, so that the machine's
  // first drive-status poll finds its disc) and what is loaded.
  const char* arg1 = CommandArg1();
  const char* arg2 = CommandArg2();
  std::string programFile;
  std::string image;
  bool imageOpened = false;
  bool ipBin = false;
  char value[kOptionValueSize];
  TMachineConfig config;
  config.engine = E_ENGINE_RECOMPILER;
  config.window.window = g_hWnd;
  config.window.glContext = g_glContext;
  config.window.pictureFramebuffer = PictureTargetFramebuffer();

  if (TakeOption("file", value) > 0) {
    // The image source; a program-file boot takes the physical drive "h:"
    // instead.
    config.disc = &g_driveFile;
    if (strcmp(PathExtension(value), ".iso") == 0) {
      image = value;
      imageOpened = g_driveFile.Open(value) == 0;
    } else {
      programFile = value;
      // The disc of a program file is the drive "h:", when it opens; a
      // drive that does not (the usual case) is a drive without a disc.
      g_driveHW.Open(kProgramFileDrive);
      config.disc = &g_driveHW;
    }
    if (ParseOption(arg1, arg2, "ip_bin", nullptr) != 0) ipBin = true;
    config.systemCalls = true;
  } else {
    std::string driveName;
    if (TakeOption("drive", value) > 0)
      driveName = std::string(value) + ":";
    else
      driveName = g_driveName;
    // Only a letter of an optical drive (d: on) can name one.
    std::string device;
    if (!DriveNameToDevice(driveName.c_str(), &device) ||
        g_openPhysicalDrive(driveName.c_str()) != 0)
      BootFatal("can't read TOC from %s drive", driveName);
    config.disc = &g_driveHW;
    config.systemCalls = false;
    g_bootReport.kind = E_BOOT_DRIVE;
    g_bootReport.source = driveName;
  }

  BuildMachine(config);
  g_keyboardPad.Open();
  g_currentPad = &g_keyboardPad;

  uint8_t* load = RamPointer(kLoadAddress);
  if (!image.empty()) LoadImageProgram(image.c_str(), imageOpened, load);
  if (!programFile.empty()) {
    g_bootReport.kind = E_BOOT_PROGRAM_FILE;
    g_bootReport.source = programFile;
    LoadProgramFile(programFile, load);
  }
  if (ipBin) LoadIpBin();

  uint32_t start = ipBin ? kIpBinStart : kLoadAddress;
  if (!config.systemCalls) {
    start = 0;  // the system ROM's first instruction
    if (!g_biosLoaded) FatalError("can't read dc_bios.bin");
  }
  g_sh4->SetPC(start);
  g_bootReport.startPc = start;
  // The CPU's reset loaded the guest's SSE control word; host code runs with
  // its own until the first frame.
  CRecompiler::RestoreHostFpControl();
}

void ResetBootForTests() {
  ResetMachine();
  g_started = 0;
  g_keyboardPad.Close();
  g_currentPad = nullptr;
  g_bootReport = TBootReport();
  g_driveFile.Close();
  g_driveHW.Close();
}
