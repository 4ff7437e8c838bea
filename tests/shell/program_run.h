// The real program as a process, headless (SDL's offscreen video and dummy
// audio) unless a wrapper (xvfb-run) gives it an X server, from the working
// directory of the test, its output in two files beside that directory.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "boot_fixtures.h"
#include "support/hang_guard.h"

extern char** environ;

namespace boot_test {

// How much CPU time a run may use while a test waits for it before the test
// gives up on it: a hang guard, not a speed goal, counted in CPU time
// (support/hang_guard.h) so that a busy machine only stretches the wait.
// Generous for a machine that runs the program through qemu-i386, where the
// GL driver's drawing threads can make a run's CPU time outgrow its
// wall-clock time.
constexpr int kCpuLimitSeconds = 600;

typedef std::map<std::string, std::string> TEnv;

// A run of the program in the working directory, its output in two files
// of the directory's parent (so that the directory holds only what the
// program writes).
class CRun {
 public:
  // `wrapper`, when given, runs first with the program and `args` after it
  // (looked up in PATH); `program` is the program's path.
  CRun(const std::vector<std::string>& args, const TEnv& extra,
       const std::vector<std::string>& wrapper = {},
       const std::string& program = TOLVENA_PROGRAM) {
    out_ = MakeTempName("out");
    err_ = MakeTempName("err");
    TEnv env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      size_t eq = kv.find('=');
      if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // No display: a message box must never wait for a click.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TOLVENA_AUTOINIT",
                             "TOLVENA_QUIT_AFTER"})
      env.erase(name);
    env["SDL_VIDEODRIVER"] = "offscreen";
    env["SDL_AUDIODRIVER"] = "dummy";
    env["TOLVENA_NO_SPLASH_DELAY"] = "1";
    // A start without "tolvena.cfg" would wait in the controller dialog.
    env["TOLVENA_NO_CONTROLS_DIALOG"] = "1";
    for (const auto& kv : extra) env[kv.first] = kv.second;

    std::vector<std::string> envText;
    for (const auto& kv : env) envText.push_back(kv.first + "=" + kv.second);
    std::vector<char*> envp;
    for (std::string& s : envText) envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argText = wrapper;
    argText.push_back(program);
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argText) argv.push_back(&s[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  ~CRun() {
    if (pid_ > 0 && !finished_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    remove(out_.c_str());
    remove(err_.c_str());
  }

  bool started() const { return pid_ > 0; }

  // Waits until stdout (stderr) holds `text`; false when the process ended
  // or the time limit passed first.
  bool WaitForOutput(const std::string& text) { return WaitForText(text, false); }
  bool WaitForError(const std::string& text) { return WaitForText(text, true); }

  bool WaitForText(const std::string& text, bool inErr) {
    return WaitUntil([&] { return (inErr ? err() : out()).find(text) != std::string::npos; });
  }

  // Waits until the process takes `sig` itself: a handler installed, or the
  // signal blocked for a thread that waits for it (as /proc shows); false
  // when it ended or the time limit passed first.  A signal sent before that
  // would end the process by its default action.
  bool WaitForHandler(int sig) {
    const std::string path = "/proc/" + std::to_string(pid_) + "/status";
    return WaitUntil([&] {
      std::ifstream status(path);
      std::string line;
      uint64_t taken = 0;
      while (std::getline(status, line))
        if (line.compare(0, 7, "SigCgt:") == 0 || line.compare(0, 7, "SigBlk:") == 0)
          taken |= std::stoull(line.substr(7), nullptr, 16);
      return (taken >> (sig - 1) & 1) != 0;
    });
  }

  void Signal(int sig) { kill(pid_, sig); }
  pid_t pid() const { return pid_; }

  // The exit status, or -1 when it did not exit by itself before it used
  // `cpuLimitSeconds` of CPU time.
  int Wait(int cpuLimitSeconds = kCpuLimitSeconds) {
    WaitUntil([] { return false; }, cpuLimitSeconds);
    return finished_ ? status_ : -1;
  }

  // True once the process has ended; its status is kept for Wait.
  bool Ended() {
    if (finished_) return true;
    int status;
    rusage usage;
    if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
    finished_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    endCpuSeconds_ = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 +
                     usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    return true;
  }

  // The CPU seconds the process (with the processes it started) has used
  // so far, or in all once it has ended and Ended has seen it.
  double CpuSeconds() {
    if (Ended()) return endCpuSeconds_;
    const double seconds = ProcessTreeCpuSeconds(pid_);
    return seconds < 0 && Ended() ? endCpuSeconds_ : std::max(seconds, 0.0);
  }

  std::string out() const { return Text(out_); }
  std::string err() const { return Text(err_); }

  // Polls `condition` every 50 ms until it holds (true), the process ends
  // or uses `cpuLimitSeconds` of CPU time meanwhile (false; the CPU time is
  // read every second).
  template <typename TCondition>
  bool WaitUntil(TCondition condition, int cpuLimitSeconds = kCpuLimitSeconds) {
    const double limit = CpuSeconds() + cpuLimitSeconds;
    for (int turn = 1;; ++turn) {
      if (condition()) return true;
      if (Ended() || (turn % 20 == 0 && CpuSeconds() >= limit)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

 private:
  static std::string MakeTempName(const char* kind) {
    std::string cwd = std::filesystem::current_path().string();
    return cwd + "." + kind;
  }
  static std::string Text(const std::string& path) {
    TBytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
  }

  pid_t pid_ = -1;
  bool finished_ = false;
  int status_ = -1;
  double endCpuSeconds_ = 0;
  std::string out_, err_;
};

// A guest program of the build.
inline std::string GuestPath(const char* name) {
  return std::string(TOLVENA_GUEST_DIR) + "/" + name + ".bin";
}

// The resident memory of a process in kB (VmRSS), or -1 once it is gone.
inline long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return atol(line.c_str() + 6);
  return -1;
}

// Word `index` of "dc_flash.bin", little-endian; 0 when the file is too
// short or missing.
inline uint32_t FlashWord(size_t index) {
  const TBytes flash = ReadFile("dc_flash.bin");
  const size_t at = 4 * index;
  if (flash.size() < at + 4) return 0;
  return flash[at] | flash[at + 1] << 8 | flash[at + 2] << 16 |
         static_cast<uint32_t>(flash[at + 3]) << 24;
}

// The names in the working directory, sorted.
inline std::vector<std::string> Files() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace boot_test
