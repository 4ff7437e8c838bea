// The boot: builds the emulated machine and loads what it is to run.
//
// FrontEndInit runs at most once per program run (the "Init" command).  It
// chooses its disc source and its load from three options of the first
// command-line argument: "file", "drive" and "ip_bin", builds the machine
// for them (machine/machine.h) and loads the program.
#pragma once
#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Size of an option value buffer: a value of up to the system's path limit
// (PATH_MAX with its NUL) is taken whole; a longer one is refused, never cut.
constexpr size_t kOptionValueSize = PATH_MAX;

// Where a program file, the image's "1ST_READ.BIN" and "IP.BIN" go.
constexpr uint32_t kLoadAddress = 0x8C010000;
constexpr uint32_t kIpBinAddress = 0x8C008000;
constexpr uint32_t kIpBinSize = 0x8000;
constexpr uint32_t kIpBinStart = 0x8C008300;
// Main RAM from the load address to its end: the largest program.
constexpr uint32_t kMaxProgramSize = 0x8D000000 - kLoadAddress;  // 16,711,680
// The drive a program-file boot takes as its disc (its result is not
// needed: a drive that does not open has no disc).
constexpr const char* kProgramFileDrive = "h:";
// The program an image boot loads from the image's root directory.
constexpr const char* kImageProgramName = "1ST_READ.BIN";
// A program file whose first two words are both this marker starts with a
// header of kProgramHeaderSize bytes that is not loaded.
constexpr uint32_t kProgramHeaderMarker = 0xDEADDEAD;
constexpr uint32_t kProgramHeaderSize = 4096;

// 1 from the first "Init" on; gates the emulation and the saving at exit.
extern uint8_t g_started;
// The keyboard controller, opened by the boot (nothing reads it: the
// emulated controllers follow the action bindings).
class CPadInput;
extern CPadInput* g_currentPad;
// The CD drive as a letter and a colon, initially "g:".  A setting of the
// program shell (its configuration file and drive dialog); the boot only
// reads it.
extern char g_driveName[kOptionValueSize];

// Opens the physical drive named by a drive name ("e:") for a drive boot: 0
// when the drive opened (with or without a disc), non-zero otherwise.  The
// default opens the physical-drive source; tests put a fake opener here.
typedef int (*TOpenPhysicalDrive)(const char* driveName);
extern TOpenPhysicalDrive g_openPhysicalDrive;

// The command line the boot reads its options from: the first and second
// arguments, each possibly absent (null).  Set by main before "Init".
void SetCommandLine(const char* arg1, const char* arg2);

// Looks for the option `name` (without its minus sign) in `arg1`; `arg2` is
// the value when the name ends `arg1`.  Returns the value's length (0 when
// the option is absent or its value empty) and copies the value, whole and
// NUL-terminated, into `out` when given.  A value longer than
// kOptionValueSize - 1 characters cannot be taken: -1, and "" in `out`.  An
// absent option writes "" into `out`; an absent `arg1` leaves it alone.
int ParseOption(const char* arg1, const char* arg2, const char* name, char* out);

// The "Init" command.  Fatal boot errors end the program (status 255); an
// option value too long to take is one of them.
void FrontEndInit();

// What the boot did, for the program's summary line.
enum TBootKind {
  E_BOOT_NONE,          // not booted
  E_BOOT_PROGRAM_FILE,  // a raw program file at 0x8C010000
  E_BOOT_DISC_IMAGE,    // an ".iso" image: its "1ST_READ.BIN" at 0x8C010000
  E_BOOT_DRIVE,         // the system ROM, with a physical drive as disc source
};

struct TBootReport {
  TBootKind kind = E_BOOT_NONE;
  std::string source;        // the file name, or the drive name
  uint32_t loadedBytes = 0;  // bytes of the program (or 1ST_READ.BIN) at 0x8C010000
  bool headerSkipped = false;
  bool ipBinLoaded = false;
  uint32_t ipBinBytes = 0;
  uint32_t startPc = 0;
};

extern TBootReport g_bootReport;

// Tests only: forgets a finished boot (takes the machine apart with
// ResetMachine, clears g_started and the report, closes the keyboard pad and
// the disc sources) so that the next FrontEndInit boots again.  The guest
// memories stay allocated; the next boot clears them.
void ResetBootForTests();
