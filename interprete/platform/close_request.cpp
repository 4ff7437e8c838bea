#include "platform/close_request.h"

#include <pthread.h>
#include <signal.h>

namespace {

volatile sig_atomic_t g_closeRequested = 0;

sigset_t g_closeSignals;

// Takes the close signals as they come, for the life of the process.
void* WatchCloseSignals(void*) {
  for (;;) {
    int sig = 0;
    if (sigwait(&g_closeSignals, &sig) == 0) g_closeRequested = 1;
  }
  return nullptr;
}

// A child that the program forks (the browser SDL_OpenURL starts) takes the
// signals as a new process does: a blocked signal mask would be inherited
// through exec, and the child would ignore SIGINT and SIGTERM.
void UnblockInChild() { pthread_sigmask(SIG_UNBLOCK, &g_closeSignals, nullptr); }

}  // namespace

void RequestClose() { g_closeRequested = 1; }

bool CloseRequested() { return g_closeRequested != 0; }

bool CatchCloseSignals() {
  // The signals are blocked in this thread and so in every thread made
  // after it (a new thread takes its maker's mask), and one thread of our
  // own waits for them: no handler runs inside SDL's, the OpenGL driver's
  // or generated code, and no system call of theirs fails with EINTR.
  sigemptyset(&g_closeSignals);
  sigaddset(&g_closeSignals, SIGINT);
  sigaddset(&g_closeSignals, SIGTERM);
  static const bool childHandler = pthread_atfork(nullptr, nullptr, UnblockInChild) == 0;
  if (!childHandler) return false;
  if (pthread_sigmask(SIG_BLOCK, &g_closeSignals, nullptr) != 0) return false;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, WatchCloseSignals, nullptr) != 0) {
    pthread_sigmask(SIG_UNBLOCK, &g_closeSignals, nullptr);
    return false;
  }
  pthread_detach(thread);
  return true;
}

void ClearCloseRequestForTests() { g_closeRequested = 0; }
