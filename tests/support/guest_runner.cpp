/*
 * Runs guest programs for the differential tests, either on the interpreter through CGuestMachine
 * or under qemu as a child process whose stdout words form the report. CGuestMachine builds the
 * machine in an empty temporary directory and restores the host's floating-point control when it
 * goes. RunGuestOnInterpreter uses it in the order LoadProgram, RunUntilStop, ReadReport. Every
 * error here goes through Fail, which prints its text and throws std::runtime_error.
 */
#include "support/guest_runner.h"

#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "machine/time_slice.h"
#include "memory/memory_map.h"
#include "platform/fp_control.h"
#include "sh4/sh4.h"

#ifndef TOLVENA_GUEST_DIR
#define TOLVENA_GUEST_DIR "guest"
#endif

namespace {

// The opcode of `trapa #0`, which ends guest/start.S in the emulator build.
constexpr uint16_t kFinalTrapa = 0xC300;
// The report's words must end before this address.
constexpr uint32_t kRamEnd = 0x8D000000;

[[noreturn]] void Fail(const std::string& text) {
  fprintf(stderr, "guest runner: %s\n", text.c_str());
  // Throwing lets the helpers fail from functions that return values, where GoogleTest's ASSERT
  // macros cannot be used.
  throw std::runtime_error(text);
}

std::string Hex(uint32_t v) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// An empty directory that the memory map is built in, so that no image file
// of the test's working directory ("dc_bios.bin", "vms.bin", ...) is loaded.
const std::string& EmptyDirectory() {
  // The directory is made once per process, on first use, and kept for every later machine.
  static std::string dir;
  static pid_t owner;
  if (dir.empty()) {
    char pattern[] = "/tmp/tolvena-guest-XXXXXX";
    if (!mkdtemp(pattern)) Fail("cannot make a temporary directory");
    dir = pattern;
    owner = getpid();
    // A death test's child exits through the same handlers: only the process
    // that made the directory removes it.
    atexit([] {
      if (getpid() == owner) rmdir(dir.c_str());
    });
  }
  return dir;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) Fail("cannot open " + path + " (is the guest program built?)");
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + got);
  fclose(f);
  return data;
}

}  // namespace

std::vector<uint8_t> ReadGuestFile(const std::string& path) { return ReadFile(path); }

std::string GuestProgramPath(const char* name, const char* extension) {
  const char* dir = getenv("TOLVENA_GUEST_DIR");
  // An unset or empty variable falls back to the build's directory.
  if (!dir || !*dir) dir = TOLVENA_GUEST_DIR;
  return std::string(dir) + "/" + name + extension;
}

TMachineConfig GuestMachineConfig(uint32_t parts) {
  TMachineConfig config;
  config.engine = E_ENGINE_INTERPRETER;
  config.parts = parts;
  return config;
}

CGuestMachine::CGuestMachine(const TMachineConfig& config) : cpu(nullptr) {
  // CSh4::Reset loads the guest's SSE rounding and a slice the x87's; both
  // are given back to the host when the machine goes.
  savedX87Control_ = GetX87Control();
  savedMxcsr_ = GetMxcsr();

  char cwd[4096];
  // The working directory is left only for BuildMachine, so paths the test uses afterwards resolve
  // as before.
  if (!getcwd(cwd, sizeof cwd)) Fail("getcwd failed");
  if (chdir(EmptyDirectory().c_str()) != 0) Fail("cannot enter " + EmptyDirectory());
  BuildMachine(config);
  if (chdir(cwd) != 0) Fail(std::string("cannot return to ") + cwd);
  // g_sh4 is only set once BuildMachine has run.
  cpu = g_sh4;
}

CGuestMachine::~CGuestMachine() {
  // Tears the machine down before giving the host its floating-point modes back.
  ResetMachine();
  SetX87Control(savedX87Control_);
  SetMxcsr(savedMxcsr_);
}

void CGuestMachine::LoadProgram(const char* name) {
  std::vector<uint8_t> image = ReadFile(GuestProgramPath(name, ".bin"));
  // The image may fill at most 0xEF0000 bytes, from the load address up to the report area, so it
  // cannot overlap the report.
  if (image.empty() || image.size() > kGuestReportAddress - kGuestLoadAddress)
    Fail(std::string(name) + ".bin: bad size " + std::to_string(image.size()));
  memcpy(RamPointer(kGuestLoadAddress), image.data(), image.size());
  cpu->SetPC(kGuestLoadAddress);
}

void CGuestMachine::LoadCode(uint32_t address, const std::vector<uint16_t>& opcodes) {
  for (size_t k = 0; k < opcodes.size(); ++k) {
    uint32_t a = address + 2 * static_cast<uint32_t>(k);
    uint8_t* p = RamPointer(a);
    // Both bytes of each halfword must map to main RAM, so a halfword that straddles the end of
    // RAM fails too.
    if (!p || !RamPointer(a + 1)) Fail("LoadCode: " + Hex(a) + " is not main RAM");
    memcpy(p, &opcodes[k], 2);
  }
}

uint32_t CGuestMachine::RunUntilStop(uint32_t maxSlices, TGuestRunStats* stats) {
  uint32_t code = 0;
  uint32_t slices = 0;
  auto start = std::chrono::steady_clock::now();
  // With maxSlices 0 no slice runs, and 0 is returned.
  while (code == 0 && slices < maxSlices) {
    code = RunMachineSlice();
    ++slices;
  }
  auto end = std::chrono::steady_clock::now();
  if (stats) {
    stats->slices = slices;
    stats->stopPc = cpu->pc;
    stats->seconds = std::chrono::duration<double>(end - start).count();
  }
  return code;
}

std::vector<uint32_t> CGuestMachine::ReadReport() const {
  uint32_t count;
  memcpy(&count, RamPointer(kGuestReportAddress), 4);
  // 0x100000 bytes lie between the report and the RAM end. That is 262144 words, one of them the
  // count, so at most 262143 words.
  const uint32_t limit = (kRamEnd - kGuestReportAddress) / 4 - 1;
  if (count > limit) Fail("guest report claims " + std::to_string(count) + " words");
  std::vector<uint32_t> words(count);
  if (count) memcpy(words.data(), RamPointer(kGuestReportAddress + 4), 4 * count);
  return words;
}

std::vector<uint32_t> RunGuestOnInterpreter(const char* name, TGuestRunStats* stats,
                                            uint32_t maxSlices) {
  CGuestMachine machine;
  machine.LoadProgram(name);
  TGuestRunStats local;
  uint32_t code = machine.RunUntilStop(maxSlices, &local);
  // Stats are handed out before any failure check, so a caller sees them for a hung run too.
  if (stats) *stats = local;
  uint32_t pc = machine.cpu->pc;
  if (code == 0)
    Fail(std::string(name) + ": still running after " + std::to_string(maxSlices) +
         " slices, pc " + Hex(pc));
  uint16_t before = 0;
  // After the final trapa the pc sits on the next halfword. When pc − 2 is not RAM, before stays 0
  // and the run fails.
  if (const uint8_t* p = RamPointer(pc - 2)) memcpy(&before, p, 2);
  if (code != E_STOP_TRAP || before != kFinalTrapa)
    Fail(std::string(name) + ": stopped with code " + std::to_string(code) + " at pc " + Hex(pc) +
         " instead of after the final trapa");
  return machine.ReadReport();
}

std::vector<uint32_t> RunGuestOnQemu(const char* name, int* exitStatus) {
  std::string path = GuestProgramPath(name, ".qemu");
  return RunQemuProgram({"qemu-sh4", path}, exitStatus);
}

std::vector<uint32_t> RunArm7GuestOnQemu(const char* name, int* exitStatus) {
  std::string path = GuestProgramPath(name, ".arm7.elf");
  return RunQemuProgram({"qemu-arm", "-cpu", "ti925t", path}, exitStatus);
}

std::vector<uint32_t> RunQemuProgram(const std::vector<std::string>& argv, int* exitStatus) {
  const std::string& path = argv.back();
  if (access(path.c_str(), R_OK) != 0) Fail("cannot read " + path + " (is the guest program built?)");
  std::string command;
  // The joined command is used only in messages.
  for (const std::string& a : argv) command += (command.empty() ? "" : " ") + a;
  // Started directly rather than through a shell, so that a guest killed by
  // a signal (qemu re-raises the guest's SIGILL or SIGBUS on itself) shows
  // as exactly that.
  std::string out;
  int status = 0;
  if (!RunChildProcess(argv, &out, &status)) Fail(command + ": could not be started");
  const std::vector<uint8_t> bytes(out.begin(), out.end());
  // A guest that dies by a signal fails here, before its exit code or output is looked at.
  if (WIFSIGNALED(status))
    Fail(command + ": killed by signal " + std::to_string(WTERMSIG(status)));
  if (!WIFEXITED(status)) Fail(command + ": did not exit");
  int exitCode = WEXITSTATUS(status);
  // Exit code 127 is taken to mean the program could not be executed.
  if (exitCode == 127) Fail(command + ": could not be run");
  if (bytes.size() % 4 != 0)
    Fail(command + ": wrote " + std::to_string(bytes.size()) + " bytes, not whole words");
  // exitStatus is set only after the output has passed every check.
  if (exitStatus) *exitStatus = exitCode;
  std::vector<uint32_t> words(bytes.size() / 4);
  if (!words.empty()) memcpy(words.data(), bytes.data(), bytes.size());
  return words;
}
