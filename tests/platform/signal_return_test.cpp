// A signal handler returns to the interrupted thread with that thread's own
// thread-local storage while a thread created after it lives.  Under
// qemu-i386's user mode the return loaded the newest thread's storage: the
// OpenGL context, errno and malloc's caches of another thread.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/fault_signal.h"
#include "platform/signal_return.h"

namespace {

thread_local int g_mark = 0;

// A thread with its own mark, alive until the object goes.
class CNewerThread {
 public:
  CNewerThread() {
    thread_ = std::thread([this] {
      g_mark = 2;
      std::unique_lock<std::mutex> lock(mutex_);
      running_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return stop_; });
      markAtEnd_ = g_mark;
    });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return running_; });
  }
  ~CNewerThread() { Stop(); }
  // Ends the thread; its own mark as it ended.
  int Stop() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      changed_.notify_all();
      thread_.join();
    }
    return markAtEnd_;
  }

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false, stop_ = false;
  int markAtEnd_ = 0;
};

uint8_t* g_page = nullptr;

bool UnprotectPage(int, const void* address) {
  if (address != g_page) return false;
  return mprotect(g_page, 4096, PROT_READ | PROT_WRITE) == 0;
}

TEST(SignalReturn, WriteFaultKeepsTheThreadsOwnStorage) {
  g_mark = 1;
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  g_page = static_cast<uint8_t*>(page);
  ASSERT_TRUE(InstallFaultSignalHandler(UnprotectPage));
  CNewerThread newer;
  *static_cast<volatile uint8_t*>(g_page) = 7;  // faults once, then stores
  EXPECT_EQ(g_page[0], 7);
  EXPECT_EQ(g_mark, 1);
  errno = 0;
  EXPECT_EQ(close(-1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(newer.Stop(), 2);
  InstallFaultSignalHandler(nullptr);  // any later fault is not ours
  munmap(page, 4096);
}

int g_calls = 0;

// As SDL's SIGINT and SIGTERM handlers: it installs itself again.
void ReinstallingHandler(int sig) {
  signal(sig, ReinstallingHandler);
  ++g_calls;
}

TEST(SignalReturn, WrappedHandlerKeepsTheThreadsOwnStorageAndStaysWrapped) {
  g_mark = 1;
  g_calls = 0;
  ASSERT_NE(signal(SIGUSR1, ReinstallingHandler), SIG_ERR);
  ASSERT_TRUE(KeepThreadPointerInHandler(SIGUSR1));
  CNewerThread newer;
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(raise(SIGUSR1), 0);
    EXPECT_EQ(g_calls, k);
    EXPECT_EQ(g_mark, 1);
  }
  EXPECT_EQ(newer.Stop(), 2);
  ReleaseSignalHandler(SIGUSR1);
  struct sigaction now;
  ASSERT_EQ(sigaction(SIGUSR1, nullptr, &now), 0);
  EXPECT_FALSE(now.sa_flags & SA_SIGINFO);
  EXPECT_EQ(now.sa_handler, ReinstallingHandler);
  signal(SIGUSR1, SIG_DFL);
}

// How far the stack of the caller of NoteStackAlignment was from 16-byte
// alignment at the call (0 as the i386 ABI promises).
uintptr_t g_misalignment = 99;

// noipa: a caller that sees this function needs no alignment may skip the
// ABI's padding at its call (GCC does at -O1), which would measure the
// caller, not the handler's entry.
__attribute__((noipa)) void NoteStackAlignment() {
  // The frame pointer is 8 bytes below the caller's stack pointer at the call.
  g_misalignment = (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) + 8) % 16;
}

bool NoteAndUnprotect(int code, const void* address) {
  NoteStackAlignment();
  return UnprotectPage(code, address);
}

void NotingHandler(int) { NoteStackAlignment(); }

// The code a handler calls finds the stack aligned as the ABI says, both in
// the fault handler and in a wrapped one, though qemu-i386 enters handlers
// with it 4 bytes off (frames laid out on the promise then sit off their
// places: the address sanitizer's shadow missed the handler's locals).
TEST(SignalReturn, HandlersCallOnAnAlignedStack) {
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  g_page = static_cast<uint8_t*>(page);
  ASSERT_TRUE(InstallFaultSignalHandler(NoteAndUnprotect));
  g_misalignment = 99;
  *static_cast<volatile uint8_t*>(g_page) = 7;
  EXPECT_EQ(g_page[0], 7);
  EXPECT_EQ(g_misalignment, 0u) << "fault handler";
  InstallFaultSignalHandler(nullptr);
  munmap(page, 4096);

  ASSERT_NE(signal(SIGUSR2, NotingHandler), SIG_ERR);
  ASSERT_TRUE(KeepThreadPointerInHandler(SIGUSR2));
  g_misalignment = 99;
  ASSERT_EQ(raise(SIGUSR2), 0);
  EXPECT_EQ(g_misalignment, 0u) << "wrapped handler";
  ReleaseSignalHandler(SIGUSR2);
  signal(SIGUSR2, SIG_DFL);
}

// No handler: nothing is wrapped.
TEST(SignalReturn, DefaultActionStaysAsItIs) {
  ASSERT_NE(signal(SIGUSR2, SIG_DFL), SIG_ERR);
  ASSERT_TRUE(KeepThreadPointerInHandler(SIGUSR2));
  struct sigaction now;
  ASSERT_EQ(sigaction(SIGUSR2, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  EXPECT_FALSE(KeepThreadPointerInHandler(0));
  EXPECT_FALSE(KeepThreadPointerInHandler(NSIG));
}

}  // namespace
