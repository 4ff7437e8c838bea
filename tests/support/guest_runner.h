// Differential harness: one guest program, run on our interpreter and under
// qemu-sh4, reporting the same result words.
//
// Usage
// -----
// 1. Write the guest program in C (inline asm for exact instructions) or
//    assembly under guest/sh4/, and add it to guest/programs.cmake:
//        guest_program(my_test sh4/my_test.c)
//    The build makes <build>/guest/my_test.bin (raw, loaded at 0x8C010000)
//    and my_test.qemu (an ELF at 0x0C010000 for qemu-sh4 user mode).
// 2. The program computes into an array and hands it over ONCE, at the end:
//        #include "guest.h"
//        static u32 out[N];
//        int main(void) { ...; guest_report(out, N); return 0; }
//    Keep the results independent of addresses that differ between the two
//    builds (code is at 0x8C01xxxx in one and 0x0C01xxxx in the other), and
//    do not use instructions that qemu user mode rejects (privileged ones,
//    fsca, fsrra, PC-relative instructions in a delay slot, ...) in a
//    program that also runs under qemu.
//    Two traps of the guest toolchain:
//    - GCC 12 for SH, at -O1 and above, drops the tst of plain "x == 0"
//      tests (its T-bit combining pass), so `if (*p == 0)` may branch on a
//      stale T.  Both runs execute the same wrong code, so comparisons still
//      agree, but loops and guards do not do what the source says.  Where
//      the control flow matters, put  #pragma GCC optimize("O0")  at the top
//      of the C file (inline-asm test bodies are unaffected).  The GuestTBit
//      tests (tests/sh4/guest_t_bit_test.cpp) look for such branches in every
//      built program.
//    - qemu-sh4 retranslates code that shares a 4 KB page with data the
//      program writes, which can make a run hundreds of times slower.  Give
//      one written variable in .data __attribute__((aligned(4096))) (that
//      aligns the whole section) and align large written arrays likewise.
// 3. In a test:
//        std::vector<uint32_t> ours = RunGuestOnInterpreter("my_test");
//        std::vector<uint32_t> theirs = RunGuestOnQemu("my_test");
//        EXPECT_EQ(ours, theirs);
//    Both throw std::runtime_error (GoogleTest reports it as a failure of
//    the test) when the program cannot be run, does not end at the final
//    trapa of guest/start.S, or runs past the slice bound.
//
// For finer control (hand-written opcodes, stepping, looking at registers)
// use CGuestMachine: the machine layer's BuildMachine for a configuration
// (by default the bare machine: a fresh memory map and a fresh, initialised
// CSh4 that g_sh4 points at, behind the memory layer's CPU port, and no
// other part), taken apart by ResetMachine when the object goes.  Only one
// may exist at a time: there is one machine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

class CSh4;

// Where guest programs are loaded and start (the emulator build's link
// address) and where guest_report leaves its words (count, then the words).
constexpr uint32_t kGuestLoadAddress = 0x8C010000;
constexpr uint32_t kGuestReportAddress = 0x8CF00000;
// Default bound on interpreter slices (2,000 instructions each).
constexpr uint32_t kGuestDefaultMaxSlices = 100000;

// <guest build dir>/<name><extension>; the directory is TOLVENA_GUEST_DIR
// from the environment if set, else the build's guest directory.
std::string GuestProgramPath(const char* name, const char* extension);
// The bytes of a guest program file; fails the test when it cannot be read.
std::vector<uint8_t> ReadGuestFile(const std::string& path);

struct TGuestRunStats {
  uint32_t slices = 0;      // RunMachineSlice calls made
  uint32_t stopPc = 0;      // pc when the run stopped
  double seconds = 0;       // host time spent in RunMachineSlice
};

// The configuration of a test machine: the interpreter, no disc, the parts
// given (none: the CPU and the memories only).
TMachineConfig GuestMachineConfig(uint32_t parts = 0);

class CGuestMachine {
 public:
  // The machine of `config`, built in an empty working directory (no image
  // file of the test's directory is loaded).
  explicit CGuestMachine(const TMachineConfig& config = GuestMachineConfig());
  ~CGuestMachine();
  CGuestMachine(const CGuestMachine&) = delete;
  CGuestMachine& operator=(const CGuestMachine&) = delete;

  CSh4* cpu;

  // <name>.bin copied to kGuestLoadAddress, pc set there.
  void LoadProgram(const char* name);
  // Halfwords stored in main RAM from `address` on (no pc change).
  void LoadCode(uint32_t address, const std::vector<uint16_t>& opcodes);
  // RunMachineSlice until it returns a non-zero stop code, at most `maxSlices`
  // times; returns that code, or 0 when the bound was reached.
  uint32_t RunUntilStop(uint32_t maxSlices = kGuestDefaultMaxSlices,
                        TGuestRunStats* stats = nullptr);
  // The words guest_report left at kGuestReportAddress.
  std::vector<uint32_t> ReadReport() const;

 private:
  uint16_t savedX87Control_;
  uint32_t savedMxcsr_;
};

// Loads <name>.bin, runs it to the final trapa and returns its report.
std::vector<uint32_t> RunGuestOnInterpreter(const char* name, TGuestRunStats* stats = nullptr,
                                            uint32_t maxSlices = kGuestDefaultMaxSlices);

// Runs qemu-sh4 <name>.qemu and returns the words it wrote to stdout.
// `exitStatus` (optional) receives main's return value.
std::vector<uint32_t> RunGuestOnQemu(const char* name, int* exitStatus = nullptr);

// Runs qemu-arm -cpu ti925t <name>.arm7.elf (an ARM7 guest program) and
// returns the words it wrote to stdout.
std::vector<uint32_t> RunArm7GuestOnQemu(const char* name, int* exitStatus = nullptr);

// Runs the command argv (its last word the program file, which must be
// readable) and returns the words it wrote to stdout; fails the test when
// it does not exit normally.
std::vector<uint32_t> RunQemuProgram(const std::vector<std::string>& argv,
                                     int* exitStatus = nullptr);
